// CEditView: a multi-line edit control as the view. Its text is the document's raw content, the
// edit commands act on it, it finds text and prints itself as pages of lines.
#include <cstring>
#include <vector>

#include "FrameInternal.h"

// The view is a multi-line edit control that holds the live text itself. Code that needs the whole
// text, such as saving, searching and printing, reads a copy that LockBuffer puts in a shadow
// buffer, and OnEditChange drops that copy and marks the document modified. SerializeRaw moves the
// text between the control and an archive. Printing finds its page breaks as it goes:
// OnBeginPrinting enters the start of page 1, OnPrepareDC decides whether a page exists, and
// OnPrint draws it and records where the next one starts, so a page can be printed only after the
// one before it.
IMPLEMENT_DYNCREATE(CEditView, CCtrlView)

const DWORD CEditView::dwStyleDefault = AFX_WS_DEFAULT_VIEW | WS_HSCROLL | WS_VSCROLL |
                                        ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE |
                                        ES_NOHIDESEL;
// 1048575 characters, both the typing limit OnCreate gives the control and the largest file
// SerializeRaw accepts.
const UINT CEditView::nMaxSize = 1024U * 1024U - 1;

BEGIN_MESSAGE_MAP(CEditView, CCtrlView)
    ON_WM_CREATE()
    ON_MESSAGE(WM_SETFONT, OnSetFontMessage)
    ON_CONTROL_REFLECT_EX(EN_CHANGE, OnEditChange)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedSel)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedSel)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateNeedSel)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateNeedClip)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateNeedText)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
END_MESSAGE_MAP()

CEditView::CEditView()
    : CCtrlView("EDIT", dwStyleDefault),
      m_pShadowBuffer(NULL),
      m_nShadowSize(0),
      m_nTabStops(8 * 4),
      m_hPrinterFont(NULL),
      m_hMirrorFont(NULL) {}

CEditView::~CEditView() { delete[] m_pShadowBuffer; }

BOOL CEditView::PreCreateWindow(CREATESTRUCT& cs) {
    // The base class ORs this field into cs.style, so it must be settled before the call below.
    // When the caller asks for neither WS_HSCROLL nor ES_AUTOHSCROLL, both leave the defaults and
    // the control wraps its lines.
    m_dwDefaultStyle = dwStyleDefault;
    // A view that scrolls horizontally does not wrap its lines.
    if (!(cs.style & WS_HSCROLL) && (cs.style & ES_AUTOHSCROLL) == 0)
        m_dwDefaultStyle &= ~(WS_HSCROLL | ES_AUTOHSCROLL);
    return CCtrlView::PreCreateWindow(cs);
}

int CEditView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CCtrlView::OnCreate(lpcs) != 0)
        return -1;
    ::SendMessageA(m_hWnd, EM_LIMITTEXT, nMaxSize, 0);
    SetTabStops(m_nTabStops);
    return 0;
}

void CEditView::OnInitialUpdate() {
    CCtrlView::OnInitialUpdate();
    // The text on screen is the document's as it was read.
    ::SendMessageA(m_hWnd, EM_SETMODIFY, FALSE, 0);
}

BOOL CEditView::OnEditChange() {
    // A pointer obtained from LockBuffer is no longer valid after this handler has run.
    UnlockBuffer();
    // The shadow copy is stale now.
    delete[] m_pShadowBuffer;
    m_pShadowBuffer = NULL;
    m_nShadowSize = 0;
    if (CDocument* pDoc = GetDocument())
        pDoc->SetModifiedFlag();
    return FALSE;  // the frame's handlers still see it
}

LRESULT CEditView::OnSetFontMessage(WPARAM wParam, LPARAM lParam) {
    // The control has to process the message itself, since OnBeginPrinting later asks it for its
    // font with WM_GETFONT.
    Default();
    m_hMirrorFont = reinterpret_cast<HFONT>(wParam);
    (void)lParam;
    return 0;
}

// A single value makes the control repeat the stop at every multiple. The default of 32 is in
// quarters of an average character width, so the stops come every eight characters. The window
// must exist, which is why OnCreate applies the value the constructor stored.
void CEditView::SetTabStops(int nTabStops) {
    m_nTabStops = nTabStops;
    ::SendMessageA(m_hWnd, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&m_nTabStops));
}

UINT CEditView::GetBufferLength() const {
    return static_cast<UINT>(::GetWindowTextLengthA(m_hWnd));
}

// Returns a null-terminated copy of the control's text. The view owns the buffer; it is fetched
// anew on each call and reallocated only when the text has outgrown it, so a later LockBuffer may
// move it.
LPCTSTR CEditView::LockBuffer() const {
    UINT nLen = GetBufferLength();
    if (!m_pShadowBuffer || m_nShadowSize < nLen + 1) {
        delete[] m_pShadowBuffer;
        m_nShadowSize = nLen + 1;
        m_pShadowBuffer = new char[m_nShadowSize];
    }
    ::GetWindowTextA(m_hWnd, m_pShadowBuffer, static_cast<int>(nLen + 1));
    m_pShadowBuffer[nLen] = '\0';
    return m_pShadowBuffer;
}

// Nothing is released here: the buffer is kept for the next LockBuffer until the text changes or
// the view is destroyed.
void CEditView::UnlockBuffer() const {}

void CEditView::GetSelectedText(CString& strResult) const {
    DWORD dwStart = 0, dwEnd = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                   reinterpret_cast<LPARAM>(&dwEnd));
    LPCTSTR lpsz = LockBuffer();
    UINT nLen = GetBufferLength();
    // The selection and the text are asked for separately, so the end is held inside the copy. An
    // empty selection gives an empty string.
    if (dwEnd > nLen)
        dwEnd = nLen;
    strResult = dwStart < dwEnd ? CString(lpsz + dwStart, static_cast<int>(dwEnd - dwStart))
                                : CString();
    UnlockBuffer();
}

void CEditView::SerializeRaw(CArchive& ar) {
    if (ar.IsStoring()) {
        WriteToArchive(ar);
        return;
    }
    // Loading takes the length of the whole file, so the text must be all the file holds. An
    // archive without a file counts as length 0 and empties the view.
    CFile* pFile = ar.GetFile();
    ULONGLONG nLen = pFile ? pFile->GetLength() : 0;
    // Compared at 64 bits, before the cast to UINT below could cut a huge length down to a small
    // one.
    if (nLen > nMaxSize)
        AfxThrowArchiveException(CArchiveException::generic);
    ReadFromArchive(ar, static_cast<UINT>(nLen));
}

void CEditView::ReadFromArchive(CArchive& ar, UINT nLen) {
    std::vector<char> text(static_cast<size_t>(nLen) + 1);
    // The text is read in full before the control is touched, so a short read throws with the old
    // text still on screen.
    if (ar.Read(text.data(), nLen) != nLen)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    text[nLen] = '\0';
    // The new text replaces the old one; the shadow copy goes.
    delete[] m_pShadowBuffer;
    // Cleared by hand because a multi-line edit control sends no EN_CHANGE when its text is set as
    // a whole. For the same reason loading does not mark the document modified through
    // OnEditChange.
    m_pShadowBuffer = NULL;
    m_nShadowSize = 0;
    if (!::SetWindowTextA(m_hWnd, text.data()))
        AfxThrowMemoryException();
    ::SendMessageA(m_hWnd, EM_SETMODIFY, FALSE, 0);
    Invalidate();
}

void CEditView::WriteToArchive(CArchive& ar) {
    LPCTSTR lpsz = LockBuffer();
    // The length leaves out the terminating null, so only the text itself is written.
    ar.Write(lpsz, GetBufferLength());
    UnlockBuffer();
}

// Searches forward when bNext is set, else backward, and selects the match. It does not wrap
// around: with no match on that side it returns FALSE and leaves the selection alone.
BOOL CEditView::FindText(LPCTSTR lpszFind, BOOL bNext, BOOL bCase) {
    if (!lpszFind || !*lpszFind)
        return FALSE;
    // A private copy, because the search without case lowers the text in place and the shadow
    // buffer must stay as the control has it. Offsets found in the copy are used as positions in
    // the control.
    CString text(LockBuffer());
    UnlockBuffer();
    CString find(lpszFind);
    if (!bCase) {
        text.MakeLower();
        find.MakeLower();
    }
    DWORD dwStart = 0, dwEnd = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                   reinterpret_cast<LPARAM>(&dwEnd));
    int nFound = -1;
    // Forward starts at the selection's end, so the match selected last time is not found again.
    // Backward keeps the last match that ends at or before the selection's start: for "a" in
    // "aXaXa" with the selection at 4, the matches at 0 and 2 qualify, the one at 4 ends at 5 and
    // stops the loop, and 2 is selected.
    if (bNext) {
        // From the end of the selection on.
        const char* p = std::strstr(static_cast<LPCTSTR>(text) + dwEnd, find);
        if (p)
            nFound = static_cast<int>(p - static_cast<LPCTSTR>(text));
    } else {
        // The last one before the selection.
        for (const char* p = std::strstr(text, find);
             p && p - static_cast<LPCTSTR>(text) + find.GetLength() <= static_cast<int>(dwStart);
             p = std::strstr(p + 1, find))
            nFound = static_cast<int>(p - static_cast<LPCTSTR>(text));
    }
    if (nFound < 0)
        return FALSE;
    ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nFound),
                   static_cast<LPARAM>(nFound + find.GetLength()));
    ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
    return TRUE;
}

// ---- edit commands ------------------------------------------------------------------------------

void CEditView::OnUpdateNeedSel(CCmdUI* pCmdUI) {
    DWORD dwStart = 0, dwEnd = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                   reinterpret_cast<LPARAM>(&dwEnd));
    pCmdUI->Enable(dwStart != dwEnd);
}

void CEditView::OnUpdateNeedClip(CCmdUI* pCmdUI) {
    pCmdUI->Enable(::IsClipboardFormatAvailable(CF_TEXT));
}

void CEditView::OnUpdateNeedText(CCmdUI* pCmdUI) { pCmdUI->Enable(GetBufferLength() != 0); }

void CEditView::OnUpdateEditUndo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(::SendMessageA(m_hWnd, EM_CANUNDO, 0, 0) != 0);
}

// The edit commands just send the control its own message. A change they cause comes back as
// EN_CHANGE, and OnEditChange does the bookkeeping.
void CEditView::OnEditCut() { ::SendMessageA(m_hWnd, WM_CUT, 0, 0); }

void CEditView::OnEditCopy() { ::SendMessageA(m_hWnd, WM_COPY, 0, 0); }

void CEditView::OnEditPaste() { ::SendMessageA(m_hWnd, WM_PASTE, 0, 0); }

void CEditView::OnEditClear() { ::SendMessageA(m_hWnd, WM_CLEAR, 0, 0); }

void CEditView::OnEditUndo() { ::SendMessageA(m_hWnd, EM_UNDO, 0, 0); }

void CEditView::OnEditSelectAll() { ::SendMessageA(m_hWnd, EM_SETSEL, 0, -1); }

// ---- printing -----------------------------------------------------------------------------------

BOOL CEditView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CEditView::OnBeginPrinting(CDC* pDC, CPrintInfo*) {
    m_aPageStart.RemoveAll();
    m_aPageStart.Add(0);
    // The view's font, at the printer's size of the same face.
    HFONT hFont = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    // This is the control's own font, not a copy, so OnEndPrinting only forgets the handle and
    // must not delete it.
    m_hPrinterFont = hFont;
    if (hFont)
        pDC->SelectObject(CFont::FromHandle(hFont));
}

// Overrides the base class's answer on whether to continue, which without a page count would end
// the job after page 1.
void CEditView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    CCtrlView::OnPrepareDC(pDC, pInfo);
    if (!pInfo)
        return;
    // The job goes on while pages start inside the text.
    UINT nPage = pInfo->m_nCurPage;
    // OnPrint adds no entry after the last page. If page 2 reaches the end of the text, the table
    // has two entries and page 3 stops the job here.
    if (nPage == 0 || nPage > static_cast<UINT>(m_aPageStart.GetSize())) {
        pInfo->m_bContinuePrinting = FALSE;
        return;
    }
    UINT nIndex = m_aPageStart[nPage - 1];
    // The second condition lets an empty document print one blank page.
    pInfo->m_bContinuePrinting = nIndex < GetBufferLength() || (nPage == 1 && nIndex == 0);
}

void CEditView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    UINT nPage = pInfo->m_nCurPage;
    if (nPage == 0 || nPage > static_cast<UINT>(m_aPageStart.GetSize()))
        return;
    if (m_hPrinterFont)
        pDC->SelectObject(CFont::FromHandle(m_hPrinterFont));
    UINT nIndex = m_aPageStart[nPage - 1];
    // The start of the next page is added only when this is the last page known, so drawing an
    // earlier page again leaves the table as it is.
    nIndex = PrintInsideRect(pDC, pInfo->m_rectDraw, nIndex, GetBufferLength());
    // Where the next page starts.
    if (nPage == static_cast<UINT>(m_aPageStart.GetSize()) && nIndex < GetBufferLength())
        m_aPageStart.Add(nIndex);
}

void CEditView::OnEndPrinting(CDC*, CPrintInfo*) { m_hPrinterFont = NULL; }

// Draws lines from nIndexStart until the rectangle or the text runs out, and returns the index of
// the first character not printed. On return rectLayout.bottom is the lower edge of the last line
// drawn.
UINT CEditView::PrintInsideRect(CDC* pDC, RECT& rectLayout, UINT nIndexStart, UINT nIndexStop) {
    LPCTSTR lpszText = LockBuffer();
    UINT nLen = GetBufferLength();
    if (nIndexStop > nLen)
        nIndexStop = nLen;
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(pDC->GetSafeHdc(), &tm);
    int cyLine = tm.tmHeight + tm.tmExternalLeading;
    // Keeps y advancing if the metrics could not be read and the height stayed 0.
    if (cyLine <= 0)
        cyLine = 1;
    int y = rectLayout.top;
    UINT nIndex = nIndexStart;
    // Whole lines while they fit; each ends at CR LF (or LF).
    while (nIndex < nIndexStop && y + cyLine <= rectLayout.bottom) {
        // For "ab\r\ncd" from index 0, nEnd stops at 2, "ab" is drawn and the next line starts at
        // 4. An empty line draws nothing but still takes its height.
        UINT nEnd = nIndex;
        while (nEnd < nIndexStop && lpszText[nEnd] != '\r' && lpszText[nEnd] != '\n')
            ++nEnd;
        if (nEnd > nIndex)
            ::TextOutA(pDC->GetSafeHdc(), rectLayout.left, y, lpszText + nIndex,
                       static_cast<int>(nEnd - nIndex));
        y += cyLine;
        nIndex = nEnd;
        if (nIndex < nIndexStop && lpszText[nIndex] == '\r')
            ++nIndex;
        if (nIndex < nIndexStop && lpszText[nIndex] == '\n')
            ++nIndex;
    }
    UnlockBuffer();
    rectLayout.bottom = y;
    return nIndex;
}
