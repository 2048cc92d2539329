// Status messages: each thread has a 2048-byte text buffer (at most 2047 characters) and a stale
// flag, so any thread may prepare a message while only the user-interface thread shows it. K errors
// are written into the same buffer.
#pragma once
#include <afx.h>

// Formats (printf rules, through the 4096-byte formatting buffer), stores and shows.
void StatusPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Stores at most 2047 characters and shows them.
void StatusSetText(const char* text);
// With a main frame: clears the stale flag and shows the first 80 characters in pane 0 of its
// status bar (which takes them from the user-interface thread only).
void StatusShow();
void StatusMarkStale();
// At the start of an idle period: a stale, non-empty text is emptied and shown.
void StatusRefreshStale();
BOOL StatusIsStale();
// The calling thread's buffer (2048 bytes).
char* StatusBuffer();
// Copies at most 2047 characters of the text into the calling thread's buffer.
void StatusStore(const char* text);

// The system's text for the last error in a message box (OK button).
void ShowLastErrorBox();

// The program's beep: 500 Hz for 50 ms.
void TarsoBeep();
// Body of the K command beep: the platform beep at the frequency for the length in ms.
void cmd_beep(int frequency, int length);
void register_status_commands();
