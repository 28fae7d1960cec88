// The runtime's side of the fault and lock-journal test hooks: the places that
// can be made to fail ask here first, and every lock is reported here.
#pragma once

#include "d3d8_test.h"

// The failure a test asked for on this call of `call`, or S_OK to go on.
HRESULT TestInjectedFailure(D3D8TestCall call);
// Appends a lock to the journal when a test keeps one; `area` null: the whole resource.
void TestRecordLock(const void* object, D3DPOOL pool, const D3DBOX* area, DWORD flags);
