// Makes this library the loaded module "xfile.dll" with its one export, at
// start-up. The linker keeps this file because of the -u option on the
// KelvaneXFileModule symbol (see CMakeLists.txt).
#include "dxfile.h"
#include "win_module.h"

extern "C" void KelvaneXFileModule() {}

namespace {

struct ModuleRegistration {
  ModuleRegistration() {
    const DirectXFileCreateFunction create = &DirectXFileCreate;
    const ModuleExport exports[] = {{"DirectXFileCreate", reinterpret_cast<FARPROC>(create)}};
    KernelRegisterModule("xfile.dll", exports, 1);
  }
};
const ModuleRegistration g_registration;

}  // namespace
