// The resampling filter: a shell at four units per device pixel into 16-bit coverage at device
// resolution, each pixel the weighted sum of the 15 x 15 shell units around its centre. Output
// column c and row r are centred on sub-pixel 4 (c - 1) and shell line 4 (r - 1) after the
// translate. Full coverage is the kernel's integer total. The work goes one group of four shell
// lines after another, so that a caller can stop between slices.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/XSHELL.h"

// Kernel types (1 box, 2 tent, 3 gauss, 4 nice2; 5 to 8 their narrow twins, built alike) and the
// filter choices (0 hard, 1 medium, 2 soft, 3 very soft, 4 custom).
enum { FILTER_HARD = 0, FILTER_MEDIUM, FILTER_SOFT, FILTER_VERY_SOFT, FILTER_CUSTOM };

struct FILTER_KERNEL {
    int type = 0;
    int taps = 0;
    int scale = -1;
    double weight[8][8] = {};  // the quarter w[j][k], distances 7 - j and 7 - k
    double total = 0;
    int quarter[8][8] = {};    // the integer quarter
    int full = 0;              // the integer total: full coverage
    int rows[8][8] = {};       // R_r = quarter[r][0..7]
    int sums[8][256] = {};     // S_r[p]: R_r over the set bits of p
    // Running sums over the 15 window bits of each table (bit j: distance 7 - j, then j - 7):
    // P[j] holds the weights of bits 0 .. j - 1, so a run of bits lo .. hi weighs P[hi + 1] - P[lo].
    int sums_prefix[8][16] = {};
    // The column steps of a window edge: an edge at sub-pixel 4 c + q raises the running sum of
    // table r by steps[r][q][i] at column c + i (i = 0 .. 4; lanes 5 .. 7 are 0).
    uint16_t steps[8][4][8] = {};
    uint8_t reverse7[128] = {};
    int builds = 0;            // how many times a kernel was built
};

// The progress of one filtering pass: the output row of the next group and the next shell line,
// and what the lines filtered so far still owe the three rows below the next group's first row:
// per row, the steps of its coverage from column to column, added up when the row is finished.
struct FILTER_PASS {
    int row = 0;
    int line = 0;
    std::vector<uint16_t> owed;  // four rows of steps up, then four down, by row index mod 4
    int owed_length = 0;         // the row length the steps were made for
};

double GaussianWeight(double x, double s);
double TentWeight(double x, double s);

// The process-wide kernel.
const FILTER_KERNEL& GetFilterKernel();
void BuildFilterKernel(int type, int taps, int scale);
// The (type, scale) of a filter choice; custom takes the given ones.
void FilterChoiceKernel(int choice, int customType, int customScale, int& type, int& scale);

// One slice: 1 when the shell is fully filtered, 0 when another call must follow. Rows and
// columns past the given row count and row length receive nothing. A slice completes the row of
// its group; the three rows below it are completed by the slices that follow (all of them by the
// last), their share so far held in the pass.
int Filter_15Tap(const XSHELL& shell, POINT translate, uint16_t** rows, int rowCount, int rowLength, FILTER_PASS& pass);
// One shell line into one or two output rows (rowB may be null), each through its sum table.
void add_line_15tap(const XSHELL::Line& line, int xTranslate, uint16_t* rowA, const int* tableA, uint16_t* rowB,
                    const int* tableB, int rowLength);
// The filter choice mapped to a kernel (rebuilt when it differs from the last), then one slice.
int FilterGlyph(const XSHELL& shell, uint16_t** rows, int rowCount, int rowLength, POINT translate, int choice,
                int customType, int customScale, FILTER_PASS& pass);
