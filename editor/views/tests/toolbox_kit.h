// The toolbox on the headless desktop beside the time line's windows, over a movie of two scenes,
// for the tests of the toolbox and of the tools other folders build.
#pragma once
#include "../../model/tests/command_kit.h"
#include "kavlo/HeldClock.h"
#include "media/Player.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/Caliper.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"

namespace toolbox_kit {

using namespace model_kit;

class ToolboxTest : public CommandTest {
protected:
    ToolboxTest() : CommandTest(true) {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
        app.m_nMode = 1;
        parent.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        tape = Tape("C:\\a.avi");
        // Scene 0 from 0 to 100 (source 300 frames from 0), scene 1 from 100 to 200, cut 40 frames into
        // its source.
        Clips().AddTail(SceneClip(tape, 0, 0, 100));
        RefPtr<Clip> second = SceneClip(tape, 0, 100, 100, 0);
        second->SetTrimStart(second->GetSourceStart() + 40);
        Clips().AddTail(second);
        Clips().FixTimes(NULL, 1, 0, 0);
        timeline = GetTimeline();
        GetPlayer()->SetPlayee(movie->GetPlayee());
        GetMovieWnd()->SetViewType(2);
        EXPECT_TRUE(timeline->CreateView(&parent));
        timeline->SetTimeRange(0, timeline->GetTrackArea().Width(), FALSE);
        toolbox = view->GetToolbox(1);
        EXPECT_TRUE(toolbox->Create(1008, &parent));
        plat::user::PumpUntilIdle();
    }
    ~ToolboxTest() override {
        if (timeline->GetSafeHwnd())
            timeline->DestroyWindow();
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
        // The caliper's images are kept for the program's life; the resource libraries of the
        // test are not.
        Caliper::FreeBitmaps();
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    // Selects the clip alone and puts the player on the movie at the time.
    void SelectAt(int index, int time) {
        Select({static_cast<DWORD>(index)});
        movie->SetPlayerTime(time);
        GetPlayer()->SetPlayee(movie->GetPlayee());
    }
    void Add(RefPtr<Clip> clip) {
        Clips().InsertSorted(clip);
        Clips().LinkClips();
    }
    int IndexOf(Clip* clip) {
        for (int i = 0; i < Clips().GetCount(); i++)
            if (Clips().GetAt(i) == clip)
                return i;
        return -1;
    }

    kavlo::test::HeldClock clock;
    std::unique_ptr<ScreenLayout> layout;
    CWnd parent;
    RefPtr<SourceTape> tape;
    Timeline* timeline = NULL;
    Toolbox* toolbox = NULL;
};

}  // namespace toolbox_kit
