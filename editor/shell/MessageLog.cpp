#include "shell/MessageLog.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

// The log file of the process. It lives until exit, whatever happens to the MessageLog object.
// The object itself is never freed, so traces from destructors that run late at exit still find
// it; the file is closed once, when the statics go.
struct LogFile {
    CStdioFile file;
    std::mutex lock;
    std::atomic<int> logging{0};
};

struct LogCloser {
    LogFile* log;
    ~LogCloser() {
        std::lock_guard<std::mutex> guard(log->lock);
        log->logging = 0;
        if (log->file.m_hFile != CFile::hFileNull) {
            try {
                log->file.Close();
            } catch (CException* e) {
                e->Delete();
            }
        }
    }
};

LogFile& TheLog() {
    static LogFile* log = new LogFile;
    static LogCloser closer{log};
    return *log;
}

void WriteLocked(LogFile& log, const char* text) {
    try {
        log.file.WriteString(text);
        log.file.Flush();
    } catch (CException* e) {
        e->Delete();  // write errors are ignored
    }
}

CString SystemLine() {
    OSVERSIONINFO info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionEx(&info))
        return CString();
    int build = static_cast<int>(LOWORD(info.dwBuildNumber));
    int major = static_cast<int>(info.dwMajorVersion);
    int minor = static_cast<int>(info.dwMinorVersion);
    CString line;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        line.Format("Microsoft Win32s %d.%d (Build %d)", major, minor, build);
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        if (minor == 0)
            line.Format("Microsoft Windows 95 %d.%d (Build %d)", major, 0, build);
        else
            line.Format("Microsoft Windows 98 %d.%d (Build %d)", major, minor, build);
        break;
    case VER_PLATFORM_WIN32_NT:
        line.Format("Microsoft Windows NT %d.%d (Build %d)", major, minor, build);
        break;
    }
    return line;
}

int InstalledUpdateVersion() {
    Settings* pSettings = GetSettings();
    return pSettings ? pSettings->GetUpdateVersion() : 0;
}

}  // namespace

void AFX_CDECL LogMessage(const char* format, ...) {
    // One buffer per thread; the text is cut at its size.
    thread_local char buffer[512];
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(buffer, sizeof(buffer) - 1, format, args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = '\0';
    if (n >= 0 && n < static_cast<int>(sizeof(buffer)))
        buffer[n] = '\0';
    LogFile& log = TheLog();
    if (!log.logging)
        return;
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.logging)
        WriteLocked(log, buffer);
}

MessageLog::MessageLog(CString path) {
    LogFile& log = TheLog();
    std::lock_guard<std::mutex> guard(log.lock);
    // A second log replaces the first (start-up makes only one).
    log.logging = 0;
    if (log.file.m_hFile != CFile::hFileNull) {
        try {
            log.file.Close();
        } catch (CException* e) {
            e->Delete();
        }
    }
    if (!log.file.Open(
            path, CFile::modeCreate | CFile::modeWrite | CFile::typeText | CFile::shareDenyNone))
        return;
    CTime now = CTime::GetCurrentTime();
    int version = InstalledUpdateVersion();
    CString header;
    header.Format("Kavlo400 Debug Message Log, created %s at %s\nSoftware version %d.%02d\n%s\n",
                  (LPCTSTR)now.Format("%m/%d/%y"), (LPCTSTR)now.Format("%H:%M:%S"), version / 100,
                  version % 100, (LPCTSTR)SystemLine());
    WriteLocked(log, header);
    log.logging = 1;
}

MessageLog::~MessageLog() {}

BOOL MessageLog::IsLogging() { return TheLog().logging != 0; }
