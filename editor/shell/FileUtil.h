// The editor's rules for file names, and the checks before a file is written.
#pragma once
#include <afxwin.h>

// Trims white space at both ends and replaces the characters file names cannot hold
// (: / | \ become "-", ? a space, * "_", " a ').
void ReplaceBadFileNameChars(CString& name);
BOOL HasBadFileNameChars(const CString& name);
// TRUE when the file exists.
BOOL GetFileStatus(const CString& path);
BOOL GetFileStatus(const CString& path, CFileStatus& status);
// The first of "name 1.ext", "name 2.ext" ... "name 10000.ext" (up to limit) that does not exist.
// FALSE, and the path unchanged, when all of them exist.
BOOL MakeUniqueFileName(CString& path, int limit = 10000);
// TRUE when the file may be written: it does not exist, or the user agrees to replace it (asked
// with question when it is not empty). A file that cannot be opened for another reason is reported
// with the reason, and the answer is FALSE.
// The string id of the reason ConfirmFileWrite gives for a file-exception cause; 0 for none.
UINT FileWriteReasonId(int cause);
BOOL ConfirmFileWrite(CString path, const CString& question, CWnd* parent = NULL);
// TRUE when the drive of a file that refused a write has no room left (under 1 MB in its folder).
BOOL IsDriveOfFileFull(const CString& path);
// The box for a file that could not be written: its name and, on a full drive, that the disk is full.
void ShowFileWriteFailure(const CString& path, BOOL full, UINT type, CWnd* parent);
