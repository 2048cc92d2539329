// Arbitrary K text compiled and played with command bodies that do nothing: no crash, every
// failure a K error with its message, and the frame chains back at their bases afterwards.
#include <afxapp.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/TARSO_APP.h"
#include "app/TARSO_EXCEPTION.h"
#include "lang/CPLFRAME.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KOBJ.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"

namespace {

bool g_haveTexts = false;

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

int DoNothing(KVAL*, int) { return 0; }

void Setup() {
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    if (HMODULE texts = LoadLibraryA("V400ResUs.dll"))
        AfxSetResourceHandle(texts);
    CString probe;
    load_string(probe, 2138);
    g_haveTexts = !probe.IsEmpty();
    TarsoRegisterKClasses();
    // Every row without a body of its own gets one that does nothing, so that fuzzed programs
    // reach binding and the player but touch no document, file or device.
    for (int t = 0; t < K_TABLE_COUNT; t++)
        for (CMD_DESC* row = command_table(t); row->name; row++)
            if (!row->routine)
                k_plug_command(row->name, DoNothing, reinterpret_cast<const void*>(&DoNothing));
}

void Check(bool ok) {
    if (!ok)
        abort();
}

void Run(const std::string& text) {
    try {
        compile_command_text(text.c_str(), 2);
        for (int tick = 0; tick < 200 && kframe_current() != kframe_base(); tick++)
            k_play_tick();
    } catch (TARSO_EXCEPTION* e) {
        // Some messages are texts of the language library; without it they are empty.
        Check(!e->m_text.IsEmpty() || !g_haveTexts);
        e->Delete();
    }
    clear_running_command();
    k_unwind_frames(3);
    while (cplframe_current() != cplframe_base())
        cplframe_pop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        Setup();
        return true;
    }();
    (void)ready;
    if (size > 65536)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    Run(text);
    Check(kframe_current() == kframe_base());
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
