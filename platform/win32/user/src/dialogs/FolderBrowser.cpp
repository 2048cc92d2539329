// The shell's folder browser: the folders below the root shown as an indented tree in a list,
// opened a level at a time, with the caller's callback told of the start and of each selection.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ShellInternal.h"

namespace plat::dlg {
namespace {

constexpr int kTreeId = 0x3741;
constexpr int kTitleId = 0x3742;
constexpr int kStatusId = 0x3743;

// One row of the list. The tree has no links: rows stand in the order shown, a folder's children
// come after it with a depth one greater, and Expand, Collapse and SetSelection find their way by
// depth alone.
struct Node {
    std::string path;  // "" is My Computer
    std::string name;
    int depth = 0;
    bool expanded = false;
};

// Gives full paths, sorted without regard to case. The empty path yields the drive roots, and a
// folder that cannot be read yields an empty list, just like one without subfolders.
std::vector<std::string> SubFolders(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty())
        return DriveRoots();
    WIN32_FIND_DATAA fd;
    // A drive root already ends in a backslash: "C:\" becomes "C:\*", while "C:\Work" becomes
    // "C:\Work\*".
    std::string pattern = path.back() == '\\' ? path + "*" : path + "\\*";
    HANDLE find = FindFirstFileA(pattern.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        std::string name = fd.cFileName;
        // "." and ".." would make the tree loop back on itself. Hidden and system folders are left
        // out, so SetSelection cannot walk through one either.
        if (name == "." || name == ".." || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
            continue;
        out.push_back(path.back() == '\\' ? path + name : path + "\\" + name);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
    return out;
}

std::string NameOf(const std::string& path) {
    if (path.empty())
        return "My Computer";
    // "C:\" ends in its only backslash, so cutting after the last one would leave an empty name.
    // "C:\Work\Maps" gives "Maps".
    if (path.size() <= 3)
        return path;
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Is `path` the root or below it?
bool Within(const std::string& root, const std::string& path) {
    if (root.empty())
        return true;
    std::string r = Upper(root), p = Upper(path);
    if (p == r)
        return true;
    // The prefix has to end in a backslash, or "C:\Work" would seem to contain "C:\Workshop".
    std::string prefix = r.back() == '\\' ? r : r + "\\";
    return p.compare(0, prefix.size(), prefix) == 0;
}

// Runs one dialog and must outlive its modal loop, since the window property and the scripted
// answer both hold a plain pointer to it. Row numbers from the list serve directly as indexes into
// nodes_, so a change to the nodes is followed by Fill before rows are used again.
class FolderBrowser {
public:
    explicit FolderBrowser(BROWSEINFOA* bi) : bi_(bi) {
        root_ = bi->pidlRoot ? PathFromPidl(bi->pidlRoot) : std::string();
    }

    LPITEMIDLIST Run() {
        bool status = (bi_->ulFlags & BIF_STATUSTEXT) != 0;
        TemplateBuilder b(DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU, 226, 189,
                          "Browse for Folder");
        const DWORD child = WS_CHILD | WS_VISIBLE;
        // With a status line the title ends at 4 + 22 = 26, above the status at 28. Without one it
        // may reach 4 + 32 = 36, just short of the list at 40.
        b.Add("STATIC", bi_->lpszTitle ? bi_->lpszTitle : "", kTitleId,
              child | SS_LEFT | SS_NOPREFIX, 7, 4, 212, status ? 22 : 32);
        // Created even without BIF_STATUSTEXT, only not visible, so BFFM_SETSTATUSTEXTA has a
        // control to write to in either case.
        b.Add("STATIC", "", kStatusId, (status ? child : WS_CHILD) | SS_LEFT | SS_NOPREFIX, 7, 28,
              212, 10);
        // Owner drawing makes the indent possible, and LBS_WANTKEYBOARDINPUT brings the
        // WM_VKEYTOITEM messages that open and close folders with the arrow keys.
        b.Add("LISTBOX", "", kTreeId,
              child | WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS |
                  LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT,
              7, 40, 212, 122);
        b.Add("BUTTON", "OK", IDOK, child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 113, 168, 50,
              14);
        b.Add("BUTTON", "Cancel", IDCANCEL, child | WS_TABSTOP | BS_PUSHBUTTON, 169, 168, 50, 14);
        // The caller may pass a child window, so its top-level window becomes the owner. A handle
        // that is no longer a window counts as no owner.
        HWND owner = bi_->hwndOwner && IsWindow(bi_->hwndOwner)
                         ? GetAncestor(bi_->hwndOwner, GA_ROOT)
                         : nullptr;
        HWND hwnd =
            CreateIndirect(nullptr, b.Get(), owner, Proc, reinterpret_cast<LPARAM>(this), true);
        if (!hwnd)
            return nullptr;
        if (DialogInfo* info = InfoOf(hwnd))
            info->applyAnswer = [this](const ScriptedAnswer& a) { Apply(a); };
        INT_PTR r = RunModal(hwnd, DialogKind::FolderBrowser, true);
        if (r != IDOK)
            return nullptr;
        if (bi_->pszDisplayName) {
            std::string name = NameOf(chosen_);
            // The caller's buffer is taken to hold MAX_PATH characters: at most 259 are copied,
            // leaving room for the terminator.
            size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
            std::memcpy(bi_->pszDisplayName, name.c_str(), n);
            bi_->pszDisplayName[n] = 0;
        }
        // The id list now belongs to the caller, who releases it with CoTaskMemFree.
        return PidlFromPath(chosen_);
    }

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            auto* self = reinterpret_cast<FolderBrowser*>(lParam);
            SetPropA(hwnd, "plat.folderbrowser", self);
            return self->OnInit(hwnd);
        }
        // Messages that arrive before WM_INITDIALOG find no property and are left to the default
        // handling.
        auto* self = static_cast<FolderBrowser*>(GetPropA(hwnd, "plat.folderbrowser"));
        if (!self)
            return FALSE;
        if (msg == WM_NCDESTROY) {
            RemovePropA(hwnd, "plat.folderbrowser");
            return FALSE;
        }
        return self->Handle(hwnd, msg, wParam, lParam);
    }

    INT_PTR OnInit(HWND hwnd) {
        // Must come first, because Fill, Select and Current all reach the list through hwnd_.
        hwnd_ = hwnd;
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
        itemHeight_ = std::max<int>(16, FontBaseUnits(font).cy + 2);
        // An owner-drawn list asks for its height while it is being created, before Proc has an
        // object to answer with, so the height is set again here.
        SendDlgItemMessageA(hwnd, kTreeId, LB_SETITEMHEIGHT, 0, itemHeight_);
        nodes_.push_back({root_, NameOf(root_), 0, false});
        Expand(0);
        Fill();
        // Select already calls the callback with BFFM_SELCHANGED, so that notice comes ahead of
        // BFFM_INITIALIZED.
        Select(0);
        // Centred on the owner, or on the work area.
        HWND owner = GetWindow(hwnd, GW_OWNER);
        CentreDialog(hwnd, owner && IsWindowVisible(owner) ? owner : nullptr);
        if (DialogInfo* info = InfoOf(hwnd)) {
            info->savedFocus = GetDlgItem(hwnd, kTreeId);
            info->selectOnRestore = false;
        }
        // Comes last so that the callback finds a filled list and can send BFFM_SETSELECTIONA
        // straight away.
        if (bi_->lpfn)
            bi_->lpfn(hwnd, BFFM_INITIALIZED, 0, bi_->lParam);
        return FALSE;
    }

    // Reads one level from the disk. Testing the flag first keeps children from being added twice,
    // and a folder without subfolders is marked expanded too. Rows after i move down, so indexes
    // above i are stale afterwards.
    void Expand(size_t i) {
        if (i >= nodes_.size() || nodes_[i].expanded)
            return;
        nodes_[i].expanded = true;
        std::vector<Node> kids;
        for (const std::string& p : SubFolders(nodes_[i].path))
            kids.push_back({p, NameOf(p), nodes_[i].depth + 1, false});
        nodes_.insert(nodes_.begin() + static_cast<long>(i) + 1, kids.begin(), kids.end());
    }

    // A folder's descendants are the unbroken run of deeper rows after it. With depths 0, 1, 2, 2,
    // 1, closing row 1 removes rows 2 and 3. Their expanded flags go with them, so reopening shows
    // a single level, read afresh.
    void Collapse(size_t i) {
        if (i >= nodes_.size() || !nodes_[i].expanded)
            return;
        nodes_[i].expanded = false;
        size_t end = i + 1;
        while (end < nodes_.size() && nodes_[end].depth > nodes_[i].depth)
            ++end;
        nodes_.erase(nodes_.begin() + static_cast<long>(i) + 1,
                     nodes_.begin() + static_cast<long>(end));
    }

    // Rebuilds every row. The reset also clears the selection, so callers set it again afterwards.
    void Fill() {
        HWND list = GetDlgItem(hwnd_, kTreeId);
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const Node& n : nodes_)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.name.c_str()));
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }

    void Select(size_t i) {
        if (i >= nodes_.size())
            return;
        // LB_SETCURSEL sends no LBN_SELCHANGE, hence the direct call that follows.
        SendDlgItemMessageA(hwnd_, kTreeId, LB_SETCURSEL, i, 0);
        SelectionChanged();
    }

    size_t Current() const {
        LRESULT sel = SendDlgItemMessageA(hwnd_, kTreeId, LB_GETCURSEL, 0, 0);
        // With nothing selected the result is one past the last node, which callers reject with
        // their range test.
        return sel < 0 ? nodes_.size() : static_cast<size_t>(sel);
    }

    // OK takes only what the flags allow; the callback hears of every selection.
    void SelectionChanged() {
        size_t i = Current();
        if (i >= nodes_.size())
            return;
        const std::string& path = nodes_[i].path;
        bool fileSystem = !path.empty();
        // My Computer has an empty path and is no file system folder, so either flag disables OK
        // while it is selected.
        bool okAllowed =
            !(bi_->ulFlags & (BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS)) || fileSystem;
        EnableWindow(GetDlgItem(hwnd_, IDOK), okAllowed);
        if (bi_->lpfn) {
            // The id list lives only for the length of the call, so a callback that wants to keep
            // it must copy it. The callback may also change nodes_ by sending BFFM_SETSELECTIONA,
            // so `path` must not be used after it returns.
            LPITEMIDLIST pidl = PidlFromPath(path);
            bi_->lpfn(hwnd_, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl), bi_->lParam);
            CoTaskMemFree(pidl);
        }
    }

    // Opens the tree down to a folder below the root and selects it; false when it is not there.
    bool SetSelection(const std::string& wanted) {
        std::string path = NormalisePath(wanted);
        if (path.empty() || !Within(root_, path) ||
            GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return false;
        size_t i = 0;
        // Goes down one level each round. From My Computer to "C:\Work\Maps" the rows visited are
        // My Computer, "C:\", "C:\Work" and the folder itself. Expand inserts only after i, so i
        // stays valid.
        for (;;) {
            if (Upper(nodes_[i].path) == Upper(path))
                break;
            Expand(i);
            size_t next = nodes_.size();
            for (size_t k = i + 1; k < nodes_.size() && nodes_[k].depth > nodes_[i].depth; ++k)
                if (nodes_[k].depth == nodes_[i].depth + 1 && Within(nodes_[k].path, path))
                    next = k;
            // No child leads to the folder, for instance because SubFolders left out a hidden one
            // on the way.
            if (next == nodes_.size())
                return false;
            i = next;
        }
        Fill();
        Select(i);
        return true;
    }

    void Ok() {
        size_t i = Current();
        if (i >= nodes_.size())
            return;
        chosen_ = nodes_[i].path;
        EndDialog(hwnd_, IDOK);
    }

    // The path is selected before the action runs, and the action may close the dialog, so the
    // window is tested before the button is pressed.
    void Apply(const ScriptedAnswer& a) {
        if (!a.path.empty())
            SetSelection(a.path);
        if (a.action)
            a.action(hwnd_);
        if (a.button && IsWindow(hwnd_))
            PressButton(hwnd_, a.button);
    }

    void Toggle(size_t i, bool open) {
        if (i >= nodes_.size())
            return;
        if (open)
            Expand(i);
        else
            Collapse(i);
        Fill();
        // Rows change only after i, so the same index is still the same folder. Setting it
        // directly, not through Select, spares the callback a second notice for an unchanged
        // selection.
        SendDlgItemMessageA(hwnd_, kTreeId, LB_SETCURSEL, i, 0);
    }

    INT_PTR Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == IDOK && code == BN_CLICKED) {
                Ok();
                return TRUE;
            }
            if (id == IDCANCEL && code == BN_CLICKED) {
                EndDialog(hwnd, IDCANCEL);
                return TRUE;
            }
            if (id == kTreeId && code == LBN_SELCHANGE) {
                SelectionChanged();
                return TRUE;
            }
            if (id == kTreeId && code == LBN_DBLCLK) {
                size_t i = Current();
                if (i < nodes_.size())
                    Toggle(i, !nodes_[i].expanded);
                return TRUE;
            }
            return FALSE;
        }
        case WM_VKEYTOITEM: {
            size_t i = static_cast<size_t>(HIWORD(wParam));
            if (LOWORD(wParam) == VK_RIGHT && i < nodes_.size()) {
                Toggle(i, true);
                // -2 tells the list that the key has been dealt with; the -1 below asks for its
                // usual action.
                return -2;
            }
            if (LOWORD(wParam) == VK_LEFT && i < nodes_.size()) {
                if (nodes_[i].expanded) {
                    Toggle(i, false);
                } else {
                    // The parent is the nearest earlier row of smaller depth. The root has none,
                    // so Left on a closed root does nothing.
                    for (size_t k = i; k-- > 0;)
                        if (nodes_[k].depth < nodes_[i].depth) {
                            Select(k);
                            break;
                        }
                }
                return -2;
            }
            return -1;
        }
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (mi->CtlID != kTreeId)
                return FALSE;
            mi->itemHeight = static_cast<UINT>(itemHeight_);
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (di->CtlID != kTreeId)
                return FALSE;
            // An empty list is drawn with item -1, which as an unsigned number is beyond any row
            // and ends in the blank drawing below.
            if (di->itemID < nodes_.size()) {
                const Node& n = nodes_[di->itemID];
                // Each level indents by 12, so a folder at depth 2 starts at 24.
                DrawListItem(di, n.depth * 12, true, n.name);
            } else {
                DrawListItem(di, 0, false, "");
            }
            return TRUE;
        }
        case BFFM_SETSTATUSTEXTA:
            SetDlgItemTextA(hwnd, kStatusId, reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        case BFFM_ENABLEOK: EnableWindow(GetDlgItem(hwnd, IDOK), lParam != 0); return TRUE;
        case BFFM_SETSELECTIONA:
            // A nonzero wParam means that lParam is a path string; zero means that it is an id
            // list.
            if (wParam)
                SetSelection(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
            else
                SetSelection(PathFromPidl(reinterpret_cast<LPCITEMIDLIST>(lParam)));
            return TRUE;
        default: return FALSE;
        }
    }

    BROWSEINFOA* bi_;
    std::string root_;
    HWND hwnd_ = nullptr;
    std::vector<Node> nodes_;
    int itemHeight_ = 16;
    // Set by Ok and read once the modal loop has ended. Empty is a valid choice, My Computer.
    std::string chosen_;
};

}  // namespace
}  // namespace plat::dlg

LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA bi) {
    if (!bi)
        return nullptr;
    plat::dlg::FolderBrowser browser(bi);
    return browser.Run();
}
