// The CD tool on the headless desktop with the bench's disc in the drive: the title dialog on the
// first insertion (OK registers the disc, Cancel registers nothing), a disc named in the CD
// player's file, the tool's own clip added to the music track at the player's time as trimmed, the
// track of a movie clip changed in one step (and left alone when the tool opens on it), and no
// transport for a clip of another disc.
#include "../../views/tests/toolbox_kit.h"
#include "audio/CdAsset.h"
#include "audio/CdDevice.h"
#include "audio/CdTitleDlg.h"
#include "audio/CdTool.h"
#include "audio/NewCdCommand.h"
#include "cd_kit.h"
#include "plat/Dialogs.h"
#include "shell/StringUtil.h"

using namespace model_kit;

namespace {

const char kDisc[] = "4a4d4120";

class CdToolTest : public toolbox_kit::ToolboxTest {
protected:
    CdToolTest() { plat::dialogs::ResetDialogTesting(); }
    ~CdToolTest() override { plat::dialogs::ResetDialogTesting(); }

    // The next title dialog gets the title typed and OK pressed (an empty title: Cancel).
    void AnswerTitle(const std::string& title) {
        plat::dialogs::ScriptedAnswer answer;
        answer.kind = plat::dialogs::DialogKind::Dialog;
        answer.action = [title](HWND dialog) { ::SetDlgItemTextA(dialog, CdTitleDlg::idTitle, title.c_str()); };
        answer.button = title.empty() ? IDCANCEL : IDOK;
        plat::dialogs::PushAnswer(answer);
    }
    // The bench's disc named in the catalogue as the tool would register it.
    void Catalogue(const char* id, const char* title, int tracks) {
        settings->SetCdTitle(id, title);
        settings->SetCdTrackCount(id, tracks);
        CArray<int, int> lengths;
        for (int i = 0; i < tracks; i++)
            lengths.Add(10000 * (i + 1));
        settings->SetCdTrackLengths(id, lengths);
    }
    CdTool* Open() {
        toolbox->SelectTool(Toolbox::toolCd, 0);
        plat::user::PumpUntilIdle();
        return toolbox->GetCdTool(0);
    }
    static std::vector<CString> Items(CComboBox& list) {
        std::vector<CString> out;
        for (int i = 0; i < list.GetCount(); i++) {
            CString text;
            list.GetLBText(i, text);
            out.push_back(text);
        }
        return out;
    }
    static void Choose(CdTool* tool, CComboBox& list, int index) {
        list.SetCurSel(index);
        tool->SendMessage(WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELENDOK),
                          reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
        plat::user::PumpUntilIdle();
    }
    // A CD clip of the movie on the music track, selected under the player.
    Clip* MovieCdClip(const char* id, int start) {
        RefPtr<Clip> clip = MakeClip(RefPtr<Asset>(new CdAsset("Other", 600, id, 1, "Track 2")), 4, start, 90, true);
        Add(clip);
        CDWordArray one;
        one.Add(IndexOf(clip));
        Clips().SelectIndices(one);
        Clips().HighlightSelection();
        movie->SetPlayerTime(start + 10);
        return clip;
    }

    CdDevice device;
};

TEST_F(CdToolTest, TheFirstInsertionAsksForATitleAndOkRegistersTheDisc) {
    AnswerTitle("Bench Songs");
    CdTool* tool = Open();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->IsPolling());
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 1u);
    EXPECT_EQ(tool->GetDiscId(), kDisc);
    EXPECT_EQ(settings->GetCdTitle(kDisc), "Bench Songs");
    EXPECT_EQ(settings->GetCdTrackCount(kDisc), 3);
    CArray<int, int> lengths;
    settings->GetCdTrackLengths(kDisc, lengths);
    ASSERT_EQ(lengths.GetSize(), 3);
    EXPECT_EQ(lengths[1], 20000);
    EXPECT_EQ(settings->GetCdName(), "Bench Songs");
    EXPECT_EQ(Items(tool->GetDiscList()), std::vector<CString>{"Bench Songs"});
    EXPECT_EQ(Items(tool->GetTrackList()), (std::vector<CString>{"Track 1", "Track 2", "Track 3"}));
    EXPECT_TRUE(tool->GetTrackList().IsWindowEnabled());
    // The tool's own clip of the first track, a whole track long on the music track.
    Clip* own = tool->GetPreparedClip();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(tool->GetLoadedClip(), own);
    EXPECT_EQ(own->GetTrack(), 4);
    EXPECT_EQ(own->GetDuration(), 900);  // 30 s at 30 frames a second
    EXPECT_TRUE(tool->GetAddButton().IsWindowVisible());
    // The same disc polled again, or taken out and put back, is not asked about.
    tool->PollDrive();
    devices::BenchCdDrive()->Eject();
    tool->PollDrive();
    EXPECT_EQ(tool->GetDiscId(), "");
    devices::BenchCdDrive()->Insert("sample");
    tool->PollDrive();
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 1u);
    toolbox->CloseCurrentTool(0);
    EXPECT_FALSE(tool->IsPolling());
}

TEST_F(CdToolTest, CancellingTheTitleRegistersNothingAndAsksAgainAtTheNextInsertion) {
    AnswerTitle("");
    CdTool* tool = Open();
    CStringArray titles;
    settings->EnumerateCdTitles(titles);
    EXPECT_EQ(titles.GetSize(), 0);
    EXPECT_EQ(Items(tool->GetDiscList()), std::vector<CString>{LoadResString(50353)});
    EXPECT_FALSE(tool->GetTrackList().IsWindowEnabled());
    EXPECT_EQ(tool->GetPreparedClip(), nullptr);
    tool->PollDrive();
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 1u) << "the same disc still in: not again";
    devices::BenchCdDrive()->Eject();
    tool->PollDrive();
    devices::BenchCdDrive()->Insert("sample");
    AnswerTitle("");
    tool->PollDrive();
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 2u);
}

TEST_F(CdToolTest, ADiscNamedInTheCdPlayersFileIsRegisteredWithoutAsking) {
    std::ofstream(root.Linux("drive_c/WINDOWS/cdplayer.ini")) << "[4a4d4120]\ntitle=Player Songs\n1=Noon\n";
    CdTool* tool = Open();
    EXPECT_TRUE(plat::dialogs::RecordedDialogs().empty());
    EXPECT_TRUE(settings->HasCdTitle(kDisc, "Player Songs"));
    EXPECT_EQ(Items(tool->GetTrackList()), (std::vector<CString>{"Track 1", "Noon", "Track 3"}));
}

TEST_F(CdToolTest, TheOwnClipGoesOnTheMusicTrackAtThePlayersTimeAsTrimmed) {
    Catalogue(kDisc, "Bench Songs", 3);
    CdTool* tool = Open();
    Choose(tool, tool->GetTrackList(), 1);
    Clip* own = tool->GetPreparedClip();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetCdAsset()->GetTrack(), 1);
    EXPECT_EQ(own->GetDuration(), 600);
    tool->TrimStart(60);
    tool->TrimEnd(300);
    EXPECT_EQ(own->GetTrimStart(), 60);
    EXPECT_EQ(own->GetDuration(), 240);
    movie->SetPlayerTime(150);
    const int steps = undoer.GetUndoCount();
    tool->OnAdd();
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(tool->GetPreparedClip(), nullptr);
    Clip* added = NULL;
    for (int i = 0; i < Clips().GetCount(); i++)
        if (At(i)->GetCdAsset())
            added = At(i);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetTrack(), 4);
    EXPECT_EQ(added->GetStart(), 150);
    EXPECT_EQ(added->GetTrimStart(), 60);
    EXPECT_EQ(added->GetDuration(), 240);
    EXPECT_EQ(added->GetCdAsset()->GetDuration(), 600);
    EXPECT_EQ(added->GetCdAsset()->GetDiscId(), kDisc);
    // Now the tool edits the movie's clip: no add button.
    tool->Refresh();
    EXPECT_EQ(tool->GetLoadedClip(), added);
    EXPECT_FALSE(tool->GetAddButton().IsWindowVisible());
}

TEST_F(CdToolTest, AnotherTrackForAMovieClipIsOneStepAndTheWholeTrack) {
    Catalogue(kDisc, "Bench Songs", 3);
    Clip* clip = MovieCdClip(kDisc, 120);
    clip->SetTrimStart(30);
    const int before = undoer.GetUndoCount();
    CdTool* tool = Open();
    ASSERT_EQ(tool->GetLoadedClip(), clip);
    // Loading the disc in the drive as the tool opens leaves the movie's clip as it is.
    EXPECT_EQ(undoer.GetUndoCount(), before);
    EXPECT_EQ(clip->GetTrimStart(), 30);
    EXPECT_EQ(clip->GetCdAsset()->GetTrack(), 1);
    EXPECT_EQ(tool->GetSelectedDiscTitle(), "Bench Songs");
    EXPECT_EQ(tool->GetSelectedTrack(), 1);
    EXPECT_TRUE(tool->GetButton(MediaTool::idPlay).IsWindowEnabled()) << "its disc is in the drive";
    const int steps = undoer.GetUndoCount();
    Choose(tool, tool->GetTrackList(), 2);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    Clip* edited = Clips().FindClipAt(Timecode(130), 4, 6, 0);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetCdAsset()->GetTrack(), 2);
    EXPECT_EQ(edited->GetDuration(), 900) << "track 3 is 30 s long in this catalogue";
    EXPECT_EQ(edited->GetTrimStart(), 0);
    undoer.Undo();
    Clip* back = Clips().FindClipAt(Timecode(130), 4, 6, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCdAsset()->GetTrack(), 1);
    EXPECT_EQ(back->GetTrimStart(), 30);
}

TEST_F(CdToolTest, AClipOfAnotherDiscIsShownButNotPlayed) {
    Catalogue(kDisc, "Bench Songs", 3);
    Catalogue("ff", "Other", 2);
    MovieCdClip("ff", 120);
    CdTool* tool = Open();
    EXPECT_EQ(tool->GetSelectedDiscTitle(), "Other");
    EXPECT_EQ(tool->GetSelectedTrackTitle(), "Track 2");
    for (UINT id : {MediaTool::idToStartEnd, MediaTool::idInOut, MediaTool::idPlay, MediaTool::idPreview})
        EXPECT_FALSE(tool->GetButton(id).IsWindowEnabled()) << id;
}

}  // namespace
