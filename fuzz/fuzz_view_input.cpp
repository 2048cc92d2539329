// Streams of key, character and mouse messages into the view of a title in the running title
// designer: presses, drags, double clicks, Esc, activation clicks and typed text at any point, in
// or far outside the window. No crash, no leak, and no press left open once the stream ends.
#include <afxapp.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "fuzz_kit.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "plat/User.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

std::string g_line;
TARSO_APP* g_app = nullptr;

void Execute(const char* text) {
    try {
        execute_command_text(text);
    } catch (CException* e) {
        e->Delete();
    }
}

void Send(CWnd* view, UINT message, WPARAM w, LPARAM l) {
    try {
        view->SendMessage(message, w, l);
    } catch (CException* e) {
        e->Delete();
    }
}

// The program closes as the framework closes it: the frame goes, then the exit processing.
void Stop() {
    if (!g_app)
        return;
    if (g_app->m_pMainWnd && g_app->m_pMainWnd->GetSafeHwnd())
        g_app->m_pMainWnd->DestroyWindow();
    plat::user::PumpUntilIdle();
    g_app->ExitInstance();
    delete g_app;
    g_app = nullptr;
}

bool Start() {
    fuzz_kit::MakeRoot();
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    // The program lives as long as the run.
    g_app = new TARSO_APP();
    std::atexit(Stop);
    AfxWinInit(::GetModuleHandleA(NULL), NULL, &g_line[0], SW_SHOWNORMAL);
    if (!g_app->InitInstance())
        return false;
    plat::user::PumpUntilIdle();
    return true;
}

}  // namespace

// Font matching keeps blocks of its own that it never frees; they are the system library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Start();
    if (!ready)
        std::abort();
    if (size > 4096)
        return 0;
    auto* doc = dynamic_cast<KGEN_DOC*>(GetDocManager()->FindDoc(1, 0));
    KGEN_VIEW* view = doc ? GetKgenView(doc) : nullptr;
    if (!view)
        std::abort();
    SetCurrentKgenDoc(doc);
    Execute("clear");
    Execute("rectangle (fbox 1 -1 -2 0) (look (face (rgb 100 20 20)))");
    Execute("field");
    Execute("type \"Fuzz the view\"");
    doc->UpdateViewsNow();
    // Five bytes a message: the kind, then two 16-bit values (a key or character and flags, or a
    // client point that may lie far outside the window).
    for (size_t i = 0; i + 5 <= size; i += 5) {
        const uint8_t kind = data[i];
        const int a = static_cast<int16_t>(data[i + 1] | data[i + 2] << 8);
        const int b = static_cast<int16_t>(data[i + 3] | data[i + 4] << 8);
        const LPARAM point = MAKELPARAM(a, b);
        const WPARAM buttons = static_cast<WPARAM>(kind >> 4) & (MK_CONTROL | MK_SHIFT);
        switch (kind & 15) {
        case 0: Send(view, WM_KEYDOWN, a & 0xFF, 1); break;
        case 1: Send(view, WM_SYSKEYDOWN, a & 0xFF, 1); break;
        case 2: Send(view, WM_KEYUP, a & 0xFF, 1); break;
        case 3: Send(view, WM_CHAR, a & 0xFFFF, 1); break;
        case 4: Send(view, WM_LBUTTONDOWN, buttons | MK_LBUTTON, point); break;
        case 5: Send(view, WM_MOUSEMOVE, buttons | MK_LBUTTON, point); break;
        case 6: Send(view, WM_MOUSEMOVE, buttons, point); break;
        case 7: Send(view, WM_LBUTTONUP, buttons, point); break;
        case 8: Send(view, WM_LBUTTONDBLCLK, buttons | MK_LBUTTON, point); break;
        case 9: Send(view, WM_CHILDACTIVATE, 0, 0); break;
        case 10: Send(view, WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)); break;
        case 11: {
            MSG msg{view->m_hWnd, WM_CHAR, static_cast<WPARAM>(a & 0xFF), 1, 0, {0, 0}};
            try {
                if (!view->PreTranslateMessage(&msg))
                    Send(view, WM_CHAR, msg.wParam, 1);
            } catch (CException* e) {
                e->Delete();
            }
            break;
        }
        case 12: Send(view, WM_KEYDOWN, VK_ESCAPE, 1); break;
        case 13: Send(view, WM_COMMAND, 34044 + (a & 3), 0); break;  // the display modes
        default: break;
        }
    }
    Send(view, WM_LBUTTONUP, 0, 0);
    if (view->m_pressState != 0 || view->GetTextDragNode() || ::GetCapture() == view->m_hWnd)
        std::abort();
    doc->UpdateViewsNow();
    plat::user::PumpUntilIdle();
    k_unwind_frames(3);
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
