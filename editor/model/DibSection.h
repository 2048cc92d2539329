// A picture whose bits belong to a GDI DIB section, so that GDI can draw into it while the program
// still reads and writes its pixels directly.
//
// Built for the editor and, as a variant of the same source, for the title designer (without
// LoadFromMediaFile).
#pragma once
#include "model/Dib.h"

#if !defined(TITLEVEXA_VARIANT)
#include "model/Timecode.h"
class MediaFile;
#endif

inline namespace KAVLO_DIB_NS {

class DibSection : public Dib {
    DECLARE_SERIAL(DibSection)
public:
    // A picture over foreign memory, with no section (as Dib).
    DibSection(BITMAPINFO* header = NULL, void* bits = NULL);
    DibSection(int width, int height, int bitCount, BOOL usePaletteIndices = FALSE, CPalette* palette = NULL);
    ~DibSection() override;

    // Over the given header and bits: a section holding a copy of them.
    BOOL Attach(BITMAPINFO* header, void* bits) override;
    // A bitmap resource copied into a section; with mapToPalette an 8-bit section of program
    // palette indices.
    BOOL LoadResource(LPCTSTR name, BOOL mapToPalette = FALSE) override;
    BOOL LoadResource(UINT id, BOOL mapToPalette = FALSE) override;
    // The picture's table changes, then the section's.
    void SetColorRamp(int count, COLORREF from, COLORREF to) override;
    void SetColorCube() override;
    void Free() override;
    // The other must be a section too: its bitmap comes along.
    void TakeOver(Dib& other) override;

    virtual BOOL Create(const Dib& picture, BOOL mapToPalette);
    // A new section, every byte 0xCD. Bit counts up to 8 realise the given palette, else the
    // program palette, while it is made.
    virtual BOOL CreateDIBSection(int width, int height, int bitCount, BOOL usePaletteIndices = FALSE,
                                  CPalette* palette = NULL);
    // A .bmp file copied into a section.
    BOOL LoadFromFile(CFile& file) override;
    BOOL LoadFromFile(LPCTSTR path) override;

#if !defined(TITLEVEXA_VARIANT)
    // A 24-bit section of the rectangle's size with the media file's frame at the position.
    BOOL LoadFromMediaFile(MediaFile& media, Timecode position, const RECT& rect);
#endif

    // The header's colour table into the section.
    void SetColorTable();
    // Every pixel index i below the colour count becomes map[i]; run-length data is walked.
    void ConvertIndices(const BYTE map[256]);
    // Re-indexes the picture to the nearest entries of the palette and makes its table the
    // palette's indices. count is how many entries colours holds (-1: the colour count).
    void MapToPalette(const RGBQUAD* colours, CPalette& palette, int count = -1);

    HBITMAP GetBitmap() const { return m_hBitmap; }

protected:
    void DeleteSection();

    HBITMAP m_hBitmap;
};

}  // inline namespace KAVLO_DIB_NS
