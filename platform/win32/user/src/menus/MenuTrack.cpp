// The menu loop: the menu bar of a window (mouse, Alt/F10, mnemonics), its system menu, and
// TrackPopupMenu. Pop-up menus are real windows of the "#32768" class; the loop captures the mouse
// for the owner and takes every input message itself, sending the owner what a user's menu use
// sends (WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR,
// WM_EXITMENULOOP) and posting the chosen command.
#include <algorithm>

#include "MenuInternal.h"
#include "plat/CodePage.h"

namespace plat::menus {
namespace {

// Runs a menu from its opening to the chosen command. TrackBar, TrackSystem or TrackPopupMenuEx
// puts a Tracker on its stack, Begin tells the owner, Run feeds messages through Filter to OnKey,
// OnChar and OnMouse, End tears down and records, and PostCommand delivers the result. The open
// menus form the stack `levels`, indexed by depth. Item data stays in the shared menu table and is
// looked up again under the lock when needed, because the owner's handlers may change or destroy
// menus between steps. Setting `done` ends the loop.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;  // the pop-up window; nullptr for the bar
    int selected = -1;
};

// A copy of one item, usable after the lock is released. When valid is false the other fields are
// just defaults.
struct ItemView {
    bool valid = false;
    UINT id = 0;
    UINT type = 0;
    UINT state = 0;
    HMENU sub = nullptr;
    std::string text;
    RECT rect{};
};

class Tracker {
public:
    HWND owner = nullptr;
    bool bar = false;     // level 0 is the owner's menu bar
    bool system = false;  // the menus are a system menu: commands go as WM_SYSCOMMAND
    // True for TrackPopupMenuEx; it becomes the wParam of WM_ENTERMENULOOP and WM_EXITMENULOOP.
    bool popupCall = false;
    bool byMouse = false;  // the bar's menu was dropped by a click, not by the keyboard
    UINT flags = 0;
    // False under TPM_NONOTIFY: the owner then gets no loop, init, select or character messages,
    // and no command is posted.
    bool notify = true;
    std::vector<Level> levels;
    // EndMenu can set this from inside one of the owner's handlers, so Open, Answer and
    // TrackPopupMenuEx test it after sending messages.
    bool done = false;
    // Tells a choice from a cancel; `command` counts only when this is set.
    bool chose = false;
    UINT command = 0;
    RecordedMenu::How how = RecordedMenu::How::Input;
    int dry = 0;
    Tracker* outer = nullptr;

    // ---- items ----------------------------------------------------------------------------------
    ItemView View(int level, int index) const {
        ItemView v;
        MenuGuard lock(MenuLock());
        Menu* m = FindMenu(levels[level].menu);
        if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size())
            return v;
        const Item& it = m->items[index];
        v.valid = true;
        v.id = it.id;
        v.type = it.type;
        v.state = it.state;
        // A sub-menu handle no longer in the table reads as none, so a destroyed menu is not
        // opened later.
        v.sub = FindMenu(it.sub) ? it.sub : nullptr;
        v.text = it.text;
        v.rect = it.rect;
        return v;
    }

    int Count(int level) const {
        MenuGuard lock(MenuLock());
        Menu* m = FindMenu(levels[level].menu);
        // A destroyed menu counts as empty, which ends the loops over its items at once.
        return m ? static_cast<int>(m->items.size()) : 0;
    }

    static bool Enabled(const ItemView& v) {
        return v.valid && !(v.state & (MF_GRAYED | MF_DISABLED)) && !(v.type & MFT_SEPARATOR);
    }

    // Screen rectangle of an item of a level.
    bool ItemRect(int level, int index, RECT* out) const {
        ItemView v = View(level, index);
        if (!v.valid)
            return false;
        // Item rectangles are relative to the pop-up's client area or to the bar, so adding that
        // origin gives screen points. With the origin at (100, 50), an item at left 3, top 20
        // lands at (103, 70).
        RECT origin{};
        if (levels[level].window) {
            POINT o{0, 0};
            ClientToScreen(levels[level].window, &o);
            origin = RECT{o.x, o.y, o.x, o.y};
        } else if (!BarRect(owner, &origin)) {
            return false;
        }
        *out = v.rect;
        OffsetRect(out, origin.left, origin.top);
        return true;
    }

    // The deepest level with an item under the point, or the level whose window holds it.
    bool HitTest(POINT pt, int* level, int* index) const {
        // Deepest first, because a sub-menu overlaps its parent by a few pixels and must win
        // there.
        for (int l = static_cast<int>(levels.size()) - 1; l >= 0; --l) {
            int n = Count(l);
            for (int i = 0; i < n; ++i) {
                RECT r;
                if (ItemRect(l, i, &r) && PtInRect(&r, pt)) {
                    *level = l;
                    *index = i;
                    return true;
                }
            }
            // A point on a pop-up but on no item answers index -1, so that a press on the border
            // is not taken for one outside the menu, which would cancel.
            if (levels[l].window) {
                RECT wr;
                GetWindowRect(levels[l].window, &wr);
                if (PtInRect(&wr, pt)) {
                    *level = l;
                    *index = -1;
                    return true;
                }
            }
        }
        return false;
    }

    // ---- drawing and notifications --------------------------------------------------------------
    void Redraw(int level) {
        if (levels[level].window) {
            InvalidateRect(levels[level].window, nullptr, FALSE);
            UpdateWindow(levels[level].window);
        } else {
            RedrawBar(owner);
        }
    }

    void SetHilite(int level, int index, bool on) {
        MenuGuard lock(MenuLock());
        Menu* m = FindMenu(levels[level].menu);
        if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size())
            return;
        UINT& s = m->items[index].state;
        s = on ? (s | MF_HILITE) : (s & ~MF_HILITE);
    }

    void Select(int level, int index, bool byMouse) {
        Level& l = levels[level];
        // Moving the mouse within one item must not repaint or send WM_MENUSELECT again and again.
        if (l.selected == index)
            return;
        SetHilite(level, l.selected, false);
        l.selected = index;
        SetHilite(level, index, true);
        Redraw(level);
        // Index -1 only clears the selection; the owner is not told.
        if (!notify || index < 0)
            return;
        ItemView v = View(level, index);
        if (!v.valid)
            return;
        // Type and state share the 16-bit high half of wParam. The low half names a sub-menu item
        // by position and a command by id: a sub-menu at position 2 sends 2, a command with id 500
        // sends 500.
        UINT f = (v.type | v.state) & 0xFFFF;
        f |= MF_HILITE;
        if (v.sub)
            f |= MF_POPUP;
        if (byMouse)
            f |= MF_MOUSESELECT;
        if (system)
            f |= MF_SYSMENU;
        SendMessageA(owner, WM_MENUSELECT,
                     MAKEWPARAM(v.sub ? static_cast<UINT>(index) : v.id, f),
                     reinterpret_cast<LPARAM>(l.menu));
    }

    // ---- pop-ups --------------------------------------------------------------------------------
    // Opens the sub-menu of the selected item of a level (closing anything deeper first).
    bool OpenSub(int level, bool selectFirst) {
        ItemView v = View(level, levels[level].selected);
        if (!v.sub || !Enabled(v))
            return false;
        // Deeper levels go first, so that the new pop-up lands at level + 1, right above its
        // parent.
        CloseTo(level + 1);
        RECT item;
        if (!ItemRect(level, levels[level].selected, &item))
            return false;
        POINT at;
        if (levels[level].window) {
            // Overlaps the parent by 3 pixels and starts one border width higher: an item with
            // right 200 and top 40 opens its sub-menu at (197, 37).
            at = POINT{item.right - 3, item.top - kPopupBorder};
        } else {
            at = POINT{item.left, item.bottom};
        }
        if (!Open(v.sub, levels[level].selected, at, item, levels[level].window != nullptr))
            return false;
        if (selectFirst)
            Step(static_cast<int>(levels.size()) - 1, +1);
        return true;
    }

    // Shows a menu as a pop-up: at `at` (left, top), kept on the screen; a sub-menu that does not
    // fit on the right opens to the left of its item, a bar menu that does not fit below opens
    // above it.
    bool Open(HMENU menu, int index, POINT at, const RECT& from, bool sideways) {
        // The owner may fill, change or destroy the menu while handling this, so the layout comes
        // after it and the handle is tested again below.
        if (notify)
            SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                         MAKELPARAM(index, system ? 1 : 0));
        if (IsSystemMenu(menu))
            RefreshSystemMenu(owner, menu);
        if (done || !IsMenu(menu))
            return false;
        SIZE s = LayoutPopup(menu, owner);
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        int x = at.x, y = at.y;
        // On an 800-pixel screen, a sub-menu 150 wide at x 697 would end at 847. If its item
        // starts at 560, it opens at 560 - 150 + 3 = 413 instead. A menu dropped from the bar
        // slides left to 650.
        if (x + s.cx > sw)
            x = sideways ? from.left - s.cx + 3 : sw - s.cx;
        if (y + s.cy > sh)
            y = sideways ? sh - s.cy : from.top - s.cy;
        // A menu that still does not fit keeps its left and top edges on the screen.
        return Show(menu, std::max(0, x), std::max(0, y), s);
    }

    bool Show(HMENU menu, int x, int y, SIZE s) {
        // Owned by the owner's top-level window (the owner may be a child, as a view is).
        HWND top = GetAncestor(owner, GA_ROOT);
        HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP, x, y,
                                 s.cx, s.cy, top ? top : owner, nullptr, nullptr, nullptr);
        if (!w)
            return false;
        // The window is still hidden here. Both slots must be filled before it is shown, because
        // PopupProc reads the menu and the owner from them to paint.
        SetWindowLongA(w, 0, reinterpret_cast<LONG_PTR>(menu));
        SetWindowLongA(w, sizeof(LONG_PTR), reinterpret_cast<LONG_PTR>(owner));
        {
            MenuGuard lock(MenuLock());
            if (Menu* m = FindMenu(menu))
                m->window = w;
        }
        // This may move the vector's storage, so a Level reference must not be held across a call
        // that opens a menu.
        levels.push_back(Level{menu, w, -1});
        // SWP_NOACTIVATE leaves the owner's window active while the menu is up.
        SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        UpdateWindow(w);
        return true;
    }

    // Closes the levels from `depth` on.
    void CloseTo(size_t depth) {
        while (levels.size() > depth) {
            Level l = levels.back();
            levels.pop_back();
            SetHilite(static_cast<int>(levels.size()), l.selected, false);
            {
                MenuGuard lock(MenuLock());
                // The mark is cleared only if it still names this window: a nested loop may have
                // shown the same menu in another one.
                if (Menu* m = FindMenu(l.menu); m && m->window == l.window)
                    m->window = nullptr;
            }
            if (l.window)
                DestroyWindow(l.window);
        }
        // The item that opened the closed menu stays selected.
    }

    // Moves the selection of a level by one, skipping separators, wrapping.
    void Step(int level, int dir) {
        int n = Count(level);
        if (n <= 0)
            return;
        int i = levels[level].selected;
        // At most n tries, so a menu of separators alone ends with nothing changed. Disabled items
        // are not skipped; they can be selected, but Execute refuses them.
        for (int k = 0; k < n; ++k) {
            // With no selection, a forward step starts at 0 and a backward one at the end. Adding
            // n keeps the remainder from going negative: back from 0 in a menu of 5 is (0 - 1 + 5)
            // % 5 = 4.
            i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
            ItemView v = View(level, i);
            if (v.valid && !(v.type & MFT_SEPARATOR)) {
                Select(level, i, false);
                return;
            }
        }
    }

    // ---- choosing -------------------------------------------------------------------------------
    void Execute(int level, int index) {
        ItemView v = View(level, index);
        if (!Enabled(v))
            return;
        // An item with a sub-menu does not end the loop; its menu opens with the first item
        // selected, unless a deeper level is already open.
        if (v.sub) {
            Select(level, index, false);
            if (static_cast<int>(levels.size()) <= level + 1)
                OpenSub(level, true);
            return;
        }
        chose = true;
        command = v.id;
        done = true;
    }

    // Only raises the flag. The windows, the highlight and the capture are dealt with in Finish,
    // after the loop, so this can be called from within a message handler.
    void Cancel() { done = true; }

    // A bar item becomes the selection; its menu opens when asked.
    void SwitchBar(int index, bool open, bool selectFirst, bool byMouse) {
        // Level 0 is the bar itself, so this shuts the dropped menus and keeps the bar.
        CloseTo(1);
        Select(0, index, byMouse);
        if (open)
            OpenSub(0, selectFirst);
    }

    // The bar has no pop-up window, so its level does not count as an open menu.
    bool PopupOpen() const { return levels.size() > (bar ? 1u : 0u); }

    // Finds the item with a mnemonic in a level, starting after its selection.
    std::vector<int> Mnemonics(int level, char ch) const {
        // Gives every match in item order, whatever the selection; OnChar does the cycling.
        // Owner-drawn and bitmap items are left out.
        std::vector<int> found;
        int n = Count(level);
        for (int i = 0; i < n; ++i) {
            ItemView v = View(level, i);
            if (v.valid && !(v.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) &&
                MnemonicOf(v.text) == ch)
                found.push_back(i);
        }
        return found;
    }

    void OnChar(unsigned char c) {
        // Enter and Esc also arrive as characters 0x0D and 0x1B after OnKey has handled them;
        // without this test they would go on to WM_MENUCHAR and a beep.
        if (c < 0x20)
            return;
        int level = static_cast<int>(levels.size()) - 1;
        char ch = static_cast<char>(plat::AnsiLowerByte(c));
        std::vector<int> hits = Mnemonics(level, ch);
        if (hits.size() == 1) {
            Choose(level, hits[0]);
            return;
        }
        // Several items share the character, so it only moves the selection: with matches at 1, 4
        // and 6, it goes from 4 to 6 and from 6 back to 1.
        if (hits.size() > 1) {
            int sel = levels[level].selected;
            auto next = std::find_if(hits.begin(), hits.end(), [&](int i) { return i > sel; });
            Select(level, next == hits.end() ? hits[0] : *next, false);
            return;
        }
        UINT kind = (levels[level].window ? MF_POPUP : 0) | (system ? MF_SYSMENU : 0);
        // The high word of the answer is the action and the low word an item position. Without
        // notifications the answer is 0, which is MNC_IGNORE and ends in the beep.
        LRESULT r = notify ? SendMessageA(owner, WM_MENUCHAR, MAKEWPARAM(c, kind),
                                          reinterpret_cast<LPARAM>(levels[level].menu))
                           : 0;
        switch (HIWORD(r)) {
        case MNC_CLOSE: Cancel(); break;
        case MNC_EXECUTE: Choose(level, LOWORD(r)); break;
        case MNC_SELECT: Select(level, LOWORD(r), false); break;
        default: MessageBeep(0); break;
        }
    }

    // A mnemonic or Enter: bar items open their menu with its first item selected.
    void Choose(int level, int index) {
        if (level == 0 && bar) {
            ItemView v = View(0, index);
            if (v.sub) {
                SwitchBar(index, true, true, false);
                return;
            }
            // A bar item without a sub-menu is a command of its own: it is selected here and
            // executed below.
            Select(0, index, false);
        }
        Execute(level, index);
    }

    void OnKey(UINT vk) {
        int deepest = static_cast<int>(levels.size()) - 1;
        switch (vk) {
        case VK_MENU:
        case VK_F10: Cancel(); break;
        case VK_ESCAPE:
            // Esc closes the deepest menu. The bar stays selected for the keyboard only when the
            // keyboard entered it; a menu the mouse dropped ends with its pop-up, so that nothing
            // of the loop (its hold on the mouse) outlasts what the user sees.
            if (deepest == 0 || (deepest == 1 && bar && byMouse))
                Cancel();
            else
                CloseTo(deepest);
            break;
        case VK_UP:
        case VK_DOWN:
            // In a pop-up the arrows move the selection. On the bar with nothing dropped, either
            // arrow opens the selected item's menu.
            if (levels[deepest].window)
                Step(deepest, vk == VK_DOWN ? +1 : -1);
            else if (bar && levels[0].selected >= 0)
                OpenSub(0, true);
            break;
        case VK_LEFT:
            // Closes a menu only if its parent is a pop-up too. With the bar and two pop-ups open,
            // Left closes the second; with the bar and one pop-up, it moves to the bar item
            // before.
            if (deepest >= 1 && levels[deepest - 1].window)
                CloseTo(deepest);
            else if (bar)
                StepBar(-1);
            break;
        case VK_RIGHT: {
            ItemView v = View(deepest, levels[deepest].selected);
            // Without a sub-menu to open, Right moves along the bar even from a nested pop-up,
            // since StepBar closes everything down to the bar.
            if (levels[deepest].window && v.sub && Enabled(v))
                OpenSub(deepest, true);
            else if (bar)
                StepBar(+1);
            break;
        }
        case VK_RETURN:
            if (levels[deepest].selected >= 0)
                Choose(deepest, levels[deepest].selected);
            break;
        default: break;
        }
    }

    void StepBar(int dir) {
        // Asked before CloseTo, which would make the answer false; a dropped menu is thus followed
        // by its neighbour's menu, and a bare highlight by a bare highlight.
        bool open = PopupOpen();
        CloseTo(1);
        Step(0, dir);
        if (open)
            OpenSub(0, true);
    }

    // System menus opened by TrackSystem meet neither condition, so a right-button release chooses
    // nothing there.
    bool RightAllowed() const { return bar || (flags & TPM_RIGHTBUTTON); }

    void OnMouse(UINT msg, POINT pt) {
        // The second press of a quick pair arrives as a double-click message, so it has to count
        // as a press too.
        bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
                    msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDOWN;
        bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP;
        bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK;
        int level = -1, index = -1;
        bool hit = HitTest(pt, &level, &index);
        if (msg == WM_MOUSEMOVE) {
            if (!hit) {
                // Only the deepest pop-up loses its selection; the levels above keep theirs, which
                // show the way to it.
                int d = static_cast<int>(levels.size()) - 1;
                if (levels[d].window && levels[d].selected >= 0)
                    Select(d, -1, true);
                return;
            }
            if (index < 0)
                return;
            if (level == 0 && bar) {
                // Moving along the bar switches menus only while one is dropped; otherwise the
                // bar's selection stays.
                if (index != levels[0].selected && PopupOpen())
                    SwitchBar(index, true, false, true);
                return;
            }
            // Coming back to the item whose sub-menu is open must leave it open; only another item
            // closes it.
            if (static_cast<int>(levels.size()) > level + 1 && levels[level].selected != index)
                CloseTo(level + 1);
            Select(level, index, true);
            ItemView v = View(level, index);
            if (v.sub && static_cast<int>(levels.size()) == level + 1)
                OpenSub(level, false);
            return;
        }
        if (right && !RightAllowed() && up)
            return;
        if (down) {
            // A press outside all the menus ends the loop without a choice.
            if (!hit) {
                Cancel();
                return;
            }
            if (index < 0)
                return;
            if (level == 0 && bar) {
                // A second press on the bar item whose menu is down closes it again.
                if (index == levels[0].selected && PopupOpen()) {
                    Cancel();
                    return;
                }
                SwitchBar(index, true, false, true);
                return;
            }
            if (static_cast<int>(levels.size()) > level + 1 && levels[level].selected != index)
                CloseTo(level + 1);
            Select(level, index, true);
            ItemView v = View(level, index);
            if (v.sub && static_cast<int>(levels.size()) == level + 1)
                OpenSub(level, false);
            return;
        }
        // Releasing over a sub-menu item leaves it open, so both press-drag-release and separate
        // clicks work. A bar item must also be the selected one to be executed.
        if (up && hit && index >= 0) {
            ItemView v = View(level, index);
            if (!v.sub && (levels[level].window || levels[level].selected == index))
                Execute(level, index);
        }
    }

    // Takes every input message while the menu runs; answers whether it was one.
    bool Filter(MSG& m) {
        // A message came in, so the count of empty looks at the queue starts over.
        dry = 0;
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            TranslateMessage(&m);  // the characters a key carries still arrive
            OnKey(static_cast<UINT>(m.wParam));
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR: return true;
        case WM_CHAR:
        case WM_SYSCHAR: OnChar(static_cast<unsigned char>(m.wParam)); return true;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN: OnMouse(m.message, m.pt); return true;
        // For example, WM_NCLBUTTONDOWN 0x00A1 becomes 0x00A1 - 0x00A0 + 0x0200 = 0x0201, which is
        // WM_LBUTTONDOWN.
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONDBLCLK:
        case WM_NCRBUTTONUP:
        case WM_NCMBUTTONDOWN:
            // The menu works in screen points: a frame message acts as its client twin, which is
            // a fixed step on in the message numbers.
            OnMouse(m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE, m.pt);
            return true;
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_NCMBUTTONUP:
        case WM_NCMBUTTONDBLCLK:
        case WM_MOUSEWHEEL: return true;
        default: return false;
        }
    }

    // ---- scripted answers -----------------------------------------------------------------------
    // The positions leading to the item with this command, from level 0's menu.
    bool PathTo(HMENU menu, UINT id, std::vector<int>* path, int depth = 0) const {
        // Stops the recursion on very deep menus, and on a menu that contains itself.
        if (depth > 16)
            return false;
        MenuGuard lock(MenuLock());
        Menu* m = FindMenu(menu);
        if (!m)
            return false;
        for (size_t i = 0; i < m->items.size(); ++i) {
            const Item& it = m->items[i];
            if (it.sub) {
                // The position is kept only if the search below succeeds. If nothing under item 0
                // matches and item 1 holds the command at position 3, the path ends up as {1, 3}.
                // An item with a sub-menu is not matched by its own id.
                path->push_back(static_cast<int>(i));
                if (PathTo(it.sub, id, path, depth + 1))
                    return true;
                path->pop_back();
            } else if (it.id == id && !(it.type & MFT_SEPARATOR)) {
                path->push_back(static_cast<int>(i));
                return true;
            }
        }
        return false;
    }

    void Answer(UINT id) {
        how = RecordedMenu::How::Scripted;
        std::vector<int> path;
        // An answer of 0, or an id the menu does not hold, dismisses the menu.
        if (!id || !PathTo(levels[0].menu, id, &path)) {
            Cancel();
            return;
        }
        // Walk the way a user would, so that every menu on it is initialised.
        for (size_t step = 0; step + 1 < path.size() && !done; ++step) {
            // Each step's index is also its level: the path {1, 3, 0} opens the menus at positions
            // 1 and 3, then chooses position 0 in level 2.
            int level = static_cast<int>(step);
            if (level == 0 && bar)
                SwitchBar(path[0], true, false, true);
            else {
                if (static_cast<int>(levels.size()) > level + 1 &&
                    levels[level].selected != path[step])
                    CloseTo(level + 1);
                Select(level, path[step], true);
                if (static_cast<int>(levels.size()) == level + 1)
                    OpenSub(level, false);
            }
            // The sub-menu did not open, for instance because its item is disabled, so the
            // remaining positions have no level to act on.
            if (static_cast<int>(levels.size()) < level + 2) {
                Cancel();
                return;
            }
        }
        if (done)
            return;
        int last = static_cast<int>(path.size()) - 1;
        Select(last, path[last], true);
        ItemView v = View(last, path[last]);
        // Execute returns silently for a disabled item, which would leave the loop running;
        // cancelling ends it.
        if (Enabled(v))
            Execute(last, path[last]);
        else
            Cancel();
    }

    // ---- the loop -------------------------------------------------------------------------------
    void Run() {
        // Capture keeps mouse messages coming to the owner when the pointer is over other windows.
        // The handlers use the message's screen point, so it does not matter which window receives
        // it.
        if (!levels.empty() && !done)
            SetCapture(owner);
        HWND loopWindow = levels.size() > (bar ? 1u : 0u) ? levels.back().window : owner;
        auto finished = [&] {
            // The owner may be destroyed by one of its own handlers while the menu is up.
            if (done || !IsWindow(owner))
                return true;
            MSG peek;
            // Only looks: the message stays in the queue for the loop itself to take.
            if (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
                dry = 0;
                return false;
            }
            // Asked with the queue empty before and after the idle hook: nothing answers.
            if (++dry < 2)
                return false;
            dry = 0;
            // A scripted answer comes before the give-up test, so a waiting answer is used even
            // when the policy is to give up.
            if (auto answer = TakeMenuAnswer()) {
                Answer(*answer);
                return done;
            }
            if (ShouldGiveUp()) {
                how = RecordedMenu::How::Policy;
                Cancel();
                return true;
            }
            return false;
        };
        plat::user::RunModalLoop(loopWindow, plat::user::ModalKind::Menu, MSGF_MENU, finished,
                                 [&](MSG& m) { return Filter(m); });
        done = true;
    }

    void Finish() {
        // The pop-ups, the bar's highlight and the capture go before the closing messages, so that
        // the owner handles those with the menu already gone.
        CloseTo(bar ? 1 : 0);
        if (bar && !levels.empty()) {
            SetHilite(0, levels[0].selected, false);
            levels[0].selected = -1;
            if (IsWindow(owner))
                RedrawBar(owner);
        }
        levels.clear();
        // Left alone if a handler has meanwhile given the capture to another window.
        if (GetCapture() == owner)
            ReleaseCapture();
        if (notify && IsWindow(owner)) {
            // Flags of 0xFFFF with a null menu are the standard sign that the menu has closed.
            SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
            SendMessageA(owner, WM_EXITMENULOOP, popupCall ? TRUE : FALSE, 0);
        }
    }
};

// The innermost running menu of this thread, or null. Nested ones are chained through `outer`.
thread_local Tracker* t_tracker = nullptr;

// Installs a tracker as the thread's for its life.
struct Scope {
    Tracker& t;
    explicit Scope(Tracker& tracker) : t(tracker) {
        t.outer = t_tracker;
        t_tracker = &t;
    }
    // Runs on every way out, including TrackBar's early returns.
    ~Scope() { t_tracker = t.outer; }
};

// Finish sends the matching WM_EXITMENULOOP, so any path that gets past Begin must reach End.
void Begin(Tracker& t, HMENU initMenu) {
    if (!t.notify)
        return;
    SendMessageA(t.owner, WM_ENTERMENULOOP, t.popupCall ? TRUE : FALSE, 0);
    SendMessageA(t.owner, WM_INITMENU, reinterpret_cast<WPARAM>(initMenu), 0);
}

void End(Tracker& t, HMENU tracked) {
    t.Finish();
    RecordedMenu r;
    r.owner = t.owner;
    r.menu = tracked;
    r.popup = t.popupCall;
    // A recorded command of 0 stands for a menu that ended without a choice.
    r.command = t.chose ? t.command : 0;
    r.how = t.how;
    RecordMenu(r);
}

void PostCommand(const Tracker& t) {
    if (!t.chose || !IsWindow(t.owner))
        return;
    // Posted rather than sent, and called after End, so the owner sees WM_EXITMENULOOP first and
    // runs the command from its own message loop.
    PostMessageA(t.owner, t.system ? WM_SYSCOMMAND : WM_COMMAND, t.command, 0);
}

// Where a window's system menu drops: below its caption, at its left edge.
POINT SystemMenuPoint(HWND hwnd) {
    RECT wr, bar;
    GetWindowRect(hwnd, &wr);
    POINT at{wr.left, wr.top};
    if (BarRect(hwnd, &bar)) {
        at = POINT{bar.left, bar.top};
    } else {
        POINT o{0, 0};
        ClientToScreen(hwnd, &o);
        LONG_PTR ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
        // Starts from the client area's origin and steps back over a client edge: an origin of
        // (104, 127) with that edge gives (102, 125).
        at = POINT{wr.left + (o.x - wr.left) - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0),
                   o.y - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0)};
        LONG_PTR style = GetWindowLongA(hwnd, GWL_STYLE);
        // A scroll bar on the left lies outside the client area, so its width is taken off as
        // well.
        if (style & WS_VSCROLL && ex & WS_EX_LEFTSCROLLBAR)
            at.x -= GetSystemMetrics(SM_CXVSCROLL);
    }
    return at;
}

void TrackSystem(HWND hwnd, bool keyboard) {
    HMENU menu = SystemMenuOf(hwnd, true);
    if (!menu)
        return;
    Tracker t;
    Scope scope(t);
    t.owner = hwnd;
    t.system = true;
    Begin(t, menu);
    POINT at = SystemMenuPoint(hwnd);
    // The empty rectangle sits at the drop point. If there is no room below, the menu ends there:
    // at y 500 on a 600-pixel screen, a menu 200 high opens at 300.
    if (t.Open(menu, 0, at, RECT{at.x, at.y, at.x, at.y}, false)) {
        if (keyboard)
            t.Step(0, +1);
        t.Run();
    }
    // Runs even if nothing was shown, because Begin has already told the owner that a loop
    // started.
    End(t, menu);
    PostCommand(t);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        auto menu = reinterpret_cast<HMENU>(GetWindowLongA(hwnd, 0));
        auto owner = reinterpret_cast<HWND>(GetWindowLongA(hwnd, sizeof(LONG_PTR)));
        PaintPopup(owner, dc, menu);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Claims the erase as done and leaves all drawing to WM_PAINT, which avoids a flash of
    // background.
    case WM_ERASEBKGND: return 1;
    // A click on the menu must not take activation away from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

int BarHeightHook(HWND, HMENU menu, int width) { return LayoutBar(menu, width); }

void PaintBarHook(HWND hwnd, HDC dc, const RECT* bar, HMENU menu) {
    if (bar)
        PaintBar(hwnd, dc, *bar, menu);
}

void TrackHook(HWND hwnd, int hitTest, POINT screen, UINT key) {
    TrackBar(hwnd, hitTest, screen, key);
}

void DestroyMenuHook(HMENU menu) { DestroyMenu(menu); }

HMENU LoadMenuHook(HINSTANCE instance, LPCSTR name) { return LoadMenuA(instance, name); }

struct Installer {
    Installer() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = PopupProc;
        // Room for two values: the menu at offset 0 and the owner right after it.
        wc.cbWndExtra = 2 * sizeof(LONG_PTR);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "#32768";
        plat::user::RegisterSystemClass(wc);
        plat::user::MenuBarHooks hooks;
        hooks.barHeight = BarHeightHook;
        hooks.paintBar = PaintBarHook;
        hooks.track = TrackHook;
        hooks.destroyMenu = DestroyMenuHook;
        hooks.loadMenu = LoadMenuHook;
        plat::user::SetMenuBarHooks(hooks);
    }
};
// Constructed during static initialisation, which registers the class and sets the hooks without
// an explicit call.
const Installer g_installer;

}  // namespace

HWND ShownWindow(HMENU menu) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    return m ? m->window : nullptr;
}

void TrackBar(HWND hwnd, int hitTest, POINT screen, UINT key) {
    // The bar does not open while another menu runs on this thread; nesting goes through
    // TrackPopupMenuEx with TPM_RECURSE.
    if (t_tracker || !IsWindow(hwnd))
        return;
    if (hitTest == HTSYSMENU || (hitTest == 0 && key == ' ')) {
        TrackSystem(hwnd, hitTest == 0);
        return;
    }
    // A child window keeps its control id where other windows keep their menu, so GetMenu is not
    // asked for one.
    HMENU menu = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? nullptr : GetMenu(hwnd);
    if (!IsMenu(menu) || GetMenuItemCount(menu) <= 0) {
        if (hitTest == 0 && key)
            MessageBeep(0);
        return;
    }
    Tracker t;
    Scope scope(t);
    t.owner = hwnd;
    t.bar = true;
    t.levels.push_back(Level{menu, nullptr, -1});
    int start = -1;
    if (hitTest == HTMENU) {
        int level = 0;
        // The returns from here down to Begin leave without End, as the owner has not been told of
        // a loop yet.
        if (!t.HitTest(screen, &level, &start) || start < 0)
            return;
    } else if (key) {
        std::vector<int> hits =
            t.Mnemonics(0, static_cast<char>(plat::AnsiLowerByte(static_cast<unsigned char>(key))));
        if (!hits.empty()) {
            start = hits[0];
        } else {
            LRESULT r = SendMessageA(hwnd, WM_MENUCHAR, MAKEWPARAM(key, 0),
                                     reinterpret_cast<LPARAM>(menu));
            // Both answers carry an item position in the low word, and Choose below acts on it in
            // the same way.
            if (HIWORD(r) == MNC_EXECUTE || HIWORD(r) == MNC_SELECT) {
                start = LOWORD(r);
            } else {
                if (HIWORD(r) == MNC_IGNORE)
                    MessageBeep(0);
                return;
            }
        }
    }
    Begin(t, menu);
    if (hitTest == HTMENU) {
        t.byMouse = true;
        t.SwitchBar(start, true, false, true);
    } else if (key) {
        t.Choose(0, start);
    } else {
        // Alt or F10 alone highlights the first bar item without dropping its menu.
        t.Step(0, +1);
    }
    // A bar item that is itself a command was already executed by Choose, so there is nothing to
    // loop for.
    if (!t.done)
        t.Run();
    End(t, menu);
    PostCommand(t);
}

}  // namespace plat::menus

using namespace plat::menus;

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (t_tracker && !(flags & TPM_RECURSE)) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    if (GetMenuItemCount(menu) <= 0)
        return FALSE;
    Tracker t;
    Scope scope(t);
    t.owner = hwnd;
    t.popupCall = true;
    t.flags = flags;
    t.notify = !(flags & TPM_NONOTIFY);
    Begin(t, menu);
    // Sent here because this path calls Show directly instead of Open. It must precede the layout,
    // so that the owner's changes are measured.
    if (t.notify)
        SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 0));
    SIZE s = LayoutPopup(menu, hwnd);
    int left = x, top = y;
    // With x 300 and a width of 120, right alignment starts the menu at 180 and centring at 240.
    if (flags & TPM_RIGHTALIGN)
        left = x - s.cx;
    else if (flags & TPM_CENTERALIGN)
        left = x - s.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        top = y - s.cy;
    else if (flags & TPM_VCENTERALIGN)
        top = y - s.cy / 2;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (params && params->cbSize >= sizeof(TPMPARAMS)) {
        // Keep clear of the excluded rectangle: below or above it, or beside it.
        RECT menuRect{left, top, left + s.cx, top + s.cy}, overlap;
        if (IntersectRect(&overlap, &menuRect, &params->rcExclude)) {
            // Say the excluded rectangle spans 200 to 230 and the menu is 150 high. On a 600-pixel
            // screen it goes below, at 230; on a 300-pixel one, where 380 would not fit, it goes
            // above, at 200 - 150 = 50.
            if (flags & TPM_VERTICAL)
                top = params->rcExclude.bottom + s.cy <= sh ? params->rcExclude.bottom
                                                            : params->rcExclude.top - s.cy;
            else
                left = params->rcExclude.right + s.cx <= sw ? params->rcExclude.right
                                                            : params->rcExclude.left - s.cx;
        }
    }
    // Right-aligned and centred menus are pushed back to the screen's edge. Others flip to end at
    // x: for x 750, width 100 and an 800-pixel screen, the menu starts at 650.
    if (left + s.cx > sw)
        left = (flags & (TPM_RIGHTALIGN | TPM_CENTERALIGN)) ? sw - s.cx : x - s.cx;
    if (top + s.cy > sh)
        top = (flags & (TPM_BOTTOMALIGN | TPM_VCENTERALIGN)) ? sh - s.cy : y - s.cy;
    // The owner's handlers may have called EndMenu or destroyed the menu since it was first
    // tested.
    bool shown = !t.done && IsMenu(menu) && t.Show(menu, std::max(0, left), std::max(0, top), s);
    if (shown)
        t.Run();
    End(t, menu);
    // The caller gets the id itself and nothing is posted; 0 means no choice.
    if (flags & TPM_RETURNCMD)
        return t.chose ? static_cast<BOOL>(t.command) : 0;
    if (t.notify)
        PostCommand(t);
    // TRUE says that the menu was shown, even if the user then dismissed it.
    return shown ? TRUE : FALSE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL WINAPI EndMenu(void) {
    if (!t_tracker)
        return FALSE;
    // Ends only the innermost menu of the calling thread.
    t_tracker->Cancel();
    // Puts a message in the owner's queue so that a waiting loop wakes and sees the flag.
    PostMessageA(t_tracker->owner, WM_NULL, 0, 0);
    return TRUE;
}
