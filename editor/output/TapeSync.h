// The counter data of a captured tape and the synchronisation that uses it. While a tape is
// captured, the scene detector gives every analysed frame a difference value and a mean brightness,
// stored as one word per sample (low byte the difference, high byte the mean), and the deck's
// counter position is kept for every tenth sample. Later, to find a position on a deck that gives
// no reliable position, the deck is sent near it, the live picture is sampled with the same detector
// and the stretch of counter data that matches the live samples best gives the correction.
#pragma once
#include <afx.h>
#include <afxcoll.h>

#include <atomic>

#include "model/Timecode.h"

class Capturer;
class Deck;
class SourceTape;
class TapeMaker;

class TapeSync : public CObject {
    DECLARE_SERIAL(TapeSync)
public:
    TapeSync();
    ~TapeSync() override;
    TapeSync(const TapeSync&) = delete;
    TapeSync& operator=(const TapeSync&) = delete;

    // A new tape sync belonging to the tape; null when it cannot be made.
    static TapeSync* TapeSyncForTape(SourceTape* tape);
    SourceTape* GetTape() const { return m_pTape; }
    void SetTape(SourceTape* tape) { m_pTape = tape; }

    // The samples, then (schema 3 on) the positions.
    void Serialize(CArchive& ar) override;
    // Counter data read from an archive belongs to no tape until one adopts it; what a failed
    // read leaves unadopted is deleted by the reader.
    static void Adopt(TapeSync* sync);
    static void DeleteUnadopted();

    // ---- recording, while capturing
    // Room for n samples and n / 10 + 1 positions, made before capture: nothing grows while the
    // samples arrive.
    void SetSampleCount(int n);
    // The samples' size.
    int GetSampleCount() const { return static_cast<int>(m_samples.GetSize()); }
    int GetRecordedCount() const { return m_nSampleCount.load(); }
    int GetPositionCount() const { return m_nPositionCount.load(); }
    void BeginCounterData();
    // The detector's sink, on the capture graph's streaming thread. The sample time is the frame's
    // capture time in milliseconds on the platform clock, 0 when unknown.
    void AddSample(int difference, int mean, DWORD sampleTime);
    void EndCounterData();
    // Spreads the positions evenly from start to end, for decks that gave none while recording.
    void SetCounterData(Timecode start, Timecode end);
    BOOL IsRecording() const { return m_bRecording.load(); }

    WORD GetSample(int i) const;
    Timecode GetPosition(int i) const;
    const CWordArray& GetSamples() const { return m_samples; }
    const CDWordArray& GetPositions() const { return m_positions; }
    DWORD GetFirstSampleTime() const { return m_dwFirstSampleTime; }
    DWORD GetLastSampleTime() const { return m_dwLastSampleTime; }

    // ---- mapping between tape positions and samples
    int TapeDataToPos(Timecode position) const;
    Timecode SampleToPosition(int index) const;
    // The counter-data position of a nominal position.
    Timecode PositionToSample(Timecode position) const;

    // ---- synchronisation
    // Live samples to collect: frames per second x seconds / frames per sample.
    static void SetSyncWindow(int seconds);
    static int GetSyncWindow();
    // Seeks the source deck near the position, samples the live picture and matches it against
    // the counter data; TRUE with the correction in the tape offset. Every failure is traced.
    BOOL SyncTo(Timecode position, TapeMaker* maker, BOOL lowSpeed, int (*callback)(int, int), BOOL lookAhead);
    Timecode GetTapeOffset() const { return m_tapeOffset; }
    void ClearTapeOffset() { m_tapeOffset = 0; }
    BOOL InitSync();
    BOOL StartSampling();
    void EndSync();
    // While syncing, the samples that come are live samples (the count starts again at 0).
    void SetSyncing(BOOL on);
    BOOL IsSyncing() const { return m_bSyncing.load(); }
    int GetLiveCount() const { return m_nLiveCount.load(); }
    WORD GetLiveSample(int i) const;
    // The platform clock when live collection began.
    DWORD GetLiveStartTime() const { return m_dwLiveStart; }

    // ---- the steps of a synchronisation
    int FindPOI(int index, BOOL lookAhead) const;
    int FindEdge(int from, int to) const;
    int SampleSlope(int i) const;
    int FindMatch(int stored, int n) const;
    UINT Score(int live, int stored, int n) const;
    // Repairs isolated dropped samples: a difference of 0 between two above 6 takes their averages.
    static void FilterSamples(WORD* samples, int size, int from, int n);
    void ClearSamples();
    static void Dump(const WORD* samples, int size, int start, int n);

    // Where synchronisation gets its sampler; the default makes the capture engine's.
    typedef Capturer* (*SamplerMaker)();
    static void SetSamplerMaker(SamplerMaker maker);

    // The process-wide tuning values.
    enum { kMatchLength = 20, kSearchBack = 1500, kSearchAhead = 1500, kSeekLead = 90, kScorePerSample = 20,
           kEdgeThreshold = 8, kLiveRoom = 500 };

private:
    BOOL EndWithFailure(const char* trace, Deck* controlM);
    Timecode TapeStart() const;
    void StopRecording(const char* why);

    SourceTape* m_pTape = NULL;
    CWordArray m_samples;
    CWordArray m_live;
    CDWordArray m_positions;
    std::atomic<int> m_bSyncing{0};
    std::atomic<int> m_bRecording{0};
    std::atomic<int> m_nSampleCount{0};
    std::atomic<int> m_nLiveCount{0};
    std::atomic<int> m_nPositionCount{0};
    Capturer* m_pSampler = NULL;
    BOOL m_bComInitialised = FALSE;
    Timecode m_tapeOffset;
    Deck* m_pSourceDeck = NULL;
    std::atomic<DWORD> m_dwFirstSampleTime{0};
    std::atomic<DWORD> m_dwLastSampleTime{0};
    DWORD m_dwLiveStart = 0;
    // Set by the streaming thread when the live window is full.
    HANDLE m_hLiveFull = NULL;
    int m_nLiveWanted = 0;
};
