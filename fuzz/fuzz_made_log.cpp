// The made-movies log as capture and the movie maker read it: two counted lists of a string and a
// time each. Whatever reads is written back whole: a second read finds the same entries.
#include <cstddef>
#include <cstdint>

#include <afx.h>

#include "fuzz_kit.h"
#include "model/MadeMovieLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

CString g_path;

void Start() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        ZandorApp* app = new ZandorApp;
        app->m_pSettings = new Settings;
        g_path = app->m_pSettings->GetMakeMovieLog();
        return true;
    }();
    (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (g_path.IsEmpty() || !fuzz_kit::WriteInput(g_path, data, size))
        return 0;
    int files = 0, folders = 0;
    {
        MadeMovieLog log;
        files = log.m_nFilesRead;
        folders = log.m_nFoldersRead;
        if (log.GetFileList().GetCount() != files || log.GetFolderList().GetCount() != folders)
            __builtin_trap();
        CString folder;
        int cookie = 0;
        for (int i = 0; i <= folders; ++i) {
            log.GetNext(folder, cookie);
            if (cookie == 0)
                break;
        }
    }
    MadeMovieLog again;
    if (again.m_nFilesRead != files || again.m_nFoldersRead != folders)
        __builtin_trap();
    return 0;
}
