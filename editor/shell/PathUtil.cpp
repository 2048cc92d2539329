/*
 * Splits, joins and rewrites Windows path strings held in CStrings. The PathTo functions for
 * folder, drive, directory, name and extension share one splitter, while the functions taking a
 * non-const CString edit the caller's path in place. The relative and absolute conversions are
 * built from these pieces, and the last functions derive folders from the running program's own
 * path. An empty path gives an empty piece or stays empty.
 */
#include "shell/PathUtil.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace {

// The colon stays in drive, the closing slash in dir and the dot in ext, so joining the four in
// order gives the path back: "C:\a\b.txt" becomes "C:", "\a\", "b" and ".txt".
struct PathParts {
    char drive[_MAX_DRIVE];
    char dir[_MAX_DIR];
    char fname[_MAX_FNAME];
    char ext[_MAX_EXT];
    explicit PathParts(const CString& path) { _splitpath(path, drive, dir, fname, ext); }
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

BOOL IsRelativePath(const CString& path) {
    // A drive counts only with a separator after it: "C:clip.avi" depends on the drive's current
    // directory and so is relative. The cast keeps characters above 127 from reaching isalpha as
    // negative numbers.
    if (path.GetLength() >= 3 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        IsSeparator(path[2]))
        return FALSE;
    if (!path.IsEmpty() && IsSeparator(path[0]))
        return FALSE;
    return TRUE;
}

BOOL IsUncPath(const CString& path) {
    return path.GetLength() >= 2 && path[0] == '\\' && path[1] == '\\';
}

BOOL HasLeadingBackslash(const CString& path) { return !path.IsEmpty() && path[0] == '\\'; }

BOOL HasExtension(const CString& text) { return text.Find('.') >= 0; }

CString PathToFileTitle(const CString& path) {
    if (path.IsEmpty())
        return CString();
    char title[256];
    title[0] = '\0';
    // GetFileTitle returns 0 on success; any other value is an error or the buffer size it would
    // need.
    if (GetFileTitle(path, title, sizeof(title)) != 0)
        return CString();
    return CString(title);
}

CString PathToFolder(const CString& path) {
    if (path.IsEmpty())
        return CString();
    PathParts parts(path);
    return CString(parts.drive) + parts.dir;
}

CString PathToDrive(const CString& path) {
    if (path.IsEmpty())
        return CString();
    CString drive(PathParts(path).drive);
    drive.MakeUpper();
    return drive;
}

CString PathToDirectory(const CString& path) {
    if (path.IsEmpty())
        return CString();
    CString dir(PathParts(path).dir);
    dir.Replace('/', '\\');
    return dir;
}

CString PathToBaseName(const CString& path) {
    if (path.IsEmpty())
        return CString();
    return CString(PathParts(path).fname);
}

CString PathToExtension(const CString& path) {
    if (path.IsEmpty())
        return CString();
    return CString(PathParts(path).ext);
}

CString PathToFileName(const CString& path) {
    if (path.IsEmpty())
        return CString();
    PathParts parts(path);
    return CString(parts.fname) + parts.ext;
}

void AddBackslash(CString& path) {
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
}

void RemoveBackslash(CString& path) {
    if (!path.IsEmpty() && path[path.GetLength() - 1] == '\\')
        path = path.Left(path.GetLength() - 1);
}

void ReplaceExtension(CString& path, const CString& extension) {
    if (path.IsEmpty())
        return;
    PathParts parts(path);
    char joined[_MAX_PATH];
    // _makepath adds the dot if the extension lacks one, so "avi" and ".avi" give the same result,
    // and an empty extension removes the old one.
    _makepath(joined, parts.drive, parts.dir, parts.fname, extension);
    path = joined;
}

int CountBackslashes(const CString& path) {
    int count = 0;
    for (int i = 0; i < path.GetLength(); i++)
        if (path[i] == '\\')
            count++;
    return count;
}

void MakePathRelative(CString& path, CString base) {
    if (base.IsEmpty())
        return;
    // The closing backslash stops base "C:\proj" from matching "C:\project\a.avi".
    AddBackslash(base);
    CString upperPath(path);
    CString upperBase(base);
    upperPath.MakeUpper();
    upperBase.MakeUpper();
    // The upper-case copies serve only the comparison; the cut is made in the original, so the
    // remainder keeps its case.
    if (upperPath.Left(upperBase.GetLength()) == upperBase) {
        path = path.Mid(base.GetLength());
        return;
    }
    // Path "D:\x\a.avi" with base "D:\y" becomes "\x\a.avi".
    CString drive = PathToDrive(path);
    if (drive == PathToDrive(base))
        path = path.Mid(drive.GetLength());
}

void MakePathAbsolute(CString& path, const CString& base) {
    if (path.IsEmpty() || IsUncPath(path) || !PathToDrive(path).IsEmpty())
        return;
    // A rooted path takes only the drive from base: "\a" with base "C:\b" becomes "C:\a".
    if (path[0] == '\\') {
        path = PathToDrive(base) + path;
        return;
    }
    // Without a base there is nothing to complete; "\" in front would move it to the root.
    if (base.IsEmpty())
        return;
    if (base[base.GetLength() - 1] == '\\')
        path = base + path;
    else
        path = base + "\\" + path;
}

CString ShortenPathForDisplay(const CString& path, int n) {
    int last = path.ReverseFind('\\');
    if (last < 0)
        return path;
    int lastTwo = -1;
    for (int i = last - 1; i >= 0; i--) {
        if (path[i] == '\\') {
            lastTwo = i;
            break;
        }
    }
    if (lastTwo < 0)
        return path;  // fewer than two parts after a backslash: nothing to shorten
    // Counts backslashes leftwards from the last two parts. For "C:\a\b\c\d.avi", n = 1 gives
    // "C:\a\...\c\d.avi" and n = 2 gives "C:\...\c\d.avi"; with n = 3 the backslashes run out and
    // only "...\d.avi" is left.
    int found = 0;
    for (int i = lastTwo - 1; i >= 0; i--) {
        if (path[i] == '\\' && ++found == n)
            return path.Left(i + 1) + "..." + path.Mid(lastTwo);
    }
    return "..." + path.Mid(last);
}

CString GetModulePath() {
    char buffer[_MAX_PATH];
    // A truncated path is reported as the full buffer size, so that result is treated as a failure
    // too.
    DWORD n = GetModuleFileName(NULL, buffer, sizeof(buffer));
    if (n == 0 || n >= sizeof(buffer))
        return CString();
    return CString(buffer, static_cast<int>(n));
}

CString GetProgramParentFolder() {
    CString folder = PathToFolder(GetModulePath());
    // Without this the second split would return the same folder: "C:\app\bin\" has to become
    // "C:\app\bin" before it yields "C:\app\".
    RemoveBackslash(folder);
    return PathToFolder(folder);
}

CString GetDllFolder() {
    CString folder = PathToFolder(GetModulePath());
    CString lower(folder);
    lower.MakeLower();
    for (const char* build : {"debug\\", "release\\"}) {
        int length = static_cast<int>(strlen(build));
        // "C:\app\Debug\" becomes "C:\app\dll\"; a folder with neither ending is returned
        // unchanged.
        if (lower.GetLength() >= length && lower.Right(length) == build) {
            folder = folder.Left(folder.GetLength() - length) + "dll\\";
            break;
        }
    }
    return folder;
}
