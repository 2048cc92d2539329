// The text list: rows in time order with the storyboard's numbers, the row texts, and where
// drops land.
#include "../../model/tests/command_kit.h"
#include "content/MidiAsset.h"
#include "content/SonicAsset.h"
#include "plat/Display.h"
#include "shell/ScreenLayout.h"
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

TEST_F(TextlistTest, DescriptionsNameTheKindAndTheTitle) {
    RefPtr<Clip> scene = SceneClip(Tape("C:\\a.avi"), 0, 0, 100);
    CString kind = scene->GetAsset()->GetTypeName(scene);
    EXPECT_EQ(TextSnapshot::Describe(scene), scene->GetTitle().IsEmpty() ? kind : kind + ": '" + scene->GetTitle() + "'");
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

}  // namespace
