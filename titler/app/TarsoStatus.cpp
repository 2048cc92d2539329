/*
 * Keeps a status text and a stale flag for each thread and hands the text to the main frame. New
 * messages pass through StatusStore and then StatusShow, while StatusMarkStale lets a later
 * StatusRefreshStale blank the text. The beeps and the last-error box are separate helpers.
 */
#include "app/TarsoStatus.h"

#include <afxapp.h>
#include <cstdarg>
#include <cstring>

#include "app/TARSO_FRAME.h"
#include "lang/KBindings.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/KVAL.h"

namespace {
struct StatusRecord {
    char text[2048];
    int stale;
};
thread_local StatusRecord t_status = {{0}, 0};
}  // namespace

char* StatusBuffer() { return t_status.text; }

BOOL StatusIsStale() { return t_status.stale != 0; }

void StatusStore(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    // Leaves the last byte for the terminator: a text of 3000 characters is cut to 2047.
    if (n > sizeof t_status.text - 1)
        n = sizeof t_status.text - 1;
    // A null text has length 0 and never reaches the copy. memmove allows the text to lie in this
    // same buffer, as a pointer from StatusBuffer does.
    if (n)
        std::memmove(t_status.text, text, n);
    t_status.text[n] = 0;
}

void StatusPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString text;
    format_string_v(text, format, args);
    va_end(args);
    StatusStore(text);
    StatusShow();
}

void StatusSetText(const char* text) {
    StatusStore(text);
    StatusShow();
}

void StatusShow() {
    TARSO_FRAME* frame = GetMainFrame();
    if (!frame)
        return;
    // Showing a text makes it fresh, so a message shown after StatusMarkStale is not blanked at
    // the next idle. Without a frame the flag stays as it was.
    t_status.stale = 0;
    char shown[81];
    std::strncpy(shown, t_status.text, 80);
    // strncpy writes no terminator when the text has 80 characters or more.
    shown[80] = 0;
    frame->ShowStatusText(shown);
}

void StatusMarkStale() { t_status.stale = 1; }

void StatusRefreshStale() {
    // The test for a non-empty text keeps idle periods from blanking again and again when there is
    // no frame to clear the flag.
    if (t_status.stale && t_status.text[0]) {
        t_status.text[0] = 0;
        StatusShow();
    }
}

void TarsoBeep() { Beep(500, 50); }

void cmd_beep(int frequency, int length) { Beep(static_cast<DWORD>(frequency), static_cast<DWORD>(length)); }

namespace {
int cmd_beep_wrapper(KVAL* a, int) {
    cmd_beep(kval_int(&a[0]), kval_int(&a[1]));
    return 0;
}
const K_BINDING kStatusBindings[] = {
    {"beep", cmd_beep_wrapper, reinterpret_cast<const void*>(&cmd_beep), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};
}  // namespace

void register_status_commands() { k_plug_commands(kStatusBindings); }

void ShowLastErrorBox() {
    CString text;
    format_last_error(text);
    message_box(text, MB_OK, 0);
}
