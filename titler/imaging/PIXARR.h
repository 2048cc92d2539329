// PIXARR: the stored image of one rendered detail of a glyph, its rows run-length coded: coverage
// arrays with 8-bit values, colour arrays with 32-bit RGBA pixels. A row is a sequence of counts
// each followed by values: n > 0 repeats the next value n times, -n copies n literal values, and
// the count 0 (followed by a 0) ends the row, everything to its right being empty.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "lang/KNODE.h"
#include "render/RASTER.h"

class D4MATRIX;
class ABUF;
class FBUF;

// The colour model of every compose operation: 1 (the default) for premultiplied frame buffers,
// 0 for straight colour with a separate alpha. The preference sets it.
int GetShapedVideo();
void SetShapedVideo(int shaped);

class PIXARR : public KNODE {
    DECLARE_SERIAL(PIXARR)
    DECLARE_KCLASS(PIXARR)
public:
    PIXARR();
    PIXARR(BOOL colour, int width, int height, const RASTER& raster);
    PIXARR(const PIXARR& other);
    // A colour array of the frame buffer's area, or of rect within it; without a raster one of the
    // array's size with the current output raster's aspect.
    PIXARR(FBUF* fbuf, const RASTER* raster, const RECT* rect = nullptr);

    KOBJ* Dup() const override;
    void Serialize(CArchive& ar) override;
    static PIXARR* Clone(const PIXARR* p) { return p ? static_cast<PIXARR*>(p->Dup()) : nullptr; }

    void Reinit(BOOL colour, int width, int height, POINT origin, const RASTER& raster);
    void ResetRowTable();
    // Every colour pixel's colour bytes limited to its alpha; coverage arrays stay as they are.
    void ClampToAlpha();
    // Row i's code and its bytes up to the end of the data; null for a row not written.
    const uint8_t* RowCode(int i, size_t* bytes = nullptr) const;
    int64_t DataBytes() const { return data_bytes; }

    // Filling rows: ReserveRow gives room for row i, the encoder writes the row's code there and
    // calls SetWritePosition with the address just after its end code; FinishRows ends the fill.
    uint8_t* ReserveRow(int i);
    void SetWritePosition(uint8_t* end);
    void FinishRows();
    // Cuts the storage to the bytes written (moving it when that frees more than 256 bytes) and
    // makes data_bytes their count; rows 0 .. rows - 1 keep their places in it.
    void TrimStorage(int rows);

    // Colour rows into the rectangle (null: the buffer's bounds) of the frame buffer, from the
    // array's point offset (null: 0,0); both areas clipped with ClipBlitRects.
    void BlitToFbuf(FBUF* fbuf, const RECT* rect = nullptr, const POINT* offset = nullptr) const;
    // Coverage rows into the rows of the same index, each group of four bytes in reverse order.
    void ExpandToAbuf(ABUF* abuf) const;
    // Coverage rows painted in one colour over the frame buffer.
    void MonoComposeFbuf(FBUF* fbuf, uint32_t colour, const RECT* rect = nullptr, const POINT* offset = nullptr) const;
    // Colour rows over the frame buffer at an opacity 0..255, through an optional 8-bit mask in
    // the buffer's coordinates whose bytes are used once (set to 0).
    void ComposeToFbuf(FBUF* fbuf, int opacity, ABUF* mask, const RECT* rect = nullptr, const POINT* offset = nullptr) const;
    // Coverage rows as an eraser.
    void MonoRemoveFbuf(FBUF* fbuf, const RECT* rect = nullptr, const POINT* offset = nullptr) const;
    void MonoAddAbuf(ABUF* abuf, int opacity, int useMaximum, const RECT* rect = nullptr, const POINT* offset = nullptr) const;
    void MonoSubtractAbuf(ABUF* abuf, int opacity, const RECT* rect = nullptr, const POINT* offset = nullptr) const;
    void SubtractAlphaAbuf(ABUF* abuf, int opacity, const RECT* rect = nullptr, const POINT* offset = nullptr) const;
    // The rows of a colour array from the frame buffer's rect (intersected with its bounds).
    void EncodeFromFbuf(FBUF* fbuf, const RECT* rect = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    BYTE colour = 0;
    BYTE pass = 0;
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    RASTER raster;

    // ---- conversion to another output raster ----
    // Rules for a source raster whose screen aspect differs from the target's: aspect_rule 1 clips,
    // 2 pads, others scale to fit; for a source without a raster: no_raster_rule 1 keeps the
    // height, 2 the width, others fill the target. mode is the image transformer's mode, in and out.
    PIXARR* Transform(const RASTER& target, int report, const CString& name, int aspect_rule,
                      int no_raster_rule, int* mode);
    PIXARR* Warp(const RASTER& target, int report, const CString& name, int aspect_rule, int no_raster_rule,
                 const D4MATRIX* extra, int* mode);
    // This array warped by m into a new colour array with this array's raster.
    PIXARR* Resample(const D4MATRIX& m, int* mode);
    static void ReportConversion(const RASTER& target, const RASTER& source, const CString& name,
                                 int aspect_rule, int no_raster_rule);
    static void ScaleUnknownRaster(int width, int height, const RASTER* target, int rule, double* sx,
                                   double* sy, int* dx, int* dy);
    static void ScaleKnownRaster(int width, int height, const RASTER* source, const RASTER* target, int rule,
                                 double* sx, double* sy, int* dx, int* dy);

private:
    // The source and destination areas of a blit-like operation; false when nothing is touched.
    bool BlitAreas(const RECT& bounds, const RECT* rect, const POINT* offset, RECT& s, RECT& d) const;
    const uint8_t* CodeOf(int row) const;
    const uint8_t* DataEnd() const { return m_data.data() + data_bytes; }

    int m_width = 0;
    int m_height = 0;
    // Row i's code starts at m_data[m_rows[i]] (-1: not written).
    std::vector<int64_t> m_rows;
    std::vector<uint8_t> m_data;
    int m_filling = -1;
    // The coded rows' bytes (while rows are being written, up to the end of the last one).
    int64_t data_bytes = 0;
};
