/*
 * Sets up and tears down the application's window and Direct3D objects. Create runs its steps in a
 * fixed order: Direct3D, window class, window, accelerators, device, light, input objects. It
 * returns 0 at the first failure and 1 once all are done. The device's creation parameters are
 * kept in presentParams for the reset Render performs after a failed present. The destructor frees
 * the scene first and then the device and Direct3D, so the scene's objects go before the device.
 */
#include "app/simulator_app.h"

#include <cstring>

#include "app/app_globals.h"
#include "app/input_devices.h"
#include "app/resources/resource_ids.h"
#include "app/screen_text.h"
#include "app/trampolines.h"
#include "app/vector_ops.h"

namespace {
// The interface version the program was written against.
constexpr UINT kDirect3DVersion = 220;
}  // namespace

SimulatorApp::SimulatorApp()
    : presentParams{},
      window(nullptr),
      accelerators(nullptr),
      message{},
      windowClass{},
      adapter(0),
      showCommand(SW_SHOW),
      simulationOn(true),
      launched(false),
      mouseDelta{0.0f, 0.0f, 0.0f},
      frameMillis(0),
      fillMode(0),
      viewMode(0),
      gridVisible(true),
      eye(GxVector3(0.0f, 5.0f, 30.0f)),
      up(GxVector3(0.0f, 1.0f, 0.0f)),
      satPosition(GxVector3(0.0f, 0.0f, 5.0f)),
      satVelocity(GxVector3(0.0f, 0.0f, 1.0f)),
      pull(GxVector3(0.0f, 0.0f, 0.0f)),
      view{},
      projection{},
      running(TRUE),
      direct3d(nullptr),
      device(nullptr),
      light{} {
  // Clears whatever globals an earlier SimulatorApp in the process left set; theApp is not changed
  // here.
  ResetProcessVariables();
}

SimulatorApp::~SimulatorApp() {
  // After Run this finds nothing left to free; it matters only when the
  // object goes without having run its loop.
  FreeScene();
  // Runs after FreeScene, so meshes and sprites are released while the device still exists.
  ReleaseDevice();
}

int SimulatorApp::Create(HINSTANCE instance, const char* className, int width, int height) {
  // A null result ends Create at once, before any window exists.
  direct3d = Direct3DCreate8(kDirect3DVersion);
  if (!direct3d) {
    MessageBoxA(nullptr, "Direct3Dの作成に失敗しました", className, MB_ICONERROR);
    return 0;
  }

  windowClass = WNDCLASSA{};
  windowClass.style = CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProcedure;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_KELVANE));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
  windowClass.lpszClassName = className;
  // On a registration failure direct3d stays created, and the destructor's ReleaseDevice releases
  // it.
  if (!RegisterClassA(&windowClass)) return 0;

  // The outer size adds the frame and the caption but not the menu bar, so
  // the client area is shorter than asked by the menu's height.
  width += 2 * GetSystemMetrics(SM_CXDLGFRAME);
  // With a frame of 3 pixels and a caption of 19, a 640 x 480 request becomes 646 x 505.
  height += GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
  window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           width, height, nullptr, nullptr, instance, nullptr);
  accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));

  // InitDevice gets the enlarged size, so the back buffer matches the outer window rather than the
  // client area.
  if (!InitDevice(className, width, height)) return 0;
  if (!InitLight()) return 0;

  // A failed DirectInput creation is reported there and does not stop us.
  mouse = new MouseDevice;
  // Only the instance-level set-up happens here; BeginLoop later calls Init again with the window.
  mouse->InputSystem::Init(instance);
  keyboard = new KeyboardDevice;
  keyboard->InputSystem::Init(instance);

  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return 1;
}

int SimulatorApp::InitDevice(const char* caption, int width, int height) {
  D3DDISPLAYMODE mode{};
  direct3d->GetAdapterDisplayMode(adapter, &mode);

  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = static_cast<UINT>(width);
  parameters.BackBufferHeight = static_cast<UINT>(height);
  parameters.BackBufferFormat = mode.Format;
  parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
  parameters.Windowed = TRUE;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = D3DFMT_D16;
  // Kept for Render, which passes the same parameters to Reset after a failed present.
  presentParams = parameters;

  // Hardware vertex processing, then software, then the reference rasterizer.
  static constexpr struct {
    D3DDEVTYPE type;
    DWORD behaviour;
  } kAttempts[] = {{D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                   {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                   {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING}};
  // The first attempt that succeeds ends the search and returns 1.
  for (const auto& attempt : kAttempts) {
    if (SUCCEEDED(direct3d->CreateDevice(adapter, attempt.type, window, attempt.behaviour, &parameters, &device))) {
      return 1;
    }
  }

  MessageBoxA(nullptr, "Direct3D の初期化に失敗しました。", caption, MB_ICONERROR);
  // With no device, direct3d is released here too, so this early return leaves neither object
  // alive.
  direct3d->Release();
  direct3d = nullptr;
  return 0;
}

// Always returns 1. The light is only filled in here; InitRenderStates later gives it its
// direction and hands it to the device.
int SimulatorApp::InitLight() {
  light = D3DLIGHT8{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
  light.Ambient = {0.5f, 0.5f, 0.5f, 0.0f};
  light.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
  const GxVector3 position = vec::Normalized(GxVector3(0.0f, 1.0f, 0.0f));
  const GxVector3 direction = vec::Normalized(GxVector3(0.0f, 0.0f, 0.0f));  // replaced before first use
  light.Position = {position.x, position.y, position.z};
  light.Direction = {direction.x, direction.y, direction.z};
  return 1;
}

void SimulatorApp::ReleaseDevice() {
  // The star texture and the font go before the device they were created on.
  if (starTexture) {
    starTexture->Release();
    starTexture = nullptr;
  }
  ReleaseFpsFont();
  if (device) {
    device->Release();
    device = nullptr;
  }
  if (direct3d) {
    direct3d->Release();
    direct3d = nullptr;
  }
}
