/*
 * Records one word per captured sample and one deck position per ten samples, then uses them to
 * work out how far a deck is off when sent to a tape position. AddSample takes the detector's
 * data: into the stored arrays while recording, into the live window while syncing. SyncTo maps
 * the position to a sample, picks a scene edge near it, seeks ahead of it, collects the window and
 * slides a short stretch of stored data over it. Flags and counts are atomics shared with the
 * streaming thread, so SetSampleCount must make room before BeginCounterData.
 */
#include "output/TapeSync.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "capture/Capturer.h"
#include "capture/HardwareManager.h"
#include "capture/SourceTape.h"
#include "output/Deck.h"
#include "output/FramePoll.h"
#include "output/TapeMaker.h"
#include "shell/MessageLog.h"
#include "shell/ZandorApp.h"

// The versionable flag lets Serialize see older schemas instead of MFC throwing on a mismatch. A
// change to the stored layout needs a higher number here and a branch on it there.
IMPLEMENT_SERIAL(TapeSync, CObject, VERSIONABLE_SCHEMA | 3)

namespace {

// Live samples to collect (W).
int g_nSyncWindow = 150;

Capturer* MakeCaptureSampler() { return new Capturer(FALSE); }

// Counter data made by an archive on this thread and not yet taken by a tape.
thread_local std::vector<TapeSync*> t_unadopted;
TapeSync::SamplerMaker g_samplerMaker = &MakeCaptureSampler;

// Never below 1, because the mapping functions divide by it.
int FramesPerSample() { return std::max(1, Timecode::GetFramesPerSample()); }

int Difference(WORD w) { return w & 0xFF; }
int Mean(WORD w) { return w >> 8; }

// Deck and tape timing rounds to the nearest frame.
int MillisecondsToFrames(long long ms) {
    // Adding 500 before the division rounds to nearest: at 25 frames per second, 70 ms gives (1750
    // + 500) / 1000 = 2 frames.
    return static_cast<int>((ms * Timecode::GetFramesPerSecond() + 500) / 1000);
}

bool IsControlM(Deck* deck) { return dynamic_cast<ControlMDeck*>(deck) != NULL; }

}  // namespace

TapeSync::TapeSync() : m_tapeOffset(0) {}

TapeSync::~TapeSync() {
    // Takes the object off the unadopted list first, or DeleteUnadopted would later delete it a
    // second time.
    Adopt(this);
    // The sampler delivers into this object and signals its event, so it has to go before the
    // handle is closed.
    if (m_pSampler)
        EndSync();
    if (m_hLiveFull)
        ::CloseHandle(m_hLiveFull);
}

TapeSync* TapeSync::TapeSyncForTape(SourceTape* tape) {
    TapeSync* sync = NULL;
    try {
        sync = new TapeSync;
    } catch (...) {
        return NULL;
    }
    sync->m_pTape = tape;
    return sync;
}

void TapeSync::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        m_samples.Serialize(ar);
        LogMessage("TapeSync::Serialize(): Serializing counter data\n");
        m_positions.Serialize(ar);
        return;
    }
    // Listed before anything is read, so that an exception in the middle of the arrays still
    // leaves the object where DeleteUnadopted finds it.
    if (std::find(t_unadopted.begin(), t_unadopted.end(), this) == t_unadopted.end())
        t_unadopted.push_back(this);
    // MFC hands the schema out once per object and then answers -1, so it is kept in a local. As
    // an unsigned value -1 would pass the test for 3 or more, hence the separate check below.
    const UINT schema = ar.GetObjectSchema();
    m_samples.Serialize(ar);
    // Older archives hold no positions; the array stays empty and the mapping falls back to a
    // constant rate from the tape start.
    m_positions.RemoveAll();
    if (schema >= 3 && schema != static_cast<UINT>(-1)) {
        LogMessage("TapeSync::Serialize(): Serializing counter data\n");
        m_positions.Serialize(ar);
    }
    // SampleSlope goes by the count, not the array size, so without this no edge would be found in
    // loaded data.
    m_nSampleCount = static_cast<int>(m_samples.GetSize());
    m_nPositionCount = static_cast<int>(m_positions.GetSize());
    FilterSamples(m_samples.GetData(), static_cast<int>(m_samples.GetSize()), 0, static_cast<int>(m_samples.GetSize()));
}

void TapeSync::Adopt(TapeSync* sync) {
    // Does nothing when the object is not listed. The list is per thread, so adoption must happen
    // on the thread that read the archive.
    t_unadopted.erase(std::remove(t_unadopted.begin(), t_unadopted.end(), sync), t_unadopted.end());
}

void TapeSync::DeleteUnadopted() {
    std::vector<TapeSync*> left;
    // Swapped out before deleting: each destructor calls Adopt, which erases from t_unadopted and
    // would otherwise change the vector being walked.
    left.swap(t_unadopted);
    for (TapeSync* sync : left)
        delete sync;
}

// ---- recording ----------------------------------------------------------------------------------

void TapeSync::SetSampleCount(int n) {
    n = std::max(0, n);
    m_samples.SetSize(n);
    // With n = 25 this gives 3 positions, for samples 0, 10 and 20.
    m_positions.SetSize(n / 10 + 1);
}

void TapeSync::BeginCounterData() {
    m_nSampleCount = 0;
    m_nPositionCount = 0;
    HardwareManager* hardware = GetHardwareManager();
    m_pSourceDeck = hardware ? hardware->GetSourceDeck(FALSE, FALSE) : NULL;
    // Set last: once the flag is up, AddSample may use the counts and the deck pointer from the
    // streaming thread.
    m_bRecording = 1;
}

void TapeSync::StopRecording(const char* why) {
    // The exchange lets only the call that really ends the recording write the message.
    if (m_bRecording.exchange(0))
        LogMessage("TapeSync::AddSample(): %s at %d samples; counter data no longer recorded\n", why,
                   m_nSampleCount.load());
}

void TapeSync::AddSample(int difference, int mean, DWORD sampleTime) {
    // Both values are cut to a byte, so a difference of 12 and a mean of 100 become 12 + 100 * 256
    // = 25612, while a mean of 300 would wrap to 44.
    const WORD word = static_cast<WORD>((difference & 0xFF) | ((mean & 0xFF) << 8));
    if (!m_bRecording.load()) {
        if (m_bSyncing.load()) {
            // The live room was made before sampling: a full window drops what comes after.
            const int n = m_nLiveCount.load();
            if (n < m_live.GetSize()) {
                // The word is stored before the count is raised, so a reader that goes by the
                // count never sees an empty slot.
                m_live[n] = word;
                m_nLiveCount = n + 1;
                // Equality, not "at least": the event is set once per window, by the sample that
                // completes it.
                if (n + 1 == m_nLiveWanted && m_hLiveFull)
                    ::SetEvent(m_hLiveFull);
            }
        }
        return;
    }
    const int n = m_nSampleCount.load();
    // The room is fixed before capture; nothing is allocated on the streaming thread.
    if (n >= m_samples.GetSize()) {
        StopRecording("Counter data full");
        return;
    }
    const DWORD now = ::timeGetTime();
    m_samples[n] = word;
    m_dwLastSampleTime = now;
    // Control-M decks are not asked for a position, so their recordings leave the position count
    // at 0; SetCounterData can fill the table afterwards.
    if (n % 10 == 0 && m_pSourceDeck && !IsControlM(m_pSourceDeck)) {
        if (n == 0)
            m_dwFirstSampleTime = now;
        const int count = m_nPositionCount.load();
        if (count >= m_positions.GetSize()) {
            StopRecording("Counter positions full");
            return;
        }
        int position = Deck::kNoPosition;
        m_pSourceDeck->GetStatus(&position, NULL);
        const int step = 10 * FramesPerSample();
        // The deck is read some time after the frame was captured, so the frames passed since are
        // taken off: 80 ms at 25 frames per second is 2 frames. The comparison also skips the
        // correction when the clock has wrapped in between.
        if (position != Deck::kNoPosition && sampleTime && now > sampleTime)
            position -= MillisecondsToFrames(now - sampleTime);
        if (count > 0) {
            const int last = static_cast<int>(m_positions[count - 1]);
            // A missing reading, one that does not advance, or one more than ten steps ahead is
            // replaced by the last position plus one step. With a step of 10 and a last position
            // of 1000, 1005 and 1100 are kept, while 1000 and 1101 become 1010. This keeps the
            // positions ascending, which the search in TapeDataToPos relies on.
            if (position == Deck::kNoPosition || position <= last ||
                static_cast<long long>(position) - last > 10LL * step)
                position = last + step;
        } else if (position == Deck::kNoPosition) {
            position = TapeStart();
        }
        m_positions[count] = static_cast<DWORD>(position);
        m_nPositionCount = count + 1;
    }
    // Raised only after the word and any position are in place, so a sample whose position found
    // no room is not counted.
    m_nSampleCount = n + 1;
}

void TapeSync::EndCounterData() {
    // The flag goes down before the arrays are cut to what was really recorded; from then on
    // GetSampleCount equals the recorded count.
    m_bRecording = 0;
    m_samples.SetSize(m_nSampleCount.load());
    m_positions.SetSize(m_nPositionCount.load());
}

void TapeSync::SetCounterData(Timecode start, Timecode end) {
    const int samples = m_nSampleCount.load();
    const int n = samples / 10;
    m_positions.SetSize(n + 1);
    // The last position belongs to the last full ten, so the samples after it are taken off the
    // end. For 25 samples of one frame from 1000 to 1025, last is 1020 and the table becomes 1000,
    // 1010, 1020.
    const long long last = static_cast<long long>(end.GetValue()) - FramesPerSample() * (samples % 10);
    for (int i = 0; i <= n; i++) {
        // Multiplying before dividing spreads the rounding instead of adding it up. With fewer
        // than ten samples only the start is stored.
        const long long value = n ? start.GetValue() + i * (last - start.GetValue()) / n : start.GetValue();
        m_positions[i] = static_cast<DWORD>(static_cast<int>(value));
    }
    m_nPositionCount = n + 1;
    LogMessage("TapeSync::SetCounterData: start=%d, end=%d, samples=%d\n", start.GetValue(), end.GetValue(), n + 1);
}

// Out of range gives 0, so Score can run past either end of the data without a check of its own.
WORD TapeSync::GetSample(int i) const { return i >= 0 && i < m_samples.GetSize() ? m_samples[i] : 0; }

Timecode TapeSync::GetPosition(int i) const {
    return i >= 0 && i < m_positions.GetSize() ? Timecode(static_cast<int>(m_positions[i])) : Timecode(0);
}

// Bounded by the count rather than the array size, which hides words left from an earlier window.
WORD TapeSync::GetLiveSample(int i) const { return i >= 0 && i < m_nLiveCount.load() ? m_live[i] : 0; }

// ---- mapping ------------------------------------------------------------------------------------

Timecode TapeSync::TapeStart() const { return m_pTape ? m_pTape->GetStart() : Timecode(0); }

// Finds the first stored position beyond the wanted one and counts on from the entry before it.
// With 1000, 1010, 1020 and one frame per sample, 1013 gives (1013 - 1010) + 10 = 13. A position
// before the first entry, or at or after the last, is mapped at a constant rate from the tape
// start, and can come out negative.
int TapeSync::TapeDataToPos(Timecode position) const {
    const int fps = FramesPerSample();
    const INT_PTR count = m_positions.GetSize();
    if (count > 0) {
        for (INT_PTR i = 0; i < count; i++) {
            if (static_cast<int>(m_positions[i]) > position.GetValue()) {
                if (i == 0)
                    break;
                const long long from = static_cast<int>(m_positions[i - 1]);
                return static_cast<int>((position.GetValue() - from) / fps + 10 * (i - 1));
            }
        }
        LogMessage("TapeSync::TapeDataToPos(): Can't find tape position in counter data!\n");
    }
    return static_cast<int>((static_cast<long long>(position.GetValue()) - TapeStart().GetValue()) / fps);
}

// The reverse of TapeDataToPos: with the same table, sample 13 is entry 1 plus 3 frames, 1013. An
// index outside the table is counted from the tape start.
Timecode TapeSync::SampleToPosition(int index) const {
    const int fps = FramesPerSample();
    if (index >= 0 && index / 10 < m_positions.GetSize())
        return Timecode(static_cast<int>(m_positions[index / 10])) + fps * (index % 10);
    return TapeStart() + Timecode(index) * fps;
}

// Takes the nominal sample at a constant rate from the tape start, then looks up where that sample
// was really recorded. Positions before the tape start come back unchanged.
Timecode TapeSync::PositionToSample(Timecode position) const {
    const long long d = static_cast<long long>(position.GetValue()) - TapeStart().GetValue();
    if (d < 0)
        return position;
    return SampleToPosition(static_cast<int>(d / FramesPerSample()));
}

// ---- the steps of a synchronisation -------------------------------------------------------------

void TapeSync::FilterSamples(WORD* samples, int size, int from, int n) {
    if (!samples)
        return;
    // Each sample is compared with both neighbours, so the first and last of the array are left
    // out; size - 1 keeps the read of i + 1 inside.
    const int end = static_cast<int>(std::min<long long>(static_cast<long long>(from) + n, size - 1LL));
    for (int i = std::max(from, 1); i < end; i++) {
        const WORD before = samples[i - 1], after = samples[i + 1];
        // Neighbours of 20/100 and 30/110 (difference/mean) turn a dropped sample into 25/105. Two
        // zeros in a row stay as they are, since each has a zero neighbour.
        if (Difference(samples[i]) == 0 && Difference(before) > 6 && Difference(after) > 6) {
            const int d = (Difference(before) + Difference(after)) / 2;
            const int m = (Mean(before) + Mean(after)) / 2;
            samples[i] = static_cast<WORD>(d | (m << 8));
        }
    }
}

// Compares the two middle differences of four with the two outer ones, so a short burst stands
// out: 2, 30, 28, 3 gives 30 + 28 - 3 - 2 = 53. Steady differences give about 0. The index names
// the sample just before the burst.
int TapeSync::SampleSlope(int i) const {
    const int count = m_nSampleCount.load();
    if (i < 0 || i > count - 4 || i + 3 >= m_samples.GetSize())
        return 0;
    auto d = [&](int k) { return Difference(m_samples[k]); };
    return d(i + 1) + d(i + 2) - d(i + 3) - d(i);
}

// Walks from one end towards the other and weights each slope by the square of the remaining
// distance, 1 at the start and 0 at the end, so edges near the start are preferred. Walking from
// 100 to 0, a slope of 12 at sample 90 scores 10, as does a slope of 40 at sample 50.
int TapeSync::FindEdge(int from, int to) const {
    if (from == to)
        return -1;
    const double span = std::abs(static_cast<double>(to) - from);
    const int step = to > from ? 1 : -1;
    // Only samples with a slope can win (elsewhere the value is 0, never above the threshold), so
    // the walk keeps to them: a hostile position far outside the counter data costs nothing.
    const long long first = 0, last = static_cast<long long>(m_nSampleCount.load()) - 4;
    long long begin = from, end = to;  // end excluded
    if (step > 0) {
        begin = std::max(begin, first);
        end = std::min(end, last + 1);
    } else {
        begin = std::min(begin, last);
        end = std::max(end, first - 1);
    }
    int best = -1;
    long long bestValue = LLONG_MIN;
    for (long long i = begin; step > 0 ? i < end : i > end; i += step) {
        const double w = std::abs(static_cast<double>(to) - static_cast<double>(i)) / span;
        const long long value =
            static_cast<long long>(std::floor(w * w * SampleSlope(static_cast<int>(i)) + 0.5));
        // Strictly greater, so of equal values the one met first, nearer to the start, wins.
        if (value > bestValue) {
            bestValue = value;
            best = static_cast<int>(i);
        }
    }
    // An empty walk leaves the value at its minimum and so also gives -1.
    return bestValue > kEdgeThreshold ? best : -1;
}

// Searches backwards first, starting window + 75 samples before the index, then forwards if that
// finds nothing. With a window of 150 and an index of 1000, it goes from 775 down to 76, then from
// 776 up to 2499. Look-ahead skips the backward search.
int TapeSync::FindPOI(int index, BOOL lookAhead) const {
    const long long window = g_nSyncWindow;
    // The sums are made in 64 bits because an index near the limits of int would overflow.
    auto clamp = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    const long long a = static_cast<long long>(index) - (window + 75);
    const long long backLimit = std::max(window / 2, static_cast<long long>(index) - kSearchBack);
    int edge = -1;
    if (!lookAhead)
        edge = FindEdge(clamp(a < 0 ? index : a), clamp(backLimit));
    if (edge < 0 || lookAhead)
        edge = FindEdge(clamp(std::max(a + 1, backLimit)), clamp(static_cast<long long>(index) + kSearchAhead));
    return edge;
}

// Sum of squared distances, 0 for identical stretches. Means are divided by 10 first, so
// brightness shifts below 10 cost nothing: differences 12 and 9 with means 100 and 75 add 9 + 4 =
// 13.
UINT TapeSync::Score(int live, int stored, int n) const {
    UINT total = 0;
    for (int k = 0; k < n; k++) {
        const WORD l = GetLiveSample(live + k), s = GetSample(stored + k);
        const int d = Difference(l) - Difference(s);
        const int m = std::abs(Mean(l) - Mean(s)) / 10;
        total += static_cast<UINT>(d * d + m * m);
    }
    return total;
}

int TapeSync::FindMatch(int stored, int n) const {
    UINT lowest = UINT_MAX;
    int match = -1;
    // Tries each place where the whole stretch fits: 150 live samples and a stretch of 20 give
    // starts 0 to 130. Too few live samples mean no pass at all and a failed match.
    for (int i = 0; i <= m_nLiveCount.load() - n; i++) {
        const UINT score = Score(i, stored, n);
        if (score < lowest) {
            lowest = score;
            match = i;
        }
    }
    LogMessage("TapeSync::FindMatch(): lowest score=%u\n", lowest);
    // The limit grows with the length: 20 samples may score 400 in total. Among equal scores the
    // earliest start was kept.
    if (match < 0 || lowest > static_cast<UINT>(n * kScorePerSample)) {
        LogMessage("TapeSync::FindMatch(): lowest score is higher than maximum %d -- match failed.\n",
                   n * kScorePerSample);
        return -1;
    }
    return match;
}

void TapeSync::ClearSamples() {
    m_samples.RemoveAll();
    m_positions.RemoveAll();
    m_nSampleCount = 0;
    m_nPositionCount = 0;
}

void TapeSync::Dump(const WORD* samples, int size, int start, int n) {
    LogMessage("Dumping from start pos=%d\n", start);
    // The mean is printed as a signed byte, so 200 shows as -56.
    for (int i = std::max(start, 0); i < start + n && i < size; i++)
        LogMessage("     %3d   %3d   %3d\n", i, Difference(samples[i]), static_cast<signed char>(Mean(samples[i])));
    LogMessage("Done.\n");
}

// ---- synchronisation ----------------------------------------------------------------------------

void TapeSync::SetSyncWindow(int seconds) {
    // At 25 frames per second and one frame per sample, 6 seconds make 150 samples. The minimum of
    // 1 keeps the window from being empty.
    g_nSyncWindow = std::max(1, Timecode::GetFramesPerSecond() * seconds / FramesPerSample());
}

int TapeSync::GetSyncWindow() { return g_nSyncWindow; }

void TapeSync::SetSamplerMaker(SamplerMaker maker) { g_samplerMaker = maker ? maker : &MakeCaptureSampler; }

BOOL TapeSync::StartSampling() {
    delete m_pSampler;
    m_pSampler = g_samplerMaker();
    // On failure the sampler stays in m_pSampler; EndSync, which SyncTo calls on that path, stops
    // and deletes it.
    return m_pSampler && m_pSampler->StartSampling(this, 0);
}

void TapeSync::SetSyncing(BOOL on) {
    if (!on) {
        // Only the flag is cleared: the live samples and their count stay for FindMatch.
        m_bSyncing = 0;
        return;
    }
    // The room for the live window is made here, never on the streaming thread.
    if (m_live.GetSize() < std::max<int>(kLiveRoom, g_nSyncWindow))
        m_live.SetSize(std::max<int>(kLiveRoom, g_nSyncWindow));
    if (!m_hLiveFull)
        m_hLiveFull = ::CreateEventA(NULL, TRUE, FALSE, NULL);
    // Count, target and event are all reset before the flag is raised, since AddSample uses them
    // as soon as it sees it. The event is manual-reset and would otherwise still be set from the
    // window before.
    m_nLiveWanted = g_nSyncWindow;
    m_nLiveCount = 0;
    ::ResetEvent(m_hLiveFull);
    m_dwLiveStart = ::timeGetTime();
    m_bSyncing = 1;
}

BOOL TapeSync::InitSync() {
    m_nLiveCount = 0;
    m_live.SetSize(std::max<int>(kLiveRoom, g_nSyncWindow));
    if (!m_hLiveFull)
        m_hLiveFull = ::CreateEventA(NULL, TRUE, FALSE, NULL);
    // An S_FALSE result counts as success and needs its CoUninitialize too, so EndSync must run on
    // the same thread. A failure is only logged and sampling is still tried.
    m_bComInitialised = SUCCEEDED(::CoInitialize(NULL));
    if (!m_bComInitialised)
        LogMessage("CoInitialize failed in InitSync()");
    return StartSampling();
}

void TapeSync::EndSync() {
    // The order matters: no more live samples, then the sampler gone, then COM released, and only
    // then the repair of the live window with a final count. A second call has no sampler to stop
    // and no COM to release.
    m_bSyncing = 0;
    if (m_pSampler) {
        m_pSampler->StopSampling();
        delete m_pSampler;
        m_pSampler = NULL;
    }
    if (m_bComInitialised)
        ::CoUninitialize();
    m_bComInitialised = FALSE;
    FilterSamples(m_live.GetData(), static_cast<int>(m_live.GetSize()), 0, m_nLiveCount.load());
}

BOOL TapeSync::EndWithFailure(const char* trace, Deck* controlM) {
    LogMessage("%s", trace);
    EndSync();
    // Passed only once SendSpecial13 has gone to the deck, so that each exit after it sends the
    // closing command as well.
    if (controlM)
        static_cast<ControlMDeck*>(controlM)->SendSpecial14();
    return FALSE;
}

// Blocks until the match is decided, the user cancels or a step fails. The tape offset is written
// only on success; a failure leaves the earlier one in place.
BOOL TapeSync::SyncTo(Timecode position, TapeMaker* maker, BOOL lowSpeed, int (*callback)(int, int), BOOL lookAhead) {
    // 1. The sampler, made but not yet running.
    if (!m_bSyncing.load()) {
        if (!InitSync()) {
            LogMessage("!! TapeSync::SyncTo: InitSync() failed\n");
            EndSync();
            return FALSE;
        }
        LogMessage("TapeSync::SyncTo: InitSync() succeeded.\n");
    }

    // 2. A point of interest near the wanted sample: a scene edge the live picture will show.
    const int index = TapeDataToPos(position);
    const int edge = FindPOI(index, lookAhead);
    LogMessage("   FindPOI(%d) returned %d\n", index, edge);
    if (edge < 0)
        return EndWithFailure("!!  TapeSync::SyncTo: Couldn't find POI\n", NULL);

    // 3. The stretch of counter data the live window should cover.
    const int window = g_nSyncWindow;
    // The window is centred on the edge, and so is the shorter stretch to match. For an edge at
    // 1000 and a window of 150 they start at 925 and 990, so a deck that is exactly right matches
    // at live sample 65.
    const int dataStart = edge - window / 2;
    const int matchStart = edge - kMatchLength / 2;
    const Timecode tapeStart = SampleToPosition(dataStart);
    LogMessage("   Data start sync=%d, start window=%d, Tape start sync=%s\n", dataStart, matchStart,
               (LPCTSTR)tapeStart.FormatShort());

    // 4. The deck goes there with its lead.
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetSourceDeck(TRUE, TRUE) : NULL;
    if (!deck)
        return EndWithFailure("!!   TapeSync::SyncTo: Crap! Can't initialize source deck!\n", NULL);
    // The lead lets the deck run up to the window's start while the sampler gets going.
    const int lead = tapeStart.GetValue() - kSeekLead;
    if (!deck->SeekTo(lead, lowSpeed ? 5 : 1, callback))
        return EndWithFailure("!!   TapeSync::SyncTo: Ack! Seek failed!\n", NULL);

    // 5. The seek leaves the deck paused at the lead; it plays from there while the sampler runs.
    // A Control-M deck is never asked where it is: its position follows the clock.
    Deck* controlM = IsControlM(deck) ? deck : NULL;
    deck->SendCommand(2);
    // Taken right after the play command, as the clock-based position of a Control-M deck is
    // counted from here.
    const DWORD started = ::timeGetTime();
    int deckPosition = lead;
    DWORD deadline = 0;
    if (controlM)
        static_cast<ControlMDeck*>(controlM)->SendSpecial13();
    else
        deadline = started + static_cast<DWORD>(Timecode::FramesToMilliseconds(kSeekLead) + 1000);
    // Needed when syncing was already on at entry, because step 1 then made no sampler.
    if (!m_pSampler && !StartSampling())
        return EndWithFailure("!! TapeSync::SyncTo: InitSync() failed\n", controlM);
    m_pSampler->RunSampling();

    // 6. Waiting for the window's start to come by, asking again when the position may have
    // moved on.
    FramePoll poll;
    for (;;) {
        const DWORD now = ::timeGetTime();
        if (controlM) {
            deckPosition = lead + MillisecondsToFrames(static_cast<long long>(now - started));
        } else {
            int reported = Deck::kNoPosition;
            deck->GetStatus(&reported, NULL);
            // A deck that gives no answer keeps its last known position.
            if (reported != Deck::kNoPosition)
                deckPosition = reported;
        }
        if (deckPosition >= tapeStart.GetValue())
            break;
        if (maker && maker->IsCancelled())
            return EndWithFailure("!!   TapeSync::SyncTo: Cancelled by user\n", controlM);
        // The signed difference stays right when the millisecond clock wraps. Control-M decks need
        // no deadline, since their computed position moves on with the clock.
        if (!controlM && static_cast<int>(now - deadline) > 0)
            break;
        poll.Pace(deckPosition, now);
    }
    // Arriving late is logged but not fatal, as the match can still lie inside the window. Falling
    // short means the deadline ended the wait.
    if (deckPosition > tapeStart.GetValue() + 4)
        LogMessage("TapeSync::SyncTo: Seek %d frames too far!\n", deckPosition - tapeStart.GetValue());
    else if (deckPosition < tapeStart.GetValue())
        return EndWithFailure("!!   TapeSync::SyncTo: Seek timeout!\n", controlM);

    // 7. Collecting the live window.
    SetSyncing(TRUE);
    // Allows 50 ms per frame: 150 samples of one frame get 7500 ms, against 6000 ms of tape at 25
    // frames per second.
    const DWORD collectUntil = m_dwLiveStart + static_cast<DWORD>(FramesPerSample() * window * 50);
    while (m_nLiveCount.load() < window) {
        if (maker && maker->IsCancelled())
            return EndWithFailure("!!   TapeSync::SyncTo: Cancelled by user\n", controlM);
        const int left = static_cast<int>(collectUntil - ::timeGetTime());
        if (left <= 0)
            break;
        // The sampler's thread sets the event when the window is full.
        ::WaitForSingleObject(m_hLiveFull, static_cast<DWORD>(std::min(left, 20)));
    }
    SetSyncing(FALSE);
    EndSync();
    if (controlM)
        static_cast<ControlMDeck*>(controlM)->SendSpecial14();
    if (m_nLiveCount.load() < window) {
        LogMessage("   !!TapeSync::SyncTo: Doh! Timed out while reading detection samples!\n");
        return FALSE;
    }

    // 8. The best match gives the correction.
    const int match = FindMatch(matchStart, kMatchLength);
    if (match >= 0) {
        // The distance from the expected match: with starts of 925 and 990, a match at 68 gives 68
        // + 925 - 990 = 3 samples, so the live picture began 3 samples earlier on the tape than
        // the deck position said.
        const int offset = match + dataStart - matchStart;
        m_tapeOffset = Timecode(FramesPerSample() * offset);
        LogMessage("TapeSync::SyncTo: Completed successfully. Match=%d, data offset=%d, tape offset=%d\n", match,
                   offset, m_tapeOffset.GetValue());
        return TRUE;
    }
    // 9. Once more, looking ahead of the wanted position.
    if (!lookAhead) {
        LogMessage("TapeSync::SyncTo(): Trying again with look-ahead\n");
        // The sampler and COM were released above, so the second attempt starts from InitSync
        // again. It passes TRUE and therefore cannot recurse further. Only a failed match leads
        // here; the other failures have already returned.
        return SyncTo(position, maker, lowSpeed, callback, TRUE);
    }
    LogMessage("   !!TapeSync::SyncTo: Poop! Couldn't match the data!\n");
    return FALSE;
}
