/*
 * Makes pictures whose pixel memory is allocated by GDI as a DIB section, and keeps header, bitmap
 * handle and bit pointer in step. The file and resource loaders read into a temporary Dib and hand
 * it to Create, which expands compressed data, makes the section through CreateDIBSection and
 * copies the pixels in. Colours live twice, in the header behind m_pInfo and inside the section,
 * so a change to the header's table reaches GDI through SetColorTable. With a program palette the
 * pixels are rewritten instead, by MapToPalette and ConvertIndices.
 */
#include "model/DibSection.h"

#include <cstdlib>
#include <cstring>

#include "model/DibSectionDC.h"
#include "model/DibTrace.h"

#if !defined(TITLEVEXA_VARIANT)
#include "content/MediaFile.h"
#endif

inline namespace KAVLO_DIB_NS {

IMPLEMENT_SERIAL(DibSection, Dib, 2)

DibSection::DibSection(BITMAPINFO* header, void* bits) : Dib(header, bits), m_hBitmap(NULL) {}

// A constructor cannot answer failure: when the section cannot be made, GetBitmap() gives NULL
// afterwards.
DibSection::DibSection(int width, int height, int bitCount, BOOL usePaletteIndices, CPalette* palette)
    : m_hBitmap(NULL) {
    CreateDIBSection(width, height, bitCount, usePaletteIndices, palette);
}

DibSection::~DibSection() { DeleteSection(); }

// Deleting the bitmap releases its pixel memory too, so a pointer kept in m_pBits would dangle.
// Without a section nothing happens, which makes repeated calls harmless.
void DibSection::DeleteSection() {
    if (m_hBitmap) {
        ::DeleteObject(m_hBitmap);
        m_hBitmap = NULL;
        // the bits went with the section
        if (!m_bOwnsBits)
            m_pBits = NULL;
    }
}

void DibSection::Free() {
    DeleteSection();
    Dib::Free();
}

BOOL DibSection::Attach(BITMAPINFO* header, void* bits) {
    if (!header) {
        Free();
        return FALSE;
    }
    // The temporary only refers to the foreign memory; Create copies out of it into the new
    // section.
    Dib picture(header, bits);
    return Create(picture, FALSE);
}

void DibSection::TakeOver(Dib& other) {
    if (&other == this)
        return;
    Dib::TakeOver(other);
    if (auto* section = dynamic_cast<DibSection*>(&other)) {
        m_hBitmap = section->m_hBitmap;
        // Exactly one object may hold the handle. Left in place, it would be deleted by the
        // other's destructor while this picture still uses it.
        section->m_hBitmap = NULL;
    }
}

BOOL DibSection::CreateDIBSection(int width, int height, int bitCount, BOOL usePaletteIndices, CPalette* palette) {
    Free();
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;
    int colours = bitCount >= 1 && bitCount <= 8 ? 1 << bitCount : 0;
    // An 8-bit picture takes 40 + 4 * 256 = 1064 bytes, a 1-bit one 48, and a 24-bit one just the
    // 40 of the header.
    size_t infoSize = 40 + 4 * static_cast<size_t>(colours);
    auto* info = static_cast<BITMAPINFO*>(std::calloc(1, infoSize));
    if (!info) {
        DIB_TRACE("DibSection::CreateDIBSection failed\n");
        return FALSE;
    }
    std::memcpy(info, &header, 40);
    m_pInfo = info;
    m_bOwnsHeader = TRUE;
    if (bitCount <= 8 && usePaletteIndices) {
        m_nColorUse = DIB_PAL_COLORS;
        // The table holds 16-bit palette indices here, not RGBQUADs. Entry i names palette entry
        // i, so a pixel value is itself a palette index.
        auto* indices = reinterpret_cast<WORD*>(GetColors());
        for (int i = 0; i < colours; ++i)
            indices[i] = static_cast<WORD>(i);
    }

    HDC memory = ::CreateCompatibleDC(NULL);
    // GDI resolves a DIB_PAL_COLORS table against the palette selected in the context, so the
    // selection has to come before the section is created.
    CPalette* use = palette ? palette : (bitCount <= 8 ? ProgramPalette() : NULL);
    HPALETTE previous = NULL;
    if (memory && use && use->GetSafeHandle()) {
        previous = ::SelectPalette(memory, static_cast<HPALETTE>(use->GetSafeHandle()), TRUE);
        ::RealizePalette(memory);
    }
    void* bits = NULL;
    m_hBitmap = memory ? ::CreateDIBSection(memory, m_pInfo, m_nColorUse, &bits, NULL, 0) : NULL;
    if (m_hBitmap && bits) {
        m_pBits = bits;
        // a section nobody draws into shows a pattern one recognises
        std::memset(bits, 0xCD, ImageSize());
    }
    if (previous)
        ::SelectPalette(memory, previous, TRUE);
    if (memory)
        ::DeleteDC(memory);
    // The header already belongs to the object at this point, so Free clears up a half-made
    // picture, whichever of the two results is lacking.
    if (!m_hBitmap || !bits) {
        DIB_TRACE("DibSection::CreateDIBSection failed\n");
        Free();
        return FALSE;
    }
    return TRUE;
}

BOOL DibSection::Create(const Dib& picture, BOOL mapToPalette) {
    // Tested before CreateDIBSection frees anything, so an empty argument leaves the present
    // picture as it was.
    if (picture.IsEmpty())
        return FALSE;
    const Dib* source = &picture;
    // Declared outside the block below because source may point to it until the method ends.
    Dib expanded;
    if (picture.Compression() != BI_RGB) {
        // run-length pictures are expanded first; 4-bit ones into 8 bits
        int bits = picture.BitCount() == 4 ? 8 : picture.BitCount();
        if (!expanded.Create(picture.Width(), picture.Height(), bits, FALSE)) {
            DIB_TRACE("DibSection::Create: can't uncompress bitmap\n");
            return FALSE;
        }
        expanded.CopyColorTable(picture);
        if (!expanded.Copy(picture)) {
            DIB_TRACE("DibSection::Create: can't uncompress bitmap\n");
            return FALSE;
        }
        source = &expanded;
    }
    CPalette* palette = mapToPalette ? ProgramPalette() : NULL;
    if (!palette || !palette->GetSafeHandle()) {
        // no program palette yet: the picture keeps its own colours
        if (!CreateDIBSection(source->Width(), source->Height(), source->BitCount(), FALSE, NULL))
            return FALSE;
        Copy(*source);
        CopyColorTable(*source);
        // The section keeps its own copy of the colours, so the table just copied into the header
        // must be passed on to GDI.
        SetColorTable();
        return TRUE;
    }
    if (!CreateDIBSection(source->Width(), source->Height(), 8, TRUE, NULL))
        return FALSE;
    Copy(*source);
    // The pixels still carry the source's indices, so the colours to match come from the source's
    // table; this object's own table names palette entries only.
    MapToPalette(source->GetColors(), *palette, source->ColorCount());
    return TRUE;
}

BOOL DibSection::LoadResource(LPCTSTR name, BOOL mapToPalette) {
    Dib resource;
    if (!resource.LoadResource(name, FALSE))
        return FALSE;
    return Create(resource, mapToPalette);
}

BOOL DibSection::LoadResource(UINT id, BOOL mapToPalette) {
    return DibSection::LoadResource(MAKEINTRESOURCE(id), mapToPalette);
}

BOOL DibSection::LoadFromFile(LPCTSTR path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        DIB_TRACE("DibSection::LoadFromFile can't open file\n");
        return FALSE;
    }
    return DibSection::LoadFromFile(file);
}

BOOL DibSection::LoadFromFile(CFile& file) {
    // Reading goes into a temporary, so a file that fails to load leaves the present picture
    // untouched.
    Dib picture;
    if (!picture.LoadFromFile(file))
        return FALSE;
    return Create(picture, FALSE);
}

#if !defined(TITLEVEXA_VARIANT)
BOOL DibSection::LoadFromMediaFile(MediaFile& media, Timecode position, const RECT& rect) {
    if (!CreateDIBSection(rect.right - rect.left, rect.bottom - rect.top, 24, FALSE, NULL)) {
        DIB_TRACE("DibSection::LoadFromMediaFile can't allocate storage\n");
        return FALSE;
    }
    DibSectionDC dc(*this, NULL);
    return media.Draw(&dc, rect, position);
}
#endif

void DibSection::SetColorRamp(int count, COLORREF from, COLORREF to) {
    Dib::SetColorRamp(count, from, to);
    SetColorTable();
}

void DibSection::SetColorCube() {
    Dib::SetColorCube();
    SetColorTable();
}

void DibSection::SetColorTable() {
    if (!m_hBitmap || !m_pInfo)
        return;
    int n = ColorCount();
    // SetDIBColorTable works on the section selected in a context, hence the short-lived one here.
    // A bitmap fits into one context at a time, so no other DibSectionDC on this picture may be
    // alive during the call.
    DibSectionDC dc(*this, NULL);
    UINT set = ::SetDIBColorTable(dc.GetSafeHdc(), 0, static_cast<UINT>(n), GetColors());
    if (static_cast<int>(set) != n)
        DIB_TRACE("DibSection::SetColorTable returned %d\n", static_cast<int>(set));
}

void DibSection::ConvertIndices(const BYTE map[256]) {
    BYTE* data = GetBits();
    if (!data)
        return;
    int n = ColorCount();
    if (n > 256)
        n = 256;
    size_t size = ImageSize();
    if (Compression() != BI_RLE8) {
        // A byte at or above the colour count has no entry to translate and stays unchanged.
        for (size_t i = 0; i < size; ++i)
            if (data[i] < n)
                data[i] = map[data[i]];
        return;
    }
    // Walk the run-length stream: only colour bytes change.
    size_t i = 0;
    while (i + 1 < size) {
        BYTE count = data[i], value = data[i + 1];
        if (count > 0) {
            if (value < n)
                data[i + 1] = map[value];
            i += 2;
        } else if (value == 0) {
            i += 2;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // A position move takes four bytes: the two of the escape and two offsets, which must
            // not be translated as if they were colours.
            i += 4;
        } else {
            // A literal run of value pixels, padded to an even length. For 00 03 05 06 07 00 the
            // index passes the two escape bytes, three colours are mapped, and 3 + 1 skips them
            // with their padding byte.
            i += 2;
            for (size_t k = 0; k < value && i + k < size; ++k)
                if (data[i + k] < n)
                    data[i + k] = map[data[i + k]];
            i += value + (value & 1);
        }
    }
}

void DibSection::MapToPalette(const RGBQUAD* colours, CPalette& palette, int count) {
    int n = ColorCount();
    if (n > 256)
        n = 256;
    if (count < 0 || count > n)
        count = n;
    // With 16 source colours and a table of 256, entries 0 to 15 get their nearest palette match
    // and 16 to 255 get black's index.
    BYTE map[256] = {};
    // entries the picture does not have take black's place in the palette
    BYTE black = static_cast<BYTE>(palette.GetNearestPaletteIndex(RGB(0, 0, 0)));
    for (int i = 0; i < n; ++i) {
        if (i < count && colours)
            map[i] = static_cast<BYTE>(
                palette.GetNearestPaletteIndex(RGB(colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue)));
        else
            map[i] = black;
    }
    auto* indices = reinterpret_cast<WORD*>(GetColors());
    if (indices) {
        // the table holds n 16-bit indices inside its 4 x n bytes
        std::memset(indices, 0, 4 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            indices[i] = static_cast<WORD>(i);
    }
    m_nColorUse = DIB_PAL_COLORS;
    ConvertIndices(map);
}

}  // inline namespace KAVLO_DIB_NS
