// Files dropped on the desktop from outside: the display hands over the names and the point; the
// window under the point that accepts files (itself or its nearest ancestor with
// WS_EX_ACCEPTFILES) receives WM_DROPFILES with a drop handle, which it reads with DragQueryFile
// and DragQueryPoint and frees with DragFinish.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "UserInternal.h"
#include "plat/Paths.h"
#include "plat/Trace.h"
#include "shellapi.h"

namespace plat::user {

namespace {

// A header that isn't null is locked and must be given back with Unlock. Null, a freed handle or a
// block shorter than the header gives null, with nothing to unlock.
const DROPFILES* DropHeader(HDROP drop, SIZE_T* size) {
    *size = drop ? GlobalSize(reinterpret_cast<HGLOBAL>(drop)) : 0;
    if (*size < sizeof(DROPFILES))
        return nullptr;
    return static_cast<const DROPFILES*>(GlobalLock(reinterpret_cast<HGLOBAL>(drop)));
}

// The names of a drop handle, each checked against the end of the block.
std::vector<std::string> NamesOf(HDROP drop, const DROPFILES** header) {
    std::vector<std::string> names;
    SIZE_T size = 0;
    const DROPFILES* h = DropHeader(drop, &size);
    *header = h;
    // No names for 16-bit lists or for an offset that points into the header or past the block.
    // The header is still handed out, because the caller has to unlock it.
    if (!h || h->fWide || h->pFiles < sizeof(DROPFILES) || h->pFiles >= size)
        return names;
    const char* p = reinterpret_cast<const char*>(h) + h->pFiles;
    const char* end = reinterpret_cast<const char*>(h) + size;
    // The list ends with an empty name, as in "a\0b\0\0". A last name without its zero inside the
    // block is left out.
    while (p < end && *p) {
        const char* zero = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        if (!zero)
            break;
        names.emplace_back(p, zero);
        p = zero + 1;
    }
    return names;
}

void Unlock(HDROP drop) {
    if (drop)
        GlobalUnlock(reinterpret_cast<HGLOBAL>(drop));
}

}  // namespace

HDROP MakeDropHandle(const std::vector<std::string>& windowsPaths, POINT client, bool nonClient) {
    // The extra byte is the empty name that ends the list; GMEM_ZEROINIT sets it. One path of 8
    // characters needs the header plus 10 bytes.
    SIZE_T size = sizeof(DROPFILES) + 1;
    for (const std::string& name : windowsPaths)
        size += name.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    auto* h = static_cast<DROPFILES*>(GlobalLock(block));
    h->pFiles = sizeof(DROPFILES);
    h->pt = client;
    h->fNC = nonClient ? TRUE : FALSE;
    h->fWide = FALSE;
    char* p = reinterpret_cast<char*>(h) + sizeof(DROPFILES);
    // An empty path would end the list early for readers; DeliverFileDrop passes none.
    for (const std::string& name : windowsPaths) {
        std::memcpy(p, name.c_str(), name.size() + 1);
        p += name.size() + 1;
    }
    GlobalUnlock(block);
    return reinterpret_cast<HDROP>(block);
}

// False when nothing was delivered. Paths without a Windows name are left out and the others still
// go.
bool DeliverFileDrop(const std::vector<std::string>& linuxPaths, POINT screen) {
    // Only files inside the machine root have a name the programs can open.
    std::vector<std::string> names;
    for (const std::string& path : linuxPaths) {
        std::string name = ToWindowsPath(path);
        if (!name.empty())
            names.push_back(std::move(name));
        else
            Trace("drop: %s lies outside the machine's drives", path.c_str());
    }
    if (names.empty())
        return false;
    HWND target = WindowFromPoint(screen);
    // Climbs from child to parent until a window accepts files. A top-level window that doesn't
    // accept them ends the search, so its owner isn't tried.
    while (target && !(GetWindowLongA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        target = (GetWindowLongA(target, GWL_STYLE) & WS_CHILD) ? GetAncestor(target, GA_PARENT) : nullptr;
    if (!target)
        return false;
    POINT client = screen;
    ScreenToClient(target, &client);
    RECT area{};
    GetClientRect(target, &area);
    // Right and bottom edges lie outside: in an area 100 wide, x = 99 is inside and x = 100 is
    // not.
    const bool inside = client.x >= area.left && client.x < area.right && client.y >= area.top && client.y < area.bottom;
    HDROP drop = MakeDropHandle(names, client, !inside);
    if (!drop)
        return false;
    // Once posted, the handle belongs to the receiving window, which frees it with DragFinish; if
    // posting fails it is freed here.
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
        DragFinish(drop);
        return false;
    }
    return true;
}

}  // namespace plat::user

using namespace plat::user;

UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    const DROPFILES* header = nullptr;
    std::vector<std::string> names = NamesOf(hDrop, &header);
    // The names are copies, so the block can be unlocked before they are used.
    Unlock(header ? hDrop : nullptr);
    // This index asks for the number of files and must be tested before the range check, which
    // would answer 0.
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(names.size());
    if (iFile >= names.size())
        return 0;
    const std::string& name = names[iFile];
    // Without a buffer the answer is the length without the ending zero, so a caller needs one
    // more byte.
    if (!lpszFile)
        return static_cast<UINT>(name.size());
    if (cch == 0)
        return 0;
    // A long name is cut to fit and still ended: 8 characters into a buffer of 5 give 4 and the
    // zero, and 4 is returned. A cch of 0 was turned away above, since cch - 1 would wrap.
    const size_t n = std::min<size_t>(name.size(), cch - 1);
    std::memcpy(lpszFile, name.data(), n);
    lpszFile[n] = 0;
    return static_cast<UINT>(n);
}

BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
    SIZE_T size = 0;
    const DROPFILES* h = DropHeader(hDrop, &size);
    if (!h)
        return FALSE;
    if (lppt)
        *lppt = h->pt;
    // The result says whether the point lies in the client area; the point itself is filled in for
    // both cases.
    const BOOL client = !h->fNC;
    Unlock(hDrop);
    return client;
}

void WINAPI DragFinish(HDROP hDrop) {
    if (hDrop)
        GlobalFree(reinterpret_cast<HGLOBAL>(hDrop));
}

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    const LONG ex = GetWindowLongA(hWnd, GWL_EXSTYLE);
    // Only the one bit changes; the other extended styles are kept.
    SetWindowLongA(hWnd, GWL_EXSTYLE, fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}
