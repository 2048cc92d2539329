#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "clip_kit.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "content/Transition.h"
#include "kavlo/CardFixture.h"
#include "kavlo/MidiFixture.h"
#include "kavlo/WaveFixture.h"
#include "audio/AudioMixer.h"
#include "audio/WaveAsset.h"
#include "media/PlayerWnd.h"
#include "media_kit.h"
#include "mmsystem.h"
#include "model/Dib.h"
#include "plat/MediaGraph.h"
#include "plat/SoundOut.h"
#include "plat/User.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "uuids.h"

using namespace mediatest;

namespace {

RefPtr<Clip> Graphic(int track, double start, double length, int bits) {
    RefPtr<Dib> picture(new Dib(160, 120, bits));
    RefPtr<Asset> asset(GraphicAsset::GraphicAssetOfDib(picture));
    RefPtr<Clip> clip(new Clip(asset, Timecode(static_cast<int>(start * 30 + 0.5)), track));
    clip->SetDuration(Timecode(static_cast<int>(length * 30 + 0.5)));
    return clip;
}

RefPtr<Clip> Dissolve(int track, double start, double length) {
    RefPtr<Asset> asset(Transition::TransitionOfType(Transition::typeDissolve, 0));
    RefPtr<Clip> clip(new Clip(asset, Timecode(static_cast<int>(start * 30 + 0.5)), track));
    clip->SetDuration(Timecode(static_cast<int>(length * 30 + 0.5)));
    return clip;
}

// The item states of the sound card's recording multiplexer, read as any program reads them; empty
// when the card has none.
std::vector<LONG> RecordingSources(std::vector<LONG>* write = nullptr) {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwDestination = 1;
    if (mixerGetLineInfoA(nullptr, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_DESTINATION))
        return {};
    MIXERCONTROLA mux{};
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof mux;
    controls.pamxctrl = &mux;
    if (mixerGetLineControlsA(nullptr, &controls, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE))
        return {};
    std::vector<LONG> states(mux.cMultipleItems);
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = mux.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = mux.cMultipleItems;
    details.cbDetails = sizeof(LONG);
    details.paDetails = states.data();
    if (write) {
        details.paDetails = write->data();
        mixerSetControlDetails(nullptr, &details, MIXER_OBJECTF_MIXER);
        return *write;
    }
    mixerGetControlDetailsA(nullptr, &details, MIXER_OBJECTF_MIXER);
    return states;
}

// A filter's name without the number the graph adds to a repeated one.
std::string Base(const std::string& name) {
    std::string base = name.substr(0, name.find_first_of("0123456789"));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    return base;
}

class PlayerWndTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        UseThirtyFrames();
        notify.CreateEx(0, AfxRegisterWndClass(0), "notify", WS_POPUP, CRect(0, 0, 200, 150), nullptr, 0);
        plat::user::SetMessageBoxAnswerer([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        plat::user::SetMessageBoxAnswerer(nullptr);
        notify.DestroyWindow();
        MediaTest::TearDown();
    }
    // Waits for the player's end message without moving the held clock: the graph's own threads
    // move it as they play, so none of them falls behind a clock pushed on by the test. A message
    // that never comes is a hang, which the test's time limit ends.
    void WaitForEnd() {
        for (;;) {
            MSG msg;
            while (PeekMessage(&msg, notify.GetSafeHwnd(), QuartzWnd::msgEnded, QuartzWnd::msgPosition, PM_REMOVE))
                if (msg.message == QuartzWnd::msgEnded)
                    return;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE);
        }
    }
    std::unique_ptr<PlayerWnd> MakePlayer() {
        return std::make_unique<PlayerWnd>(WS_CHILD | WS_CLIPSIBLINGS, 0, CRect(0, 0, 160, 120), &notify);
    }
    static RefPtr<ClipList> List(std::initializer_list<RefPtr<Clip>> clips) {
        RefPtr<ClipList> list(new ClipList());
        for (const RefPtr<Clip>& clip : clips)
            list->AddTail(clip);
        return list;
    }
    // The names from the filter along output pins 0 to the end of its chain.
    static std::vector<std::string> Chain(EFilter start) {
        std::vector<std::string> names;
        EFilter current = start;
        while (!current.IsEmpty()) {
            names.push_back(Base(current.QueryName()));
            if (current.CountOutputPins() == 0 || !current.GetOutputPin(0).IsConnected())
                break;
            current = current.GetOutputPin(0).ConnectedTo().Filter();
        }
        return names;
    }
    // The names of the sources the build listed, without the numbers the graph adds to repeats.
    static std::vector<std::string> SourceNames(PlayerWnd& player) {
        std::vector<std::string> names;
        for (EFilter* source : player.GetSources()) {
            names.push_back(Base(source->QueryName()));
        }
        return names;
    }
    static EFilter Source(PlayerWnd& player, const char* prefix) {
        for (EFilter* source : player.GetSources())
            if (source->QueryName().rfind(prefix, 0) == 0)
                return *source;
        return EFilter();
    }
    CWnd notify;
    std::vector<std::string> boxes;
};

TEST_F(PlayerWndTest, PreviewBuildsEveryChainTheOptionsAllowEvenForAnEmptyList) {
    auto player = MakePlayer();
    player->SetClipList(List({}));
    EXPECT_TRUE(player->NeedsReload());
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EXPECT_TRUE(player->IsBuilt());
    EXPECT_FALSE(player->NeedsReload());
    const TrackPresence& p = player->GetPresence();
    EXPECT_TRUE(p.stills && p.bStills && p.overlay && p.overlayTransitions && p.primaryAudio && p.bAudio &&
                p.effects && p.music);
    EXPECT_FALSE(p.video || p.midi || p.cd);

    // Both rolls of stills into the roll mixer, the overlay pair into its mixer, both keyed
    // together and played through the FIFO to the renderer.
    EFilter stills = Source(*player, "DibSource");
    ASSERT_FALSE(stills.IsEmpty());
    std::vector<std::string> video = Chain(stills);
    ASSERT_GE(video.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(video.begin(), video.begin() + 3),
              (std::vector<std::string>{"DibSource", "VideoMixer", "Keyer"}));
    EXPECT_EQ(video[video.size() - 2], "Fifo");
    EXPECT_EQ(EFilter(stills).DownstreamFilter().CountOutputPins(), 0);

    std::vector<std::string> audio = Chain(Source(*player, "AudioMixer"));
    ASSERT_GE(audio.size(), 3u);
    EXPECT_EQ(audio[0], "AudioMixer");
    EXPECT_EQ(audio[audio.size() - 2], "Fifo");
    EXPECT_EQ(Source(*player, "AudioMixer").CountInputPins(), 4);  // A and B roll sound, effects, music

    EXPECT_NE(Log().find("Chain: "), std::string::npos);
    EXPECT_TRUE(boxes.empty());
    // The reload of the empty list clipped its position without a word; a seek past the end is
    // reported.
    EXPECT_EQ(Log().find("clipping position"), std::string::npos);
    const size_t mark = Log().size();
    player->SetPosition(Timecode(5));
    EXPECT_NE(LogSince(mark).find("PlayerWnd::SetMediaPosition: clipping position(5) to duration(0)-1\n"),
              std::string::npos);
}

TEST_F(PlayerWndTest, VoiceOverBuildsOnlyWhatTheListHoldsAndNoSound) {
    struct Case {
        int mode;
        std::vector<std::string> chainStart;
    } cases[] = {{6, {"DibSource", "Keyer"}}, {7, {"DibSource", "Keyer"}}};
    for (const Case& c : cases) {
        auto player = MakePlayer();
        player->SetMode(c.mode);
        player->SetClipList(List({Graphic(0, 0, 2, 24), Graphic(1, 0, 1, 32)}));
        ASSERT_EQ(player->Reload(Timecode(0)), 1) << c.mode;
        const TrackPresence& p = player->GetPresence();
        EXPECT_TRUE(p.stills && p.overlay) << c.mode;
        EXPECT_FALSE(p.bStills || p.overlayTransitions || p.primaryAudio || p.bAudio || p.effects || p.music)
            << c.mode;
        EXPECT_EQ(SourceNames(*player), (std::vector<std::string>{"DibSource", "DibSource", "Keyer"})) << c.mode;
        std::vector<std::string> chain = Chain(*player->GetSources().front());
        EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.begin() + 2), c.chainStart) << c.mode;
        EXPECT_TRUE(player->IsGraphCorrect());
    }
}

TEST_F(PlayerWndTest, VoiceOverWithNothingToShowFailsAndATitleAloneIsRenderedDirectly) {
    auto player = MakePlayer();
    player->SetMode(6);
    player->SetClipList(List({}));
    EXPECT_EQ(player->Reload(Timecode(0)), 0);
    EXPECT_FALSE(player->IsBuilt());

    player->SetClipList(List({Graphic(1, 0, 1, 32)}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EXPECT_EQ(SourceNames(*player), (std::vector<std::string>{"DibSource"}));
    std::vector<std::string> chain = Chain(*player->GetSources().front());
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(chain[chain.size() - 2], "Fifo");
}

TEST_F(PlayerWndTest, OverlayTransitionsGetTheOverlayMixer) {
    auto player = MakePlayer();
    player->SetMode(7);
    player->SetClipList(List({Graphic(1, 0, 2, 32), Dissolve(1, 1, 1), Graphic(1, 2, 2, 32)}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EXPECT_EQ(SourceNames(*player), (std::vector<std::string>{"DibSource", "DibSource", "VideoMixer"}));
}

TEST_F(PlayerWndTest, AFailedSoundRenderIsToldOnceAndThePreviewPlaysWithoutSound) {
    std::vector<plat::dshow::CatalogueEntry> saved;
    for (const auto& entry : plat::dshow::Catalogue())
        if (IsEqualGUID(entry.clsid, CLSID_AudioRender))
            saved.push_back(entry);
    ASSERT_FALSE(saved.empty());
    plat::dshow::UnregisterFilter(CLSID_AudioRender);
    for (int round = 0; round < 2; round++) {
        auto player = MakePlayer();
        player->SetClipList(List({Graphic(0, 0, 2, 24)}));
        EXPECT_EQ(player->Reload(Timecode(0)), 1) << round;
        EXPECT_TRUE(player->IsBuilt());
    }
    for (const auto& entry : saved)
        plat::dshow::RegisterFilter(entry);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(PlayerWndTest, EveryBuildSelectsTheCardsRecordLinesAndAReloadWithoutOneLeavesThem) {
    // The bench's card records one line at a time: CD, line in, microphone, MIDI. It has no wave
    // line to record, so of CD, wave and MIDI the MIDI synthesizer stays selected.
    std::vector<LONG> lineIn = {0, 1, 0, 0};
    ASSERT_EQ(RecordingSources(&lineIn), lineIn);
    // The application's own user of the mixer: without it each build's user would be the last
    // one and put the card back as it found it.
    AudioMixer keeper;
    auto player = MakePlayer();
    player->SetMode(6);
    player->SetClipList(List({}));
    EXPECT_EQ(player->Reload(Timecode(0)), 0);
    EXPECT_EQ(RecordingSources(), lineIn);  // nothing was built

    player->SetClipList(List({Graphic(0, 0, 2, 24)}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EXPECT_EQ(RecordingSources(), (std::vector<LONG>{0, 0, 0, 1}));

    RecordingSources(&lineIn);
    player->SetClipList(List({Graphic(0, 0, 3, 24)}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EXPECT_EQ(RecordingSources(), lineIn);  // the graph could play it: no build

    player->SetMode(2);
    EXPECT_EQ(RecordingSources(), (std::vector<LONG>{0, 0, 0, 1}));
}

TEST_F(PlayerWndTest, TheSilentWaveLastsAsLongAsItsFileInTheProgramFolder) {
    ZandorApp app;
    Settings settings;
    app.m_pSettings = &settings;
    const std::string file = root_.Linux("drive_c/PROGRAM FILES/KAVLO 400/silent.wav");
    {
        // The program folder ships a second of silence in the graph's own sound format.
        const std::vector<uint8_t> shipped = kavlo::test::ReadBytes(file);
        ASSERT_EQ(shipped.size(), 44u + 22050 * 4);
        EXPECT_EQ(std::vector<uint8_t>(shipped.begin() + 20, shipped.begin() + 36),
                  (std::vector<uint8_t>{1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0}));
        EXPECT_EQ(std::count(shipped.begin() + 44, shipped.end(), 0), 22050 * 4);
        auto player = MakePlayer();
        EXPECT_EQ(player->GetSilentWave()->GetDuration().GetValue(), 30);
    }
    ASSERT_EQ(std::remove(file.c_str()), 0);
    {
        auto player = MakePlayer();  // no file: no fillers
        EXPECT_EQ(player->GetSilentWave()->GetDuration().GetValue(), 0);
    }
    // Two seconds and one sample of 8-bit mono at 11025 Hz: 61 frames at 30 a second.
    ASSERT_TRUE(kavlo::test::WriteBytes(file, kavlo::test::MakeWave(1, 11025, 8, std::vector<uint8_t>(22051, 128))));
    {
        auto player = MakePlayer();
        Asset* silence = player->GetSilentWave();
        EXPECT_EQ(silence->GetFileName(), CString("C:\\PROGRAM FILES\\KAVLO 400\\silent.wav"));
        EXPECT_EQ(silence->GetDuration().GetValue(), 61);
        EXPECT_EQ(silence->GetClipStart().GetValue(), 0);
    }
    app.m_pSettings = nullptr;
}

TEST_F(PlayerWndTest, TapeOutputPlaysOnlyTheEditorsOwnSoundAndDrivesTheCamcordersLine) {
    ZandorApp app;
    Settings settings;
    app.m_pSettings = &settings;
    AudioMixer keeper;  // the application's own user of the card's mixer
    keeper.SetPlaybackLineVolume(AudioMixer::lineLineIn, 30, FALSE, FALSE);
    // A second of a sound effect beside two seconds of picture.
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/fx.wav"),
                                        kavlo::test::MakeWave(2, 22050, 16, std::vector<uint8_t>(22050 * 4, 7))));
    RefPtr<Clip> effect(new Clip(new WaveAsset(CString("C:\\fx.wav"), 0, Timecode(30)), Timecode(0), 3));
    effect->SetDuration(Timecode(30));

    auto player = MakePlayer();
    player->SetMode(4);
    player->SetClipList(List({Graphic(0, 0, 2, 24), effect}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1) << Log();
    const TrackPresence& p = player->GetPresence();
    EXPECT_TRUE(p.audioOnly && p.effects);
    EXPECT_FALSE(p.video || p.stills || p.overlay || p.primaryAudio || p.bAudio || p.music || p.cd);
    // No picture: the effects through the mixer and the FIFO to the renderer, and the volume
    // that drives the camcorder's line of the card.
    EXPECT_EQ(SourceNames(*player),
              (std::vector<std::string>{"AudioMixer", "AudioSource", "AudioSource", "Volume"}));  // cuts, source
    std::vector<std::string> audio = Chain(Source(*player, "AudioMixer"));
    ASSERT_GE(audio.size(), 3u);
    EXPECT_EQ(audio[audio.size() - 2], "Fifo");
    IBasicAudio* line = player->GetTapeAudio();
    ASSERT_NE(line, nullptr);
    // Tape output builds no stills chain, so a still on the video track always asks for a build.
    EXPECT_FALSE(player->IsGraphCorrect());

    plat::ClearPlayedSounds();
    player->Play();
    WaitForEnd();
    EXPECT_FALSE(player->IsRunning());
    size_t heard = 0;
    for (const plat::PlayedSound& sound : plat::PlayedSounds())
        heard += sound.data.size();
    EXPECT_GT(heard, 0u);
    // The volume object is the card's camcorder line (the line input with the default setting).
    EXPECT_EQ(line->put_Volume(-600), S_OK);
    int percent = -1;
    EXPECT_TRUE(keeper.GetPlaybackLineVolume(AudioMixer::lineLineIn, &percent));
    EXPECT_NEAR(percent, 50, 1);

    // Each build makes the line anew; leaving tape output lets it go.
    player->TearDown();
    EXPECT_EQ(player->GetTapeAudio(), nullptr);
    player->SetClipList(List({effect}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EXPECT_NE(player->GetTapeAudio(), nullptr);
    EXPECT_TRUE(player->IsGraphCorrect());
    player->SetMode(2);
    player->SetClipList(List({Graphic(0, 0, 2, 24), effect}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EXPECT_EQ(player->GetTapeAudio(), nullptr);
    EXPECT_TRUE(player->GetPresence().stills);
    player.reset();
    app.m_pSettings = nullptr;
}

TEST_F(PlayerWndTest, WithTheMidiOptionAMoviesMidiClipIsHeardInStepWithThePicture) {
    ZandorApp app;
    Settings settings;
    app.m_pSettings = &settings;
    // A note from the file's 100th millisecond; the clip lies at the movie's second second.
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/tune.mid"),
                                        kavlo::test::MakeMidiFile({{100, 400, 0, 60, 110}}, 1000)));
    RefPtr<Clip> song(new Clip(new MidiAsset(CString("C:\\tune.mid")), Timecode(30), 4));
    ASSERT_EQ(song->GetAsset()->GetDuration().GetValue(), 30);
    song->SetDuration(Timecode(30));
    PlaybackOptions options;
    options.midi = TRUE;
    PlayerWnd player(WS_CHILD | WS_CLIPSIBLINGS, 0, CRect(0, 0, 160, 120), &notify, options);
    player.SetClipList(List({Graphic(0, 0, 3, 24), song}));
    ASSERT_EQ(player.Reload(Timecode(0)), 1) << Log();
    EXPECT_TRUE(player.GetPresence().midi);

    plat::ClearPlayedSounds();
    player.Play();
    WaitForEnd();
    ASSERT_FALSE(player.IsRunning());
    // The graph's start on the card's time line, from the pictures the renderer showed.
    std::vector<plat::dshow::RenderedSample> shown;
    for (const auto& r : plat::dshow::RenderedSamples(Source(player, "DibSource").DownstreamFilter().Get()))
        if (!r.paused)
            shown.push_back(r);
    ASSERT_FALSE(shown.empty());
    const std::vector<int16_t> heard = kavlo::test::CardHeard(
        kavlo::test::CardFrameOfReference(shown.front().clockTime - shown.front().streamTime), plat::CardFrameAt(3000));
    auto loudest = [&](uint32_t fromMs, uint32_t toMs) {
        return kavlo::test::Loudest(heard, plat::CardFrameAt(fromMs), plat::CardFrameAt(toMs));
    };
    // The clip's sound starts 2 ms into its file, as every clip's stream does.
    EXPECT_EQ(loudest(0, 1095), 0);
    EXPECT_GT(loudest(1095, 1105), 0);
    EXPECT_GT(loudest(1120, 1500), 500);
    app.m_pSettings = nullptr;
}

TEST_F(PlayerWndTest, LeavingVoiceOverRebuildsAtOnce) {
    auto player = MakePlayer();
    player->SetMode(7);
    player->SetClipList(List({Graphic(0, 0, 2, 24)}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EXPECT_FALSE(player->GetPresence().primaryAudio);
    player->SetMode(3);
    EXPECT_EQ(player->GetMode(), 2);
    EXPECT_FALSE(player->NeedsReload());
    EXPECT_TRUE(player->GetPresence().primaryAudio);
    EXPECT_TRUE(player->GetPresence().bStills);
}

}  // namespace

namespace {

TEST_F(PlayerWndTest, AfterAReloadTheRendererHoldsTheStillsFrame) {
    auto player = MakePlayer();
    player->SetMode(6);
    RefPtr<Clip> still = Graphic(0, 0, 2, 24);
    player->SetClipList(List({still}));
    ASSERT_EQ(player->Reload(Timecode(0)), 1);
    EFilter renderer = player->GetSources().front()->DownstreamFilter();
    std::vector<plat::dshow::RenderedSample> shown;
    while (shown.empty()) {
        shown = plat::dshow::RenderedSamples(renderer.Get());
        if (shown.empty())
            Sleep(10);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().start, 0);
    EXPECT_TRUE(shown.front().paused);
    EXPECT_EQ(shown.front().length, 160 * 120 * 3);
}

}  // namespace
