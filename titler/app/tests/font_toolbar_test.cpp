// The font toolbar in a frame of its own: it shows the style's font, sends only what changed,
// shows a face that is not installed as its substitute, spins from the whole part of the size,
// applies a size left with Tab at the next update, and waits while a title renders. Under the
// display, a face is chosen from the list, a size typed and spun, and bold toggled by injected
// input; the screenshot is saved.
#include <afxwin.h>
#include <afxext.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include <kavlo/TempRoot.h>

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/FONT_TOOLBAR.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_APP.h"
#include "controls_kit.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "scene/FONT.h"
#include "scene/FONT_NAME_LIST.h"

namespace {

// The frame's side of the bar: bold and italic toggle the style's font.
class BarFrame : public CFrameWnd {
public:
    FONT_TOOLBAR bar;

protected:
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (code == CN_COMMAND && (id == CMD_BOLD || id == CMD_ITALIC)) {
            if (!info)
                if (STYLE_DOC* style = GetStyleDoc()) {
                    FONT* font = style->GetFont();
                    if (id == CMD_BOLD)
                        style->SetBold(!font->m_bold);
                    else
                        style->SetItalic(!font->m_italic);
                }
            return TRUE;
        }
        return CFrameWnd::OnCmdMsg(id, code, extra, info);
    }
};

class FontToolbar : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE));
        SetCurrentKgenDoc(doc);
        UseFont("DejaVu Sans", 3);
        frame = new BarFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Fonts", WS_OVERLAPPEDWINDOW, CRect(20, 20, 620, 200)));
        ASSERT_TRUE(frame->bar.Create(frame));
        host.ShowWindow(SW_HIDE);
        frame->ShowWindow(SW_SHOW);
        frame->SetForegroundWindow();
        frame->RecalcLayout();
        plat::user::PumpUntilIdle();
        Update();
    }
    void TearDown() override {
        if (frame)
            frame->DestroyWindow();
        frame = nullptr;
        plat::user::PumpUntilIdle();
        ControlsTest::TearDown();
    }
    // Sizes are canvas units, snapped to a ten-thousandth of the canvas height (6 here) and at
    // most twice that height; the sizes used are on the grid.
    void UseFont(const char* face, double size) {
        KVAL made = Evaluate(std::string("font typeface=\"") + face + "\" size=" + std::to_string(size));
        KPTR<FONT> font = dynamic_cast<FONT*>(k_object(&made));
        ASSERT_TRUE(font);
        GetStyleDoc(1)->SetStyle(font, GetStyleDoc()->GetLook());
    }
    void Update() { frame->bar.OnUpdateCmdUI(frame, FALSE); }
    FONT* StyleFont() { return GetStyleDoc()->GetFont(); }
    std::string FaceShown() {
        CString text;
        frame->bar.GetFaceList().GetWindowText(text);
        return static_cast<const char*>(text);
    }
    std::string SizeShown() {
        CString text;
        frame->bar.GetSizeField().GetWindowText(text);
        return static_cast<const char*>(text);
    }
    // A notification of the bar's own controls, as the controls send it.
    void Notify(int id, int code) {
        frame->bar.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                               reinterpret_cast<LPARAM>(frame->bar.GetDlgItem(id)->m_hWnd));
    }
    void Spin(int delta) {
        NMUPDOWN step{};
        step.hdr.hwndFrom = frame->bar.GetSpin().m_hWnd;
        step.hdr.idFrom = IDC_SIZE_SPIN;
        step.hdr.code = UDN_DELTAPOS;
        step.iDelta = delta;
        frame->bar.SendMessage(WM_NOTIFY, IDC_SIZE_SPIN, reinterpret_cast<LPARAM>(&step));
    }

    KGEN_DOC* doc = nullptr;
    BarFrame* frame = nullptr;
};

TEST_F(FontToolbar, ShowsTheStyleAndSendsOnlyChanges) {
    EXPECT_EQ(FaceShown(), "DejaVu Sans");
    EXPECT_EQ(SizeShown(), "3.");
    EXPECT_EQ(frame->bar.GetStyleFont(), StyleFont());
    FONT* before = StyleFont();
    frame->bar.ApplyFont("DejaVu Sans", 3);
    EXPECT_EQ(StyleFont(), before);
    frame->bar.ApplyFont("", 0);
    EXPECT_EQ(StyleFont(), before);
    // Only the face changes; the size stays.
    frame->bar.ApplyFont("DejaVu Serif", 3);
    EXPECT_NE(StyleFont(), before);
    EXPECT_EQ(StyleFont()->m_typeface, "DejaVu Serif");
    EXPECT_NEAR(StyleFont()->m_size, 3, 1e-9);
    EXPECT_EQ(FaceShown(), "DejaVu Serif");
}

TEST_F(FontToolbar, FaceNotInstalledShowsItsSubstitute) {
    ASSERT_TRUE(FONT_NAME_LIST(1).Find("Arial"));
    UseFont("No Such Face", 3);
    Update();
    EXPECT_EQ(frame->bar.GetFace(), "No Such Face");
    EXPECT_EQ(FaceShown(), "Arial");
    EXPECT_EQ(frame->bar.GetFaceList().m_currentText, "Arial");
}

TEST_F(FontToolbar, SpinStepsFromTheWholePart) {
    UseFont("DejaVu Sans", 2.7);
    Update();
    ASSERT_NEAR(frame->bar.GetCurrentSize(), 2.7, 1e-9);
    Spin(1);
    EXPECT_NEAR(StyleFont()->m_size, 3, 1e-9);
    EXPECT_EQ(SizeShown(), "3.");
    // The size shown is snapped (3 may read as 2.9999999999999996): its whole part is still 3.
    Spin(-1);
    EXPECT_NEAR(StyleFont()->m_size, 2, 0.001);
}

TEST_F(FontToolbar, SizeLeftWithTabAppliesAtTheNextUpdate) {
    frame->bar.GetSizeField().SetWindowText("4.2");
    Notify(IDC_SIZE_FIELD, EN_KILLFOCUS);
    EXPECT_NEAR(StyleFont()->m_size, 3, 1e-9);
    Update();
    EXPECT_NEAR(StyleFont()->m_size, 4.2, 1e-9);
    EXPECT_EQ(SizeShown(), "4.2");
    // Only once.
    FONT* after = StyleFont();
    Update();
    EXPECT_EQ(StyleFont(), after);
}

// A document that still renders in idle time.
class BusyDoc : public TARSO_DOC {
public:
    BOOL NeedsIdle() override { return busy; }
    BOOL busy = TRUE;
};

TEST_F(FontToolbar, FollowsTheStyleOnceRenderingIsDone) {
    auto* docTemplate = new DOC_TEMPLATE(500, RUNTIME_CLASS(TARSO_DOC), nullptr, nullptr, 7, 0, 0, "\nBusy\n");
    BusyDoc busy;
    docTemplate->AddDocument(&busy);
    UseFont("DejaVu Serif", 1.5);
    Update();
    EXPECT_EQ(FaceShown(), "DejaVu Sans");
    busy.busy = FALSE;
    Update();
    EXPECT_EQ(FaceShown(), "DejaVu Serif");
    EXPECT_EQ(SizeShown(), "1.5");
    docTemplate->RemoveDocument(&busy);
}

// The application's message loop: the windows from the target up to the frame see each message
// first (the bar's controls take the dialog keys there).
void PumpAsTheProgram(HWND frame) {
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (CWnd::WalkPreTranslateTree(frame, &m))
            continue;
        ::TranslateMessage(&m);
        ::DispatchMessageA(&m);
    }
}

// Under the display: the face picked from the dropped list with the keyboard, a size typed and
// left with Tab, spun up with the mouse, and bold toggled from its button.
TEST_F(FontToolbar, InjectedInputChangesTheStyle) {
    FACE_COMBO& faces = frame->bar.GetFaceList();
    const int serif = faces.FindStringExact(-1, "DejaVu Serif");
    const int sans = faces.FindStringExact(-1, "DejaVu Sans");
    ASSERT_GE(serif, 0);
    ASSERT_GE(sans, 0);
    CRect r;
    faces.GetWindowRect(&r);
    // A click drops the list and Escape closes it again; the arrows then step the selection.
    plat::user::InjectClick(r.left + 10, r.top + 8);  // the window reaches down over the dropped list
    PumpAsTheProgram(frame->m_hWnd);
    plat::user::InjectKeyPress(VK_ESCAPE);
    PumpAsTheProgram(frame->m_hWnd);
    EXPECT_EQ(::GetFocus(), faces.m_hWnd);
    for (int i = sans; i < serif; i++) {
        plat::user::InjectKeyPress(VK_DOWN);
        PumpAsTheProgram(frame->m_hWnd);
    }
    plat::user::InjectKeyPress(VK_RETURN);
    PumpAsTheProgram(frame->m_hWnd);
    EXPECT_EQ(StyleFont()->m_typeface, "DejaVu Serif");

    NUM_EDIT& size = frame->bar.GetSizeField();
    size.GetWindowRect(&r);
    plat::user::InjectDoubleClick(r.left + 5, r.top + r.Height() / 2);
    PumpAsTheProgram(frame->m_hWnd);
    size.SetSel(0, -1);
    plat::user::InjectText("2.4");
    PumpAsTheProgram(frame->m_hWnd);
    EXPECT_EQ(SizeShown(), "2.4");
    EXPECT_EQ(::GetFocus(), size.m_hWnd);
    plat::user::InjectKeyPress(VK_TAB);
    PumpAsTheProgram(frame->m_hWnd);
    EXPECT_NE(::GetFocus(), size.m_hWnd);
    Update();
    EXPECT_NEAR(StyleFont()->m_size, 2.4, 1e-9);

    frame->bar.GetSpin().GetWindowRect(&r);
    plat::user::InjectClick(r.left + r.Width() / 2, r.top + 3);
    PumpAsTheProgram(frame->m_hWnd);
    EXPECT_NEAR(StyleFont()->m_size, 3, 1e-9);

    const int boldIndex = frame->bar.CommandToIndex(CMD_BOLD);
    frame->bar.GetItemRect(boldIndex, &r);
    frame->bar.ClientToScreen(&r);
    plat::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
    PumpAsTheProgram(frame->m_hWnd);
    Update();
    EXPECT_TRUE(StyleFont()->m_bold);
    EXPECT_TRUE(frame->bar.GetButtonStyle(boldIndex) & TBBS_CHECKED);

    CRect area;
    frame->bar.GetWindowRect(&area);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_font_toolbar"), &area));
}

}  // namespace
