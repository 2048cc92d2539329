// Glyph rasterising: the 16-bit coverage image of a shell, which the resampling filter fills, and
// its coding into a coverage pixel array.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

class PIXARR;

// The coverage image of one shell: rows x length 16-bit cells, the pixel origin of the glyph's
// reference point and the filter phase in sub-pixels.
struct COVERAGE_IMAGE {
    std::vector<uint16_t> cells;
    std::vector<uint16_t*> rows;
    int row_count = 0;
    int row_length = 0;
    POINT origin = {0, 0};
    POINT phase = {0, 0};

    bool IsEmpty() const { return rows.empty(); }
};

// Sizes and allocates the image of a shell of width x height sub-pixels at offset (x, y) for the
// filter scale: margins of (8 s + 12) / 2 raised to whole pixels, the phases raised alike.
// Raises the glyph error "glyph: not enough memory available" when the image cannot be had, and
// "DNODE_RENDER: XshellToBitmap - 'DRbitmap' or 'DRbitmap_shell' not NULL!" when image already
// holds one.
void PrepareCoverageImage(COVERAGE_IMAGE& image, int width, int height, int xOffset, int yOffset, double filterScale);

// Codes rows of 16-bit cells into the array's rows 0 .. rows - 1; with scale set, each cell is
// first made 0..255 against the filter's full coverage.
void EncodeCoverageRows(PIXARR* array, int rows, int length, uint16_t** table, int scale);
