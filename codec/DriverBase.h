// A generic installable driver: the DRV_ messages with the answers of a driver that needs no set-up.
// The call's driver id, driver handle and whether a dispatcher recognised the message are kept per
// thread, so callers on several threads never see each other's.
#pragma once
#include "vfw.h"

class DriverBase {
public:
    virtual ~DriverBase() = default;

    // Records the call and dispatches it; false when no dispatcher recognised the message (the
    // caller then answers with DefDriverProc).
    bool HandleMessage(DWORD_PTR driverId, HDRVR driverHandle, UINT msg, LPARAM lParam1, LPARAM lParam2,
                       LRESULT* answer);

    virtual LRESULT OnDriverMessage(UINT msg, LPARAM lParam1, LPARAM lParam2);
    virtual LRESULT Configure(LPARAM lParam1, LPARAM lParam2) { return 1; }
    virtual LRESULT Disable() { return 1; }
    virtual LRESULT Enable() { return 1; }
    virtual LRESULT Free() { return 1; }
    virtual LRESULT Install(LPARAM lParam1) { return 1; }
    virtual LRESULT Load() { return 1; }
    virtual LRESULT Open(LPARAM lParam2) = 0;
    virtual LRESULT Close() = 0;
    virtual LRESULT Power() { return 1; }
    virtual LRESULT QueryConfigure() { return 0; }
    virtual LRESULT Remove() { return 1; }

protected:
    static void SetHandled(bool handled);
    static bool Handled();
    static DWORD_PTR DriverId();
    static HDRVR DriverHandle();
};
