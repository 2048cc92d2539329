// Views: a scroll view over a drawing larger than its window, a form view made from a dialog
// template, and an edit view whose text is its document's file.
#include <fstream>
#include <iterator>

#include "afxprint.h"
#include "frame_kit.h"

using namespace frametest;

namespace {

// Tests views inside real frame windows: MakeFrame gets a view's runtime class and a document, and
// the test then drives the result with messages or injected input. Effects are read from outside
// the view where possible, as screen pixels, control text, file bytes or recorded print jobs.
// PlainDoc serves the views that keep no data in their document, while TextDoc passes its file
// through to its edit view. The fixtures build on FrameTest, whose setup must succeed before they
// make a frame.
class PlainDoc : public CDocument {
    DECLARE_DYNCREATE(PlainDoc)
};
IMPLEMENT_DYNCREATE(PlainDoc, CDocument)

// ---- scroll view --------------------------------------------------------------------------------

class DrawingView : public CScrollView {
    DECLARE_DYNCREATE(DrawingView)
public:
    // The sizes are set before the base call so that the first update already knows the extent of
    // the drawing.
    void OnInitialUpdate() override {
        SetScrollSizes(MM_TEXT, CSize(1000, 800));
        CScrollView::OnInitialUpdate();
    }
    // Draws in the drawing's coordinates and ignores the scroll position, which OnPrepareDC puts
    // into the DC. The red 20 by 20 square at (500, 400) is the landmark that the scrolling test
    // looks for.
    void OnDraw(CDC* pDC) override {
        pDC->FillSolidRect(CRect(0, 0, 1000, 800), RGB(0, 0, 255));
        pDC->FillSolidRect(CRect(500, 400, 520, 420), RGB(255, 0, 0));
    }
};
// Supplies the runtime class through which the framework creates the view by name of class, using
// its default constructor.
IMPLEMENT_DYNCREATE(DrawingView, CScrollView)

class ScrollViewTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the frame would be built on a failed setup.
        if (HasFatalFailure())
            return;
        m_pFrame = MakeFrame(RUNTIME_CLASS(DrawingView), new PlainDoc, CRect(0, 0, 400, 300));
        ASSERT_NE(m_pFrame, nullptr);
        m_pView = static_cast<DrawingView*>(m_pFrame->GetActiveView());
        ASSERT_NE(m_pView, nullptr);
    }
    // Screen point of a point in the view's client area.
    POINT At(int x, int y) {
        // ClientToScreen converts the point in place.
        POINT pt{x, y};
        m_pView->ClientToScreen(&pt);
        return pt;
    }
    CFrameWnd* m_pFrame = nullptr;
    DrawingView* m_pView = nullptr;
};

TEST_F(ScrollViewTest, BarsAppearForADrawingLargerThanTheWindow) {
    EXPECT_EQ(m_pView->GetTotalSize(), CSize(1000, 800));
    EXPECT_TRUE(m_pView->GetStyle() & WS_HSCROLL);
    EXPECT_TRUE(m_pView->GetStyle() & WS_VSCROLL);
    EXPECT_EQ(m_pView->GetScrollPosition(), CPoint(0, 0));
    CRect rcClient;
    m_pView->GetClientRect(&rcClient);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(m_pView->GetScrollInfo(SB_VERT, &si));
    // The scroll range is inclusive, so 800 rows run from 0 to 799. With the page equal to the
    // client height, the thumb shows how much of the drawing is visible.
    EXPECT_EQ(si.nMax, 799);
    EXPECT_EQ(static_cast<int>(si.nPage), rcClient.Height());
}

TEST_F(ScrollViewTest, ScrollingMovesTheDrawing) {
    m_pView->ScrollToPosition(CPoint(500, 400));
    EXPECT_EQ(m_pView->GetScrollPosition(), CPoint(500, 400));
    // Paints the scrolled contents now, before the pixels are read from the screen.
    m_pView->UpdateWindow();
    Pump();
    // The scroll position is the drawing point at the client origin. Client (5, 5) therefore shows
    // (505, 405), inside the red square, and (30, 30) shows (530, 430), which is blue.
    EXPECT_EQ(ScreenPixel(At(5, 5)), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(At(30, 30)), RGB(0, 0, 255));
    // The DC of the view draws in the drawing's coordinates.
    CClientDC dc(m_pView);
    // A client DC starts without the scroll offset. OnPrepareDC moves the viewport origin by minus
    // the scroll position, so drawing point (500, 400) lands on client (0, 0).
    m_pView->OnPrepareDC(&dc);
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(-500, -400));

    // Past the end: the last position.
    CRect rcClient;
    m_pView->GetClientRect(&rcClient);
    m_pView->ScrollToPosition(CPoint(5000, 5000));
    // The position is limited so that the far edge of the drawing meets the edge of the client
    // area, in each direction separately.
    EXPECT_EQ(m_pView->GetScrollPosition(),
              CPoint(1000 - rcClient.Width(), 800 - rcClient.Height()));
}

TEST_F(ScrollViewTest, ScrollMessagesStepByLinesAndPages) {
    // A page is a tenth of the drawing, a line a tenth of a page.
    m_pView->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // With a height of 800 a page is 80 and a line is 8, so the position goes to 8 and then, after
    // a page down, to 88.
    EXPECT_EQ(m_pView->GetScrollPosition(), CPoint(0, 8));
    m_pView->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_EQ(m_pView->GetScrollPosition(), CPoint(0, 88));
    // Thumb tracking carries the new position in the high word, so 300 is a place to go to and not
    // a step. The vertical position stays at 88.
    m_pView->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), 0);
    EXPECT_EQ(m_pView->GetScrollPosition(), CPoint(300, 88));
    m_pView->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(m_pView->GetScrollPosition(), CPoint(300, 0));
    // The wheel scrolls three lines a notch.
    CPoint pt = At(10, 10);
    // The notch count sits in the high word as a signed value, and a negative one scrolls down: 3
    // lines of 8 give 24. Wheel messages carry screen coordinates, hence the converted point.
    m_pView->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                         MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(m_pView->GetScrollPosition(), CPoint(300, 24));
}

TEST_F(ScrollViewTest, WindowLargerThanTheDrawingNeedsNoBars) {
    // Scrolls away first, so that the later check for (0, 0) shows the position being reset and
    // not just left alone.
    m_pView->ScrollToPosition(CPoint(200, 100));
    m_pView->SetScrollSizes(MM_TEXT, CSize(100, 80));
    EXPECT_FALSE(m_pView->GetStyle() & WS_HSCROLL);
    EXPECT_FALSE(m_pView->GetStyle() & WS_VSCROLL);
    EXPECT_EQ(m_pView->GetScrollPosition(), CPoint(0, 0));
    // The frame can be fitted to the drawing.
    m_pView->ResizeParentToFit(FALSE);
    CRect rcClient;
    m_pView->GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.Size(), CSize(100, 80));
}

// ---- form view ----------------------------------------------------------------------------------

class NameForm : public CFormView {
    DECLARE_DYNCREATE(NameForm)
public:
    // The template named here supplies the controls. The constructor takes no arguments because
    // dynamic creation passes none.
    NameForm() : CFormView(IDD_FRAME_FORM) {}
    CString m_strName = "Alice";
    int m_nCount = 3;
    // One function serves both directions: UpdateData(FALSE) copies members into controls, and
    // UpdateData(TRUE) reads them back, converting the count's text to an int. A new control needs
    // its line here to take part in either.
    void DoDataExchange(CDataExchange* pDX) override {
        CFormView::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_FRAME_NAME, m_strName);
        DDX_Text(pDX, IDC_FRAME_COUNT, m_nCount);
    }
    afx_msg void OnPush() { Note("form:push"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(NameForm, CFormView)
BEGIN_MESSAGE_MAP(NameForm, CFormView)
    ON_BN_CLICKED(IDC_FRAME_PUSH, OnPush)
END_MESSAGE_MAP()

TEST_F(FrameTest, FormViewIsMadeFromItsTemplate) {
    CDocument* pDoc = new PlainDoc;
    CFrameWnd* pFrame = MakeFrame(RUNTIME_CLASS(NameForm), pDoc, CRect(0, 0, 500, 400));
    ASSERT_NE(pFrame, nullptr);
    // Gives null if the active view is of another class, which the assertion below then catches.
    auto* pForm = DYNAMIC_DOWNCAST(NameForm, pFrame->GetActiveView());
    ASSERT_NE(pForm, nullptr);
    // The frame finds the view that fills its client area by this identifier.
    EXPECT_EQ(pForm->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(pForm->GetDocument(), pDoc);
    CWnd* pName = pForm->GetDlgItem(IDC_FRAME_NAME);
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(pName->GetParent(), pForm);
    // The initial update put the members into the controls; the template's size is the drawing.
    EXPECT_EQ(TextOf(pName->m_hWnd), "Alice");
    EXPECT_EQ(TextOf(pForm->GetDlgItem(IDC_FRAME_COUNT)->m_hWnd), "3");
    EXPECT_GT(pForm->GetTotalSize().cx, 0);

    // Typing goes back into the members.
    pName->SetFocus();
    ::SendMessageA(pName->m_hWnd, EM_SETSEL, 0, -1);
    // The whole text was selected just before, so the typed characters replace "Alice" instead of
    // being added to it.
    plat::user::InjectText("Bob");
    Pump();
    // Returns FALSE when a control's text cannot be converted, which would leave the later member
    // check meaningless.
    ASSERT_TRUE(pForm->UpdateData(TRUE));
    EXPECT_EQ(std::string(pForm->m_strName), "Bob");

    // Tab moves through the controls as in a dialog; a button's click reaches the form.
    plat::user::InjectKeyPress(VK_TAB);
    Pump();
    EXPECT_EQ(::GetFocus(), pForm->GetDlgItem(IDC_FRAME_COUNT)->m_hWnd);
    CRect rc;
    pForm->GetDlgItem(IDC_FRAME_PUSH)->GetWindowRect(&rc);
    // GetWindowRect answers in screen coordinates, which is what the injected click takes.
    POINT pt = CentreOf(rc);
    plat::user::InjectClick(pt.x, pt.y);
    Pump();
    // Comparing the whole log also shows that one click gave one notification and that nothing
    // else was noted.
    EXPECT_EQ(Log(), std::vector<std::string>{"form:push"});
    pFrame->DestroyWindow();
}

// ---- edit view ----------------------------------------------------------------------------------

class TextDoc : public CDocument {
    DECLARE_DYNCREATE(TextDoc)
public:
    // Answers the first attached view, or null if there is none. The cast relies on this document
    // being paired with an edit view.
    CEditView* View() {
        POSITION pos = GetFirstViewPosition();
        return pos ? static_cast<CEditView*>(GetNextView(pos)) : nullptr;
    }
    // Storing and loading both go through SerializeRaw, and the archive's direction decides which
    // happens. The raw form has no length prefix, so the file holds just the text. A view must be
    // attached before the document is saved or opened.
    void Serialize(CArchive& ar) override { View()->SerializeRaw(ar); }
};
IMPLEMENT_DYNCREATE(TextDoc, CDocument)

class EditViewTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pDoc = new TextDoc;
        m_pFrame = MakeFrame(RUNTIME_CLASS(CEditView), m_pDoc, CRect(0, 0, 500, 400));
        ASSERT_NE(m_pFrame, nullptr);
        m_pView = m_pDoc->View();
        ASSERT_NE(m_pView, nullptr);
        // The host's path to the file that the tests open as C:\text.txt, so its bytes can be read
        // or written without going through the document.
        m_strPath = root_.Linux("drive_c/text.txt");
    }
    // Sent to the frame, as a menu choice would be, so the command also has to be routed to the
    // active view.
    void Command(UINT nID) { m_pFrame->SendMessage(WM_COMMAND, nID); }
    std::string FileBytes() {
        std::ifstream in(m_strPath, std::ios::binary);
        // Stream buffer iterators skip no whitespace, so line ends are compared byte for byte.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Text() { return TextOf(m_pView->m_hWnd); }

    TextDoc* m_pDoc = nullptr;
    CFrameWnd* m_pFrame = nullptr;
    CEditView* m_pView = nullptr;
    std::string m_strPath;
};

TEST_F(EditViewTest, TextRoundTripsThroughTheDocumentsFile) {
    EXPECT_TRUE(m_pView->GetStyle() & ES_MULTILINE);
    m_pView->SetWindowText("first line\r\nsecond line");
    ASSERT_TRUE(m_pDoc->OnSaveDocument("C:\\text.txt"));
    EXPECT_EQ(FileBytes(), "first line\r\nsecond line");

    // Replaces the text so that the next check can only pass if opening really loads the file.
    m_pView->SetWindowText("changed");
    ASSERT_TRUE(m_pDoc->OnOpenDocument("C:\\text.txt"));
    EXPECT_EQ(Text(), "first line\r\nsecond line");
    // The line end counts as two characters and the terminator is left out: 10 + 2 + 11 = 23.
    EXPECT_EQ(m_pView->GetBufferLength(), 23u);
    EXPECT_STREQ(m_pView->LockBuffer(), "first line\r\nsecond line");
    // Ends the access begun by LockBuffer; the pointer it gave must not be used after this.
    m_pView->UnlockBuffer();
}

TEST_F(EditViewTest, TypingMarksTheDocumentModified) {
    // Cleared first, so a set flag at the end can only come from the typing.
    m_pDoc->SetModifiedFlag(FALSE);
    m_pView->SetFocus();
    plat::user::InjectText("abc");
    Pump();
    EXPECT_EQ(Text(), "abc");
    EXPECT_TRUE(m_pDoc->IsModified());
}

TEST_F(EditViewTest, AFileLargerThanTheViewHoldsIsRefused) {
    {
        // The inner scope closes the stream, so the whole file is on disk before the document
        // opens it.
        std::ofstream out(m_strPath, std::ios::binary);
        // One character above the limit is the smallest size that has to be refused.
        std::string big(CEditView::nMaxSize + 1, 'x');
        out << big;
    }
    m_pView->SetWindowText("kept");
    // Must exist before the open call, which reports the refusal in a message box that would
    // otherwise wait for a user.
    BoxAnswers answers({IDOK});
    EXPECT_FALSE(m_pDoc->OnOpenDocument("C:\\text.txt"));
    EXPECT_EQ(answers.Texts().size(), 1u);
    // A refused file leaves the earlier text in place.
    EXPECT_EQ(Text(), "kept");
}

TEST_F(EditViewTest, EditCommandsWorkOnTheSelection) {
    m_pView->SetWindowText("hello world");
    m_pView->SetFocus();
    CCmdUI* unused = nullptr;
    (void)unused;
    // Nothing selected: cut and copy are greyed.
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenuA(hMenu, MF_STRING, ID_EDIT_COPY, "Copy");
    ::AppendMenuA(hMenu, MF_STRING, ID_EDIT_SELECT_ALL, "Select all");
    ::SendMessageA(m_pView->m_hWnd, EM_SETSEL, 0, 0);
    // Makes the frame update the items as if the menu were about to open, so their states can be
    // read without showing it.
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    EXPECT_TRUE(::GetMenuState(hMenu, ID_EDIT_COPY, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(hMenu, ID_EDIT_SELECT_ALL, MF_BYCOMMAND) & MF_GRAYED);
    ::DestroyMenu(hMenu);

    Command(ID_EDIT_SELECT_ALL);
    Command(ID_EDIT_CUT);
    // The cut text is now only on the clipboard, so the paste that follows shows both halves of
    // the transfer.
    EXPECT_EQ(Text(), "");
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(Text(), "hello world");
    // Finding selects the match.
    ::SendMessageA(m_pView->m_hWnd, EM_SETSEL, 0, 0);
    // The arguments after the text are the direction, forward here, and whether case must match.
    // The caret was put at 0 so that the match lies ahead of it.
    EXPECT_TRUE(m_pView->FindText("WORLD", TRUE, FALSE));
    CString sel;
    m_pView->GetSelectedText(sel);
    // The selection is the text as it stands in the view, in lower case, and not the search
    // string.
    EXPECT_EQ(std::string(sel), "world");
    EXPECT_FALSE(m_pView->FindText("WORLD", TRUE, TRUE));
}

// ---- printing -----------------------------------------------------------------------------------

// Three pages, each a square of its own colour.
class PagesView : public CView {
    DECLARE_DYNCREATE(PagesView)
public:
    // Pages count from 1, so page 2 takes index 1, green. OnPrint and the test both use this
    // function, so they agree on the expected colour.
    static COLORREF PageColor(UINT nPage) {
        static const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
        return colors[(nPage - 1) % 3];
    }
    int m_nBegins = 0;
    int m_nEnds = 0;
    std::vector<UINT> m_pages;
    void OnDraw(CDC*) override {}
    // The page limit is set before DoPreparePrinting because the print dialog shows it. A FALSE
    // result, as after a cancel, ends the job before any page is drawn.
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        pInfo->SetMaxPage(3);
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC* pDC, CPrintInfo*) override {
        EXPECT_TRUE(pDC->IsPrinting());
        ++m_nBegins;
    }
    // Called once for each page, with the current page in pInfo. The list keeps the order of the
    // calls, so a repeated or skipped page would show.
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        m_pages.push_back(pInfo->m_nCurPage);
        pDC->FillSolidRect(CRect(10, 10, 50, 50), PageColor(pInfo->m_nCurPage));
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { ++m_nEnds; }
};
IMPLEMENT_DYNCREATE(PagesView, CView)

class PrintTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure())
            return;
        // Recorded jobs are kept outside the fixture, so the counts below need an empty list to
        // start from.
        plat::mfc::ClearRecordedPrintJobs();
        m_pDoc = new PlainDoc;
        m_pDoc->SetTitle("Pages");
        m_pFrame = MakeFrame(RUNTIME_CLASS(PagesView), m_pDoc, CRect(0, 0, 300, 200));
        ASSERT_NE(m_pFrame, nullptr);
        m_pView = static_cast<PagesView*>(m_pFrame->GetActiveView());
    }
    void TearDown() override {
        // The answerer also outlives the test unless removed, and would go on answering dialogs in
        // later ones.
        plat::mfc::SetPrintDialogAnswerer(nullptr);
        plat::mfc::ClearRecordedPrintJobs();
        FrameTest::TearDown();
    }
    CDocument* m_pDoc = nullptr;
    CFrameWnd* m_pFrame = nullptr;
    PagesView* m_pView = nullptr;
};

TEST_F(PrintTest, FilePrintDrawsTheChosenPagesOnTheRecordingPrinter) {
    PRINTDLG seen = {};
    int nAsked = 0;
    // Stands in for the user at the print dialog. It copies the dialog's data for the checks below
    // and refers to locals of this test, so it must not be called after they are gone.
    plat::mfc::SetPrintDialogAnswerer([&](const PRINTDLG& pd) {
        seen = pd;
        ++nAsked;
        plat::mfc::PrintDialogAnswer answer;
        answer.fromPage = 2;
        answer.toPage = 3;
        return answer;
    });
    m_pFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(seen.nMinPage, 1);
    EXPECT_EQ(seen.nMaxPage, 3);
    // The answer limits the run to pages 2 to 3, although the view offers 1 to 3.
    EXPECT_EQ(m_pView->m_pages, (std::vector<UINT>{2, 3}));
    EXPECT_EQ(m_pView->m_nBegins, 1);
    EXPECT_EQ(m_pView->m_nEnds, 1);
    auto jobs = plat::mfc::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, "Pages");
    EXPECT_TRUE(jobs[0].completed);
    EXPECT_FALSE(jobs[0].preview);
    ASSERT_EQ(jobs[0].pages.size(), 2u);
    for (const plat::mfc::PrintedPage& page : jobs[0].pages) {
        SCOPED_TRACE(page.page);
        // (30, 30) lies inside the square drawn from 10 to 50, and (60, 60) outside it. A page
        // that kept the previous one's drawing or got the wrong number would fail here.
        EXPECT_EQ(page.Color(30, 30), PagesView::PageColor(page.page));
        EXPECT_EQ(page.Color(60, 60), RGB(255, 255, 255));  // each page starts white
    }
    EXPECT_EQ(jobs[0].pages[0].page, 2u);

    // Cancelled in the dialog: nothing is printed.
    plat::mfc::SetPrintDialogAnswerer([](const PRINTDLG&) {
        plat::mfc::PrintDialogAnswer answer;
        answer.result = IDCANCEL;
        return answer;
    });
    // Emptied so that the list shows only what happens from here on.
    m_pView->m_pages.clear();
    m_pFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_TRUE(m_pView->m_pages.empty());
    EXPECT_EQ(plat::mfc::RecordedPrintJobs().size(), 1u);

    // Printing directly asks nobody (the cancelling answerer stays) and prints every page.
    m_pFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    // The cancelled run added nothing to the list, so it holds the pages of this job alone.
    EXPECT_EQ(m_pView->m_pages, (std::vector<UINT>{1, 2, 3}));
    jobs = plat::mfc::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].pages.size(), 3u);
}

}  // namespace
