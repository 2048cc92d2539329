// Set-up shared by the fuzz targets of the title designer: message boxes answer at once, debug
// traces go nowhere, and the K classes and commands are registered (once per process).
#pragma once
#include <afxapp.h>

#include "app/TARSO_APP.h"
#include "lang/KStrings.h"

namespace titler_fuzz {

inline int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

inline void Setup() {
    static const bool ready = [] {
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        TarsoRegisterKClasses();
        return true;
    }();
    (void)ready;
}

}  // namespace titler_fuzz
