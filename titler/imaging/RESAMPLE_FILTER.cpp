#include "imaging/RESAMPLE_FILTER.h"

#include <algorithm>
#include <cstring>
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

namespace {

// The running sums of a sum table over the window's bits: bits 0 .. 7 weigh as the table's own
// bits, bits 8 .. 14 as the reversed bits 6 .. 0.
void WindowPrefix(const int* table, int* prefix) {
    prefix[0] = 0;
    for (int j = 0; j < 15; j++)
        prefix[j + 1] = prefix[j] + table[1 << (j <= 7 ? j : 14 - j)];
}

}  // namespace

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
        for (int r = 0; r < 8; r++)
            WindowPrefix(k.sums[r], k.sums_prefix[r]);
        // Column c's window holds the sub-pixels from x on with the weight P[4 c + 4 - x],
        // clamped to the window's 15 bits: each column from the edge's own takes the rise.
        for (int r = 0; r < 8; r++)
            for (int q = 0; q < 4; q++) {
                int before = 0;
                for (int i = 0; i < 8; i++) {
                    const int at = i < 5 ? k.sums_prefix[r][std::clamp(4 * i + 4 - q, 0, 15)] : before;
                    k.steps[r][q][i] = static_cast<uint16_t>(at - before);
                    before = at;
                }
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

// Adds f to count cells, four at a time in the lanes of a 64-bit word: the low 15 bits of each
// lane add without reaching the next lane, the top bit is the sum of the two top bits.
void AddToCells(uint16_t* cells, int64_t count, uint16_t f) {
    constexpr uint64_t kHigh = 0x8000800080008000ull;
    const uint64_t lanes = 0x0001000100010001ull * f;
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t x;
        std::memcpy(&x, cells + i, sizeof x);
        x = ((x & ~kHigh) + (lanes & ~kHigh)) ^ ((x ^ lanes) & kHigh);
        std::memcpy(cells + i, &x, sizeof x);
    }
    for (; i < count; i++)
        cells[i] = static_cast<uint16_t>(cells[i] + f);
}

// One shell line into up to four output rows, each through the running sums of its table. For
// every span, the columns whose window holds its edge take two look-ups per row; the columns
// whose window lies wholly inside take the full row sums.
template <int N>
void AddLineRowsOf(const XSHELL::Line& line, int xTranslate, uint16_t* const* rows, const int* const* prefix,
                   int rowLength) {
    constexpr int n = N;
    int full[4];
    for (int k = 0; k < n; k++)
        full[k] = prefix[k][15];
    auto edge = [&](int64_t c, int64_t a, int64_t b) {
        const int64_t m = 4 * (c - 1);
        // Window bit j holds sub-pixel m + 7 - j: the covered bits are lo .. hi.
        const int64_t lo = std::max<int64_t>(0, m + 8 - b), hi = std::min<int64_t>(14, m + 7 - a);
        if (lo > hi)
            return;
        for (int k = 0; k < n; k++)
            rows[k][c] = static_cast<uint16_t>(rows[k][c] + prefix[k][hi + 1] - prefix[k][lo]);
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
        for (int k = 0; k < n; k++)
            AddToCells(rows[k] + i0, i1 - i0 + 1, static_cast<uint16_t>(full[k]));
        for (int64_t c = i1 + 1; c <= c1; c++)
            edge(c, a, b);
    }
}

void AddLineRows(const XSHELL::Line& line, int xTranslate, uint16_t* const* rows, const int* const* prefix, int n,
                 int rowLength) {
    switch (n) {
    case 1: AddLineRowsOf<1>(line, xTranslate, rows, prefix, rowLength); break;
    case 2: AddLineRowsOf<2>(line, xTranslate, rows, prefix, rowLength); break;
    case 3: AddLineRowsOf<3>(line, xTranslate, rows, prefix, rowLength); break;
    default: AddLineRowsOf<4>(line, xTranslate, rows, prefix, rowLength); break;
    }
}

}  // namespace

void add_line_15tap(const XSHELL::Line& line, int xTranslate, uint16_t* rowA, const int* tableA, uint16_t* rowB,
                    const int* tableB, int rowLength) {
    uint16_t* rows[2] = {rowA, rowB};
    int prefix[2][16] = {};
    WindowPrefix(tableA, prefix[0]);
    if (rowB)
        WindowPrefix(tableB, prefix[1]);
    const int* prefixes[2] = {prefix[0], prefix[1]};
    AddLineRows(line, xTranslate, rows, prefixes, rowB ? 2 : 1, rowLength);
}

namespace {

// Rows owed steps keep a margin of columns on both sides, so that an edge's eight lanes always fit.
constexpr int kMargin = 8;

using Lanes = uint16_t __attribute__((vector_size(16)));

// Steps the owed rows a line reaches by an edge at sub-pixel x: up (a span's start) or down (its
// end), each row by its own table. Columns left of the margin take their steps at the margin's
// first column, which sums them alike; columns past the row are dropped.
template <bool Down>
inline void StepRows(uint16_t* const* owed, const uint16_t (*const* steps)[8], int n, int rowLength, int64_t x) {
    const int64_t c = x >> 2;
    const int q = static_cast<int>(x & 3);
    if (c >= -kMargin && c <= rowLength) [[likely]] {
        for (int k = 0; k < n; k++) {
            Lanes v, s;
            std::memcpy(&v, owed[k] + c, sizeof v);
            std::memcpy(&s, steps[k][q], sizeof s);
            v = Down ? v - s : v + s;
            std::memcpy(owed[k] + c, &v, sizeof v);
        }
        return;
    }
    if (c > rowLength)
        return;
    for (int k = 0; k < n; k++)
        for (int i = 0; i < 5; i++) {
            uint16_t& at = owed[k][std::max<int64_t>(c + i, -kMargin)];
            at = static_cast<uint16_t>(Down ? at - steps[k][q][i] : at + steps[k][q][i]);
        }
}

// Adds the running sum of a row's steps (those up and those down, kept apart) to the row's cells,
// eight columns at a time, and clears the steps as it goes (margins included).
void PayRow(uint16_t* up, uint16_t* down, uint16_t* row, int rowLength) {
    uint16_t sum = 0;
    for (int c = -kMargin; c < 0; c++)
        sum = static_cast<uint16_t>(sum + up[c] + down[c]);
    const Lanes zero = {};
    Lanes carry = zero + sum;
    int c = 0;
    for (; c < rowLength; c += 8) {
        Lanes v, d;
        std::memcpy(&v, up + c, sizeof v);
        std::memcpy(&d, down + c, sizeof d);
        v += d;
        v += __builtin_shufflevector(v, zero, 8, 0, 1, 2, 3, 4, 5, 6);
        v += __builtin_shufflevector(v, zero, 8, 8, 0, 1, 2, 3, 4, 5);
        v += __builtin_shufflevector(v, zero, 8, 8, 8, 8, 0, 1, 2, 3);
        v += carry;
        carry = __builtin_shufflevector(v, v, 7, 7, 7, 7, 7, 7, 7, 7);
        std::memcpy(up + c, &zero, sizeof zero);
        std::memcpy(down + c, &zero, sizeof zero);
        if (c + 8 <= rowLength) {
            Lanes cells;
            std::memcpy(&cells, row + c, sizeof cells);
            cells += v;
            std::memcpy(row + c, &cells, sizeof cells);
        } else {
            for (int i = 0; c + i < rowLength; i++)
                row[c + i] = static_cast<uint16_t>(row[c + i] + v[i]);
        }
    }
    // The margins: the left one was summed at the start, the right one past the last column.
    for (uint16_t* owed : {up, down}) {
        std::memset(owed - kMargin, 0, sizeof(uint16_t) * kMargin);
        std::memset(owed + c, 0, sizeof(uint16_t) * (static_cast<size_t>(rowLength + kMargin - c)));
    }
}

}  // namespace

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
    const size_t stride = static_cast<size_t>(rowLength) + 2 * kMargin;
    if (pass.row == 0 || pass.owed_length != rowLength || pass.owed.size() != 8 * stride) {
        pass.owed.assign(8 * stride, 0);
        pass.owed_length = rowLength;
    }
    // A span's end steps rows apart from its start: the step down then never reads back what the
    // step up has just written a few columns over, which would wait for that write.
    auto owed = [&](int row) { return pass.owed.data() + static_cast<size_t>(row & 3) * stride + kMargin; };
    auto owedDown = [&](int row) { return owed(row) + 4 * stride; };
    auto pay = [&](int row) { PayRow(owed(row), owedDown(row), rows[row], rowLength); };
    // Distance from the group's slot s (0..3) to rows r .. r + 3; -1: no contribution.
    static const int kDistance[4][4] = {{4, 0, 4, -1}, {5, 1, 3, 7}, {6, 2, 2, 6}, {7, 3, 1, 5}};
    for (;;) {
        const int r = pass.row;
        // The group's slots: the shell line each consumes (-1 for a skip), up to the last line.
        int slotLine[4] = {-1, -1, -1, -1};
        bool done = false;
        for (int s = 0; s < 4 && !done; s++) {
            if (skip > 0) {
                skip--;
                continue;
            }
            if (pass.line >= shell.line_count) {
                done = true;
                break;
            }
            slotLine[s] = pass.line++;
            done = pass.line >= shell.line_count;
        }
        // Each line steps the rows it reaches at every edge of its spans; row r is then complete.
        for (int s = 0; s < 4; s++) {
            if (slotLine[s] < 0)
                continue;
            const XSHELL::Line& line = shell.GetLine(slotLine[s]);
            if (!line.first)
                continue;
            uint16_t* target[4];
            uint16_t* targetDown[4];
            const uint16_t(*steps[4])[8];
            int n = 0;
            for (int k = 0; k < 4 && r + k < rowCount; k++) {
                const int d = kDistance[s][k];
                if (d < 0)
                    continue;
                target[n] = owed(r + k);
                targetDown[n] = owedDown(r + k);
                steps[n] = g_kernel.steps[7 - d];
                n++;
            }
            for (const XSHELL::Node* p = line.first; p && p->next; p = p->next->next) {
                // Covered sub-pixels a .. b - 1.
                const int64_t a = int64_t(translate.x) + (p->x >> 14);
                const int64_t b = int64_t(translate.x) + (p->next->x >> 14);
                if (b <= a)
                    continue;
                StepRows<false>(target, steps, n, rowLength, a);
                StepRows<true>(targetDown, steps, n, rowLength, b);
            }
        }
        pay(r);
        if (done) {
            for (int k = 1; k < 4 && r + k < rowCount; k++)
                pay(r + k);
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
