/*
 * Sets up the 16-bit coverage image of a glyph shell and packs such rows into a pixel array.
 * PrepareCoverageImage fixes size, origin and phase and points a row table into one zeroed block
 * of cells. EncodeCoverageRows takes a row table, scales the cells to 0..255 if asked and codes
 * them in runs. Scaling overwrites the cells, so the same rows must not be scaled twice.
 */
#include "imaging/GLYPH_RASTER.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/PIXARR.h"
#include "imaging/PixarrCode.h"
#include "imaging/RESAMPLE_FILTER.h"
#include "imaging/XSHELL.h"

namespace {

// Raises v to a multiple of 4 and returns the amount added (the remainder keeps v's sign).
int RaiseToFour(int& v) {
    // The remainder is negative for negative v, and both signs move upwards: 5 becomes 8 with 3
    // added, -5 becomes -4 with 1 added.
    const int r = v % 4;
    const int add = r > 0 ? 4 - r : r < 0 ? -r : 0;
    v += add;
    return add;
}

// Images beyond this many cells are refused as out of memory.
constexpr int64_t kMaxCells = int64_t(1) << 28;

}  // namespace

void PrepareCoverageImage(COVERAGE_IMAGE& image, int width, int height, int xOffset, int yOffset, double filterScale) {
    const int k = static_cast<int>(8 * filterScale);
    // With filter scale 1 and offset 0, k is 8 and x0 is 10; raising it to 12 adds 2, so the
    // origin is cell 3 and the phase goes from 4 to 6.
    int x0 = xOffset + (k + 12) / 2, y0 = yOffset + (k + 12) / 2;
    POINT phase{k / 2, k / 2};
    phase.x += RaiseToFour(x0);
    phase.y += RaiseToFour(y0);
    const int64_t length = (int64_t(width) + k + 15) / 4, rows = (int64_t(height) + k + 15) / 4;
    if (!image.IsEmpty())
        xshell_glyph_error("DNODE_RENDER: XshellToBitmap - 'DRbitmap' or 'DRbitmap_shell' not NULL!");
    if (length <= 0 || rows <= 0 || length * rows > kMaxCells)
        xshell_glyph_error("glyph: not enough memory available");
    try {
        image.cells.assign(static_cast<size_t>(length * rows), 0);
        image.rows.resize(static_cast<size_t>(rows));
    } catch (const std::bad_alloc&) {
        // Back to an empty image, so that no half-built one is left to trip the IsEmpty test on
        // the next attempt.
        image = COVERAGE_IMAGE{};
        xshell_glyph_error("glyph: not enough memory available");
    }
    // The row pointers refer to this object's own cells: a copied image would still point into the
    // original, and resizing cells would leave them dangling.
    for (int64_t i = 0; i < rows; i++)
        image.rows[static_cast<size_t>(i)] = image.cells.data() + i * length;
    image.row_count = static_cast<int>(rows);
    image.row_length = static_cast<int>(length);
    image.origin = POINT{x0 / 4, y0 / 4};
    image.phase = phase;
}

namespace {

// Coverage 0 .. full as 0 .. 255, truncated, looked up (full and above at the last entry, 255): the
// table is made again only when the kernel's full coverage changes.
const uint8_t* CoverageLevels(int full) {
    // One table per thread; the returned pointer holds until the same thread asks for a different
    // full coverage.
    thread_local std::vector<uint8_t> levels;
    thread_local int madeFor = 0;
    if (madeFor != full) {
        const double factor = 255.0 / full;
        const int last = std::min(full, 65535);  // a cell holds no more
        levels.resize(static_cast<size_t>(last) + 1);
        for (int c = 0; c < last; c++)
            levels[static_cast<size_t>(c)] = static_cast<uint8_t>(c * factor);
        levels[static_cast<size_t>(last)] = last == full ? 255 : static_cast<uint8_t>(last * factor);
        madeFor = full;
    }
    return levels.data();
}

}  // namespace

void EncodeCoverageRows(PIXARR* array, int rows, int length, uint16_t** table, int scale) {
    if (!array || !table)
        return;
    // At least 1, because the table's factor divides by it.
    const int full = std::max(1, GetFilterKernel().full);
    const uint8_t* levels = scale ? CoverageLevels(full) : nullptr;
    rows = std::min(rows, array->Height());
    length = std::min(length, array->Width());
    for (int i = 0; i < rows; i++) {
        uint16_t* cells = table[i];
        if (scale) {
            const int last = std::min(full, 65535);
            // With full coverage 1000, a cell of 500 gives 127.5 and is stored as 127; cells above
            // full are held at the last entry.
            for (int k = 0; k < length; k++)
                cells[k] = levels[std::min<int>(cells[k], last)];
        }
        // Both lambdas advance this one pointer, so counts and values land in the row in the order
        // EncodeRun emits them, and its final position tells the array where the row ends.
        uint8_t* at = array->ReserveRow(i);
        EncodeRun<uint16_t>(
            cells, length, [&](int c) { *at++ = static_cast<uint8_t>(static_cast<int8_t>(c)); },
            [&](uint16_t v) { *at++ = static_cast<uint8_t>(v); });
        array->SetWritePosition(at);
    }
    array->FinishRows();
}
