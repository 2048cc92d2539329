/*
 * Works out which pixel columns of a sound are needed at the present scale, fills in missing ones
 * from the media file and draws them. Layout and PrepareForAsset set the rectangle, the width, the
 * seconds and the first needed column; DataExists then compares these with the stored run and
 * works out the total that Compute relies on, so it has to run before Compute. The chunks form one
 * run without gaps from m_nFirstStored on, which lets Draw walk it with SetPosition and NextSlot.
 */
#include "audio/WaveformData.h"

#include <algorithm>
#include <climits>

#include "content/MediaFile.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "shell/MessageLog.h"
#include "views/Timeline.h"
#include "views/Track.h"

IMPLEMENT_DYNCREATE(WrChunk, RefObject)

namespace {

// A column or sample number worked out in doubles, held inside what an int holds: rates and
// lengths read from a file's header may lie anywhere.
int Whole(double v) {
    // The negated test also catches a NaN, which compares false with everything and would be
    // undefined to cast.
    if (!(v > INT_MIN))
        return INT_MIN;
    return v >= INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace

int WaveformData::GetStoredColumns() const {
    int stored = 0;
    for (const RefPtr<WrChunk>& chunk : m_chunks)
        stored += chunk->GetCount();
    return stored;
}

void WaveformData::ReleaseChunks() {
    m_chunks.clear();
    m_nReaderChunk = -1;
    m_nReaderSlot = 0;
}

// A clip of track 0 is looked up in track window 2. A clip that only touches the edge of the view
// is not in it, and on false the outputs are left alone.
bool WaveformData::InView(Clip* clip, RECT* client, int* x0, int* x1) {
    Timeline* timeline = GetTimeline();
    if (!clip || !timeline)
        return false;
    int kind = clip->GetTrack() == 0 ? 2 : clip->GetTrack();
    Track* track = timeline->GetTrack(kind);
    if (!track || !track->GetSafeHwnd())
        return false;
    CRect r;
    track->GetClientRect(&r);
    const int left = timeline->TimeToX(clip->GetStart());
    const int right = timeline->TimeToX(clip->GetStart() + clip->GetDuration());
    if (right <= r.left || left >= r.right)
        return false;
    if (client)
        *client = r;
    if (x0)
        *x0 = left;
    if (x1)
        *x1 = right;
    return true;
}

int WaveformData::Layout(Clip* clip) {
    CRect r;
    int x0 = 0, x1 = 0;
    if (!InView(clip, &r, &x0, &x1))
        return 0;
    Timeline* timeline = GetTimeline();
    m_rect = CRect(x0, r.top, x1, r.bottom);
    // The worker computes without the waveform lock, so until it is done only the rectangle may
    // change here: Compute reads the scale, the width and the first column, and adds to the
    // chunks.
    if (m_nState == stateComputing)
        return stateComputing;
    const double fps = Timecode::GetFramesPerSecond();
    m_visibleSeconds = static_cast<int>(timeline->GetSpan()) / fps;
    m_nWidth = r.right - r.left;
    // Without a width or a span there is no scale: nothing of the clip can be shown.
    if (m_nWidth <= 0 || m_visibleSeconds <= 0)
        return 0;
    m_sourceSeconds = clip->GetSourceDuration().GetValue() / fps;
    const double scale = m_visibleSeconds / m_nWidth;
    // The trim start in columns, plus the columns hidden left of the view. At 0.1 s a column, a
    // trim of 5 s and a left edge at -30 give 50 + 30 = 80.
    m_nFirstNeeded = Whole(clip->GetTrimStart().GetValue() / fps / scale - (x0 < 0 ? x0 : 0));
    m_nState = DataExists() ? stateReady : stateMissing;
    return m_nState;
}

void WaveformData::PrepareForAsset(Asset* asset, const RECT& rect) {
    if (!asset)
        return;
    const double fps = Timecode::GetFramesPerSecond();
    m_rect = rect;
    m_visibleSeconds = m_sourceSeconds = asset->GetDuration().GetValue() / fps;
    m_nWidth = rect.right - rect.left;
    double scale = m_nWidth > 0 ? m_visibleSeconds / m_nWidth : 0.0;
    m_nFirstNeeded = scale > 0 ? Whole(asset->GetClipStart().GetValue() / fps / scale) : 0;
    if (!DataExists()) {
        // The builder's worker holds this same lock around its Compute, so the two do not read
        // media files at the same time.
        std::lock_guard<std::recursive_mutex> media(MediaFile::SharingLock());
        Compute(asset->GetDefaultMedia());
    }
}

BOOL WaveformData::DataExists() {
    if (m_nWidth <= 0 || m_visibleSeconds <= 0)
        return FALSE;
    double scale = m_visibleSeconds / m_nWidth;
    int left = std::max<int>(m_rect.left, 0);
    int right = std::min<int>(m_rect.right, m_nWidth);
    // The added 1 makes room for a last partial column: 10 s at 0.3 s a column gives 34, not 33.
    m_nTotalColumns = Whole(m_sourceSeconds / scale + 1);
    int needed = right - left;
    if (needed > m_nTotalColumns) {
        LogMessage("WaveformData::DataExists needed: %d total: %d\n", needed, m_nTotalColumns);
        needed = m_nTotalColumns;
    }
    // The stored columns fit one scale only, so even the smallest change of zoom or width empties
    // the run.
    if (scale != m_storedScale) {
        m_storedScale = scale;
        m_nFirstStored = 0;
        ReleaseChunks();
        return FALSE;
    }
    if (m_nFirstNeeded < m_nFirstStored)
        return FALSE;
    return static_cast<long long>(m_nFirstStored) + GetStoredColumns() >= static_cast<long long>(m_nFirstNeeded) + needed;
}

// Changes first and count to the columns really added, since a new chunk must touch the stored
// run. With 500 to 1499 stored and a width of 1000, asking for 5000 columns from 1200 gives 1000
// from 1500. A column further off takes several calls to reach. The slots belong to the chunk.
short* WaveformData::CreateDataSlots(int& first, int& count, int width) {
    if (first < m_nFirstStored) {
        first = std::max(m_nFirstStored - width, 0);
        count = m_nFirstStored - first;
        if (count <= 0)
            return NULL;
        RefPtr<WrChunk> chunk(new WrChunk(count));
        m_chunks.push_front(chunk);
        m_nFirstStored = first;
        // A chunk added at the front shifts the indexes of the others, so the reader's place no
        // longer holds.
        m_nReaderChunk = -1;
        return chunk->GetSlot(0);
    }
    int stored = GetStoredColumns();
    if (stored == 0)
        m_nFirstStored = first;
    // Wide: a column far out at a deep zoom must not wrap.
    const long long end = static_cast<long long>(m_nFirstStored) + stored;
    count = static_cast<int>(std::min<long long>(static_cast<long long>(first) + count, end + width) - end);
    if (end > INT_MAX)
        count = 0;
    first = static_cast<int>(std::min<long long>(end, INT_MAX));
    if (count <= 0) {
        LogMessage("WaveformData::CreateDataSlots: invalid count\n");
        return NULL;
    }
    RefPtr<WrChunk> chunk(new WrChunk(count));
    m_chunks.push_back(chunk);
    return chunk->GetSlot(0);
}

void WaveformData::Compute(MediaFile* media) {
    if (!media || m_nWidth <= 0)
        return;
    int first = m_nFirstNeeded;
    int count = m_nTotalColumns;
    short* slots = CreateDataSlots(first, count, m_nWidth);
    if (!slots)
        return;
    const double e = (m_visibleSeconds / m_nWidth) * media->GetRate();
    for (int i = 0; i < count; i++) {
        const double d = static_cast<double>(first) + i;
        // Adjoining columns share no sample and leave none out: at 441 samples a column, column 2
        // takes 882 to 1322 and column 3 starts at 1323.
        const int from = Whole(d * e + 0.5);
        const int to = Whole((d + 1.0) * e + 0.5 - 1);
        media->GetPeaks(from, to, &slots[2 * i], &slots[2 * i + 1]);
    }
}

void WaveformData::SetPosition(int column) {
    int offset = column - m_nFirstStored;
    for (int i = 0; i < static_cast<int>(m_chunks.size()) && offset >= 0; i++) {
        if (offset < m_chunks[i]->GetCount()) {
            m_nReaderChunk = i;
            // One slot early, because NextSlot steps forward before it answers; for a chunk's
            // first slot this is -1.
            m_nReaderSlot = offset - 1;
            return;
        }
        offset -= m_chunks[i]->GetCount();
    }
    m_nReaderChunk = -1;
    LogMessage("WaveformData::SetPosition: oops!\n");
}

// At the end of the run the last slot is answered again; null comes only when SetPosition found no
// place.
short* WaveformData::NextSlot() {
    if (m_nReaderChunk < 0 || m_nReaderChunk >= static_cast<int>(m_chunks.size()))
        return NULL;
    WrChunk* chunk = m_chunks[m_nReaderChunk];
    if (m_nReaderSlot + 1 < chunk->GetCount()) {
        m_nReaderSlot++;
    } else if (m_nReaderChunk + 1 < static_cast<int>(m_chunks.size())) {
        m_nReaderChunk++;
        m_nReaderSlot = 0;
        chunk = m_chunks[m_nReaderChunk];
    }
    return chunk->GetSlot(std::max(m_nReaderSlot, 0));
}

void WaveformData::Draw(CDC* dc, const RECT& clipRect, const RECT& drawRect) {
    SetPosition(m_nFirstNeeded);
    const int g = drawRect.bottom - drawRect.top - 1;
    for (int column = std::max<int>(clipRect.left, 0); column < drawRect.right; column++) {
        // A slot is used up for each column, also for those left of drawRect, so that the sound
        // stays in step with the pixels.
        short* slot = NextSlot();
        if (!slot) {
            LogMessage("WaveformData::Draw oops!\n");
            return;
        }
        if (column < drawRect.left)
            continue;
        // Dividing by 69632 instead of 65536 leaves a margin at the top: with g at 100, -32768
        // lands on 100, 0 on 53 and 32767 on 6.
        auto y = [g](int v) { return g - g * (v + 32768) / 69632; };
        dc->MoveTo(column, drawRect.top + y(slot[1]));
        dc->LineTo(column, drawRect.top + y(slot[0]));
    }
}

void WaveformData::Dump() const {
    LogMessage("\n");
    LogMessage("Waveform Data:\n");
    LogMessage("\n");
    LogMessage("   Number of samples in one pixel: %8.4f\n", m_storedScale);
    LogMessage("   First pixel:                    %8d\n", m_nFirstStored);
    LogMessage("\n");
    int n = 1;
    WrChunkIterator chunks(*this);
    for (WrChunk* chunk = chunks.First(); chunk; chunk = chunks.Next())
        LogMessage("   Chunk %d: %d samples\n", n++, chunk->GetCount());
}
