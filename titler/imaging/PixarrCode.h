// The walk over one run-length coded row of a pixel array, shared by the decoders.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Walks one row's code, bounded by limit; produces width values after skipping skip. put(position,
// value, count, repeat, partial) receives runs (repeat true) and single literal values; partial
// marks the run in which the skip ended. The end code, or the end of the data, is a run of 0 to
// the end of the row.
template <class Value, class Put>
void WalkRow(const uint8_t* code, const uint8_t* limit, int skip, int width, Put put) {
    const size_t unit = sizeof(Value);
    auto read = [&](Value& v) {
        if (!code || code + unit > limit)
            return false;
        std::memcpy(&v, code, unit);
        code += unit;
        return true;
    };
    int produced = 0;
    while (produced < width) {
        Value raw = 0;
        if (!read(raw))
            break;
        const int64_t count = static_cast<std::make_signed_t<Value>>(raw);
        if (count == 0)
            break;
        const bool literal = count < 0;
        int64_t n = literal ? -count : count;
        Value value = 0;
        if (!literal && !read(value))
            break;
        bool partial = false;
        while (n > 0 && produced < width) {
            if (literal && !read(value)) {
                put(produced, Value(0), width - produced, true, false);
                return;
            }
            int64_t take = literal ? 1 : n;
            if (skip > 0) {
                const int64_t skipped = std::min<int64_t>(take, skip);
                skip -= static_cast<int>(skipped);
                n -= skipped;
                if (literal || skipped == take)
                    continue;
                take -= skipped;
                partial = true;
            }
            take = std::min<int64_t>(take, width - produced);
            put(produced, value, static_cast<int>(take), !literal, partial);
            produced += static_cast<int>(take);
            n -= take;
        }
    }
    if (produced < width)
        put(produced, Value(0), width - produced, true, false);
}

// Run-length codes n values: a last single value as (1, v); runs of equal values as counts of at
// most 127; otherwise literal groups of at most 127 that stop before a value equal to its
// successor, the row's last value joining a literal group that reaches it; then the end code
// (0, 0). count(c) and value(v) write one unit each.
template <class In, class Count, class Value>
void EncodeRun(const In* v, int n, Count count, Value value) {
    int i = 0;
    while (i < n) {
        if (i == n - 1) {
            count(1);
            value(v[i]);
            break;
        }
        if (v[i] == v[i + 1]) {
            int run = 2;
            while (i + run < n && v[i + run] == v[i])
                run++;
            const In same = v[i];
            i += run;
            while (run > 127) {
                count(127);
                value(same);
                run -= 127;
            }
            count(run);
            value(same);
            continue;
        }
        int c = 0;
        while (c < 127 && i + c < n - 1 && v[i + c] != v[i + c + 1])
            c++;
        if (c < 127 && i + c == n - 1)
            c++;
        count(-c);
        for (int k = 0; k < c; k++)
            value(v[i + k]);
        i += c;
    }
    count(0);
    value(In(0));
}
