/*
 * Draws a source bitmap through a projective matrix into a rectangle of a destination bitmap, as a
 * state machine that does one line of work per call to Run. Setup picks the method and allocates
 * the work buffers, so it has to come before any pass. The two-pass method resamples source lines
 * into an intermediate bitmap, then resamples the columns of that bitmap into the destination; the
 * direct and scaled methods look up source pixels for each destination row. The methods share the
 * matrix, the line counter and tables of 16.16 source positions. A background step follows, and
 * the idle step delivers a clipped result and releases the work memory.
 */
#include "imaging/TRANSFORMER.h"

#include <afxapp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A double to 16.16 fixed point, held inside the range the stepping can add to without overflow.
int32_t ToFixed(double v) {
    // 1.5 becomes 98304. The limits are plus and minus 2^30, about 16384 pixels either way, so the
    // difference of two results still fits an int32_t, which ResampleLine relies on when it
    // subtracts neighbouring entries.
    const double f = v * 65536.0;
    // Only a NaN differs from itself. It has to be caught here because std::clamp would pass it on
    // and converting it to an integer is undefined.
    if (!(f == f))
        return INT32_MIN / 2;
    return static_cast<int32_t>(std::clamp(f, -1073741824.0, 1073741823.0));
}

// The integer part of a double, held inside a range that indexes nothing.
int ToInt(double v) {
    // Same NaN test as in ToFixed; the large negative result is then clamped to the start of a
    // span by the callers.
    if (!(v == v))
        return INT32_MIN / 2;
    return static_cast<int>(std::clamp(v, -1073741824.0, 1073741823.0));
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Four-term dot product with one side in 16.16, giving a result in the scale of the other side.
// The sum is kept in 64 bits because a single product can already exceed 32; the shift rounds
// down, so -1 in the sum gives -1, not 0.
int dot4_16(const int* a, const int* b) {
    int64_t s = static_cast<int64_t>(a[0]) * b[0] + static_cast<int64_t>(a[1]) * b[1] +
                static_cast<int64_t>(a[2]) * b[2] + static_cast<int64_t>(a[3]) * b[3];
    return static_cast<int>(s >> 16);
}

int TransformerStub() { return 0; }

TRANSFORMER::TRANSFORMER() = default;

TRANSFORMER::TRANSFORMER(FBUF* src, FBUF* dst, const D4MATRIX* m, int run_now, int mode_,
                         const RECT* clip, const RGBA* bg, int wait_cursor) {
    source = src;
    destination = dst;
    // Without a matrix the member keeps whatever default it was constructed with.
    if (m)
        matrix = *m;
    state = kSetup;
    mode = mode_;
    if (dst) {
        rect = dst->Bounds();
        // A clip that misses the destination leaves an empty rect, which Setup turns into a run
        // that draws nothing.
        if (clip && !IntersectRect(&rect, &rect, clip))
            rect = RECT{0, 0, 0, 0};
    }
    background = bg ? *bg : rgba_clear;
    if (run_now)
        Finish(wait_cursor);
}

TRANSFORMER::~TRANSFORMER() { Clear(); }

// Drives Run until it reports the end, so the copy-back and the release of work memory have
// happened on return. The wait cursor is set at most once, and only after a step has left the
// machine in one of the pass states.
void TRANSFORMER::Finish(int wait_cursor) {
    HCURSOR old = nullptr;
    bool shown = false;
    while (Run()) {
        if (!shown && wait_cursor && state >= kRowPass && state <= kDirect) {
            old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
            shown = true;
        }
    }
    if (shown)
        SetCursor(old);
}

// Drops the bitmaps and rewinds the machine. The failed flag is not touched, so a failed
// allocation can still be seen after the run has ended.
void TRANSFORMER::Reset() {
    source = nullptr;
    destination = nullptr;
    intermediate = nullptr;
    temp_destination = nullptr;
    final_destination = nullptr;
    for (auto*& l : levels)
        l = nullptr;
    rect = RECT{0, 0, 0, 0};
    state = kIdle;
    line = 0;
}

// Swapping with an empty vector gives the memory back, where clear() would keep the capacity. The
// levels are nulled too, because they point into lines and pyramid.
void TRANSFORMER::FreeWork() {
    intermediate = nullptr;
    temp_destination = nullptr;
    for (auto& l : lines)
        std::vector<int16_t>().swap(l);
    std::vector<int32_t>().swap(table);
    std::vector<int32_t>().swap(table2);
    std::vector<int16_t>().swap(pyramid);
    for (auto*& l : levels)
        l = nullptr;
}

// ---- the forward map and its inverses ----------------------------------------------------------------

double TRANSFORMER::ForwardX(double x, double y) const {
    // Points are row vectors [x y 0 1], so the matrix row for z plays no part. The divisor can be
    // zero; the result is then infinite or NaN, and the span code tests for that with isfinite.
    const D4MATRIX& m = matrix;
    return (x * m.m00 + y * m.m10 + m.m30) / (x * m.m03 + y * m.m13 + m.m33);
}

double TRANSFORMER::ForwardY(double x, double y) const {
    const D4MATRIX& m = matrix;
    return (x * m.m01 + y * m.m11 + m.m31) / (x * m.m03 + y * m.m13 + m.m33);
}

// Solves ForwardX(x, y) = X for x with y held fixed. With m00 = 2, m30 = 10, m33 = 1 and the rest
// zero, X = 30 gives (10 - 30) / (0 - 2) = 10, and 10 * 2 + 10 is 30 again.
double TRANSFORMER::SourceXForX(double X, double y) const {
    const D4MATRIX& m = matrix;
    return (y * m.m10 + m.m30 - X * (y * m.m13 + m.m33)) / (X * m.m03 - m.m00);
}

// The same equation solved for y with x held fixed, as the transposed passes need it.
double TRANSFORMER::SourceYForX(double X, double x) const {
    const D4MATRIX& m = matrix;
    return (x * m.m00 + m.m30 - X * (x * m.m03 + m.m33)) / (X * m.m13 - m.m10);
}

// ---- set-up ------------------------------------------------------------------------------------------

int TRANSFORMER::ChooseState(int flag) {
    const D4MATRIX& m = matrix;
    // True when the off-diagonal terms dominate, as in a quarter turn. There m00 is 0 and the
    // plain row pass would divide by zero, so source columns are resampled first instead of rows.
    const int order = std::min(std::fabs(m.m00), std::fabs(m.m11)) < std::min(std::fabs(m.m01), std::fabs(m.m10));
    const bool rotated = m.m01 != 0 || m.m10 != 0;
    int md = mode == 4 ? 1 : mode;
    // Mode 4 is handled as mode 1; a nonzero flag makes that lasting, so DirectRow later sees the
    // replaced value.
    if (flag)
        mode = md;
    if (md == 2 || md == 3)
        return order ? kTransposedRowPass : kRowPass;
    if (md == 0 && !rotated)
        return kScaledCopy;
    return kDirect;
}

void TRANSFORMER::AllocateLines(int count) {
    for (int i = 0; i < count; i++)
        lines[i].assign(static_cast<size_t>(length) + 1, 0);
}

void TRANSFORMER::Setup() {
    if (!source || !destination || !source->HasPixels() || !destination->HasPixels() ||
        rect.right <= rect.left || rect.bottom <= rect.top) {
        state = kIdle;
        return;
    }
    if ((mode == 2 || mode == 3) && !SameRect(rect, destination->Bounds())) {
        // The two passes fill the destination's full width and height, so a run limited to part of
        // it draws into a buffer the size of rect. The idle step of Run copies that buffer to
        // final_rect.
        temp_destination = new FBUF(rect.right - rect.left, rect.bottom - rect.top);
        if (!temp_destination->HasPixels()) {
            failed = 1;
            state = kIdle;
            return;
        }
        final_destination = destination;
        final_rect = rect;
        destination = temp_destination;
        matrix.m30 -= rect.left;
        matrix.m31 -= rect.top;
        rect = destination->Bounds();
    }
    state = ChooseState(1);
    // The longest side of either bitmap, so the same lines and tables serve both passes, whichever
    // direction they run in.
    length = std::max({source->Width(), source->Height(), destination->Width(), destination->Height()});
    if (state == kRowPass || state == kTransposedRowPass) {
        // The intermediate bitmap is already as wide as the destination but still has one row per
        // source line: per source row normally, per source column when transposed.
        const int h = state == kRowPass ? source->Height() : source->Width();
        intermediate = new FBUF(destination->Width(), h);
        if (!intermediate->HasPixels()) {
            failed = 1;
            state = kIdle;
            return;
        }
        AllocateLines(8);
        // Each halving leaves at most half the line plus one sample.
        pyramid.assign(static_cast<size_t>(length) + 16, 0);
    } else {
        table2.assign(static_cast<size_t>(length) + 1, 0);
    }
    // One entry more than the longest line, because ResampleLine takes the step of entry i from
    // entry i + 1.
    table.assign(static_cast<size_t>(length) + 1, 0);
    line = 0;
}

// ---- the steps ---------------------------------------------------------------------------------------

int TRANSFORMER::Run() {
    // A pass works one line a step; when it has no more lines the next state starts at line 0.
    const auto step = [this](int more, int next) {
        // The call on which a pass reports no more lines draws nothing and only moves to the next
        // state; it still returns 1, so the caller keeps going.
        if (more) {
            line++;
        } else {
            line = 0;
            state = next;
        }
        return 1;
    };
    switch (state) {
    case kSetup:
        Setup();
        return 1;
    case kRowPass:
        return step(RowPass(line), kColumnPass);
    case kTransposedRowPass:
        return step(TransposedRowPass(line), kTransposedColumnPass);
    case kColumnPass:
        return step(ColumnPass(line), kBackground);
    case kTransposedColumnPass:
        return step(TransposedColumnPass(line), kBackground);
    case kDirect:
        return step(DirectRow(line), kBackground);
    case kScaledCopy:
        return step(ScaledRow(line), kBackground);
    case kBackground:
        // In a clipped two-pass run destination is still the temporary buffer, so the background
        // is in place before the copy back.
        ApplyBackground();
        state = kIdle;
        return 1;
    default:
        // Both pointers are set only by a clipped two-pass run. Reset clears them below, so a
        // further call to Run copies nothing and returns 0 again.
        if (temp_destination && final_destination) {
            POINT origin{0, 0};
            final_destination->CopyFrom(temp_destination, &final_rect, &origin);
        }
        FreeWork();
        Reset();
        return 0;
    }
}

void TRANSFORMER::ApplyBackground() {
    if (background.Value() == rgba_clear.Value() || !destination || !destination->HasPixels())
        return;
    for (int y = 0; y < destination->Height(); y++) {
        auto* p = reinterpret_cast<uint32_t*>(destination->Row(y));
        for (int x = 0; x < destination->Width(); x++) {
            // Each pixel is composited over the background and written back in place, so a second
            // application would blend the result again.
            RGBA c = RGBA::FromValue(p[x]);
            c.Over(background);
            p[x] = c.Value();
        }
    }
}

// ---- the two-pass resizer ----------------------------------------------------------------------------

void TRANSFORMER::MakeMap(int32_t* t, int n, int offset, double numerator, double numerator_step,
                          double denominator, double denominator_step) {
    // Fills n + 1 entries, t[0] to t[n], with numerator / denominator in 16.16, both advancing by
    // their steps per entry.
    const int32_t base = offset * 65536;
    // A changing denominator means perspective: the positions are not evenly spaced, so each entry
    // needs its own division. A zero denominator gives a position clamped far to the right.
    if (denominator_step != 0) {
        for (int i = 0; i <= n; i++) {
            const double q = denominator != 0 ? numerator / denominator : 1e9;
            t[i] = base + ToFixed(q);
            numerator += numerator_step;
            denominator += denominator_step;
        }
        return;
    }
    if (denominator == 0) {
        // No entry has a position here, so all of them point far left of the line and read as
        // border.
        std::fill(t, t + n + 1, ToFixed(-1e9));
        return;
    }
    const int64_t first = base + static_cast<int64_t>(ToFixed(numerator / denominator));
    // With a constant denominator the positions are evenly spaced and one division is enough. The
    // step is truncated: at one third of a pixel it is 21845 instead of 21845.33, about 0.015
    // pixel short after 3000 entries. The 64-bit sum and the clamp keep long lines from
    // overflowing.
    const int64_t step = ToFixed(numerator_step / denominator);
    for (int i = 0; i <= n; i++)
        t[i] = static_cast<int32_t>(std::clamp<int64_t>(first + step * i, INT32_MIN / 2, INT32_MAX / 2));
}

// Halves a line into m samples, with out[k] centred on s[2k] away from the ends. It needs m of at
// least 3 and input of 2m - 1 or 2m samples; nothing past s[2m - 2] is read.
void TRANSFORMER::HalveLine(const int16_t* s, int16_t* out, int m) {
    out[0] = static_cast<int16_t>((s[0] + s[1] + 1) >> 1);
    out[1] = static_cast<int16_t>((s[1] + 2 * s[2] + s[3] + 2) >> 2);
    int k = 2;
    for (; k <= m - 3; k++) {
        // The weights add up to 32, so a flat line of 100 stays 100. The negative outer taps keep
        // edges crisper but can push a result outside the input's range, which signed 16-bit
        // samples can hold.
        const int v = 12 * s[2 * k] + 10 * (s[2 * k - 1] + s[2 * k + 1]) + 4 * (s[2 * k - 2] + s[2 * k + 2]) -
                      4 * (s[2 * k - 4] + (2 * k + 4 <= 2 * m - 2 ? s[2 * k + 4] : s[2 * m - 2]));
        out[k] = static_cast<int16_t>(v / 32);
    }
    k = m - 2;
    out[m - 2] = static_cast<int16_t>((s[2 * k - 1] + 2 * s[2 * k] + s[2 * k + 1] + 2) >> 2);
    out[m - 1] = static_cast<int16_t>((s[2 * k + 1] + s[2 * k + 2] + 1) >> 1);
}

// Level 0 is the caller's line itself, not a copy. A line of 100 gives levels of 50, 25, 13, 7 and
// 4 samples; halving stops there, and the remaining entries repeat the last level so that each
// index up to 8 can be read.
void TRANSFORMER::BuildPyramid(const int16_t* input, int input_length) {
    levels[0] = input;
    level_length[0] = input_length;
    int16_t* free = pyramid.data();
    for (int k = 1; k <= 8; k++) {
        const int m = (level_length[k - 1] + 1) / 2;
        if (m > 2 && free + m <= pyramid.data() + pyramid.size()) {
            HalveLine(levels[k - 1], free, m);
            levels[k] = free;
            level_length[k] = m;
            free += m;
        } else {
            levels[k] = levels[k - 1];
            level_length[k] = level_length[k - 1];
        }
    }
}

void TRANSFORMER::ResampleLine(const int32_t* t, const int16_t* input, int input_length, int16_t* output,
                               int n, int border) {
    if (n <= 0 || input_length <= 0)
        return;
    // A step above 65536 means more than one source pixel per output pixel. Checking both ends is
    // enough: the steps are even without perspective, and with it they grow towards one end while
    // the denominator keeps its sign.
    const bool shrink = std::abs(t[1] - t[0]) > 65536 || std::abs(t[n] - t[n - 1]) > 65536;
    if (shrink && !pyramid.empty()) {
        BuildPyramid(input, input_length);
    } else {
        levels[0] = input;
        level_length[0] = input_length;
    }
    auto read = [&](int level, int32_t position) {
        const int16_t* s = levels[level];
        const int last = level_length[level] - 1;
        // Each level halves the coordinates, so the shift turns a level 0 position into one for
        // this level.
        const int32_t p = position >> level;
        const int j = p >> 16;
        // A 15-bit fraction, one bit less than available, so that its product with a 16-bit
        // difference stays within an int.
        const int f = (p >> 1) & 0x7FFF;
        // Each neighbour is replaced by the border separately, so the picture's edge fades into
        // the border over one sample instead of breaking off.
        const int a = j < 0 || j > last ? border : s[j];
        const int b = j + 1 < 0 || j + 1 > last ? border : s[j + 1];
        return a + ((f * (b - a)) >> 15);
    };
    int level = 0;
    for (int i = 0; i < n; i++) {
        int weight = 0;
        if (shrink && !pyramid.empty()) {
            // Picks the level at which the step lies between one and two samples, and blends
            // towards the next level by the excess. A step of 3 pixels is 196608: level 1 makes it
            // 98304, and the weight 16384 is halfway to level 2. The level carries over from entry
            // to entry, since neighbouring steps are usually close.
            int g = static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(t[i + 1]) - t[i]), INT32_MAX)) >> level;
            while (g >= 131072 && level < 7) {
                level++;
                g >>= 1;
            }
            while (g < 65536 && level > 0) {
                level--;
                g <<= 1;
            }
            // When enlarging, or past the coarsest usable level, a single level is read without
            // blending.
            if ((level == 7 && g >= 131072) || (level == 0 && g < 65536))
                weight = 0;
            else
                weight = (g - 65536) >> 1;
        }
        int v = read(level, t[i]);
        if (weight) {
            const int up = read(level + 1, t[i]);
            v += (weight * (up - v)) >> 15;
        }
        output[i] = static_cast<int16_t>(v);
        last_level = level;
        last_weight = weight;
    }
}

void TRANSFORMER::FirstPassSpan(int ln, int input_length, double num0, double num_step, double den0,
                                double den_step, bool transposed) {
    // The line's ends in the destination (the inverse of the map, evaluated at X, gives x).
    const double e0 = transposed ? ForwardX(ln, 0) : ForwardX(0, ln);
    // The two ends of the source line, mapped forward, bound the columns it can reach, so only
    // those are resampled.
    const double e1 = transposed ? ForwardX(ln, input_length) : ForwardX(input_length, ln);
    const int width = intermediate->Width();
    int d0 = 0, d1 = 0;
    if (std::isfinite(e0) && std::isfinite(e1)) {
        // The four extra pixels on each side cover the truncation in ToInt and the faded edge; the
        // clamp keeps the span within the bitmap.
        d0 = std::clamp(ToInt(std::min(e0, e1)) - 4, 0, width);
        d1 = std::clamp(ToInt(std::max(e0, e1)) + 4, 0, width);
    } else {
        d0 = 0;
        d1 = width;
    }
    int16_t* r = lines[0].data();
    int16_t* g = lines[1].data();
    int16_t* b = lines[2].data();
    int16_t* a = lines[3].data();
    if (transposed)
        source->GetColumn16(ln, 0, input_length, r, g, b, a);
    else
        source->GetRow16(ln, 0, input_length, r, g, b, a);
    const int n = d1 - d0;
    if (n > 0) {
        // The map starts at column d0, and the output pointers are moved by d0 as well, so index
        // and destination column agree.
        MakeMap(table.data(), n, 0, num0 + num_step * d0, num_step, den0 + den_step * d0, den_step);
        for (int c = 0; c < 4; c++)
            ResampleLine(table.data(), lines[c].data(), input_length, lines[4 + c].data() + d0, n, 0);
    }
    intermediate->PutRow16(ln, d0, d1, 0, width, lines[4].data(), lines[5].data(), lines[6].data(),
                           lines[7].data());
}

int TRANSFORMER::RowPass(int y) {
    if (y >= intermediate->Height())
        return 0;
    const D4MATRIX& m = matrix;
    // x(X) = (y m10 + m30 - X (y m13 + m33)) / (X m03 - m00)
    FirstPassSpan(y, source->Width(), y * m.m10 + m.m30, -(y * m.m13 + m.m33), -m.m00, m.m03, false);
    return 1;
}

int TRANSFORMER::TransposedRowPass(int x) {
    if (x >= intermediate->Height())
        return 0;
    const D4MATRIX& m = matrix;
    // y(X) = (x m00 + m30 - X (x m03 + m33)) / (X m13 - m10)
    FirstPassSpan(x, source->Height(), x * m.m00 + m.m30, -(x * m.m03 + m.m33), -m.m10, m.m13, true);
    return 1;
}

bool TRANSFORMER::ColumnCoefficients(int X, bool transposed, double* p, double* q, double* r, double* s) const {
    const D4MATRIX& m = matrix;
    // With X fixed, the source x is linear in y. Putting that into the forward map leaves Y = (p t
    // + q) / (r t + s), with t the position along the intermediate column. A plain scale by 2 with
    // m31 = 5 and m33 = 1 gives p = 2, q = 5, r = 0, s = 1, so Y = 2t + 5.
    if (!transposed) {
        // Along intermediate column X the source x is a y + b; the destination y follows from it.
        const double D = X * m.m03 - m.m00;
        if (D == 0)
            return false;
        const double a = (m.m10 - X * m.m13) / D, b = (m.m30 - X * m.m33) / D;
        *p = a * m.m01 + m.m11;
        *q = b * m.m01 + m.m31;
        *r = a * m.m03 + m.m13;
        *s = b * m.m03 + m.m33;
        return true;
    }
    // Along intermediate column X the source y is c x + d.
    const double E = X * m.m13 - m.m10;
    if (E == 0)
        return false;
    const double c = (m.m00 - X * m.m03) / E, d = (m.m30 - X * m.m33) / E;
    *p = m.m01 + c * m.m11;
    *q = d * m.m11 + m.m31;
    *r = m.m03 + c * m.m13;
    *s = d * m.m13 + m.m33;
    return true;
}

namespace {
double EndOf(double p, double q, double r, double s, double t) { return (p * t + q) / (r * t + s); }
// The inverse of EndOf for the same coefficients: with 2, 5, 0, 1 and Y = 25 it gives (5 - 25) /
// (0 - 2) = 10.
double SourceOf(double p, double q, double r, double s, double Y) { return (q - s * Y) / (r * Y - p); }
}  // namespace

// The 0 for an unsolvable column looks like a real coordinate, so SecondPass checks the
// coefficients itself before asking for the ends.
double TRANSFORMER::ColumnEndY(int X, double y) const {
    double p, q, r, s;
    return ColumnCoefficients(X, false, &p, &q, &r, &s) ? EndOf(p, q, r, s, y) : 0;
}

double TRANSFORMER::ColumnSourceY(int X, double Y) const {
    double p, q, r, s;
    return ColumnCoefficients(X, false, &p, &q, &r, &s) ? SourceOf(p, q, r, s, Y) : 0;
}

double TRANSFORMER::TransposedEndY(int X, double x) const {
    double p, q, r, s;
    return ColumnCoefficients(X, true, &p, &q, &r, &s) ? EndOf(p, q, r, s, x) : 0;
}

double TRANSFORMER::TransposedSourceX(int X, double Y) const {
    double p, q, r, s;
    return ColumnCoefficients(X, true, &p, &q, &r, &s) ? SourceOf(p, q, r, s, Y) : 0;
}

// Resamples one intermediate column into the same destination column. It reads all rows of the
// intermediate bitmap, so the first pass must have finished.
void TRANSFORMER::SecondPass(int X, int input_length, bool transposed) {
    const int height = destination->Height();
    double p, q, r, s;
    if (!ColumnCoefficients(X, transposed, &p, &q, &r, &s)) {
        destination->PutColumn16(X, 0, 0, 0, height, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    const double e0 = transposed ? TransposedEndY(X, 0) : ColumnEndY(X, 0);
    const double e1 = transposed ? TransposedEndY(X, input_length) : ColumnEndY(X, input_length);
    int d0 = 0, d1 = 0;
    if (std::isfinite(e0) && std::isfinite(e1)) {
        d0 = std::clamp(ToInt(std::min(e0, e1)) - 4, 0, height);
        d1 = std::clamp(ToInt(std::max(e0, e1)) + 4, 0, height);
    } else {
        d1 = height;
    }
    intermediate->GetColumn16(X, 0, input_length, lines[0].data(), lines[1].data(), lines[2].data(),
                              lines[3].data());
    const int n = d1 - d0;
    if (n > 0) {
        // The source position of destination y d0 + i, stepped: (q - s Y) / (r Y - p).
        MakeMap(table.data(), n, 0, q - s * d0, -s, r * d0 - p, r);
        for (int c = 0; c < 4; c++)
            ResampleLine(table.data(), lines[c].data(), input_length, lines[4 + c].data() + d0, n, 0);
    }
    destination->PutColumn16(X, d0, d1, 0, height, lines[4].data(), lines[5].data(), lines[6].data(),
                             lines[7].data());
}

int TRANSFORMER::ColumnPass(int X) {
    if (X >= destination->Width())
        return 0;
    SecondPass(X, source->Height(), false);
    return 1;
}

int TRANSFORMER::TransposedColumnPass(int X) {
    if (X >= destination->Width())
        return 0;
    SecondPass(X, source->Width(), true);
    return 1;
}

// ---- the direct method and the scaled copy ------------------------------------------------------------

int TRANSFORMER::DirectRow(int row) {
    // Rows are counted from the top of rect, and drawing stays inside rect, which is why the
    // direct method needs no temporary buffer for a clip.
    const int Y = rect.top + row;
    if (Y >= rect.bottom)
        return 0;
    // The inverse of the plane's homogeneous map [x y 1] -> [X Y W].
    const D4MATRIX& m = matrix;
    const double a[3][3] = {{m.m00, m.m01, m.m03}, {m.m10, m.m11, m.m13}, {m.m30, m.m31, m.m33}};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    const int n = rect.right - rect.left;
    // A matrix that flattens the plane has no inverse, so the row is cleared and the pass goes on.
    if (det == 0 || !std::isfinite(det)) {
        RECT span{rect.left, Y, rect.right, Y + 1};
        destination->Fill(0, &span);
        return 1;
    }
    double inv[3][3];
    inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    // [X Y 1] times the inverse gives [x y 1] up to a common factor. One pixel to the right adds
    // the inverse's first row, so only the two divisions by w remain per pixel.
    double X = rect.left;
    double nx = X * inv[0][0] + Y * inv[1][0] + inv[2][0];
    double ny = X * inv[0][1] + Y * inv[1][1] + inv[2][1];
    double w = X * inv[0][2] + Y * inv[1][2] + inv[2][2];
    for (int i = 0; i < n; i++) {
        if (w != 0) {
            table[static_cast<size_t>(i)] = ToFixed(nx / w);
            table2[static_cast<size_t>(i)] = ToFixed(ny / w);
        } else {
            // Shifted down by 16 this is -16384, which both span methods treat as outside the
            // source.
            table[static_cast<size_t>(i)] = table2[static_cast<size_t>(i)] = INT32_MIN / 2;
        }
        nx += inv[0][0];
        ny += inv[0][1];
        w += inv[0][2];
    }
    if (mode == 0)
        NearestSpan(Y, n);
    else
        BilinearSpan(Y, n);
    return 1;
}

void TRANSFORMER::NearestSpan(int Y, int n) {
    auto* out = reinterpret_cast<uint32_t*>(destination->Pixel(rect.left, Y));
    const int w = source->Width(), h = source->Height();
    for (int i = 0; i < n; i++) {
        // The shift rounds down, so -0.5 gives -1 and counts as outside; truncation would have
        // repeated column 0.
        const int x = table[static_cast<size_t>(i)] >> 16, y = table2[static_cast<size_t>(i)] >> 16;
        out[i] = x < 0 || y < 0 || x >= w || y >= h
                     ? 0
                     : reinterpret_cast<const uint32_t*>(source->Row(y))[x];
    }
}

void TRANSFORMER::BilinearSpan(int Y, int n) {
    uint8_t* out = destination->Pixel(rect.left, Y);
    const int w = source->Width(), h = source->Height();
    for (int i = 0; i < n; i++, out += 4) {
        const int32_t px = table[static_cast<size_t>(i)], py = table2[static_cast<size_t>(i)];
        const int x = px >> 16, y = py >> 16;
        if (x < 0 || y < 0 || x >= w || y >= h) {
            std::memset(out, 0, 4);
            continue;
        }
        const int fx = (px >> 8) & 255, fy = (py >> 8) & 255;
        // The right neighbour of the last column, and the row below the last row, repeat it.
        const int x1 = std::min(x + 1, w - 1), y1 = std::min(y + 1, h - 1);
        const uint8_t* p00 = source->Pixel(x, y);
        const uint8_t* p10 = source->Pixel(x1, y);
        const uint8_t* p01 = source->Pixel(x, y1);
        const uint8_t* p11 = source->Pixel(x1, y1);
        // The four weights add up to 65536, so the sum shifted by 16 cannot exceed 255. With fx =
        // 64 and fy = 0, values 100 and 200 give 125.
        const int w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
        for (int c = 0; c < 4; c++)
            out[c] = static_cast<uint8_t>((p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11) >> 16);
    }
}

int TRANSFORMER::ScaledRow(int row) {
    const int Y = rect.top + row;
    if (Y >= rect.bottom)
        return 0;
    const D4MATRIX& m = matrix;
    const int n = rect.right - rect.left;
    auto* out = reinterpret_cast<uint32_t*>(destination->Pixel(rect.left, Y));
    // Samples at the centre of the destination row: with m11 = 2 and m31 = 0, row 5 gives 2.75 and
    // so source row 2. A zero m11 makes this infinite or NaN, which the test below turns into a
    // cleared row.
    const double sy = (Y + 0.5 - m.m31) / m.m11;
    // The integer part: a row just above the picture, at (-1, 0), repeats row 0.
    if (m.m11 == 0 || m.m00 == 0 || !std::isfinite(sy) || sy <= -1 || sy >= source->Height()) {
        std::fill(out, out + n, 0u);
        return 1;
    }
    const int y = static_cast<int>(sy);
    const auto* in = reinterpret_cast<const uint32_t*>(source->Row(y));
    const int64_t x0 = ToFixed((rect.left - m.m30) / m.m00);
    const int64_t step = ToFixed(1.0 / m.m00);
    const int w = source->Width();
    const int64_t last = x0 + step * (n - 1);
    // The positions are evenly spaced, so if the first and last lie inside the source row all
    // between them do, also for a mirrored picture with a negative step. The copy can then skip
    // the test per pixel.
    if ((x0 >> 16) >= 0 && (x0 >> 16) < w && (last >> 16) >= 0 && (last >> 16) < w) {
        int64_t x = x0;
        for (int i = 0; i < n; i++, x += step)
            out[i] = in[x >> 16];
    } else {
        int64_t x = x0;
        for (int i = 0; i < n; i++, x += step) {
            const int64_t j = x >> 16;
            out[i] = j >= 0 && j < w ? in[j] : 0;
        }
    }
    return 1;
}
