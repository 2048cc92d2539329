// Menus of the framework: CMenu and its handle map, and command-UI items on menu entries.
#include "WndInternal.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace plat::mfc {

// The map is made on first use and is not deleted here, so a CMenu destroyed during program exit
// can still take itself out. The function given to the map clears m_hMenu; after that the
// destructor finds no handle and leaves the system's menu alone.
HandleMap<HMENU, CMenu>& MenuMap() {
    static auto* map = new HandleMap<HMENU, CMenu>([](CMenu* p) { p->m_hMenu = NULL; });
    return *map;
}

}  // namespace plat::mfc

using plat::mfc::MenuMap;

CMenu::CMenu() : m_hMenu(NULL) {}

// An attached menu is destroyed with its object; call Detach first to keep it.
CMenu::~CMenu() { DestroyMenu(); }

// May be called through a NULL pointer, as CWnd::SetMenu does to remove a menu. A compiler may
// assume that this is never NULL and drop a direct test, so the pointer is passed through
// Laundered first.
HMENU CMenu::GetSafeHmenu() const {
    const CMenu* p = plat::mfc::Laundered(this);
    return p ? p->m_hMenu : NULL;
}

// The new object takes the handle directly and not through Attach, so it is not entered as
// permanent. Such a pointer must not be kept past DeleteTempMap.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
    return MenuMap().FromHandle(hMenu, [](HMENU h) {
        auto* p = new CMenu;
        p->m_hMenu = h;
        return p;
    });
}

CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu) {
    return hMenu ? MenuMap().LookupPermanent(hMenu) : NULL;
}

void PASCAL CMenu::DeleteTempMap() {
    MenuMap().DeleteTemp();
}

// A NULL handle is refused, which is how a failed create or load turns into FALSE in the methods
// below. Call this on an empty object, because a handle already held is overwritten and not
// destroyed.
BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu)
        return FALSE;
    m_hMenu = hMenu;
    MenuMap().SetPermanent(hMenu, this);
    return TRUE;
}

// Afterwards the caller owns the menu and the destructor has nothing left to destroy.
HMENU CMenu::Detach() {
    HMENU hMenu = m_hMenu;
    if (hMenu)
        MenuMap().RemoveHandle(hMenu, this);
    m_hMenu = NULL;
    return hMenu;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
    return Attach(::LoadMenuA(hInst, lpszResourceName));
}

BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }

BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) {
    return Attach(::LoadMenuIndirectA(static_cast<const MENUTEMPLATEA*>(lpMenuTemplate)));
}

// Detach runs before the system call, so the map no longer lists the handle once it is destroyed
// and may be reused. A second call finds no menu and returns FALSE.
BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    return ::DestroyMenu(Detach());
}

// Also destroys the sub-menu the item opens; RemoveMenu takes the item out but leaves its sub-menu
// alive.
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

// With MF_BITMAP the system reads the text argument as a bitmap handle, hence the cast. The menu
// does not take the bitmap over, so it must live as long as the item shows it.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
    return ::AppendMenuA(m_hMenu, nFlags | MF_BITMAP, nIDNewItem,
                         reinterpret_cast<LPCSTR>(pBmp->GetSafeHandle()));
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
    return ::InsertMenuA(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem,
                         reinterpret_cast<LPCSTR>(pBmp->GetSafeHandle()));
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem,
                         reinterpret_cast<LPCSTR>(pBmp->GetSafeHandle()));
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}

// Returns the item's previous state, or 0xFFFFFFFF when there is no such item.
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

BOOL CMenu::SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap* pBmpUnchecked,
                               const CBitmap* pBmpChecked) {
    return ::SetMenuItemBitmaps(m_hMenu, nPosition, nFlags,
                                static_cast<HBITMAP>(pBmpUnchecked->GetSafeHandle()),
                                static_cast<HBITMAP>(pBmpChecked->GetSafeHandle()));
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) {
    return ::SetMenuDefaultItem(m_hMenu, uItem, static_cast<UINT>(fByPos));
}

UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) {
    return ::GetMenuDefaultItem(m_hMenu, static_cast<UINT>(fByPos), gmdiFlags);
}

// A failure is -1 from the system and so shows up here as 0xFFFFFFFF, not as 0.
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

// The first call, without a buffer, only asks for the length; the second copies with room for the
// terminator. An item that is missing or has no text gives an empty string and 0.
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    int nLen = ::GetMenuStringA(m_hMenu, nIDItem, NULL, 0, nFlags);
    if (nLen < 0)
        nLen = 0;
    ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(nLen), nLen + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    // If nFlags holds TPM_RETURNCMD the result is the chosen command's ID, with 0 for none, and
    // not a success flag.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    // With bRevert set the system restores the standard menu and gives back NULL, so there is no
    // menu to use from that call.
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

// ---- command UI on menu items -------------------------------------------------------------------

namespace plat::mfc {

// Items are addressed by position, as an entry that opens a sub-menu has no command ID. Without a
// parent menu such an entry is left as it is.
void MenuCmdUIEnable(CCmdUI* pCmdUI, BOOL bOn) {
    if (pCmdUI->m_pSubMenu) {
        // An item that opens a sub-menu is reached through its parent.
        if (pCmdUI->m_pParentMenu)
            pCmdUI->m_pParentMenu->EnableMenuItem(
                pCmdUI->m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
        return;
    }
    pCmdUI->m_pMenu->EnableMenuItem(
        pCmdUI->m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
}

// A menu has no third state, so any nonzero nCheck, 2 included, shows as a plain check mark.
void MenuCmdUISetCheck(CCmdUI* pCmdUI, int nCheck) {
    if (pCmdUI->m_pSubMenu)
        return;
    pCmdUI->m_pMenu->CheckMenuItem(pCmdUI->m_nIndex,
                                   MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}

void MenuCmdUISetRadio(CCmdUI* pCmdUI, BOOL bOn) {
    if (pCmdUI->m_pSubMenu)
        return;
    // The range is this one item, so marks on its neighbours stay and each is cleared by its own
    // update. CheckMenuRadioItem can only set a mark, so clearing goes through CheckMenuItem.
    if (bOn)
        pCmdUI->m_pMenu->CheckMenuRadioItem(pCmdUI->m_nIndex, pCmdUI->m_nIndex, pCmdUI->m_nIndex,
                                            MF_BYPOSITION);
    else
        pCmdUI->m_pMenu->CheckMenuItem(pCmdUI->m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
}

void MenuCmdUISetText(CCmdUI* pCmdUI, LPCTSTR lpszText) {
    if (pCmdUI->m_pSubMenu)
        return;
    // The item keeps its state; only its text changes.
    UINT nState = pCmdUI->m_pMenu->GetMenuState(pCmdUI->m_nIndex, MF_BYPOSITION) &
                  ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP);
    // ModifyMenu replaces all the flags, so the old ones are passed back in: a greyed (1) and
    // checked (8) item keeps 9. Only the low byte holds state to keep.
    nState &= 0xFF;
    pCmdUI->m_pMenu->ModifyMenu(pCmdUI->m_nIndex, MF_BYPOSITION | MF_STRING | nState,
                                pCmdUI->m_nID, lpszText);
}

}  // namespace plat::mfc
