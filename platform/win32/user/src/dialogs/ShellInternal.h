// Item id lists and paths for the folder browser, the file dialog and the desktop folder.
#pragma once
#include <string>
#include <vector>

#include "DialogInternal.h"
#include "shlobj.h"

namespace plat::dlg {

// A full Windows path of a drive ("C:" or "C:\..."): normalised, no trailing separator except a
// root's ("C:\"); empty for anything else.
std::string NormalisePath(const std::string& path);
// The drives of the machine root, as "C:\".
std::vector<std::string> DriveRoots();
// The id list of a path (the empty path: the desktop), from the task allocator; null on failure.
LPITEMIDLIST PidlFromPath(const std::string& path);
// The path of a drive, folder or file list; empty for the desktop and for lists not made here.
std::string PathFromPidl(LPCITEMIDLIST pidl);
// Bytes of a list with its ending; 0 for one not made here.
size_t PidlSize(LPCITEMIDLIST pidl);

}  // namespace plat::dlg
