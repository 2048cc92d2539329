/*
 * Checks how a sequencer plays clips of one source as a single movie: it seeks the source to each
 * clip in turn, shifts sample times towards movie time and sends just the last clip's end of
 * stream on. One fixture plays a graph through to a renderer and recognises frames by their hash.
 * Another pushes samples by hand and compares the seeks the source received with what reached the
 * sink. The last joins two sources to one seeking pass-through and checks offsets and merged
 * answers. The clip list is set before InitialSeek, which positions the source from it.
 */
#include <gtest/gtest.h>

#include "audio/VolumeList.h"
#include "clip_kit.h"
#include "media/SeekingPassThru.h"
#include "media/SequencerFilter.h"
#include "media_kit.h"
#include "push_kit.h"

using namespace mediatest;

namespace {

// Times are in units of 100 ns, so 25 frames of 400000 make 10000000, one second.
constexpr LONGLONG kSequencerFrame = 400000;  // the test source's 25 frames a second

// The source of numbered frames, a sequencer and a renderer: the worked example of one file.
class SequencerOnRenderer : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        UseThirtyFrames();
        // 40 s at 25 frames a second are frames 0 to 999, enough for the clips below, which reach
        // up to 32 s of the source.
        source = new graphtest::TestSource(graphtest::VideoType(24), 40 * kSecond, kSequencerFrame);
        Add(source, u"source");
        HRESULT hr = S_OK;
        sequencer = new SequencerFilter(nullptr, &hr);
        Add(sequencer, u"Seq");
        ASSERT_EQ(graph->ConnectDirect(source->Out(), PinOf(sequencer, PINDIR_INPUT), nullptr), S_OK);
        ASSERT_EQ(graph->Render(PinOf(sequencer, PINDIR_OUTPUT)), S_OK);
        // Render chose the renderer itself, so it is found through the pin the sequencer's output
        // got connected to.
        IPin* peer = nullptr;
        PinOf(sequencer, PINDIR_OUTPUT)->ConnectedTo(&peer);
        PIN_INFO info{};
        peer->QueryPinInfo(&info);
        renderer = info.pFilter;
        // QueryPinInfo added a reference to the filter. It is given back at once because the graph
        // keeps the renderer alive, so the member is a borrowed pointer, good as long as the graph
        // holds the filter.
        renderer->Release();
        peer->Release();
    }
    // (start, frame of the file) of every sample the renderer played. The test source's pictures
    // repeat every 256 frames, so frames are told modulo 256.
    std::vector<std::pair<LONGLONG, LONGLONG>> Played() {
        const long size = graphtest::kWidth * graphtest::kHeight * 3;
        std::vector<std::pair<LONGLONG, LONGLONG>> out;
        for (auto& r : Running(renderer)) {
            // Stays -1 when no picture matches, so a damaged frame fails the comparison in the
            // test instead of passing for some number.
            LONGLONG frame = -1;
            std::vector<BYTE> bytes(static_cast<size_t>(size));
            // The renderer keeps a hash and not the picture, so each candidate picture is drawn
            // and hashed until one agrees.
            for (LONGLONG n = 0; n < 256 && frame < 0; n++) {
                graphtest::FillFrame(bytes.data(), size, n);
                if (plat::dshow::HashBytes(bytes.data(), bytes.size()) == r.hash)
                    frame = n;
            }
            out.push_back({r.start, frame});
        }
        return out;
    }
    graphtest::TestSource* source = nullptr;
    SequencerFilter* sequencer = nullptr;
    IBaseFilter* renderer = nullptr;
};

TEST_F(SequencerOnRenderer, TwoClipsOfOneFileThenASeekIntoTheSecond) {
    // The arguments are the start in the movie, the length and the start in the source, in
    // seconds: the second clip plays source 30 s to 32 s at movie 4 s to 6 s.
    RefPtr<ClipList> list = Clips({StreamClip(0, 4, 10), StreamClip(4, 2, 30)});
    sequencer->SetClipList(list);
    ASSERT_EQ(sequencer->InitialSeek(), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto played = Played();
    // 4 s and 2 s at 25 frames a second: 100 + 50.
    ASSERT_EQ(played.size(), 150u);
    for (size_t i = 0; i < played.size(); i++) {
        LONGLONG k = static_cast<LONGLONG>(i);
        // A's frames 250 ... 349 at 0 ... 4 s, then B's frames 750 ... 799 at 4 ... 6 s.
        LONGLONG frame = i < 100 ? 250 + k : 750 + (k - 100);
        EXPECT_EQ(played[i].first, k * kSequencerFrame) << i;
        // For example frame 349 is told as 93 and frame 750 as 238.
        EXPECT_EQ(played[i].second, frame % 256) << i;
    }
    control->Stop();
    // Without this the second call of Played would count the 150 samples of the first run as well.
    plat::dshow::ClearRenderedSamples(renderer);

    // A seek from outside to 5 s: B's second half, stamped from 0 again.
    LONGLONG at = 5 * kSecond;
    // Movie 5 s is 1 s into the second clip, so the source goes to 31 s, which is frame 31 * 25 =
    // 775. Up to 32 s that leaves 25 frames, 775 to 799.
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    played = Played();
    ASSERT_EQ(played.size(), 25u);
    EXPECT_EQ(played.front().first, 0);
    EXPECT_EQ(played.front().second, 775 % 256);
    EXPECT_EQ(played.back().second, 799 % 256);
    SequencerFilter::Segment segment = sequencer->GetCurrentSegment();
    // After an outside seek output time starts again at 0, and the segment remembers that this 0
    // stands for movie time 5 s.
    EXPECT_EQ(segment.outputOffset, 0);
    EXPECT_EQ(segment.movieStart, 5 * kSecond);
}

// The clips cover movie 0 s to 1 s and 3 s to 4 s. The 26th sample, the first of the second clip,
// must be stamped 3 s and not 1 s, so the empty 2 s stay in the output times.
TEST_F(SequencerOnRenderer, GapsKeepTheDistanceToMovieTime) {
    RefPtr<ClipList> list = Clips({StreamClip(0, 1, 10), StreamClip(3, 1, 30)});
    sequencer->SetClipList(list);
    sequencer->InitialSeek();
    control->Run();
    ASSERT_EQ(WaitComplete(), S_OK);
    auto played = Played();
    ASSERT_EQ(played.size(), 50u);
    EXPECT_EQ(played[25].first, 3 * kSecond);
    EXPECT_EQ(played[25].second, 750 % 256);
}

// The sequencer between a hand-pushed source and a recording sink.
class SequencerPushed : public MediaTest {
protected:
    // Builds source, sequencer and sink and leaves the graph paused, since pushes need committed
    // buffers. The pass-through is asked for from the output pin, as a downstream filter would do,
    // and the reference is kept until TearDown.
    void Build(const CMediaType& type) {
        UseThirtyFrames();
        push = new PushFilter(type);
        Add(push, u"push");
        HRESULT hr = S_OK;
        sequencer = new SequencerFilter(nullptr, &hr);
        Add(sequencer, u"Seq");
        sink = new SinkFilter();
        Add(sink, u"sink");
        ASSERT_EQ(graph->ConnectDirect(push->Out(), PinOf(sequencer, PINDIR_INPUT), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(PinOf(sequencer, PINDIR_OUTPUT), sink->InPin(), nullptr), S_OK);
        ASSERT_EQ(control->Pause(), S_OK);
        ASSERT_EQ(PinOf(sequencer, PINDIR_OUTPUT)->QueryInterface(IID_IMediaSeeking,
                                                                 reinterpret_cast<void**>(&passThru)),
                  S_OK);
    }
    void TearDown() override {
        // Null when Build stopped early or was not called. The release comes before the base class
        // takes the graph apart.
        if (passThru)
            passThru->Release();
        MediaTest::TearDown();
    }
    // Waits until the source was sought n times in all.
    void WaitSeeks(size_t n) {
        // The sequencer may move to the next clip on another thread, so the count is polled. The
        // check after the loop catches a seek too many, which the loop condition would let
        // through.
        while (push->Out()->SeekCount() < n)
            Sleep(1);
        ASSERT_EQ(push->Out()->SeekCount(), n);
    }
    // Seeks the start alone; the stop is left to the sequencer, which takes it from the clip.
    LONGLONG Seek(LONGLONG t) {
        return passThru->SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    std::vector<std::pair<LONGLONG, LONGLONG>> Times() {
        std::vector<std::pair<LONGLONG, LONGLONG>> out;
        for (const Received& r : sink->Samples())
            out.push_back({r.start, r.stop});
        return out;
    }
    PushFilter* push = nullptr;
    SequencerFilter* sequencer = nullptr;
    SinkFilter* sink = nullptr;
    IMediaSeeking* passThru = nullptr;
};

typedef std::vector<std::pair<LONGLONG, LONGLONG>> TimeList;

TEST_F(SequencerPushed, ClipsAreSoughtInTurnAndTheLastEndGoesDownstream) {
    Build(graphtest::VideoType(24));
    RefPtr<ClipList> list = Clips({StreamClip(0, 4, 10), StreamClip(4, 2, 30)});
    sequencer->SetClipList(list);
    ASSERT_EQ(sequencer->InitialSeek(), S_OK);
    // The initial seek is made before InitialSeek returns, so no waiting is needed here, unlike
    // for the advance further down.
    ASSERT_EQ(push->Out()->SeekCount(), 1u);
    int flushes = sink->Flushes();  // the initial seek's flush goes on
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(push->Out()->Seeks()[0].start, 10 * kSecond);
    EXPECT_EQ(push->Out()->Seeks()[0].stop, 14 * kSecond);
    push->Out()->Push(0, kSequencerFrame);
    // The end of the first clip is not passed on; it makes the sequencer seek the source to the
    // second one.
    EXPECT_EQ(push->Out()->DeliverEndOfStream(), S_OK);
    WaitSeeks(2);
    EXPECT_EQ(push->Out()->Seeks()[1].start, 30 * kSecond);
    EXPECT_EQ(push->Out()->Seeks()[1].stop, 32 * kSecond);
    // The source lists a seek before its flush is over, so WaitSeeks can return in the middle of
    // the advance. A sample pushed then might be dropped, so the test waits until the sequencer is
    // done with the seek.
    while (sequencer->GetKind() != 0)
        Sleep(1);
    push->Out()->Push(0, kSequencerFrame);
    // Both samples were pushed with start 0; the second is shifted by its clip's place in the
    // movie, 4 s.
    EXPECT_EQ(Times(), (TimeList{{0, kSequencerFrame}, {4 * kSecond, 4 * kSecond + kSequencerFrame}}));
    EXPECT_EQ(sink->Flushes(), flushes);  // the advance's flush stays inside
    EXPECT_EQ(sink->Ends(), 0);
    push->Out()->DeliverEndOfStream();
    EXPECT_EQ(sink->Ends(), 1);

    LONGLONG stop = 0;
    EXPECT_EQ(passThru->GetStopPosition(&stop), S_OK);
    // The end of the last clip in the movie: 4 s + 2 s.
    EXPECT_EQ(stop, 6 * kSecond);
}

TEST_F(SequencerPushed, SeeksFromOutsideFindTheClip) {
    Build(graphtest::VideoType(24));
    RefPtr<ClipList> list = Clips({StreamClip(0, 4, 10), StreamClip(4, 2, 30)});
    sequencer->SetClipList(list);
    sequencer->InitialSeek();
    int flushes = sink->Flushes();
    EXPECT_EQ(Seek(5 * kSecond), S_OK);
    // Movie 5 s lies 1 s into the clip that starts at 4 s, so the source position is 30 s + 1 s;
    // the stop is the clip's end in the source.
    EXPECT_EQ(push->Out()->Seeks().back().start, 31 * kSecond);
    EXPECT_EQ(push->Out()->Seeks().back().stop, 32 * kSecond);
    EXPECT_EQ(sink->Flushes(), flushes + 1);  // an outside seek flushes downstream
    push->Out()->Push(0, kSequencerFrame);
    EXPECT_EQ(Times(), (TimeList{{0, kSequencerFrame}}));

    // After the last clip: its end, nothing to play, and the source's end goes downstream.
    EXPECT_EQ(Seek(10 * kSecond), S_OK);
    EXPECT_EQ(push->Out()->Seeks().back().start, 32 * kSecond);
    EXPECT_EQ(push->Out()->Seeks().back().stop, 32 * kSecond);
    push->Out()->DeliverEndOfStream();
    EXPECT_EQ(sink->Ends(), 1);

    // The current position is told in movie time.
    push->Out()->positionCurrent = 31 * kSecond;
    // The source pin does not move its positions on a seek, so they are set by hand. After the
    // seek back into the second clip, source 31 s must be told as 31 - 30 + 4 = 5 s and the stop
    // of 32 s as 6 s.
    push->Out()->positionStop = 32 * kSecond;
    EXPECT_EQ(Seek(5 * kSecond), S_OK);
    LONGLONG current = 0, stop = 0;
    EXPECT_EQ(passThru->GetPositions(&current, &stop), S_OK);
    EXPECT_EQ(current, 5 * kSecond);
    EXPECT_EQ(stop, 6 * kSecond);
}

TEST_F(SequencerPushed, WithoutClipsTheSourceGoesToItsFirstMilliseconds) {
    Build(graphtest::VideoType(24));
    EXPECT_EQ(Seek(3 * kSecond), S_OK);
    ASSERT_EQ(push->Out()->SeekCount(), 1u);
    EXPECT_EQ(push->Out()->Seeks()[0].start, 0);
    // 50000 units are 5 ms. The seek succeeds although the time asked for, 3 s, belongs to no
    // clip.
    EXPECT_EQ(push->Out()->Seeks()[0].stop, 50000);
    push->Out()->Push(0, kSequencerFrame);
    EXPECT_TRUE(Times().empty());  // no current clip
}

TEST_F(SequencerPushed, DropRules) {
    Build(graphtest::VideoType(24));
    RefPtr<ClipList> list = Clips({StreamClip(0, 4, 10)});
    sequencer->SetClipList(list);
    sequencer->InitialSeek();
    // Times are relative to the source's last seek, so 4 s is the end of the clip. The cases run
    // in order on one stream: the last one relies on the sample before it having passed the end.
    struct Case {
        LONGLONG start, stop;
        bool delivered;
    } cases[] = {
        {0, 10000, false},                              // ends at 1 ms
        {-5000, 20000, true},                           // a negative start counts from 0
        {20000, 20000, false},                          // empty
        {-20000, -10000, false},                        // before the start
        {4 * kSecond - 20000, 4 * kSecond + 20000, true},  // straddles the end: delivered whole
        {4 * kSecond + 20000, 4 * kSecond + 60000, false},  // and later ones are dropped
    };
    for (const Case& c : cases) {
        size_t before = sink->Samples().size();
        push->Out()->Push(c.start, c.stop);
        // Samples are delivered on this thread, so the count has changed, or not, by the time Push
        // returns.
        EXPECT_EQ(sink->Samples().size() - before, c.delivered ? 1u : 0u) << c.start << ".." << c.stop;
    }
    // The first sample delivered is the one pushed at -5000; its start has been raised to 0.
    EXPECT_EQ(sink->Samples()[0].start, 0);
    // A single clip: its end of stream goes downstream.
    push->Out()->DeliverEndOfStream();
    EXPECT_EQ(sink->Ends(), 1);
}

TEST_F(SequencerPushed, AfterAFailedSourceSeekNothingPlaysUntilASeekSucceeds) {
    Build(graphtest::VideoType(24));
    RefPtr<ClipList> list = Clips({StreamClip(0, 4, 10), StreamClip(4, 2, 30)});
    sequencer->SetClipList(list);
    sequencer->InitialSeek();
    // The source refuses from here on, after a good initial seek, so it is the outside seek alone
    // that fails.
    push->Out()->seekResult = E_FAIL;
    size_t mark = Mark();
    EXPECT_EQ(Seek(5 * kSecond), E_FAIL);
    EXPECT_NE(LogSince(mark).find("FAILED 80004005: PositionClip::SetPositions"), std::string::npos);
    // Where the source stands is unknown: its samples and its end are not passed on.
    EXPECT_EQ(sequencer->GetKind(), SequencerFilter::kindExternal);
    push->Out()->Push(0, kSequencerFrame);
    EXPECT_TRUE(Times().empty());
    // The source is told S_OK although the end goes nowhere; the sink's count of 0 shows that it
    // was swallowed.
    EXPECT_EQ(push->Out()->DeliverEndOfStream(), S_OK);
    EXPECT_EQ(sink->Ends(), 0);
    // The next seek that reaches the source plays again.
    push->Out()->seekResult = S_OK;
    EXPECT_EQ(Seek(5 * kSecond), S_OK);
    EXPECT_EQ(sequencer->GetKind(), SequencerFilter::kindNone);
    push->Out()->Push(0, kSequencerFrame);
    EXPECT_EQ(Times(), (TimeList{{0, kSequencerFrame}}));
}

TEST_F(SequencerPushed, RatesDivideTheOffsets) {
    Build(graphtest::VideoType(24));
    RefPtr<ClipList> list = Clips({StreamClip(0, 4, 10), StreamClip(6, 2, 30)});
    sequencer->SetClipList(list);
    sequencer->InitialSeek();
    for (double rate : {2.0, 0.5}) {
        sink->Clear();
        ASSERT_EQ(passThru->SetRate(rate), S_OK);
        EXPECT_EQ(push->Out()->rate, rate);
        // Counted after SetRate, so that the wait below is for the one seek that follows.
        size_t seeks = push->Out()->SeekCount();
        ASSERT_EQ(Seek(5 * kSecond), S_OK);  // in the gap: B starts 1 s later
        WaitSeeks(seeks + 1);
        push->Out()->Push(0, kSequencerFrame);
        ASSERT_EQ(sink->Samples().size(), 1u);
        // The 1 s of gap left is movie time and shrinks or grows with the rate: at 2.0 the sample
        // starts at 0.5 s, at 0.5 it starts at 2 s.
        EXPECT_EQ(sink->Samples()[0].start, static_cast<LONGLONG>(kSecond / rate)) << rate;
    }
}

TEST_F(SequencerPushed, AudioFollowsTheTrackEnvelope) {
    Build(graphtest::AudioType(1, 22050, 16));
    RefPtr<ClipList> list = Clips({StreamClip(0, 4, 10)});
    sequencer->SetClipList(list);
    // Silence for the first second, then a ramp up to full level at 2 s.
    RefPtr<VolumeList> envelope(new VolumeList(120));
    envelope->AddVolumeSetting(VolumeSetting(0, 0));
    // A setting is a level and a frame number at 30 frames a second: frame 30 is 1 s, frame 60 is
    // 2 s. At 1.5 s, frame 45, the level is halfway from 0 to 500, which is 250.
    envelope->AddVolumeSetting(VolumeSetting(0, 30));
    envelope->AddVolumeSetting(VolumeSetting(500, 60));
    sequencer->SetVolumeList(envelope);
    sequencer->InitialSeek();
    // 0.5 s .. 0.6 s lies in the silence: every byte zero. 1.5 s .. 1.6 s is on the ramp: lowered.
    push->Out()->Push(5000000, 6000000, 0x40, 4000);
    // 4000 bytes fit the source's buffer of 4096; filled with 0x40, each 16-bit value is 0x4040.
    push->Out()->Push(15000000, 16000000, 0x40, 4000);
    auto got = sink->Samples();
    ASSERT_EQ(got.size(), 2u);
    for (BYTE b : got[0].data)
        ASSERT_EQ(b, 0);
    int16_t first, last;
    std::memcpy(&first, got[1].data.data(), 2);
    // The last 16-bit value begins 2 bytes before the end.
    std::memcpy(&last, got[1].data.data() + got[1].data.size() - 2, 2);
    EXPECT_EQ(first, 0x4040 / 2);  // level 250 at 1.5 s: half the gain
    EXPECT_GE(last, first);        // rising along the ramp
}

TEST_F(SequencerPushed, MediaTypeChecks) {
    Build(graphtest::VideoType(24));
    CMediaType rgb24 = graphtest::VideoType(24), rgb32 = graphtest::VideoType(32);
    // Without a stored type the downstream pin decides; with one, only an equal type passes.
    EXPECT_EQ(PinOf(sequencer, PINDIR_INPUT)->QueryAccept(&rgb32), S_OK);
    // From here on the stored type decides, although the sink downstream would still take
    // anything.
    sequencer->SetSuggestedMediaType(&rgb24);
    EXPECT_EQ(PinOf(sequencer, PINDIR_INPUT)->QueryAccept(&rgb24), S_OK);
    EXPECT_EQ(PinOf(sequencer, PINDIR_INPUT)->QueryAccept(&rgb32), S_FALSE);
    // Comparing with std::string compares the text; two plain character pointers would be compared
    // by address.
    EXPECT_EQ(SequencerFilter::KindName(2), std::string("Ext"));
    EXPECT_EQ(SequencerFilter::KindName(7), std::string("???"));
    EXPECT_STRNE(sequencer->GetName(), "");
}

// ---- the pass-through of several inputs ----

class PassThrough : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        for (int i = 0; i < 2; i++) {
            pushes[i] = new PushFilter(graphtest::VideoType(24));
            Add(pushes[i], i ? u"p2" : u"p1");
        }
        // Joins both sources, so that the pass-through has two connected input pins to seek
        // through.
        merger = new PinRowFilter("iio");
        Add(merger, u"merger");
        for (int i = 0; i < 2; i++)
            ASSERT_EQ(graph->ConnectDirect(pushes[i]->Out(), PinOf(merger, PINDIR_INPUT, i), nullptr), S_OK);
        pins[0] = PinOf(merger, PINDIR_INPUT, 0);
        pins[1] = PinOf(merger, PINDIR_INPUT, 1);
    }
    PushFilter* pushes[2] = {};
    PinRowFilter* merger = nullptr;
    IPin* pins[2] = {};
    // What is added to a position on its way to each source: the second source runs 2 s ahead of
    // the first.
    LONGLONG offsets[2] = {0, 2 * kSecond};
};

TEST_F(PassThrough, OffsetsPerPinAndMergedPositions) {
    SeekingPassThru pass(nullptr);
    ASSERT_EQ(pass.SetPins(pins, offsets, 2), S_OK);
    LONGLONG current = 1 * kSecond, stop = 5 * kSecond;
    ASSERT_EQ(pass.SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    EXPECT_EQ(pushes[0]->Out()->Seeks()[0].start, 1 * kSecond);
    EXPECT_EQ(pushes[0]->Out()->Seeks()[0].stop, 5 * kSecond);
    EXPECT_EQ(pushes[1]->Out()->Seeks()[0].start, 3 * kSecond);
    EXPECT_EQ(pushes[1]->Out()->Seeks()[0].stop, 7 * kSecond);
    pushes[0]->Out()->positionCurrent = 1 * kSecond;
    pushes[0]->Out()->positionStop = 5 * kSecond;
    pushes[1]->Out()->positionCurrent = 3 * kSecond;
    pushes[1]->Out()->positionStop = 8 * kSecond;
    // On the way back the offsets are taken off: the sources' stops of 5 s and 8 s become 5 s and
    // 6 s, and the later one is reported. Both current positions come to 1 s.
    ASSERT_EQ(pass.GetPositions(&current, &stop), S_OK);
    EXPECT_EQ(current, 1 * kSecond);
    EXPECT_EQ(stop, 6 * kSecond);
    LONGLONG duration = 0;
    EXPECT_EQ(pass.GetDuration(&duration), S_OK);
    // The sources report 4 s and 5 s, since each gives the distance between its own two positions.
    EXPECT_EQ(duration, 5 * kSecond);
    EXPECT_EQ(pass.GetCurrentPosition(&current), E_NOTIMPL);
}

TEST_F(PassThrough, CapabilitiesFormatsAndRate) {
    SeekingPassThru pass(nullptr);
    pushes[1]->Out()->capabilities = 0x7F & ~AM_SEEKING_CanSeekBackwards;
    ASSERT_EQ(pass.SetPins(pins, offsets, 2), S_OK);
    DWORD caps = 0;
    pass.GetCapabilities(&caps);
    // A capability that one source lacks is gone from the merged answer: 0x7F without
    // AM_SEEKING_CanSeekBackwards is 0x7B. The pass-through also leaves out
    // AM_SEEKING_CanGetCurrentPos, in line with its E_NOTIMPL for the current position, and the
    // bit 0x40.
    EXPECT_EQ(caps, 0x33u);
    caps = 0;
    // Three answers are told apart: E_FAIL when nothing is asked, S_FALSE with the bit cleared
    // when the capability is not offered, S_OK when it is.
    EXPECT_EQ(pass.CheckCapabilities(&caps), E_FAIL);
    caps = AM_SEEKING_CanGetCurrentPos;
    EXPECT_EQ(pass.CheckCapabilities(&caps), S_FALSE);
    EXPECT_EQ(caps, 0u);
    caps = AM_SEEKING_CanSeekAbsolute;
    EXPECT_EQ(pass.CheckCapabilities(&caps), S_OK);
    EXPECT_EQ(pass.SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
    EXPECT_EQ(pass.SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    LONGLONG converted = 0;
    // A null format stands for the one in use, media time, so the value comes back unchanged.
    EXPECT_EQ(pass.ConvertTimeFormat(&converted, nullptr, 77, &TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(converted, 77);
    EXPECT_EQ(pass.ConvertTimeFormat(&converted, &TIME_FORMAT_FRAME, 77, nullptr), E_INVALIDARG);
    EXPECT_EQ(pass.SetRate(2.0), S_OK);
    EXPECT_EQ(pushes[0]->Out()->rate, 2.0);
    EXPECT_EQ(pushes[1]->Out()->rate, 2.0);
    // Relative and incremental values.
    LONGLONG current = 2 * kSecond, stop = 3 * kSecond;
    pass.SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_IncrementalPositioning);
    EXPECT_EQ(pushes[1]->Out()->Seeks().back().stop, 5 * kSecond);  // the caller's values plus the offset
    IPin* none[2] = {pins[0], nullptr};
    EXPECT_EQ(pass.SetPins(none, offsets, 2), E_POINTER);
    // A null among the pins empties the whole set, including the two pins that were accepted
    // before.
    EXPECT_EQ(pass.GetPinCount(), 0);
}

TEST_F(SequencerPushed, PassThroughMadeLateHasNoStopUntilTheNextList) {
    Build(graphtest::VideoType(24));
    RefPtr<ClipList> list = Clips({StreamClip(0, 4, 10)});
    sequencer->SetClipList(list);
    // Reconnecting the input drops the pass-through; the one made next starts with stop 0.
    passThru->Release();
    passThru = nullptr;
    // Pins can be disconnected only while their filters are stopped, and each end of a connection
    // has to be disconnected by its own call.
    control->Stop();
    ASSERT_EQ(graph->Disconnect(PinOf(sequencer, PINDIR_INPUT)), S_OK);
    ASSERT_EQ(graph->Disconnect(push->Out()), S_OK);
    ASSERT_EQ(graph->ConnectDirect(push->Out(), PinOf(sequencer, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_EQ(PinOf(sequencer, PINDIR_OUTPUT)->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&passThru)),
              S_OK);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    LONGLONG stop = -1;
    passThru->GetStopPosition(&stop);
    EXPECT_EQ(stop, 0);
    // The same list is given again: setting it is what hands the movie's end, 4 s, to the new
    // pass-through.
    sequencer->SetClipList(list);
    passThru->GetStopPosition(&stop);
    EXPECT_EQ(stop, 4 * kSecond);
}

}  // namespace
