// Fault injection and the lock journal of d3d8_test.h. Tests run on one
// thread; the state is plain process-wide data.
#include "test_faults.h"

#include <array>

namespace {

// One pending failure per call kind: `skip` counts the calls that still succeed before `result` is
// returned once.
struct PendingFailure {
  bool armed = false;
  UINT skip = 0;
  HRESULT result = S_OK;
};

constexpr size_t kCallKinds = static_cast<size_t>(D3D8TestCall::kCount);
std::array<PendingFailure, kCallKinds> g_failures;
std::vector<D3D8TestLockRecord>* g_journal = nullptr;

}  // namespace

void D3D8TestFailCall(D3D8TestCall call, UINT skip, HRESULT result) {
  const auto index = static_cast<size_t>(call);
  if (index >= kCallKinds) return;
  // Unknown kinds are ignored. Arming a kind again replaces its pending failure, skip count
  // included.
  g_failures[index] = {true, skip, result};
}

void D3D8TestClearFailures() { g_failures.fill({}); }

void D3D8TestRecordLocks(std::vector<D3D8TestLockRecord>* journal) { g_journal = journal; }

HRESULT TestInjectedFailure(D3D8TestCall call) {
  PendingFailure& pending = g_failures[static_cast<size_t>(call)];
  if (!pending.armed) return S_OK;
  if (pending.skip > 0) {
    --pending.skip;
    return S_OK;
  }
  // Disarmed on firing, so each armed failure happens once. A skip of 2 lets two calls through and
  // fails the third.
  pending.armed = false;
  return pending.result;
}

void TestRecordLock(const void* object, D3DPOOL pool, const D3DBOX* area, DWORD flags) {
  if (g_journal == nullptr) return;
  // The box is copied into the record, so `area` need not outlive the call. A whole-resource lock
  // stores an empty box with the flag TRUE.
  D3D8TestLockRecord record{object, pool, area == nullptr ? TRUE : FALSE, area != nullptr ? *area : D3DBOX{}, flags};
  g_journal->push_back(record);
}
