// Status messages: each thread has a 2048-byte text buffer (at most 2047 characters) and a stale
// flag, so any thread may prepare a message while only the user-interface thread shows it. K errors
// are written into the same buffer.
#pragma once
#include <afx.h>

// Formats (printf rules, through the 4096-byte formatting buffer), stores and shows.
void StatusPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Stores at most 2047 characters and shows them.
void StatusSetText(const char* text);
// With a main window: clears the stale flag and shows the first 80 characters in pane 0 of the
// main frame's status bar (from the user-interface thread only). The main frame arrives with the
// application's frames; until then there is no pane to show them in.
void StatusShow();
void StatusMarkStale();
// At the start of an idle period: a stale, non-empty text is emptied and shown.
void StatusRefreshStale();
BOOL StatusIsStale();
// The calling thread's buffer (2048 bytes).
char* StatusBuffer();
// Copies at most 2047 characters of the text into the calling thread's buffer.
void StatusStore(const char* text);

// The program's beep: 500 Hz for 50 ms.
void TarsoBeep();
