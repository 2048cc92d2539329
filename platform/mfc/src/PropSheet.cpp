// Property sheets and pages. The sheet is the framework's own dialog: a tab control over the pages
// and a row of buttons (OK, Cancel, Apply, Help), or in wizard mode Back, Next, Finish, Cancel
// and Help under an etched line. Pages are child dialogs made when first shown; the sheet talks
// to them with the PSN_ notifications and they to it with the PSM_ messages.
#include <algorithm>
#include <cstring>
#include <vector>

#include "WndInternal.h"

// A property sheet is built here as an ordinary dialog from a template written in memory, and its
// pages are child dialogs made from altered copies of their own templates. Opening the sheet runs
// BuildSheetTemplate, then OnInitDialog, which fills the tabs, calls LayOut and activates the
// first page. Button clicks, tab changes and PSM_ messages end up in OnSheetButton, ActivatePage
// and ApplyAll, which ask the pages through NotifyPage; CPropertyPage::OnNotify turns those
// notifications into its virtual methods and their answers into result codes. Public methods of
// the sheet change stored settings while there is no window and send a PSM_ message once there is
// one. m_nCurPage is the shared state that links all this, and it is -1 while no page is active.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

namespace {

// ---- dialog templates ---------------------------------------------------------------------------

const BYTE* SkipSzOrOrd(const BYTE* p) {
    WORD w;
    std::memcpy(&w, p, 2);
    if (w == 0x0000)
        return p + 2;
    if (w == 0xFFFF)
        return p + 4;
    do {
        std::memcpy(&w, p, 2);
        p += 2;
    } while (w != 0);
    return p;
}

// Rounds up relative to the start of the template, not to the memory address, so a copy at any
// address parses the same. Offset 26 becomes 28, and 28 stays.
const BYTE* AlignDword(const BYTE* base, const BYTE* p) {
    size_t off = static_cast<size_t>(p - base);
    return base + ((off + 3) & ~size_t(3));
}

// The facts of a template the sheet needs, and its length in bytes.
struct TemplateFacts {
    bool ex = false;
    DWORD style = 0;
    short cx = 0, cy = 0;
    CString title;
    size_t size = 0;
    // Where these fields lie depends on the template's form, so code that patches a copy uses
    // these offsets and need not know which form it has.
    size_t styleOffset = 0, exStyleOffset = 0, countOffset = 0;
};

// Expects a terminated string. The length is passed without the terminator, so n counts characters
// only; an empty string returns early because the conversion fails on a length of zero.
CString WideToAnsi(const BYTE* p) {
    std::vector<WCHAR> w;
    for (;; p += 2) {
        WCHAR c;
        std::memcpy(&c, p, 2);
        if (!c)
            break;
        w.push_back(c);
    }
    if (w.empty())
        return CString();
    int n = ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), NULL, 0, NULL,
                                  NULL);
    CString s;
    ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.GetBufferSetLength(n),
                          n, NULL, NULL);
    s.ReleaseBuffer(n);
    return s;
}

// Walks the whole template, items included, because a template does not store its own length. The
// template must be well formed: nothing here checks for an end.
TemplateFacts ParseTemplate(const void* pTemplate) {
    TemplateFacts f;
    const BYTE* base = static_cast<const BYTE*>(pTemplate);
    const BYTE* p = base;
    WORD w0, w1;
    std::memcpy(&w0, p, 2);
    std::memcpy(&w1, p + 2, 2);
    // An extended template begins with the words 1 and 0xFFFF; a standard one begins directly with
    // its style.
    f.ex = w0 == 1 && w1 == 0xFFFF;
    WORD cdit;
    if (f.ex) {
        f.exStyleOffset = 8;
        f.styleOffset = 12;
        f.countOffset = 16;
        std::memcpy(&f.style, p + 12, 4);
        std::memcpy(&cdit, p + 16, 2);
        std::memcpy(&f.cx, p + 22, 2);
        std::memcpy(&f.cy, p + 24, 2);
        p += 26;
    } else {
        f.styleOffset = 0;
        f.exStyleOffset = 4;
        f.countOffset = 8;
        std::memcpy(&f.style, p, 4);
        std::memcpy(&cdit, p + 8, 2);
        std::memcpy(&f.cx, p + 14, 2);
        std::memcpy(&f.cy, p + 16, 2);
        p += 18;
    }
    p = SkipSzOrOrd(p);  // menu
    p = SkipSzOrOrd(p);  // class
    WORD wTitle;
    std::memcpy(&wTitle, p, 2);
    // A title given as an ordinal has no text in the template, so the title stays empty.
    if (wTitle != 0xFFFF)
        f.title = WideToAnsi(p);
    p = SkipSzOrOrd(p);  // title
    // The font fields exist only when this style bit is set; reading them without it would shift
    // all the items that follow.
    if (f.style & DS_SETFONT) {
        p += f.ex ? 6 : 2;  // point size (and weight, italic, character set)
        p = SkipSzOrOrd(p);
    }
    // Items start on 4-byte boundaries, so the alignment comes before each one and not after the
    // last, which keeps the size exact.
    for (WORD i = 0; i < cdit; i++) {
        p = AlignDword(base, p);
        p += f.ex ? 24 : 18;
        p = SkipSzOrOrd(p);  // class
        p = SkipSzOrOrd(p);  // text
        WORD extra;
        std::memcpy(&extra, p, 2);
        p += 2 + extra;
    }
    f.size = static_cast<size_t>(p - base);
    return f;
}

void PatchDword(std::vector<BYTE>& t, size_t offset, DWORD value) {
    std::memcpy(t.data() + offset, &value, 4);
}

DWORD ReadDword(const std::vector<BYTE>& t, size_t offset) {
    DWORD v;
    std::memcpy(&v, t.data() + offset, 4);
    return v;
}

// Writes a template in memory: header, then items on 4-byte boundaries.
class TemplateWriter {
public:
    void Word(WORD w) { Bytes(&w, 2); }
    void Dword(DWORD d) { Bytes(&d, 4); }
    void Short(short s) { Bytes(&s, 2); }
    void Text(LPCTSTR lpsz) {
        // With a length of -1 the count includes the terminator, which is then written along with
        // the text. NULL becomes a single zero word, the same bytes as an empty string.
        int n = lpsz ? ::MultiByteToWideChar(CP_ACP, 0, lpsz, -1, NULL, 0) : 0;
        if (n <= 0) {
            Word(0);
            return;
        }
        std::vector<WCHAR> w(static_cast<size_t>(n));
        ::MultiByteToWideChar(CP_ACP, 0, lpsz, -1, w.data(), n);
        Bytes(w.data(), w.size() * 2);
    }
    void AlignDword() {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    // Writes one control: aligned start, style, extended style, position and size in dialog units,
    // id, class, text, and a zero for no creation data. The item count in the header must match
    // the number of these calls.
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, LPCTSTR lpszClass,
              LPCTSTR lpszText) {
        AlignDword();
        Dword(style);
        Dword(0);
        Short(x);
        Short(y);
        Short(cx);
        Short(cy);
        Word(id);
        Text(lpszClass);
        Text(lpszText);
        Word(0);
    }
    std::vector<BYTE> m_bytes;

private:
    void Bytes(const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
};

// The template of a page as a child of the sheet: no frame, no caption, hidden.
std::vector<BYTE> ChildTemplate(const void* pTemplate) {
    TemplateFacts f = ParseTemplate(pTemplate);
    const BYTE* p = static_cast<const BYTE*>(pTemplate);
    // Works on a copy, since resource memory is read-only and the same template is used again for
    // measuring.
    std::vector<BYTE> t(p, p + f.size);
    DWORD style = ReadDword(t, f.styleOffset);
    style &= ~(DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_POPUP | WS_VISIBLE | WS_DISABLED |
               WS_THICKFRAME | DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN | DS_SYSMODAL);
    // DS_CONTROL and the control-parent style let the Tab key move from the sheet's buttons into
    // the page's controls and back.
    style |= WS_CHILD | DS_CONTROL | DS_3DLOOK | WS_TABSTOP;
    PatchDword(t, f.styleOffset, style);
    PatchDword(t, f.exStyleOffset, ReadDword(t, f.exStyleOffset) | WS_EX_CONTROLPARENT);
    return t;
}

// The size in pixels of a page of that template (its dialog units of its font).
CSize PageSizeOf(const void* pTemplate, HINSTANCE hInst) {
    TemplateFacts f = ParseTemplate(pTemplate);
    const BYTE* p = static_cast<const BYTE*>(pTemplate);
    std::vector<BYTE> t(p, p + f.size);
    // A hidden header-only copy measures the dialog units.
    DWORD style = ReadDword(t, f.styleOffset);
    style &= ~(WS_CHILD | WS_VISIBLE | DS_CONTROL);
    style |= WS_POPUP;
    PatchDword(t, f.styleOffset, style);
    // With the item count at zero no controls are created, so unregistered control classes cannot
    // make the probe fail.
    WORD zero = 0;
    std::memcpy(t.data() + f.countOffset, &zero, 2);
    HWND hProbe = ::CreateDialogIndirectParamA(hInst, reinterpret_cast<LPCDLGTEMPLATE>(t.data()),
                                               NULL, NULL, 0);
    CRect rect(0, 0, f.cx, f.cy);
    if (hProbe) {
        ::MapDialogRect(hProbe, &rect);
        ::DestroyWindow(hProbe);
    } else {
        // Fallback with the system font: horizontal units are quarters and vertical units eighths
        // of the base. With a base of 8 by 16, a page of 200 by 100 units measures 400 by 200
        // pixels.
        LONG units = ::GetDialogBaseUnits();
        rect.right = f.cx * LOWORD(units) / 4;
        rect.bottom = f.cy * HIWORD(units) / 8;
    }
    return rect.Size();
}

// The template of a page (resource or in memory) and its module.
const void* PageTemplate(CPropertyPage* pPage, HINSTANCE* phInst) {
    const PROPSHEETPAGE& psp = pPage->m_psp;
    if (psp.dwFlags & PSP_DLGINDIRECT) {
        *phInst = psp.hInstance ? psp.hInstance : AfxGetResourceHandle();
        return psp.pResource;
    }
    HINSTANCE hInst = psp.hInstance ? psp.hInstance
                                    : AfxFindResourceHandle(psp.pszTemplate, RT_DIALOG);
    HRSRC hResource = ::FindResourceA(hInst, psp.pszTemplate, RT_DIALOG);
    // A second look in the default resource module, tried only when the page did not name a module
    // itself.
    if (!hResource && !psp.hInstance) {
        hInst = AfxGetResourceHandle();
        hResource = ::FindResourceA(hInst, psp.pszTemplate, RT_DIALOG);
    }
    if (!hResource)
        return NULL;
    *phInst = hInst;
    return ::LockResource(::LoadResource(hInst, hResource));
}

CString PageCaption(CPropertyPage* pPage) {
    // An explicit title wins, given either as a string id or as text; otherwise the caption of the
    // page's dialog template is used.
    if ((pPage->m_psp.dwFlags & PSP_USETITLE) && pPage->m_psp.pszTitle) {
        if (IS_INTRESOURCE(pPage->m_psp.pszTitle))
            return plat::mfc::LoadWndString(LOWORD(reinterpret_cast<ULONG_PTR>(pPage->m_psp.pszTitle)));
        return pPage->m_psp.pszTitle;
    }
    HINSTANCE hInst = NULL;
    if (const void* pTemplate = PageTemplate(pPage, &hInst))
        return ParseTemplate(pTemplate).title;
    return CString();
}

}  // namespace

// ---- CPropertyPage ------------------------------------------------------------------------------

CPropertyPage::CPropertyPage() { CommonConstruct(NULL, 0); }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) {
    CommonConstruct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption) {
    CommonConstruct(lpszTemplateName, nIDCaption);
}

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
    CommonConstruct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption) {
    CommonConstruct(lpszTemplateName, nIDCaption);
}

void CPropertyPage::CommonConstruct(LPCTSTR lpszTemplateName, UINT nIDCaption) {
    // Both constructors and Construct come through here, so a page can be set up again from
    // scratch. Any setting made in m_psp before this call is lost.
    std::memset(&m_psp, 0, sizeof m_psp);
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags = PSP_USECALLBACK;
    m_psp.pszTemplate = lpszTemplateName;
    if (lpszTemplateName)
        m_psp.hInstance = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    if (nIDCaption) {
        m_strCaption = plat::mfc::LoadWndString(nIDCaption);
        // pszTitle points into m_strCaption's buffer, so code that changes m_strCaption must set
        // pszTitle again.
        m_psp.pszTitle = m_strCaption;
        m_psp.dwFlags |= PSP_USETITLE;
    }
    m_bFirstSetActive = TRUE;
    m_bModified = FALSE;
    m_pSheet = NULL;
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::CancelToClose() {
    if (HWND hSheet = ::GetParent(m_hWnd))
        ::SendMessageA(hSheet, PSM_CANCELTOCLOSE, 0, 0);
}

// The flag is kept even when the page has no window yet. With a window the sheet is told as well,
// and it decides about the Apply button from the flags of all its pages.
void CPropertyPage::SetModified(BOOL bChanged) {
    m_bModified = bChanged;
    HWND hSheet = ::GetParent(m_hWnd);
    if (!hSheet)
        return;
    ::SendMessageA(hSheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED,
                   reinterpret_cast<WPARAM>(m_hWnd), 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
    HWND hSheet = ::GetParent(m_hWnd);
    return hSheet ? ::SendMessageA(hSheet, PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

BOOL CPropertyPage::OnSetActive() {
    // The first activation follows the initialisation, which filled the controls already.
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

// Moves the controls' contents into the members; a failed validation returns FALSE, which keeps
// the sheet on this page. OK and Apply send this to the active page before PSN_APPLY, so OnApply
// sees current data.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Inside a sheet the sheet handles the dialog keys of all its pages (the walk goes on).
    if (m_pSheet && ::GetParent(m_hWnd) == m_pSheet->m_hWnd)
        return FALSE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // The page's own map first.
    if (CDialog::OnNotify(wParam, lParam, pResult))
        return TRUE;
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    // The PSN_ codes count only when sent by the page or its sheet; a control's notification with
    // the same number must not trigger them.
    if (pNMHDR->hwndFrom != m_hWnd && pNMHDR->hwndFrom != ::GetParent(m_hWnd))
        return FALSE;
    LRESULT lResult = 0;
    // The virtual methods mostly answer TRUE for consent, while the sheet expects 0 for it, so
    // those results are inverted. The wizard's Next and Back pass their value through: 0 moves on,
    // -1 stays, and another value is the template id of the page to go to.
    switch (pNMHDR->code) {
    case PSN_SETACTIVE:
        lResult = OnSetActive() ? 0 : -1;
        break;
    case PSN_KILLACTIVE:
        lResult = !OnKillActive();
        break;
    case PSN_APPLY:
        lResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        break;
    case PSN_RESET:
        OnReset();
        break;
    case PSN_QUERYCANCEL:
        lResult = !OnQueryCancel();
        break;
    case PSN_WIZNEXT:
        lResult = OnWizardNext();
        break;
    case PSN_WIZBACK:
        lResult = OnWizardBack();
        break;
    case PSN_WIZFINISH:
        lResult = !OnWizardFinish();
        break;
    case PSN_HELP:
        SendMessage(WM_COMMAND, ID_HELP);
        break;
    default:
        return FALSE;
    }
    if (pResult)
        *pResult = lResult;
    return TRUE;
}

// ---- CPropertySheet: construction ---------------------------------------------------------------

CPropertySheet::CPropertySheet() { CommonConstruct(NULL, 0); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption = plat::mfc::LoadWndString(nIDCaption);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption = pszCaption ? pszCaption : "";
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption = plat::mfc::LoadWndString(nIDCaption);
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption = pszCaption ? pszCaption : "";
}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage) {
    // Resets the settings but leaves m_pages alone. m_nResult must be 0 here, because
    // ContinueModal takes any other value as the end of the sheet.
    std::memset(&m_psh, 0, sizeof m_psh);
    m_psh.dwSize = sizeof m_psh;
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
    m_bStacked = TRUE;
    m_bModeless = FALSE;
    m_hWndTop = NULL;
    m_nCurPage = -1;
    m_dwWizButtons = PSWIZB_BACK | PSWIZB_NEXT;
    m_nResult = 0;
    if (AfxHelpEnabled())
        m_psh.dwFlags |= PSH_HASHELP;
}

CPropertySheet::~CPropertySheet() {
    // The window goes while this object is still a sheet, and only if the handle map says the
    // window belongs to this object.
    if (m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
    // A tab control does not destroy its image list, so the sheet has to.
    if (m_hTabImages)
        ::ImageList_Destroy(m_hTabImages);
}

// ---- pages --------------------------------------------------------------------------------------

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }

// Returns NULL for an index out of range, including the -1 of "no active page", so callers can
// pass m_nCurPage unchecked and test the result.
CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    if (nPage < 0 || nPage >= GetPageCount())
        return NULL;
    return static_cast<CPropertyPage*>(m_pages[nPage]);
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) {
    for (int i = 0; i < GetPageCount(); i++)
        if (GetPage(i) == pPage)
            return i;
    return -1;
}

// The sheet stores the pointer and does not delete the page, so the page must live as long as it
// is in the sheet. It is in the array before the message is sent, and the handler looks for it
// there to avoid adding it twice.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
    m_pages.Add(pPage);
    pPage->m_pSheet = this;
    if (m_hWnd)
        SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(pPage));
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
    int nPage = GetPageIndex(pPage);
    if (nPage >= 0)
        RemovePage(nPage);
}

void CPropertySheet::RemovePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    // With a window the message handler does the whole removal, including the tab and the choice
    // of another page.
    if (m_hWnd) {
        SendMessage(PSM_REMOVEPAGE, static_cast<WPARAM>(nPage));
        return;
    }
    GetPage(nPage)->m_pSheet = NULL;
    m_pages.RemoveAt(nPage);
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

// Before the window exists the answer is the page the sheet will open with.
int CPropertySheet::GetActiveIndex() const {
    if (!m_hWnd)
        return static_cast<int>(m_psh.nStartPage);
    return m_nCurPage;
}

BOOL CPropertySheet::SetActivePage(int nPage) {
    if (!m_hWnd) {
        // The index is stored unchecked; OnInitDialog falls back to the first page if it is out of
        // range.
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(nPage)));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) {
    int nPage = GetPageIndex(pPage);
    return nPage >= 0 && SetActivePage(nPage);
}

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
    // Only the PSH_PROPTITLE bit is taken from nStyle, so other bits passed in cannot change the
    // kind of sheet.
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
    m_strCaption = lpszText ? lpszText : "";
    if (m_hWnd)
        SendMessage(PSM_SETTITLE, nStyle, reinterpret_cast<LPARAM>(lpszText));
}

CTabCtrl* CPropertySheet::GetTabControl() const {
    if (!m_hWnd)
        return NULL;
    return reinterpret_cast<CTabCtrl*>(CWnd::FromHandle(
        reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0))));
}

void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }

void CPropertySheet::SetFinishText(LPCTSTR lpszText) {
    // The stored text goes into the template of a wizard opened later; the message updates one
    // that is already open.
    m_strFinishText = lpszText ? lpszText : "";
    if (m_hWnd)
        SendMessage(PSM_SETFINISHTEXT, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
    // Stored as well as sent, because OnInitDialog applies the stored value when the window is
    // made.
    m_dwWizButtons = dwFlags;
    if (m_hWnd)
        SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(dwFlags));
}

BOOL CPropertySheet::PressButton(int nButton) {
    return static_cast<BOOL>(SendMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(nButton)));
}

// The result is stored before the loop is ended, since ContinueModal tests it. A modeless sheet
// has no loop waiting to clean up, so it destroys its own window here.
void CPropertySheet::EndDialog(int nEndID) {
    m_nResult = nEndID;
    EndModalLoop(nEndID);
    if (m_bModeless)
        DestroyWindow();
    else
        ::EndDialog(m_hWnd, nEndID);
}

BOOL CPropertySheet::ContinueModal() { return CWnd::ContinueModal() && m_nResult == 0; }

// ---- the sheet window ---------------------------------------------------------------------------

void CPropertySheet::BuildSheetTemplate() {
    bool bWizard = (m_psh.dwFlags & PSH_WIZARD) != 0;
    TemplateWriter w;
    DWORD style = DS_MODALFRAME | DS_3DLOOK | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    w.Dword(style);
    w.Dword(WS_EX_CONTROLPARENT);
    // Must equal the number of Item calls below: the tab control and six more for a wizard, or the
    // tab control and four buttons.
    WORD nItems = bWizard ? 7 : 5;
    w.Word(nItems);
    w.Short(0);
    w.Short(0);
    w.Short(100);  // laid out in pixels by OnInitDialog
    w.Short(100);
    w.Word(0);  // no menu
    w.Word(0);  // the dialog class
    CString caption = m_strCaption;
    if (m_psh.dwFlags & PSH_PROPTITLE)
        caption = "Properties for " + caption;
    w.Text(caption);
    w.Word(8);
    w.Text("MS Sans Serif");

    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    // A wizard gets the tab control too, but hidden, so the code that inserts tabs and sets the
    // selection works in both modes.
    w.Item(WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | (bWizard ? 0 : WS_VISIBLE) | WS_GROUP, 0, 0,
           10, 10, AFX_IDC_TAB_CONTROL, WC_TABCONTROL, "");
    if (bWizard) {
        w.Item(button | WS_GROUP, 0, 0, 50, 14, ID_WIZBACK, "Button", "< &Back");
        w.Item(button | BS_DEFPUSHBUTTON, 0, 0, 50, 14, ID_WIZNEXT, "Button", "&Next >");
        // Finish starts hidden and later takes Next's place; PSM_SETWIZBUTTONS swaps the two.
        w.Item((button & ~WS_VISIBLE), 0, 0, 50, 14, ID_WIZFINISH, "Button",
               m_strFinishText.IsEmpty() ? "Finish" : static_cast<LPCTSTR>(m_strFinishText));
        w.Item(button, 0, 0, 50, 14, IDCANCEL, "Button", "Cancel");
        w.Item(button & ~WS_VISIBLE, 0, 0, 50, 14, IDHELP, "Button", "&Help");
        w.Item(child | SS_ETCHEDHORZ, 0, 0, 10, 1, AFX_IDC_WIZ_LINE, "Static", "");
    } else {
        w.Item(button | BS_DEFPUSHBUTTON | WS_GROUP, 0, 0, 50, 14, IDOK, "Button", "OK");
        w.Item(button, 0, 0, 50, 14, IDCANCEL, "Button", "Cancel");
        w.Item(button | WS_DISABLED, 0, 0, 50, 14, ID_APPLY_NOW, "Button", "&Apply");
        w.Item(button & ~WS_VISIBLE, 0, 0, 50, 14, IDHELP, "Button", "&Help");
    }
    m_template.SetSize(static_cast<INT_PTR>(w.m_bytes.size()));
    std::memcpy(m_template.GetData(), w.m_bytes.data(), w.m_bytes.size());
}

void CPropertySheet::LayOut() {
    bool bWizard = (m_psh.dwFlags & PSH_WIZARD) != 0;
    // Dialog units of the sheet: margins 7, buttons 50 by 14, 4 between buttons.
    CRect du(7, 7, 50, 14);
    ::MapDialogRect(m_hWnd, &du);
    int mx = du.left, my = du.top, bw = du.right, bh = du.bottom;
    CRect gap(4, 4, 0, 0);
    ::MapDialogRect(m_hWnd, &gap);
    int gx = gap.left;

    // The largest page.
    CSize pageSize(0, 0);
    // All pages share one area as large as the widest and the tallest of them. Templates are
    // measured rather than windows, because the pages are not created yet.
    for (int i = 0; i < GetPageCount(); i++) {
        HINSTANCE hInst = NULL;
        if (const void* pTemplate = PageTemplate(GetPage(i), &hInst)) {
            CSize s = PageSizeOf(pTemplate, hInst);
            pageSize.cx = std::max(pageSize.cx, s.cx);
            pageSize.cy = std::max(pageSize.cy, s.cy);
        }
    }

    HWND hTab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    int contentRight, contentBottom;
    if (bWizard) {
        m_rectPage.SetRect(mx, my, mx + pageSize.cx, my + pageSize.cy);
        if (hTab)
            ::SetWindowPos(hTab, NULL, m_rectPage.left, m_rectPage.top, m_rectPage.Width(),
                           m_rectPage.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        contentRight = m_rectPage.right;
        contentBottom = m_rectPage.bottom;
    } else {
        // The tab control around the page area (its tabs above it).
        CRect rectTab(0, 0, pageSize.cx, pageSize.cy);
        ::SendMessageA(hTab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rectTab));
        rectTab.OffsetRect(mx - rectTab.left, my - rectTab.top);
        ::SetWindowPos(hTab, NULL, rectTab.left, rectTab.top, rectTab.Width(), rectTab.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        m_rectPage = rectTab;
        ::SendMessageA(hTab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&m_rectPage));
        contentRight = rectTab.right;
        contentBottom = rectTab.bottom;
    }

    // The buttons, right-aligned under the content; hidden ones take no room (Finish shares
    // Next's place).
    std::vector<int> row;
    if (bWizard)
        row = {ID_WIZBACK, ID_WIZNEXT, IDCANCEL, IDHELP};
    else
        row = {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP};
    int y = contentBottom + my;
    if (bWizard) {
        if (HWND hLine = ::GetDlgItem(m_hWnd, AFX_IDC_WIZ_LINE))
            ::SetWindowPos(hLine, NULL, mx, y, contentRight - mx, 2, SWP_NOZORDER | SWP_NOACTIVATE);
        y += 2 + my;
    }
    std::vector<int> shown;
    for (int id : row) {
        HWND h = ::GetDlgItem(m_hWnd, id);
        // The style bit is read instead of calling IsWindowVisible, which would report FALSE for
        // all buttons while the sheet itself is still hidden.
        if (h && (::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE))
            shown.push_back(id);
    }
    // With buttons 75 wide and a gap of 6, OK, Cancel and Apply need 3 * 75 + 2 * 6 = 237; Back,
    // Next and Cancel need 225 + 6 = 231.
    int rowWidth = 0;
    for (size_t i = 0; i < shown.size(); i++) {
        rowWidth += bw;
        // Back and Next touch; the others keep a gap.
        if (i + 1 < shown.size() && !(shown[i] == ID_WIZBACK && shown[i + 1] == ID_WIZNEXT))
            rowWidth += gx;
    }
    // Small pages must not squeeze the buttons. With a margin of 11, content ending at 211 and a
    // row of 237, the client width is 259, not 222, and the row starts at x = 11.
    int clientRight = std::max(contentRight + mx, rowWidth + 2 * mx);
    int x = clientRight - mx - rowWidth;
    for (size_t i = 0; i < shown.size(); i++) {
        ::SetWindowPos(::GetDlgItem(m_hWnd, shown[i]), NULL, x, y, bw, bh,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        if (shown[i] == ID_WIZNEXT)
            if (HWND hFinish = ::GetDlgItem(m_hWnd, ID_WIZFINISH))
                ::SetWindowPos(hFinish, NULL, x, y, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
        x += bw;
        if (i + 1 < shown.size() && !(shown[i] == ID_WIZBACK && shown[i + 1] == ID_WIZNEXT))
            x += gx;
    }
    // Hidden buttons still get a sensible place (a sheet may show them later).
    if (bWizard) {
        HWND hFinish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
        HWND hNext = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
        CRect rc;
        if (hFinish && hNext && ::GetWindowRect(hNext, &rc)) {
            ScreenToClient(&rc);
            ::SetWindowPos(hFinish, NULL, rc.left, rc.top, rc.Width(), rc.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The size so far is that of the client area; the frame and caption are added to get the
    // window size. Only width and height are used, so the window stays where it is.
    CRect client(0, 0, clientRight, y + bh + my);
    ::AdjustWindowRectEx(&client, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(NULL, 0, 0, client.Width(), client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CPropertySheet::OnInitDialog() {
    bool bWizard = (m_psh.dwFlags & PSH_WIZARD) != 0;
    m_nResult = 0;
    // A sheet object can be opened more than once, so the state of an earlier run is cleared
    // before any page is activated.
    m_nCurPage = -1;
    HWND hTab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);

    // Tabs with the pages' captions, and the icons of pages that have them.
    if (m_hTabImages) {
        ::ImageList_Destroy(m_hTabImages);
        m_hTabImages = NULL;
    }
    for (int i = 0; i < GetPageCount(); i++) {
        CString caption = PageCaption(GetPage(i));
        TCITEM item = {};
        item.mask = TCIF_TEXT;
        item.pszText = caption.GetBuffer(0);
        const PROPSHEETPAGE& psp = GetPage(i)->m_psp;
        HICON hIcon = NULL;
        if (psp.dwFlags & PSP_USEHICON)
            hIcon = psp.hIcon;
        else if ((psp.dwFlags & PSP_USEICONID) && psp.pszIcon)
            hIcon = static_cast<HICON>(::LoadImageA(psp.hInstance ? psp.hInstance : AfxGetResourceHandle(),
                                                    psp.pszIcon, IMAGE_ICON, 16, 16, 0));
        if (hIcon) {
            // The image list is made at the first icon, so a sheet without icons reserves no space
            // for them in its tabs.
            if (!m_hTabImages) {
                m_hTabImages = ::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
                ::SendMessageA(hTab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hTabImages));
            }
            // The list keeps its own copy of the image, which is why a loaded icon can be
            // destroyed right after. If adding fails with -1, the tab shows text alone.
            item.iImage = ::ImageList_AddIcon(m_hTabImages, hIcon);
            if (item.iImage >= 0)
                item.mask |= TCIF_IMAGE;
            // A loaded icon is the sheet's; a given one stays the page's.
            if (!(psp.dwFlags & PSP_USEHICON))
                ::DestroyIcon(hIcon);
        }
        ::SendMessageA(hTab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        caption.ReleaseBuffer();
    }
    // Help and Apply get their final visibility before LayOut, which leaves no room for hidden
    // buttons.
    if (m_psh.dwFlags & PSH_HASHELP)
        if (HWND hHelp = ::GetDlgItem(m_hWnd, IDHELP))
            ::ShowWindow(hHelp, SW_SHOWNA);
    if (!bWizard && (m_psh.dwFlags & PSH_NOAPPLYNOW))
        if (HWND hApply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
            ::ShowWindow(hApply, SW_HIDE);
    LayOut();

    // The first page.
    int nStart = static_cast<int>(m_psh.nStartPage);
    if (nStart < 0 || nStart >= GetPageCount())
        nStart = 0;
    // The stored buttons are set before the first page is activated, so that page can still choose
    // others in its OnSetActive.
    if (bWizard)
        SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(m_dwWizButtons));
    if (GetPageCount() > 0)
        ActivatePage(nStart, 1, FALSE);
    // The focus is the page's first control.
    if (CPropertyPage* pPage = GetPage(m_nCurPage)) {
        if (HWND hFirst = ::GetNextDlgTabItem(pPage->m_hWnd, NULL, FALSE))
            ::SetFocus(hFirst);
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to the sheet's first control.
        return FALSE;
    }
    return TRUE;
}

// Pages are created when first needed and then kept, so their controls hold their contents while
// other pages show. LayOut must have run, as m_rectPage gives the position.
BOOL CPropertySheet::CreatePageWindow(int nPage) {
    CPropertyPage* pPage = GetPage(nPage);
    if (!pPage)
        return FALSE;
    if (pPage->m_hWnd)
        return TRUE;
    HINSTANCE hInst = NULL;
    const void* pTemplate = PageTemplate(pPage, &hInst);
    if (!pTemplate)
        return FALSE;
    std::vector<BYTE> t = ChildTemplate(pTemplate);
    pPage->m_pSheet = this;
    // A new window is filled by its initialisation, so the first OnSetActive must not fill it
    // again, even if the page object was used before.
    pPage->m_bFirstSetActive = TRUE;
    BOOL bCreated =
        pPage->CreateDlgIndirect(reinterpret_cast<LPCDLGTEMPLATE>(t.data()), this, hInst);
    // A page runs no modal loop of its own; the flag is cleared so that nothing takes it for a
    // modal dialog.
    pPage->m_nFlags &= ~WF_CONTINUEMODAL;
    if (!bCreated)
        return FALSE;
    ::SetWindowPos(pPage->m_hWnd, HWND_TOP, m_rectPage.left, m_rectPage.top, m_rectPage.Width(),
                   m_rectPage.Height(), SWP_NOACTIVATE);
    return TRUE;
}

// Returns 0, which means consent, for a page without a window: a page never shown has nothing to
// validate and cannot refuse.
LRESULT CPropertySheet::NotifyPage(int nPage, UINT nCode) {
    CPropertyPage* pPage = GetPage(nPage);
    if (!pPage || !pPage->m_hWnd)
        return 0;
    PSHNOTIFY psn = {};
    psn.hdr.hwndFrom = m_hWnd;
    psn.hdr.idFrom = 0;
    psn.hdr.code = nCode;
    return ::SendMessageA(pPage->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&psn));
}

// Switches pages in a fixed order: the old page agrees to leave, a new page agrees to show, and
// only then do m_nCurPage, the windows, the tab and the focus change. On FALSE the current page is
// still the active one.
BOOL CPropertySheet::ActivatePage(int nPage, int nStep, BOOL bKillCurrent) {
    int nCount = GetPageCount();
    if (nPage < 0 || nPage >= nCount)
        return FALSE;
    if (bKillCurrent && m_nCurPage >= 0 && m_nCurPage != nPage) {
        // The page being left may refuse (its data does not validate).
        if (NotifyPage(m_nCurPage, PSN_KILLACTIVE) != 0)
            return FALSE;
    }
    // A page that refuses to show passes on to the next one in the direction of travel.
    int n = nPage;
    // If page 1 answers -1, a step of 1 goes on to page 2 and a step of -1 to page 0. The guard
    // bounds the loop, because pages that redirect to each other by template id could otherwise go
    // round forever.
    for (int guard = 0; n >= 0 && n < nCount && guard <= nCount; guard++) {
        if (!CreatePageWindow(n))
            return FALSE;
        LRESULT r = NotifyPage(n, PSN_SETACTIVE);
        if (r == 0)
            break;
        if (r != -1) {
            // A template id: that page instead.
            int nTarget = -1;
            for (int i = 0; i < nCount; i++)
                if (GetPage(i)->m_psp.pszTemplate == MAKEINTRESOURCE(r))
                    nTarget = i;
            if (nTarget >= 0 && nTarget != n) {
                n = nTarget;
                continue;
            }
        }
        n += nStep ? nStep : 1;
    }
    // All pages in that direction refused, so nothing has changed on screen yet and the old page
    // stays.
    if (n < 0 || n >= nCount)
        return FALSE;

    int nOld = m_nCurPage;
    m_nCurPage = n;
    CPropertyPage* pNew = GetPage(n);
    ::SetWindowPos(pNew->m_hWnd, HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (nOld >= 0 && nOld != n)
        if (CPropertyPage* pOld = GetPage(nOld))
            if (pOld->m_hWnd)
                ::ShowWindow(pOld->m_hWnd, SW_HIDE);
    HWND hTab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not lead back into ActivatePage. After a
    // click on a tab it corrects the selection if another page was shown instead.
    if (hTab && ::SendMessageA(hTab, TCM_GETCURSEL, 0, 0) != n)
        ::SendMessageA(hTab, TCM_SETCURSEL, static_cast<WPARAM>(n), 0);
    // The focus follows into the new page when it was in the old one.
    HWND hFocus = ::GetFocus();
    if (nOld >= 0 && nOld != n) {
        CPropertyPage* pOld = GetPage(nOld);
        // A focus on the tab control or a button stays there, so the arrow keys can go on moving
        // along the tabs.
        if (!hFocus || (pOld && pOld->m_hWnd && ::IsChild(pOld->m_hWnd, hFocus)))
            if (HWND hFirst = ::GetNextDlgTabItem(pNew->m_hWnd, NULL, FALSE))
                ::SetFocus(hFirst);
    }
    return TRUE;
}

// Sends PSN_APPLY to the created pages in order and stops at the first refusal; pages before that
// one have applied their changes already. Callers send PSN_KILLACTIVE to the active page first.
BOOL CPropertySheet::ApplyAll() {
    for (int i = 0; i < GetPageCount(); i++) {
        CPropertyPage* pPage = GetPage(i);
        if (!pPage->m_hWnd)
            continue;
        LRESULT r = NotifyPage(i, PSN_APPLY);
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
            // PSNRET_INVALID brings the refusing page to the front, while
            // PSNRET_INVALID_NOCHANGEPAGE leaves the current page showing.
            if (r == PSNRET_INVALID && i != m_nCurPage)
                ActivatePage(i, 1, FALSE);
            return FALSE;
        }
    }
    // The flags are cleared only after all pages accepted, so after a refusal the Apply button
    // stays available.
    for (int i = 0; i < GetPageCount(); i++)
        GetPage(i)->m_bModified = FALSE;
    if (HWND hApply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
        ::EnableWindow(hApply, FALSE);
    return TRUE;
}

void CPropertySheet::OnSheetButton(UINT nID) {
    switch (nID) {
    case IDOK:
        // The active page must hand over its data before any page applies, and either refusal
        // keeps the sheet open.
        if (m_nCurPage >= 0 && NotifyPage(m_nCurPage, PSN_KILLACTIVE) != 0)
            return;
        if (!ApplyAll())
            return;
        EndDialog(IDOK);
        return;
    case ID_APPLY_NOW:
        if (m_nCurPage >= 0 && NotifyPage(m_nCurPage, PSN_KILLACTIVE) != 0)
            return;
        ApplyAll();
        return;
    case IDCANCEL:
        // Only the active page can stop the cancel, but all created pages are told to reset.
        if (m_nCurPage >= 0 && NotifyPage(m_nCurPage, PSN_QUERYCANCEL) != 0)
            return;
        for (int i = 0; i < GetPageCount(); i++)
            if (GetPage(i)->m_hWnd)
                NotifyPage(i, PSN_RESET);
        EndDialog(IDCANCEL);
        return;
    case ID_WIZBACK:
    case ID_WIZNEXT: {
        if (m_nCurPage < 0)
            return;
        bool bNext = nID == ID_WIZNEXT;
        LRESULT r = NotifyPage(m_nCurPage, bNext ? PSN_WIZNEXT : PSN_WIZBACK);
        // -1 keeps the page, 0 goes to its neighbour, and any other value names a page by template
        // id. An id that matches no page leaves nTarget at -1, and nothing happens.
        if (r == -1)
            return;
        int nTarget = bNext ? m_nCurPage + 1 : m_nCurPage - 1;
        if (r != 0) {
            nTarget = -1;
            for (int i = 0; i < GetPageCount(); i++)
                if (GetPage(i)->m_psp.pszTemplate == MAKEINTRESOURCE(r))
                    nTarget = i;
        }
        if (nTarget >= 0 && nTarget < GetPageCount())
            ActivatePage(nTarget, bNext ? 1 : -1, TRUE);
        return;
    }
    case ID_WIZFINISH:
        // Finish does not send PSN_APPLY; the active page alone decides, and the sheet's result is
        // ID_WIZFINISH rather than IDOK.
        if (m_nCurPage >= 0 && NotifyPage(m_nCurPage, PSN_WIZFINISH) != 0)
            return;
        EndDialog(ID_WIZFINISH);
        return;
    case IDHELP:
        if (m_nCurPage >= 0)
            NotifyPage(m_nCurPage, PSN_HELP);
        return;
    default:
        return;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    UINT nCode = HIWORD(wParam);
    bool bSheetButton = nID == IDOK || nID == IDCANCEL || nID == ID_APPLY_NOW ||
                        nID == ID_WIZBACK || nID == ID_WIZNEXT || nID == ID_WIZFINISH ||
                        nID == IDHELP;
    // The sheet's own buttons: a handler in the map (a sheet of a derived class) comes first.
    if (bSheetButton && (nCode == BN_CLICKED || lParam == 0)) {
        AFX_CMDHANDLERINFO info = {NULL, NULL};
        // With an info structure passed, OnCmdMsg only looks for a handler and does not run it;
        // CWnd::OnCommand then makes the real call.
        if (OnCmdMsg(nID, CN_COMMAND, NULL, &info))
            return CWnd::OnCommand(wParam, lParam);
        // A disabled button takes no command.
        HWND hButton = ::GetDlgItem(m_hWnd, static_cast<int>(nID));
        // PSM_PRESSBUTTON sends the command without looking at the button's state, so the test has
        // to be here.
        if (hButton && !::IsWindowEnabled(hButton))
            return TRUE;
        OnSheetButton(nID);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND hTab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    if (pNMHDR->hwndFrom == hTab && hTab) {
        // A click on a tab arrives in two steps. PSN_KILLACTIVE is sent in this first one, so the
        // second calls ActivatePage with FALSE and the page is not validated twice.
        if (pNMHDR->code == TCN_SELCHANGING) {
            // The page being left may keep the tab from changing.
            BOOL bRefuse = m_nCurPage >= 0 && NotifyPage(m_nCurPage, PSN_KILLACTIVE) != 0;
            if (pResult)
                *pResult = bRefuse;
            return TRUE;
        }
        if (pNMHDR->code == TCN_SELCHANGE) {
            int nSel = static_cast<int>(::SendMessageA(hTab, TCM_GETCURSEL, 0, 0));
            // The control has already moved its selection, so it is put back when the page cannot
            // be shown.
            if (!ActivatePage(nSel, 1, FALSE) && m_nCurPage >= 0)
                ::SendMessageA(hTab, TCM_SETCURSEL, static_cast<WPARAM>(m_nCurPage), 0);
            if (pResult)
                *pResult = 0;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CPropertySheet::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                              AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    return static_cast<BOOL>(::SendMessageA(m_hWnd, PSM_ISDIALOGMESSAGE, 0,
                                            reinterpret_cast<LPARAM>(pMsg)));
}

// The PSM_ messages are handled here, after the message map, so a derived sheet can catch any of
// them with its own handler first.
LRESULT CPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    bool bWizard = (m_psh.dwFlags & PSH_WIZARD) != 0;
    switch (message) {
    case PSM_SETCURSEL: {
        int nPage = static_cast<int>(wParam);
        // A page passed in lParam takes precedence over the index in wParam; here the page's
        // handle is the CPropertyPage pointer itself.
        if (lParam)
            nPage = GetPageIndex(reinterpret_cast<CPropertyPage*>(lParam));
        return ActivatePage(nPage, 1, TRUE);
    }
    case PSM_SETCURSELID:
        for (int i = 0; i < GetPageCount(); i++)
            if (GetPage(i)->m_psp.pszTemplate == MAKEINTRESOURCE(lParam))
                return ActivatePage(i, 1, TRUE);
        return FALSE;
    case PSM_ADDPAGE: {
        CPropertyPage* pPage = reinterpret_cast<CPropertyPage*>(lParam);
        // AddPage has stored the page already, while a message sent directly has not; the test
        // covers both without a duplicate.
        if (GetPageIndex(pPage) < 0)
            m_pages.Add(pPage);
        pPage->m_pSheet = this;
        CString caption = PageCaption(pPage);
        TCITEM item = {};
        item.mask = TCIF_TEXT;
        item.pszText = caption.GetBuffer(0);
        ::SendMessageA(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_INSERTITEM,
                       static_cast<WPARAM>(GetPageIndex(pPage)), reinterpret_cast<LPARAM>(&item));
        caption.ReleaseBuffer();
        return TRUE;
    }
    case PSM_REMOVEPAGE: {
        int nPage = static_cast<int>(wParam);
        if (lParam)
            nPage = GetPageIndex(reinterpret_cast<CPropertyPage*>(lParam));
        CPropertyPage* pPage = GetPage(nPage);
        if (!pPage)
            return FALSE;
        if (nPage == m_nCurPage) {
            // Another page shows first (the next, else the previous).
            int nOther = nPage + 1 < GetPageCount() ? nPage + 1 : nPage - 1;
            // Cleared first so that ActivatePage does not treat the page being removed as the old
            // one. That page gets no PSN_KILLACTIVE and so cannot refuse.
            m_nCurPage = -1;
            if (nOther >= 0)
                ActivatePage(nOther, nOther > nPage ? 1 : -1, FALSE);
        }
        if (pPage->m_hWnd)
            pPage->DestroyWindow();
        pPage->m_pSheet = NULL;
        m_pages.RemoveAt(nPage);
        // Pages after the removed one move down. If page 1 of 4 is removed while active, page 2 is
        // activated and then becomes index 1.
        if (m_nCurPage > nPage)
            m_nCurPage--;
        ::SendMessageA(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_DELETEITEM,
                       static_cast<WPARAM>(nPage), 0);
        if (m_nCurPage >= 0)
            ::SendMessageA(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_SETCURSEL,
                           static_cast<WPARAM>(m_nCurPage), 0);
        return TRUE;
    }
    case PSM_CHANGED:
        for (int i = 0; i < GetPageCount(); i++)
            if (GetPage(i)->m_hWnd == reinterpret_cast<HWND>(wParam))
                GetPage(i)->m_bModified = TRUE;
        if (HWND hApply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
            ::EnableWindow(hApply, TRUE);
        return TRUE;
    case PSM_UNCHANGED: {
        bool bAny = false;
        for (int i = 0; i < GetPageCount(); i++) {
            CPropertyPage* pPage = GetPage(i);
            if (pPage->m_hWnd == reinterpret_cast<HWND>(wParam))
                pPage->m_bModified = FALSE;
            bAny = bAny || pPage->m_bModified;
        }
        // Apply is disabled only when no page has changes left, so one page undoing its own does
        // not hide those of another.
        if (!bAny)
            if (HWND hApply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
                ::EnableWindow(hApply, FALSE);
        return TRUE;
    }
    case PSM_CANCELTOCLOSE:
        // Changes can no longer be undone: Cancel goes, OK becomes Close.
        if (HWND hCancel = ::GetDlgItem(m_hWnd, IDCANCEL))
            ::EnableWindow(hCancel, FALSE);
        if (HWND hOK = ::GetDlgItem(m_hWnd, IDOK))
            ::SetWindowTextA(hOK, "Close");
        return TRUE;
    case PSM_QUERYSIBLINGS:
        // The first nonzero answer ends the round and is returned. Pages without a window are
        // skipped, and the page that asked is asked as well.
        for (int i = 0; i < GetPageCount(); i++) {
            CPropertyPage* pPage = GetPage(i);
            if (!pPage->m_hWnd)
                continue;
            if (LRESULT r = ::SendMessageA(pPage->m_hWnd, PSM_QUERYSIBLINGS, wParam, lParam))
                return r;
        }
        return 0;
    case PSM_APPLY:
        return ApplyAll();
    case PSM_SETTITLE: {
        CString text;
        if (IS_INTRESOURCE(lParam))
            text = plat::mfc::LoadWndString(LOWORD(lParam));
        else
            text = reinterpret_cast<LPCTSTR>(lParam);
        if (wParam & PSH_PROPTITLE)
            text = "Properties for " + text;
        ::SetWindowTextA(m_hWnd, text);
        return TRUE;
    }
    case PSM_SETWIZBUTTONS: {
        DWORD dwFlags = static_cast<DWORD>(lParam);
        m_dwWizButtons = dwFlags;
        HWND hBack = ::GetDlgItem(m_hWnd, ID_WIZBACK);
        HWND hNext = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
        HWND hFinish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
        if (hBack)
            ::EnableWindow(hBack, (dwFlags & PSWIZB_BACK) != 0);
        // Either Finish flag swaps Next for Finish; with PSWIZB_DISABLEDFINISH alone the button
        // shows but stays disabled.
        bool bFinish = (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
        if (hNext) {
            ::EnableWindow(hNext, (dwFlags & PSWIZB_NEXT) != 0);
            ::ShowWindow(hNext, bFinish ? SW_HIDE : SW_SHOWNA);
        }
        if (hFinish) {
            ::EnableWindow(hFinish, (dwFlags & PSWIZB_FINISH) != 0);
            ::ShowWindow(hFinish, bFinish ? SW_SHOWNA : SW_HIDE);
        }
        // The default button: Finish, else Next, when enabled.
        UINT nDef = bFinish ? ID_WIZFINISH : ID_WIZNEXT;
        HWND hDef = ::GetDlgItem(m_hWnd, static_cast<int>(nDef));
        // A disabled button is not made the default, so Enter is not tied to a button that would
        // take no command.
        if (hDef && ::IsWindowEnabled(hDef))
            ::SendMessageA(m_hWnd, DM_SETDEFID, nDef, 0);
        return TRUE;
    }
    case PSM_PRESSBUTTON: {
        // The order follows the PSBTN_ constants: PSBTN_APPLYNOW is 4 and picks ID_APPLY_NOW.
        // wParam is unsigned, so a negative index becomes huge and fails the range test.
        static const UINT ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK,
                                   ID_APPLY_NOW, IDCANCEL,  IDHELP};
        if (wParam >= sizeof ids / sizeof ids[0])
            return FALSE;
        UINT nID = ids[wParam];
        ::SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, static_cast<int>(nID))));
        return TRUE;
    }
    case PSM_SETFINISHTEXT: {
        // The wizard's last step: Finish shows with that text, Back and Next go.
        HWND hFinish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
        if (hFinish) {
            // Without a text Finish keeps the one it has.
            if (lParam)
                ::SetWindowTextA(hFinish, reinterpret_cast<LPCTSTR>(lParam));
            ::EnableWindow(hFinish, TRUE);
            ::ShowWindow(hFinish, SW_SHOWNA);
            ::SendMessageA(m_hWnd, DM_SETDEFID, ID_WIZFINISH, 0);
        }
        if (HWND h = ::GetDlgItem(m_hWnd, ID_WIZNEXT))
            ::ShowWindow(h, SW_HIDE);
        if (HWND h = ::GetDlgItem(m_hWnd, ID_WIZBACK))
            ::ShowWindow(h, SW_HIDE);
        return TRUE;
    }
    case PSM_GETTABCONTROL:
        return reinterpret_cast<LRESULT>(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL));
    case PSM_GETCURRENTPAGEHWND: {
        CPropertyPage* pPage = GetPage(m_nCurPage);
        return reinterpret_cast<LRESULT>(pPage ? pPage->m_hWnd : NULL);
    }
    case PSM_ISDIALOGMESSAGE: {
        MSG* pMsg = reinterpret_cast<MSG*>(lParam);
        if (!pMsg)
            return FALSE;
        // Ctrl+Tab and Ctrl+Page Up/Down change tabs.
        if (!bWizard && pMsg->message == WM_KEYDOWN && (::GetKeyState(VK_CONTROL) < 0) &&
            (pMsg->wParam == VK_TAB || pMsg->wParam == VK_PRIOR || pMsg->wParam == VK_NEXT) &&
            GetPageCount() > 1) {
            bool bBack = pMsg->wParam == VK_PRIOR ||
                         (pMsg->wParam == VK_TAB && ::GetKeyState(VK_SHIFT) < 0);
            // Going back adds the count less one, so the remainder is never taken of a negative
            // number. With 3 pages, back from 0 gives 2 % 3 = 2, and forward from 2 gives 3 % 3 =
            // 0.
            int n = (m_nCurPage + (bBack ? GetPageCount() - 1 : 1)) % GetPageCount();
            ActivatePage(n, bBack ? -1 : 1, TRUE);
            return TRUE;
        }
        // IsDialogMessage dispatches what it accepts, so only key and mouse messages are given to
        // it; the rest take the normal way through the message loop.
        if ((pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) &&
            (pMsg->message < WM_MOUSEFIRST || pMsg->message > WM_MOUSELAST))
            return FALSE;
        return ::IsDialogMessageA(m_hWnd, pMsg);
    }
    case PSM_RESTARTWINDOWS:
    case PSM_REBOOTSYSTEM:
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- running ------------------------------------------------------------------------------------

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
    if (dwStyle == static_cast<DWORD>(-1))
        dwStyle = DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    BuildSheetTemplate();
    // The given styles replace the template's.
    DWORD style = dwStyle | DS_SETFONT;
    // BuildSheetTemplate writes a standard template, which has its style at offset 0 and its
    // extended style at 4. DS_SETFONT must stay set because the font fields are in the template;
    // without it they would be read as part of the items.
    std::memcpy(m_template.GetData(), &style, 4);
    DWORD exStyle = dwExStyle | WS_EX_CONTROLPARENT;
    std::memcpy(m_template.GetData() + 4, &exStyle, 4);
    if (!pParentWnd)
        pParentWnd = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_bModeless = TRUE;
    BOOL bResult = CreateDlgIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.GetData()),
                                     pParentWnd, AfxGetResourceHandle());
    // A modeless sheet runs in the application's message loop, so it must not look like a modal
    // one.
    m_nFlags &= ~WF_CONTINUEMODAL;
    return bResult;
}

int CPropertySheet::DoModal() {
    BuildSheetTemplate();
    m_bModeless = FALSE;
    HWND hWndParent = CWnd::GetSafeOwner(m_pParentWnd, &m_hWndTop)->GetSafeHwnd();
    BOOL bEnableParent = FALSE;
    // The parent is enabled again at the end only if it was disabled here, so one that was already
    // disabled stays that way.
    if (hWndParent && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }
    // -1 is what the caller gets if the window cannot be created or an exception ends the sheet.
    m_nModalResult = -1;
    try {
        if (CreateDlgIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.GetData()),
                              CWnd::FromHandle(hWndParent), AfxGetResourceHandle())) {
            // The flag is already cleared if the sheet was ended during its initialisation, and
            // then the loop must not start.
            if (m_nFlags & WF_CONTINUEMODAL)
                plat::mfc::RunFrameworkModal(this, plat::dialogs::DialogKind::Dialog);
            if (m_hWnd)
                SetWindowPos(NULL, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE |
                                 SWP_NOZORDER);
        }
    } catch (CException* e) {
        e->Delete();
        m_nModalResult = -1;
    }
    if (bEnableParent)
        ::EnableWindow(hWndParent, TRUE);
    // The parent is enabled and activated before the sheet is destroyed; otherwise Windows could
    // bring another application's window to the front.
    if (hWndParent && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    DestroyWindow();
    if (m_hWndTop && ::IsWindow(m_hWndTop))
        ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = NULL;
    // The windows are gone, so no page is active; m_pages is untouched and the sheet can be opened
    // again.
    m_nCurPage = -1;
    return m_nModalResult;
}
