/*
 * Fills a wipe's alpha pattern with a grid of cells, each holding one random level, by scaling
 * every pixel's coordinates down to a cell index.
 */
#include "content/MatrixWipe.h"

#include <algorithm>
#include <vector>

IMPLEMENT_SERIAL(MatrixWipe, Wipe, VERSIONABLE_SCHEMA | 1)

void MatrixWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializeFields(ar, {&m_nColumns, &m_nRows});
}

int MatrixWipe::CellCount(int stored, int pixels) {
    int n = stored;
    if (n < 1)
        n = 1;
    else if (n == 1000)
        n = pixels;
    else if (n == 500)
        n = pixels / 2;
    else if (n > pixels)
        n = pixels;
    // A side of one pixel has half a cell at 500: never none.
    return std::max(n, 1);
}

int MatrixWipe::CreateAlphaDib(DibSection& pattern) {
    const int W = pattern.Width(), H = pattern.Height();
    const int c = CellCount(m_nColumns, W), r = CellCount(m_nRows, H);
    std::vector<BYTE> cells(static_cast<size_t>(c) * r);
    for (BYTE& cell : cells)
        cell = static_cast<BYTE>(Random() % 255);
    ForEachPixel(pattern, [&](int x, int y, int, int) {
        // Multiplying before dividing spreads an uneven size: 10 pixels over 3 columns give cells
        // 4, 3 and 3 wide. The 64-bit products cannot overflow.
        return cells[static_cast<size_t>(static_cast<int64_t>(y) * r / H) * c + static_cast<int64_t>(x) * c / W];
    });
    return 1;
}
