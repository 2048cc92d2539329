/*
 * Turns hues in degrees and gains in percent into signed fixed-point coefficients, exponents and
 * key limits for the mixer. The setters only store values; SetCorvaneValues copies them into two
 * parameter records, has UpdateColorRegs leave its results in members, and moves those into the
 * mixer's fields. The gains are held as a mantissa and a power of two, so a rescaling must change
 * both and then recompute the coefficients built from that mantissa.
 */
#include "ChromaKeyer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Corvane.h"

namespace {

constexpr double kRadians = 0.01745329252;

// Rounds to nearest with halves going up, for negative values too: 2.5 gives 3, -2.5 gives -2.
int N(double x) { return static_cast<int>(std::floor(x + 0.5)); }

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

ChromaKeyer::ChromaKeyer() = default;

int ChromaKeyer::SetMode(int mode) {
    if (mode != 0 && mode != 1 && mode != 2)
        return 0;
    m_mode = mode;
    return 1;
}

// A refused value is neither clamped nor wrapped: SetHue(360) leaves the old hue in place.
#define KEYER_SETTER(Name, member, low, high) \
    int ChromaKeyer::Name(int value) {        \
        if (!InRange(value, low, high))       \
            return 0;                         \
        member = value;                       \
        return 1;                             \
    }

KEYER_SETTER(SetHue, m_hue, 0, 359)
KEYER_SETTER(SetSensitivity, m_sensitivity, 0, 135)
KEYER_SETTER(SetSaturation, m_saturation, 0, 100)
KEYER_SETTER(SetKeyGain, m_keyGain, 0, 100)
KEYER_SETTER(SetKeyOffset, m_keyOffset, 0, 100)
KEYER_SETTER(SetSuppressionHue, m_suppressionHue, 0, 359)
KEYER_SETTER(SetSuppressionGain, m_suppressionGain, 0, 100)
KEYER_SETTER(SetChromaHue, m_chromaHue, 0, 359)
KEYER_SETTER(SetChromaGain, m_chromaGain, 0, 100)
KEYER_SETTER(SetInvertKey, m_invertKey, 0, 3)

#undef KEYER_SETTER

void ChromaKeyer::SetCorvaneValues(Corvane& mixer) {
    mixer.Unpack();
    CHROMA_KEY_STRUCT key;
    key.hue = static_cast<unsigned short>(m_hue);
    key.keyGain = static_cast<unsigned short>(m_keyGain);
    key.sensitivity = static_cast<unsigned short>(m_sensitivity);
    key.keyOffset = static_cast<unsigned short>(m_keyOffset);
    key.saturation = static_cast<unsigned short>(m_saturation);
    key.spare = static_cast<unsigned short>(m_spare);
    key.suppressionHue = static_cast<unsigned short>(m_suppressionHue);
    VLCOLOR_STRUCT color;
    color.hue = static_cast<unsigned short>(m_chromaHue);
    color.gain = static_cast<unsigned short>(m_chromaGain);
    color.mode = m_mode;
    unsigned short regs[16];
    UpdateColorRegs(&key, &color, static_cast<unsigned short>(m_invertKey), regs);

    Corvane::Fields& f = mixer.m_fields;
    for (int i = 0; i < 10; ++i)
        f.coef[i] = m_c[i];
    f.e0x = m_e0;
    f.e1x = m_e1;
    f.e2x = m_e2;
    f.keyLimit0 = m_k0;
    f.keyLimit1 = m_k1;
    f.invertKey = m_invertKey ? 1 : 0;
    f.keyMode = m_mode != 1 ? 1 : 0;
    mixer.Pack();
}

// c0, c2, c4, c6 rotate the chroma onto the key hue (c4 and c6 scaled by the cone's width);
// c1, c3, c5, c7 rotate it by the chroma hue.
void ChromaKeyer::KeyCoefficients() {
    m_c[0] = N(2048 * m_M * std::cos(m_a));
    m_c[2] = N(2048 * m_M * std::sin(m_a));
    m_c[4] = N(-2048 * m_M * m_H * std::sin(m_a));
    m_c[6] = N(2048 * m_M * m_H * std::cos(m_a));
}

// Must run again after a change of m_G. At chroma hue 0 and gain 13, m_G is 0.52, so c1 and c7
// become 1065.
void ChromaKeyer::ColorCoefficients() {
    m_c[1] = N(2048 * m_G * std::cos(m_b));
    m_c[5] = N(-2048 * m_G * std::sin(m_b));
    m_c[3] = N(2048 * m_G * std::sin(m_b));
    m_c[7] = N(2048 * m_G * std::cos(m_b));
}

void ChromaKeyer::UpdateColorRegs(CHROMA_KEY_STRUCT* key, VLCOLOR_STRUCT* color, unsigned short invertKey,
                                  unsigned short* out) {
    m_a = key->hue * kRadians;
    m_b = color->hue * kRadians;
    m_s = key->sensitivity * kRadians;
    m_d = (key->hue + key->suppressionHue) * kRadians;
    const double E = color->gain * 0.08;
    const double F = key->keyGain * 0.48;

    int x1 = 0;
    // Keeps F equal to m_M * 2^(x1 - 9): key gain 100 makes F 48, held as 0.75 with x1 = 15.
    m_M = std::frexp(F, &x1);
    x1 += 9;
    if (x1 < 0) {
        m_M = 0;
        x1 = 0;
    }
    // Lower gains are brought to exponent 14 by halving the mantissa: key gain 1 goes from 0.96 at
    // 8 to 0.015 at 14.
    while (x1 < 14 && x1 != 0) {
        ++x1;
        m_M /= 2;
    }

    int x2 = 0;
    if (E < 0.5)
        m_G = E;
    else
        m_G = std::frexp(E, &x2);

    int x3 = 15;
    if (key->sensitivity == 0) {
        m_H = 1.0;
    } else {
        // The cotangent of half the sensitivity, which has no finite value at 0. For 10 degrees it
        // is about 11.43, or 0.714 with x3 = 4.
        m_H = std::frexp(std::tan(1.5707963268 - m_s / 2), &x3);
        x3 = std::min(x3, 15);
    }

    const double p = std::cos(m_b) * std::cos(m_d) + std::sin(m_b) * std::sin(m_d);
    const double q = std::sin(m_b) * std::cos(m_d) - std::cos(m_b) * std::sin(m_d);
    // With a key gain of 0 there is no mantissa to divide by; the suppression is off then.
    auto ratio = [this]() { return m_M != 0 ? m_k * m_G / m_M : 0.0; };
    auto outOfRange = [&]() { return std::fabs(p * ratio()) >= 1 || std::fabs(q * ratio()) >= 1; };
    while (outOfRange() && x2 < 3) {
        m_G /= 2;
        ++x2;
    }
    while (outOfRange() && x1 != 0) {
        m_M *= 2;
        --x1;
    }

    m_c[8] = N(-2048 * p * ratio());
    m_c[9] = N(2048 * q * ratio());
    KeyCoefficients();
    ColorCoefficients();

    auto small = [this](std::initializer_list<int> idx) {
        for (int i : idx)
            if (std::abs(m_c[i]) >= 1024)
                return false;
        return true;
    };
    // With all eight below 1024, one doubling still fits a signed 12-bit value and gains a bit of
    // precision. The exponents drop by one to compensate, and x1 is then 14, so the next block
    // cannot run as well.
    if (small({0, 1, 2, 3, 4, 5, 6, 7}) && x2 > 0 && x1 == 15) {
        m_G *= 2;
        m_M *= 2;
        --x2;
        --x1;
        KeyCoefficients();
        ColorCoefficients();
    }
    // Here c4 or c6 is too large to double. Halving m_H cancels the doubled m_M in their product,
    // so those two stay valid without being recomputed.
    if (small({0, 1, 2, 3, 5, 7}) && x2 > 0 && x1 == 15) {
        m_G *= 2;
        m_M *= 2;
        m_H /= 2;
        --x2;
        --x1;
        ++x3;
        m_c[0] = N(2048 * m_M * std::cos(m_a));
        m_c[2] = N(2048 * m_M * std::sin(m_a));
        ColorCoefficients();
    }
    // Uses the headroom left in c4 and c6 alone. The test of x3 ends the loop when both stay 0, as
    // with a key gain of 0.
    while (std::abs(m_c[4]) < 1024 && std::abs(m_c[6]) < 1024 && x3 > 0) {
        m_H *= 2;
        --x3;
        m_c[4] = N(-2048 * m_M * m_H * std::sin(m_a));
        m_c[6] = N(2048 * m_M * m_H * std::cos(m_a));
    }
    m_e1 = x1;
    m_e0 = x2;
    m_e2 = std::min(x3, 15);

    if (color->mode == 1) {
        // The limits scale with m_M, so they must follow the last rescaling. With m_M at 0.75,
        // saturation 50 gives 375 and key offset 20 gives 1023 - 150 = 873.
        m_k0 = static_cast<int>(key->saturation * 10 * m_M);
        m_k1 = 0x3FF - static_cast<int>(key->keyOffset * 10 * m_M);
        if (key->spare == 0)
            m_c[8] = m_c[9] = 0;
    } else if (color->mode == 0 || color->mode == 2) {
        const double g = m_b, r = color->gain * 0.01;
        m_e0 = 1;
        m_c[8] = N(2048 * r * std::cos(g));
        m_c[9] = N(2048 * r * std::sin(g));
        m_c[0] = m_c[2] = m_c[4] = m_c[6] = m_c[3] = m_c[5] = 0;
        // 1024 is 0.5 on the 2048 scale, so with m_e0 at 1 it stands for a factor of 1.
        m_c[1] = m_c[7] = color->mode == 0 ? 1024 : 0;
        m_k1 = 0;
        m_k0 = 0x3FF;
    }

    // Keeps the low 12 bits, so a negative coefficient becomes two's complement: -1536 gives
    // 0xA00.
    auto w12 = [](int v) { return static_cast<unsigned short>(v & 0xFFF); };
    const unsigned short words[16] = {w12(m_c[0]), w12(m_c[2]), w12(m_c[4]), w12(m_c[6]),
                                      static_cast<unsigned short>(m_e2), w12(m_k0), w12(m_c[1]), w12(m_c[3]),
                                      w12(m_c[5]), w12(m_c[7]), w12(m_c[8]), w12(m_c[9]),
                                      invertKey, w12(m_k1), static_cast<unsigned short>(m_e1),
                                      static_cast<unsigned short>(m_e0)};
    std::copy(words, words + 16, out);
}
