#include "model/Dib.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "model/DibTrace.h"

inline namespace KAVLO_DIB_NS {
namespace {

// Limits of a picture read from outside: no frame the editor handles comes near them, and they keep
// every size computation well inside 64 bits and every allocation sane.
constexpr LONG kMaxDimension = 0x7FFF;
constexpr ULONGLONG kMaxTotal = 256ull * 1024 * 1024;
// Zero rows a stored bit-field picture may be short of without its record holding as many.
constexpr ULONGLONG kMadeUpRows = 64 * 1024;
// No size of a picture comes near this; header arithmetic saturates here.
constexpr LONGLONG kSizeCeiling = 1LL << 62;

LONGLONG AbsHeight(const BITMAPINFOHEADER& h) {
    return h.biHeight < 0 ? -static_cast<LONGLONG>(h.biHeight) : h.biHeight;
}

LONGLONG Round4(LONGLONG n) { return (n + 3) & ~3LL; }

// The row rule of plain pictures: whole bytes, rounded to four.
LONGLONG PackedLineSize(const BITMAPINFOHEADER& h) {
    return Round4((static_cast<LONGLONG>(h.biBitCount) * h.biWidth + 7) / 8);
}

bool ValidBitCount(WORD bitCount) {
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

}  // namespace
}  // inline namespace KAVLO_DIB_NS

// ==== What differs between the variants =========================================================
// Each variant supplies, in one place: its serial base, LineSizeOf (row length in bytes in 64 bits,
// without a trace; -1 for a picture without rows, -2 for a depth the rule does not know),
// LoadThroughSection (false when the variant has no sections, so the plain way is taken),
// BitmapModule (where a bitmap resource is found), CreateForFormat and ProgramPalette.

#if defined(KESTOR98_VARIANT)
// The hardware library: no sections, no frame formats, no palette of its own; rows only for plain
// pictures.

inline namespace KAVLO_DIB_NS {

IMPLEMENT_SERIAL(Dib, RefObject, VERSIONABLE_SCHEMA | 1)

namespace {

LONGLONG LineSizeOf(const BITMAPINFOHEADER& h) {
    if (h.biCompression != BI_RGB)
        return -1;
    return PackedLineSize(h);
}

bool LoadThroughSection(Dib&, LPCTSTR, BOOL*) { return false; }

HINSTANCE BitmapModule(LPCTSTR name) { return AfxFindResourceHandle(name, RT_BITMAP); }

}  // namespace

BOOL Dib::CreateForFormat(DWORD) { return FALSE; }

CPalette* Dib::ProgramPalette() { return NULL; }

}  // inline namespace KAVLO_DIB_NS

#elif defined(TITLEVEXA_VARIANT)
// The title designer: a plain framework object with sections of its own; no box formats; its row
// rule knows the usual depths only. It realises its own palette.
#include "model/DibSection.h"

inline namespace KAVLO_DIB_NS {

IMPLEMENT_SERIAL(Dib, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

LONGLONG LineSizeOf(const BITMAPINFOHEADER& h) {
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return -1;
    if (!ValidBitCount(h.biBitCount))
        return -2;
    return PackedLineSize(h);
}

// Loads a bitmap resource through a section, which maps it to the program palette.
bool LoadThroughSection(Dib& dib, LPCTSTR name, BOOL* ok) {
    *ok = FALSE;
    DibSection section;
    if (!section.LoadResource(name, TRUE))
        return true;
    if (!dib.Create(section.Width(), section.Height(), section.BitCount(), FALSE))
        return true;
    std::memcpy(dib.GetColors(), section.GetColors(), static_cast<size_t>(dib.InfoSize() - 40));
    dib.Copy(section);
    dib.SetColorUse(section.GetColorUse());
    *ok = TRUE;
    return true;
}

HINSTANCE BitmapModule(LPCTSTR name) { return AfxFindResourceHandle(name, RT_BITMAP); }

}  // namespace

BOOL Dib::CreateForFormat(DWORD) { return FALSE; }

CPalette* Dib::ProgramPalette() { return NULL; }

}  // inline namespace KAVLO_DIB_NS

#else
// The editor: the box's frame formats, sections mapped to the program palette, resources found
// through its chain of resource libraries, and the application palette.
#include "model/DibSection.h"
#include "shell/ResourceLibraries.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"

inline namespace KAVLO_DIB_NS {

IMPLEMENT_SERIAL(Dib, RefObject, VERSIONABLE_SCHEMA | 1)

namespace {

LONGLONG LineSizeOf(const BITMAPINFOHEADER& h) {
    if (h.biCompression == Dib::FormatVmra || h.biCompression == Dib::FormatNbxl)
        return Dib::FrameLineSize;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return -1;
    return PackedLineSize(h);
}

// Loads a bitmap resource through a section, which maps it to the program palette.
bool LoadThroughSection(Dib& dib, LPCTSTR name, BOOL* ok) {
    *ok = FALSE;
    DibSection section;
    if (!section.LoadResource(name, TRUE))
        return true;
    if (!dib.Create(section.Width(), section.Height(), section.BitCount(), FALSE))
        return true;
    std::memcpy(dib.GetColors(), section.GetColors(), static_cast<size_t>(dib.InfoSize() - 40));
    dib.Copy(section);
    dib.SetColorUse(section.GetColorUse());
    *ok = TRUE;
    return true;
}

// Skin bitmaps and the palette live in the common library, not only in the language library the
// framework searches.
HINSTANCE BitmapModule(LPCTSTR name) {
    ResourceLibraries* libraries = GetResourceLibraries();
    return libraries ? libraries->FindResourceHandle(name, RT_BITMAP) : AfxFindResourceHandle(name, RT_BITMAP);
}

}  // namespace

BOOL Dib::CreateForFormat(DWORD fourcc) {
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = 160;
    h.biHeight = 120;
    h.biPlanes = 1;
    h.biCompression = fourcc;
    if (fourcc == FormatVmra) {
        h.biBitCount = 24;
        h.biSizeImage = VmraImageSize;
    } else if (fourcc == FormatNbxl) {
        h.biBitCount = 24;
        h.biSizeImage = NbxlImageSize;
    } else if (fourcc == FormatYvu9) {
        h.biBitCount = 9;
        h.biSizeImage = Yvu9ImageSize;
    } else {
        return FALSE;
    }
    return SetInfo(&h);
}

CPalette* Dib::ProgramPalette() { return GetAppPalette(); }

}  // inline namespace KAVLO_DIB_NS

#endif

// ==== Common to all variants =====================================================================

inline namespace KAVLO_DIB_NS {

namespace {

int ColorCountOf(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed != 0)
        return h.biClrUsed > INT_MAX ? INT_MAX : static_cast<int>(h.biClrUsed);
    switch (h.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// The row length the pixel loops use: a depth the variant's rule does not know counts a byte a
// pixel.
LONGLONG RowLengthOf(const BITMAPINFOHEADER& h) {
    LONGLONG line = LineSizeOf(h);
    return line == -2 ? Round4(h.biWidth) : line;
}

// The bytes of all rows by the line size; 0 where the line size is unknown. A header from outside
// may give any width and height: the product stops at kSizeCeiling, which every caller refuses,
// rather than wrapping.
LONGLONG RowsSizeOf(const BITMAPINFOHEADER& h) {
    LONGLONG line = RowLengthOf(h);
    if (line <= 0)
        return 0;
    LONGLONG rows = AbsHeight(h);
    return rows > kSizeCeiling / line ? kSizeCeiling : line * rows;
}

LONGLONG ImageSizeOf(const BITMAPINFOHEADER& h) {
    if (h.biCompression != BI_RGB)
        return h.biSizeImage;
    return RowsSizeOf(h);
}

// The bytes the pixel loops and PixelAddress may reach: the rows of a plain or bit-field picture,
// biSizeImage of any other.
LONGLONG ReachableSizeOf(const BITMAPINFOHEADER& h) {
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return h.biSizeImage;
    return RowsSizeOf(h);
}

LONGLONG InfoSizeOf(const BITMAPINFOHEADER& h) {
    return 40 + 4LL * ColorCountOf(h) + (h.biCompression == BI_BITFIELDS ? 12 : 0);
}

// Whether a header read from outside describes a picture whose sizes can be trusted: the rows the
// pixel loops walk must lie inside the block the sizes give.
bool PlausibleHeader(const BITMAPINFOHEADER& h) {
    if (h.biWidth < 0 || h.biWidth > kMaxDimension || AbsHeight(h) > kMaxDimension)
        return false;
    if (h.biPlanes != 1 || h.biClrUsed > 256)
        return false;
    if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS)
        return ValidBitCount(h.biBitCount);
    if (h.biCompression == BI_RLE8)
        return h.biBitCount == 8;
    if (h.biCompression == BI_RLE4)
        return h.biBitCount == 4;
    // other codes are moved whole, by biSizeImage, but still name a real pixel depth
    return h.biBitCount <= 32;
}

}  // namespace

// ---- construction and memory ----------------------------------------------------------------------

void Dib::Init() {
    m_pInfo = NULL;
    m_pBits = NULL;
    m_bOwnsHeader = FALSE;
    m_bOwnsBits = FALSE;
    m_bAdditive = FALSE;
    m_nColorUse = DIB_RGB_COLORS;
    m_bAnyWidth = FALSE;
}

Dib::Dib(BITMAPINFO* header, void* bits) {
    Init();
    Dib::Attach(header, bits);
}

Dib::Dib(const Dib* other) {
    Init();
    if (other) {
        m_pInfo = other->m_pInfo;
        m_pBits = other->m_pBits;
        m_nColorUse = other->m_nColorUse;
    }
}

Dib::Dib(int width, int height, int bitCount) {
    Init();
    Dib::Create(width, height, bitCount, FALSE);
}

Dib::~Dib() {
    Dib::Free();
    m_bAnyWidth = FALSE;
}

Dib* Dib::Clone() const {
    Dib* copy = new Dib(m_pInfo, m_pBits);
    copy->m_nColorUse = m_nColorUse;
    copy->m_bAnyWidth = m_bAnyWidth;
    return copy;
}

void Dib::Free() {
    if (m_bOwnsBits && m_pBits)
        std::free(m_pBits);
    if (m_bOwnsHeader && m_pInfo)
        std::free(m_pInfo);
    m_pInfo = NULL;
    m_pBits = NULL;
    m_bOwnsHeader = FALSE;
    m_bOwnsBits = FALSE;
    m_nColorUse = DIB_RGB_COLORS;
    m_bAdditive = FALSE;
    m_bAnyWidth = FALSE;
}

BOOL Dib::Attach(BITMAPINFO* header, void* bits) {
    Free();
    m_pInfo = header;
    if (header)
        m_pBits = bits ? bits : reinterpret_cast<BYTE*>(header) + InfoSize();
    return header != NULL;
}

void Dib::TakeOver(Dib& other) {
    if (&other == this)
        return;
    Free();
    m_pInfo = other.m_pInfo;
    m_pBits = other.m_pBits;
    m_bOwnsHeader = other.m_bOwnsHeader;
    m_bOwnsBits = other.m_bOwnsBits;
    m_nColorUse = other.m_nColorUse;
    m_bAnyWidth = other.m_bAnyWidth;
    other.m_pInfo = NULL;
    other.m_pBits = NULL;
    other.m_bOwnsHeader = FALSE;
    other.m_bOwnsBits = FALSE;
    other.m_nColorUse = DIB_RGB_COLORS;
    other.m_bAnyWidth = FALSE;
}

BOOL Dib::Create(int width, int height, int bitCount, BOOL usePaletteIndices) {
    Free();
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    if (width < 0 || bitCount <= 0 || bitCount > 32)
        return FALSE;
    LONGLONG image = ImageSizeOf(h);
    LONGLONG info = InfoSizeOf(h);
    if (image > static_cast<LONGLONG>(UINT_MAX) || info + image > static_cast<LONGLONG>(INT_MAX))
        return FALSE;
    h.biSizeImage = static_cast<DWORD>(image);
    BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<size_t>(info + image) + 1));
    if (!block)
        return FALSE;
    std::memset(block + 40, 0, static_cast<size_t>(info - 40));
    std::memcpy(block, &h, 40);
    m_pInfo = reinterpret_cast<BITMAPINFO*>(block);
    m_pBits = block + info;
    m_bOwnsHeader = TRUE;
    if (bitCount < 9 && usePaletteIndices) {
        m_nColorUse = DIB_PAL_COLORS;
        WORD* indices = reinterpret_cast<WORD*>(block + 40);
        for (int i = 0, n = ColorCount(); i < n; ++i)
            indices[i] = static_cast<WORD>(i);
    }
    return TRUE;
}

BOOL Dib::SetInfo(const BITMAPINFOHEADER* header) {
    if (!header)
        return FALSE;
    Free();
    BITMAPINFO* info = static_cast<BITMAPINFO*>(std::malloc(40));
    if (!info)
        return FALSE;
    std::memcpy(info, header, 40);
    void* bits = std::malloc(header->biSizeImage ? header->biSizeImage : 1);
    if (!bits) {
        std::free(info);
        return FALSE;
    }
    m_pInfo = info;
    m_pBits = bits;
    m_bOwnsHeader = TRUE;
    m_bOwnsBits = TRUE;
    return TRUE;
}

// ---- derived values ----------------------------------------------------------------------------

int Dib::Height() const {
    if (!m_pInfo)
        return 0;
    LONGLONG h = AbsHeight(m_pInfo->bmiHeader);
    return h > INT_MAX ? INT_MAX : static_cast<int>(h);
}

int Dib::ColorCount() const { return m_pInfo ? ColorCountOf(m_pInfo->bmiHeader) : 0; }

int Dib::InfoSize() const {
    if (!m_pInfo)
        return 0;
    LONGLONG n = InfoSizeOf(m_pInfo->bmiHeader);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int Dib::LineSize() const {
    if (!m_pInfo)
        return 0;
    LONGLONG n = LineSizeOf(m_pInfo->bmiHeader);
    if (n == -1) {
        DIB_TRACE("Dib::LineSize, RLE compression\n");
        return 0;
    }
    if (n == -2) {
        DIB_TRACE("Dib::LineSize: unexpected biBitCount\n");
        n = RowLengthOf(m_pInfo->bmiHeader);
    }
    return n > INT_MAX || n < 0 ? 0 : static_cast<int>(n);
}

int Dib::PixelSize() const {
    switch (BitCount()) {
    case 1:
    case 4:
    case 8:
        return 1;
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        DIB_TRACE("Dib::PixelSize: unexpected biBitCount\n");
        return 1;
    }
}

DWORD Dib::ImageSize() const {
    if (!m_pInfo)
        return 0;
    if (m_pInfo->bmiHeader.biCompression != BI_RGB)
        return m_pInfo->bmiHeader.biSizeImage;
    // A header from outside may announce more than 32 bits can count: the size stops there.
    LONGLONG size = static_cast<LONGLONG>(LineSize()) * Height();
    return size > UINT_MAX ? UINT_MAX : static_cast<DWORD>(size);
}

CRect Dib::GetRect() const { return CRect(0, 0, Width(), Height()); }

BOOL Dib::Get16BitFormat(BOOL* is555) const {
    if (!m_pInfo || BitCount() != 16)
        return FALSE;
    DWORD compression = Compression();
    if (compression == BI_RGB) {
        if (is555)
            *is555 = TRUE;
        return TRUE;
    }
    if (compression != BI_BITFIELDS || ColorCount() != 3)
        return FALSE;
    const DWORD* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(m_pInfo) + 40);
    if (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F) {
        if (is555)
            *is555 = TRUE;
        return TRUE;
    }
    if (masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F) {
        if (is555)
            *is555 = FALSE;
        return TRUE;
    }
    return FALSE;
}

RGBQUAD* Dib::GetColors() const {
    return m_pInfo ? reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(m_pInfo) + 40) : NULL;
}

// ---- pixels ----------------------------------------------------------------------------------

BYTE* Dib::RowStart(int y) const {
    LONGLONG line = LineSize();
    LONGLONG row = IsTopDown() ? y : static_cast<LONGLONG>(Height()) - y - 1;
    return static_cast<BYTE*>(m_pBits) + row * line;
}

long Dib::RowStep() const { return IsTopDown() ? LineSize() : -static_cast<long>(LineSize()); }

BYTE* Dib::PixelAddress(int x, int y) {
    return const_cast<BYTE*>(static_cast<const Dib*>(this)->PixelAddress(x, y));
}

const BYTE* Dib::PixelAddress(int x, int y) const {
    if (!m_pInfo || !m_pBits || x < 0 || x >= Width() || y < 0 || y >= Height()) {
        DIB_TRACE("Dib::PixelAddress invalid pixel\n");
        return NULL;
    }
    // Compressed pictures have no rows to address, and a frame of the box is shorter than its
    // width and height say: no pixel is answered past the image.
    const BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
    LONGLONG line = RowLengthOf(h);
    LONGLONG row = IsTopDown() ? y : AbsHeight(h) - y - 1;
    LONGLONG size = 1;
    switch (h.biBitCount) {
    case 16: size = 2; break;
    case 24: size = 3; break;
    case 32: size = 4; break;
    default: break;
    }
    LONGLONG reachable = ReachableSizeOf(h);
    if (line <= 0 || row > reachable / line) {
        DIB_TRACE("Dib::PixelAddress invalid pixel\n");
        return NULL;
    }
    LONGLONG offset = row * line + static_cast<LONGLONG>(x) * size;
    if (offset + size > reachable) {
        DIB_TRACE("Dib::PixelAddress invalid pixel\n");
        return NULL;
    }
    return static_cast<const BYTE*>(m_pBits) + offset;
}

DWORD Dib::GetPixel(int x, int y) const {
    const BYTE* p = PixelAddress(x, y);
    if (!p)
        return 0;
    switch (PixelSize()) {
    case 2:
        return p[0] | (p[1] << 8);
    case 3:
        return p[2] | (p[1] << 8) | (static_cast<DWORD>(p[0]) << 16);
    case 4:
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
    default:
        return p[0];
    }
}

void Dib::SetPixel(int x, int y, DWORD value) {
    BYTE* p = PixelAddress(x, y);
    if (!p)
        return;
    switch (PixelSize()) {
    case 2:
        p[0] = static_cast<BYTE>(value);
        p[1] = static_cast<BYTE>(value >> 8);
        break;
    case 3:
        p[0] = static_cast<BYTE>(value >> 16);
        p[1] = static_cast<BYTE>(value >> 8);
        p[2] = static_cast<BYTE>(value);
        break;
    case 4:
        std::memcpy(p, &value, 4);
        break;
    default:
        p[0] = static_cast<BYTE>(value);
        break;
    }
}

// ---- colour tables ----------------------------------------------------------------------------

void Dib::SetColorRamp(int count, COLORREF from, COLORREF to) {
    RGBQUAD* colors = GetColors();
    if (!colors)
        return;
    int n = ColorCount();
    if (count > n)
        count = n;
    if (count < 0)
        count = 0;
    for (int i = 0; i < count; ++i) {
        auto channel = [&](int shift) {
            int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
            return static_cast<BYTE>(count == 1 ? a : (a * (count - 1 - i) + b * i) / (count - 1));
        };
        colors[i].rgbRed = channel(0);
        colors[i].rgbGreen = channel(8);
        colors[i].rgbBlue = channel(16);
        colors[i].rgbReserved = 0;
    }
    for (int i = count; i < n; ++i)
        colors[i] = RGBQUAD{192, 192, 192, 0};
}

void Dib::SetColorCube() {
    RGBQUAD* colors = GetColors();
    if (!colors)
        return;
    int n = ColorCount();
    int i = 0;
    for (int g = 0; g < 8 && i < n; ++g)
        for (int r = 0; r < 8 && i < n; ++r)
            for (int b = 0; b < 4 && i < n; ++b, ++i)
                colors[i] = RGBQUAD{static_cast<BYTE>(b * 255 / 3), static_cast<BYTE>(g * 255 / 7),
                                    static_cast<BYTE>(r * 255 / 7), 0};
}

int Dib::GetColorTable(RGBQUAD out[256]) const {
    if (!m_pInfo)
        return 0;
    if (m_nColorUse == DIB_PAL_COLORS) {
        PALETTEENTRY entries[256] = {};
        UINT got = 0;
        HDC screen = ::GetDC(NULL);
        if (screen) {
            if (::GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)
                got = ::GetSystemPaletteEntries(screen, 0, 256, entries);
            ::ReleaseDC(NULL, screen);
        }
        if (got == 0) {
            if (CPalette* palette = ProgramPalette())
                got = palette->GetPaletteEntries(0, 256, entries);
        }
        if (got == 0) {
            for (int i = 0; i < 256; ++i)
                entries[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
        }
        for (int i = 0; i < 256; ++i)
            out[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        return 256;
    }
    int n = ColorCount();
    if (n > 256)
        n = 256;
    std::memcpy(out, GetColors(), static_cast<size_t>(n) * 4);
    return n;
}

void Dib::CopyColorTable(const Dib& other) {
    if (!m_pInfo || !other.m_pInfo)
        return;
    int n = ColorCount() < other.ColorCount() ? ColorCount() : other.ColorCount();
    std::memmove(GetColors(), other.GetColors(), static_cast<size_t>(n) * 4);
}

BOOL Dib::IsGreyScale() const {
    const RGBQUAD* colors = GetColors();
    if (!colors)
        return FALSE;
    for (int i = 0, n = ColorCount(); i < n; ++i)
        if (colors[i].rgbBlue != i || colors[i].rgbGreen != i || colors[i].rgbRed != i)
            return FALSE;
    return TRUE;
}

void Dib::GetGreyTable(BYTE out[256]) const {
    RGBQUAD colors[256];
    int n = GetColorTable(colors);
    for (int i = 0; i < 256; ++i)
        out[i] = i < n ? static_cast<BYTE>((colors[i].rgbRed + colors[i].rgbGreen + colors[i].rgbBlue) / 3)
                       : static_cast<BYTE>(i);
}

// ---- stored record and files ---------------------------------------------------------------------

void Dib::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        if (!m_pInfo) {
            // An empty picture stores a zero header, which reads back as an empty picture.
            BITMAPINFOHEADER none = {};
            ar.Write(&none, 40);
            return;
        }
        ar.Write(m_pInfo, static_cast<UINT>(InfoSize()));
        ar.Write(m_pBits, ImageSize());
    } else {
        LoadFromArchive(ar);
    }
}

void Dib::LoadFromArchive(CArchive& ar) {
    Free();
    BITMAPINFOHEADER h;
    if (ar.Read(&h, 40) != 40)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // A compressed picture is small in the file but decodes to whole rows, and any picture may get
    // an 8-bit key of its size: those rows stay within the limit too.
    BITMAPINFOHEADER decoded = h;
    decoded.biCompression = BI_RGB;
    decoded.biBitCount = std::max<WORD>(h.biBitCount, 8);
    if (!PlausibleHeader(h) || static_cast<ULONGLONG>(RowsSizeOf(decoded)) > kMaxTotal) {
        DIB_TRACE("Dib::LoadFromArchive: invalid header\n");
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
    ULONGLONG info = static_cast<ULONGLONG>(InfoSizeOf(h));
    ULONGLONG image = static_cast<ULONGLONG>(ImageSizeOf(h));
    ULONGLONG total = info + image;
    ULONGLONG remaining = ar.GetBytesRemaining();
    if (total > kMaxTotal || (remaining != static_cast<ULONGLONG>(-1) && total - 40 > remaining)) {
        DIB_TRACE("Dib::LoadFromArchive can't read bits\n");
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
    // A bit-field picture whose biSizeImage is short of its rows gets zero rows to the end, so the
    // row loops stay inside the block; only biSizeImage bytes are read. Memory follows the bytes
    // that are there: rows made up beyond as many as the record holds (and a small picture's
    // worth) are refused, so a large header over a few bytes allocates nothing its size.
    ULONGLONG reachable = static_cast<ULONGLONG>(ReachableSizeOf(h));
    ULONGLONG allocated = info + (reachable > image ? reachable : image);
    bool madeUp = reachable > image && reachable - image > std::max(image, kMadeUpRows);
    if (allocated > kMaxTotal || madeUp) {
        DIB_TRACE("Dib::LoadFromArchive: invalid header\n");
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
    BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<size_t>(allocated)));
    if (!block) {
        DIB_TRACE("Dib::LoadFromArchive: malloc failed\n");
        AfxThrowMemoryException();
    }
    if (allocated > total)
        std::memset(block + total, 0, static_cast<size_t>(allocated - total));
    std::memcpy(block, &h, 40);
    m_pInfo = reinterpret_cast<BITMAPINFO*>(block);
    m_bOwnsHeader = TRUE;
    m_pBits = block + info;
    if (ar.Read(block + 40, static_cast<UINT>(total - 40)) != total - 40) {
        DIB_TRACE("Dib::LoadFromArchive can't read bits\n");
        Free();
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
}

BOOL Dib::LoadHeader(CFile& file) {
    BITMAPFILEHEADER fh;
    if (file.Read(&fh, 14) != 14) {
        DIB_TRACE("Dib::LoadHeader can't read file_header\n");
        return FALSE;
    }
    if (fh.bfType != 0x4D42) {
        DIB_TRACE("Dib::LoadHeader not a bitmap file\n");
        return FALSE;
    }
    return TRUE;
}

BOOL Dib::LoadFromFile(CFile& file) {
    Free();
    try {
        if (!LoadHeader(file))
            return FALSE;
        CArchive ar(&file, CArchive::load, 4096);
        try {
            LoadFromArchive(ar);
        } catch (CException*) {
            ar.Abort();
            throw;
        }
        // Hands back what the buffer read ahead, so the file stands right after the picture.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        Free();
        return FALSE;
    }
    return TRUE;
}

BOOL Dib::LoadFromFile(LPCTSTR path) {
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
        DIB_TRACE("Dib::LoadFromFile can't open file\n");
        return FALSE;
    }
    return LoadFromFile(file);
}

BOOL Dib::SkipBitmap(CFile& file) {
    try {
        if (!LoadHeader(file))
            return FALSE;
        BITMAPINFOHEADER h;
        if (file.Read(&h, 40) != 40)
            return FALSE;
        ULONGLONG skip = 4ULL * ColorCountOf(h) + static_cast<ULONGLONG>(ImageSizeOf(h)) +
                         (h.biCompression == BI_BITFIELDS ? 12 : 0);
        // A picture that claims more than the file holds cannot be stepped over.
        ULONGLONG position = file.GetPosition(), length = file.GetLength();
        if (position > length || skip > length - position)
            return FALSE;
        while (skip > 0) {
            LONG step = static_cast<LONG>(std::min<ULONGLONG>(skip, std::numeric_limits<LONG>::max()));
            file.Seek(step, CFile::current);
            skip -= step;
        }
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

BOOL Dib::Save(CFile& file) {
    if (!m_pInfo)
        return FALSE;
    DWORD info = static_cast<DWORD>(InfoSize());
    DWORD image = ImageSize();
    BITMAPFILEHEADER fh;
    fh.bfType = 0x4D42;
    fh.bfOffBits = 14 + info;
    fh.bfSize = fh.bfOffBits + image;
    fh.bfReserved1 = 0;
    fh.bfReserved2 = 0;
    file.Write(&fh, 14);
    file.Write(m_pInfo, info);
    file.Write(m_pBits, image);
    return TRUE;
}

BOOL Dib::Save(LPCTSTR path) {
    if (!path)
        return FALSE;
    // Written beside the target and moved over it only when complete, so a failed save leaves the
    // old file.
    CString temporary = CString(path) + "~";
    CFile file;
    if (!file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    BOOL ok = FALSE;
    try {
        ok = Save(file);
        file.Close();
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        ok = FALSE;
    }
    if (ok)
        ok = ::MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING);
    if (!ok)
        ::DeleteFile(temporary);
    return ok;
}

// ---- resources ----------------------------------------------------------------------------------

BOOL Dib::LoadResource(LPCTSTR name, BOOL throughSection) {
    Free();
    int number = static_cast<int>(reinterpret_cast<intptr_t>(name));
    (void)number;
    BOOL ok = FALSE;
    if (throughSection && LoadThroughSection(*this, name, &ok))
        return ok;
    HINSTANCE module = BitmapModule(name);
    HRSRC found = ::FindResource(module, name, RT_BITMAP);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : NULL;
    if (!loaded) {
        DIB_TRACE("Dib::LoadResource %d failed\n", number);
        return FALSE;
    }
    void* data = ::LockResource(loaded);
    DWORD size = ::SizeofResource(module, found);
    if (!data || size < 40) {
        DIB_TRACE("Dib::LockResource failed\n");
        return FALSE;
    }
    Attach(static_cast<BITMAPINFO*>(data), NULL);
    // A resource too short for what its header announces, or for the rows the pixel loops walk,
    // is not used.
    const BITMAPINFOHEADER& h = m_pInfo->bmiHeader;
    if (InfoSizeOf(h) + std::max(ImageSizeOf(h), ReachableSizeOf(h)) > static_cast<LONGLONG>(size)) {
        Free();
        DIB_TRACE("Dib::LoadResource %d failed\n", number);
        return FALSE;
    }
    return TRUE;
}

BOOL Dib::LoadResource(UINT id, BOOL throughSection) {
    return LoadResource(MAKEINTRESOURCE(id), throughSection);
}

// ---- device-dependent bitmaps -------------------------------------------------------------------

BOOL Dib::CreateFromBitmap(CBitmap* bitmap, CDC* dc) {
    Free();
    if (!bitmap)
        return FALSE;
    BITMAP bm = {};
    if (!bitmap->GetBitmap(&bm))
        return FALSE;
    int bitCount = bm.bmPlanes * bm.bmBitsPixel;
    if (!Create(bm.bmWidth, bm.bmHeight, bitCount, FALSE)) {
        DIB_TRACE("Dib::CreateFromBitmap #1: malloc failed\n");
        return FALSE;
    }
    HDC hdc = dc ? dc->GetSafeHdc() : NULL;
    HDC screen = hdc ? NULL : ::GetDC(NULL);
    int lines = ::GetDIBits(hdc ? hdc : screen, static_cast<HBITMAP>(bitmap->GetSafeHandle()), 0,
                            static_cast<UINT>(bm.bmHeight), m_pBits, m_pInfo, DIB_RGB_COLORS);
    if (screen)
        ::ReleaseDC(NULL, screen);
    return lines != 0;
}

HBITMAP Dib::CreateBitmap(CDC* dc) {
    if (!m_pInfo)
        return NULL;
    return ::CreateDIBitmap(dc ? dc->GetSafeHdc() : NULL, &m_pInfo->bmiHeader, CBM_INIT, m_pBits, m_pInfo,
                            m_nColorUse);
}

// ---- drawing -----------------------------------------------------------------------------------

int Dib::StretchDraw(CDC* dc, const RECT* destination, const RECT* source) {
    if (!dc || !m_pInfo)
        return 0;
    CRect own = GetRect();
    CRect dst = destination ? CRect(*destination) : own;
    CRect src = source ? CRect(*source) : own;
    CPalette* palette = ProgramPalette();
    CPalette* previous = NULL;
    if (palette) {
        previous = dc->SelectPalette(palette, TRUE);
        dc->RealizePalette();
    }
    int ySource = IsTopDown() ? src.top : Height() - src.bottom;
    int lines = ::StretchDIBits(dc->GetSafeHdc(), dst.left, dst.top, dst.Width(), dst.Height(), src.left,
                                ySource, src.Width(), src.Height(), m_pBits, m_pInfo, m_nColorUse, SRCCOPY);
    if (palette)
        dc->SelectPalette(previous, TRUE);
    return lines < 0 ? 0 : lines;
}

int Dib::Draw(CDC* dc, const RECT* destination, const POINT* sourceOrigin) {
    if (!dc || !m_pInfo)
        return 0;
    CRect dst = destination ? CRect(*destination) : GetRect();
    CPoint origin = sourceOrigin ? CPoint(*sourceOrigin) : CPoint(0, 0);
    CRect src(origin, dst.Size());
    return StretchDraw(dc, &dst, &src);
}

BOOL Dib::DrawTiled(CDC* dc, const RECT* area, const POINT* sourceOrigin) {
    if (!dc)
        return FALSE;
    CRect box;
    if (area) {
        box = *area;
    } else if (dc->GetClipBox(&box) == ERROR || box.IsRectEmpty()) {
        return FALSE;
    }
    int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return FALSE;
    CPoint origin = sourceOrigin ? CPoint(*sourceOrigin) : CPoint(0, 0);
    for (int y = box.top; y < box.bottom; y += h) {
        for (int x = box.left; x < box.right; x += w) {
            CRect tile(x, y, x + w, y + h);
            tile.IntersectRect(tile, box);
            if (!Draw(dc, &tile, &origin))
                return FALSE;
        }
    }
    return TRUE;
}

}  // inline namespace KAVLO_DIB_NS
