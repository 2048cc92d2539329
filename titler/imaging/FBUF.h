// FBUF: a picture of 32-bit RGBA pixels laid out as a bottom-up bit-field bitmap (header, three
// masks, then the pixels, last picture row first) that the platform's drawing calls take as it is.
// Row 0 of the row table is the top of the picture. Rectangles are in picture coordinates; a
// missing rectangle means the bounds, a missing point 0,0.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "lang/KOBJ.h"

class ABUF;
class FBUF;
class PIXARR;
class RASTER;

// Pairs a source and a destination rectangle of one size: both shrink until each lies inside its
// bounds; when either ends up empty both become 0,0,0,0.
void ClipBlitRects(RECT& source, RECT& dest, const RECT& sourceBounds, const RECT& destBounds);
// width x height x 4 + 52; -1 when that does not fit a 32-bit allocation.
int64_t FbufByteSize(int width, int height);
// Fills the buffer from a device-independent bitmap (an empty buffer takes its size); 1 on
// success. available, when not 0, is the number of bytes the bitmap's block holds: a bitmap whose
// header, colours or pixels would reach beyond it is refused.
int Bitmap2Fbuf(FBUF* fbuf, const BITMAPINFO* bitmap, size_t available = 0);

class FBUF : public KOBJ {
    DECLARE_DYNCREATE(FBUF)
    DECLARE_KCLASS(FBUF)
public:
    FBUF();
    FBUF(int width, int height);
    FBUF(const FBUF& other);
    // For derived classes: size and bounds, no memory.
    FBUF(const KCLASS_REC* kclass, int width, int height);
    // The pixel array's size, filled from it.
    explicit FBUF(const PIXARR& pixels);
    // An empty buffer filled from the bitmap.
    explicit FBUF(const BITMAPINFO* bitmap, size_t available = 0);
    ~FBUF() override;

    void SetSize(int width, int height);
    // Frees any block and allocates one for the current size; no memory for an empty size or one
    // too large to address.
    void Allocate();
    // Uses the caller's block (FbufByteSize bytes), which stays the caller's.
    void AttachMemory(void* block);
    void WriteHeader(BITMAPINFOHEADER* header) const;
    void BuildRows(uint8_t* pixels, BOOL bottomUp);

    virtual void CopyFrom(const FBUF* source, const RECT* rect = nullptr, const POINT* point = nullptr);
    virtual void Fill(uint32_t value, const RECT* rect = nullptr);
    // Draws the area of rect's size at point (0,0 when null) of the buffer into rect of the
    // device context (the bounds when null), the program's palette selected into it first as a
    // background palette. Nothing, with a trace, for a buffer without pixels.
    virtual void SetDIBitsToDevice(HDC dc, const RECT* rect = nullptr, const POINT* point = nullptr);
    // Draws rect (from the same place of the buffer) except inner.
    void DrawExcluding(HDC dc, const RECT& rect, const RECT& inner);
    // Fills the parts of rect that clipped leaves out: the rows above and below, then the columns
    // left and right of it.
    void FillMargins(uint32_t value, const RECT& rect, const RECT& clipped);
    // A debugging view on the output board; nothing while graphics render for the board, which
    // they always do here.
    void ShowDebug() const;
    // A new buffer of this picture scaled from the source raster to the target raster (a source
    // without a raster fills the target), after the conversion report. ask: whether the user
    // would be asked first; nothing asks here.
    FBUF* ConvertRaster(const RASTER& target, const RASTER& source, const CString& name, int ask) const;
    FBUF* Clone() const { return static_cast<FBUF*>(Dup()); }
    // The whole source resampled onto the whole buffer by the transformer (filter: its mode).
    void StretchFrom(FBUF* source, int filter);
    // A new buffer of the target rectangle's size holding this picture scaled by target width /
    // raster width and target height / raster height (an empty raster: this buffer's own size);
    // with report the conversion is announced first under the name.
    FBUF* ConvertResolution(const RECT& target, const RASTER& sourceRaster, BOOL report, const CString& name);
    KOBJ* Dup() const override { return new FBUF(*this); }

    void ComposeUnder(const FBUF* source, const RECT* rect = nullptr, const POINT* point = nullptr);
    // Paints one colour through the 8-bit coverage of the mask, which shares this buffer's
    // coordinates; composes premultiplied or straight as the preference of shaped video says.
    void PaintThroughMask(const ABUF* mask, uint32_t colour, const RECT* rect = nullptr,
                          const POINT* point = nullptr);
    void FillOver(uint32_t colour, const RECT* rect = nullptr);
    void AddShifted(const FBUF* source, const RECT* rect, double x, double y);
    void Mix(const FBUF* a, const FBUF* b, double t);
    void FillAlpha(int alpha, const RECT* rect = nullptr);
    void SetAlphaWhereZero(int alpha, const RECT* rect = nullptr);
    void FillColorBars(const RECT* rect = nullptr);
    void SetPixel(int column, int row, uint32_t value);
    uint32_t GetPixel(int column, int row) const;
    BOOL IsEmpty() const;
    BOOL IsFullyTransparent() const;
    BOOL IsMostlyOpaque() const;
    BOOL IsPremultiplied() const;
    RECT GetAlphaBounds() const;

    void PremultiplyAll();
    void UnpremultiplyRect(const RECT* rect = nullptr);
    void UnpremultiplyForHost(const RECT* rect = nullptr);
    // The first size bytes of the packed block into dest with every pixel made straight, in one
    // pass (the buffer itself stays premultiplied).
    void CopyBlockUnpremultiplied(uint8_t* dest, size_t size) const;
    // For a buffer of this size: the colours unpremultiplied, each alpha made the value (in 1024
    // steps, through YCbCr) of the other buffer's pixel x 255 / 1024, then premultiplied again.
    void SetAlphaFromValue(const FBUF* other);
    void ClampColorToAlpha();
    void ShowAlpha(const RECT* rect = nullptr);
    void LumaKey(int level, int softness, BOOL above, const RECT* rect = nullptr);
    void ColorKey(uint32_t key, int tolerance, const RECT* rect = nullptr);
    void SpreadColor(int distance, int threshold, const RECT* rect = nullptr);

    void ReplicateRow(int row);
    void CopyOddRows(const FBUF* other);
    void ShiftAlphaTwoRows();
    void SuppressMotion(BOOL odd, BOOL average, const RECT* rect = nullptr);
    // The blur's 16-bit channel transfer: columns or rows from..to-1.
    void GetRow16(int row, int from, int to, int16_t* r, int16_t* g, int16_t* b, int16_t* a) const;
    void GetColumn16(int column, int from, int to, int16_t* r, int16_t* g, int16_t* b, int16_t* a) const;
    // first..start-1 and end..last-1 become 0; start..end-1 take the clamped values.
    void PutRow16(int row, int start, int end, int first, int last, const int16_t* r,
                  const int16_t* g, const int16_t* b, const int16_t* a);
    void PutColumn16(int column, int start, int end, int first, int last, const int16_t* r,
                     const int16_t* g, const int16_t* b, const int16_t* a);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const RECT& Bounds() const { return m_bounds; }
    uint8_t* Row(int r) const { return m_rows[static_cast<size_t>(r)]; }
    uint8_t* Pixel(int x, int y) const { return m_rows[static_cast<size_t>(y)] + 4 * x; }
    BOOL HasPixels() const { return !m_rows.empty(); }
    uint8_t* GetBlock() const { return m_block; }
    const BITMAPINFOHEADER* GetHeader() const { return m_header; }

protected:
    void FreeMemory();
    // The rectangle (or the bounds) clipped to the bounds; FALSE when empty or without pixels.
    BOOL Area(const RECT* rect, RECT& out) const;
    // Source and destination areas of a two-buffer operation; FALSE when empty.
    BOOL Pair(const FBUF* source, const RECT* rect, const POINT* point, RECT& src, RECT& dst) const;
    template <class F>
    void ForEach(const RECT* rect, F f);

    int m_width = 0;
    int m_height = 0;
    RECT m_bounds = {0, 0, 0, 0};
    std::vector<uint8_t*> m_rows;
    uint8_t* m_pixels = nullptr;
    uint8_t* m_block = nullptr;
    bool m_ownsBlock = false;
    BITMAPINFOHEADER* m_header = nullptr;
    uint32_t* m_masks = nullptr;
};
