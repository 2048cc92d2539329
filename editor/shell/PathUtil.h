// Paths taken apart and put together. Paths are Windows paths in a CString; "folder" means drive
// and directory with its trailing backslash.
#pragma once
#include <afx.h>

BOOL IsRelativePath(const CString& path);
BOOL IsUncPath(const CString& path);
BOOL HasLeadingBackslash(const CString& path);
BOOL HasExtension(const CString& text);

CString PathToFileTitle(const CString& path);
CString PathToFolder(const CString& path);
CString PathToDrive(const CString& path);      // "C:", upper case
CString PathToDirectory(const CString& path);  // without the drive, "/" turned into "\"
CString PathToBaseName(const CString& path);
CString PathToExtension(const CString& path);  // with its dot
CString PathToFileName(const CString& path);   // base name and extension

void AddBackslash(CString& path);
void RemoveBackslash(CString& path);
void ReplaceExtension(CString& path, const CString& extension);
int CountBackslashes(const CString& path);

// Relative to base when the path lies under it; otherwise without its drive when the drives match.
void MakePathRelative(CString& path, CString base);
// A path without a drive is completed from base.
void MakePathAbsolute(CString& path, const CString& base);
// Keeps the start of the path up to n folders before the last two parts, with "..." between.
CString ShortenPathForDisplay(const CString& path, int n);

CString GetModulePath();
CString GetProgramParentFolder();
// The program's folder; a build folder "debug\" or "release\" stands for the "dll\" beside it.
CString GetDllFolder();
