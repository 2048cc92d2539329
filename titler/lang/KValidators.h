// The value validators and default routines that parameter rows point to. A validator answers 1
// to accept; integer validators read the value as an integer, real ones as a double.
#pragma once

// Declares routines of the PARAM_ROUTINE form, which a parameter row can hold as its validator or
// its default routine. A validator tests the value against limits fixed in its own body, with the
// limits themselves accepted, and answers 0 to refuse. A default routine overwrites the value and
// answers 1. None of them uses the parameter argument, so the outcome depends on the value and,
// for the percentages, on the spline flag.
class KPARAM;
class KVAL;

// While a spline value is being evaluated, the percentage validators clamp to 0..100 instead of
// refusing (the evaluation sets and clears the flag).
void set_spline_evaluation(int on);
// Answers the flag as last set, 0 at the start, so a caller can save it and put it back
// afterwards.
int spline_evaluation();

int valid_nonneg(KVAL* value, KPARAM* parameter);
int valid_nonneg_or_noval(KVAL* value, KPARAM* parameter);
int valid_int_m182_181(KVAL* value, KPARAM* parameter);
int valid_int_m180_179(KVAL* value, KPARAM* parameter);
int valid_int_m54_54(KVAL* value, KPARAM* parameter);
int valid_int_m32_32(KVAL* value, KPARAM* parameter);
// Both limits are negative, -30 and -18, so 0 is refused.
int valid_int_m30_m18(KVAL* value, KPARAM* parameter);
int valid_int_m16_15(KVAL* value, KPARAM* parameter);
int valid_int_m8_8(KVAL* value, KPARAM* parameter);
int valid_int_m8_7(KVAL* value, KPARAM* parameter);
int valid_int_0_3(KVAL* value, KPARAM* parameter);
int valid_int_0_15(KVAL* value, KPARAM* parameter);
int valid_chroma_gain(KVAL* value, KPARAM* parameter);
int valid_int_0_63(KVAL* value, KPARAM* parameter);
int valid_int_0_63_or_noval(KVAL* value, KPARAM* parameter);
int valid_int_0_1023_or_noval(KVAL* value, KPARAM* parameter);
int valid_int_0_2047_or_noval(KVAL* value, KPARAM* parameter);
// May store 0 or 100 in the value while answering 1, so a number read before the call can be out
// of date after it.
int valid_percent_int(KVAL* value, KPARAM* parameter);
int valid_int_0_225(KVAL* value, KPARAM* parameter);
int valid_int_0_255(KVAL* value, KPARAM* parameter);
int valid_int_1_250(KVAL* value, KPARAM* parameter);
int valid_int_1_1000(KVAL* value, KPARAM* parameter);
int valid_real_10_10000(KVAL* value, KPARAM* parameter);
int valid_real_1_10000(KVAL* value, KPARAM* parameter);
int valid_real_1_1000(KVAL* value, KPARAM* parameter);
// A leading 0 in these names marks decimals: the range here is 0.1 to 10, and the next one starts
// at 0.01.
int valid_real_01_10(KVAL* value, KPARAM* parameter);
int valid_real_001_100(KVAL* value, KPARAM* parameter);
int valid_real_nonneg(KVAL* value, KPARAM* parameter);
int valid_percent_real(KVAL* value, KPARAM* parameter);
int valid_real_0_1000(KVAL* value, KPARAM* parameter);
int valid_real_0_2000(KVAL* value, KPARAM* parameter);
int valid_real_m1_1(KVAL* value, KPARAM* parameter);
int valid_real_m100_100(KVAL* value, KPARAM* parameter);
int valid_real_m200_200(KVAL* value, KPARAM* parameter);
int valid_real_m360_360(KVAL* value, KPARAM* parameter);
int valid_real_m10000_10000(KVAL* value, KPARAM* parameter);
int valid_real_m1000_1000(KVAL* value, KPARAM* parameter);

// The marker lies outside the plain integer ranges above; the _or_noval validators accept it.
int default_noval_int(KVAL* value, KPARAM* parameter);
// The marker is a large positive double, beyond each bounded real range above, yet a test for >= 0
// alone does not tell it from an ordinary number.
int default_noval_real(KVAL* value, KPARAM* parameter);
int default_real_0(KVAL* value, KPARAM* parameter);
int default_real_001(KVAL* value, KPARAM* parameter);
int default_real_025(KVAL* value, KPARAM* parameter);
int default_real_1(KVAL* value, KPARAM* parameter);
int default_real_2(KVAL* value, KPARAM* parameter);
int default_real_4(KVAL* value, KPARAM* parameter);
int default_real_6(KVAL* value, KPARAM* parameter);
int default_real_7(KVAL* value, KPARAM* parameter);
int default_real_10(KVAL* value, KPARAM* parameter);
int default_real_20(KVAL* value, KPARAM* parameter);
int default_real_30(KVAL* value, KPARAM* parameter);
int default_real_40(KVAL* value, KPARAM* parameter);
// The default is the quotient 4/3, not 4.3.
int default_real_4_3(KVAL* value, KPARAM* parameter);
int default_real_45(KVAL* value, KPARAM* parameter);
int default_real_50(KVAL* value, KPARAM* parameter);
int default_real_70(KVAL* value, KPARAM* parameter);
int default_real_100(KVAL* value, KPARAM* parameter);
int default_real_135(KVAL* value, KPARAM* parameter);
int default_real_140(KVAL* value, KPARAM* parameter);
int default_real_m10(KVAL* value, KPARAM* parameter);
int default_real_m20(KVAL* value, KPARAM* parameter);
