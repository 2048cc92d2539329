// The editor's plain-text trace, "Message.log" in the program folder. Every call of LogMessage is
// written and flushed at once while the log is open, so the file is complete up to a crash.
#pragma once
#include <afx.h>

// Formats like printf (at most 511 characters; longer texts are cut) and writes the text as it
// stands: callers end their lines with "\n" themselves. Safe from any thread.
void AFX_CDECL LogMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

class MessageLog {
public:
    // Creates or truncates the file and writes the three header lines. A file that cannot be
    // made leaves logging off for the whole run.
    explicit MessageLog(CString path);
    // The log stays open until the process ends.
    ~MessageLog();

    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    static BOOL IsLogging();
};
