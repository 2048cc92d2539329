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

// Runs the body; a framework exception (an archive's or the language's) ends it quietly.
template <class F>
void Guarded(F body) {
    try {
        body();
    } catch (CException* e) {
        e->Delete();
    }
}

}  // namespace titler_fuzz
