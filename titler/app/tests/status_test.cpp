// Status messages through the per-thread buffer into the main frame's status bar, the fatal close,
// the schema word of versioned bodies, and the window titles of documents.
#include <afxwin.h>
#include <windows.h>

#include <string>
#include <thread>

#include <kavlo/TempRoot.h>

#include "app/DOC_MANAGER.h"
#include "app/STATUS_BAR.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoSerializeSchema.h"
#include "app/TarsoStatus.h"
#include "app_kit.h"
#include "imaging/PIXARR.h"
#include "lang/ARCHIVE.h"
#include "lang/MEMFILE.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "render/KGEN_DOC.h"

namespace {

// The status functions take no window, yet their text lands in this frame's first pane, so each
// test gets its own frame before it sends a message.
class Status : public DocsTest {
protected:
    void SetUp() override {
        DocsTest::SetUp();
        frame = new TARSO_FRAME;
        ASSERT_TRUE(frame->Create(nullptr, "TitleVexa", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400)));
        // Clears what an earlier test may have left in this thread's buffer.
        StatusSetText("");
    }
    void TearDown() override {
        // There is no delete, because an MFC frame window frees itself once its window is
        // destroyed; the pointer must not be used after this.
        frame->DestroyWindow();
        // Messages left by the destruction are handled before the base fixture is taken down.
        plat::user::PumpUntilIdle();
        DocsTest::TearDown();
    }
    std::string Pane() const { return std::string(frame->GetStatusBar()->GetPaneText(0)); }
    TARSO_FRAME* frame = nullptr;
};

TEST_F(Status, ALongTextIsKeptTo2047AndShownTo80) {
    // Longer than both limits: the buffer keeps the first 2047 characters, and the pane shows the
    // first 80 of those.
    const std::string text(3000, 'm');
    StatusSetText(text.c_str());
    EXPECT_EQ(std::string(StatusBuffer()), text.substr(0, 2047));
    EXPECT_EQ(Pane(), text.substr(0, 80));
    StatusPrintf("%d letters", 12);
    EXPECT_EQ(Pane(), "12 letters");
}

TEST_F(Status, AWorkerThreadsMessageIsNotShown) {
    StatusSetText("from the window");
    std::string workerText;
    // The worker reads its own buffer, since the main thread cannot see it. workerText is read
    // only after join, so the two threads never touch it together.
    std::thread worker([&] {
        StatusSetText("from the worker");
        workerText = StatusBuffer();
    });
    worker.join();
    EXPECT_EQ(workerText, "from the worker");
    EXPECT_EQ(Pane(), "from the window");
    EXPECT_EQ(std::string(StatusBuffer()), "from the window");
    // In place of the pane, the worker's message leaves only this trace.
    EXPECT_EQ(Traces().back(), "Can't put out status message from thread\n");
}

TEST_F(Status, AStaleMessageGoesAtTheNextIdlePeriod) {
    StatusSetText("for a moment");
    // Marking alone removes nothing; the refresh empties both pane and buffer and takes the mark
    // away.
    StatusMarkStale();
    EXPECT_TRUE(StatusIsStale());
    StatusRefreshStale();
    EXPECT_EQ(Pane(), "");
    EXPECT_EQ(std::string(StatusBuffer()), "");
    EXPECT_FALSE(StatusIsStale());
    StatusMarkStale();
    StatusRefreshStale();
    EXPECT_EQ(Pane(), "") << "an empty message stays empty";
}

TEST_F(Status, AFatalExceptionWithoutTextClosesWithoutABox) {
    // Code 4 leaves the close state at 0 even though it has a text; code 5 below starts the close.
    TARSO_EXCEPTION harmless("internal", 4);
    harmless.HandleFatal();
    EXPECT_EQ(frame->GetCloseState(), 0);
    Boxes().clear();
    TARSO_EXCEPTION fatal("", 5);
    fatal.HandleFatal();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(frame->GetCloseState(), -1);
    MSG message{};
    // The close is posted, not carried out inside HandleFatal, so the frame is still alive here.
    // PM_REMOVE takes the message off the queue, so no later pump acts on it.
    ASSERT_TRUE(PeekMessage(&message, frame->m_hWnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(SC_CLOSE));
}

TEST_F(DocsTest, ASchemaAboveTheSupportedOneNamesTheClassAndALegacyDocumentReadsOne) {
    auto* doc = New<TARSO_DOC>(2);
    MEMFILE file;
    // Both little-endian words are 2, so the stored schema reads as 2 in each call below.
    file.Write("\x02\x00\x02\x00", 4);
    // Rewinds first, so each call sees the same bytes and only the object, the supported schema
    // and the document's build vary.
    auto read = [&](const CObject* object, int current) {
        file.SeekToBegin();
        ARCHIVE ar(doc, &file, CArchive::load, 512);
        const int schema = TarsoSerializeSchema(ar, object, current);
        ar.Close();
        return schema;
    };
    EXPECT_EQ(read(nullptr, 2), 2);
    PIXARR picture;
    Thrown thrown = Catch([&] { read(&picture, 1); });
    ASSERT_TRUE(thrown.tarso);
    EXPECT_EQ(thrown.code, 0);
    EXPECT_EQ(thrown.text, "This PIXARR was made by a newer version of the program (4.00, build 3) and cannot be read.");
    // Without an object there is no class to name, and the message speaks of the file.
    EXPECT_NE(Catch([&] { read(nullptr, 1); }).text.find("This file was made"), std::string::npos);
    // Build 0 marks a legacy document: the same bytes now give 1 instead of being refused,
    // although the stored word is still 2.
    doc->m_build = 0;
    EXPECT_EQ(read(nullptr, 1), 1);
}

TEST_F(DocsTest, TitlesShowTheNameTheMarkAndTheNumber) {
    auto* first = New<TARSO_DOC>(2);
    // Number 1 is left out of the title; from 2 on it is appended, as in "Macro.2".
    EXPECT_EQ(first->m_number, 1);
    EXPECT_EQ(first->GetTitle(), "Untitled - Macro");
    auto* second = New<TARSO_DOC>(2);
    EXPECT_EQ(second->GetTitle(), "Untitled - Macro.2");
    second->SetModified(TRUE);
    EXPECT_EQ(second->GetTitle(), "Untitled* - Macro.2");
    second->SetFileName("C:\\macros\\intro.mcr");
    EXPECT_EQ(second->GetTitle(), "intro.mcr* - Macro.2");
    // Titles and styles show the file name without its extension.
    auto* title = New<KGEN_DOC>(1);
    title->SetFileName("C:\\titles\\opening.vxt");
    // A title names its role in its channel (string 1613).
    EXPECT_EQ(title->GetTitle(), "opening - title");
    // A wanted number moves the others up.
    auto* wanted = New<TARSO_DOC>(2, 1);
    EXPECT_EQ(wanted->m_number, 1);
    // Making room renumbers open documents, so a title can change without its own document being
    // touched.
    EXPECT_EQ(first->m_number, 2);
    EXPECT_EQ(second->m_number, 3);
    EXPECT_EQ(first->GetTitle(), "Untitled - Macro.2");
    // Titles and styles cannot be saved from here; macros can.
    EXPECT_FALSE(title->CanSave());
    EXPECT_TRUE(first->CanSave());
}

}  // namespace

namespace {

// A text control drawn on the background its parent painted: the parent's colour shows between
// the letters, which are drawn in the control's own colour.
TEST_F(Status, ClearBackgroundTextLeavesTheParentsColour) {
    const COLORREF green = RGB(0, 128, 0);
    // The brush becomes the parent's class background, so it has to last until the parent window
    // is destroyed.
    HBRUSH brush = CreateSolidBrush(green);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, brush), "clear", WS_POPUP | WS_VISIBLE,
                                CRect(40, 40, 240, 100), nullptr, 0));
    HWND label = ::CreateWindowExA(0, "STATIC", "Clear text", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 160, 30,
                                   parent.m_hWnd, reinterpret_cast<HMENU>(4321), nullptr, nullptr);
    ASSERT_TRUE(label);
    STATIC_CLEAR_BGD text;
    text.m_textColor = RGB(255, 0, 0);
    // Finds the label by its child id, so 4321 must match the id given to CreateWindowExA.
    ASSERT_TRUE(text.Subclass(4321, &parent));
    // The label may already have been painted before it was subclassed, so parent and children are
    // erased and drawn again at once.
    parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    plat::user::PumpUntilIdle();
    RECT area;
    ::GetWindowRect(label, &area);
    // Only the label's rectangle is captured, so every pixel that is not green was drawn by the
    // control.
    const std::string path = kavlo::test::ScreenshotPath("titler_static_clear_background");
    ASSERT_TRUE(plat::display::SaveScreenshot(path, &area));
    auto shot = plat::display::LoadPng(path);
    ASSERT_TRUE(shot);
    int red = 0, other = 0;
    for (int y = 0; y < shot->Height(); y++)
        for (int x = 0; x < shot->Width(); x++) {
            // RGB() leaves the top byte 0, so it is masked off before comparing.
            const COLORREF c = shot->GetPixel(x, y) & 0xFFFFFF;
            if (c == green)
                continue;
            (GetRValue(c) > 128 && GetGValue(c) < 128 ? red : other)++;
        }
    EXPECT_GT(red, 20) << "the letters in the text colour";
    // Not required to be 0, because smoothed letter edges can mix red and green: a pixel of (128,
    // 64, 0) counts as other. A filled background would cover most of the 160 by 30 label and far
    // outnumber the letters.
    EXPECT_LT(other, red) << "no background of the control's own";
    // Detached first, so the text object no longer handles the label's messages when the parent
    // destroys it.
    text.UnsubclassWindow();
    parent.DestroyWindow();
    DeleteObject(brush);
}

}  // namespace
