/*
 * Fills a picture list from the thumbnail cache, tracks the selection and keeps the dialog's
 * placement in the settings. OnInitDialog must measure the dialog before it applies a stored size,
 * because OnSize lays the controls out from the difference to m_lastClient and the size limits
 * come from m_initialSize. Until then m_placed holds OnSize and OnMove back. While the modal loop
 * is idle, OnKickIdle has the cache render pictures and repaints the item concerned; list item,
 * cache name and image share one index.
 */
#include "app/BROWSE_DLG.h"

#include <afxpriv.h>

#include <algorithm>

#include "app/SETTINGS.h"
#include "app/TARSO_FRAME.h"
#include "app/THUMBNAIL_CACHE.h"
#include "lang/KStrings.h"

namespace {

// Below this screen width the dialog is never maximized.
constexpr int kWideScreen = 1024;

// The window rectangle is in screen coordinates, while MoveWindow on a child wants the parent's
// client coordinates, hence the conversion. With grow the top left corner stays and the right and
// bottom edges move by dx and dy.
void MoveBy(CWnd* control, CWnd* parent, int dx, int dy, int grow) {
    if (!control)
        return;
    CRect r;
    control->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    if (grow)
        r.InflateRect(0, 0, dx, dy);
    else
        r.OffsetRect(dx, dy);
    control->MoveWindow(&r);
}

}  // namespace

BEGIN_MESSAGE_MAP(BROWSE_DLG, CDialog)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

BROWSE_DLG::BROWSE_DLG(int kind, CWnd* parent, THUMBNAIL_CACHE* cache)
    : CDialog(IDD, parent), m_kind(kind), m_cache(cache) {
    if (!m_cache && GetMainFrame())
        m_cache = GetMainFrame()->GetThumbnailCache();
}

// Returns a reference, so OnOK stores through it. The static array outlives the dialog, and any
// kind but 0 uses the second slot.
int& BROWSE_DLG::RememberedIndex(int kind) {
    static int remembered[2] = {-1, -1};
    return remembered[kind ? 1 : 0];
}

BOOL BROWSE_DLG::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.ModifyStyle(LVS_AUTOARRANGE, 0);
    if (m_cache) {
        if (!m_cache->IsReady(m_kind)) {
            if (m_kind == THUMBNAIL_CACHE::KIND_TYPEFACE)
                m_cache->BuildTypefaceThumbnails(0);
            else
                m_cache->BuildLookThumbnails(0);
        } else if (m_kind == THUMBNAIL_CACHE::KIND_TYPEFACE) {
            m_cache->ResetSampleLook();
        }
        m_list.SetBkColor(m_cache->GetBackgroundColor());
        m_list.SetTextBkColor(m_cache->GetBackgroundColor());
        m_list.SetImageList(m_cache->GetImageList(m_kind), LVSIL_NORMAL);
        const std::vector<CString>& names = m_cache->GetNames(m_kind);
        for (size_t i = 0; i < names.size(); i++)
            m_list.InsertItem(static_cast<int>(i), names[i], static_cast<int>(i));
    }
    CString text;
    load_string(text, m_kind ? 2441 : 2439);
    SetWindowText(text);
    load_string(text, m_kind ? 2442 : 2440);
    SetDlgItemText(IDC_LABEL, text);

    const int remembered = RememberedIndex(m_kind);
    if (remembered >= 0 && remembered < m_list.GetItemCount()) {
        // Scrolling to the end first brings the chosen item near the top rather than the bottom.
        if (m_list.GetTopIndex() == 0)
            m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
        m_list.SetItemState(remembered, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(remembered, FALSE);
        m_selected = remembered;
    }

    CenterWindow();
    CRect own;
    GetWindowRect(&own);
    m_initialSize = own.Size();
    const BOOL wide = ::GetSystemMetrics(SM_CXSCREEN) >= kWideScreen;
    if (!wide)
        ModifyStyle(WS_MAXIMIZEBOX, 0, SWP_FRAMECHANGED);
    CRect client;
    GetClientRect(&client);
    m_lastClient = client.Size();
    if (SETTINGS* settings = GetTarsoSettingsIfMade()) {
        CRect stored;
        BOOL maximized = FALSE;
        settings->GetBrowserPlacement(stored, maximized);
        // With an initial width of 400, a stored width of 300 becomes 400 and one of 1000 becomes
        // 800; the height has only a lower limit.
        if (!stored.IsRectEmpty()) {
            // A stored size keeps to the limits a user can drag to (the registry may hold any).
            stored.right = stored.left + std::clamp<int>(stored.Width(), m_initialSize.cx, 2 * m_initialSize.cx);
            stored.bottom = stored.top + std::max<int>(stored.Height(), m_initialSize.cy);
            m_placed = TRUE;  // the controls follow the stored size
            MoveWindow(&stored);
        }
        if (maximized && wide)
            ShowWindow(SW_MAXIMIZE);
    }
    m_placed = TRUE;
    m_list.UpdateFirstVisible();
    m_list.UpdateLastVisible();
    m_list.SetFocus();
    return FALSE;  // the focus is on the list
}

void BROWSE_DLG::StorePlacement() {
    if (SETTINGS* settings = GetTarsoSettingsIfMade())
        settings->RecordBrowserPlacement(this);
}

void BROWSE_DLG::OnOK() {
    StorePlacement();
    // With nothing selected, OK or a double click closes the dialog as cancelled and leaves the
    // remembered index alone.
    if (m_selected < 0) {
        EndDialog(IDCANCEL);
        return;
    }
    m_chosenName = m_list.GetItemText(m_selected, 0);
    RememberedIndex(m_kind) = m_selected;
    EndDialog(IDOK);
}

BOOL BROWSE_DLG::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_LIST) {
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if (change->uChanged & LVIF_STATE)
                m_selected = (change->uNewState & LVIS_SELECTED) ? change->iItem : -1;
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            OnOK();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void BROWSE_DLG::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // Returning before m_lastClient changes matters when minimized: the size reported then would
    // drag the controls along, and the next real size must be compared with the last one laid out.
    if (!m_placed || type == SIZE_MINIMIZED || !m_list.GetSafeHwnd())
        return;
    // Growing the client area from 400 by 300 to 450 by 320 gives 50 and 20: the buttons shift by
    // that much, and so do the list's right and bottom edges.
    const int dx = cx - m_lastClient.cx, dy = cy - m_lastClient.cy;
    m_lastClient = CSize(cx, cy);
    // OK and Cancel keep their distance to the bottom right corner; the list takes the rest.
    MoveBy(GetDlgItem(IDOK), this, dx, dy, FALSE);
    MoveBy(GetDlgItem(IDCANCEL), this, dx, dy, FALSE);
    MoveBy(&m_list, this, dx, dy, TRUE);
    m_list.Arrange(LVA_DEFAULT);
    StorePlacement();
}

void BROWSE_DLG::OnMove(int x, int y) {
    CDialog::OnMove(x, y);
    if (m_placed)
        StorePlacement();
}

void BROWSE_DLG::OnGetMinMaxInfo(MINMAXINFO* info) {
    CDialog::OnGetMinMaxInfo(info);
    // Windows can ask for these limits while it creates the window, before OnInitDialog has
    // measured it.
    if (m_initialSize.cx <= 0)
        return;
    info->ptMinTrackSize.x = m_initialSize.cx;
    info->ptMinTrackSize.y = m_initialSize.cy;
    info->ptMaxTrackSize.x = 2 * m_initialSize.cx;
}

// A result of 1 asks the modal loop for another idle call, 0 ends them until the next message, so
// the pictures appear one by one and input gets its turn in between.
LRESULT BROWSE_DLG::OnKickIdle(WPARAM, LPARAM) {
    int index = -1;
    if (!m_cache || !m_list.GetSafeHwnd() ||
        !m_cache->RenderNextIdle(m_kind, m_list.m_firstVisible, m_list.m_lastVisible, &index))
        return 0;
    m_list.RedrawItems(index, index);
    CRect item, client;
    m_list.GetClientRect(&client);
    if (m_list.GetItemRect(index, &item, LVIR_BOUNDS) && item.IntersectRect(item, client))
        m_list.UpdateWindow();
    // A paint left waiting would end the idle time (a paint does not start it again).
    UpdateWindow();
    return 1;
}
