// The about box's hidden clicks and the progress dialog whose job runs on a worker thread.
#include <atomic>

#include <commctrl.h>

#include "controls_kit.h"
#include "media/Player.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "shell/SmallDialogs.h"
#include "shell/ZandorView.h"

using namespace controls_kit;
namespace dialogs = plat::dialogs;

namespace {

class SmallDialogsTest : public ControlsTest {
protected:
    SmallDialogsTest() { dialogs::ResetDialogTesting(); }
    ~SmallDialogsTest() override { dialogs::ResetDialogTesting(); }
};

TEST_F(SmallDialogsTest, TheHiddenAreasCountOnlyInOrder) {
    CPoint first = CRect(*layout->GetAboutDlgRect4()).CenterPoint();
    CPoint second = CRect(*layout->GetAboutDlgRect5()).CenterPoint();
    CPoint elsewhere(1, 1);
    ASSERT_FALSE(CRect(*layout->GetAboutDlgRect4()).PtInRect(elsewhere));
    const struct {
        std::vector<CPoint> clicks;
        int state;
    } cases[] = {
        {{first}, 1},
        {{first, second}, 2},
        {{second, first}, 1},
        {{first, elsewhere, second}, 0},
        {{first, second, elsewhere}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        AboutDlg about;
        for (CPoint p : cases[i].clicks)
            about.TrackHiddenClicks(p);
        EXPECT_EQ(about.m_nHiddenClicks, cases[i].state) << i;
    }
}

TEST_F(SmallDialogsTest, TheAboutBoxShowsItsPictureAndClosesWithOk) {
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.button = IDOK;
    CRect shown;
    std::vector<std::pair<COLORREF, COLORREF>> edges;  // each button's drawn left column against its image
    answer.action = [&](HWND dialog) {
        plat::user::PumpUntilIdle();
        ::GetWindowRect(dialog, &shown);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("about_box"), &shown);
        // The copyright lines reach under the Credits button: the button is still drawn whole.
        auto* about = dynamic_cast<AboutDlg*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(about, nullptr);
        // The lines clear of it keep their places.
        for (auto [id, place] : {std::pair{2006, layout->GetAboutDlgRect1()}, std::pair{2016, layout->GetAboutDlgRect2()},
                                 std::pair{2007, layout->GetAboutDlgControl2007Rect()}}) {
            CRect r;
            ::GetWindowRect(::GetDlgItem(dialog, id), &r);
            about->ScreenToClient(&r);
            EXPECT_EQ(r, CRect(*place)) << id;
        }
        for (DibButton* button : {&about->m_ok, &about->m_credits}) {
            Dib up;
            up.Create(button->GetImage(DibButton::imageUp).Width(),
                      std::abs(button->GetImage(DibButton::imageUp).Height()), 24);
            up.Copy(button->GetImage(DibButton::imageUp));
            HDC dc = ::GetDC(button->GetSafeHwnd());
            const int y = std::abs(up.Height()) / 2;
            edges.emplace_back(::GetPixel(dc, 1, y), up.GetPixel(1, y));
            ::ReleaseDC(button->GetSafeHwnd(), dc);
        }
    };
    dialogs::PushAnswer(answer);
    AboutDlg about;
    EXPECT_EQ(about.DoModal(), IDOK);
    // Both buttons take the images their texts name, with their captions painted in.
    for (DibButton* button : {&about.m_ok, &about.m_credits}) {
        EXPECT_FALSE(button->GetImage(DibButton::imageUp).IsEmpty());
        EXPECT_FALSE(button->GetImage(DibButton::imageDown).IsEmpty());
        EXPECT_GT(button->GetCaptionWidth(), 0);
    }
    ASSERT_EQ(edges.size(), 2u);
    for (const auto& [drawn, image] : edges)
        EXPECT_EQ(drawn, image);
    EXPECT_EQ(shown.Width(), about.m_background.Width());
    EXPECT_EQ(shown.Height(), about.m_background.Height());
}

TEST_F(SmallDialogsTest, TheCreditsTurnAPageEveryTwoSecondsUntilAKeyEndsThem) {
    ZandorView view;
    Player* player = view.m_pPlayer;
    player->CreateEx(0, AfxRegisterWndClass(0), "player", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), NULL, 0);
    std::vector<int> pages;
    bool stillShown = false;
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.button = 0;
    answer.action = [&](HWND dialog) {
        CreditsDlg* credits = dynamic_cast<CreditsDlg*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(credits, nullptr);
        pages.push_back(credits->m_nPage);
        for (int i = 0; i < 2; ++i) {
            plat::Clock::Advance(2000);
            plat::user::PumpUntilIdle();
            pages.push_back(credits->m_nPage);
        }
        stillShown = player->GetStillView()->IsWindowVisible();
        Screenshot(*player, "credits_page");
        ::PostMessageA(dialog, WM_KEYDOWN, 'A', 0);
    };
    dialogs::PushAnswer(answer);
    CreditsDlg credits(&view);
    EXPECT_EQ(credits.DoModal(), IDOK);
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(stillShown);
    EXPECT_FALSE(player->GetStillView()->IsWindowVisible());
    EXPECT_EQ(::GetCapture(), (HWND)NULL);
    player->DestroyWindow();
}

TEST_F(SmallDialogsTest, AfterATapeRunTheCreditsFillThePlayersWholePicture) {
    ZandorView view;
    Player* player = view.m_pPlayer;
    player->CreateEx(0, AfxRegisterWndClass(0), "player", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), NULL, 0);
    // A tape run shows the movie's frames above the status line, then gives the picture back.
    player->ShowStillView(TRUE);
    player->ShowStillView(FALSE);
    StillView* still = player->GetStillView();
    ASSERT_NE(still, nullptr);
    COLORREF bottom = CLR_INVALID, top = CLR_INVALID;
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.button = 0;
    answer.action = [&](HWND dialog) {
        plat::user::PumpUntilIdle();
        CRect shown;
        still->GetClientRect(&shown);
        // The picture is the window's size: nothing of an older picture shows under it.
        EXPECT_EQ(still->m_picture.Width(), shown.Width());
        EXPECT_EQ(std::abs(still->m_picture.Height()), shown.Height());
        CClientDC dc(still);
        top = dc.GetPixel(shown.Width() / 2, 1);
        bottom = dc.GetPixel(shown.Width() / 2, shown.Height() - 2);
        Screenshot(*player, "credits_after_tape");
        ::PostMessageA(dialog, WM_KEYDOWN, 'A', 0);
    };
    dialogs::PushAnswer(answer);
    CreditsDlg credits(&view);
    EXPECT_EQ(credits.DoModal(), IDOK);
    EXPECT_NE(top, CLR_INVALID);
    EXPECT_EQ(bottom, top);
    player->DestroyWindow();
}

// Waits for the event while serving what other threads send to this one (the job's progress
// reaches the dialog by sent messages). The timeout only bounds a hang.
bool WaitServing(HANDLE event) {
    for (int i = 0; i < 100000; ++i) {
        DWORD result = ::MsgWaitForMultipleObjects(1, &event, FALSE, 30000, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        ::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
    }
    return false;
}

// A job that works until it is asked to stop, then reports that it ended.
class StoppableJob : public ProgressDlgCallback {
public:
    void Run(ProgressDlg* dialog) override {
        dialog->SetRange(0, 10);
        dialog->SetPos(3);
        ::SetEvent(positioned);
        // Bounds only a hang: Cancel sets the event.
        ::WaitForSingleObject(stop, 30000);
        ::PostMessageA(dialog->m_hWnd, WM_PROGRESS_DONE, 0, 0);
    }
    void Cancel(ProgressDlg*) override {
        ++cancels;
        ::SetEvent(stop);
    }
    HANDLE positioned = ::CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE stop = ::CreateEventA(NULL, TRUE, FALSE, NULL);
    std::atomic<int> cancels{0};
    ~StoppableJob() override {
        ::CloseHandle(positioned);
        ::CloseHandle(stop);
    }
};

TEST_F(SmallDialogsTest, CancellingAProgressDialogWaitsForTheJobToStop) {
    StoppableJob job;
    int position = -1;
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.button = IDCANCEL;
    answer.action = [&](HWND dialog) {
        ASSERT_TRUE(WaitServing(job.positioned));
        position = static_cast<int>(::SendDlgItemMessageA(dialog, ProgressDlg::kProgressId, PBM_GETPOS, 0, 0));
    };
    dialogs::PushAnswer(answer);
    // The job's message comes from another thread: the loop waits for it before giving up.
    dialogs::SetUnansweredGrace(30000);
    ProgressDlg dialog("Seeking", "Looking for the scene...", &job);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(job.cancels.load(), 1);
    EXPECT_EQ(position, 3);
}

// A job that says it is done and then, while its thread winds down, still sends to a window of
// the dialog's thread: the dialog neither cancels it nor leaves the send unanswered while it
// waits for the thread.
class LateJob : public ProgressDlgCallback {
public:
    explicit LateJob(HWND target) : m_target(target) {}
    void Run(ProgressDlg* dialog) override {
        const HWND window = dialog->m_hWnd;
        ::PostMessageA(window, WM_PROGRESS_DONE, 0, 0);
        while (::IsWindowVisible(window))
            ::Sleep(1);
        ::SendMessageA(m_target, WM_NULL, 0, 0);
    }
    void Cancel(ProgressDlg*) override { ++cancels; }
    std::atomic<int> cancels{0};

private:
    HWND m_target;
};

TEST_F(SmallDialogsTest, AJobThatSaidItIsDoneIsNeitherCancelledNorBlocked) {
    const HWND target = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(target);
    LateJob job(target);
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Wait);  // only the job ends it
    {
        ProgressDlg dialog("Seeking", "Looking for the scene...", &job);
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(job.cancels.load(), 0);
    ::DestroyWindow(target);
}

// An asset that paints its frame in one colour and notes what it was asked for.
class FramedAsset : public Asset {
public:
    FramedAsset(BOOL canDraw) : Asset("scene.avi", 0, 300), m_bCanDraw(canDraw) {}
    BOOL CreatePicon(Dib& picon, Clip* clip, Timecode offset) override {
        asked.push_back({clip, offset});
        if (m_bCanDraw)
            picon.Set(0x336699);
        return m_bCanDraw;
    }
    std::vector<std::pair<Clip*, Timecode>> asked;
    BOOL m_bCanDraw;
};

TEST_F(SmallDialogsTest, APiconDrawsAClipFrameOnceAndKeepsItsAssetWhileShown) {
    RecordingParent parent({});
    PiconWnd picon;
    ASSERT_TRUE(picon.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 70), &parent));
    ASSERT_TRUE(picon.CreateSurface(CRect(10, 10, 90, 70)));
    EXPECT_EQ(picon.m_picture.Width(), 80);
    EXPECT_EQ(picon.m_picture.Height(), 60);
    EXPECT_EQ(picon.m_picture.BitCount(), 24);

    RefPtr<FramedAsset> asset(new FramedAsset(TRUE));
    FramedAsset* raw = asset.Get();
    auto clip = std::make_unique<Clip>(RefPtr<Asset>(asset), Timecode(0), 1);
    clip->SetTrimStart(20);
    picon.SetClip(clip.get(), 5);
    picon.SetClip(clip.get(), 5);
    ASSERT_EQ(raw->asked.size(), 1u);
    EXPECT_EQ(raw->asked[0].first, clip.get());
    EXPECT_EQ(raw->asked[0].second, Timecode(5));
    EXPECT_EQ(picon.m_time, Timecode(25));
    EXPECT_EQ(picon.m_picture.GetPixel(40, 30), 0x336699u);
    picon.SetClip(clip.get(), 6);
    EXPECT_EQ(raw->asked.size(), 2u);

    plat::user::PumpUntilIdle();
    HDC screen = ::GetDC(NULL);
    EXPECT_EQ(::GetPixel(screen, 50, 40), RGB(0x99, 0x66, 0x33));
    ::ReleaseDC(NULL, screen);

    // The control's reference outlives the clip and the caller's.
    clip.reset();
    asset = NULL;
    EXPECT_EQ(raw->GetRefCount(), 1);
    picon.SetClip(NULL, 5);
    EXPECT_EQ(picon.m_asset.Get(), nullptr);
    EXPECT_EQ(picon.m_time, Timecode(0));
    EXPECT_EQ(picon.m_picture.GetPixel(40, 30), 0u);
}

TEST_F(SmallDialogsTest, APiconOfAnAssetThatCannotDrawIsBlack) {
    PiconWnd picon;
    ASSERT_TRUE(picon.CreateSurface(CRect(0, 0, 8, 6)));
    picon.Fill(RGB(255, 0, 0));
    EXPECT_EQ(picon.m_picture.GetPixel(7, 5), DWORD(RGB(255, 0, 0)));
    RefPtr<FramedAsset> asset(new FramedAsset(FALSE));
    Clip clip(RefPtr<Asset>(asset), Timecode(0), 1);
    picon.SetClip(&clip, 0);
    EXPECT_EQ(asset->asked.size(), 1u);
    EXPECT_EQ(picon.m_picture.GetPixel(7, 5), 0u);
    EXPECT_EQ(picon.m_asset.Get(), asset.Get());
}

}  // namespace
