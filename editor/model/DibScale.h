// Resamples one picture into another of a different size. The constructor does the whole job; the
// object lives for one scaling, after which the caller may ask whether it was cancelled.
#pragma once

#include <afxtempl.h>

#include "model/Dib.h"

inline namespace KAVLO_DIB_NS {

class DibScale {
public:
    // Modes: 0 nearest neighbour, 1 bilinear, 2 separable with pyramid reduction and linear
    // enlargement, 3 the same with a 4-tap enlargement kernel, 4 with an 8-tap kernel. The
    // destination already has its final size and bit count. progress gets done / total before each
    // row or column; a 0 answer cancels.
    DibScale(Dib* destination, Dib* source, int mode, int (*progress)(double) = NULL);

    BOOL IsCancelled() const { return m_bCancelled; }

    // The 8-tap kernel after normalisation: phase f (0..31) has its taps n-3 .. n+4 at f * 8.
    static const int* Kernel8();
    static const int* Kernel4();

    // One channel of n samples to m samples (exposed for tests).
    void Resample(const int* in, int n, int* out, int m);
    // The 2:1 filter: n inputs to (n + 1) / 2 outputs.
    static void Halve(const int* in, int n, int* out);

private:
    BOOL Progress();
    void Nearest(Dib& out, const Dib& in);
    void Bilinear(Dib& out, const Dib& in);
    void HorizontalPass(Dib& out, const Dib& in);
    void VerticalPass(Dib& out, const Dib& in);
    // The separable modes by rows; FALSE where an axis needs an enlargement kernel.
    BOOL Separable(Dib& out, const Dib& in);

    CArray<int, int> m_workA;
    CArray<int, int> m_workB;
    int m_nDone;
    int (*m_pfnProgress)(double);
    int m_nTotal;
    BOOL m_bCancelled;
    int m_nMode;
};

}  // inline namespace KAVLO_DIB_NS
