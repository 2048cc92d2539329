// Test helpers of the document and application tests.
#include "doc_kit.h"

// Gives the tests a document that stores one string, can fail after part of a save has reached the
// file, and counts how often its contents are dropped. The free functions read, write, probe and
// list files for checks on the results.
IMPLEMENT_DYNCREATE(CNoteDoc, CDocument)

void CNoteDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_text;
        if (m_bFailStore) {
            ar.Flush();  // some bytes reach the file before the failure
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL);
        }
    } else {
        ar >> m_text;
    }
}

void CNoteDoc::DeleteContents() {
    m_text.Empty();
    ++m_nDeletes;
}

std::string ReadFileText(LPCTSTR path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return "<missing>";
    // An empty file skips the read and gives an empty string, while one that cannot be opened
    // gives "<missing>", so a test can tell them apart.
    std::string text(file.GetLength(), '\0');
    if (!text.empty())
        file.Read(text.data(), static_cast<UINT>(text.size()));
    return text;
}

void WriteFileText(LPCTSTR path, const std::string& text) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    file.Write(text.data(), static_cast<UINT>(text.size()));
}

bool FileExists(LPCTSTR path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> FolderFiles(LPCTSTR folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = ::FindFirstFileA((std::string(folder) + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Subfolders are listed too, in whatever order the search yields them.
        std::string name = data.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileA(h, &data));
    ::FindClose(h);
    return names;
}
