// Menu objects and the functions that build, edit and query them.
#include <cstddef>
#include <cstring>
#include <set>
#include <unordered_map>

#include "MenuInternal.h"
#include "plat/CodePage.h"

namespace plat::menus {
namespace {

// Keeps the process's menus in one table keyed by handle and implements the Win32 calls that
// create, edit, search and destroy them. A call takes the menu lock, resolves the handle through
// FindMenu and, where it needs one item, lets Locate turn a command id or position into an owning
// menu and an index. Raw pointers from these lookups hold only while the lock is held. Items link
// to submenus by handle rather than by pointer, so a link can outlast its menu and is resolved
// again at each use. Edits that repaint a shown window do so after the lock is released.
struct Table {
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    // Above every 16-bit command id, so that a pop-up item's id (its menu handle) never equals a
    // command.
    uintptr_t next = 0x00100000;
};

Table& T() {
    static Table* t = new Table;  // menus may be destroyed during exit
    return *t;
}

// Limits which caller bits reach an item's state. Lookup flags such as MF_BYPOSITION arrive in the
// same argument and must not be stored.
constexpr UINT kStateMask = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeMask = MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW |
                           MFT_RADIOCHECK | MFT_SEPARATOR | MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;

// Searches depth first in item order and looks inside a submenu before testing the id of the item
// that opens it. If a pop-up item and a command inside it share an id, the inner command wins.
// Separators without a submenu never match. The outputs are written only on success.
bool LocateIn(Menu* m, UINT id, Menu** owner, int* pos, std::set<HMENU>& seen) {
    // Each menu is entered once per search. Without this, a menu attached somewhere beneath itself
    // would recurse without end.
    if (!seen.insert(m->handle).second)
        return false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        if (it.sub) {
            if (Menu* sub = FindMenu(it.sub))
                if (LocateIn(sub, id, owner, pos, seen))
                    return true;
            if (it.id == id) {
                *owner = m;
                *pos = static_cast<int>(i);
                return true;
            }
        } else if (it.id == id && !(it.type & MFT_SEPARATOR)) {
            *owner = m;
            *pos = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// An item from the flags of AppendMenu, InsertMenu and ModifyMenu.
bool MakeItem(UINT flags, UINT_PTR id, LPCSTR text, Item* out) {
    Item it;
    // The same flags word carries state, type and lookup bits, so each field masks out its own
    // share.
    it.state = flags & kStateMask;
    it.type = flags & (MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_RADIOCHECK | MFT_RIGHTJUSTIFY);
    if (flags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(id);
        // The submenu must already exist when it is attached. This reads the shared table, so the
        // caller holds the lock.
        if (!FindMenu(sub)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        it.sub = sub;
    }
    // For a pop-up, id is the submenu handle, so the item can later be found by that handle's
    // value as if it were a command.
    it.id = static_cast<UINT>(id);
    // The content kinds exclude one another, with separator first, then bitmap, then owner-draw,
    // then string. MF_SEPARATOR with MF_BITMAP therefore gives a plain separator, and text is
    // ignored.
    if (flags & MF_SEPARATOR) {
        it.type |= MFT_SEPARATOR;
        it.id = (flags & MF_POPUP) ? it.id : 0;
    } else if (flags & MF_BITMAP) {
        it.type |= MFT_BITMAP;
        // Here text is a bitmap handle in a pointer's clothing and must not be read as a string.
        it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
    } else if (flags & MF_OWNERDRAW) {
        it.type |= MFT_OWNERDRAW;
        // The pointer is kept as the application's own value and is never dereferenced here.
        it.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (!text) {
        // A string item without a string is a separator, as it always was.
        it.type |= MFT_SEPARATOR;
    } else {
        it.text = text;
    }
    *out = std::move(it);
    // The output is assigned only on this path, so a failed call leaves the caller's item as it
    // was.
    return true;
}

// Accepts the full structure or the shorter form that ends before hbmpItem. It runs before other
// fields are read, because the size tells which of them the caller really supplied.
bool ValidInfoSize(const MENUITEMINFOA* mii) {
    return mii && (mii->cbSize == sizeof(MENUITEMINFOA) ||
                   mii->cbSize == offsetof(MENUITEMINFOA, hbmpItem));
}

// Copies just the fields named in fMask and leaves the rest of the item alone. The one failure, an
// unknown submenu, comes before the first write. The type steps run in a fixed order, so a string
// given through MIIM_STRING replaces one set through MIIM_TYPE.
bool ApplyInfo(const MENUITEMINFOA* mii, Item& it) {
    UINT mask = mii->fMask;
    if (mask & MIIM_SUBMENU) {
        // A null hSubMenu is accepted and clears the link. The menu linked before is not destroyed
        // by this.
        if (mii->hSubMenu && !FindMenu(mii->hSubMenu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        it.sub = mii->hSubMenu;
    }
    if (mask & MIIM_TYPE) {
        it.type = mii->fType & kTypeMask;
        // MIIM_TYPE replaces type and content together, so old text or an old bitmap must not
        // survive a change of kind. The new type then decides whether dwTypeData is a bitmap
        // handle, a string or unused.
        it.text.clear();
        it.bitmap = nullptr;
        if (it.type & MFT_BITMAP)
            it.bitmap = reinterpret_cast<HBITMAP>(mii->dwTypeData);
        else if (!(it.type & (MFT_SEPARATOR | MFT_OWNERDRAW)) && mii->dwTypeData)
            it.text = mii->dwTypeData;
    }
    // MIIM_FTYPE carries no content, so the item keeps its MFT_BITMAP bit. A bitmap item given
    // only MFT_RADIOCHECK ends with both bits.
    if (mask & MIIM_FTYPE)
        it.type = (mii->fType & kTypeMask) | (it.type & MFT_BITMAP);
    // A null string becomes an empty one, because a std::string must not be assigned a null
    // pointer.
    if (mask & MIIM_STRING)
        it.text = mii->dwTypeData ? mii->dwTypeData : "";
    if (mask & MIIM_STATE)
        it.state = mii->fState & kStateMask;
    if (mask & MIIM_ID)
        it.id = mii->wID;
    if (mask & MIIM_CHECKMARKS) {
        it.checked = mii->hbmpChecked;
        it.unchecked = mii->hbmpUnchecked;
    }
    if (mask & MIIM_DATA)
        it.data = mii->dwItemData;
    // The short form has no hbmpItem, and reading it would run past the caller's structure.
    if ((mask & MIIM_BITMAP) && mii->cbSize == sizeof(MENUITEMINFOA))
        it.bitmap = mii->hbmpItem;
    // Reset by each successful call, whatever the mask contained.
    it.measured = false;
    return true;
}

// Copies text as GetMenuString and GetMenuItemInfo do: at most max - 1 characters and the end.
int CopyText(const std::string& text, LPSTR out, int max) {
    // Without a usable buffer the answer is the full length, not a copied count, which lets
    // callers ask for the size first.
    if (!out || max <= 0)
        return static_cast<int>(text.size());
    // One place is kept for the terminator. For "Open" and a max of 3, n is 2, the buffer holds
    // "Op" and the result is 2.
    int n = std::min<int>(static_cast<int>(text.size()), max - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n;
}

// Repaints a shown pop-up after its items changed (no lock held).
void Repaint(HWND shown) {
    // The handle was read under the lock but is used after its release, so the window may be gone
    // by now.
    if (shown && IsWindow(shown))
        InvalidateRect(shown, nullptr, FALSE);
}

// Locates an item with the error callers report: a handle that is no menu, or no such item.
bool LocateOrFail(HMENU menu, UINT item, UINT flags, Menu** owner, int* pos) {
    // Locate answers false both for a bad handle and for a missing item, so the handle is tested
    // first to choose the right error. The caller must hold the lock, since owner points into the
    // table.
    if (!FindMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    if (!Locate(menu, item, flags, owner, pos)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return false;
    }
    return true;
}

// Sets the state bits under mask from flags, repainting a shown pop-up when they changed;
// answers the bits before, or UINT_MAX without the item.
UINT SetStateBits(HMENU menu, UINT item, UINT flags, UINT mask) {
    HWND shown = nullptr;
    UINT previous;
    {
        // The inner scope ends the lock before Repaint runs.
        MenuGuard lock(MenuLock());
        Menu* owner = nullptr;
        int pos = 0;
        if (!Locate(menu, item, flags, &owner, &pos))
            return UINT_MAX;
        Item& it = owner->items[pos];
        previous = it.state & mask;
        // Bits outside mask are kept. If the item is checked and grayed and EnableMenuItem passes
        // MF_ENABLED, which is zero, the gray bit goes, the check stays and the answer is
        // MF_GRAYED.
        it.state = (it.state & ~mask) | (flags & mask);
        if (previous != (it.state & mask))
            shown = owner->window;
    }
    Repaint(shown);
    return previous;
}

bool InsertItem(HMENU menu, UINT position, bool byPosition, Item item) {
    // Callers drop the lock between building the item and coming here, so the handle is resolved
    // again in case the menu was destroyed meanwhile.
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    Menu* owner = m;
    // The end is the default place, and a position past the last item falls back to it. In a menu
    // of three items, position 9 inserts at 3.
    int pos = static_cast<int>(m->items.size());
    if (byPosition) {
        if (position < m->items.size())
            pos = static_cast<int>(position);
    } else {
        Menu* found = nullptr;
        int at = 0;
        // An id that no item has appends, as the platform does.
        if (Locate(menu, position, MF_BYCOMMAND, &found, &at)) {
            // The id may belong to an item in a nested submenu. The new item then goes into that
            // submenu, just before the match, and not into the menu the caller named.
            owner = found;
            pos = at;
        }
    }
    owner->items.insert(owner->items.begin() + pos, std::move(item));
    return true;
}

}  // namespace

// The mutex is recursive because public calls nest: GetMenuDefaultItem, for one, calls itself with
// the lock held. It is never freed, so it can still be used during exit, like the table.
std::recursive_mutex& MenuLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// Takes no lock itself, so callers must hold it for as long as they use the result. The table owns
// each Menu through a unique_ptr, so adding other menus does not move it.
Menu* FindMenu(HMENU menu) {
    if (!menu)
        return nullptr;
    auto it = T().menus.find(menu);
    return it == T().menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup) {
    MenuGuard lock(MenuLock());
    auto m = std::make_unique<Menu>();
    m->handle = reinterpret_cast<HMENU>(T().next);
    // Handles count upward, 0x00100000 and then 0x00100004, and a destroyed menu's value is not
    // handed out again. A stale handle thus fails its lookup instead of reaching a newer menu.
    T().next += 4;
    m->popup = popup;
    HMENU h = m->handle;
    T().menus.emplace(h, std::move(m));
    return h;
}

// MF_BYCOMMAND is zero, so the absence of MF_BYPOSITION means a search by id. A position refers to
// this menu's own items, while an id is also sought in its submenus. No error code is set here.
// The caller holds the lock.
bool Locate(HMENU menu, UINT item, UINT flags, Menu** owner, int* pos) {
    Menu* m = FindMenu(menu);
    if (!m)
        return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return false;
        *owner = m;
        *pos = static_cast<int>(item);
        return true;
    }
    std::set<HMENU> seen;
    return LocateIn(m, item, owner, pos, seen);
}

void DestroyTree(HMENU menu) {
    auto it = T().menus.find(menu);
    if (it == T().menus.end())
        return;
    // The menu leaves the table before its submenus are visited. A cycle or a submenu linked twice
    // then ends at the lookup above, and the local pointer keeps the items alive while the loop
    // runs.
    std::unique_ptr<Menu> m = std::move(it->second);
    T().menus.erase(it);
    for (Item& i : m->items)
        if (i.sub)
            DestroyTree(i.sub);
}

int LiveMenus() {
    MenuGuard lock(MenuLock());
    return static_cast<int>(T().menus.size());
}

// Answers the lowercased byte after the first single ampersand, or 0 if there is none. In "Save &&
// &Exit" the doubled pair is skipped and the E is found. An ampersand at the very end marks
// nothing, which is why the loop stops one short.
char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // The cast to unsigned char keeps bytes above 0x7F from becoming negative values.
        return static_cast<char>(plat::AnsiLowerByte(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Gives the text as displayed: "&File" becomes "File" and "A && B" becomes "A & B". A lone
// ampersand at the end is dropped.
std::string StripMnemonics(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += '&';
            ++i;
            if (i < text.size() && text[i] != '&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

int MenuCount() { return LiveMenus(); }

}  // namespace plat::menus

using namespace plat::menus;

HMENU WINAPI CreateMenu(void) { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }

BOOL WINAPI DestroyMenu(HMENU menu) {
    MenuGuard lock(MenuLock());
    if (!FindMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Submenus go too. An item elsewhere that still links to this handle is not changed, and
    // FindMenu answers null for it from now on.
    DestroyTree(menu);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) {
    MenuGuard lock(MenuLock());
    return FindMenu(menu) != nullptr;
}

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    Item item;
    {
        MenuGuard lock(MenuLock());
        if (!FindMenu(menu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        if (!MakeItem(flags, id, text, &item))
            return FALSE;
    }
    // UINT_MAX lies past any real position, so InsertItem keeps its default of the end.
    return InsertItem(menu, UINT_MAX, true, std::move(item));
}

BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    Item item;
    {
        MenuGuard lock(MenuLock());
        if (!FindMenu(menu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        if (!MakeItem(flags, id, text, &item))
            return FALSE;
    }
    // Without MF_BYPOSITION the position is a command id, and the insertion may land in a submenu.
    return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, std::move(item));
}

BOOL WINAPI ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    HWND shown = nullptr;
    {
        MenuGuard lock(MenuLock());
        Menu* owner = nullptr;
        int pos = 0;
        if (!LocateOrFail(menu, position, flags, &owner, &pos))
            return FALSE;
        // The replacement is built in full before the old item is touched, so a bad submenu handle
        // leaves the menu unchanged.
        Item item;
        if (!MakeItem(flags, id, text, &item))
            return FALSE;
        Item& old = owner->items[pos];
        // A pop-up that is replaced goes with its menu.
        if (old.sub && old.sub != item.sub)
            DestroyTree(old.sub);
        // The arguments have no room for check mark bitmaps, so these carry over. State does not:
        // it comes wholly from flags, and a checked item loses its check unless MF_CHECKED is
        // passed again.
        item.checked = old.checked;
        item.unchecked = old.unchecked;
        // For an owner-draw item, MakeItem has already taken the data from text. Other kinds keep
        // the old value.
        if (!(item.type & MFT_OWNERDRAW))
            item.data = old.data;
        owner->items[pos] = std::move(item);
        shown = owner->window;
    }
    Repaint(shown);
    return TRUE;
}

static BOOL DeleteOrRemove(HMENU menu, UINT position, UINT flags, bool destroy) {
    HWND shown = nullptr;
    {
        MenuGuard lock(MenuLock());
        Menu* owner = nullptr;
        int pos = 0;
        if (!LocateOrFail(menu, position, flags, &owner, &pos))
            return FALSE;
        // The submenu handle is read before the erase, which ends the item's life.
        HMENU sub = owner->items[pos].sub;
        owner->items.erase(owner->items.begin() + pos);
        if (destroy && sub)
            DestroyTree(sub);
        shown = owner->window;
    }
    Repaint(shown);
    return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return DeleteOrRemove(menu, position, flags, true);
}

BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) {
    // The detached submenu stays in the table with its handle valid, so the caller can attach it
    // again or must destroy it.
    return DeleteOrRemove(menu, position, flags, false);
}

BOOL WINAPI InsertMenuItemA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA mii) {
    if (!ValidInfoSize(mii)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Item item;
    {
        MenuGuard lock(MenuLock());
        if (!FindMenu(menu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        // The item starts fresh, so fields left out of fMask keep their defaults.
        if (!ApplyInfo(mii, item))
            return FALSE;
    }
    return InsertItem(menu, position, byPosition != FALSE, std::move(item));
}

BOOL WINAPI SetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA mii) {
    if (!ValidInfoSize(mii)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HWND shown = nullptr;
    {
        MenuGuard lock(MenuLock());
        Menu* owner = nullptr;
        int pos = 0;
        if (!LocateOrFail(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &pos))
            return FALSE;
        // Edits go to a copy, so a failed ApplyInfo leaves the stored item whole.
        Item item = owner->items[pos];
        if (!ApplyInfo(mii, item))
            return FALSE;
        // A menu has one default item at most, so the bit is cleared from all stored items first.
        // The copy keeps its own bit and is stored afterwards.
        if (mii->fMask & MIIM_STATE && (item.state & MFS_DEFAULT))
            for (Item& other : owner->items)
                other.state &= ~MFS_DEFAULT;
        owner->items[pos] = std::move(item);
        shown = owner->window;
    }
    Repaint(shown);
    return TRUE;
}

BOOL WINAPI GetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPMENUITEMINFOA mii) {
    if (!ValidInfoSize(mii)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MenuGuard lock(MenuLock());
    Menu* owner = nullptr;
    int pos = 0;
    if (!FindMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!Locate(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &pos)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    const Item& it = owner->items[pos];
    UINT mask = mii->fMask;
    bool isString = !(it.type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW));
    if (mask & (MIIM_TYPE | MIIM_FTYPE))
        mii->fType = it.type;
    if (mask & MIIM_TYPE) {
        if (it.type & MFT_BITMAP) {
            // A bitmap item returns its handle in dwTypeData itself, overwriting the caller's
            // pointer and writing nothing to a buffer.
            mii->dwTypeData = reinterpret_cast<LPSTR>(it.bitmap);
            mii->cch = 0;
        } else if (isString) {
            // On entry cch is the buffer size, and on return it is the characters copied. With a
            // null buffer it becomes the full length without the terminator, so "Open" gives 4 and
            // needs a buffer of 5.
            if (mii->dwTypeData)
                mii->cch = static_cast<UINT>(
                    CopyText(it.text, mii->dwTypeData, static_cast<int>(mii->cch)));
            else
                mii->cch = static_cast<UINT>(it.text.size());
        } else {
            mii->cch = 0;
        }
    }
    if (mask & MIIM_STRING) {
        if (mii->dwTypeData && mii->cch)
            mii->cch = static_cast<UINT>(
                CopyText(it.text, mii->dwTypeData, static_cast<int>(mii->cch)));
        else
            mii->cch = static_cast<UINT>(it.text.size());
    }
    if (mask & MIIM_STATE)
        mii->fState = it.state;
    if (mask & MIIM_ID)
        mii->wID = it.id;
    if (mask & MIIM_SUBMENU)
        mii->hSubMenu = it.sub;
    if (mask & MIIM_CHECKMARKS) {
        mii->hbmpChecked = it.checked;
        mii->hbmpUnchecked = it.unchecked;
    }
    if (mask & MIIM_DATA)
        mii->dwItemData = it.data;
    // One field stores both kinds of bitmap. When it is the item's content it is reported through
    // dwTypeData, so hbmpItem is null here.
    if ((mask & MIIM_BITMAP) && mii->cbSize == sizeof(MENUITEMINFOA))
        mii->hbmpItem = (it.type & MFT_BITMAP) ? nullptr : it.bitmap;
    return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU menu, int pos) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size())
        return nullptr;
    HMENU sub = m->items[pos].sub;
    // The stored link may be null or name a destroyed menu, and both answer null.
    return FindMenu(sub) ? sub : nullptr;
}

int WINAPI GetMenuItemCount(HMENU menu) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(m->items.size());
}

UINT WINAPI GetMenuItemID(HMENU menu, int pos) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size())
        return UINT_MAX;
    const Item& it = m->items[pos];
    // An item with a submenu answers UINT_MAX, the same as a bad position, although it has an id
    // internally.
    return it.sub ? UINT_MAX : it.id;
}

int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR out, int max, UINT flags) {
    MenuGuard lock(MenuLock());
    Menu* owner = nullptr;
    int pos = 0;
    // The buffer is emptied before the lookup, so the failing paths and items without text leave
    // an empty string.
    if (out && max > 0)
        out[0] = 0;
    if (!LocateOrFail(menu, item, flags, &owner, &pos))
        return 0;
    const Item& it = owner->items[pos];
    if (it.type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW))
        return 0;
    if (!out || max <= 0)
        return static_cast<int>(it.text.size());
    return CopyText(it.text, out, max);
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuGuard lock(MenuLock());
    Menu* owner = nullptr;
    int pos = 0;
    if (!LocateOrFail(menu, item, flags, &owner, &pos))
        return UINT_MAX;
    const Item& it = owner->items[pos];
    UINT bits = it.type | it.state;
    if (it.sub) {
        Menu* sub = FindMenu(it.sub);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // For a submenu, the item count sits in the second byte and the flags are cut to the low
        // byte. A checked item with three entries gives 0x300, 0x08 and MF_POPUP's 0x10, or 0x318.
        // Only the low eight bits of the count fit.
        return ((count & 0xFF) << 8) | (bits & 0xFF) | MF_POPUP;
    }
    return bits;
}

UINT WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    // The enable argument holds both the lookup flag and the new bits, and SetStateBits reads each
    // from it.
    return SetStateBits(menu, item, enable, MF_GRAYED | MF_DISABLED);
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
    return SetStateBits(menu, item, check, MF_CHECKED);
}

BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    HWND shown = nullptr;
    bool found = false;
    {
        MenuGuard lock(MenuLock());
        Menu* owner = nullptr;
        int from = 0, to = 0;
        if (flags & MF_BYPOSITION) {
            owner = FindMenu(menu);
            // By position, the range must be in order and inside this menu. Nothing is changed on
            // failure.
            if (!owner || first > last || last >= owner->items.size())
                return FALSE;
            from = static_cast<int>(first);
            to = static_cast<int>(last);
        } else {
            Menu* lastOwner = nullptr;
            // Both ends must lie in the same menu, since the loop below walks indexes of a single
            // item list.
            if (!Locate(menu, first, MF_BYCOMMAND, &owner, &from) ||
                !Locate(menu, last, MF_BYCOMMAND, &lastOwner, &to) || owner != lastOwner)
                return FALSE;
            // Ids need not follow the order of the items, so the first id may sit below the last.
            if (from > to)
                std::swap(from, to);
        }
        for (int i = from; i <= to; ++i) {
            Item& it = owner->items[i];
            if (it.type & MFT_SEPARATOR)
                continue;
            bool on = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) == check : it.id == check;
            if (on) {
                it.state |= MF_CHECKED;
                it.type |= MFT_RADIOCHECK;
                found = true;
            } else {
                // Only the check is removed; an item that was given the radio type earlier keeps
                // it.
                it.state &= ~MF_CHECKED;
            }
        }
        shown = owner->window;
    }
    Repaint(shown);
    // A check value outside the range still clears the whole group. With positions 2 to 4 and a
    // check of 7, all three lose their marks and the answer is FALSE.
    return found ? TRUE : FALSE;
}

BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // UINT_MAX as item leaves the target at -1, which matches no index, so the last loop clears
    // the default altogether.
    int target = -1;
    if (item != UINT_MAX) {
        // Only this menu is searched, and by id the items with submenus are passed over. The loop
        // does not stop at a match, so the last of several equal ids is chosen.
        for (size_t i = 0; i < m->items.size(); ++i)
            if (byPosition ? i == item : (m->items[i].id == item && !m->items[i].sub))
                target = static_cast<int>(i);
        if (target < 0) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (static_cast<int>(i) == target)
            m->items[i].state |= MFS_DEFAULT;
        else
            m->items[i].state &= ~MFS_DEFAULT;
    }
    return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return UINT_MAX;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (!(it.state & MFS_DEFAULT))
            continue;
        // A disabled default counts as no default unless the caller asks for it, and the search
        // does not go on to later items.
        if ((it.state & (MF_GRAYED | MF_DISABLED)) && !(flags & GMDI_USEDISABLED))
            return UINT_MAX;
        // If the submenu has no usable default, the pop-up item itself is the answer. The nested
        // call takes the lock again.
        if (it.sub && (flags & GMDI_GOINTOPOPUPS)) {
            UINT inner = GetMenuDefaultItem(it.sub, byPosition, flags);
            if (inner != UINT_MAX)
                return inner;
        }
        return byPosition ? static_cast<UINT>(i) : it.id;
    }
    return UINT_MAX;
}

BOOL WINAPI HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite) {
    {
        MenuGuard lock(MenuLock());
        Menu* owner = nullptr;
        int pos = 0;
        // The hilite argument supplies the lookup flag as well as the new state bit.
        if (!Locate(menu, item, hilite, &owner, &pos))
            return FALSE;
        Item& it = owner->items[pos];
        it.state = (it.state & ~MF_HILITE) | (hilite & MF_HILITE);
    }
    // Runs after the lock is released, and only if this menu is the window's own bar. The state is
    // changed either way.
    if (hwnd && GetMenu(hwnd) == menu)
        RedrawBar(hwnd);
    return TRUE;
}

BOOL WINAPI SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked,
                               HBITMAP checked) {
    MenuGuard lock(MenuLock());
    Menu* owner = nullptr;
    int pos = 0;
    if (!Locate(menu, position, flags, &owner, &pos))
        return FALSE;
    // Both handles are replaced together, so a caller changing one must pass the other again.
    owner->items[pos].checked = checked;
    owner->items[pos].unchecked = unchecked;
    return TRUE;
}

LONG WINAPI GetMenuCheckMarkDimensions(void) {
    // The width is in the low word and the height in the high word.
    return MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK));
}

BOOL WINAPI SetMenuContextHelpId(HMENU menu, DWORD id) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m)
        return FALSE;
    m->helpId = id;
    return TRUE;
}

DWORD WINAPI GetMenuContextHelpId(HMENU menu) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    // A handle that is no menu also answers 0, with no error set, so it looks the same as a stored
    // id of 0.
    return m ? m->helpId : 0;
}
