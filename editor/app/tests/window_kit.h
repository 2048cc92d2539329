// The editor started on a private X server, for the tests that look at its windows: the screen of
// 1024 by 768 presented in a real window, the application started on it, and the ways a user
// works it (drags, keys through the program's own loop) and the pictures the tests give clips.
#pragma once
#include "app_kit.h"

#include <initializer_list>
#include <memory>

#include "../../model/tests/cliplist_kit.h"
#include "content/Library.h"
#include "content/Transition.h"
#include "content/TransitionAlbum.h"
#include "model/Dib.h"
#include "output/AudioPreRender.h"
#include "shell/MessageBoxes.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "plat/DisplayTesting.h"

namespace app_kit {

// The first of the transition album's pictures that is a wipe (a transition but no fade); the
// album's count when there is none.
inline int FirstWipe(TransitionAlbum& transitions) {
    int wipe = 0;
    while (wipe < transitions.GetSnapshotCount() &&
           !(transitions.GetSnapshot(wipe)->GetClip() && transitions.GetSnapshot(wipe)->GetClip()->GetTransition() &&
             !transitions.GetSnapshot(wipe)->GetClip()->GetTransition()->IsFade()))
        wipe++;
    return wipe;
}

// A CD clip's sound that takes as long as the test wants to render: a run stays in its first
// step, rendering sound, until it is stopped.
class EndlessRecorder : public ClipSoundRecorder {
public:
    BOOL Record(Clip*, const CString&, const WAVEFORMATEX*) override { return TRUE; }
    BOOL Poll() override { return TRUE; }
    Timecode GetPosition() override { return 0; }
    // Stopped as the run finishes: whether the wait cursor shows meanwhile.
    void Stop() override { waitsAtStop = AfxGetApp() ? AfxGetApp()->m_nWaitCursorCount : -1; }
    static inline int waitsAtStop = -1;
};

class WindowTest : public AppTest {
protected:
    // Skips the test where Xvfb is not installed.
    void SetUp() override {
        if (!plat::display::VirtualX::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        screen = std::make_unique<plat::display::VirtualX>(1024, 768);
        plat::display::Configure(1024, 768, 32);
        ASSERT_TRUE(plat::display::StartPresenting("Kavlo 400"));
        BeforeStart();
        ASSERT_TRUE(Start());
    }
    // What a test lays out before the editor starts (the bench, the clock).
    virtual void BeforeStart() {}
    // The editor ends while the server still runs; the server's end stops presenting.
    void TearDown() override {
        Stop();
        screen.reset();
    }

    // The main frame's rectangle on the screen, for screenshots of the whole editor.
    CRect Whole() const {
        CRect whole;
        app->GetMainFrame()->GetWindowRect(&whole);
        return whole;
    }

    // The answer to the next message box: its text kept in text, the editor with the box on it saved
    // as the screenshot shot; then the box's default button.
    plat::dialogs::ScriptedAnswer SeeBox(std::string& text, const std::string& shot) {
        plat::dialogs::ScriptedAnswer seen;
        seen.kind = plat::dialogs::DialogKind::Dialog;
        seen.action = [this, &text, shot](HWND shown) {
            if (auto* said = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(shown)))
                text = said->m_text;
            ::UpdateWindow(shown);
            const CRect whole = Whole();
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(shot), &whole));
        };
        return seen;
    }

    // Whether the window is in front with the keyboard's focus in it: keys typed now reach it.
    static bool InFront(HWND window) {
        const HWND focus = ::GetFocus();
        return ::GetForegroundWindow() == window && focus && (focus == window || ::IsChild(window, focus));
    }

    std::unique_ptr<plat::display::VirtualX> screen;
};

// The middle of a window on the screen.
inline CPoint Centre(CWnd* window) {
    CRect r;
    window->GetWindowRect(&r);
    return r.CenterPoint();
}

// A click with the left button.
inline void Click(CPoint p) {
    plat::user::InjectMouseMove(p.x, p.y);
    plat::user::InjectMouseButton(0, true, p.x, p.y);
    plat::user::InjectMouseButton(0, false, p.x, p.y);
    plat::user::PumpUntilIdle();
}
inline void Click(CWnd* window) { Click(Centre(window)); }

// The transition album in front, through its tab; null when it did not show.
inline TransitionAlbum* ShowTransitionAlbum() {
    Library* library = GetLibrary(0);
    if (!library)
        return nullptr;
    Click(Centre(library->GetTabBar()->GetDlgItem(AlbumTab::idTransition)));
    TransitionAlbum* album = library->GetTransitionAlbum(FALSE);
    return album && album->IsWindowVisible() ? album : nullptr;
}

// count pictures "<folder>\<stem>N.bmp" (N from 1) of the size, each of its shade(i) with a white
// band across its lower part.
template <class Shade>
void SavePictures(const char* folder, const char* stem, int count, int width, int height, Shade shade) {
    ::CreateDirectoryA(folder, NULL);
    for (int i = 0; i < count; i++) {
        Dib picture;
        ASSERT_TRUE(picture.Create(width, height, 24));
        picture.Set(shade(i));
        CRect band(0, height * 3 / 4, width, height * 5 / 6);
        picture.Set(RGB(255, 255, 255), &band);
        CString name;
        name.Format("%s\\%s%d.bmp", folder, stem, i + 1);
        ASSERT_TRUE(picture.Save(name));
    }
}

// A drag with the left button from a to b: past the drag threshold first, then to b and a pixel on.
inline void Drag(CPoint a, CPoint b) {
    plat::user::InjectMouseMove(a.x, a.y);
    plat::user::InjectMouseButton(0, true, a.x, a.y);
    plat::user::InjectMouseMove(a.x + 30, a.y);
    plat::user::InjectMouseMove(b.x, b.y);
    plat::user::InjectMouseMove(b.x + 1, b.y);
    plat::user::InjectMouseButton(0, false, b.x + 1, b.y);
    plat::user::PumpUntilIdle();
}

// How many pixels of a window's column x show the colour: the height of a waveform's line there.
inline int PixelsInColumn(CWnd* window, int x, COLORREF colour) {
    CRect client;
    window->GetClientRect(&client);
    HDC dc = ::GetDC(window->GetSafeHwnd());
    int n = 0;
    for (int y = client.top; y < client.bottom; y++)
        n += ::GetPixel(dc, x, y) == colour;
    ::ReleaseDC(window->GetSafeHwnd(), dc);
    return n;
}

// A rubber band with the left button from p to q, through the given points between.
inline void Band(CPoint p, CPoint q, std::initializer_list<CPoint> between = {}) {
    plat::user::InjectMouseMove(p.x, p.y);
    plat::user::InjectMouseButton(0, true, p.x, p.y);
    for (CPoint m : between)
        plat::user::InjectMouseMove(m.x, m.y);
    plat::user::InjectMouseMove(q.x, q.y);
    plat::user::InjectMouseButton(0, false, q.x, q.y);
    plat::user::PumpUntilIdle();
}

// Scene pictures: a sky over a ground, both told apart by n.
inline COLORREF Sky(int n) { return RGB(120 + (n * 37) % 120, 160 + (n * 23) % 90, 230 - (n * 11) % 60); }
inline COLORREF Ground(int n) { return RGB(40 + (n * 53) % 160, 70 + (n * 29) % 120, 30 + (n * 41) % 100); }

// The tapes' files are not there, so a scene's picture cannot be read from them: each scene gets
// one of its own, told apart by its length (n of the length in frames), given again after a move
// or an undo (both make new clips, whose pictures are made again from the tape).
template <typename Number>
void GivePictures(ClipList& clips, Number n) {
    for (int i = 0; i < clips.GetCount(); i++) {
        Clip* scene = clips.GetAt(i);
        if (scene->GetAssetType() != 2)
            continue;
        const int k = n(static_cast<int>(scene->GetDuration().GetValue()));
        Dib picture;
        picture.Create(160, 120, 24);
        picture.Set(Ground(k));
        CRect sky(0, 0, 160, 50);
        picture.Set(Sky(k), &sky);
        scene->SetPicon(CRect(0, 0, 160, 120), picture);
    }
}

// A title's picture saved at path: a red block on a blue ground, which is keyed out.
inline void SaveTitleStill(const char* path) {
    Dib still;
    ASSERT_TRUE(still.Create(80, 60, 24));
    still.Set(RGB(0, 0, 255));
    CRect block(20, 15, 60, 45);
    still.Set(RGB(255, 0, 0), &block);
    ASSERT_TRUE(still.Save(path));
}

// A transition of 30 frames whose picture is a wipe from the ground of scene i - 1 to that of
// scene i; null (with the failure recorded) when the picture cannot be made.
inline RefPtr<Clip> WipeTransition(int i) {
    RefPtr<Clip> transition = model_kit::TransitionClip(1, 0, 0, 30);
    Dib wipe;
    if (!wipe.Create(48, 48, 24)) {
        ADD_FAILURE() << "no wipe picture";
        return RefPtr<Clip>();
    }
    wipe.Set(Ground(i));
    for (int y = 0; y < 48; y++) {
        CRect part(0, y, 47 - y, y + 1);
        wipe.Set(Ground(i - 1), &part);
    }
    if (!transition->SetPicon(CRect(0, 0, 48, 48), wipe)) {
        ADD_FAILURE() << "the wipe picture was not taken";
        return RefPtr<Clip>();
    }
    return transition;
}

}  // namespace app_kit
