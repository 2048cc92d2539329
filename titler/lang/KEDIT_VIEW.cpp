/*
 * Shows the macro text in an edit control with a fixed-pitch font, runs it and prints it page by
 * page. Typing reaches the control unless the net link is active, and edits mark the document
 * modified, while Undo is handed to the main frame. RunText compiles the whole text at once. For
 * printing, MeasurePrinter must run before pages are counted or drawn, because the later steps
 * share the line height, character width and lines per page it sets.
 */
#include "lang/KEDIT_VIEW.h"

#include <afxprint.h>
#include <afxres.h>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TARSO_FRAME.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KCompiler.h"
#include "lang/KStrings.h"
#include "lang/UNDOER.h"

IMPLEMENT_DYNCREATE(KEDIT_FRAME, CHILD_FRAME)

BEGIN_MESSAGE_MAP(KEDIT_FRAME, CHILD_FRAME)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

void KEDIT_FRAME::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) {
    CHILD_FRAME::OnMDIActivate(activate, activated, deactivated);
    // The edit control never undoes across an activation: Undo is the title designer's.
    if (activate)
        if (auto* view = dynamic_cast<KEDIT_VIEW*>(GetActiveView()))
            view->GetEditCtrl().EmptyUndoBuffer();
}

// The text goes to the command echo; the window's title isn't touched here.
void KEDIT_FRAME::SetCaption(const char* text) {
    if (text && *text)
        CHANNEL_MANAGER::EchoCommand(text, 0);
}

IMPLEMENT_DYNCREATE(KEDIT_VIEW, CEditView)

BEGIN_MESSAGE_MAP(KEDIT_VIEW, CEditView)
ON_WM_LBUTTONDOWN()
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_CONTROL_REFLECT_EX(EN_CHANGE, OnEditChange)
ON_UPDATE_COMMAND_UI(34130, OnUpdateLinePos)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(34003, OnUpdate34003)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

KEDIT_VIEW::KEDIT_VIEW() = default;
KEDIT_VIEW::~KEDIT_VIEW() = default;

void KEDIT_VIEW::OnInitialUpdate() {
    // A dialog unit is a quarter of the average character width, so 16 puts a stop at every 4
    // characters.
    SetTabStops(16);
    m_font.CreateFont(14, 0, 0, 0, 500, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FIXED_PITCH, "Fixedsys");
    // The control uses the font without owning it, so m_font has to live as long as the window
    // does.
    SetFont(&m_font);
    CEditView::OnInitialUpdate();
}

void KEDIT_VIEW::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
    if (activate)
        if (auto* doc = dynamic_cast<TARSO_DOC*>(GetDocument()))
            doc->SetActiveView(this);
    CEditView::OnActivateView(activate, activated, deactivated);
}

void KEDIT_VIEW::OnLButtonDown(UINT flags, CPoint point) {
    CEditView::OnLButtonDown(flags, point);
    // The parent gets the click after the control has handled it, with the point still in this
    // view's coordinates.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

// Typing holds the background work back for a moment.
void KEDIT_VIEW::OnChar(UINT ch, UINT repeat, UINT flags) {
    // With the link active the key is dropped before the control sees it; OnKeyDown and OnKeyUp do
    // the same.
    if (TARSO_APP::IsNetLinkActive())
        return;
    TARSO_APP::SetIdleDelay(TRUE);
    CEditView::OnChar(ch, repeat, flags);
}

void KEDIT_VIEW::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (TARSO_APP::IsNetLinkActive())
        return;
    TARSO_APP::SetIdleDelay(TRUE);
    CEditView::OnKeyDown(ch, repeat, flags);
}

void KEDIT_VIEW::OnKeyUp(UINT ch, UINT repeat, UINT flags) {
    if (TARSO_APP::IsNetLinkActive())
        return;
    TARSO_APP::SetIdleDelay(FALSE);
    CEditView::OnKeyUp(ch, repeat, flags);
}

BOOL KEDIT_VIEW::OnEditChange() {
    if (auto* doc = dynamic_cast<TARSO_DOC*>(GetDocument()))
        doc->SetModified(TRUE);
    // FALSE lets the parent window receive the notification too.
    return FALSE;
}

void KEDIT_VIEW::OnUpdateLinePos(CCmdUI* cmd) {
    CEdit& edit = GetEditCtrl();
    int start = 0, end = 0;
    edit.GetSel(start, end);
    const int line = edit.LineFromChar(end);
    const int column = end - edit.LineIndex(line);
    CString format, text;
    load_string(format, 2049);
    if (format.IsEmpty())
        format = "Ln %d, Col %d";
    text.Format(format, line + 1, column + 1);
    cmd->SetText(text);
    cmd->Enable(TRUE);
}

void KEDIT_VIEW::OnEditUndo() {
    if (TARSO_APP::IsNetLinkActive())
        return;
    if (TARSO_FRAME* main = GetMainFrame())
        main->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
}

void KEDIT_VIEW::OnUpdateEditUndo(CCmdUI* cmd) { TARSO_FRAME::UpdateUndo(cmd); }

void KEDIT_VIEW::OnUpdate34003(CCmdUI* cmd) { cmd->Enable(FALSE); }

void KEDIT_VIEW::InsertFromArchive(CArchive& ar) {
    CFile* file = ar.GetFile();
    const ULONGLONG n = file ? file->GetLength() : 0;
    if (GetBufferLength() + n + 2 > nMaxSize) {
        AfxMessageBox(AFX_IDP_FILE_TOO_LARGE);
        AfxThrowUserException();
    }
    CString text;
    char* buffer = text.GetBuffer(static_cast<int>(n) + 1);
    const UINT got = ar.Read(buffer, static_cast<UINT>(n));
    // The + 1 above makes room for this zero. The buffer is released before a short read is
    // reported, so the string is whole again when the exception leaves.
    buffer[got] = '\0';
    text.ReleaseBuffer(static_cast<int>(got));
    if (got < n)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    if (auto* doc = dynamic_cast<KEDIT_DOC*>(GetDocument()))
        doc->InsertText(text, FALSE, FALSE);
}

void KEDIT_VIEW::RunText() {
    CString text;
    GetWindowText(text);
    try {
        // A TARSO_EXCEPTION is reported and deleted here, as MFC exceptions caught by pointer must
        // be, and the switch to another document below is skipped.
        compile_command_text(text, 2);
    } catch (TARSO_EXCEPTION* e) {
        TARSO_APP::HandleCommandException(e);
        e->Delete();
        return;
    }
    GetDocManager()->ActivateDoc(-2, 1);
    if (TARSO_FRAME* main = GetMainFrame())
        main->PostIdleRefresh();
}

int KEDIT_VIEW::GoToLine(int line) {
    // A number below 1 answers 0 before the frame is brought forward.
    if (line < 1)
        return 0;
    if (CFrameWnd* frame = GetParentFrame())
        frame->ActivateFrame();
    GetEditCtrl().SetSel(line - 1, line - 1);
    return 1;
}

int KEDIT_VIEW::GetCaretPos() {
    int start = 0, end = 0;
    GetEditCtrl().GetSel(start, end);
    return end;
}

// ---- printing ----

void KEDIT_VIEW::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    if (dc && dc->IsPrinting()) {
        // Printing bypasses the base class, so that positions in OnPrint and PrintPage are printer
        // pixels counted from the top left corner.
        dc->SetMapMode(MM_TEXT);
        dc->SetViewportOrg(0, 0);
        return;
    }
    CEditView::OnPrepareDC(dc, info);
}

void KEDIT_VIEW::MeasurePrinter(CDC* dc) {
    CFont* old = dc->SelectObject(&m_font);
    TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    dc->SelectObject(old);
    m_lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    // The fallback of 16, like the 8 for the width, keeps later divisions and positions from
    // working with zero.
    if (m_lineHeight <= 0)
        m_lineHeight = 16;
    m_charWidth = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 8;
    m_linesPerPage = dc->GetDeviceCaps(VERTRES) / m_lineHeight;
    if (m_linesPerPage < 9)
        m_linesPerPage = 9;  // at least one line of text between the margins
}

void KEDIT_VIEW::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    MeasurePrinter(dc);
    CPrintDialog* dialog = info->m_pPD;
    if (dialog && (dialog->PrintRange() || dialog->PrintSelection())) {
        info->m_nCurPage = info->GetFromPage();
        info->SetMinPage(info->GetFromPage());
        info->SetMaxPage(info->GetToPage());
        return;
    }
    const int lines = GetEditCtrl().GetLineCount();
    // With TextLinesPerPage() at m_linesPerPage - 8 this rounds up: for 60 lines a page, 52 lines
    // of text give 103 / 52 = 1 page and 53 give 104 / 52 = 2.
    const int pages = (lines + m_linesPerPage - 9) / TextLinesPerPage();
    info->SetMinPage(1);
    info->SetMaxPage(pages > 0 ? pages : 1);
}

void KEDIT_VIEW::OnPrint(CDC* dc, CPrintInfo* info) {
    if (!m_lineHeight)
        MeasurePrinter(dc);
    CFont* old = dc->SelectObject(&m_font);
    CString header = GetDocument() ? GetDocument()->GetPathName() : CString();
    if (header.IsEmpty() && GetDocument())
        header = GetDocument()->GetTitle();
    CRect page = info->m_rectDraw;
    const int pageBottom = page.bottom;
    // Centring relies on the fixed pitch: 20 characters 8 wide on a page 4800 wide start at 2400 -
    // 80 = 2320.
    dc->TextOut((page.right - page.left) / 2 - header.GetLength() * m_charWidth / 2, page.top, header);
    page.top += m_lineHeight;
    page.bottom -= m_lineHeight;
    // Pages count from 1 in the print info and from 0 in PrintPage.
    PrintPage(dc, static_cast<int>(info->m_nCurPage) - 1);
    CString footer;
    footer.Format("%d", info->m_nCurPage);
    dc->TextOut((page.right - page.left) / 2 - footer.GetLength() * m_charWidth / 2, pageBottom - m_lineHeight,
                footer);
    dc->SelectObject(old);
}

void KEDIT_VIEW::PrintPage(CDC* dc, int page) {
    dc->SetMapMode(MM_TEXT);
    CEdit& edit = GetEditCtrl();
    const int count = edit.GetLineCount();
    const int perPage = TextLinesPerPage();
    int line = page * perPage;
    // As many characters as fit across the page, but never more than the line buffer holds.
    char buffer[260];
    int across = dc->GetDeviceCaps(HORZRES) / (m_charWidth > 0 ? m_charWidth : 8);
    // One byte stays free for the zero, since GetLine doesn't add one: at most 259 characters are
    // read, and a longer line is cut.
    if (across > static_cast<int>(sizeof buffer) - 1)
        across = static_cast<int>(sizeof buffer) - 1;
    for (int drawn = 0; drawn < perPage && line < count; drawn++, line++) {
        const int n = edit.GetLine(line, buffer, across);
        buffer[n] = '\0';
        dc->TextOut(8 * m_charWidth, 4 * m_lineHeight + drawn * m_lineHeight, buffer, n);
    }
}
