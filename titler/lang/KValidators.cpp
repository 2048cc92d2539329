/*
 * Checks and fills parameter values through routines that share one signature, so a parameter row
 * can point to any of them. The validators read the value through kval_int, kval_number or
 * kval_double and compare it with bounds written in their bodies, mostly by way of IntIn,
 * IntInOrNoval and RealIn. The default routines store a constant and answer 1. The one piece of
 * shared state is the spline flag, which lets the two percentage validators change an out-of-range
 * value instead of refusing it.
 */
#include "lang/KValidators.h"

#include "lang/KVAL.h"

namespace {

// Read by valid_percent_int and valid_percent_real only; any non-zero value counts as on.
int g_splineEvaluation = 0;

// Both bounds belong to the range: with -8 and 7, the values -8 and 7 pass and 8 is refused.
int IntIn(KVAL* value, int low, int high) {
    int v = kval_int(value);
    return v >= low && v <= high;
}

// The unset value is no error here (kval_int would report it).
int IntInOrNoval(KVAL* value, int low, int high) {
    int v = kval_number(value);
    return v == K_NOVAL_INT || (v >= low && v <= high);
}

// A value that does not compare as a number (NaN) is refused.
int RealIn(KVAL* value, double low, double high) {
    double v = kval_double(value);
    return v >= low && v <= high;
}

int RealDefault(KVAL* value, double d) {
    kval_set_double(d, value);
    return 1;
}

}  // namespace

// A plain flag, not a counter: after two calls with 1, a single call with 0 turns clamping off.
void set_spline_evaluation(int on) { g_splineEvaluation = on; }
int spline_evaluation() { return g_splineEvaluation; }

int valid_nonneg(KVAL* v, KPARAM*) { return kval_int(v) >= 0; }
int valid_nonneg_or_noval(KVAL* v, KPARAM*) {
    // K_NOVAL_INT is the lowest 32-bit integer, so the sign test alone would refuse it; it needs
    // its own comparison.
    int i = kval_number(v);
    return i == K_NOVAL_INT || i >= 0;
}
int valid_int_m182_181(KVAL* v, KPARAM*) { return IntIn(v, -182, 181); }
int valid_int_m180_179(KVAL* v, KPARAM*) { return IntIn(v, -180, 179); }
int valid_int_m54_54(KVAL* v, KPARAM*) { return IntIn(v, -54, 54); }
int valid_int_m32_32(KVAL* v, KPARAM*) { return IntIn(v, -32, 32); }
int valid_int_m30_m18(KVAL* v, KPARAM*) { return IntIn(v, -30, -18); }
int valid_int_m16_15(KVAL* v, KPARAM*) { return IntIn(v, -16, 15); }
int valid_int_m8_8(KVAL* v, KPARAM*) { return IntIn(v, -8, 8); }
int valid_int_m8_7(KVAL* v, KPARAM*) { return IntIn(v, -8, 7); }
int valid_int_0_3(KVAL* v, KPARAM*) { return IntIn(v, 0, 3); }
int valid_int_0_15(KVAL* v, KPARAM*) { return IntIn(v, 0, 15); }
// Accepts 44 as a single value outside the range, so 15 and 44 pass while 16 to 43 and 45 are
// refused.
int valid_chroma_gain(KVAL* v, KPARAM*) { return IntIn(v, 0, 15) || kval_int(v) == 44; }
int valid_int_0_63(KVAL* v, KPARAM*) { return IntIn(v, 0, 63); }
int valid_int_0_63_or_noval(KVAL* v, KPARAM*) { return IntInOrNoval(v, 0, 63); }
int valid_int_0_1023_or_noval(KVAL* v, KPARAM*) { return IntInOrNoval(v, 0, 1023); }
int valid_int_0_2047_or_noval(KVAL* v, KPARAM*) { return IntInOrNoval(v, 0, 2047); }
int valid_percent_int(KVAL* v, KPARAM*) {
    int i = kval_int(v);
    if (i >= 0 && i <= 100)
        return 1;
    if (!g_splineEvaluation)
        return 0;
    // During spline evaluation the value itself is rewritten: -5 becomes 0 and 130 becomes 100,
    // and the caller goes on with the clamped number.
    kval_set_int(i < 0 ? 0 : 100, v);
    return 1;
}
// The upper bound is 225, so 226 to 255 are refused here though valid_int_0_255 takes them.
int valid_int_0_225(KVAL* v, KPARAM*) { return IntIn(v, 0, 225); }
int valid_int_0_255(KVAL* v, KPARAM*) { return IntIn(v, 0, 255); }
int valid_int_1_250(KVAL* v, KPARAM*) { return IntIn(v, 1, 250); }
int valid_int_1_1000(KVAL* v, KPARAM*) { return IntIn(v, 1, 1000); }
int valid_real_10_10000(KVAL* v, KPARAM*) { return RealIn(v, 10, 10000); }
int valid_real_1_10000(KVAL* v, KPARAM*) { return RealIn(v, 1, 10000); }
int valid_real_1_1000(KVAL* v, KPARAM*) { return RealIn(v, 1, 1000); }
int valid_real_01_10(KVAL* v, KPARAM*) { return RealIn(v, 0.1, 10); }
int valid_real_001_100(KVAL* v, KPARAM*) { return RealIn(v, 0.01, 100); }
// There is no upper limit; NaN is still refused, because a comparison with it is false.
int valid_real_nonneg(KVAL* v, KPARAM*) { return kval_double(v) >= 0; }
int valid_percent_real(KVAL* v, KPARAM*) {
    double d = kval_double(v);
    if (d >= 0 && d <= 100)
        return 1;
    // d != d holds only for NaN. Without this test NaN would reach the clamp, fail d < 0 and be
    // turned into 100.
    if (!g_splineEvaluation || d != d)
        return 0;
    kval_set_double(d < 0 ? 0.0 : 100.0, v);
    return 1;
}
int valid_real_0_1000(KVAL* v, KPARAM*) { return RealIn(v, 0, 1000); }
int valid_real_0_2000(KVAL* v, KPARAM*) { return RealIn(v, 0, 2000); }
int valid_real_m1_1(KVAL* v, KPARAM*) { return RealIn(v, -1, 1); }
int valid_real_m100_100(KVAL* v, KPARAM*) { return RealIn(v, -100, 100); }
int valid_real_m200_200(KVAL* v, KPARAM*) { return RealIn(v, -200, 200); }
int valid_real_m360_360(KVAL* v, KPARAM*) { return RealIn(v, -360, 360); }
int valid_real_m10000_10000(KVAL* v, KPARAM*) { return RealIn(v, -10000, 10000); }
int valid_real_m1000_1000(KVAL* v, KPARAM*) { return RealIn(v, -1000, 1000); }

int default_noval_int(KVAL* v, KPARAM*) {
    // This exact word has to be stored, since the _or_noval validators recognise the marker by
    // equality.
    kval_set_int(K_NOVAL_INT, v);
    return 1;
}
int default_noval_real(KVAL* v, KPARAM*) { return RealDefault(v, K_NOVAL_REAL); }
int default_real_0(KVAL* v, KPARAM*) { return RealDefault(v, 0.0); }
int default_real_001(KVAL* v, KPARAM*) { return RealDefault(v, 0.01); }
int default_real_025(KVAL* v, KPARAM*) { return RealDefault(v, 0.25); }
int default_real_1(KVAL* v, KPARAM*) { return RealDefault(v, 1.0); }
int default_real_2(KVAL* v, KPARAM*) { return RealDefault(v, 2.0); }
int default_real_4(KVAL* v, KPARAM*) { return RealDefault(v, 4.0); }
int default_real_6(KVAL* v, KPARAM*) { return RealDefault(v, 6.0); }
int default_real_7(KVAL* v, KPARAM*) { return RealDefault(v, 7.0); }
int default_real_10(KVAL* v, KPARAM*) { return RealDefault(v, 10.0); }
int default_real_20(KVAL* v, KPARAM*) { return RealDefault(v, 20.0); }
int default_real_30(KVAL* v, KPARAM*) { return RealDefault(v, 30.0); }
int default_real_40(KVAL* v, KPARAM*) { return RealDefault(v, 40.0); }
// Both operands are doubles, giving about 1.3333; integer operands would divide to 1.
int default_real_4_3(KVAL* v, KPARAM*) { return RealDefault(v, 4.0 / 3.0); }
int default_real_45(KVAL* v, KPARAM*) { return RealDefault(v, 45.0); }
int default_real_50(KVAL* v, KPARAM*) { return RealDefault(v, 50.0); }
int default_real_70(KVAL* v, KPARAM*) { return RealDefault(v, 70.0); }
int default_real_100(KVAL* v, KPARAM*) { return RealDefault(v, 100.0); }
int default_real_135(KVAL* v, KPARAM*) { return RealDefault(v, 135.0); }
int default_real_140(KVAL* v, KPARAM*) { return RealDefault(v, 140.0); }
int default_real_m10(KVAL* v, KPARAM*) { return RealDefault(v, -10.0); }
int default_real_m20(KVAL* v, KPARAM*) { return RealDefault(v, -20.0); }
