// The blur's line filter: a box-of-box (triangle) filter over a line of 16-bit values, computed
// with two running sums so that each sample costs the same whatever the length. Lengths are 16.16
// fixed point; a fraction blends toward the filter one longer.
#pragma once
#include <cstdint>

// Filters line[0..count-1] in place with box length n (values beyond the ends repeat the end
// values); n of 1 or less leaves the line.
void BoxOfBoxLine(int16_t* line, int count, int n);
void BlurLine(int16_t* line, int count, int32_t length);
