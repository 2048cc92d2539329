/*
 * Makes pictures of switching moments and the thumbnails drawn from them. GetPatternDib creates an
 * 8-bit grey picture, notes its size and aspect, and has the virtual CreateAlphaDib fill it under
 * a lock. The kinds can build their fill from ForEachPixel, SweepBands, Level, Distance, Angle and
 * Random, which rely on the noted size and the freshly seeded sequence. CreatePicon prefers a
 * ready bitmap under the name id, and otherwise reduces the pattern to 16 levels of one colour.
 */
#include "content/Wipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/Clip.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(Wipe, Transition, VERSIONABLE_SCHEMA | 1)

Wipe::Wipe()
    : m_bNeverZero(0), m_nPatternWidth(0), m_nPatternHeight(0), m_nAspect(0x10000), m_softnessStart(0),
      m_softnessEnd(0) {
    m_nType = typePatternWipe;
}

Wipe::Wipe(int nameId, double softnessStart, double softnessEnd, int neverZero) : Wipe() {
    m_nNameId = nameId;
    m_softnessStart = softnessStart;
    m_softnessEnd = softnessEnd;
    m_bNeverZero = neverZero;
}

// A std::mutex cannot be copied, so the copying is written out: the lock and tables start new, the
// size is 0 and the aspect 1.0 until the next pattern. A field added to the class must be added
// here too, or clones lose it.
Wipe::Wipe(const Wipe& other)
    : Transition(other), m_bNeverZero(other.m_bNeverZero), m_nPatternWidth(0), m_nPatternHeight(0),
      m_nAspect(0x10000), m_softnessStart(other.m_softnessStart), m_softnessEnd(other.m_softnessEnd) {}

Wipe* Wipe::WipeWithSoftness(int nameId, double softnessStart, double softnessEnd, int neverZero) {
    return new Wipe(nameId, softnessStart, softnessEnd, neverZero);
}

Wipe* Wipe::Clone() const { return WipeCopy(*this); }

void Wipe::Serialize(CArchive& ar) {
    Transition::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_softnessStart << m_softnessEnd << static_cast<LONG>(m_bNeverZero);
    } else {
        LONG neverZero = 0;
        ar >> m_softnessStart >> m_softnessEnd >> neverZero;
        m_bNeverZero = neverZero;
        // The type is set after the base has read its part, so a loaded wipe ends up as a pattern
        // wipe whatever came before.
        m_nType = typePatternWipe;
    }
}

void Wipe::SerializeFields(CArchive& ar, std::initializer_list<int*> fields) {
    for (int* field : fields) {
        if (ar.IsStoring()) {
            ar << static_cast<LONG>(*field);
        } else {
            LONG value = 0;
            ar >> value;
            *field = value;
        }
    }
}

void Wipe::SerializePicture(CArchive& ar, CString& path, int& resourceId) {
    if (ar.IsStoring()) {
        ar << path;
    } else {
        ar >> path;
    }
    SerializeFields(ar, {&resourceId});
}

CString Wipe::NameText() const { return m_nNameId > 0 ? LoadResString(static_cast<UINT>(m_nNameId)) : CString(); }

void Wipe::SweepBands(DibSection& pattern, int& bands, int flags, bool vertical, bool snake) {
    // A count of none would divide by zero; held to one band, as the spiral's rings.
    if (bands < 1)
        bands = 1;
    const int64_t W = pattern.Width(), H = pattern.Height(), n = bands;
    // The sweep runs along one side of the frame and the bands across the other; the flags bit of
    // the band axis turns it round, and so does the other bit for the sweep.
    const int64_t along = vertical ? H : W, across = vertical ? W : H;
    const int bandBit = vertical ? 1 : 2, sweepBit = vertical ? 2 : 1;
    ForEachPixel(pattern, [&](int x, int y, int, int) {
        const int64_t a = vertical ? y : x, c = vertical ? x : y;
        // Counted from the far side, coordinate 0 lands in band n, one past the last. Its moment
        // is then at least 0x10000, which Level holds to 255.
        const int64_t band = ((flags & bandBit) ? across - c : c) * n / across;
        int64_t position = (flags & sweepBit) ? along - a : a;
        if (snake && (band & 1))
            position = along - position;
        // Each band takes an equal share of the range. With 100 rows, 4 bands and flags 3, band 3
        // begins at (100 + 300) * 65536 / 400 = 65536, stored as 255, and ends at row 99 with 301
        // * 65536 / 400 = 49315, stored as 192. The product needs 64 bits: 100 bands of 500 rows
        // already reach 3.2 billion.
        return Level(((position + along * band) * 65536) / (along * n));
    });
}

RefPtr<Dib> Wipe::GetPicture(int width, int height, double aspect) { return GetPatternDib(width, height, aspect); }

RefPtr<Dib> Wipe::GetPatternDib(int width, int height, double aspect) {
    if (width <= 0 || height <= 0)
        return RefPtr<Dib>();
    XPalette grey;
    grey.CreateGreyRamp(256);
    RefPtr<DibSection> pattern(new DibSection(width, height, 8, FALSE, &grey));
    if (!pattern->GetBits())
        return RefPtr<Dib>();
    pattern->SetColorRamp(256, 0, 0xFFFFFF);
    // The lock is held while CreateAlphaDib runs and is not recursive, so a kind must not ask the
    // same object for another pattern from there.
    std::lock_guard<std::mutex> lock(m_patternLock);
    // Random kinds draw the same pattern every time.
    m_random.seed(0);
    m_nPatternWidth = width;
    m_nPatternHeight = height;
    m_nAspect = static_cast<int>(aspect * 65536);
    CreateAlphaDib(*pattern);
    return RefPtr<Dib>(pattern.Get());
}

// GetPatternDib does not look at the result, so a kind without its own fill still yields a
// picture, all black.
int Wipe::CreateAlphaDib(DibSection& pattern) {
    LogMessage("Wipe::CreateAlphaDib: missing pattern!\n");
    pattern.Set(0);
    return 0;
}

BOOL Wipe::CreatePicon(Dib& picon, Clip* clip, Timecode) {
    const int W = picon.Width(), H = picon.Height();
    // Loading empties the picon first, so a missing bitmap is not tried: the picon keeps its
    // surface for the pattern.
    if (m_nNameId > 0) {
        LPCTSTR name = MAKEINTRESOURCE(m_nNameId);
        HINSTANCE module = FindResourceModule(name, RT_BITMAP);
        if (module && ::FindResource(module, name, RT_BITMAP) && picon.LoadResource(static_cast<UINT>(m_nNameId)))
            return TRUE;
    }
    double aspect = 1.0;
    // A picture of the video's size has the video's non-square pixels.
    Settings* settings = GetSettings();
    // For 720 by 576 this is 2304 / 2160, about 1.067, which GetPatternDib keeps as 69905 in
    // 16.16.
    if (settings && W > 0 && W == settings->GetMixerVideoWidth() && H == settings->GetMixerVideoHeight())
        aspect = 4.0 * H / (3.0 * W);
    RefPtr<Dib> pattern = GetPicture(W, H, aspect);
    if (!pattern || !pattern->GetBits())
        return FALSE;

    // Frozen between the two softness moments, in 16 levels: black is still the first picture,
    // full colour already the second.
    BYTE map[256];
    // A stored window outside 0 to 1 (or no number at all) is held to it.
    auto moment = [](double softness) { return softness > 0 ? static_cast<int>(std::min(softness, 1.0) * 256) : 0; };
    const int s = moment(m_softnessStart), e = moment(m_softnessEnd);
    const bool reversed = clip && clip->IsReversed();
    for (int i = 0; i < 256; i++) {
        // With a window of 0.25 to 0.75, s is 64 and e is 192, so moment 128 gives (1920 - 960) /
        // 128 = 7, or 8 when reversed. The division is reached only when i lies strictly between s
        // and e, so an empty or inverted window cannot divide by zero.
        int level = i <= s ? 0 : i >= e ? 15 : (15 * i - 15 * s) / (e - s);
        map[i] = static_cast<BYTE>(reversed ? 15 - level : level);
    }
    COLORREF skin = RGB(120, 204, 255);
    // The colour tells wipes allowed on tape from the others; the fixed values serve when there is
    // no layout.
    const BOOL onTape = IsAllowedOnTape();
    if (ScreenLayout* layout = GetScreenLayout())
        skin = onTape ? layout->GetWipeColor2() : layout->GetWipeColor1();
    else if (onTape)
        skin = RGB(159, 249, 196);

    Dib levels(W, H, 8);
    if (!levels.GetBits())
        return FALSE;
    levels.SetColorRamp(16, 0, skin);
    for (int y = 0; y < H; y++) {
        const BYTE* from = pattern->PixelAddress(0, y);
        BYTE* to = levels.PixelAddress(0, y);
        if (from && to)
            for (int x = 0; x < W; x++)
                to[x] = map[from[x]];
    }
    // A true-colour surface of the size (a tool's picture window) keeps its format.
    if (picon.BitCount() == 24 && picon.GetBits() && picon.Width() == W && picon.Height() == H)
        return picon.Copy(levels);
    if (!picon.Create(W, H, 8, FALSE))
        return FALSE;
    // The pixels are only indices 0 to 15, so the new surface needs the colour ramp of levels as
    // well.
    picon.CopyColorTable(levels);
    return picon.Copy(levels);
}

// Takes the high byte of the fraction: 0x8000 gives 128, and a full 0x10000, which would wrap to
// 0, is held to 255. With the never-zero flag, 0 to 255 give 1 instead of 0. Callers keep v from
// going negative, as -1 would come out as 255.
BYTE Wipe::Level(int64_t v) const {
    if (v >= 0x10000)
        return 255;
    if (m_bNeverZero && v >= 0 && v <= 255)
        return 1;
    return static_cast<BYTE>(v >> 8);
}

int Wipe::Random() { return static_cast<int>(m_random() & 0x7FFFFFFF); }

// Emptiness is what makes Distance and Angle build their tables again. They do not compare sizes,
// so a table serves the size and aspect it was built for until it is dropped here.
void Wipe::FreeTables() {
    m_distance.clear();
    m_distance.shrink_to_fit();
    m_nDistanceColumns = m_nDistanceRows = 0;
    m_angle.clear();
    m_angle.shrink_to_fit();
    m_nAngleSize = 0;
}

int Wipe::Distance(int dx, int dy) {
    if (m_distance.empty()) {
        // One quadrant is enough, as only the offsets' absolute values count. A width of 720 at
        // aspect 69905 is stretched to 768 and gives 385 columns; a height of 576 gives 289 rows.
        // The diagonal is measured one step beyond the last entry, so the quotient stays below 1.
        const int64_t stretched = (static_cast<int64_t>(m_nPatternWidth) * m_nAspect + 0x8000) >> 16;
        m_nDistanceColumns = static_cast<int>(std::max<int64_t>(stretched, 0) / 2 + 1);
        m_nDistanceRows = std::max(m_nPatternHeight, 0) / 2 + 1;
        const float diagonal = std::sqrt(static_cast<float>(m_nDistanceColumns) * m_nDistanceColumns +
                                         static_cast<float>(m_nDistanceRows) * m_nDistanceRows);
        m_distance.resize(static_cast<size_t>(m_nDistanceColumns) * m_nDistanceRows);
        for (int i = 0; i < m_nDistanceRows; i++)
            for (int j = 0; j < m_nDistanceColumns; j++)
                m_distance[static_cast<size_t>(i) * m_nDistanceColumns + j] =
                    static_cast<uint16_t>(static_cast<int>(std::sqrt(double(i) * i + double(j) * j) / diagonal * 65536) >> 1);
    }
    const int row = std::min(std::abs(dy), m_nDistanceRows - 1);
    const int column = static_cast<int>(std::min<int64_t>((std::abs(static_cast<int64_t>(dx)) * m_nAspect + 0x8000) >> 16,
                                                          m_nDistanceColumns - 1));
    // Entries are stored halved, so the results are even numbers.
    return m_distance[static_cast<size_t>(row) * m_nDistanceColumns + column] << 1;
}

int Wipe::Angle(int dx, int dy) {
    if (m_angle.empty()) {
        static const double pi = std::atan2(0.0, -1.0);
        m_nAngleSize = std::max(m_nPatternWidth, m_nPatternHeight) / 2 + 1;
        const int n = m_nAngleSize;
        m_angle.resize(static_cast<size_t>(n) * n);
        // The table holds the first quarter turn only, from 0 to 0x4000, halved like the
        // distances.
        for (int x = 0; x < n; x++)
            for (int y = 0; y < n; y++)
                m_angle[static_cast<size_t>(x) * n + y] =
                    static_cast<uint16_t>(static_cast<int>(std::atan2(double(y), double(x)) / (2 * pi) * 65536) >> 1);
    }
    const int n = m_nAngleSize;
    auto entry = [&](int x, int y) {
        return static_cast<int>(m_angle[static_cast<size_t>(std::min(x, n - 1)) * n + std::min(y, n - 1)]);
    };
    if (dx == 0 && dy == 0)
        return 0;
    // Each quadrant swaps or negates the offsets to fit the table, then adds its own start. To the
    // right (5, 0) gives 0x4000, straight down (0, -5) gives 0x8000, and to the left (-5, 0) gives
    // 0x10000 - 0x4000 = 0xC000.
    if (dx >= 0 && dy >= 0)
        return entry(dy, dx) << 1;
    if (dx >= 0)
        return entry(dx, -dy) * 2 + 0x4000;
    if (dy < 0)
        return entry(-dy, -dx) * 2 + 0x8000;
    return 0x10000 - entry(dy, -dx) * 2;
}
