// CD tracks in the movie: the CD asset's stored form, the two CD commands with their undo and redo
// and their stored form, and the check that the drive holds a clip's disc, asked on the UI thread
// also when the tape maker's worker asks.
#include <atomic>
#include <thread>

#include "../../model/tests/command_kit.h"
#include "audio/CdAsset.h"
#include "audio/CdDevice.h"
#include "audio/EditCdCommand.h"
#include "audio/NewCdCommand.h"
#include "cd_kit.h"
#include "kavlo/HeldClock.h"
#include "plat/Dialogs.h"
#include "plat/User.h"

using namespace model_kit;

namespace {

const char kCdCommandDisc[] = "4a4d4120";  // the bench's sample disc

// The archive's forms of a string (short) and of a 32-bit number.
void PutString(std::vector<BYTE>& out, const std::string& text) {
    // The length takes a single byte, so the text has to stay under 255 characters, where the
    // archive changes to a longer form. "Noon" becomes 04 and its four letters.
    out.push_back(static_cast<BYTE>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
// Lowest byte first: 900, which is 0x384, goes out as 84 03 00 00.
void PutLong(std::vector<BYTE>& out, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Starts each test from two scenes of one tape and adds no CD clip, so a clip that CdClip() finds
// comes from the command under test.
class CdCommandTest : public CommandTest {
protected:
    CdCommandTest() {
        plat::dialogs::ResetDialogTesting();
        tape = Tape("C:\\a.avi");
        Clips().AddTail(SceneClip(tape, 0, 0, 100));
        Clips().AddTail(SceneClip(tape, 0, 100, 100));
        Clips().FixTimes(NULL, 1, 0, 0);
    }
    ~CdCommandTest() override { plat::dialogs::ResetDialogTesting(); }

    // Finds the first clip with a CD asset, or NULL. The tests call it again after every undo and
    // redo instead of keeping the pointer, since a step may put another clip object in the list.
    Clip* CdClip() {
        for (int i = 0; i < Clips().GetCount(); i++)
            if (At(i)->GetCdAsset())
                return At(i);
        return NULL;
    }
    // Calls Serialize directly, so the bytes hold only what the object writes itself, without the
    // class tag that WriteObject puts before it.
    static std::vector<BYTE> Form(CObject& object) {
        return Store([&](CArchive& ar) { object.Serialize(ar); });
    }

    RefPtr<SourceTape> tape;
    CdDevice device;
};

TEST_F(CdCommandTest, ACdAssetKeepsItsDiscTrackAndTitleAfterItsAssetPart) {
    CdAsset asset("Songs", 900, kCdCommandDisc, 2, "Evening");
    EXPECT_EQ(asset.GetTitle(), "Evening");
    EXPECT_EQ(asset.GetFileName(), "Songs");
    EXPECT_EQ(asset.GetClipStart(), 0);
    EXPECT_EQ(asset.GetDefaultTrack(), 4);
    {
        // The drive's start delay (300 ms on the bench), measured on the held clock, once.
        kavlo::test::HeldClock clock;
        const int delay = asset.GetStartDelay();
        EXPECT_GE(delay, 300);
        EXPECT_LE(delay, 305);
        // The drive now takes 900 ms. A second measurement would show that, so getting the first
        // value again proves that the asset kept it.
        cd_kit::SetIni(root, "bench.ini", "CD", "StartDelay", "900");
        EXPECT_EQ(asset.GetStartDelay(), delay);
    }
    // A plain Asset of the same name and length supplies the leading bytes, which leaves only the
    // CD part to be spelled out here.
    Asset base("Songs", 0, 900);
    std::vector<BYTE> expected = Form(base);
    PutString(expected, kCdCommandDisc);
    PutLong(expected, 2);
    PutString(expected, "Evening");
    EXPECT_EQ(Form(asset), expected) << "the start delay is not stored";

    // Through the movie file: a fresh asset with the same members.
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar.WriteObject(&asset); });
    RefPtr<CdAsset> back;
    // ReadObject throws if the stored class is not a CdAsset, so the cast never meets another
    // type.
    Load(bytes, [&](CArchive& ar) { back = static_cast<CdAsset*>(ar.ReadObject(RUNTIME_CLASS(CdAsset))); });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDiscId(), kCdCommandDisc);
    EXPECT_EQ(back->GetTrack(), 2);
    EXPECT_EQ(back->GetTitle(), "Evening");
    EXPECT_EQ(back->GetDuration(), 900);
    RefPtr<Asset> clone(back->Clone());
    // Comparing stored forms covers every stored member at once; the start delay is left out of
    // it.
    EXPECT_EQ(Form(*clone), Form(asset));
}

TEST_F(CdCommandTest, ANewCdClipIsUndoneAndRedoneWithItsPlaceTrimAndLength) {
    // Taken before the command runs, as the state that undo has to restore byte for byte.
    const std::vector<BYTE> before = MovieBytes();
    // A track of 600 frames with 30 trimmed from its start and 90 kept, placed at 40 on clip track
    // 4; the 1 is the track on the disc.
    NewCdCommand command("Songs", kCdCommandDisc, 1, "Noon", 600, 30, 90, 40, 4);
    ASSERT_TRUE(command.Execute(TRUE));
    // Run after Execute and again after Redo, so both must give the same clip. A failed ASSERT
    // leaves only the lambda, not the test.
    auto check = [&] {
        Clip* clip = CdClip();
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetTrack(), 4);
        EXPECT_EQ(clip->GetStart(), 40);
        EXPECT_EQ(clip->GetDuration(), 90);
        EXPECT_EQ(clip->GetTrimStart(), 30);
        EXPECT_TRUE(clip->IsSelected());
        CdAsset* asset = clip->GetCdAsset();
        EXPECT_EQ(asset->GetDiscId(), kCdCommandDisc);
        EXPECT_EQ(asset->GetTrack(), 1);
        EXPECT_EQ(asset->GetTitle(), "Noon");
        EXPECT_EQ(asset->GetDuration(), 600);
    };
    check();
    undoer.Undo();
    EXPECT_EQ(CdClip(), nullptr);
    EXPECT_EQ(FirstDifference(MovieBytes(), before), "same");
    undoer.Redo();
    check();

    // Its stored form: the texts and times, then the movie start, the track index and the clip
    // track.
    std::vector<BYTE> expected;
    for (const char* text : {"Songs", kCdCommandDisc})
        PutString(expected, text);
    for (uint32_t time : {600, 30, 90})
        PutLong(expected, time);
    PutString(expected, "Noon");
    for (uint32_t value : {40, 1, 4})
        PutLong(expected, value);
    EXPECT_EQ(Form(command), expected);
}

TEST_F(CdCommandTest, EditingTheSelectedCdClipIsOneStepBackAndForth) {
    ASSERT_TRUE(NewCdCommand("Songs", kCdCommandDisc, 0, "Morning", 900, 100, 60, 20, 4).Execute(TRUE));
    Clip* old = CdClip();
    RefPtr<Asset> oldAsset = old->GetAsset();
    // Counted after the clip was made, so the difference below belongs to the edit alone.
    const int steps = undoer.GetUndoCount();
    // The command is given no movie start and no clip track: it works on the selected clip, which
    // the new command left selected, and the start of 20 has to survive.
    EditCdCommand edit("Songs", kCdCommandDisc, 2, "Evening", 1200, 0, 1200);
    ASSERT_TRUE(edit.Execute(TRUE));
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    auto check = [&] {
        Clip* clip = CdClip();
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetCdAsset()->GetTrack(), 2);
        EXPECT_EQ(clip->GetCdAsset()->GetTitle(), "Evening");
        EXPECT_EQ(clip->GetStart(), 20);
        EXPECT_EQ(clip->GetDuration(), 1200);
        EXPECT_EQ(clip->GetTrimStart(), 0);
    };
    check();
    undoer.Undo();
    ASSERT_NE(CdClip(), nullptr);
    // One undo brings back track, length and trim together.
    EXPECT_EQ(CdClip()->GetCdAsset()->GetTrack(), 0);
    EXPECT_EQ(CdClip()->GetDuration(), 60);
    EXPECT_EQ(CdClip()->GetTrimStart(), 100);
    undoer.Redo();
    check();
    std::vector<BYTE> expected;
    for (const char* text : {"Songs", kCdCommandDisc})
        PutString(expected, text);
    for (uint32_t time : {1200, 0, 1200})
        PutLong(expected, time);
    PutString(expected, "Evening");
    // Only the track index follows the title; a new clip's command also stores its movie start and
    // clip track.
    PutLong(expected, 2);
    EXPECT_EQ(Form(edit), expected);
}

TEST_F(CdCommandTest, AnEditWithoutASelectedCdClipIsRefusedAndLeavesNoStep) {
    Select({0});  // a scene
    const int steps = undoer.GetUndoCount();
    EditCdCommand edit("Songs", kCdCommandDisc, 2, "Evening", 1200, 0, 1200);
    EXPECT_FALSE(edit.CanDo());
    // Execute refuses by itself, so a caller that did not ask CanDo first adds no undo step
    // either.
    EXPECT_FALSE(edit.Execute(TRUE));
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    EXPECT_EQ(CdClip(), nullptr);
}

TEST_F(CdCommandTest, CheckingTheDiscAsksUntilItIsInOrTheUserGivesUp) {
    CdAsset asset("Songs", 900, kCdCommandDisc, 0, "Morning");
    EXPECT_TRUE(asset.CheckDisc());
    EXPECT_TRUE(plat::dialogs::RecordedDialogs().empty()) << "the right disc asks nothing";

    // Another disc: the user inserts the right one and presses OK.
    cd_kit::InsertDisc(root, "other", "99", {20000});
    plat::dialogs::ScriptedAnswer insert;
    insert.kind = plat::dialogs::DialogKind::Dialog;
    // Runs while the question is up, so the right disc is in the drive when the answer is given. A
    // single recorded dialog then shows that the next look at the drive was satisfied.
    insert.action = [](HWND) { devices::BenchCdDrive()->Insert("sample"); };
    plat::dialogs::PushAnswer(insert);
    EXPECT_TRUE(asset.CheckDisc());
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 1u);

    // Another disc and then none: the user cancels.
    for (const char* disc : {"other", ""}) {
        if (*disc)
            devices::BenchCdDrive()->Insert(disc);
        else
            devices::BenchCdDrive()->Eject();
        // The question answered above is still on record; without this the count below would be 2.
        plat::dialogs::ClearRecordedDialogs();
        plat::dialogs::PushButton(plat::dialogs::DialogKind::Dialog, IDCANCEL);
        EXPECT_FALSE(asset.CheckDisc()) << disc;
        EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 1u);
    }
}

TEST_F(CdCommandTest, TheWorkersQuestionIsShownOnTheUiThread) {
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, CRect(0, 0, 200, 200), NULL, 0);
    ASSERT_TRUE(view->Create(NULL, "", WS_CHILD, CRect(0, 0, 100, 100), &parent, AFX_IDW_PANE_FIRST, NULL));
    devices::BenchCdDrive()->Eject();
    DWORD askedOn = 0;
    plat::dialogs::ScriptedAnswer cancel;
    cancel.kind = plat::dialogs::DialogKind::Dialog;
    // The action runs on the thread that shows the dialog, so the id it notes tells where the
    // question appeared.
    cancel.action = [&askedOn](HWND) { askedOn = ::GetCurrentThreadId(); };
    cancel.button = IDCANCEL;
    plat::dialogs::PushAnswer(cancel);
    CdAsset asset("Songs", 900, kCdCommandDisc, 0, "Morning");
    // Stays -1 until the worker has its answer, which is 0 or 1. It is atomic because the worker
    // writes it while this thread polls it.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = asset.CheckDisc(); });
    // This thread has to keep handling messages until the answer is there. Joining at once would
    // block the very thread that must show the dialog, and both would wait forever.
    while (result == -1)
        plat::user::PumpFor(1);
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(askedOn, ::GetCurrentThreadId());
    // A view's window deletes its view.
    view.release()->DestroyWindow();
    // The parent goes last: destroying it first would take the child window and its view along,
    // and the call above would then use a deleted view.
    parent.DestroyWindow();
}

}  // namespace
