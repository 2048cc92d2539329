// TRANSFORMER: warps one frame buffer into another through a 4x4 matrix (row vectors, perspective
// terms included), one row or column per step so that a caller can run it at once or from idle
// slices. Depending on the mode and the matrix it takes a two-pass separable resampler with a
// pyramid of halved lines for shrinking, a direct inverse mapping (nearest or bilinear), or a plain
// scaled copy.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/RGBA.h"
#include "lang/KPTR.h"

// (a b + c d + e f + g h) >> 16 over four pairs.
int dot4_16(const int* a, const int* b);
int TransformerStub();

class TRANSFORMER {
public:
    // Modes: 0 nearest (a scaled copy when the matrix has no rotation), 1 bilinear, 2 and 3 the
    // two-pass resizer, 4 is taken as 1.
    enum State { kSetup = 0, kRowPass = 1, kColumnPass = 2, kTransposedRowPass = 3,
                 kTransposedColumnPass = 4, kDirect = 5, kScaledCopy = 6, kBackground = 8, kIdle = 9 };

    TRANSFORMER();
    TRANSFORMER(FBUF* source, FBUF* destination, const D4MATRIX* m, int run_now, int mode,
                const RECT* clip = nullptr, const RGBA* background = nullptr, int wait_cursor = 0);
    virtual ~TRANSFORMER();
    TRANSFORMER(const TRANSFORMER&) = delete;
    TRANSFORMER& operator=(const TRANSFORMER&) = delete;

    // One step; 0 when the work is finished.
    int Run();
    // Runs the remaining steps, with the wait cursor while a pass runs when asked.
    void Finish(int wait_cursor);
    void Reset();
    void FreeWork();
    void Clear() {
        FreeWork();
        Reset();
    }
    // The state the set-up chooses for the current mode and matrix (flag: also fix the mode).
    int ChooseState(int flag);
    void ApplyBackground();

    // The forward map of a source position and its inverse along one coordinate: the source x
    // that lands on destination X on source row y, and the source y for destination X in column x.
    double ForwardX(double x, double y) const;
    double ForwardY(double x, double y) const;
    double SourceXForX(double X, double y) const;
    double SourceYForX(double X, double x) const;

    // The n + 1 16.16 positions of a line: offset plus numerator / denominator, both stepped.
    static void MakeMap(int32_t* table, int n, int offset, double numerator, double numerator_step,
                        double denominator, double denominator_step);
    // Resamples input (input_length samples) into n outputs at the table's positions.
    void ResampleLine(const int32_t* table, const int16_t* input, int input_length, int16_t* output,
                      int n, int border);
    // Halves input into m samples.
    static void HalveLine(const int16_t* input, int16_t* output, int m);
    void BuildPyramid(const int16_t* input, int input_length);

    int State() const { return state; }
    // Set when the warp could not be done (a work buffer could not be made); kept after the
    // transformer finished.
    int Failed() const { return failed; }
    int Mode() const { return mode; }
    const D4MATRIX& Matrix() const { return matrix; }
    const RECT& Rect() const { return rect; }
    FBUF* TemporaryDestination() const { return temp_destination; }
    // Pyramid level and blend weight (15 bits) of the last sample ResampleLine made.
    int LastLevel() const { return last_level; }
    int LastWeight() const { return last_weight; }

private:
    void Setup();
    // First passes: source row y into intermediate row y, source column x into intermediate row x.
    int RowPass(int y);
    int TransposedRowPass(int x);
    // Second passes: intermediate column X into destination column X.
    int ColumnPass(int X);
    int TransposedColumnPass(int X);
    // Along intermediate column X the destination y is (p t + q) / (r t + s) of the source
    // coordinate t the column runs along (y, or x in the transposed order); false when the column
    // has no such map.
    bool ColumnCoefficients(int X, bool transposed, double* p, double* q, double* r, double* s) const;
    // The destination y of a column's source position, and the source position of a destination y.
    double ColumnEndY(int X, double y) const;
    double ColumnSourceY(int X, double Y) const;
    double TransposedEndY(int X, double x) const;
    double TransposedSourceX(int X, double Y) const;
    // The second pass for one column.
    void SecondPass(int X, int input_length, bool transposed);
    // The first pass for one line: the destination span of the line's map, fetched and stored by
    // the caller's row or column operations.
    void FirstPassSpan(int line, int input_length, double numerator0, double numerator_step,
                       double denominator0, double denominator_step, bool transposed);
    int DirectRow(int Y);
    int ScaledRow(int Y);
    void NearestSpan(int Y, int n);
    void BilinearSpan(int Y, int n);
    void AllocateLines(int count);

    KPTR<FBUF> source;
    KPTR<FBUF> destination;
    KPTR<FBUF> intermediate;
    D4MATRIX matrix;
    RECT rect = {0, 0, 0, 0};
    KPTR<FBUF> temp_destination;
    KPTR<FBUF> final_destination;
    RECT final_rect = {0, 0, 0, 0};
    RGBA background = rgba_clear;
    int state = kIdle;
    int line = 0;
    int failed = 0;
    int mode = 0;

    int length = 0;  // L: the largest width or height of both buffers
    std::vector<int16_t> lines[8];
    std::vector<int32_t> table;
    std::vector<int32_t> table2;
    // Level 0 is the input line; levels 1 to 8 are halved copies (or the level below again).
    const int16_t* levels[9] = {};
    int level_length[9] = {};
    std::vector<int16_t> pyramid;
    int last_level = 0;
    int last_weight = 0;
};
