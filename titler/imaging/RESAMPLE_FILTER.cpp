#include "imaging/RESAMPLE_FILTER.h"

#include <algorithm>
#include <cmath>

namespace {

FILTER_KERNEL g_kernel;

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

double GaussianWeight(double x, double s) {
    const double v = x * s;
    return std::exp(-4.0 * std::log(2.0) * v * v);
}

double TentWeight(double x, double s) {
    const double v = std::fabs(x * s);
    return v < 1 ? 1 - v : 0;
}

const FILTER_KERNEL& GetFilterKernel() { return g_kernel; }

void BuildFilterKernel(int type, int taps, int scale) {
    FILTER_KERNEL& k = g_kernel;
    taps = taps == 7 ? 7 : 15;
    k.type = type;
    k.taps = taps;
    k.scale = scale;
    k.builds++;
    const int h = taps / 2;
    const double g = scale == 0 ? 0.001 : 100.0 / scale;
    const int family = (type - 1) % 4 + 1;  // narrow types build their wide twin's kernel
    for (int j = 0; j <= h; j++)
        for (int l = 0; l <= h; l++) {
            const int di = h - j, dl = h - l;
            double d;
            if (family == 1)
                d = std::max(di, dl);
            else if (family == 2)
                d = di + dl;
            else
                d = std::sqrt(static_cast<double>(di * di + dl * dl));
            const double x = d * (taps == 7 ? 0.25 : 0.125) * g;
            double w;
            if (family == 1) {
                w = std::fabs(x) <= 0.5 ? 1 : 0;
            } else if (family == 2) {
                w = std::fabs(x) < 1 ? 1 - std::fabs(x) : 0;
            } else if (family == 4) {
                auto sinc = [](double t) { return t == 0 ? 1.0 : std::sin(t) / t; };
                w = std::fabs(x) >= 2 ? 0 : sinc(M_PI * x) * sinc(M_PI * x / 2);
            } else {
                w = std::exp(-4.0 * std::log(2.0) * x * x);
            }
            k.weight[j][l] = w;
        }
    double total = k.weight[h][h];
    for (int j = 0; j <= h; j++)
        for (int l = 0; l < h; l++)
            total += 4 * k.weight[j][l];
    k.total = total;
    const double m = taps == 7 ? 256 : 10000;
    for (int j = 0; j <= h; j++)
        for (int l = 0; l <= h; l++)
            k.quarter[j][l] = total != 0 ? static_cast<int>(k.weight[j][l] * m / total) : 0;
    int full = k.quarter[h][h];
    for (int j = 0; j <= h; j++)
        for (int l = 0; l < h; l++)
            full += 4 * k.quarter[j][l];
    k.full = full;
    if (taps == 15) {
        for (int r = 0; r < 8; r++)
            for (int n = 0; n < 8; n++)
                k.rows[r][n] = k.quarter[r][n];
        for (int r = 0; r < 8; r++)
            for (int p = 0; p < 256; p++) {
                int s = 0;
                for (int n = 0; n < 8; n++)
                    if (p & (1 << n))
                        s += k.rows[r][n];
                k.sums[r][p] = s;
            }
        // Four equal lines in one group reach rows r .. r + 3 at the distances of their slots.
        static const int kTables[4][4] = {{3, 2, 1, 0}, {7, 6, 5, 4}, {3, 4, 5, 6}, {0, 1, 2, -1}};
        for (int row = 0; row < 4; row++)
            for (int p = 0; p < 256; p++) {
                int s = 0;
                for (int t : kTables[row])
                    if (t >= 0)
                        s += k.sums[t][p];
                k.group[row][p] = s;
            }
    }
    for (int p = 0; p < 128; p++) {
        int v = 0;
        for (int n = 0; n < 7; n++)
            if (p & (1 << n))
                v |= 1 << (6 - n);
        k.reverse7[p] = static_cast<uint8_t>(v);
    }
}

void FilterChoiceKernel(int choice, int customType, int customScale, int& type, int& scale) {
    type = 3;
    switch (choice) {
    case FILTER_HARD: scale = 40; break;
    case FILTER_MEDIUM: scale = 60; break;
    case FILTER_SOFT: scale = 80; break;
    case FILTER_VERY_SOFT: scale = 100; break;
    case FILTER_CUSTOM:
        type = customType;
        scale = customScale;
        break;
    default: scale = 60; break;
    }
}

namespace {

// One shell line into up to four output rows, each through its own sum table. For every span,
// the columns whose window holds its edge take two look-ups per row; the columns whose window
// lies wholly inside take the full row sums.
template <int N>
void AddLineRowsOf(const XSHELL::Line& line, int xTranslate, uint16_t* const* rows, const int* const* tables,
                   int rowLength) {
    constexpr int n = N;
    const uint8_t* rev = g_kernel.reverse7;
    int full[4];
    for (int k = 0; k < n; k++)
        full[k] = tables[k][255] + tables[k][127];
    auto edge = [&](int64_t c, int64_t a, int64_t b) {
        const int64_t m = 4 * (c - 1);
        // Window bit j holds sub-pixel m + 7 - j.
        const int64_t lo = std::max<int64_t>(0, m + 8 - b), hi = std::min<int64_t>(14, m + 7 - a);
        if (lo > hi)
            return;
        const unsigned window = ((1u << (hi + 1)) - 1) & ~((1u << lo) - 1);
        const unsigned low = window & 0xFF, high = rev[(window >> 8) & 0x7F];
        for (int k = 0; k < n; k++)
            rows[k][c] = static_cast<uint16_t>(rows[k][c] + tables[k][low] + tables[k][high]);
    };
    for (const XSHELL::Node* p = line.first; p && p->next; p = p->next->next) {
        // Covered sub-pixels a .. b - 1.
        const int64_t a = int64_t(xTranslate) + (p->x >> 14);
        const int64_t b = int64_t(xTranslate) + (p->next->x >> 14);
        if (b <= a)
            continue;
        // Columns whose window (centre 4 (c - 1), 7 either side) meets the span, and those
        // whose window lies inside it.
        const int64_t c0 = std::max<int64_t>(0, FloorDiv(a - 7 + 3, 4) + 1);
        const int64_t c1 = std::min<int64_t>(rowLength - 1, FloorDiv(b + 6, 4) + 1);
        const int64_t i0 = std::max(c0, FloorDiv(a + 7 + 3, 4) + 1);
        const int64_t i1 = std::min(c1, FloorDiv(b - 8, 4) + 1);
        if (i0 > i1) {
            for (int64_t c = c0; c <= c1; c++)
                edge(c, a, b);
            continue;
        }
        for (int64_t c = c0; c < i0; c++)
            edge(c, a, b);
        for (int k = 0; k < n; k++) {
            uint16_t* row = rows[k];
            const uint16_t f = static_cast<uint16_t>(full[k]);
            for (int64_t c = i0; c <= i1; c++)
                row[c] = static_cast<uint16_t>(row[c] + f);
        }
        for (int64_t c = i1 + 1; c <= c1; c++)
            edge(c, a, b);
    }
}

void AddLineRows(const XSHELL::Line& line, int xTranslate, uint16_t* const* rows, const int* const* tables, int n,
                 int rowLength) {
    switch (n) {
    case 1: AddLineRowsOf<1>(line, xTranslate, rows, tables, rowLength); break;
    case 2: AddLineRowsOf<2>(line, xTranslate, rows, tables, rowLength); break;
    case 3: AddLineRowsOf<3>(line, xTranslate, rows, tables, rowLength); break;
    default: AddLineRowsOf<4>(line, xTranslate, rows, tables, rowLength); break;
    }
}

// Whether lines first .. first + n - 1 cross at the same sub-pixels.
bool SameSpans(const XSHELL& shell, int first, int n) {
    const XSHELL::Line& a = shell.GetLine(first);
    for (int i = first + 1; i < first + n; i++) {
        const XSHELL::Node* p = a.first;
        const XSHELL::Node* q = shell.GetLine(i).first;
        for (; p && q; p = p->next, q = q->next)
            if ((p->x >> 14) != (q->x >> 14))
                return false;
        if (p || q)
            return false;
    }
    return true;
}

}  // namespace

void add_line_15tap(const XSHELL::Line& line, int xTranslate, uint16_t* rowA, const int* tableA, uint16_t* rowB,
                    const int* tableB, int rowLength) {
    uint16_t* rows[2] = {rowA, rowB};
    const int* tables[2] = {tableA, tableB};
    AddLineRows(line, xTranslate, rows, tables, rowB ? 2 : 1, rowLength);
}

int Filter_15Tap(const XSHELL& shell, POINT translate, uint16_t** rows, int rowCount, int rowLength, FILTER_PASS& pass) {
    int skip = 0;
    if (pass.row == 0) {
        if (translate.x < 0 || translate.y < 0)
            xshell_glyph_error("Filter_15Tap: xy_translate < 0!");
        skip = translate.y;
        pass.line = 0;
    }
    if (!rows || rowCount <= 0 || rowLength <= 0)
        return 1;
    // Distance from the group's slot s (0..3) to rows r .. r + 3; -1: no contribution.
    static const int kDistance[4][4] = {{4, 0, 4, -1}, {5, 1, 3, 7}, {6, 2, 2, 6}, {7, 3, 1, 5}};
    for (;;) {
        const int r = pass.row;
        // Four lines with the same spans in one group: one walk with the group's sum tables.
        if (skip == 0 && pass.line + 3 < shell.line_count && SameSpans(shell, pass.line, 4)) {
            const XSHELL::Line& line = shell.GetLine(pass.line);
            pass.line += 4;
            uint16_t* target[4] = {};
            const int* table[4] = {};
            int n = 0;
            for (int k = 0; k < 4 && r + k < rowCount; k++, n++) {
                target[n] = rows[r + k];
                table[n] = g_kernel.group[k];
            }
            if (line.first)
                AddLineRows(line, translate.x, target, table, n, rowLength);
            if (pass.line >= shell.line_count)
                return 1;
            pass.row++;
            if (pass.row >= rowCount)
                return 1;
            return 0;
        }
        for (int s = 0; s < 4; s++) {
            if (skip > 0) {
                skip--;
                continue;
            }
            if (pass.line >= shell.line_count)
                return 1;
            const XSHELL::Line& line = shell.GetLine(pass.line++);
            // Every row the slot reaches, through one walk of the line.
            uint16_t* target[4] = {};
            const int* table[4] = {};
            int n = 0;
            for (int k = 0; k < 4; k++) {
                const int d = kDistance[s][k];
                if (d < 0 || r + k >= rowCount)
                    continue;
                target[n] = rows[r + k];
                table[n] = g_kernel.sums[7 - d];
                n++;
            }
            if (line.first && n > 0)
                AddLineRows(line, translate.x, target, table, n, rowLength);
            if (pass.line >= shell.line_count)
                return 1;
        }
        pass.row++;
        if (pass.row >= rowCount)
            return 1;
        if (skip < 0)
            xshell_glyph_error("Filter_15Tap: skip_count < 0!");
        if (skip == 0)
            return 0;
    }
}

int FilterGlyph(const XSHELL& shell, uint16_t** rows, int rowCount, int rowLength, POINT translate, int choice,
                int customType, int customScale, FILTER_PASS& pass) {
    int type, scale;
    FilterChoiceKernel(choice, customType, customScale, type, scale);
    if (type != g_kernel.type || scale != g_kernel.scale || g_kernel.taps != 15)
        BuildFilterKernel(type, 15, scale);
    return Filter_15Tap(shell, translate, rows, rowCount, rowLength, pass);
}
