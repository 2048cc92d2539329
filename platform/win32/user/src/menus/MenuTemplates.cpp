// Menus from templates: the standard layout (version 0) and the extended one (version 1), as the
// resource compiler writes them. Templates come from modules (outside input): every read is
// checked against the template's size, and a template that ends early gives no menu.
#include <cstring>

#include "MenuInternal.h"
#include "plat/CodePage.h"
#include "w32res.h"

namespace plat::menus {
namespace {

// Turns the bytes of a menu resource into live menu objects. FromTemplate reads the header, skips
// the offset it gives and hands the rest to ReadStandard or ReadExtended, which append items as
// they read them and recurse for each sub-menu. They share one Reader, whose position only moves
// forward and whose ok flag stays false after the first short read, so several fields can be read
// and tested once. Each level destroys the sub-menu it made when reading it fails, and
// FromTemplate destroys the root.
constexpr size_t kUnknownSize = SIZE_MAX / 2;  // LoadMenuIndirect is given no size
constexpr int kMaxDepth = 64;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = true;

    uint16_t U16() {
        // A short read gives 0 and does not move on, so Text stops there instead of running past
        // the end.
        if (at + 2 > size) {
            ok = false;
            return 0;
        }
        uint16_t v = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    std::string Text() {
        std::u16string w;
        for (;;) {
            uint16_t c = U16();
            if (!ok || c == 0)
                break;
            w += static_cast<char16_t>(c);
        }
        return plat::WideToAnsi(w);
    }
    // Rounds the offset from the template's start up to a multiple of 4: 6 becomes 8, and 8 stays
    // 8.
    void Align4() { at = (at + 3) & ~size_t{3}; }
};

bool ReadStandard(Reader& r, HMENU menu, int depth) {
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        uint16_t flags = r.U16();
        if (!r.ok)
            return false;
        UINT id = 0;
        // A pop-up entry has no id field in this layout; reading one would swallow the first
        // character of its text.
        if (!(flags & MF_POPUP))
            id = r.U16();
        std::string text = r.Text();
        if (!r.ok)
            return false;
        UINT keep = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK |
                             MF_MENUBREAK | MF_HELP | MF_OWNERDRAW);
        if (flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            if (!ReadStandard(r, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            AppendMenuA(menu, keep | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else if (keep & MF_OWNERDRAW) {
            AppendMenuA(menu, keep, id, nullptr);
        } else if (id == 0 && text.empty() && !(flags & ~MF_END)) {
            // An entry with no flags besides MF_END, id 0 and empty text stands for a separator.
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(menu, keep, id, text.c_str());
        }
        // Tests this entry's own flags: the nested call has already used up the end mark of the
        // sub-menu.
        if (flags & MF_END)
            return true;
    }
}

bool ReadExtended(Reader& r, HMENU menu, int depth) {
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        r.Align4();
        uint32_t type = r.U32();
        uint32_t state = r.U32();
        uint32_t id = r.U32();
        uint16_t resInfo = r.U16();
        std::string text = r.Text();
        r.Align4();
        if (!r.ok)
            return false;
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
        mii.fType = type & ~MFT_BITMAP;
        mii.fState = state;
        mii.wID = id;
        if (!(type & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
            mii.fMask |= MIIM_STRING;
            mii.dwTypeData = text.data();
        }
        HMENU sub = nullptr;
        if (resInfo & 0x01) {
            // Read only to step over the field, since the sub-menu's first entry starts after it.
            r.U32();  // the pop-up's help id
            sub = CreatePopupMenu();
            if (!r.ok || !ReadExtended(r, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            mii.fMask |= MIIM_SUBMENU;
            mii.hSubMenu = sub;
        }
        // Position UINT_MAX lies past the last item, so items are appended in template order.
        InsertMenuItemA(menu, UINT_MAX, TRUE, &mii);
        if (resInfo & 0x80)
            return true;
    }
}

HMENU FromTemplate(const void* data, size_t size) {
    if (!data)
        return nullptr;
    Reader r{static_cast<const uint8_t*>(data), size};
    uint16_t version = r.U16();
    uint16_t offset = r.U16();
    if (!r.ok || version > 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The offset counts from the end of the four-byte header: an offset of 4 starts the items at
    // byte 8.
    r.at += offset;
    HMENU menu = CreateMenu();
    bool ok = r.at < size && (version == 0 ? ReadStandard(r, menu, 0) : ReadExtended(r, menu, 0));
    if (!ok) {
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuFromModule(HINSTANCE instance, LPCSTR name) {
    HRSRC res = FindResourceA(instance, name, RT_MENU);
    if (!res)
        return nullptr;
    HGLOBAL block = LoadResource(instance, res);
    const void* data = block ? LockResource(block) : nullptr;
    if (!data)
        return nullptr;
    return FromTemplate(data, SizeofResource(instance, res));
}

}  // namespace
}  // namespace plat::menus

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) {
    return plat::menus::LoadMenuFromModule(instance, name);
}

HMENU WINAPI LoadMenuIndirectA(const MENUTEMPLATEA* tmpl) {
    return plat::menus::FromTemplate(tmpl, plat::menus::kUnknownSize);
}
