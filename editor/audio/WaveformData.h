// A clip's waveform for the timeline: (minimum, maximum) sample pairs, one per pixel column of the
// clip's sound counted from the start of its file, kept in chunks for the scale (seconds per
// pixel) they were computed at. A change of scale drops every chunk; scrolling at one scale only
// adds chunks before or after the stored run. The waveform builder computes them in the
// background; the tracks draw only data that is ready.
#pragma once
#include <mutex>
#include <afxwin.h>

#include <deque>

#include "model/RefObject.h"
#include "model/RefPtr.h"

class Asset;
class Clip;
class MediaFile;

// A run of columns: count slots of two 16-bit values, minimum then maximum.
class WrChunk : public RefObject {
    DECLARE_DYNCREATE(WrChunk)
public:
    explicit WrChunk(int count = 0) : m_nCount(count), m_pSlots(count > 0 ? new short[count * 2]() : NULL) {}
    ~WrChunk() override { delete[] m_pSlots; }
    WrChunk(const WrChunk&) = delete;
    WrChunk& operator=(const WrChunk&) = delete;

    int GetCount() const { return m_nCount; }
    short* GetSlot(int index) { return m_pSlots + index * 2; }

private:
    int m_nCount;
    short* m_pSlots;
};

class WaveformData {
public:
    // 0 ready, 1 data missing, 2 being computed.
    enum { stateReady = 0, stateMissing = 1, stateComputing = 2 };

    WaveformData() = default;
    ~WaveformData() = default;
    WaveformData(const WaveformData&) = delete;
    WaveformData& operator=(const WaveformData&) = delete;

    const RECT& GetRect() const { return m_rect; }
    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }

    // 0 when the clip is off the track's view, else 1 (missing) or 2 (being computed); a visible
    // clip that is not being computed also stores its state.
    int Layout(Clip* clip);
    // Whether the clip shows in its track's view: where Layout stores something. On true, the
    // track's client rectangle and the clip's two edges in it.
    static bool InView(Clip* clip, RECT* client = NULL, int* x0 = NULL, int* x1 = NULL);
    // Lays an asset's whole sound over the rectangle and computes what is missing at once.
    void PrepareForAsset(Asset* asset, const RECT& rect);
    BOOL DataExists();
    // Adds at most one track width of columns next to the stored run.
    void Compute(MediaFile* media);
    short* CreateDataSlots(int& first, int& count, int width);
    void SetPosition(int column);
    short* NextSlot();
    void Draw(CDC* dc, const RECT& clipRect, const RECT& drawRect);
    void Dump() const;

    double GetStoredScale() const { return m_storedScale; }
    int GetFirstStoredColumn() const { return m_nFirstStored; }
    int GetChunkCount() const { return static_cast<int>(m_chunks.size()); }
    int GetStoredColumns() const;
    int GetFirstNeededColumn() const { return m_nFirstNeeded; }

private:
    friend class WrChunkIterator;
    void ReleaseChunks();

    std::deque<RefPtr<WrChunk>> m_chunks;
    double m_storedScale = 0.0;
    int m_nFirstStored = 0;
    int m_nReaderChunk = -1;
    int m_nReaderSlot = 0;
    RECT m_rect = {0, 0, 0, 0};
    int m_nState = stateMissing;
    double m_visibleSeconds = 0.0;
    int m_nWidth = 0;
    double m_sourceSeconds = 0.0;
    int m_nFirstNeeded = 0;
    int m_nTotalColumns = 0;
};

// Walks the chunks of a waveform in list order, either way; each step answers the chunk it stands
// on (no reference kept) or null past either end.
class WrChunkIterator {
public:
    // Stands on the first chunk.
    explicit WrChunkIterator(const WaveformData& data) : m_data(data) { First(); }
    virtual ~WrChunkIterator() = default;

    virtual WrChunk* First() { return At(0); }
    virtual WrChunk* Next() { return At(m_nIndex + 1); }
    virtual WrChunk* Last() { return At(static_cast<int>(m_data.m_chunks.size()) - 1); }
    virtual WrChunk* Prev() { return At(m_nIndex - 1); }
    virtual WrChunk* Current() { return Valid(m_nIndex) ? m_data.m_chunks[m_nIndex].Get() : nullptr; }

private:
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_data.m_chunks.size()); }
    // Past an end the iterator stays just outside it, so that turning round finds the end chunk.
    WrChunk* At(int index) {
        const int size = static_cast<int>(m_data.m_chunks.size());
        m_nIndex = index < -1 ? -1 : index > size ? size : index;
        return Current();
    }

    const WaveformData& m_data;
    int m_nIndex = -1;
};
