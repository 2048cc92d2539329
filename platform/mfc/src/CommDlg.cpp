// The common dialogs as framework dialogs: the object becomes the window the hook procedure
// serves (for the explorer-style file dialog its child dialog, whose parent is the common dialog;
// for the colour and find dialogs the dialog itself), so its message map, OnInitDialog and data
// exchange work there.
#include <cstring>

#include "WndInternal.h"

// Wraps the system's file, colour, font and find dialogs. Each constructor fills the record the
// system call takes; DoModal or Create then leaves the object in t_pCommDlgInit and makes the
// call. During WM_INITDIALOG the hook procedure takes the object from there and attaches it to the
// new window. Later the system's registered messages and file notifications become calls to
// overridable methods, whose answers go back to the dialog. The user's choices stay in the record
// and its buffers, where the getters read them once the window is gone.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFindReplaceDialog, CCommonDialog)

BEGIN_MESSAGE_MAP(CColorDialog, CCommonDialog)
END_MESSAGE_MAP()

namespace {

// The framework dialog waiting for the hook's window.
thread_local CDialog* t_pCommDlgInit = NULL;

// The system gives the same number for the same name throughout a session, so registering again is
// a lookup.
UINT RegisteredMessage(LPCSTR name) { return ::RegisterWindowMessageA(name); }

}  // namespace

// Serves every dialog here as its hook. Returning zero leaves the message to the common dialog's
// own handling.
UINT_PTR CALLBACK AfxCommDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The object attaches once, and only if neither it nor the window is already paired.
        if (t_pCommDlgInit && !t_pCommDlgInit->m_hWnd && !CWnd::FromHandlePermanent(hWnd)) {
            CDialog* pDlg = t_pCommDlgInit;
            // Cleared before subclassing, so a window created from here on cannot claim the same
            // object.
            t_pCommDlgInit = NULL;
            pDlg->SubclassWindow(hWnd);
        }
        return static_cast<UINT_PTR>(AfxDlgProc(hWnd, message, wParam, lParam));
    }
    // Registered messages start at 0xC000; lower numbers cannot match the names below and skip the
    // lookups.
    if (message < 0xC000)
        return 0;
    CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
    if (!pDlg)
        return 0;
    if (message == RegisteredMessage(FILEOKSTRINGA)) {
        if (auto* pFile = DYNAMIC_DOWNCAST(CFileDialog, pDlg))
            return pFile->OnFileNameOK();
    } else if (message == RegisteredMessage(SHAREVISTRINGA)) {
        if (auto* pFile = DYNAMIC_DOWNCAST(CFileDialog, pDlg))
            return pFile->OnShareViolation(reinterpret_cast<LPCTSTR>(lParam));
    } else if (message == RegisteredMessage(LBSELCHSTRINGA)) {
        if (auto* pFile = DYNAMIC_DOWNCAST(CFileDialog, pDlg))
            pFile->OnLBSelChangedNotify(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    } else if (message == RegisteredMessage(COLOROKSTRINGA)) {
        if (auto* pColor = DYNAMIC_DOWNCAST(CColorDialog, pDlg))
            return pColor->OnColorOK();
    }
    return 0;
}

// ---- CCommonDialog ------------------------------------------------------------------------------

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog() { m_pParentWnd = pParentWnd; }

void CCommonDialog::OnOK() {
    // The common dialog itself does the rest (it ends or acts on its own).
    if (!UpdateData(TRUE))
        return;
    // Passes the current message to the window procedure that subclassing replaced. The system
    // runs this dialog, so it is not ended from here.
    Default();
}

void CCommonDialog::OnCancel() { Default(); }

// ---- CFileDialog --------------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog), m_pofnTemp(NULL) {
    std::memset(&m_ofn, 0, sizeof m_ofn);
    m_szFileName[0] = '\0';
    m_szFileTitle[0] = '\0';
    m_ofn.lStructSize = sizeof m_ofn;
    // The getters read through m_ofn.lpstrFile, not m_szFileName, so a caller can set a larger
    // buffer, with its nMaxFile, before DoModal to hold many names.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    // Only the pointer is kept, so the caller's string must live until the dialog has closed.
    m_ofn.lpstrDefExt = lpszDefExt;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.Flags |= dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpfnHook = &AfxCommDlgProc;
    // The copy is cut to fit the buffer and always ends with a zero.
    if (lpszFileName)
        lstrcpynA(m_szFileName, lpszFileName, sizeof m_szFileName);
    if (lpszFilter) {
        // "name|pattern|...||": the bars become the zero characters the dialog wants.
        m_strFilter = lpszFilter;
        // The length is taken first because the text will contain zeros. "Text|*.txt||" has 12
        // characters; releasing the buffer without a length would cut it to the 4 of "Text".
        int n = m_strFilter.GetLength();
        LPTSTR p = m_strFilter.GetBuffer(0);
        for (int i = 0; i < n; i++)
            if (p[i] == '|')
                p[i] = '\0';
        m_strFilter.ReleaseBuffer(n);
        // The record points into m_strFilter, which must stay unchanged while the dialog uses it.
        m_ofn.lpstrFilter = m_strFilter;
    }
}

CFileDialog::~CFileDialog() = default;

int CFileDialog::DoModal() {
    m_ofn.hwndOwner = PreModal();
    // Set again because the record may have been changed since construction, and without the hook
    // the object would never get its window.
    m_ofn.lpfnHook = &AfxCommDlgProc;
    m_ofn.Flags |= OFN_ENABLEHOOK;
    CDialog* pOldInit = t_pCommDlgInit;
    t_pCommDlgInit = this;
    BOOL bResult = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // If the call fails before WM_INITDIALOG, the pointer still names this object. Putting the old
    // value back keeps a later dialog's window from attaching to it.
    t_pCommDlgInit = pOldInit;
    PostModal();
    // IDCANCEL stands for a failed call as well as for the user's cancel; CommDlgExtendedError
    // tells them apart.
    return bResult ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    // While the dialog runs, the dialog knows the name being typed.
    if ((m_ofn.Flags & OFN_EXPLORER) && m_hWnd) {
        // The object is attached to the child dialog, while the CDM messages are answered by the
        // common dialog, its parent.
        HWND hParent = ::GetParent(m_hWnd);
        CString strResult;
        if (::SendMessageA(hParent, CDM_GETSPEC, MAX_PATH,
                           reinterpret_cast<LPARAM>(strResult.GetBuffer(MAX_PATH))) < 0)
            strResult.Empty();
        else
            strResult.ReleaseBuffer();
        // With nothing typed, or if the full path cannot be had, the answer falls back to the
        // record's buffer.
        if (!strResult.IsEmpty()) {
            if (::SendMessageA(hParent, CDM_GETFILEPATH, MAX_PATH,
                               reinterpret_cast<LPARAM>(strResult.GetBuffer(MAX_PATH))) >= 0) {
                strResult.ReleaseBuffer();
                return strResult;
            }
        }
    }
    return m_ofn.lpstrFile;
}

// While the window exists this is the text in the name field; afterwards it comes from the record.
CString CFileDialog::GetFileName() const {
    if ((m_ofn.Flags & OFN_EXPLORER) && m_hWnd) {
        CString strResult;
        if (::SendMessageA(::GetParent(m_hWnd), CDM_GETSPEC, MAX_PATH,
                           reinterpret_cast<LPARAM>(strResult.GetBuffer(MAX_PATH))) < 0)
            strResult.Empty();
        else
            strResult.ReleaseBuffer();
        return strResult;
    }
    if (m_ofn.lpstrFileTitle && m_ofn.lpstrFileTitle[0])
        return m_ofn.lpstrFileTitle;
    // Used when no title was filled in. For C:\docs\a.txt nFileOffset is 8, which leaves "a.txt".
    CString path = m_ofn.lpstrFile;
    return path.Mid(m_ofn.nFileOffset);
}

CString CFileDialog::GetFileExt() const {
    if ((m_ofn.Flags & OFN_EXPLORER) && m_hWnd) {
        CString name = GetFileName();
        int nDot = name.ReverseFind('.');
        return nDot < 0 ? CString() : name.Mid(nDot + 1);
    }
    // Zero means the name has no usable extension. Otherwise the offset points past the dot: 10
    // for C:\docs\a.txt, giving "txt". An offset at the terminating zero is caught by the length
    // test below.
    if (m_ofn.nFileExtension == 0)
        return CString();
    CString path = m_ofn.lpstrFile;
    if (m_ofn.nFileExtension >= path.GetLength())
        return CString();
    return path.Mid(m_ofn.nFileExtension);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".profile" gives an empty title.
    int nDot = name.ReverseFind('.');
    return nDot < 0 ? name : name.Left(nDot);
}

// The position is a pointer into the buffer at lpstrFile, so that buffer must not change during
// the walk.
CString CFileDialog::GetNextPathName(POSITION& pos) const {
    // One name: the whole path. Several: the folder, then each name, each ended by a zero.
    LPCTSTR lpsz = reinterpret_cast<LPCTSTR>(pos);
    LPCTSTR lpszFirst = m_ofn.lpstrFile;
    size_t nFirst = std::strlen(lpszFirst);
    // A second zero right after the first string means that only one name was returned.
    if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || lpszFirst[nFirst + 1] == '\0') {
        pos = NULL;
        return lpszFirst;
    }
    if (lpsz == lpszFirst)
        lpsz += nFirst + 1;  // past the folder
    CString name = lpsz;
    LPCTSTR lpszNext = lpsz + name.GetLength() + 1;
    pos = *lpszNext ? reinterpret_cast<POSITION>(const_cast<LPTSTR>(lpszNext)) : NULL;
    CString folder = lpszFirst;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    return folder + name;
}

void CFileDialog::SetTemplate(UINT nWin3ID, UINT nWin4ID) {
    SetTemplate(MAKEINTRESOURCE(nWin3ID), MAKEINTRESOURCE(nWin4ID));
}

// The flags decide which template is used, so a change to OFN_EXPLORER must come before this call.
void CFileDialog::SetTemplate(LPCTSTR lpWin3ID, LPCTSTR lpWin4ID) {
    // The explorer-style dialog takes the second template.
    LPCTSTR lpTemplate = (m_ofn.Flags & OFN_EXPLORER) ? lpWin4ID : lpWin3ID;
    m_ofn.lpTemplateName = lpTemplate;
    // Replaces the constructor's handle with that of the module where the template was found.
    m_ofn.hInstance = AfxFindResourceHandle(lpTemplate, RT_DIALOG);
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
}

// Has an answer only while the window exists; before and after that it returns an empty string.
CString CFileDialog::GetFolderPath() const {
    CString strResult;
    if (m_hWnd) {
        if (::SendMessageA(::GetParent(m_hWnd), CDM_GETFOLDERPATH, MAX_PATH,
                           reinterpret_cast<LPARAM>(strResult.GetBuffer(MAX_PATH))) < 0)
            strResult.Empty();
        else
            strResult.ReleaseBuffer();
    }
    return strResult;
}

// Like HideControl and SetDefExt below, this needs the attached window, since the message goes to
// its parent.
void CFileDialog::SetControlText(int nID, LPCSTR lpsz) {
    ::SendMessageA(::GetParent(m_hWnd), CDM_SETCONTROLTEXT, static_cast<WPARAM>(nID),
                   reinterpret_cast<LPARAM>(lpsz));
}

void CFileDialog::HideControl(int nID) {
    ::SendMessageA(::GetParent(m_hWnd), CDM_HIDECONTROL, static_cast<WPARAM>(nID), 0);
}

void CFileDialog::SetDefExt(LPCSTR lpsz) {
    ::SendMessageA(::GetParent(m_hWnd), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(lpsz));
}

// Zero accepts the name; a nonzero answer from an override keeps the dialog open.
BOOL CFileDialog::OnFileNameOK() { return FALSE; }
// Zero is OFN_SHAREWARN, which lets the dialog show its usual warning.
UINT CFileDialog::OnShareViolation(LPCTSTR) { return 0; }
void CFileDialog::OnLBSelChangedNotify(UINT, UINT, UINT) {}
void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // The map first; then the notifications of the explorer-style dialog.
    if (CCommonDialog::OnNotify(wParam, lParam, pResult))
        return TRUE;
    auto* pNotify = reinterpret_cast<OFNOTIFY*>(lParam);
    LRESULT lResult = 0;
    // Lets the overridable methods reach the full notification. It is valid only during those
    // calls and is reset on both ways out of the switch.
    m_pofnTemp = pNotify;
    switch (pNotify->hdr.code) {
    case CDN_INITDONE:
        OnInitDone();
        break;
    case CDN_SELCHANGE:
        OnFileNameChange();
        break;
    case CDN_FOLDERCHANGE:
        OnFolderChange();
        break;
    case CDN_SHAREVIOLATION:
        lResult = OnShareViolation(pNotify->pszFile);
        break;
    case CDN_HELP:
        // The help command is offered first; WM_COMMANDHELP follows if nothing took it.
        if (!SendMessage(WM_COMMAND, ID_HELP))
            SendMessage(WM_COMMANDHELP, 0, 0);
        break;
    case CDN_FILEOK:
        lResult = OnFileNameOK();
        break;
    case CDN_TYPECHANGE:
        OnTypeChange();
        break;
    default:
        m_pofnTemp = NULL;
        return FALSE;
    }
    m_pofnTemp = NULL;
    // A dialog's answer also stands in its result slot.
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, lResult);
    if (pResult)
        *pResult = lResult;
    return TRUE;
}

// ---- CColorDialog -------------------------------------------------------------------------------

namespace {

// Shared by every colour dialog in the process. The system writes the user's custom colours
// straight into it, so the next dialog shows them again, but nothing here saves them beyond the
// run.
COLORREF g_savedCustomColors[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

}  // namespace

COLORREF* PASCAL CColorDialog::GetSavedCustomColors() { return g_savedCustomColors; }

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
    std::memset(&m_cc, 0, sizeof m_cc);
    m_cc.lStructSize = sizeof m_cc;
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.Flags = dwFlags | CC_ENABLEHOOK;
    m_cc.lpfnHook = &AfxCommDlgProc;
    // Black is 0 and also the system's default, so it needs no CC_RGBINIT.
    if ((m_cc.rgbResult = clrInit) != 0)
        m_cc.Flags |= CC_RGBINIT;
}

int CColorDialog::DoModal() {
    m_cc.hwndOwner = PreModal();
    m_cc.lpfnHook = &AfxCommDlgProc;
    m_cc.Flags |= CC_ENABLEHOOK;
    CDialog* pOldInit = t_pCommDlgInit;
    t_pCommDlgInit = this;
    BOOL bResult = ::ChooseColorA(&m_cc);
    t_pCommDlgInit = pOldInit;
    PostModal();
    return bResult ? IDOK : IDCANCEL;
}

// Needs the running dialog's window; before DoModal the starting colour is set in m_cc.
void CColorDialog::SetCurrentColor(COLORREF clr) {
    ::SendMessageA(m_hWnd, RegisteredMessage(SETRGBSTRINGA), 0, static_cast<LPARAM>(clr));
}

// Zero accepts the colour; an override that returns nonzero keeps the dialog open.
BOOL CColorDialog::OnColorOK() { return FALSE; }

// ---- CFontDialog --------------------------------------------------------------------------------

CFontDialog::CFontDialog(LPLOGFONT lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
    std::memset(&m_cf, 0, sizeof m_cf);
    std::memset(&m_lf, 0, sizeof m_lf);
    m_szStyleName[0] = '\0';
    m_cf.lStructSize = sizeof m_cf;
    m_cf.lpszStyle = m_szStyleName;
    m_cf.Flags = dwFlags | CF_ENABLEHOOK;
    m_cf.lpfnHook = &AfxCommDlgProc;
    if (lplfInitial) {
        // The caller's structure is copied, so the user's choice lands in m_lf and the original
        // stays as it was.
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
    m_cf.lpLogFont = &m_lf;
    if (pdcPrinter)
        m_cf.hDC = pdcPrinter->GetSafeHdc();
}

int CFontDialog::DoModal() {
    m_cf.hwndOwner = PreModal();
    m_cf.lpfnHook = &AfxCommDlgProc;
    m_cf.Flags |= CF_ENABLEHOOK;
    // Both pointers are set again so that the results land in this object's own buffers.
    m_cf.lpLogFont = &m_lf;
    m_cf.lpszStyle = m_szStyleName;
    CDialog* pOldInit = t_pCommDlgInit;
    t_pCommDlgInit = this;
    BOOL bResult = ::ChooseFontA(&m_cf);
    t_pCommDlgInit = pOldInit;
    PostModal();
    return bResult ? IDOK : IDCANCEL;
}

// A running dialog is asked for its present selection; otherwise m_lf is copied, and lplf must not
// be null.
void CFontDialog::GetCurrentFont(LPLOGFONT lplf) {
    if (m_hWnd)
        SendMessage(WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(lplf));
    else
        *lplf = m_lf;
}

// ---- CFindReplaceDialog -------------------------------------------------------------------------

CFindReplaceDialog::CFindReplaceDialog() : CCommonDialog(NULL) {
    std::memset(&m_fr, 0, sizeof m_fr);
    m_szFindWhat[0] = '\0';
    m_szReplaceWith[0] = '\0';
    m_fr.Flags = FR_ENABLEHOOK;
    m_fr.lpfnHook = &AfxCommDlgProc;
    m_fr.lStructSize = sizeof m_fr;
    m_fr.lpstrFindWhat = m_szFindWhat;
}

// Returns while the dialog is still open. The system goes on using m_fr and both text buffers, so
// the object must outlive the window, and as PostNcDestroy deletes it, it must be made with new.
BOOL CFindReplaceDialog::Create(BOOL bFindDialogOnly, LPCTSTR lpszFindWhat,
                                LPCTSTR lpszReplaceWith, DWORD dwFlags, CWnd* pParentWnd) {
    m_fr.wFindWhatLen = sizeof m_szFindWhat;
    m_fr.lpstrReplaceWith = m_szReplaceWith;
    m_fr.wReplaceWithLen = sizeof m_szReplaceWith;
    m_fr.Flags |= dwFlags;
    // The notifier is found again from the record in each message.
    m_fr.lCustData = reinterpret_cast<LPARAM>(this);
    // The owner's window receives the registered find messages.
    m_fr.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : AfxGetMainWnd()->GetSafeHwnd();
    if (lpszFindWhat)
        lstrcpynA(m_szFindWhat, lpszFindWhat, sizeof m_szFindWhat);
    if (lpszReplaceWith)
        lstrcpynA(m_szReplaceWith, lpszReplaceWith, sizeof m_szReplaceWith);
    CDialog* pOldInit = t_pCommDlgInit;
    t_pCommDlgInit = this;
    HWND hWnd = bFindDialogOnly ? ::FindTextA(&m_fr) : ::ReplaceTextA(&m_fr);
    // WM_INITDIALOG has been handled before the create call returns, so the object is already
    // attached by now.
    t_pCommDlgInit = pOldInit;
    return hWnd != NULL;
}

// Takes the lParam of a find message, which points to the m_fr that Create filled in. Zero gives
// NULL.
CFindReplaceDialog* PASCAL CFindReplaceDialog::GetNotifier(LPARAM lParam) {
    auto* pfr = reinterpret_cast<FINDREPLACE*>(lParam);
    return pfr ? reinterpret_cast<CFindReplaceDialog*>(pfr->lCustData) : NULL;
}

// lpstrReplaceWith stays null until Create sets it, hence the test; lpstrFindWhat is set in the
// constructor and needs none.
CString CFindReplaceDialog::GetReplaceString() const {
    return m_fr.lpstrReplaceWith ? CString(m_fr.lpstrReplaceWith) : CString();
}

CString CFindReplaceDialog::GetFindString() const { return m_fr.lpstrFindWhat; }

// Pointers to the object that the owner kept are dead after this.
void CFindReplaceDialog::PostNcDestroy() {
    // Made with new and gone with its window.
    delete this;
}
