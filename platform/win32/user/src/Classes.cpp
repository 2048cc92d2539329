// Window classes: the process's own classes, found by name and module, and the built-in classes
// every module finds, which the control and dialog layers register their procedures for.
#include <cstring>

#include "UserInternal.h"
#include "plat/CodePage.h"

namespace plat::user {
namespace {

// Holds the window class records and answers registration, lookup and class data calls from them.
// RegisterClassA and RegisterClassExA fill the local list through RegisterClassRecord; the system
// list gets placeholders on first access through Classes, and RegisterSystemClass then replaces
// them or adds more. Both lists are used under TableLock. The class long and class word calls
// start from a window instead and reach its record through cls, under the window manager's lock.
// Records are shared pointers, so one returned by FindClass outlives the table lock.
struct ClassTable {
    std::vector<std::shared_ptr<WndClass>> local;   // RegisterClass, newest last
    std::vector<std::shared_ptr<WndClass>> system;  // built-in
    ATOM nextAtom = 0xC000;
};

// Made on first use and never released: built-in classes may be registered during static
// initialisation of any module and used until the end.
ClassTable& TheClassTable() {
    static ClassTable* table = new ClassTable;
    return *table;
}
// Allocated once and kept for the same reason as the table: it must be usable during static
// initialisation and up to the end of the process.
std::recursive_mutex& TableLock() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

// Names compare without regard to case, so "button" finds "BUTTON". The length test comes first
// and spares the conversion for most mismatches.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && plat::AnsiUpper(a) == plat::AnsiUpper(b);
}

// A class name argument may carry an atom in place of a pointer, recognised by a value that fits
// in 16 bits. Null also passes this test and counts as atom 0, so callers that need text must
// check for it.
bool IsAtomName(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

// The atom test must come before the text comparison, because an atom is not an address that can
// be read.
bool Matches(const WndClass& c, LPCSTR name) {
    if (c.unregistered)
        return false;
    if (IsAtomName(name))
        return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return SameName(c.name, name);
}

// The class name must be real text here, which the callers ensure before calling. The atom is left
// for the caller to assign, since a replaced built-in class keeps its old one.
std::shared_ptr<WndClass> MakeClass(const WNDCLASSEXA& wc, bool system) {
    auto c = std::make_shared<WndClass>();
    c->name = wc.lpszClassName;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    // Negative sizes become 0, so the byte buffer below can be sized from the result.
    c->clsExtraSize = std::max(0, wc.cbClsExtra);
    c->wndExtra = std::max(0, wc.cbWndExtra);
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->iconSmall = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    // A menu is held either as a resource number in menuId or as text in menuName, and readers
    // test menuId first.
    if (wc.lpszMenuName) {
        if (IS_INTRESOURCE(wc.lpszMenuName))
            c->menuId = reinterpret_cast<ULONG_PTR>(wc.lpszMenuName);
        else
            c->menuName = wc.lpszMenuName;
    }
    c->clsExtra.assign(c->clsExtraSize, 0);
    c->system = system;
    // Built-in classes count as global whatever their style says.
    c->global = system || (wc.style & CS_GLOBALCLASS);
    return c;
}

// The built-in names with their usual class styles and window bytes. They answer DefWindowProcA
// until the layer that owns them registers the real procedure.
void AddPlaceholders(ClassTable& t) {
    struct Builtin {
        const char* name;
        UINT style;
        int wndExtra;
        int background;  // COLOR_x + 1, 0 for none
    };
    static const Builtin builtins[] = {
        {"#32769", CS_DBLCLKS, 0, COLOR_BACKGROUND + 1},  // the desktop
        {"#32770", CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, 0},
        {"#32768", CS_DBLCLKS | CS_SAVEBITS, 0, 0},  // popup menus
        {"BUTTON", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"EDIT", CS_DBLCLKS | CS_PARENTDC, 16, 0},
        {"STATIC", CS_DBLCLKS | CS_PARENTDC, 16, 0},
        {"LISTBOX", CS_DBLCLKS | CS_PARENTDC, 16, 0},
        {"COMBOBOX", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"COMBOLBOX", CS_DBLCLKS | CS_SAVEBITS, 16, 0},
        {"SCROLLBAR", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"MDICLIENT", 0, 16, COLOR_APPWORKSPACE + 1},
        {"msctls_progress32", CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"msctls_trackbar32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"msctls_updown32", CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"msctls_statusbar32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"msctls_hotkey32", CS_DBLCLKS, 16, 0},
        {"tooltips_class32", CS_DBLCLKS | CS_SAVEBITS, 16, 0},
        {"SysListView32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"SysTreeView32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"SysHeader32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"SysTabControl32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"SysAnimate32", CS_DBLCLKS, 16, 0},
        {"ToolbarWindow32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 0},
        {"ReBarWindow32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 0},
    };
    for (const Builtin& b : builtins) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = b.style;
        wc.lpfnWndProc = DefWindowProcA;
        wc.cbWndExtra = b.wndExtra;
        // Windows accepts a system colour index plus 1 as a background brush. The added 1 keeps
        // colour 0 apart from a null brush: COLOR_BACKGROUND is 1 and is stored as 2.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(b.background));
        wc.lpszClassName = b.name;
        auto c = MakeClass(wc, true);
        // Atoms follow the order of the table above: on a new table "#32769" gets 0xC000 and
        // "BUTTON", the fourth entry, gets 0xC003.
        c->atom = t.nextAtom++;
        t.system.push_back(c);
    }
}

// The caller must hold TableLock, because the first call fills the system list. Nothing removes
// entries from that list, so the placeholders are added once.
ClassTable& Classes() {
    ClassTable& t = TheClassTable();
    if (t.system.empty())
        AddPlaceholders(t);
    return t;
}

ATOM RegisterClassRecord(const WNDCLASSEXA* wc) {
    // The atom test guards the read of the first character, so a small integer passed as a name is
    // not dereferenced.
    if (!wc || !wc->lpszClassName || (!IsAtomName(wc->lpszClassName) && !*wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (IsAtomName(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    ClassTable& t = Classes();
    for (auto& c : t.local) {
        // Two modules may each own a private class of the same name, but a global class on either
        // side makes it a conflict. Only the local list is searched, so a module may register its
        // own "BUTTON" beside the built-in one.
        if (Matches(*c, wc->lpszClassName) &&
            (c->instance == wc->hInstance || c->global || (wc->style & CS_GLOBALCLASS))) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = MakeClass(*wc, false);
    c->atom = t.nextAtom++;
    t.local.push_back(c);
    return c->atom;
}

}  // namespace

std::shared_ptr<WndClass> FindClass(LPCSTR name, HINSTANCE instance) {
    // Rejected here because null would otherwise be looked up as atom 0.
    if (!name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    ClassTable& t = Classes();
    // The module's own class first, then global classes, the built-in ones, and last any module's
    // class of that name (modules of this process share one address space).
    for (auto it = t.local.rbegin(); it != t.local.rend(); ++it)
        if (Matches(**it, name) && (*it)->instance == instance)
            return *it;
    // Global classes come before the built-in ones, so a "BUTTON" registered with CS_GLOBALCLASS
    // hides the built-in class from every module that has none of its own.
    for (auto it = t.local.rbegin(); it != t.local.rend(); ++it)
        if (Matches(**it, name) && (*it)->global)
            return *it;
    for (auto& c : t.system)
        if (Matches(*c, name))
            return c;
    for (auto it = t.local.rbegin(); it != t.local.rend(); ++it)
        if (Matches(**it, name))
            return *it;
    return nullptr;
}

// Text comes back unchanged, whether or not such a class exists. An atom is looked up without a
// module, which still works for private classes because the last pass of FindClass ignores the
// module; an unknown atom gives an empty string.
std::string ClassNameOf(LPCSTR nameOrAtom) {
    if (!nameOrAtom)
        return {};
    if (!IsAtomName(nameOrAtom))
        return nameOrAtom;
    auto c = FindClass(nameOrAtom, nullptr);
    return c ? c->name : std::string();
}

void RegisterSystemClass(const WNDCLASSEXA& wc) {
    if (!wc.lpszClassName || IsAtomName(wc.lpszClassName))
        return;
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    ClassTable& t = Classes();
    auto c = MakeClass(wc, true);
    // The new contents are copied over the existing record, so pointers to it stay valid. Its
    // atom, window count and class DC are moved into the copy first, or the assignment would reset
    // them.
    for (auto& existing : t.system) {
        if (SameName(existing->name, wc.lpszClassName)) {
            // Windows already made keep their class record: update it in place.
            c->atom = existing->atom;
            c->windows = existing->windows;
            c->classDC = existing->classDC;
            *existing = *c;
            return;
        }
    }
    c->atom = t.nextAtom++;
    t.system.push_back(c);
}

// Accepts a name or an atom. A name that a module has also registered for itself still answers
// true, since only the system list is read.
bool IsSystemClass(const char* name) {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    for (auto& c : Classes().system)
        if (Matches(*c, name))
            return true;
    return false;
}

}  // namespace plat::user

using namespace plat::user;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The zeroed structure leaves hIconSm null, as the older WNDCLASSA has no small icon.
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassRecord(&ex);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    // The size must match exactly; it is the caller's statement of which structure layout it
    // passed.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassRecord(wc);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance) {
    Guard windows(Lock());  // the window counts change under the window manager's lock
    // TableLock is taken after the window manager's lock. Code that needs both must keep this
    // order, or two threads could each wait for the other.
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    ClassTable& t = Classes();
    // Built-in classes are not searched, so trying to unregister one ends in
    // ERROR_CLASS_DOES_NOT_EXIST unless a local class of that name matches.
    for (auto it = t.local.begin(); it != t.local.end(); ++it) {
        if (Matches(**it, name) && ((*it)->instance == instance || (*it)->global)) {
            if ((*it)->windows > 0) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
            (*it)->unregistered = true;
            t.local.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA out) {
    auto c = FindClass(name, instance);
    if (!c || !out) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtraSize;
    out->cbWndExtra = c->wndExtra;
    out->hInstance = c->system ? nullptr : c->instance;
    out->hIcon = c->icon;
    out->hIconSm = c->iconSmall;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    // The menu and class name pointers handed out here can point into the class record itself, so
    // the caller must not free them or keep them past the life of the class.
    out->lpszMenuName = c->menuId ? reinterpret_cast<LPCSTR>(c->menuId)
                                  : (c->menuName.empty() ? nullptr : c->menuName.c_str());
    out->lpszClassName = IsAtomName(name) ? c->name.c_str() : name;
    return TRUE;
}

// Works on a temporary structure, so the caller's one is left untouched when the lookup fails.
BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR name, LPWNDCLASSA out) {
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    if (!out || !GetClassInfoExA(instance, name, &ex))
        return FALSE;
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = ex.lpszClassName;
    return TRUE;
}

ULONG_PTR WINAPI GetClassLongA(HWND hwnd, int index) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WndClass& c = *w->cls;
    if (index >= 0) {
        // Reads a pointer-sized value where it fits, else four bytes. In a 64-bit build with 12
        // extra bytes, index 8 would need 16 bytes, but 8 + 4 is 12, so four bytes are read and
        // widened with zeros.
        if (index + static_cast<int>(sizeof(ULONG_PTR)) > c.clsExtraSize) {
            if (index + 4 <= c.clsExtraSize) {
                uint32_t v;
                std::memcpy(&v, c.clsExtra.data() + index, 4);
                return v;
            }
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        ULONG_PTR v;
        // Copied with memcpy because the index need not be aligned for the type.
        std::memcpy(&v, c.clsExtra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GCL_MENUNAME: return c.menuId ? c.menuId : reinterpret_cast<ULONG_PTR>(c.menuName.c_str());
    case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCL_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCL_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtraSize);
    case GCL_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// Changes the shared class record, not just this window, so other windows of the class see the new
// value. Zero can be a genuine old value as well as the failure result.
ULONG_PTR WINAPI SetClassLongA(HWND hwnd, int index, LONG_PTR value) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WndClass& c = *w->cls;
    ULONG_PTR old = 0;
    if (index >= 0) {
        if (index + static_cast<int>(sizeof(ULONG_PTR)) > c.clsExtraSize) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        std::memcpy(&old, c.clsExtra.data() + index, sizeof old);
        std::memcpy(c.clsExtra.data() + index, &value, sizeof value);
        return old;
    }
    // Takes the field by reference and casts to its own type, so one lambda serves the brush,
    // cursor, icon, module and procedure fields.
    auto asPtr = [&](auto& field) {
        old = reinterpret_cast<ULONG_PTR>(field);
        field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
    };
    switch (index) {
    case GCL_HBRBACKGROUND: asPtr(c.background); break;
    case GCL_HCURSOR: asPtr(c.cursor); break;
    case GCL_HICON: asPtr(c.icon); break;
    case GCL_HICONSM: asPtr(c.iconSmall); break;
    case GCL_HMODULE: asPtr(c.instance); break;
    case GCL_WNDPROC: asPtr(c.proc); break;
    case GCL_STYLE: old = c.style, c.style = static_cast<UINT>(value); break;
    case GCL_CBWNDEXTRA: old = c.wndExtra, c.wndExtra = static_cast<int>(value); break;
    case GCL_MENUNAME:
        old = c.menuId;
        // Setting one form of the menu clears the other, keeping a single source for readers. A
        // value of 0 counts as a resource number and so leaves the class without a menu.
        if (IS_INTRESOURCE(value))
            c.menuId = static_cast<ULONG_PTR>(value), c.menuName.clear();
        else
            c.menuId = 0, c.menuName = reinterpret_cast<const char*>(value);
        break;
    // The atom and the class extra size end up here too: they can be read but not changed.
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
    return old;
}

WORD WINAPI GetClassWord(HWND hwnd, int index) {
    if (index == GCW_ATOM)
        return static_cast<WORD>(GetClassLongA(hwnd, index));
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    // The null test must stay first, as the rest reads through w. With 4 extra bytes, the valid
    // indexes are 0 to 2.
    if (!w || index < 0 || index + 2 > w->cls->clsExtraSize) {
        SetLastError(w ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WORD v;
    std::memcpy(&v, w->cls->clsExtra.data() + index, 2);
    return v;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    std::string name;
    {
        Guard lock(Lock());
        if (Wnd* w = Find(hwnd)) {
            name = w->cls->name;
        } else {
            // A window not found in this process may belong to another one, so the remote lookup
            // is tried before the handle is reported invalid.
            RemoteWindow r;
            if (!FindRemote(hwnd, &r)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            name = r.className;
        }
    }
    if (!buffer || size <= 0)
        return 0;
    // One byte is reserved for the terminator. "COMBOBOX" into a buffer of 5 gives min(8, 4) = 4,
    // so "COMB" is stored and 4 returned, the terminator not counted.
    int n = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return n;
}
