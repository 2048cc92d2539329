// The shell namespace as far as the folder browser and its callers need it: item id lists for the
// machine root's drives, folders and files, the desktop folder and the task allocator.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ShellInternal.h"

namespace plat::dlg {
namespace {

// Turns drive paths into item id lists and back, and serves them through the shell's COM
// interfaces. PidlFromPath packs a path's drive and parts into items, Items checks and unpacks a
// list, and PathFromPidl joins the names again. An item is a 16-bit size that counts itself, a
// kind byte and the name without a terminator; a size of zero ends the list, and the empty list is
// the desktop. DesktopFolder parses, compares and names such lists and enumerates the drives
// through IdListEnum. The lists handed out come from CoTaskMemAlloc and are the receiver's to
// free.
constexpr BYTE kDrive = 'D';
constexpr BYTE kFolder = 'F';
constexpr BYTE kFile = 'N';
constexpr size_t kMaxList = 32 * 1024;  // a list longer than this is not one of ours

// Repeated separators yield no empty parts: "C:\Docs//a" gives the drive "C:" and the parts "Docs"
// and "a". A path without a drive letter leaves both results empty.
std::vector<std::string> SplitPath(const std::string& path, std::string* drive) {
    std::vector<std::string> parts;
    drive->clear();
    if (path.size() < 2 || path[1] != ':')
        return parts;
    *drive = path.substr(0, 2);
    std::string cur;
    for (size_t i = 2; i < path.size(); ++i) {
        char c = path[i];
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// The size is stored low byte first: a drive item for "C:" has cb = 2 + 1 + 2 = 5 and the bytes 05
// 00 44 43 3A. The name may have at most 65532 bytes, or the size would not fit its field.
void AppendItem(std::vector<BYTE>& out, BYTE kind, const std::string& name) {
    size_t cb = 2 + 1 + name.size();
    out.push_back(static_cast<BYTE>(cb & 0xFF));
    out.push_back(static_cast<BYTE>(cb >> 8));
    out.push_back(kind);
    out.insert(out.end(), name.begin(), name.end());
}

// Adds the two zero bytes that end a list, so callers pass only the items. Null means that memory
// ran out.
LPITEMIDLIST Allocate(const std::vector<BYTE>& bytes) {
    auto* p = static_cast<BYTE*>(CoTaskMemAlloc(bytes.size() + 2));
    if (!p)
        return nullptr;
    // The empty list (the desktop) has no bytes to copy, and no buffer to copy them from.
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    p[bytes.size()] = 0;
    p[bytes.size() + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(p);
}

// Walks the items of a list: kind and name of each; false for a list that is not well formed.
bool Items(LPCITEMIDLIST pidl, std::vector<std::pair<BYTE, std::string>>* out) {
    out->clear();
    if (!pidl)
        return false;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    size_t total = 0;
    for (;;) {
        USHORT cb;
        // Copied rather than read through a pointer, because a name of even length makes the item
        // odd-sized and leaves the next size at an odd address.
        std::memcpy(&cb, p, 2);
        if (cb == 0)
            return true;
        // An item under 3 bytes has no room for its kind, and the running total bounds the walk
        // when a list never ends. On failure the items read so far stay in the output.
        if (cb < 3 || (total += cb) > kMaxList)
            return false;
        BYTE kind = p[2];
        if (kind != kDrive && kind != kFolder && kind != kFile)
            return false;
        out->emplace_back(kind, std::string(reinterpret_cast<const char*>(p + 3), cb - 3));
        p += cb;
    }
}

ULONG AttributesOfPath(const std::string& path) {
    // The empty path stands for the desktop, which holds the drives but is not itself in the file
    // system.
    if (path.empty())
        return SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return 0;
    ULONG r = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
    // Every directory is said to have subfolders without looking inside it.
    if (a & FILE_ATTRIBUTE_DIRECTORY)
        r |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
    if (a & FILE_ATTRIBUTE_READONLY)
        r |= SFGAO_READONLY;
    return r;
}

// Keeps paths and builds each item id list only when Next asks for it. The count starts at 1 for
// the creator, and the last Release deletes the object.
class IdListEnum final : public IEnumIDList {
public:
    explicit IdListEnum(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumIDList)) {
            *ppv = static_cast<IEnumIDList*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --refs_;
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP Next(ULONG celt, LPITEMIDLIST* out, ULONG* fetched) override {
        ULONG n = 0;
        // The position carries over to the next call, and each list written to out becomes the
        // caller's.
        while (n < celt && at_ < paths_.size())
            out[n++] = PidlFromPath(paths_[at_++]);
        if (fetched)
            *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        at_ = std::min(paths_.size(), at_ + celt);
        return at_ < paths_.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        at_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumIDList** out) override {
        if (!out)
            return E_POINTER;
        // The clone starts with its own count of 1 and its own copy of the paths, so the two then
        // advance independently.
        auto* e = new IdListEnum(paths_);
        e->at_ = at_;
        *out = e;
        return S_OK;
    }

private:
    std::vector<std::string> paths_;
    size_t at_ = 0;
    ULONG refs_ = 1;
};

// The desktop: one object for the process, never freed.
class DesktopFolder : public IShellFolder {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellFolder)) {
            *ppv = static_cast<IShellFolder*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the one object is never deleted; that is also why
    // QueryInterface hands it out without AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP ParseDisplayName(HWND, IBindCtx*, LPOLESTR name, ULONG* eaten, LPITEMIDLIST* ppidl,
                                  ULONG* attributes) override {
        if (!ppidl)
            return E_POINTER;
        *ppidl = nullptr;
        if (!name)
            return E_INVALIDARG;
        std::u16string wide;
        for (const OLECHAR* p = name; *p; ++p)
            wide.push_back(static_cast<char16_t>(*p));
        std::string path = NormalisePath(plat::WideToAnsi(wide));
        // Only names that begin with a drive letter and a colon get past this point.
        if (path.empty())
            return E_INVALIDARG;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *ppidl = PidlFromPath(path);
        if (!*ppidl)
            return E_OUTOFMEMORY;
        if (eaten)
            *eaten = static_cast<ULONG>(wide.size());
        // On entry the caller's bits say which attributes it asks about; those that do not apply
        // are cleared.
        if (attributes)
            *attributes &= AttributesOfPath(path);
        return S_OK;
    }
    STDMETHODIMP EnumObjects(HWND, DWORD flags, IEnumIDList** out) override {
        if (!out)
            return E_POINTER;
        std::vector<std::string> paths;
        // Without the folder flag the caller still gets a valid enumerator, but an empty one.
        if (flags & SHCONTF_FOLDERS)
            paths = DriveRoots();
        *out = new IdListEnum(std::move(paths));
        return S_OK;
    }
    STDMETHODIMP BindToObject(LPCITEMIDLIST, IBindCtx*, REFIID, void** ppv) override {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void** ppv) override {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP CompareIDs(LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
        // Upper-casing makes the comparison ignore case. A malformed list yields an empty path and
        // so compares equal to the desktop.
        std::string pa = Upper(PathFromPidl(a)), pb = Upper(PathFromPidl(b));
        int c = pa < pb ? -1 : (pa > pb ? 1 : 0);
        // The order travels in the low 16 bits of a success code: -1 becomes 0xFFFF, which the
        // caller reads back as a short.
        return MAKE_HRESULT(0, 0, static_cast<USHORT>(static_cast<short>(c)));
    }
    STDMETHODIMP CreateViewObject(HWND, REFIID, void** ppv) override {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* inOut) override {
        if (!inOut)
            return E_POINTER;
        // Each item clears the bits it lacks, so only attributes shared by all of them remain.
        // Without an item array the desktop's attributes are used.
        ULONG r = *inOut;
        for (UINT i = 0; i < count; ++i)
            r &= AttributesOfPath(items ? PathFromPidl(items[i]) : std::string());
        *inOut = r;
        return S_OK;
    }
    STDMETHODIMP GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void** ppv) override {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }
    // For the list of C:\Docs the parsing form is the full path and the other form just "Docs"; a
    // drive alone gives "C:\" either way. The empty list is "Desktop" whatever the flags.
    STDMETHODIMP GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, STRRET* out) override {
        if (!out)
            return E_POINTER;
        std::vector<std::pair<BYTE, std::string>> items;
        if (!Items(pidl, &items))
            return E_INVALIDARG;
        std::string text;
        if (items.empty())
            text = "Desktop";
        else if (flags & SHGDN_FORPARSING)
            text = PathFromPidl(pidl);
        else
            text = items.back().first == kDrive ? items.back().second + "\\" : items.back().second;
        out->uType = STRRET_CSTR;
        // The text goes into the structure's own buffer, so the caller has nothing to free.
        // strncpy adds no terminator when it fills its limit, hence the next line.
        std::strncpy(out->cStr, text.c_str(), MAX_PATH - 1);
        out->cStr[MAX_PATH - 1] = 0;
        return S_OK;
    }
    STDMETHODIMP SetNameOf(HWND, LPCITEMIDLIST, LPCOLESTR, DWORD, LPITEMIDLIST* out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
};

}  // namespace

// Gives the full path with backslashes, or an empty string for anything without a drive letter:
// "C:/temp/../data/" becomes "C:\data".
std::string NormalisePath(const std::string& path) {
    if (path.size() < 2 || path[1] != ':')
        return {};
    char buffer[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // A result as large as the buffer is the size that would have been needed, not the length of a
    // path.
    if (n == 0 || n >= sizeof buffer)
        return {};
    std::string full(buffer, n);
    for (char& c : full)
        if (c == '/')
            c = '\\';
    // Folders keep no trailing separator except a drive's root.
    while (full.size() > 3 && full.back() == '\\')
        full.pop_back();
    if (full.size() == 2)
        full += '\\';
    return full;
}

std::vector<std::string> DriveRoots() {
    std::vector<std::string> roots;
    char buffer[256] = {};
    DWORD n = GetLogicalDriveStringsA(sizeof buffer, buffer);
    // The buffer holds the roots end to end, each with its own terminator, so "C:\" and "D:\"
    // start at 0 and 4.
    for (DWORD i = 0; i < n && buffer[i];) {
        std::string root(buffer + i);
        i += static_cast<DWORD>(root.size()) + 1;
        roots.push_back(root);
    }
    return roots;
}

// An empty path gives the empty list, while one without a drive gives null, as does a failed
// allocation. "c:\Docs\a.txt" becomes a drive item "C:", a folder item "Docs" and a file item
// "a.txt".
LPITEMIDLIST PidlFromPath(const std::string& path) {
    std::vector<BYTE> bytes;
    if (!path.empty()) {
        std::string drive;
        std::vector<std::string> parts = SplitPath(path, &drive);
        if (drive.empty())
            return nullptr;
        AppendItem(bytes, kDrive, plat::AnsiUpper(drive));
        std::string sofar = drive;
        for (size_t i = 0; i < parts.size(); ++i) {
            sofar += "\\" + parts[i];
            bool last = i + 1 == parts.size();
            // Only the last part is looked up on disk, since anything before it must be a folder.
            // A last part that does not exist is marked as a file.
            DWORD a = last ? GetFileAttributesA(sofar.c_str()) : FILE_ATTRIBUTE_DIRECTORY;
            bool folder = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
            AppendItem(bytes, folder || !last ? kFolder : kFile, parts[i]);
        }
    }
    return Allocate(bytes);
}

// The desktop, a malformed list and a list that does not start with a drive all give an empty
// string, so callers cannot tell them apart by it.
std::string PathFromPidl(LPCITEMIDLIST pidl) {
    std::vector<std::pair<BYTE, std::string>> items;
    if (!Items(pidl, &items) || items.empty() || items[0].first != kDrive)
        return {};
    std::string path = items[0].second + "\\";
    for (size_t i = 1; i < items.size(); ++i) {
        // The drive already ends in a separator, so one is added only from the second name on;
        // otherwise "C:\Docs" would come out as "C:\\Docs".
        if (i > 1)
            path += "\\";
        path += items[i].second;
    }
    return path;
}

// Counts the bytes including the two that end the list: a list holding only "C:" has 5 + 2 = 7.
// Kinds are not checked, and 0 means a null or overlong list.
size_t PidlSize(LPCITEMIDLIST pidl) {
    if (!pidl)
        return 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    size_t total = 0;
    for (;;) {
        USHORT cb;
        std::memcpy(&cb, p + total, 2);
        if (cb == 0)
            return total + 2;
        total += cb;
        if (total > kMaxList)
            return 0;
    }
}

}  // namespace plat::dlg

using namespace plat::dlg;

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path) {
    if (!path)
        return FALSE;
    // Emptied first, so a failed call leaves an empty string behind.
    path[0] = 0;
    std::string p = PathFromPidl(pidl);
    // The desktop fails here as well, having no path. The caller's buffer must hold MAX_PATH
    // characters.
    if (p.empty() || p.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return TRUE;
}

HRESULT WINAPI SHGetMalloc(LPMALLOC* malloc) {
    if (!malloc)
        return E_INVALIDARG;
    // This is the allocator behind CoTaskMemAlloc, so callers can free item id lists through it.
    return CoGetMalloc(1, malloc);
}

HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder) {
    if (!folder)
        return E_INVALIDARG;
    // Created on the first call and shared from then on; a caller's Release does not end its life.
    static DesktopFolder* desktop = new DesktopFolder;
    *folder = desktop;
    return S_OK;
}
