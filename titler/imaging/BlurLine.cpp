#include "imaging/BlurLine.h"

#include <algorithm>
#include <vector>

namespace {

// The filter's output into out; the rings are sized from n, so any length and any line length
// are safe (a line shorter than the box just sees its end values repeated).
void Filter(const int16_t* line, int count, int n, int32_t* out) {
    thread_local std::vector<int64_t> ring1, ring2;
    ring1.assign(static_cast<size_t>(n), 0);
    ring2.assign(static_cast<size_t>(n), 0);
    const int64_t nn = static_cast<int64_t>(n) * n;
    // Padded index i reads line[clamp(i - (n - 1))]; output j is complete at padded index
    // j + 2n - 2.
    const int total = count + 2 * n - 2;
    int64_t s1 = 0, s2 = 0;
    const int first = line[0], last = line[count - 1];
    for (int i = 0; i < total; i++) {
        const int src = i - (n - 1);
        const int v = src <= 0 ? first : src >= count ? last : line[src];
        const size_t slot = static_cast<size_t>(i % n);
        s1 += v - ring1[slot];
        ring1[slot] = v;
        s2 += s1 - ring2[slot];
        ring2[slot] = s1;
        const int j = i - (2 * n - 2);
        if (j >= 0)
            out[j] = static_cast<int32_t>(s2 / nn);
    }
}

}  // namespace

void BoxOfBoxLine(int16_t* line, int count, int n) {
    if (n <= 1 || count <= 0)
        return;
    thread_local std::vector<int32_t> out;
    out.resize(static_cast<size_t>(count));
    Filter(line, count, n, out.data());
    for (int j = 0; j < count; j++)
        line[j] = static_cast<int16_t>(out[static_cast<size_t>(j)]);
}

void BlurLine(int16_t* line, int count, int32_t length) {
    const int n = length >> 16;
    const int f = length & 0xFFFF;
    if (count <= 0 || length <= 0)
        return;
    thread_local std::vector<int32_t> a, b;
    a.resize(static_cast<size_t>(count));
    if (n <= 1) {
        for (int j = 0; j < count; j++)
            a[static_cast<size_t>(j)] = line[j];
    } else {
        Filter(line, count, n, a.data());
    }
    if (f & 0xFFFE) {
        b.resize(static_cast<size_t>(count));
        Filter(line, count, n + 1, b.data());
        const int w = f >> 1;
        for (size_t j = 0; j < static_cast<size_t>(count); j++)
            if (a[j] != b[j])
                a[j] += (w * (b[j] - a[j])) >> 15;
    }
    for (int j = 0; j < count; j++)
        line[j] = static_cast<int16_t>(a[static_cast<size_t>(j)]);
}
