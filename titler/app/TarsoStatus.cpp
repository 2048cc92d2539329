#include "app/TarsoStatus.h"

#include <afxapp.h>
#include <cstdarg>
#include <cstring>

#include "lang/KStrings.h"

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
    if (n > sizeof t_status.text - 1)
        n = sizeof t_status.text - 1;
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
    if (!AfxGetMainWnd())
        return;
    t_status.stale = 0;
    // Pane 0 of the main frame's status bar takes the first 80 characters once the main frame
    // exists.
}

void StatusMarkStale() { t_status.stale = 1; }

void StatusRefreshStale() {
    if (t_status.stale && t_status.text[0]) {
        t_status.text[0] = 0;
        StatusShow();
    }
}

void TarsoBeep() { Beep(500, 50); }
