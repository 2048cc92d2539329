// Waveform data of a clip on the time line: laid out over the clip's row, computed one track width
// at a time, dropped on zoom and grown on scroll, drawn from the column under the row's left edge;
// and the builder's worker, which computes the selected clips first and ends with the builder.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "../../views/tests/desktop_kit.h"
#include "audio/WaveformBuilder.h"
#include "audio/WaveformData.h"
#include "content/MediaFile.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ScreenLayout.h"
#include "views/Timeline.h"
#include "views/Track.h"

using namespace model_kit;

namespace {

// A sound of one sample per column at one frame per pixel (30 per second): sample s peaks at
// -10 s .. 10 s. It notes which sound was read, in order.
class PeakMedia : public MediaFile {
public:
    explicit PeakMedia(int id, std::vector<int>* reads = nullptr, std::mutex* lock = nullptr)
        : m_id(id), m_reads(reads), m_lock(lock) {}
    double GetRate() const override { return 30.0; }
    BOOL GetPeaks(int from, int, short* minimum, short* maximum) override {
        if (m_reads) {
            std::lock_guard<std::mutex> hold(*m_lock);
            if (m_reads->empty() || m_reads->back() != m_id)
                m_reads->push_back(m_id);
        }
        calls++;
        const int v = std::min(from * 10, 32767);
        *minimum = static_cast<short>(-v);
        *maximum = static_cast<short>(v);
        return TRUE;
    }
    std::atomic<int> calls{0};
    int m_id;
    std::vector<int>* m_reads;
    std::mutex* m_lock;
};

// A sound asset whose default media is the peak source.
class SoundAsset : public Asset {
public:
    explicit SoundAsset(MediaFile* media, int frames) : m_media(media) { SetDuration(frames); }
    int GetType() const override { return typeWave; }
    BOOL HasWaveformData() override { return TRUE; }
    BOOL HasAudio() override { return TRUE; }
    MediaFile* GetDefaultMedia() override { return m_media; }
    RefPtr<MediaFile> m_media;
};

class WaveformTest : public DesktopTest {
protected:
    WaveformTest() {
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
        Clips().FixTimes(NULL, 1, 0, 0);
        GetMovieWnd()->SetViewType(2);
        timeline = GetTimeline();
        EXPECT_TRUE(timeline->CreateView(&parent));
        width = timeline->GetTrackArea().Width();
        timeline->SetTimeRange(0, width, FALSE);  // one frame per pixel
    }
    ~WaveformTest() override {
        if (timeline->GetSafeHwnd())
            timeline->DestroyWindow();
    }
    Clip* Sound(MediaFile* media, int start, int duration, int assetFrames) {
        RefPtr<Clip> clip = MakeClip(RefPtr<Asset>(new SoundAsset(media, assetFrames)), 3, start, duration, true);
        Clips().InsertSorted(clip);
        Clips().LinkClips();
        return clip;
    }

    Timeline* timeline = NULL;
    int width = 0;
};

TEST_F(WaveformTest, ComputesOneWidthAtATimeDropsItOnZoomAndGrowsItOnScroll) {
    RefPtr<PeakMedia> media(new PeakMedia(1));
    Clip* clip = Sound(media, 0, 3 * width, 4 * width);
    WaveformData* data = clip->GetWaveform();
    EXPECT_EQ(data->Layout(clip), WaveformData::stateMissing);
    data->Compute(media);
    EXPECT_EQ(data->GetChunkCount(), 1);
    EXPECT_EQ(data->GetStoredColumns(), width);
    EXPECT_EQ(data->Layout(clip), WaveformData::stateReady);

    // Scrolling at the same zoom adds the next width behind what is stored.
    timeline->SetTimeRange(100, width, FALSE);
    EXPECT_EQ(data->Layout(clip), WaveformData::stateMissing);
    // The clip's start lies 100 frames left of the row: the column under the row's edge.
    EXPECT_EQ(data->GetFirstNeededColumn(), -timeline->TimeToX(0));
    data->Compute(media);
    EXPECT_EQ(data->GetChunkCount(), 2);
    EXPECT_EQ(data->GetFirstStoredColumn(), 0);
    EXPECT_EQ(data->GetStoredColumns(), 2 * width);
    EXPECT_EQ(data->Layout(clip), WaveformData::stateReady);
    // The chunks walk in list order either way, and stop past both ends.
    WrChunkIterator chunks(*data);
    WrChunk* first = chunks.First();
    WrChunk* second = chunks.Next();
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(chunks.Next(), nullptr);
    EXPECT_EQ(chunks.Prev(), second);
    EXPECT_EQ(chunks.Prev(), first);
    EXPECT_EQ(chunks.Prev(), nullptr);
    EXPECT_EQ(chunks.Next(), first);
    EXPECT_EQ(chunks.Last(), second);
    EXPECT_EQ(chunks.Current(), second);
    // A chunk is made by its class's name, empty.
    CObject* made = RUNTIME_CLASS(WrChunk)->CreateObject();
    ASSERT_TRUE(made && made->IsKindOf(RUNTIME_CLASS(WrChunk)));
    RefPtr<WrChunk> chunk(static_cast<WrChunk*>(made));
    EXPECT_EQ(chunk->GetCount(), 0);

    // A zoom drops every chunk.
    timeline->SetTimeRange(0, 2 * width, FALSE);
    EXPECT_EQ(data->Layout(clip), WaveformData::stateMissing);
    EXPECT_EQ(data->GetChunkCount(), 0);

    // A clip being computed stays so; one off the row is not laid out.
    data->SetState(WaveformData::stateComputing);
    EXPECT_EQ(data->Layout(clip), WaveformData::stateComputing);
    clip->SetStart(5 * width);
    EXPECT_EQ(data->Layout(clip), 0);

    // A span of less than a frame has no scale: the clip is not shown, its state stays.
    clip->SetStart(0);
    data->SetState(WaveformData::stateReady);
    timeline->SetTimeRange(0, 0.5, FALSE);
    ASSERT_LT(timeline->GetSpan(), 1.0);
    EXPECT_EQ(data->Layout(clip), 0);
    EXPECT_EQ(data->GetState(), WaveformData::stateReady);
}

TEST_F(WaveformTest, DrawsFromTheColumnUnderTheRowsLeftEdge) {
    RefPtr<PeakMedia> media(new PeakMedia(1));
    Clip* clip = Sound(media, 0, 400, 400);
    timeline->SetTimeRange(100, width, FALSE);  // the clip starts 100 pixels left of the row
    WaveformData* data = clip->GetWaveform();
    ASSERT_EQ(data->Layout(clip), WaveformData::stateMissing);
    const int column = data->GetFirstNeededColumn();
    EXPECT_EQ(column, -timeline->TimeToX(0));  // 99: the mapping rounds -99.5 toward zero
    data->Compute(media);
    ASSERT_EQ(data->Layout(clip), WaveformData::stateReady);

    CDC dc;
    CClientDC screen(timeline->GetTrack(3));
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 64, 100);
    CBitmap* old = dc.SelectObject(&bitmap);
    CBrush white(RGB(255, 255, 255));
    dc.FillRect(CRect(0, 0, 64, 100), &white);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    const RECT box = data->GetRect();
    data->Draw(&dc, box, CRect(0, 0, 64, 100));
    dc.SelectObject(oldPen);
    // Screen column 0 shows that sound column, the next screen column the next one.
    const int g = 99;
    auto y = [g](int v) { return g - g * (v + 32768) / 69632; };
    for (int x : {0, 1, 40}) {
        SCOPED_TRACE(x);
        const int v = (column + x) * 10;
        EXPECT_EQ(dc.GetPixel(x, y(v)) & 0xFFFFFF, RGB(0, 0, 0));
        // A line ends short of its last point.
        EXPECT_EQ(dc.GetPixel(x, y(-v) - 1) & 0xFFFFFF, RGB(0, 0, 0));
        EXPECT_EQ(dc.GetPixel(x, y(v) - 2) & 0xFFFFFF, RGB(255, 255, 255));
        EXPECT_EQ(dc.GetPixel(x, y(-v) + 2) & 0xFFFFFF, RGB(255, 255, 255));
    }
    // Silence would sit at the middle of the 16-bit range.
    EXPECT_EQ(y(0), g - g * 32768 / 69632);
    dc.SelectObject(old);
}

TEST_F(WaveformTest, TheBuilderComputesSelectedClipsFirstAndEndsItsWorker) {
    std::vector<int> reads;
    std::mutex lock;
    RefPtr<PeakMedia> first(new PeakMedia(1, &reads, &lock));
    RefPtr<PeakMedia> second(new PeakMedia(2, &reads, &lock));
    Sound(first, 10, 60, 100);
    Clip* selected = Sound(second, 200, 60, 100);
    selected->SetHighlighted(TRUE);
    {
        auto builder = std::make_unique<WaveformBuilder>();
        {
            // Queued under the lock: the worker waits for it.
            CSingleLock hold(&builder->GetLock(), TRUE);
            builder->QueueVisibleClips();
            EXPECT_EQ(builder->GetQueuedCount(), 2);
        }
        // Wait until the worker has taken both clips; it gives the states back as ready. No limit
        // on the turns: a worker that never finishes is a hang for the test runner to report.
        for (;;) {
            bool done = true;
            for (Clip* c : {Clips().FindFirst(3, 0, 0), selected})
                done = done && c->GetWaveform()->GetState() == WaveformData::stateReady;
            if (done && builder->GetQueuedCount() == 0)
                break;
            std::this_thread::yield();
        }
    }
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(reads, (std::vector<int>{2, 1}));
    // With the builder gone no computation is left running.
    const int calls = first->calls + second->calls;
    std::this_thread::yield();
    EXPECT_EQ(first->calls + second->calls, calls);
}

}  // namespace
