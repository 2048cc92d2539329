// Idle work on the held clock: the switch, the typing delay, the one timer that counts, the render
// pass (the program title first and once), and the exception policy of codes 0 to 5.
#include "program_kit.h"

#include <algorithm>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/INSYNC.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "kavlo/HeldClock.h"
#include "lang/KFRAME.h"
#include "plat/Clock.h"
#include "lang/KStrings.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"
#include "scene/ROOT.h"

#include <afxext.h>

using namespace program_kit;

namespace {

class Idle : public ProgramTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    // Every open document's finished flag, in the document manager's order.
    std::string Finished() const {
        std::string s;
        DOC_ITERATOR docs(-1, 0, CHANNEL_ANY, FALSE, "");
        while (TARSO_DOC* doc = docs.Next())
            s += doc->m_renderingFinished ? '1' : '0';
        return s;
    }
    void ClearFinished() {
        DOC_ITERATOR docs(-1, 0, CHANNEL_ANY, FALSE, "");
        while (TARSO_DOC* doc = docs.Next())
            doc->m_renderingFinished = 0;
    }
    kavlo::test::HeldClock clock;
};

TEST_F(Idle, OffAndDelayedIdleDoesNoWork) {
    EXPECT_EQ(Run("set_idle on=0"), "");
    ClearFinished();
    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_TRUE(app->OnIdle(2));
    EXPECT_EQ(Finished().find('1'), std::string::npos) << "nothing rendered while idle is off";
    EXPECT_EQ(Run("set_idle"), "");
    ClearFinished();

    // Typing holds the work back 250 ms on the clock (reading it moves it a little), then idle goes
    // on.
    TARSO_APP::SetIdleDelay(TRUE);
    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_EQ(Finished().find('1'), std::string::npos);
    plat::Clock::Advance(200);
    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_EQ(Finished().find('1'), std::string::npos);
    plat::Clock::Advance(50);
    // A title renders in several idle steps before it counts as finished.
    for (int i = 0; i < 10000 && Finished().find('1') == std::string::npos; i++)
        app->OnIdle(0);
    EXPECT_NE(Finished().find('1'), std::string::npos);
}

TEST_F(Idle, OnlyTimerOneHundredStartsAnIdlePeriod) {
    MSG timer{};
    timer.message = WM_TIMER;
    timer.wParam = 100;
    EXPECT_TRUE(app->IsIdleMessage(&timer));
    timer.wParam = 101;
    EXPECT_FALSE(app->IsIdleMessage(&timer));
}

TEST_F(Idle, TheProgramTitleRendersFirstAndOncePerPass) {
    KGEN_DOC* program = GetChannelManager()->GetProgramDoc();
    ASSERT_NE(program, nullptr);
    ClearFinished();
    ASSERT_TRUE(app->RenderStep(0));
    EXPECT_EQ(program->m_renderingFinished, 1);
    const std::string first = Finished();
    EXPECT_EQ(std::count(first.begin(), first.end(), '1'), 1) << first;
    int steps = 1;
    while (app->RenderStep(steps))
        steps++;
    // One step per document: the program title was not stepped again.
    EXPECT_EQ(steps, static_cast<int>(Finished().size()));
    EXPECT_EQ(Finished(), std::string(Finished().size(), '1'));
}

TEST_F(Idle, ExceptionCodesUnwindAndFiveCloses) {
    struct Case {
        int code;
        int closeState;
    } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, -1}};
    for (const Case& c : cases) {
        auto* e = new TARSO_EXCEPTION("stop", c.code);
        TARSO_APP::HandleCommandException(e);
        e->Delete();
        EXPECT_EQ(kframe_current(), kframe_base()) << c.code;
        EXPECT_EQ(Frame()->GetCloseState(), c.closeState) << c.code;
    }
    // Code 5 showed its text and asked the frame to close.
    EXPECT_EQ(CountBoxes("stop"), 1);
    Pump();
    EXPECT_EQ(Frame(), nullptr);
}

// A document whose idle work runs out of memory.
class OUT_OF_MEMORY_DOC : public TARSO_DOC {
public:
    int DoIdle() override {
        AfxThrowMemoryException();
        return 0;
    }
};

// Memory running out in idle time: the current title starts anew, the cached glyphs go, the user is
// told, and the running K programs are unwound as after a failed command.
TEST_F(Idle, MemoryRunningOutInIdleResetsTheTitleAndUnwindsThePrograms) {
    KGEN_DOC* title = GetCurrentKgenDoc();
    ASSERT_NE(title, nullptr);
    title->GetRoot()->AddLastChild(new DNODE(KCLASS_RECORD(DNODE), nullptr, nullptr, 1));
    GetGlyphMgr()->AddMemory(1000);
    kframe_push();
    ASSERT_NE(kframe_current(), kframe_base());
    DOC_TEMPLATE* macros = GetDocManager()->GetTemplate(2);
    ASSERT_NE(macros, nullptr);
    auto* failing = new OUT_OF_MEMORY_DOC;
    macros->AddDocument(failing);
    Boxes().clear();
    EXPECT_FALSE(app->OnIdle(0));
    macros->RemoveDocument(failing);
    delete failing;
    EXPECT_EQ(title->GetRoot()->ChildCount(), 0);
    EXPECT_EQ(GetGlyphMgr()->GetTotal(), 0);
    CString told;
    load_string(told, 2190);
    EXPECT_EQ(CountBoxes(static_cast<LPCSTR>(told)), 1);
    EXPECT_EQ(kframe_current(), kframe_base()) << "the K programs were not unwound";
}

TEST_F(Idle, BoxesWithOnlyOkWaitNotWhileTheEditorWaitsForARendering) {
    INSYNC* link = GetInsync();
    link->m_mode = 4;
    link->m_state = -1;
    Boxes().clear();
    // Not shown, and nobody pressed OK: the answer is 0.
    EXPECT_EQ(AfxMessageBox("kept back", MB_OK | MB_ICONEXCLAMATION), 0);
    EXPECT_TRUE(Boxes().empty());
    // A question still asks.
    AfxMessageBox("asked", MB_YESNO);
    EXPECT_EQ(CountBoxes("asked"), 1);
    link->m_state = 0;
    AfxMessageBox("shown", MB_OK);
    EXPECT_EQ(CountBoxes("shown"), 1);
    link->m_mode = 0;
}

// The status bar leaves its updates out while a title still renders; once the render pass is over
// it shows what is true without waiting for the next key or mouse move.
TEST_F(Idle, TheStatusBarShowsTheTruthWhenARenderPassEnds) {
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("type \"Hello\""), "");
    auto* bar = dynamic_cast<CStatusBar*>(Frame()->GetDescendantWindow(0xE801));
    ASSERT_NE(bar, nullptr);
    const int insert = bar->CommandToIndex(34131);
    ASSERT_GE(insert, 0);
    bar->SetPaneText(insert, "old");
    ASSERT_TRUE(TARSO_APP::AnyDocNeedsIdle()) << "the typed title is drawn already";
    // One idle period, as the loop runs it until there is no more work.
    LONG count = 0;
    while (app->OnIdle(count) && count < 100000)
        count++;
    EXPECT_GT(count, 1) << "the pass rendered nothing";
    EXPECT_EQ(std::string(bar->GetPaneText(insert)), "INS");
}

}  // namespace
