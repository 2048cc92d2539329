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

class PIXARR : public KNODE {
    DECLARE_DYNCREATE(PIXARR)
    DECLARE_KCLASS(PIXARR)
public:
    PIXARR();
    PIXARR(BOOL colour, int width, int height, const RASTER& raster);
    PIXARR(const PIXARR& other);

    KOBJ* Dup() const override;

    // Filling rows: ReserveRow gives room for row i, the encoder writes the row's code there and
    // calls SetWritePosition with the address just after its end code; FinishRows ends the fill.
    uint8_t* ReserveRow(int i);
    void SetWritePosition(uint8_t* end);
    void FinishRows();

    // Colour rows into the rectangle (null: the buffer's bounds) of the frame buffer, from the
    // array's point offset (null: 0,0); both areas clipped with ClipBlitRects.
    void BlitToFbuf(FBUF* fbuf, const RECT* rect = nullptr, const POINT* offset = nullptr) const;
    // Coverage rows into the rows of the same index, each group of four bytes in reverse order.
    void ExpandToAbuf(ABUF* abuf) const;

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
    int m_width = 0;
    int m_height = 0;
    // Row i's code starts at m_data[m_rows[i]] (-1: not written).
    std::vector<int64_t> m_rows;
    std::vector<uint8_t> m_data;
    int m_filling = -1;
    int64_t m_used = 0;
};
