/*
 * Turns installable-driver messages into calls on the handler methods, returning the handler's
 * result through a pointer and whether the message was taken as the return value. The driver's id,
 * handle and handled flag travel beside the call in per-thread state, so the accessors at the end
 * mean something only while a message is being dispatched.
 */
#include "DriverBase.h"

namespace {

struct CallState {
    bool handled = false;
    DWORD_PTR driverId = 0;
    HDRVR driverHandle = nullptr;
};

// One per thread, so messages arriving on different threads at once can't overwrite each other's
// id, handle or flag.
thread_local CallState t_call;

}  // namespace

bool DriverBase::HandleMessage(DWORD_PTR driverId, HDRVR driverHandle, UINT msg, LPARAM lParam1,
                               LPARAM lParam2, LRESULT* answer) {
    // A status procedure may call back in: the outer call's state comes back afterwards.
    CallState saved = t_call;
    t_call = {false, driverId, driverHandle};
    *answer = OnDriverMessage(msg, lParam1, lParam2);
    // Taken before the restore, which puts the outer call's flag back over this one.
    bool handled = t_call.handled;
    t_call = saved;
    return handled;
}

LRESULT DriverBase::OnDriverMessage(UINT msg, LPARAM lParam1, LPARAM lParam2) {
    // Set before dispatch, so a handler can still clear it.
    SetHandled(true);
    switch (msg) {
    case DRV_LOAD:
        return Load();
    case DRV_ENABLE:
        return Enable();
    case DRV_OPEN:
        return Open(lParam2);
    case DRV_CLOSE:
        return Close();
    case DRV_DISABLE:
        return Disable();
    case DRV_FREE:
        return Free();
    case DRV_CONFIGURE:
        return Configure(lParam1, lParam2);
    case DRV_QUERYCONFIGURE:
        return QueryConfigure();
    case DRV_INSTALL:
        return Install(lParam1);
    case DRV_REMOVE:
        return Remove();
    case DRV_POWER:
        return Power();
    default:
        // Tells an unknown message's 0 from a handler's own 0.
        SetHandled(false);
        return 0;
    }
}

void DriverBase::SetHandled(bool handled) { t_call.handled = handled; }
bool DriverBase::Handled() { return t_call.handled; }
DWORD_PTR DriverBase::DriverId() { return t_call.driverId; }
HDRVR DriverBase::DriverHandle() { return t_call.driverHandle; }
