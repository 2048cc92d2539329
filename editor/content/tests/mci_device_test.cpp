// The CD drive of the bench through MciDevice on the held clock: its tracks in milliseconds and in
// track positions, its identity, data and empty drives, a notified play, the start delay, and the
// trace of every failed command.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "content/MciDevice.h"
#include "content/MidiAsset.h"
#include "kavlo/MidiFixture.h"
#include "devices/SoundCard.h"
#include "plat/SoundCard.h"
#include "devices/CdDrive.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "model/Timecode.h"
#include "plat/Clock.h"
#include "shell/MessageLog.h"
#include "winuser.h"

namespace {

// The message log's lines written since the last Mark.
class LogReader {
public:
    // The same log is reached by two paths: the host path for reading it back and the C: path that
    // MessageLog is given. The closing Mark hides whatever was logged before the reader existed.
    explicit LogReader(const kavlo::test::TempRoot& root) : path_(root.Linux("drive_c/Message.log")), log_("C:\\Message.log") { Mark(); }
    std::string Text() {
        std::ifstream in(path_);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), lines;
        // The clamp keeps substr from throwing when the mark lies beyond the text read.
        for (char c : all.substr(std::min(mark_, all.size())))
            if (c != '\r')
                lines += c;
        // The mark is not moved here, so a second call returns the same lines again plus any newer
        // ones. Carriage returns are gone, so expected texts end their lines with a plain newline.
        return lines;
    }
    void Mark() {
        // Opened at its end in binary mode, so the position is the file's size in bytes and can
        // serve as an index into the text read later.
        std::ifstream in(path_, std::ios::ate | std::ios::binary);
        mark_ = size_t(in.tellg());
    }

private:
    std::string path_;
    MessageLog log_;
    size_t mark_ = 0;
};

// Fixture with a temporary root, its log and the bench's CD drive. The root must stay declared
// before the log reader, which takes its path from it while being constructed.
class CdThroughMci : public kavlo::test::HeldClockTest {
protected:
    CdThroughMci() { drive = devices::BenchCdDrive(); }
    std::string Trace() { return log.Text(); }
    // A disc folder of the root with these lines as its disc.ini.
    void MakeDisc(const std::string& name, const std::string& ini) {
        std::string folder = root.Linux("discs/" + name);
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test inserts the disc by its folder name.
        std::ofstream(folder + "/disc.ini") << ini;
    }

    kavlo::test::TempRoot root;
    LogReader log{root};
    std::shared_ptr<devices::CdDrive> drive;
};

TEST_F(CdThroughMci, TheDefaultDiscListsItsTracksInMillisecondsAndTrackPositions) {
    ASSERT_TRUE(drive);
    // The cast picks the constructor that takes a device type; the other one used in these tests
    // takes a file name.
    MciDevice cd(UINT(MCI_DEVTYPE_CD_AUDIO));
    ASSERT_TRUE(cd.Open());
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_MEDIA_PRESENT), 1u);
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_NUMBER_OF_TRACKS), 3u);
    EXPECT_EQ(cd.GetStatus(MCI_CDA_STATUS_TYPE_TRACK, 1), DWORD_PTR(MCI_CDA_TRACK_AUDIO));
    EXPECT_EQ(cd.GetInfo(MCI_INFO_MEDIA_IDENTITY), "1246576928");
    ASSERT_TRUE(cd.SetTimeFormat(MCI_FORMAT_MILLISECONDS));
    // Track 1 two seconds in, the others one after another.
    const DWORD starts[] = {2000, 32000, 52000}, lengths[] = {30000, 20000, 40000};
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(cd.GetStatus(MCI_STATUS_POSITION, t), starts[t - 1]) << t;
        EXPECT_EQ(cd.GetStatus(MCI_STATUS_LENGTH, t), lengths[t - 1]) << t;
    }
    // The sum of the three lengths, 30 + 20 + 40. The two seconds in front of track 1 are not
    // counted, although the disc's last position is 92 seconds.
    EXPECT_DOUBLE_EQ(cd.GetLengthSeconds(), 90.0);
    // Track positions: 5 seconds into track 2 is 37 seconds on the disc.
    ASSERT_TRUE(cd.Seek(MCI_TO | MCI_WAIT, MCI_MAKE_TMSF(2, 0, 5, 0), MCI_FORMAT_TMSF));
    EXPECT_EQ(cd.GetPositionMs(), 37000u);
    ASSERT_TRUE(cd.SetTimeFormat(MCI_FORMAT_TMSF));
    // The place that read as 37000 ms now reads as track 2, 0 minutes, 5 seconds, because status
    // answers follow the format set last.
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_POSITION), DWORD_PTR(MCI_MAKE_TMSF(2, 0, 5, 0)));
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_CURRENT_TRACK), 2u);
    EXPECT_FALSE(cd.IsPlaying());
    EXPECT_TRUE(cd.Close());
    EXPECT_TRUE(cd.Close());  // closed already
    EXPECT_EQ(Trace(), "");
}

TEST_F(CdThroughMci, DataAndEmptyDrivesAndTheirTraces) {
    MakeDisc("files", "[Disc]\nIdentity=77\nLabel=BACKUP\nTracks=2\n[Track 1]\nType=data\nLength=5000\n"
                      "[Track 2]\nType=audio\nLength=5000\nTone=100\n");
    drive->Insert("files");
    MciDevice cd(UINT(MCI_DEVTYPE_CD_AUDIO));
    ASSERT_TRUE(cd.Open());
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_MEDIA_PRESENT), 1u);
    // A data track is reported as "other", which is how it is told from an audio track on the same
    // disc.
    EXPECT_EQ(cd.GetStatus(MCI_CDA_STATUS_TYPE_TRACK, 1), DWORD_PTR(MCI_CDA_TRACK_OTHER));
    EXPECT_EQ(cd.GetStatus(MCI_CDA_STATUS_TYPE_TRACK, 2), DWORD_PTR(MCI_CDA_TRACK_AUDIO));
    EXPECT_EQ(cd.GetInfo(MCI_INFO_MEDIA_IDENTITY), "77");
    char label[32] = "";
    ASSERT_TRUE(GetVolumeInformationA("D:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(label, "BACKUP");
    EXPECT_EQ(Trace(), "");

    // The disc goes while the device stays open, so the queries below show what an open device
    // answers for an empty drive.
    drive->Eject();
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_MEDIA_PRESENT), 0u);
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_OPEN));
    // A failed status query returns 0, the same as a true count of none; the trace checked below
    // is what tells them apart.
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_NUMBER_OF_TRACKS), 0u);
    EXPECT_EQ(cd.GetInfo(MCI_INFO_MEDIA_IDENTITY), "");
    // Every failure: the label and the code, then the driver's text.
    const std::string notReady = (const char*)MciDevice::GetMciErrorText(MCIERR_DEVICE_NOT_READY);
    // An empty text would let the comparison below pass without the driver's explanation.
    ASSERT_FALSE(notReady.empty());
    // Four queries but two failures: media present and mode are answered normally by an empty
    // drive, while the track count and the identity are refused.
    EXPECT_EQ(Trace(), "MciDevice::Status failure 276\n" + notReady + "\nMciDevice::Info failure 276\n" + notReady + "\n");

    // A device without name or type says so on every attempt; commands to a closed device fail.
    log.Mark();
    // A bare 0 could also be taken as a null pointer, so the cast makes clear that a device type
    // of 0 is meant.
    MciDevice nothing((UINT)0);
    EXPECT_FALSE(nothing.Open());
    EXPECT_FALSE(nothing.Open());
    EXPECT_EQ(Trace(), "MciDevice:: need file name or device id!\nMciDevice:: need file name or device id!\n");
    EXPECT_FALSE(nothing.Play(0));
    MciDevice missing(CString("C:\\nothing.xyz"));
    EXPECT_FALSE(missing.Open());
    // A search rather than an exact match, since the text still holds everything logged since the
    // last Mark, including the lines of the nameless device.
    EXPECT_NE(Trace().find("MciDevice::Open C:\\nothing.xyz failure 281\n"), std::string::npos);
}

TEST_F(CdThroughMci, APlayWithNotifyReportsTheEndOfTheTrackOnTheHeldClock) {
    drive->SetStartDelay(250);
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    MciDevice cd(UINT(MCI_DEVTYPE_CD_AUDIO));
    cd.SetNotifyWindow(window);
    ASSERT_TRUE(cd.Open());
    ASSERT_TRUE(cd.SetTimeFormat(MCI_FORMAT_TMSF));
    // Track 2 to the start of track 3: 20 seconds after the start delay.
    const uint64_t t0 = plat::Clock::PeekMs();
    ASSERT_TRUE(cd.Play(MCI_FROM | MCI_TO | MCI_NOTIFY, MCI_MAKE_TMSF(2, 0, 0, 0), MCI_MAKE_TMSF(3, 0, 0, 0)));
    EXPECT_TRUE(cd.IsPlaying());
    // The notification itself is waited for: the drive posts it as the clock passes the end, however
    // long a busy machine keeps its thread from running. A minute of real time only ends the wait
    // for one that never comes; it never moves the clock.
    auto notified = [&](MSG* msg) {
        // The limit runs on real time because the held clock stands still during this loop and
        // could never end it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The filter takes just this window's MCI notifications and removes the one it finds, so
        // the next wait cannot be satisfied by an old message.
        while (!PeekMessageA(msg, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    MSG msg{};
    // Lands on t0 + 20249, one millisecond before the end at t0 + 20250, whatever Play has used
    // already. The next step of 1 ms must then complete the track.
    plat::Clock::Advance(250 + 20000 - 1 - (plat::Clock::PeekMs() - t0));
    EXPECT_FALSE(PeekMessageA(&msg, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
    EXPECT_TRUE(cd.IsPlaying());
    plat::Clock::Advance(1);
    ASSERT_TRUE(notified(&msg)) << "no MM_MCINOTIFY came for the play that ended at track 3";
    EXPECT_EQ(msg.wParam, WPARAM(MCI_NOTIFY_SUCCESSFUL));
    // The notification carries the device's id in lParam, which lets a window tell several devices
    // apart.
    EXPECT_EQ(MCIDEVICEID(msg.lParam), cd.GetDeviceId());
    EXPECT_FALSE(cd.IsPlaying());
    // The drive rests where the range ended, at the start of track 3: 32000 + 20000.
    EXPECT_EQ(cd.GetPositionMs(), 52000u);
    const DWORD at = DWORD(plat::Clock::PeekMs());
    // The message was taken from the queue and not dispatched, so the test hands it to the device
    // itself, as the owner of a notify window would.
    cd.OnMciNotify(msg.wParam, msg.lParam);
    EXPECT_GE(cd.GetLastNotifyTime(), at);
    EXPECT_LE(cd.GetLastNotifyTime(), at + 1);

    // A stop while a notified play runs aborts it.
    ASSERT_TRUE(cd.Play(MCI_NOTIFY, 0, 0));
    ASSERT_TRUE(cd.Stop());
    ASSERT_TRUE(notified(&msg)) << "no MM_MCINOTIFY came for the play that the stop aborted";
    EXPECT_EQ(msg.wParam, WPARAM(MCI_NOTIFY_ABORTED));
    cd.Close();
    DestroyWindow(window);
}

TEST_F(CdThroughMci, MeasurePlayDelayGivesTheStartDelayOrMinusTwoWhenFrozen) {
    MciDevice cd(UINT(MCI_DEVTYPE_CD_AUDIO));
    // A device that is not open answers -1, distinct from the -2 of a drive that is open but does
    // not start.
    EXPECT_EQ(cd.MeasurePlayDelay(0, -1), -1);  // not open
    ASSERT_TRUE(cd.Open());
    drive->SetStartDelay(400);
    const int delay = cd.MeasurePlayDelay(MCI_MAKE_TMSF(1, 0, 0, 0), MCI_FORMAT_TMSF);
    // The result may exceed the set delay by up to 4 ms but must not fall below it.
    EXPECT_GE(delay, 400);
    EXPECT_LE(delay, 404);
    // The measurement starts a real play, so it has to leave the drive paused rather than
    // sounding.
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_PAUSE));

    drive->Freeze(true);
    const uint64_t before = plat::Clock::PeekMs();
    EXPECT_EQ(cd.MeasurePlayDelay(MCI_MAKE_TMSF(2, 0, 0, 0), MCI_FORMAT_TMSF), -2);
    // Nothing in the test advances the clock here, so the call moves it by itself while waiting,
    // and gives up after more than six seconds of held time.
    EXPECT_GT(plat::Clock::PeekMs() - before, 6000u);
    EXPECT_EQ(cd.GetStatus(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_PAUSE));
}

TEST(MciDeviceTmsf, TheHourIsTracedAndDroppedAndFramesStayAtTheEditorsRate) {
    kavlo::test::TempRoot root;
    LogReader log(root);
    const int fps = Timecode::GetFramesPerSecond();
    // This is 1:02:03 and 4 frames, at 25 frames per second 3723 * 25 + 4 = 93079. The packed form
    // has fields for track, minute, second and frame but none for the hour.
    const DWORD tmsf = MciDevice::MakeTMSF(5, Timecode(((3600 + 2 * 60 + 3) * fps) + 4));
    EXPECT_EQ(MCI_TMSF_TRACK(tmsf), 5);
    EXPECT_EQ(MCI_TMSF_MINUTE(tmsf), 2);
    EXPECT_EQ(MCI_TMSF_SECOND(tmsf), 3);
    // The frame number is passed through as it is, not converted to the 75 frames per second of a
    // CD.
    EXPECT_EQ(MCI_TMSF_FRAME(tmsf), 4);
    EXPECT_EQ(log.Text(), "MciDevice::MakeTMSF hours: 1\n");
}

}  // namespace

namespace {

// A piano chord held for the first half of `lengthMs`, then silence.
std::vector<uint8_t> MidiFile(uint32_t lengthMs) {
    // The length is given apart from the notes, so the file lasts the full time although its last
    // note ends halfway.
    return kavlo::test::MakeMidiFile({{0, lengthMs / 2, 0, 60, 100}, {0, lengthMs / 2, 0, 64, 100}}, lengthMs);
}

class MidiThroughMci : public CdThroughMci {
protected:
    CString Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root.Linux("drive_c/" + name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return CString(("C:\\" + name).c_str());
    }
    // The frame rate is shared by the whole program, so a test that changes it must put it back
    // for those that follow.
    void TearDown() override { Timecode::SetFramesPerSecond(fps); }
    // Read while the fixture is constructed, before a test body can set another rate.
    int fps = Timecode::GetFramesPerSecond();
};

TEST_F(MidiThroughMci, AMidiAssetsFramesComeFromTheFilesLength) {
    Timecode::SetFramesPerSecond(25);
    const CString file = Write("tune.mid", MidiFile(10020));
    MciDevice seq(file);
    ASSERT_TRUE(seq.Open());
    EXPECT_DOUBLE_EQ(seq.GetLengthSeconds(), 10.02);
    // The asset below opens the file through an MciDevice of its own, as the trace of the damaged
    // file shows.
    seq.Close();
    RefPtr<MidiAsset> asset(new MidiAsset(file));
    EXPECT_EQ(asset->GetDuration().GetValue(), 251);  // 250.5 + 0.5, truncated
    EXPECT_EQ(asset->GetType(), 5);
    EXPECT_EQ(asset->GetDefaultTrack(), 4);
    EXPECT_TRUE(IsMidiExtension(".Mid"));
    EXPECT_TRUE(IsMidiExtension(".RMI"));
    // The whole extension must match, so a longer spelling is refused, while upper and lower case
    // are treated alike.
    EXPECT_FALSE(IsMidiExtension(".midi"));
    EXPECT_EQ(Trace(), "");
}

TEST_F(MidiThroughMci, TheMidiLineSoundsWhileTheSequencePlays) {
    auto card = std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard());
    ASSERT_TRUE(card);
    const uint32_t meter = card->ControlId("Volume Control", "MIDI", MIXERCONTROL_CONTROLTYPE_PEAKMETER);
    MciDevice seq(Write("tune.mid", MidiFile(3000)));
    ASSERT_TRUE(seq.Open());
    ASSERT_TRUE(seq.Play(0));
    EXPECT_TRUE(seq.IsPlaying());
    // Half a second in, well within the 1500 ms for which the chord of a 3000 ms file is held.
    plat::Clock::Advance(500);
    std::vector<int32_t> level;
    ASSERT_EQ(card->GetValues(meter, 1, &level), 0u);
    EXPECT_GT(level[0], 500);
    EXPECT_EQ(seq.GetPositionMs(), 500u);
    ASSERT_TRUE(seq.Stop());
    plat::Clock::Advance(2000);  // the notes die away
    ASSERT_EQ(card->GetValues(meter, 1, &level), 0u);
    EXPECT_EQ(level[0], 0);
    // The clock has moved 2500 ms in all, short of the file's 3000, so it is Stop and not the end
    // of the sequence that ended the play.
    EXPECT_FALSE(seq.IsPlaying());
}

TEST_F(MidiThroughMci, ADamagedMidiFileIsRefusedWithAClearError) {
    std::vector<uint8_t> cut = MidiFile(1000);
    cut.resize(cut.size() - 6);
    // The file header takes 14 bytes and the track's tag 4, so bytes 18 to 21 hold the track
    // length, highest byte first, and this is its lowest byte.
    cut[21] = 0x7F;  // the track claims far more than the file holds
    const CString file = Write("cut.mid", cut);
    RefPtr<MidiAsset> asset(new MidiAsset(file));
    // Constructing the asset does not fail on a bad file; it is left with a duration of zero and
    // the trace below.
    EXPECT_EQ(asset->GetDuration().GetValue(), 0);
    const std::string invalid = (const char*)MciDevice::GetMciErrorText(MCIERR_INVALID_FILE);
    // Two layers report in order: the device with the code and the driver's text, then the asset
    // that could not open it.
    EXPECT_EQ(Trace(), "MciDevice::Open C:\\cut.mid failure " + std::to_string(MCIERR_INVALID_FILE) + "\n" + invalid +
                           "\nMidiAsset::Initialize: can't open C:\\cut.mid\n");
}

}  // namespace
