/*
 * Scales an integer by a fraction through a 64-bit product, answering -1 for a zero denominator or
 * a result outside the int range.
 */
#include <cstdint>
#include <cstdlib>

#include "w32kernel.h"

int WINAPI MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    // Rounded half away from zero, as the platform does.
    bool negative = (product < 0) != (denominator < 0);
    int64_t a = std::llabs(product), b = std::llabs(static_cast<int64_t>(denominator));
    // Adding half the divisor rounds: 5 * 1 / 2 becomes (5 + 1) / 2 = 3, and -5 gives -3.
    int64_t result = (a + b / 2) / b;
    if (negative)
        result = -result;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int>(result);
}
