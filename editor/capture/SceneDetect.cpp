/*
 * Finds scene cuts by reducing each frame to a small signature of bytes, kept in a ring of five,
 * and comparing the newest with the one before. For each frame, GetRing hands out the next slot,
 * ComputeSignature fills it and Difference measures and judges it. Decide works on the last five
 * readings and judges the middle one, so a cut is reported two frames late, as a frame number
 * counted from the last Reset. The sample modes pick bytes straight out of the frame data;
 * otherwise a signature byte is the mean of an 8 by 8 pixel cell.
 */
#include "capture/SceneDetect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/Dib.h"
#include "output/TapeSync.h"
#include "shell/MessageLog.h"

namespace {

const int kRingSlots = 5;
// Offsets in each 105-byte line of the box's frames that carry the detector's samples.
const int kSampleOffsets[5] = {25, 36, 57, 78, 99};

// Adds the bytes of each 8-byte word of a row of 24-bit pixels (three words a cell of eight
// pixels) to that word's sum.
void AddRow24(const BYTE* row, int words, uint64_t* sums) {
    int w = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; w + 2 <= words; w += 2) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8 * w));
        __m128i* at = reinterpret_cast<__m128i*>(sums + w);
        // The sum of absolute differences against zero is the plain sum of eight bytes, one for
        // each 64-bit half, so two words are done per turn. An odd word is left to the loop below:
        // of 15 words it gets the last.
        _mm_storeu_si128(at, _mm_add_epi64(_mm_loadu_si128(at), _mm_sad_epu8(bytes, zero)));
    }
#endif
    for (; w < words; w++) {
        // the bytes at even and at odd places as four 16-bit lanes, then the lanes together
        constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
        uint64_t word;
        std::memcpy(&word, row + 8 * w, sizeof word);
        const uint64_t lanes = (word & kLow) + ((word >> 8) & kLow);
        // The multiplication gathers all four lanes in the top 16 bits. Eight bytes of 255 make
        // 2040, so no lane overflows.
        sums[w] += (lanes * 0x0001000100010001ull) >> 48;
    }
}

}  // namespace

SceneDetect::SceneDetect() = default;

SceneDetect::~SceneDetect() { delete[] m_pRing; }

void SceneDetect::SetSignatureWidth(int cells) {
    if (cells == m_nWidth)
        return;
    m_nWidth = cells;
    Reset();
}

void SceneDetect::SetSignatureHeight(int cells) {
    if (cells == m_nHeight)
        return;
    m_nHeight = cells;
    Reset();
}

// The ring is freed because its slot size follows m_nSize; GetRing makes a new one on next use.
// Pointers handed out earlier are invalid after this.
void SceneDetect::Reset() {
    m_nSize = std::max(0, m_nWidth) * std::max(0, m_nHeight);
    m_nCount = 0;
    m_bInFade = 0;
    m_nLastCut = 0;
    std::memset(m_differences, 0, sizeof m_differences);
    std::memset(m_brightness, 0, sizeof m_brightness);
    delete[] m_pRing;
    m_pRing = nullptr;
    m_nRingIndex = 0;
}

// Five samples from each of 120 lines make the 600 bytes. The setters reset only when a size
// changes, so a repeated call keeps the ring and the history.
void SceneDetect::UseFullHeightSamples() {
    m_mode = samplesFullHeight;
    SetSignatureWidth(5);
    SetSignatureHeight(120);
    m_nSize = 600;
}

void SceneDetect::UseHalfHeightSamples() {
    m_mode = samplesHalfHeight;
    SetSignatureWidth(5);
    SetSignatureHeight(60);
    m_nSize = 300;
}

void SceneDetect::UseEmbeddedSamples() {
    m_mode = samplesEmbedded;
    SetSignatureWidth(5);
    SetSignatureHeight(120);
    m_nSize = 600;
}

// Advances the ring, so it must be called once per frame. A new ring is zeroed, which makes the
// first frame compare against zeros. A slot is handed out again after five calls.
BYTE* SceneDetect::GetRing() {
    if (!m_pRing) {
        m_pRing = new BYTE[static_cast<size_t>(kRingSlots) * m_nSize]();
        m_nRingIndex = 0;
    }
    m_nRingIndex = (m_nRingIndex + 1) % kRingSlots;
    return m_pRing + static_cast<size_t>(m_nRingIndex) * m_nSize;
}

BYTE* SceneDetect::GetSignature(int n) {
    if (!m_pRing)
        return nullptr;
    // The second addition and remainder keep a negative n in range: with index 0 and n = -1, -1
    // becomes 4, the last slot.
    int slot = ((m_nRingIndex + n) % kRingSlots + kRingSlots) % kRingSlots;
    return m_pRing + static_cast<size_t>(slot) * m_nSize;
}

// The sample modes read up to this many bytes without measuring the frame, so the frame's data
// must be at least this long. 0 means the mode sets no fixed size.
int SceneDetect::RequiredFrameBytes() const {
    switch (m_mode) {
    case samplesFullHeight:
        return 120 * Dib::FrameLineSize;
    case samplesHalfHeight:
        return 60 * Dib::FrameLineSize;
    case samplesEmbedded:
        return static_cast<int>(Dib::Yvu9ImageSize) + 600;
    default:
        return 0;
    }
}

void SceneDetect::ExtractSamples(const BYTE* data, int rows, BYTE* slot) {
    for (int r = 0; r < rows; r++)
        for (int k = 0; k < 5; k++)
            slot[5 * r + k] = data[r * Dib::FrameLineSize + kSampleOffsets[k]];
}

void SceneDetect::ExtractFullHeightSamples(const BYTE* data, BYTE* slot) { ExtractSamples(data, 120, slot); }

void SceneDetect::ExtractHalfHeightSamples(const BYTE* data, BYTE* slot) { ExtractSamples(data, 60, slot); }

// On each early return for an unusable frame the slot is left as it was.
void SceneDetect::ComputeSignature(Dib* frame, BYTE* slot) {
    if (!frame || !slot || !frame->GetBits())
        return;
    switch (m_mode) {
    case samplesFullHeight:
        ExtractFullHeightSamples(frame->GetBits(), slot);
        return;
    case samplesHalfHeight:
        ExtractHalfHeightSamples(frame->GetBits(), slot);
        return;
    case samplesEmbedded:
        std::memcpy(slot, frame->GetBits() + Dib::Yvu9ImageSize, 600);
        return;
    default:
        break;
    }
    const int bits = frame->BitCount();
    BOOL is555 = TRUE;
    const bool sixteen = bits == 16 && frame->Get16BitFormat(&is555);
    RGBQUAD palette[256];
    if (bits == 8)
        frame->GetColorTable(palette);
    // Each cell needs its full 8 by 8 pixels: a grid 40 cells wide takes a frame of 320 pixels or
    // more, and pixels beyond the grid are ignored.
    if ((bits != 24 && bits != 8 && !sixteen) || frame->Compression() > BI_BITFIELDS ||
        frame->Width() < 8 * m_nWidth || frame->Height() < 8 * m_nHeight) {
        LogMessage("SceneDetect::Invalid dib format\n");
        return;
    }
    // A file's picture too narrow or low for one cell (or of a negative size) has none to sum.
    if (m_nWidth <= 0 || m_nHeight <= 0)
        return;
    // Each cell's sum grows a row at a time, its cells following one another in the row; the rows
    // lie a line apart, so the first two give every row's address.
    const BYTE* first = frame->PixelAddress(0, 0);
    const BYTE* second = frame->PixelAddress(0, 1);
    if (!first || !second) {
        LogMessage("SceneDetect::Invalid dib format\n");
        return;
    }
    // The step is signed, so rows that run backwards in memory work too.
    const ptrdiff_t step = second - first;
    std::vector<int> sums(static_cast<size_t>(m_nWidth));
    std::vector<uint64_t> words(bits == 24 ? 3 * static_cast<size_t>(m_nWidth) : 0);
    for (int j = 0; j < m_nHeight; j++) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(words.begin(), words.end(), 0);
        for (int y = 8 * j; y < 8 * j + 8; y++) {
            const BYTE* row = first + y * step;
            if (bits == 24) {
                AddRow24(row, 3 * m_nWidth, words.data());
                continue;
            }
            for (int i = 0; i < m_nWidth; i++) {
                int sum = 0;
                for (int x = 8 * i; x < 8 * i + 8; x++) {
                    if (bits == 8) {
                        const RGBQUAD& c = palette[row[x]];
                        sum += c.rgbBlue + c.rgbGreen + c.rgbRed;
                    } else {
                        // The colour fields are shifted up to 8-bit scale so that they weigh like
                        // the other formats: white gives 248 three times in 555, and 248, 252 and
                        // 248 in 565.
                        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                        if (is555)
                            sum += (v & 0x1F) * 8 + ((v >> 2) & 0xF8) + ((v >> 7) & 0xF8);
                        else
                            sum += (v & 0x1F) * 8 + ((v >> 3) & 0xFC) + ((v >> 8) & 0xF8);
                    }
                }
                sums[i] += sum;
            }
        }
        // Three words make one cell's 24 bytes of a row. For other depths words is empty, and sums
        // keeps what the pixel loop added.
        for (size_t i = 0; 3 * i < words.size(); i++)
            sums[i] = static_cast<int>(words[3 * i] + words[3 * i + 1] + words[3 * i + 2]);
        // 192 is 64 pixels times three colours, so an all-white cell gives 48960 / 192 = 255 and
        // the result fits a byte.
        for (int i = 0; i < m_nWidth; i++)
            slot[j * m_nWidth + i] = static_cast<BYTE>(sums[i] / 192);
    }
}

int SceneDetect::Difference(int argument) {
    const BYTE* newest = GetSignature(0);
    const BYTE* previous = GetSignature(-1);
    int diff = 0, mean = 0;
    if (newest && previous && m_nSize > 0) {
        long long total = 0, brightness = 0;
        for (int i = 0; i < m_nSize; i++) {
            // The clamp limits what one sample can add, so a few strongly changed spots cannot
            // pass for a change of the whole picture.
            total += std::min(std::abs(newest[i] - previous[i]), m_nClamp);
            brightness += newest[i];
        }
        diff = static_cast<int>(total / m_nSize);
        mean = static_cast<int>(brightness / m_nSize);
    }
    // The sink gets the values as measured, before Decide may patch its history; the argument goes
    // to the sink alone.
    if (m_pSink)
        m_pSink->AddSample(diff, mean, argument);
    int result = Decide(diff, mean);
    // Counted after Decide, which therefore sees the frame's number from zero.
    m_nCount++;
    return result;
}

int SceneDetect::Decide(int diff, int mean) {
    const int n = m_nCount;
    // Shifts the history down by one, so index 4 is frame n and index 2 is frame n - 2, the one
    // being judged.
    std::memmove(m_differences, m_differences + 1, 4 * sizeof(int));
    std::memmove(m_brightness, m_brightness + 1, 4 * sizeof(int));
    m_differences[4] = diff;
    m_brightness[4] = mean;
    // The third frame reports frame 0 as the start of the first scene. The other early frames
    // report nothing, since five readings are needed.
    if (n == 2)
        return 0;
    if (n < 4)
        return -1;
    int* d = m_differences;
    const int* m = m_brightness;
    // A zero between two large differences, as a repeated frame gives, is filled with their mean:
    // with a threshold of 20, the readings 30, 0, 34 become 30, 32, 34. The filled value stays in
    // the history for the next calls.
    if (d[3] == 0 && d[2] > m_nThreshold / 2 && d[4] > m_nThreshold / 2)
        d[3] = (d[2] + d[4]) / 2;
    int votes = 0;
    // The middle difference must stand out from its neighbours: with a threshold of 20, the
    // readings 5, 6, 60, 7, 5 give four votes, while steady motion gives none.
    for (int k : {0, 1, 3, 4})
        if (d[2] - d[k] > m_nThreshold)
            votes++;
    int result = votes >= m_nVotes ? n - 2 : -1;
    // While the flag is set the dark test is off, so one dark stretch is not reported again and
    // again. It clears only above one and a half times the dark level, for example above 45 for a
    // level of 30.
    if (m_bInFade) {
        if (mean > 3 * m_nDark / 2)
            m_bInFade = 0;
    } else if (m[2] <= m_nDark && m[2] <= m[1] && m[2] <= m[3]) {
        // The darkest point of a fade, at or below the dark level and no brighter than either
        // neighbour, counts as a cut even without the votes.
        result = n - 2;
    }
    if (result >= 0)
        m_bInFade = 1;
    // A cut on the frame right after the last one is dropped, and m_nLastCut stays as it was. Zero
    // there means no cut yet.
    if (m_nLastCut != 0 && result == m_nLastCut + 1)
        result = -1;
    if (result >= 0)
        m_nLastCut = result;
    return result;
}
