#include "output/FileConformer.h"

#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {
FileConformer* g_pConformer = NULL;
}

FileConformer::FileConformer() {
    if (!g_pConformer)
        g_pConformer = this;
}

FileConformer::~FileConformer() {
    if (g_pConformer == this)
        g_pConformer = NULL;
}

void FileConformer::SetOutputFile(const char* movieFile) {
    CString name(movieFile ? movieFile : "");
    int slash = name.ReverseFind('\\');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    int dot = name.ReverseFind('.');
    if (dot >= 0)
        name = name.Left(dot);
    CString folder;
    if (Settings* settings = GetSettings()) {
        folder = settings->GetOutputFile();
        int at = folder.ReverseFind('\\');
        folder = at >= 0 ? folder.Left(at + 1) : CString();
    }
    m_outputFile = folder + name + ".avi";
}

FileConformer* GetFileConformer(int) { return g_pConformer; }
