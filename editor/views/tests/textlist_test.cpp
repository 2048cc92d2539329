// The text list: rows in time order with the storyboard's numbers, the row texts, and where
// drops land.
#include "../../model/tests/command_kit.h"
#include "audio/WaveAsset.h"
#include "content/MidiAsset.h"
#include "content/SonicAsset.h"
#include <map>

#include "plat/Display.h"
#include "shell/ScreenLayout.h"
#include "shell/XPalette.h"
#include "shell/StringUtil.h"
#include "views/Textlist.h"
#include "views/TextSnapshot.h"

using namespace model_kit;

namespace {

struct Row {
    int index;
    int number;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.index << ", " << r.number << "}"; }

class TextlistTest : public CommandTest {
protected:
    TextlistTest() : CommandTest(true) {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        app.m_pScreenLayout = layout.get();
        GetMovieWnd()->SetViewType(3);
        list = GetMovieWnd()->GetTextlist();
    }
    ~TextlistTest() override {
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    std::vector<Row> Rows() {
        std::vector<Row> out;
        for (int p = 0; p < list->GetPageSize(); p++)
            if (TextSnapshot* row = list->GetRow(p); row && row->GetClip())
                out.push_back({row->GetIndex(), row->GetNumber()});
        return out;
    }
    std::unique_ptr<ScreenLayout> layout;
    Textlist* list = NULL;
};

TEST_F(TextlistTest, RowsFollowTheMovieStartsAndShareTheStoryboardsNumbers) {
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().AddTail(GraphicClip(1, 100, 40, true));  // a title starting with the second scene
    Clips().AddTail(RefPtr<Clip>(new Clip(RefPtr<Asset>(new MidiAsset("C:\\a.mid", 0, 50)), 20, 3)));
    Clips().FixTimes(NULL, 1, 0, 0);
    At(3)->SetStart(20);
    list->UpdateAll();
    ASSERT_EQ(At(2)->GetStart(), 100);
    // Scene 1, the sound at 20, scene 2, then the title that starts with it (no number).
    EXPECT_EQ(Rows(), (std::vector<Row>{{0, 1}, {3, 0}, {1, 2}, {2, 0}}));
}

TEST_F(TextlistTest, ThePlayerPositionTurnsToThePageThatListsItsClip) {
    // Two scenes, and so many titles over the first that the second is listed on a later page.
    const int page = list->GetPageSize();
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 4 * page));
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().FixTimes(NULL, 1, 0, 0);
    for (int i = 0; i < 2 * page; i++)
        Clips().AddTail(GraphicClip(1, 2 * i, 1, true));
    list->UpdateAll();
    Clip* second = At(1);
    ASSERT_EQ(second->GetStart(), 4 * page);
    list->EnsureVisible(second->GetStart() + 5, false);
    // The second scene is the list's row 2 * page + 1: it opens the third page.
    EXPECT_EQ(list->GetFirstScreenPosition(), 2 * page);
    EXPECT_EQ(list->GetRow(1)->GetClip().Get(), second);
    list->EnsureVisible(3, false);
    EXPECT_EQ(list->GetFirstScreenPosition(), 0);
}

TEST_F(TextlistTest, DescriptionsNameTheKindAndTheTitle) {
    // A scene is named after its tape file and its place on the tape.
    RefPtr<Clip> scene = SceneClip(Tape("C:\\Movies\\lake.avi"), 0, 0, 100, 30 * 62 + 3);
    scene->SetTrimStart(scene->GetSourceStart());
    CString kind = scene->GetAsset()->GetTypeName(scene);
    EXPECT_EQ(std::string(scene->GetTitle()), "lake [1:02.03]");
    EXPECT_EQ(std::string(TextSnapshot::Describe(scene)), std::string(kind + ": 'lake [1:02.03]'"));
    scene->SetComment("At the lake");
    EXPECT_EQ(std::string(TextSnapshot::Describe(scene)), std::string(kind + ": 'At the lake'"));
}

TEST_F(TextlistTest, DropsLandOnTheRowsClipOrAtTheEnd) {
    for (int i = 0; i < 3; i++)
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().FixTimes(NULL, 1, 0, 0);
    list->UpdateAll();
    auto offer = [](Asset* asset) {
        RefPtr<ClipList> l(new ClipList);
        l->AddTail(RefPtr<Clip>(new Clip(RefPtr<Asset>(asset), 0, -1)));
        return l;
    };
    Timecode time = 0;
    int track = -9;
    CPoint onSecond = list->GetCellRect(1).CenterPoint();
    EXPECT_TRUE(list->FindDropPosition(offer(new MidiAsset("C:\\a.mid", 0, 50)), onSecond.x, onSecond.y, time, track));
    EXPECT_EQ(track, 3);
    EXPECT_EQ(time, 100);
    EXPECT_FALSE(list->FindDropPosition(offer(new SonicAsset()), onSecond.x, onSecond.y, time, track));

    RefPtr<ClipList> scene(new ClipList);
    scene->AddTail(SceneClip(Tape("C:\\b.avi"), -1, 0, 100));
    CPoint below = list->GetCellRect(5).CenterPoint();
    EXPECT_TRUE(list->FindDropPosition(scene, below.x, below.y, time, track));
    EXPECT_EQ(track, 0);
    EXPECT_EQ(time, 300);
    // The marker lies just above the first empty row.
    list->DrawDropMarker(time, track, false);
    CRect empty = list->GetCellRect(3);
    EXPECT_EQ(list->m_markerRect, CRect(empty.left, empty.top - 2, empty.right, empty.top));
}

// Each kind of clip is named in its row; graphics and transitions off the video track are overlays.
TEST_F(TextlistTest, RowsNameEveryKindOfClip) {
    auto wave = RefPtr<Clip>(new Clip(RefPtr<Asset>(new WaveAsset("C:\\bang.wav", 0, 50)), 0, 3));
    auto midi = RefPtr<Clip>(new Clip(RefPtr<Asset>(new MidiAsset("C:\\a.mid", 0, 50)), 0, 4));
    const struct {
        RefPtr<Clip> clip;
        const char* kind;
    } cases[] = {
        {SceneClip(Tape("C:\\a.avi"), 0, 0, 100), "Scene"},
        {GraphicClip(0, 0, 40, true), "Picture"},
        {GraphicClip(1, 0, 40, true), "Overlay Picture"},
        {TransitionClip(1, 0, 0, 30), "Transition"},
        {TransitionClip(1, 1, 0, 30), "Overlay Transition"},
        {wave, "Sound"},
        {midi, "MIDI Music"},
    };
    for (const auto& c : cases) {
        std::string text(TextSnapshot::Describe(c.clip));
        EXPECT_EQ(text.substr(0, text.find(':')), c.kind) << text;
    }
}

// The list in a window: its header, its worm pictures and its rows painted.
class TextlistWindowTest : public TextlistTest {
protected:
    TextlistWindowTest() {
        // The rows and the background are 8 bits with the program palette, as the editor has it.
        palette.LoadFromResource("PALETTE");
        app.m_pPalette = &palette;
        layout->LoadColors();
        CString cls = AfxRegisterWndClass(0);
        const RECT& place = *layout->GetMovieWndRect();
        GetMovieWnd()->CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, place, NULL, 0);
        GetMovieWnd()->ShowView();
    }
    ~TextlistWindowTest() override {
        GetMovieWnd()->DestroyWindow();
        app.m_pPalette = NULL;
    }
    XPalette palette;
    // The colour of a pixel: the pictures are 8 bits with the palette.
    static COLORREF ColourAt(const Dib& picture, int x, int y, const RGBQUAD* table) {
        if (picture.BitCount() > 8)
            return picture.GetPixel(x, y);
        const RGBQUAD& q = table[picture.GetPixel(x, y) & 0xFF];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // Pixels of exactly this colour inside the rectangle of the picture.
    static int Count(const Dib& picture, const RECT& r, COLORREF colour) {
        RGBQUAD table[256] = {};
        picture.GetColorTable(table);
        int n = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++)
                n += ColourAt(picture, x, y, table) == (colour & 0xFFFFFF);
        return n;
    }
    TextSnapshot* Painted(int position) {
        TextSnapshot* row = list->GetRow(position);
        row->m_bPictureValid = FALSE;
        row->SendMessage(WM_PAINT);
        return row;
    }
};

TEST_F(TextlistWindowTest, HeaderTitlesAndWormPicturesComeFromTheResources) {
    ASSERT_TRUE(list->GetSafeHwnd());
    for (UINT id : {50687u, 50688u, 50689u, 50690u})
        EXPECT_FALSE(LoadResString(id).IsEmpty()) << id;
    // Every title is written in the header colour from its point down, nothing of it above.
    const RECT& area = *layout->GetTextlistStoryboardBigClipRect();
    for (const POINT* at : {layout->GetTextlistRect3(), layout->GetTextlistRect4(), layout->GetTextlistRect5(),
                            layout->GetTextlistRect6()}) {
        const int x = area.left + at->x, y = area.top + at->y;
        EXPECT_GT(Count(list->GetBackground(), CRect(x, y, x + 40, y + 16), layout->GetTextlistColor1()), 5) << at->x;
        EXPECT_EQ(Count(list->GetBackground(), CRect(x, y - 8, x + 40, y), layout->GetTextlistColor1()), 0) << at->x;
    }
    const RECT& worm = *layout->GetTextlistWormRect();
    EXPECT_EQ(list->GetWormImage().Width(), worm.right - worm.left);
    // The step buttons repeat faster than the storyboard's.
    EXPECT_EQ(list->m_upButton.GetInterval(), 200);
    EXPECT_EQ(list->m_downButton.GetInterval(), 200);
    EXPECT_EQ(list->GetWormImage().Height(), worm.bottom - worm.top);
    EXPECT_GT(list->GetWormForeground().Width(), 0);
    EXPECT_GT(list->GetWormBackground().Width(), 0);
}

// With more rows than a page, the scroll controls show below the list's header: the up button and
// the slider's top moved down by the header's height, the slider shortened by as much.
TEST_F(TextlistWindowTest, TheScrollControlsSitBelowTheHeader) {
    for (int i = 0; i < list->GetPageSize() + 3; i++)
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().FixTimes(NULL, 1, 0, 0);
    list->UpdateAll();
    const int h = layout->GetTextlistRect1()->y - layout->GetTextlistStoryboardBigClipRect()->top;
    ASSERT_GT(h, 0);
    auto place = [&](CWnd& control) {
        CRect r;
        control.GetWindowRect(&r);
        list->ScreenToClient(&r);
        return r;
    };
    EXPECT_TRUE(list->m_upButton.IsWindowVisible());
    EXPECT_TRUE(list->m_scrollBar.IsWindowVisible());
    EXPECT_EQ(place(list->m_upButton).TopLeft(),
              CRect(*layout->GetStoryboardTextlistHeaderRect()).TopLeft() + CPoint(0, h));
    EXPECT_EQ(place(list->m_downButton).TopLeft(), CRect(*layout->GetStoryboardControl1703Rect()).TopLeft());
    CRect bar(*layout->GetSnapshotViewControl1704Rect());
    bar.top += h;
    EXPECT_EQ(place(list->m_scrollBar), bar);
    // Out of the header band.
    EXPECT_GE(place(list->m_upButton).top, layout->GetTextlistRect1()->y - 1);
}

TEST_F(TextlistWindowTest, RowsAreColouredByKindAndSelection) {
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().AddTail(TransitionClip(1, 0, 0, 30));
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().AddTail(GraphicClip(1, 10, 40, true));
    Clips().AddTail(RefPtr<Clip>(new Clip(RefPtr<Asset>(new WaveAsset("C:\\bang.wav", 0, 50)), 20, 3)));
    Clips().FixTimes(NULL, 1, 0, 0);
    list->UpdateAll();
    const RECT& description = *layout->GetTextSnapshotRect2();
    const RECT& indented = *layout->GetTextSnapshotRect5();
    const RECT& duration = *layout->GetTextSnapshotRect8();
    std::map<int, int> rowOf;
    for (int p = 0; p < 5; p++)
        rowOf[list->GetRow(p)->GetIndex()] = p;
    ASSERT_EQ(rowOf.size(), 5u);
    const struct {
        int index;
        const RECT& text;
        COLORREF colour;
    } cases[] = {
        {0, description, layout->GetTextSnapshotColor2()},  // scene: black
        {1, description, layout->GetTextSnapshotColor3()},  // transition on the video track: dark green
        {3, indented, layout->GetTextSnapshotColor4()},     // overlay graphic: purple
        {4, indented, layout->GetTextSnapshotColor6()},     // sound: navy
    };
    for (const auto& c : cases) {
        TextSnapshot* row = Painted(rowOf[c.index]);
        EXPECT_GT(Count(row->m_frame, c.text, c.colour), 5) << c.index;
        EXPECT_GT(Count(row->m_frame, duration, c.colour), 5) << c.index;
    }
    // The number ends at the number point, clear of the description that follows.
    const RECT& point = *layout->GetTextSnapshotRect1();
    TextSnapshot* scene = Painted(rowOf[0]);
    const COLORREF black = layout->GetTextSnapshotColor2();
    EXPECT_GT(Count(scene->m_frame, CRect(point.left - 20, point.top, point.left, point.bottom), black), 3);
    EXPECT_EQ(Count(scene->m_frame, CRect(point.left, point.top, description.left, point.bottom), black), 0);
    // A shown-selected row is filled with the selection colour and its texts turn black.
    Select({3});
    TextSnapshot* selected = Painted(rowOf[3]);
    CRect client;
    selected->GetClientRect(&client);
    EXPECT_EQ(Count(selected->m_frame, CRect(client.right - 2, 1, client.right - 1, 2), layout->GetTextSnapshotColor9()), 1);
    EXPECT_EQ(selected->m_frame.BitCount(), 8);
    EXPECT_GT(Count(selected->m_frame, indented, layout->GetTextSnapshotColor8()), 5);
    EXPECT_EQ(Count(selected->m_frame, indented, layout->GetTextSnapshotColor4()), 0);
}

}  // namespace
