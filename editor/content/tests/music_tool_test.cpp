// The music generator tool on the headless desktop: the proposed length, the lists and their help
// lines, the buttons' rules, the library poll and the preview's timer on the held clock.
#include <filesystem>
#include <fstream>

#include "../../views/tests/toolbox_kit.h"
#include "content/MusicGeneratorTool.h"
#include "content/NewSonicCommand.h"
#include "content/SonicAsset.h"
#include "content/SonicDesktop.h"
#include "devices/CdDrive.h"
#include "model/AssetManager.h"
#include "plat/Clock.h"
#include "plat/Dialogs.h"

namespace dialogs = plat::dialogs;

namespace {

class MusicToolTest : public toolbox_kit::ToolboxTest {
protected:
    MusicToolTest() : assets(CString("C:\\PROGRAM FILES\\KAVLO 400\\Temp\\")) {
        app.m_pAssetManager = &assets;
        drive = devices::BenchCdDrive();
        drive->Eject();
        dialogs::ResetDialogTesting();
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    }
    ~MusicToolTest() override {
        if (tool && tool->IsPreviewing())
            tool->StopPreview();
        Clips().RemoveAll();
        undoer.ClearUndo();
        undoer.ClearRedo();
        desktop.reset();
        app.m_pAssetManager = NULL;
        dialogs::ResetDialogTesting();
    }
    MusicGeneratorTool* Open() {
        toolbox->SelectTool(Toolbox::toolMusicGenerator, FALSE);
        plat::user::PumpUntilIdle();
        tool = toolbox->GetMusicGeneratorTool(0);
        return tool;
    }
    std::vector<std::string> Items(UINT id) {
        CListBox& list = tool->GetList(id);
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); i++) {
            CString text;
            list.GetText(i, text);
            out.push_back(std::string(text));
        }
        return out;
    }
    // A user's pick in a list: the selection and the list's notification.
    void Pick(UINT id, const char* text) {
        CListBox& list = tool->GetList(id);
        ASSERT_NE(list.SelectString(-1, text), LB_ERR) << text;
        tool->SendMessage(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
    }
    void Press(UINT id) {
        tool->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(tool->GetButton(id).GetSafeHwnd()));
    }
    // The panel's 500 ms timer: the clock moves and the tool's messages run.
    void Tick() {
        plat::Clock::Advance(500);
        plat::user::PumpUntilIdle();
    }
    bool Enabled(UINT id) { return tool->GetButton(id).IsWindowEnabled() != FALSE; }
    bool Visible(UINT id) { return tool->GetButton(id).IsWindowVisible() != FALSE; }

    AssetManager assets;
    std::shared_ptr<devices::CdDrive> drive;
    std::unique_ptr<SonicDesktop> desktop = std::make_unique<SonicDesktop>();
    MusicGeneratorTool* tool = NULL;
};

// Without a selection, or with a short one, the length is five seconds; the lists come from the
// program's own library with "All" after the styles; the first of each is chosen.
TEST_F(MusicToolTest, TheProposedLengthAndTheLists) {
    Clips().ClearSelection();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(tool->IsWindowVisible());
    EXPECT_EQ(tool->GetLength(), Timecode(0, 0, 5, 0));
    EXPECT_EQ(Items(MusicGeneratorTool::idStyles),
              (std::vector<std::string>{"Pop", "Rock", "Jazz", "Ballad", "Latin", "All"}));
    EXPECT_EQ(tool->GetChosenStyle(), "Pop");
    EXPECT_EQ(tool->GetChosenSong(), "Sunny Days");
    EXPECT_EQ(Items(MusicGeneratorTool::idVersions), (std::vector<std::string>{"Short"}));
    EXPECT_EQ(tool->GetChosenVersion(), "Short");
    EXPECT_TRUE(Enabled(MusicGeneratorTool::idPreview));
    EXPECT_TRUE(Visible(MusicGeneratorTool::idNewMusic) && Enabled(MusicGeneratorTool::idNewMusic));
    EXPECT_FALSE(Visible(MusicGeneratorTool::idChangeMusic));

    // A selection of two seconds still proposes five; one of four seconds (both scenes) its own.
    SelectAt(0, 10);
    Clips().GetAt(0)->SetDuration(Timecode(60));
    Clips().FixTimes(NULL, 1, 0, 0);
    tool->UpdateControls();
    EXPECT_EQ(tool->GetLength(), Timecode(0, 0, 5, 0));
    Select({0, 1});
    tool->UpdateControls();
    EXPECT_EQ(tool->GetLength(), Timecode(160));

    // "All" lists every song; the length's versions follow a typed length.
    Pick(MusicGeneratorTool::idStyles, "All");
    EXPECT_EQ(Items(MusicGeneratorTool::idSongs).size(), 11u);
    Pick(MusicGeneratorTool::idStyles, "Pop");
    Pick(MusicGeneratorTool::idSongs, "Holiday");
    tool->TrimEnd(Timecode(0, 0, 30, 0));
    EXPECT_EQ(Items(MusicGeneratorTool::idVersions),
              (std::vector<std::string>{"Full", "Medium", "Background", "Party Mix"}));
}

// Without a library the style list shows its help and nothing can be made.
TEST_F(MusicToolTest, WithoutALibraryTheStyleListHelps) {
    ::CreateDirectoryA("C:\\NoMusic", NULL);
    settings->SetRegString(HKEY_CURRENT_USER, "Preferences", "SmartSound Folder", "C:\\NoMusic");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Items(MusicGeneratorTool::idStyles),
              (std::vector<std::string>{"", "No music library was found.", "Insert a music library CD, or",
                                        "install the music libraries,", "then open this tool again."}));
    EXPECT_TRUE(Items(MusicGeneratorTool::idSongs).empty());
    EXPECT_TRUE(Items(MusicGeneratorTool::idVersions).empty());
    EXPECT_FALSE(Enabled(MusicGeneratorTool::idPreview));
    EXPECT_FALSE(Enabled(MusicGeneratorTool::idNewMusic));

    // A music CD put in while the panel shows: its library (the program's own, taken without a
    // question) is in the lists after the next tick.
    std::filesystem::create_directories(root.Linux("discs/SURFCD"));
    std::ofstream(root.Linux("discs/SURFCD/disc.ini")) << "[Disc]\nLabel=SURFCD\nTracks=1\n[Track 1]\nType=data\n";
    std::filesystem::create_directories(root.Linux("drive_d/Sound Files"));
    std::ofstream(root.Linux("drive_d/Sound Files/Kavlo 400.sdi"))
        << "FILE\tx.sdi\tKavlo 400:x\nSTYLE\tSurf\nSONG\tSurf\tWaves\nVERSION\tSurf\t*\tFull\tmin=1\tmax=600\n";
    drive->Insert("SURFCD");
    Tick();
    EXPECT_EQ(Items(MusicGeneratorTool::idStyles), (std::vector<std::string>{"Surf", "All"}));
    EXPECT_EQ(tool->GetChosenVersion(), "Full");
    EXPECT_TRUE(Enabled(MusicGeneratorTool::idNewMusic));
}

// A selected music clip shows its request; changing only the song changes nothing to make until
// the version, the length or the style differs.
TEST_F(MusicToolTest, TheChangeButtonWantsAnotherVersionLengthOrStyle) {
    ASSERT_TRUE(NewSonicCommand("Pop", "Holiday", "Medium", "HardDisk", "", Timecode(0, 0, 12, 0), Timecode(0), 4)
                    .Execute(TRUE));
    Clip* music = Clips().FindFirst(4, 0, 0);
    ASSERT_NE(music, nullptr);
    SelectAt(IndexOf(music), 10);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(tool->GetLoadedClip(), music);
    EXPECT_EQ(tool->GetChosenStyle(), "Pop");
    EXPECT_EQ(tool->GetChosenSong(), "Holiday");
    EXPECT_EQ(tool->GetChosenVersion(), "Medium");
    EXPECT_EQ(tool->GetLength(), Timecode(0, 0, 12, 0));
    EXPECT_FALSE(Visible(MusicGeneratorTool::idNewMusic));
    EXPECT_TRUE(Visible(MusicGeneratorTool::idChangeMusic));
    EXPECT_FALSE(Enabled(MusicGeneratorTool::idChangeMusic));
    Pick(MusicGeneratorTool::idSongs, "Sunny Days");
    EXPECT_EQ(tool->GetChosenVersion(), "Medium");
    EXPECT_FALSE(Enabled(MusicGeneratorTool::idChangeMusic));
    Pick(MusicGeneratorTool::idVersions, "Short");
    EXPECT_TRUE(Enabled(MusicGeneratorTool::idChangeMusic));
    Press(MusicGeneratorTool::idChangeMusic);
    Clip* changed = Clips().FindFirst(4, 0, 0);
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(changed->GetSonicAsset(), nullptr);
    EXPECT_EQ(changed->GetSonicAsset()->GetSong(), "Sunny Days");
    EXPECT_EQ(changed->GetSonicAsset()->GetVersion(), "Short");
}

// A preview stops the player and plays through the kit; when the kit stops by itself the button
// is released on the next tick and the player given back.
TEST_F(MusicToolTest, APreviewEndsByItselfOnTheNextTick) {
    ASSERT_NE(Open(), nullptr);
    DibButton& preview = tool->GetButton(MusicGeneratorTool::idPreview);
    EXPECT_EQ(preview.ChooseImage(FALSE, FALSE), DibButton::imageUp);
    Press(MusicGeneratorTool::idPreview);
    EXPECT_TRUE(tool->IsPreviewing());
    EXPECT_TRUE(tool->HasStoppedPlayer());
    EXPECT_NE(desktop->GetPreviewPosition(), 0);
    // Shown pressed, with the stop caption, while the kit plays.
    EXPECT_EQ(preview.GetCheck(), 1);
    EXPECT_EQ(preview.ChooseImage(FALSE, FALSE), DibButton::imageChecked);
    EXPECT_FALSE(preview.GetImage(DibButton::imageChecked).IsEmpty());
    Tick();
    EXPECT_TRUE(tool->IsPreviewing());
    plat::Clock::Advance(5000);
    Tick();
    EXPECT_FALSE(tool->IsPreviewing());
    EXPECT_EQ(preview.GetCheck(), 0);
    tool->UpdateControls();
    EXPECT_FALSE(tool->HasStoppedPlayer());
    // Hidden while it plays: the preview stops.
    Press(MusicGeneratorTool::idPreview);
    EXPECT_TRUE(tool->IsPreviewing());
    tool->Activate(false, false);
    EXPECT_FALSE(tool->IsPreviewing());
    EXPECT_FALSE(tool->HasStoppedPlayer());
    EXPECT_EQ(desktop->GetPreviewPosition(), 0);
}

// The about button shows the kit's own box; the librarian box lists the libraries the kit knows.
TEST_F(MusicToolTest, TheKitsAboutAndLibrarianBoxes) {
    ASSERT_NE(Open(), nullptr);
    std::vector<std::string> texts;
    auto read = [&] {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::MessageBox;
        answer.button = IDOK;
        answer.action = [&](HWND box) {
            char text[512] = {};
            ::GetWindowTextA(::GetDlgItem(box, 0xFFFF), text, sizeof text);
            texts.push_back(text);
        };
        dialogs::PushAnswer(answer);
    };
    read();
    Press(MusicGeneratorTool::idAbout);
    read();
    EXPECT_TRUE(desktop->DoLibrarian());
    std::vector<std::string> captions;
    for (const auto& record : dialogs::RecordedDialogs())
        captions.push_back(record.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"About the Music Kit", "Music Libraries"}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Music generation kit"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "Kavlo 400 (on the hard disk): 5 styles, 11 songs\n");
}

}  // namespace
