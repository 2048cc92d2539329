// The pointer the display shows over the editor, read back from the private X server: the shape
// the editor sets for what lies under the pointer (a text field, a clip's edge, a selected clip),
// its own cursors with their hot spots, the pointers of a clip's drag, and the wait cursor while a
// make-movie run finishes, shown though the editor reads no message meanwhile.
#include "window_kit.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "audio/CdAsset.h"
#include "kavlo/HeldClock.h"
#include "model/Movie.h"
#include "output/AudioPreRender.h"
#include "output/FileConformer.h"
#include "kavlo/TempRoot.h"
#include "plat/gdi/Objects.h"
#include "plat/gdi/Surface.h"
#include "shell/ResourceLibraries.h"
#include "views/MovieMakerWnd.h"
#include "views/Timeline.h"
#include "views/Track.h"

using namespace app_kit;

namespace plat::display {
// A shape in a failure message: its size and hot spot.
inline void PrintTo(const PointerShape& shape, std::ostream* out) {
    *out << shape.width << "x" << shape.height << " hot " << shape.hotX << "," << shape.hotY;
}
}  // namespace plat::display

namespace {

// A cursor as the display should show it.
plat::display::PointerShape ShapeOf(HCURSOR cursor) {
    plat::display::PointerShape shape;
    plat::gdi::IconPixels pixels;
    if (!plat::gdi::GetIconPixels(cursor, &pixels))
        return shape;
    shape.width = pixels.width;
    shape.height = pixels.height;
    shape.hotX = pixels.hotspot.x;
    shape.hotY = pixels.hotspot.y;
    shape.argb = pixels.argb;
    return shape;
}

// The pointer shown, over a grey ground at four times its size, saved for a person to look at.
void SavePointer(const plat::display::PointerShape& shape, const std::string& name) {
    const int scale = 4;
    plat::gdi::Surface picture(shape.width * scale, shape.height * scale, 32);
    picture.redMask = 0xFF0000;
    picture.greenMask = 0x00FF00;
    picture.blueMask = 0x0000FF;
    for (int y = 0; y < picture.Height(); y++)
        for (int x = 0; x < picture.Width(); x++) {
            const uint32_t p = shape.argb[static_cast<size_t>(y / scale) * shape.width + x / scale];
            const uint32_t a = p >> 24;
            auto channel = [&](int shift) { return ((p >> shift) & 0xFF) + (0x80 * (255 - a) + 127) / 255; };
            const int hot = x / scale == shape.hotX && y / scale == shape.hotY;
            picture.SetRaw(x, y, hot ? 0xFF0000u : (channel(16) << 16 | channel(8) << 8 | channel(0)));
        }
    EXPECT_TRUE(plat::display::SaveSurfacePng(picture, kavlo::test::ScreenshotPath(name)));
}

HCURSOR OwnCursor(int id) { return GetResourceLibraries()->LoadCursor(MAKEINTRESOURCE(id)); }

class PointerWindowTest : public WindowTest {
protected:
    // Clicks and moves are stamped by the held clock: a press never waits long enough to become a
    // drag by itself.
    void BeforeStart() override { clock = std::make_unique<kavlo::test::HeldClock>(); }
    void TearDown() override {
        WindowTest::TearDown();
        clock.reset();
    }

    // The real pointer moved to the point, as the user moves the mouse, until the editor's input
    // has the move (which its loop reads next).
    static void MoveServerPointer(CPoint p) {
        ASSERT_TRUE(plat::display::MoveServerPointer(p.x, p.y));
        POINT at{};
        for (int i = 0; i < 30000 && (::GetCursorPos(&at), at.x != p.x || at.y != p.y); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(CPoint(at), p) << "the move did not come through the display";
    }
    // The same, and the editor reads it and sets its shape.
    static void MovePointer(CPoint p) {
        MoveServerPointer(p);
        plat::user::PumpUntilIdle();
    }
    // The pointer the server shows now, once the last shape set is shown.
    static plat::display::PointerShape Shown() {
        EXPECT_TRUE(plat::display::WaitForPointerShown());
        auto shown = plat::display::ServerPointerShape();
        return shown ? *shown : plat::display::PointerShape{};
    }

    // Three scenes of 300 frames end to end on the time line, each of another stretch of a long
    // tape, so that every edge can move either way; the middle one selected with a click.
    ClipList& ThreeScenes() {
        ClipList& clips = *Movie::GetCurrentClipList();
        RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
        for (int i = 0; i < 3; i++)
            clips.AddTail(model_kit::SceneClip(tape, 0, 0, 300, 40 + 450 * i));
        ShowOnTimeline(1200);
        Timeline* timeline = GetTimeline();
        CRect row;
        timeline->GetTrack(0)->GetWindowRect(&row);
        const CPoint middle(row.left + timeline->TimeToX(450), row.CenterPoint().y);
        MovePointer(middle);
        plat::user::InjectMouseButton(0, true, middle.x, middle.y);
        plat::user::InjectMouseButton(0, false, middle.x, middle.y);
        plat::user::PumpUntilIdle();
        EXPECT_TRUE(clips.GetAt(1)->IsSelected());
        plat::Clock::Advance(1000);  // the next click is no double click
        return clips;
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
};

TEST_F(PointerWindowTest, ThePointerIsTheShapeTheEditorSetsForWhatLiesUnderIt) {
    ThreeScenes();
    Timeline* timeline = GetTimeline();
    CRect row;
    timeline->GetTrack(0)->GetWindowRect(&row);
    // Low in the row, away from a selected scene's volume line.
    const int y = row.top + row.Height() * 7 / 8;
    struct Case {
        const char* where;
        CPoint at;
        HCURSOR cursor;
        const char* shot;
    } cases[] = {
        {"the selected scene's end", CPoint(row.left + timeline->TimeToX(600) - 2, y), OwnCursor(154), "clip_edge"},
        {"the selected scene's middle", CPoint(row.left + timeline->TimeToX(450), y), OwnCursor(151), "clip_move"},
        {"a scene not selected", CPoint(row.left + timeline->TimeToX(150), y), ::LoadCursorA(NULL, IDC_ARROW),
         "arrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_NE(c.cursor, nullptr);
        // A mouse moves there pixel by pixel: the track leaves an edge's hover on the first move
        // away from it.
        MovePointer(c.at - CPoint(1, 0));
        MovePointer(c.at);
        EXPECT_EQ(::GetCursor(), c.cursor);
        const plat::display::PointerShape shown = Shown(), expected = ShapeOf(c.cursor);
        EXPECT_EQ(shown, expected);
        SavePointer(shown, std::string("pointer_") + c.shot);
    }
    // The edge's cursor points with its hot spot at the edge, as its resource has it.
    ICONINFO info = {};
    ASSERT_TRUE(::GetIconInfo(OwnCursor(154), &info));
    MovePointer(cases[0].at);
    EXPECT_EQ(Shown().hotX, static_cast<int>(info.xHotspot));
    EXPECT_EQ(Shown().hotY, static_cast<int>(info.yHotspot));
    ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);

    // The I-beam over the make-file panel's name field.
    FileConformer* file = ShowFilePanel(*app);
    ASSERT_NE(file, nullptr);
    MovePointer(Centre(file->GetDlgItem(FileConformer::idName)));
    const plat::display::PointerShape beam = Shown();
    EXPECT_EQ(beam, ShapeOf(::LoadCursorA(NULL, IDC_IBEAM)));
    SavePointer(beam, "pointer_text_field");
    MovePointer(Centre(&file->GetButton(Conformer::idMake)));
    EXPECT_EQ(Shown(), ShapeOf(::LoadCursorA(NULL, IDC_ARROW)));
}

// A selected scene dragged along the time line shows the drag's pointer, and over a place where it
// cannot be dropped the pointer that says so; Esc ends the drag with the movie as it was.
TEST_F(PointerWindowTest, AClipsDragShowsWhereItCanBeDropped) {
    ClipList& clips = ThreeScenes();
    Timeline* timeline = GetTimeline();
    CRect row;
    timeline->GetTrack(0)->GetWindowRect(&row);
    const CPoint from(row.left + timeline->TimeToX(450), row.CenterPoint().y);
    const CPoint along(row.left + timeline->TimeToX(900), row.CenterPoint().y);
    CRect top;
    app->GetMainFrame()->GetWindowRect(&top);
    const CPoint nowhere(top.left + 4, top.top + 4);  // the frame's border
    std::vector<plat::display::PointerShape> seen;
    int step = 0;
    // Each idle moment of the drag's own loop: the pointer read, then the next move, which that
    // loop reads.
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind != plat::user::ModalKind::DragDrop)
            return;
        switch (step++) {
        case 0: MoveServerPointer(along); break;
        case 1:
            seen.push_back(Shown());
            MoveServerPointer(nowhere);
            break;
        case 2:
            seen.push_back(Shown());
            plat::user::InjectKeyPress(VK_ESCAPE);
            break;
        default: break;
        }
    });
    MovePointer(from);
    plat::user::InjectMouseButton(0, true, from.x, from.y);
    plat::user::InjectMouseMove(from.x + 30, from.y);
    plat::user::PumpUntilIdle();
    plat::user::SetModalIdleHook(nullptr);
    plat::user::InjectMouseButton(0, false, nowhere.x, nowhere.y);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(seen.size(), 2u) << "the drag did not run";
    SavePointer(seen[0], "pointer_drag_along");
    SavePointer(seen[1], "pointer_drag_nowhere");
    EXPECT_EQ(seen[0], ShapeOf(::LoadCursorA(NULL, IDC_ARROW)));
    EXPECT_EQ(seen[1], ShapeOf(::LoadCursorA(NULL, IDC_NO)));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(clips.GetAt(i)->GetStart(), 300 * i) << i;
}

// While a make-movie run finishes (stopped here while its CD sound renders) the wait cursor shows,
// though the editor reads no message meanwhile.
class ShownAtStop : public ClipSoundRecorder {
public:
    BOOL Record(Clip*, const CString&, const WAVEFORMATEX*) override {
        recording = true;
        return TRUE;
    }
    BOOL Poll() override { return TRUE; }
    Timecode GetPosition() override { return 0; }
    void Stop() override {
        if (plat::display::WaitForPointerShown())
            if (auto shown = plat::display::ServerPointerShape())
                atStop = *shown;
    }
    static inline plat::display::PointerShape atStop;
    static inline bool recording = false;
};

TEST_F(PointerWindowTest, TheWaitCursorShowsWhileAMakeMovieRunFinishes) {
    SetCdDiscCheck([](Clip*) { return TRUE; });
    SetClipSoundRecorderMaker([] { return std::make_unique<ShownAtStop>(); });
    ShownAtStop::recording = false;
    RefPtr<Clip> cd(new Clip(new CdAsset(CString("Songs"), 900, CString("1"), 0, CString("Track 1")), 0, 4));
    cd->SetDuration(150);
    Movie::GetCurrentClipList()->AddTail(cd);
    Movie::GetCurrentClipList()->LinkClips();
    FileConformer* file = ShowFilePanel(*app);
    ASSERT_NE(file, nullptr);
    ::CreateDirectoryA("C:\\Movies", NULL);
    file->SetOutputFile("pointer");
    MovePointer(Centre(&file->GetButton(Conformer::idMake)));
    Click(&file->GetButton(Conformer::idMake));
    ASSERT_TRUE(PumpUntil([&] { return ShownAtStop::recording; }));
    ShownAtStop::atStop = {};
    MovePointer(Centre(&file->GetButton(Conformer::idStop)));
    Click(&file->GetButton(Conformer::idStop));
    EXPECT_EQ(file->GetState(), Conformer::stateIdle);
    EXPECT_EQ(ShownAtStop::atStop, ShapeOf(::LoadCursorA(NULL, IDC_WAIT)));
    if (ShownAtStop::atStop.width > 0)
        SavePointer(ShownAtStop::atStop, "pointer_wait");
    // Afterwards the pointer is the arrow of the button under it again.
    EXPECT_EQ(Shown(), ShapeOf(::LoadCursorA(NULL, IDC_ARROW)));
    SetClipSoundRecorderMaker(nullptr);
    SetCdDiscCheck(nullptr);
}

}  // namespace
