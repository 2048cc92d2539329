// The preview from end to end on the held clock: a movie of three captured clips with a cross-fade,
// a title on the overlay track and a sound effect plays through the player, its graph window and
// the platform's recording renderers, and the player follows, stops and seeks on the real graph.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>

#include "../../model/tests/command_kit.h"
#include "../../model/tests/corpus_kit.h"
#include "audio/VolumeList.h"
#include "audio/WaveAsset.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "kavlo/AviFixture.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "media/PlayerCommands.h"
#include "media/PlayerWnd.h"
#include "plat/Com.h"
#include "plat/Display.h"
#include "plat/MediaGraph.h"
#include "plat/SoundOut.h"
#include "shell/ScreenLayout.h"

using namespace model_kit;

namespace {

// Held before the rest of the fixture is made and given back after it is gone.
struct ClockHeld {
    kavlo::test::HeldClock held;
};

struct Colour {
    BYTE b, g, r;
};

// Solid frames: each file and frame has a colour of its own.
Colour ColourOf(int file, int frame) {
    switch (file) {
    case 0:
        return {BYTE(10 + frame * 4), 200, 20};
    case 1:
        return {200, BYTE(10 + frame * 4), 60};
    default:
        return {30, 60, BYTE(10 + frame * 4)};
    }
}

// A bottom-up 24-bit frame of the colour, with a white box when asked.
std::vector<uint8_t> Frame(int width, int height, Colour c, const CRect* box = nullptr) {
    const int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bits[size_t(y) * stride + size_t(x) * 3];
            // Rows are stored bottom-up; the box is given top-down.
            bool white = box && box->PtInRect(CPoint(x, height - 1 - y));
            p[0] = white ? 255 : c.b;
            p[1] = white ? 255 : c.g;
            p[2] = white ? 255 : c.r;
        }
    return bits;
}

uint64_t Hash(const std::vector<uint8_t>& bytes) { return plat::dshow::HashBytes(bytes.data(), bytes.size()); }

class PreviewPlayback : private ClockHeld, public CommandTest {
protected:
    static constexpr int kFileFrames = 20;  // 15 a second: 40 frames of the movie's time each

    PreviewPlayback() : CommandTest(true) {
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
        plat::display::Configure(1024, 768, 32);
        CoInitialize(nullptr);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        app.m_pScreenLayout = layout.get();
        Timecode::SetFramesPerSample(2);
        player = GetPlayer();
        player->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, *layout->GetPlayerRect(), NULL, 0);
        player->ShowControls(7);
        playee = movie->GetPlayee();
        const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
        width = format.m_nVideoWidth;
        height = format.m_nVideoHeight;
        box = CRect(width / 4, height / 4, width * 3 / 4, height * 3 / 4);
        plat::ClearPlayedSounds();
    }
    ~PreviewPlayback() override {
        player->DestroyWindow();
        app.m_pScreenLayout = NULL;
        CoUninitialize();
        plat::display::ResetScreen();
    }

    void WriteAvi(const char* name, int file, bool withSound = false) {
        kavlo::test::AviFixtureStream video;
        video.rate = 15;
        video.format = kavlo::test::BitmapFormat(width, height, 24, BI_RGB);
        for (int i = 0; i < kFileFrames; i++)
            video.chunks.push_back(Frame(width, height, ColourOf(file, i)));
        std::vector<kavlo::test::AviFixtureStream> streams = {video};
        if (withSound) {
            // The camcorder's sound, stereo at 22050 Hz, one chunk a frame: see CapturedSound.
            kavlo::test::AviFixtureStream sound;
            sound.type = streamtypeAUDIO;
            sound.scale = 4;
            sound.rate = 22050 * 4;
            sound.sampleSize = 4;
            sound.format = kavlo::test::PcmFormat(2, 22050, 16);
            const int perFrame = 22050 / 15;
            for (int i = 0; i < kFileFrames; i++) {
                std::vector<uint8_t> chunk;
                for (int j = i * perFrame; j < (i + 1) * perFrame; j++)
                    for (int channel = 0; channel < 2; channel++)
                        kavlo::test::PutLe(chunk, uint16_t(CapturedSound(file, j)), 2);
                sound.chunks.push_back(chunk);
            }
            streams.push_back(sound);
        }
        ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux(std::string("drive_c/") + name), kavlo::test::MakeAvi(streams)));
    }
    // The value of a captured file's sound at a sample: the file's thousand and the tenth of a second.
    static int CapturedSound(int file, int sample) { return 1000 * (file + 1) + sample / 2205; }
    RefPtr<Clip> SceneOf(const char* name, int duration) {
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed(name, 0));
        return MakeClip(Scene::SceneOfTape(tape, 0, kFileFrames * 2), 0, 0, duration);
    }

    // Three clips of 40 frames, a dissolve of 10 between the first two, a title from 80 to 100
    // and a second of sound from 0: after the layout the clips lie at 0, 30 and 70, 110 in all.
    void MakeMovie() {
        WriteAvi("a.avi", 0);
        WriteAvi("b.avi", 1);
        WriteAvi("c.avi", 2);
        std::vector<uint8_t> pcm = kavlo::test::TonePcm(2, 16, 22050);
        ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/tone.wav"), kavlo::test::MakeWave(2, 22050, 16, pcm)));

        Clips().AddTail(SceneOf("C:\\a.avi", 40));
        Clips().AddTail(TransitionClip(Transition::typeDissolve, 0, 0, 10));
        Clips().AddTail(SceneOf("C:\\b.avi", 40));
        Clips().AddTail(SceneOf("C:\\c.avi", 40));
        // The title: an opaque white box, clear around it.
        RefPtr<Dib> title(new Dib(width, height, 32));
        BYTE* bits = title->GetBits();
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                memset(bits + (size_t(y) * width + x) * 4, box.PtInRect(CPoint(x, height - 1 - y)) ? 255 : 0, 4);
        RefPtr<Clip> graphic = MakeClip(GraphicAsset::GraphicAssetOfDib(title), 1, 80, 20);
        graphic->SetFreeStanding(TRUE);
        Clips().AddTail(graphic);
        RefPtr<Asset> sound(new WaveAsset(CString("C:\\tone.wav"), 0, 30));
        Clips().AddTail(MakeClip(sound, 3, 0, 30));
        Clips().FixTimes(NULL, 1, 0, 0);
        ASSERT_EQ(Clips().GetLength(), 110);
        player->SetPlayee(playee);
        player->Invalidate();
        playee->SetPosition(0);
    }

    // Runs the window's messages on the held clock until the condition holds. The graph's threads
    // work in real time behind the clock, so each round also gives them a real millisecond; the
    // bound only guards against a hang.
    template <class F>
    bool PumpUntil(F done) {
        for (int i = 0; i < 60000; i++) {
            MSG msg;
            while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (done())
                return true;
            Sleep(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    EFilter Source(const char* prefix) {
        for (EFilter* source : player->GetPlayerWnd()->GetSources())
            if (source->QueryName().rfind(prefix, 0) == 0)
                return *source;
        return EFilter();
    }
    IBaseFilter* VideoRenderer() { return Source("DibSource").DownstreamFilter().Get(); }
    IBaseFilter* SoundRenderer() { return Source("AudioMixer").DownstreamFilter().Get(); }
    std::vector<plat::dshow::RenderedSample> Played(IBaseFilter* renderer) {
        std::vector<plat::dshow::RenderedSample> out;
        for (const auto& r : plat::dshow::RenderedSamples(renderer))
            if (!r.paused)
                out.push_back(r);
        return out;
    }
    // The colour the renderer's window shows at a point of the picture.
    COLORREF Shown(CPoint at) {
        HWND window = plat::dshow::VideoRendererWindow(VideoRenderer());
        HDC dc = ::GetDC(window);
        COLORREF colour = ::GetPixel(dc, at.x, at.y);
        ::ReleaseDC(window, dc);
        return colour;
    }

    std::unique_ptr<ScreenLayout> layout;
    Player* player = NULL;
    Playee* playee = NULL;
    int width = 0, height = 0;
    CRect box;
};

TEST_F(PreviewPlayback, TheMoviePlaysEveryFrameInOrderWithTheMixTheTitleAndTheSound) {
    MakeMovie();
    ASSERT_TRUE(player->GetPlayerWnd()->IsBuilt()) << Traces();
    IBaseFilter* video = VideoRenderer();
    ASSERT_NE(video, nullptr);
    plat::dshow::ClearRenderedSamples(video);
    plat::ClearPlayedSounds();

    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    ASSERT_EQ(player->GetPlayState(), Player::statePlaying);
    // The counter follows the graph's position ticks; the end comes back as a recorded stop.
    std::vector<int> counted;
    ASSERT_TRUE(PumpUntil([&] {
        int shown = player->m_counter.GetTime();
        if (counted.empty() || counted.back() != shown)
            counted.push_back(shown);
        return !player->IsPlaying();
    })) << Traces();
    EXPECT_EQ(CString(undoer.PeekUndo()->GetCommandName()), "Stop");
    EXPECT_EQ(player->GetPosition(), 109);
    EXPECT_EQ(playee->GetPosition(), 109);
    EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end()));
    EXPECT_EQ(counted.back(), 109);

    // 55 frames at 15 a second: a's first 15, the dissolve's five, b's 5..19, then c's 20 with
    // the title over its frames 5..14.
    std::vector<plat::dshow::RenderedSample> frames = Played(video);
    ASSERT_EQ(frames.size(), 55u);
    const size_t bytes = Frame(width, height, {0, 0, 0}).size();
    for (size_t i = 0; i < frames.size(); i++) {
        SCOPED_TRACE(i);
        if (i > 0)
            EXPECT_GT(frames[i].start, frames[i - 1].start);
        EXPECT_EQ(frames[i].length, long(bytes));
        if (i <= 15) {
            // The dissolve's first frame is still all a.
            EXPECT_EQ(frames[i].hash, Hash(Frame(width, height, ColourOf(0, int(i)))));
        } else if (i >= 19 && i < 35) {
            // From its last frame on, all b.
            EXPECT_EQ(frames[i].hash, Hash(Frame(width, height, ColourOf(1, int(i) - 15))));
        } else if (i >= 35) {
            const bool titled = i >= 40 && i < 50;
            EXPECT_EQ(frames[i].hash, Hash(Frame(width, height, ColourOf(2, int(i) - 35), titled ? &box : nullptr)));
        } else {
            EXPECT_NE(frames[i].hash, Hash(Frame(width, height, ColourOf(0, int(i)))));
            EXPECT_NE(frames[i].hash, Hash(Frame(width, height, ColourOf(1, int(i) - 15))));
        }
    }
    // The middle of the dissolve is half of each: a's frame 17 and b's frame 2, within a step.
    std::set<uint64_t> halves;
    Colour a = ColourOf(0, 17), b = ColourOf(1, 2);
    for (int db = -1; db <= 1; db++)
        for (int dg = -1; dg <= 1; dg++)
            for (int dr = -1; dr <= 1; dr++)
                halves.insert(Hash(Frame(width, height,
                                         {BYTE((a.b + b.b) / 2 + db), BYTE((a.g + b.g) / 2 + dg), BYTE((a.r + b.r) / 2 + dr)})));
    EXPECT_TRUE(halves.count(frames[17].hash));

    // The sound: the mix of the whole movie at 22050 Hz, stereo, 16 bits, which ends two
    // milliseconds before the movie's last frame does, as every stream stops.
    size_t heard = 0;
    for (const plat::PlayedSound& sound : plat::PlayedSounds()) {
        EXPECT_EQ(sound.samplesPerSec, 22050u);
        EXPECT_EQ(sound.channels, 2);
        heard += sound.data.size();
    }
    EXPECT_EQ(heard, size_t(std::llround(22050 * (110.0 / 30 - 0.002))) * 4);
}

TEST_F(PreviewPlayback, SeeksShowTheFrameAndFastPlaySteps) {
    MakeMovie();
    ASSERT_TRUE(player->GetPlayerWnd()->IsBuilt()) << Traces();
    // Seeks and waits until the renderer shows the paused frame of the new place.
    auto seek = [&](int position) {
        plat::dshow::ClearRenderedSamples(VideoRenderer());
        ASSERT_TRUE(SeekCommand(position, SeekCommand::kindPlaying).Execute(TRUE));
        ASSERT_TRUE(PumpUntil([&] {
            auto shown = plat::dshow::RenderedSamples(VideoRenderer());
            return !shown.empty() && shown.back().paused;
        }));
    };
    // Under the title: its white box over c's frame 7.
    seek(85);
    EXPECT_EQ(player->GetPlayerWnd()->GetCachedPosition(), 85);
    EXPECT_EQ(Shown(box.CenterPoint()), RGB(255, 255, 255));
    Colour c = ColourOf(2, 7);
    EXPECT_EQ(Shown(CPoint(2, 2)), RGB(c.r, c.g, c.b));
    EXPECT_EQ(player->m_counter.GetTime(), 85);
    // The middle of the dissolve.
    seek(35);
    // The middle of the dissolve: a's frame 17 going over into b's frame 2, each channel between
    // the two (how far, the seek's own time inside the frame decides).
    COLORREF mixed = Shown(CPoint(2, 2));
    Colour a = ColourOf(0, 17), b = ColourOf(1, 2);
    auto between = [](int v, int x, int y) { return v > std::min(x, y) && v < std::max(x, y); };
    EXPECT_TRUE(between(GetRValue(mixed), a.r, b.r) && between(GetGValue(mixed), a.g, b.g) &&
                between(GetBValue(mixed), a.b, b.b))
        << std::hex << mixed;
    EXPECT_EQ(player->m_counter.GetTime(), 35);

    // While suspended a seek leaves the graph where it is.
    player->Suspend();
    playee->SetPosition(60);
    EXPECT_EQ(player->GetPlayerWnd()->GetCachedPosition(), 35);
    player->Invalidate();
    playee->SetPosition(60);
    EXPECT_EQ(player->GetPlayerWnd()->GetCachedPosition(), 60);

    // Fast forward steps to the end and stops there through a recorded step, at the normal rate.
    ASSERT_TRUE(FastPlayCommand().Execute(TRUE));
    EXPECT_EQ(player->GetPlayState(), Player::stateFastForward);
    EXPECT_TRUE(player->GetPlayerWnd()->IsStepping());
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    EXPECT_EQ(player->GetPosition(), 109);
    EXPECT_EQ(player->GetPlayRate(), 1.0);
    EXPECT_FALSE(player->GetPlayerWnd()->IsStepping());
    // At the end fast forward is refused; fast reverse winds back to the start.
    int steps = undoer.GetUndoCount();
    player->SendMessage(WM_COMMAND, Player::idFastForward);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    EXPECT_FALSE(player->IsPlaying());
    player->SendMessage(WM_COMMAND, Player::idFastReverse);
    EXPECT_EQ(player->GetPlayState(), Player::stateFastReverse);
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    EXPECT_EQ(player->GetPosition(), 0);
    EXPECT_EQ(player->m_toStart.GetCheck(), 1);
    steps = undoer.GetUndoCount();
    player->SendMessage(WM_COMMAND, Player::idFastReverse);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
}

TEST_F(PreviewPlayback, AStopPausesOnTheFrameAndKeepsThePosition) {
    MakeMovie();
    playee->SetPosition(60);
    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    ASSERT_TRUE(player->GetPlayerWnd()->IsRunning());
    ASSERT_TRUE(StopCommand().Execute(TRUE));
    // Wherever the running graph got to, the player, the playee and the graph agree on it.
    Timecode stopped = player->GetPosition();
    EXPECT_GE(stopped, 60);
    EXPECT_LE(stopped, 109);
    EXPECT_EQ(player->GetPlayerWnd()->GetCachedPosition(), stopped);
    EXPECT_EQ(playee->GetPosition(), stopped);
    EXPECT_EQ(player->GetPlayerWnd()->GetState(0), 1);  // paused, not stopped
    EXPECT_EQ(player->GetPlayRate(), 1.0);
    // No more ticks come from a paused graph: the position stays.
    Sleep(500);
    PumpUntil([] { return true; });
    EXPECT_EQ(player->GetPosition(), stopped);
    // Undo of the stop gives back where it was when it stopped; undo of the play where it started.
    undoer.Undo();
    undoer.Undo();
    EXPECT_EQ(playee->GetPosition(), 60);
    EXPECT_EQ(player->GetPlayerWnd()->GetCachedPosition(), 60);

    // Going away (Activate(FALSE)) stops the graph itself; releasing it tears it down, and the
    // next seek builds it again at the playee's place.
    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    player->Activate(FALSE);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->GetPlayerWnd()->GetState(0), 0);
    player->ReleaseGraph();
    EXPECT_FALSE(player->GetPlayerWnd()->IsBuilt());
    Timecode kept = playee->GetPosition();
    playee->SetPosition(kept);
    EXPECT_TRUE(player->GetPlayerWnd()->IsBuilt());
    EXPECT_EQ(player->GetPlayerWnd()->GetCachedPosition(), kept);
}

TEST_F(PreviewPlayback, PlayingOnlyTheSelectionJoinsTheSelectedClips) {
    MakeMovie();
    // The first and the last scene: a's 20 frames followed at once by c's 20.
    CDWordArray picked;
    for (int i = 0; i < Clips().GetCount(); i++)
        if (Clips().GetAt(i)->GetAssetType() == Asset::typeScene && Clips().GetAt(i)->GetStart() != 30)
            picked.Add(i);
    ASSERT_EQ(picked.GetSize(), 2);
    Clips().SelectIndices(picked);
    playee->SetPlaySelection(TRUE);
    playee->SetPosition(0);
    EXPECT_EQ(player->GetDuration(), 79);
    EXPECT_EQ(player->GetSelectedPosition(75), 45);
    EXPECT_EQ(player->GetUnselectedPosition(45), 75);
    // Inside b, which is not selected: the time stays as it is, with the trace that says why.
    EXPECT_FALSE(Traced("Player::GetSelectedPosition: unselected clip not found"));
    EXPECT_EQ(player->GetSelectedPosition(50), 50);
    EXPECT_TRUE(Traced("Player::GetSelectedPosition: unselected clip not found"));
    IBaseFilter* video = VideoRenderer();
    ASSERT_NE(video, nullptr);
    plat::dshow::ClearRenderedSamples(video);
    // Played as a tool plays it: the recorded play step would select the clip under the start.
    player->Play();
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    std::vector<plat::dshow::RenderedSample> frames = Played(video);
    ASSERT_EQ(frames.size(), 40u);
    for (size_t i = 0; i < frames.size(); i++)
        EXPECT_EQ(frames[i].hash, Hash(Frame(width, height, ColourOf(i < 20 ? 0 : 2, int(i % 20))))) << i;
    // The playee ends in its own time: c's last frame is the movie's 109.
    EXPECT_EQ(player->GetPosition(), 109);
    EXPECT_EQ(playee->GetPosition(), 109);
    // The recorded stop at the end goes back to the whole movie, in whose time the counter shows.
    EXPECT_FALSE(playee->GetPlaySelection());
    EXPECT_EQ(player->m_counter.GetTime(), 109);
}

// Scenes play their own captured sound: the primary audio and the B-roll sound take turns with the
// rolls, and what the audio renderer hears is each file's sound at its place in the movie.
TEST_F(PreviewPlayback, ScenesPlayTheSoundOfTheirCapturedFiles) {
    WriteAvi("a.avi", 0, true);
    WriteAvi("b.avi", 1, true);
    Clips().AddTail(SceneOf("C:\\a.avi", 40));
    Clips().AddTail(SceneOf("C:\\b.avi", 40));
    Clips().FixTimes(NULL, 1, 0, 0);
    ASSERT_EQ(Clips().GetLength(), 80);
    player->SetPlayee(playee);
    playee->SetPosition(0);
    ASSERT_TRUE(player->GetPlayerWnd()->IsBuilt()) << Traces();
    plat::ClearPlayedSounds();

    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); })) << Traces();
    std::vector<int16_t> heard;
    for (const plat::PlayedSound& sound : plat::PlayedSounds()) {
        EXPECT_EQ(sound.samplesPerSec, 22050u);
        EXPECT_EQ(sound.channels, 2);
        EXPECT_EQ(sound.bitsPerSample, 16);
        for (size_t i = 0; i + 1 < sound.data.size(); i += 2)
            heard.push_back(int16_t(sound.data[i] | (sound.data[i + 1] << 8)));
    }
    // The whole movie less the two milliseconds every stream stops early.
    ASSERT_EQ(heard.size(), size_t(std::llround(22050 * (80.0 / 30 - 0.002))) * 2);
    // In the middle of every tenth of a second: a's sound for its 40 frames, then b's from its start.
    const size_t bStart = 22050 * 40 / 30;
    for (int k = 0; k < 13; k++) {
        const size_t at = size_t(2205 * k + 1102);
        EXPECT_EQ(heard[2 * at], CapturedSound(0, int(at))) << k;
        EXPECT_EQ(heard[2 * at + 1], CapturedSound(0, int(at))) << k;
    }
    for (int k = 0; k < 12; k++) {
        const size_t at = size_t(2205 * k + 1102);
        EXPECT_EQ(heard[2 * (bStart + at)], CapturedSound(1, int(at))) << k;
        EXPECT_EQ(heard[2 * (bStart + at) + 1], CapturedSound(1, int(at))) << k;
    }
}

// While the speaker plays a buffer of a twentieth of a second (1102 samples at 22050 Hz), the audio
// mixer's five pins hold one each and the sound effect's source has made its next: an envelope handed
// to the playing preview is heard within seven buffers.
constexpr double kSoundLead = 7 * 1102 / 22050.0;

TEST_F(PreviewPlayback, AnEnvelopeHandedToThePlayingPreviewIsHeardWithinTheSoundMadeAhead) {
    // A minute of scenes with a steady tone as a sound effect over them: the graph's threads move
    // the held clock through their own waits, so a test thread that a busy machine starves may
    // hand the envelope over late; the preview is stopped once enough has been heard after it.
    WriteAvi("a.avi", 0);
    for (int i = 0; i < 45; i++)
        Clips().AddTail(SceneOf("C:\\a.avi", 40));
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/tone.wav"),
                                        kavlo::test::MakeWave(2, 22050, 16, kavlo::test::TonePcm(2, 16, 22050 * 60))));
    RefPtr<Asset> sound(new WaveAsset(CString("C:\\tone.wav"), 0, 1800));
    Clips().AddTail(MakeClip(sound, 3, 0, 1800));
    Clips().FixTimes(NULL, 1, 0, 0);
    player->SetPlayee(playee);
    playee->SetPosition(0);
    PlayerWnd* wnd = player->GetPlayerWnd();
    ASSERT_TRUE(wnd->IsBuilt()) << Traces();
    plat::ClearPlayedSounds();

    // As the preview starts, the track is told to fall silent after its fifth frame.
    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    const int at = 5;
    RefPtr<VolumeList> envelope(new VolumeList(1800));
    envelope->AddVolumeSetting(VolumeSetting(500, at));
    envelope->AddVolumeSetting(VolumeSetting(0, at + 1));
    wnd->SetVolumeList(envelope, 3);
    const int handed = wnd->GetMediaPosition() + 1;  // the hand-over was before this frame's end
    const size_t silent = size_t(std::ceil(22050 * (std::max(handed, at + 1) / 30.0 + kSoundLead)));
    // Half a second of sound past the sound made ahead of the hand-over is enough to hear the
    // silence. Counted in what the speaker played, not in pictures: a sound thread that a busy
    // machine starves falls behind the pictures.
    auto heardFrames = [] {
        size_t frames = 0;
        for (const plat::PlayedSound& sound : plat::PlayedSounds())
            frames += sound.data.size() / 4;
        return frames;
    };
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying() || heardFrames() > silent + 11025; })) << Traces();
    if (player->IsPlaying())
        ASSERT_TRUE(StopCommand().Execute(TRUE));

    std::vector<int16_t> heard;
    for (const plat::PlayedSound& sound : plat::PlayedSounds())
        for (size_t i = 0; i + 3 < sound.data.size(); i += 4)
            heard.push_back(int16_t(sound.data[i] | (sound.data[i + 1] << 8)));  // the left channel
    auto loudest = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < std::min(to, heard.size()); i++)
            peak = std::max(peak, std::abs(int(heard[i])));
        return peak;
    };
    const size_t edit = size_t(22050 * at / 30);
    ASSERT_GT(heard.size(), silent + 2205);
    // Untouched up to the edit, silent from the sound made after the hand-over on.
    EXPECT_EQ(loudest(0, edit), 12000);
    EXPECT_EQ(loudest(silent, heard.size()), 0);
}

TEST_F(PreviewPlayback, APreviewStartsOverAtTheEndUntilStopped) {
    MakeMovie();
    IBaseFilter* video = VideoRenderer();
    plat::dshow::ClearRenderedSamples(video);
    player->PlayPreview();
    EXPECT_EQ(player->GetPlayState(), Player::statePreviewing);
    EXPECT_EQ(player->m_play.GetCheck(), 1);
    // Past the 55 frames of one round the preview goes on from the start.
    ASSERT_TRUE(PumpUntil([&] { return Played(video).size() > 60; }));
    EXPECT_TRUE(player->IsPlaying());
    std::vector<plat::dshow::RenderedSample> frames = Played(video);
    EXPECT_EQ(frames[55].hash, Hash(Frame(width, height, ColourOf(0, 0))));
    player->ExecuteStop();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(CString(undoer.PeekUndo()->GetCommandName()), "Stop");
}

TEST_F(PreviewPlayback, InTapeOutputModeOnlyTheSoundPlaysAndThePreviewComesBackAfter) {
    MakeMovie();
    PlayerWnd* wnd = player->GetPlayerWnd();
    player->SetGraphMode(4);
    EXPECT_EQ(wnd->GetMode(), 4);
    player->Invalidate();
    plat::ClearPlayedSounds();
    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); })) << Traces();
    // No picture chain at all; the sound effect through the mixer; the camcorder's line held.
    EXPECT_TRUE(Source("DibSource").IsEmpty());
    EXPECT_TRUE(Source("Keyer").IsEmpty());
    EXPECT_FALSE(Source("AudioMixer").IsEmpty());
    EXPECT_NE(wnd->GetTapeAudio(), nullptr);
    size_t heard = 0;
    for (const plat::PlayedSound& sound : plat::PlayedSounds())
        heard += sound.data.size();
    EXPECT_GT(heard, 0u);

    // Back to the preview: the next play builds the pictures again.
    player->SetGraphMode(3);
    EXPECT_EQ(wnd->GetMode(), 2);
    player->Invalidate();
    playee->SetPosition(0);
    ASSERT_TRUE(PlayCommand().Execute(TRUE));
    EXPECT_EQ(wnd->GetTapeAudio(), nullptr);
    IBaseFilter* video = VideoRenderer();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); })) << Traces();
    EXPECT_EQ(Played(video).size(), 55u);
}

TEST_F(PreviewPlayback, AMediaFilePlaysThroughThePlayersOwnPlayee) {
    MakeMovie();
    // A file that cannot be opened changes nothing.
    EXPECT_FALSE(player->PlayMediaFile("C:\\missing.avi"));
    EXPECT_EQ(player->GetPlayee(), playee);
    EXPECT_EQ(player->GetOwnPlayee(), nullptr);

    ASSERT_TRUE(player->PlayMediaFile("C:\\b.avi"));
    Playee* own = player->GetOwnPlayee();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m_nId, 828);
    EXPECT_EQ(Playee::Find(828), own);
    EXPECT_EQ(player->GetPlayee(), own);
    EXPECT_EQ(player->GetPlayState(), Player::statePlaying);
    IBaseFilter* video = VideoRenderer();
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    std::vector<plat::dshow::RenderedSample> frames = Played(video);
    ASSERT_EQ(frames.size(), 20u);
    for (size_t i = 0; i < frames.size(); i++)
        EXPECT_EQ(frames[i].hash, Hash(Frame(width, height, ColourOf(1, int(i))))) << i;
    EXPECT_EQ(player->GetPosition(), 39);
    // Seeks from the panel move the file's playee directly, without an undo step.
    int steps = undoer.GetUndoCount();
    player->SendMessage(WM_RANGE_POSITION, Player::idSlider, 5);
    EXPECT_EQ(player->GetPosition(), 10);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    // Closing the player lets the file's playee go.
    player->Close();
    EXPECT_EQ(Playee::Find(828), nullptr);
    // A file played after that gets a graph window again, and plays.
    ASSERT_TRUE(player->PlayMediaFile("C:\\a.avi"));
    ASSERT_NE(player->GetPlayerWnd(), nullptr);
    EXPECT_EQ(player->GetPlayState(), Player::statePlaying);
    video = VideoRenderer();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    frames = Played(video);
    ASSERT_EQ(frames.size(), 20u);
    EXPECT_EQ(frames[19].hash, Hash(Frame(width, height, ColourOf(0, 19))));
}

// The damaged files of the bad-input collection (kept among the fuzz targets' inputs) are refused
// when played, and the player keeps what it had: a start past the last position, pictures no
// sample can hold, a rate of one picture in 136 years.
TEST_F(PreviewPlayback, HostileFilesAreNotPlayedAndChangeNothing) {
    MakeMovie();
    const double rate = Timecode::GetVideoRate();
    const int perSample = Timecode::GetFramesPerSample();
    for (const char* name : {"avi-start-7ffffff0-20-frames.avi", "avi-8192x8192-rgb-316-bytes.avi",
                             "avi-8192x8192-compressed-316-bytes.avi", "avi-rate-1-in-4g-player.avi"}) {
        SCOPED_TRACE(name);
        corpus_kit::Place("C:\\hostile.avi", corpus_kit::Bytes(corpus_kit::Input("media_file", name)));
        const size_t before = kavlo::test::PeakResidentBytes();
        EXPECT_FALSE(player->PlayMediaFile("C:\\hostile.avi"));
        EXPECT_LT(kavlo::test::PeakResidentBytes() - before, size_t(16) << 20);
        EXPECT_EQ(player->GetPlayee(), playee);
        EXPECT_EQ(player->GetOwnPlayee(), nullptr);
        EXPECT_EQ(player->GetPlayState(), Player::stateStopped);
        EXPECT_EQ(Timecode::GetVideoRate(), rate);
        EXPECT_EQ(Timecode::GetFramesPerSample(), perSample);
    }
}

}  // namespace
