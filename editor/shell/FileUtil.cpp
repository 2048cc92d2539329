/*
 * Cleans and numbers file names, and decides before or after a write what to tell the user.
 * ConfirmFileWrite probes the file by opening it for reading and either asks, agrees or reports.
 * ShowFileWriteFailure reports a write that has already failed, with the same text and the reason
 * ids of FileWriteReasonId; IsDriveOfFileFull can supply its full flag.
 */
#include "shell/FileUtil.h"

#include <afxres.h>

#include "shell/MessageBoxes.h"
#include "shell/PathUtil.h"
#include "shell/StringUtil.h"

namespace {

// The characters file names cannot hold, and what each becomes.
const char kBadChars[] = ":/|?*\"\\";
// Paired with kBadChars by position, so both strings must keep the same length and order.
const char kSubstitutes[] = "--- _'-";

}  // namespace

void ReplaceBadFileNameChars(CString& name) {
    name.Trim();
    if (name.FindOneOf(kBadChars) < 0)
        return;
    ReplaceChars(name, kBadChars, kSubstitutes);
}

BOOL HasBadFileNameChars(const CString& name) { return name.FindOneOf(kBadChars) >= 0; }

BOOL GetFileStatus(const CString& path, CFileStatus& status) {
    return CFile::GetStatus(path, status);
}

BOOL GetFileStatus(const CString& path) {
    CFileStatus status;
    return GetFileStatus(path, status);
}

BOOL MakeUniqueFileName(CString& path, int limit) {
    // The stem is taken once, before the loop, so "clip.avi" leads to "clip 1.avi" and "clip
    // 2.avi", not "clip 1 2.avi". The path passed in is not itself tested.
    CString stem = PathToFolder(path) + PathToBaseName(path);
    CString extension = PathToExtension(path);
    for (int k = 1; k <= limit; k++) {
        CString candidate;
        candidate.Format("%s %d%s", (LPCTSTR)stem, k, (LPCTSTR)extension);
        if (!GetFileStatus(candidate)) {
            path = candidate;
            return TRUE;
        }
    }
    // Handing back a name that exists would let the caller overwrite it.
    return FALSE;
}

// Denied access, a sharing conflict and a lock share one text. Callers turn 0 into an empty
// reason.
UINT FileWriteReasonId(int cause) {
    switch (cause) {
    case CFileException::badPath: return 50430;
    case CFileException::accessDenied:
    case CFileException::sharingViolation:
    case CFileException::lockViolation: return 50431;
    case CFileException::directoryFull: return 50427;
    case CFileException::hardIO: return 50428;
    case CFileException::diskFull: return 50429;
    default: return 0;
    }
}

BOOL ConfirmFileWrite(CString path, const CString& question, CWnd* parent) {
    CString title = LoadResString(AFX_IDS_APP_TITLE);
    CFile file;
    CFileException error;
    if (file.Open(path, CFile::modeRead, &error)) {
        file.Close();
        // An empty question means the caller agrees to replace the file without asking.
        if (question.IsEmpty())
            return TRUE;
        CString text = question + "\n\n" + LoadResString(50425);
        // No and Cancel both count as a refusal.
        return ShowMessageBox(text, title, MB_ICONEXCLAMATION | MB_YESNOCANCEL, parent) == IDYES;
    }
    // A missing file is the normal case for a new one; a missing folder comes as badPath and is
    // reported below.
    if (error.m_cause == CFileException::none || error.m_cause == CFileException::fileNotFound)
        return TRUE;
    UINT reasonId = FileWriteReasonId(error.m_cause);
    CString reason = reasonId ? LoadResString(reasonId) : CString();
    CString text;
    text.Format(LoadResString(50426), (LPCTSTR)path, (LPCTSTR)reason);
    ShowMessageBox(text, title, 0, parent);
    return FALSE;
}

namespace {
// Below this much room a drive that refused a write counts as full.
constexpr ULONGLONG kFullBelow = 1024 * 1024;
}  // namespace

BOOL IsDriveOfFileFull(const CString& path) {
    CString folder = path;
    const int slash = folder.ReverseFind('\\');
    folder = slash >= 0 ? folder.Left(slash + 1) : CString();
    ULARGE_INTEGER free{};
    // NULL asks about the current folder's drive, for a path without a folder. The figure is the
    // space available to this user, which a quota can make smaller than the free space of the
    // disk. A failed query answers FALSE, so the drive does not count as full.
    return ::GetDiskFreeSpaceExA(folder.IsEmpty() ? NULL : static_cast<LPCTSTR>(folder), &free, NULL, NULL) &&
           free.QuadPart < kFullBelow;
}

void ShowFileWriteFailure(const CString& path, BOOL full, UINT type, CWnd* parent) {
    const UINT reasonId = full ? FileWriteReasonId(CFileException::diskFull) : 0;
    CString text;
    text.Format(LoadResString(50426), static_cast<LPCTSTR>(path),
                static_cast<LPCTSTR>(reasonId ? LoadResString(reasonId) : CString()));
    ShowMessageBox(text, LoadResString(AFX_IDS_APP_TITLE), type, parent);
}
