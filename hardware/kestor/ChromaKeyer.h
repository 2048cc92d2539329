// The parameters of the mixer's chroma keyer in degrees and percentages, and the computation that
// turns them into the mixer's key coefficients, exponents and limits.
#pragma once
#include "Kestor.h"

class Corvane;

struct CHROMA_KEY_STRUCT {
    unsigned short hue;
    unsigned short keyGain;
    unsigned short sensitivity;
    unsigned short keyOffset;
    unsigned short saturation;
    unsigned short spare;
    unsigned short suppressionHue;
};

struct VLCOLOR_STRUCT {
    unsigned short hue;
    unsigned short gain;
    int mode;
};

class KESTOR_API ChromaKeyer {
public:
    ChromaKeyer();

    // Each setter stores a value within its range (bounds included) and returns 1, else returns 0.
    int SetMode(int mode);
    int SetHue(int degrees);
    int SetSensitivity(int degrees);
    int SetSaturation(int percent);
    int SetKeyGain(int percent);
    int SetKeyOffset(int percent);
    int SetSuppressionHue(int degrees);
    int SetSuppressionGain(int percent);
    int SetChromaHue(int degrees);
    int SetChromaGain(int percent);
    int SetInvertKey(int value);

    int GetMode() const { return m_mode; }
    int GetHue() const { return m_hue; }
    int GetSensitivity() const { return m_sensitivity; }
    int GetSaturation() const { return m_saturation; }
    int GetKeyGain() const { return m_keyGain; }
    int GetKeyOffset() const { return m_keyOffset; }
    int GetSuppressionHue() const { return m_suppressionHue; }
    int GetSuppressionGain() const { return m_suppressionGain; }
    int GetChromaHue() const { return m_chromaHue; }
    int GetChromaGain() const { return m_chromaGain; }
    int GetInvertKey() const { return m_invertKey; }

    // Computes the key registers into the mixer image.
    void SetCorvaneValues(Corvane& mixer);

private:
    void UpdateColorRegs(CHROMA_KEY_STRUCT* key, VLCOLOR_STRUCT* color, unsigned short invertKey, unsigned short* out);
    void KeyCoefficients();
    void ColorCoefficients();

    int m_mode = 0;
    int m_hue = 0;
    int m_sensitivity = 10;
    int m_saturation = 0;
    int m_keyGain = 0;
    int m_keyOffset = 0;
    int m_spare = 0;
    int m_suppressionHue = 0;
    int m_suppressionGain = 0;
    int m_chromaHue = 0;
    int m_chromaGain = 13;
    int m_invertKey = 0;

    // Results, and the working values they came from.
    int m_c[10] = {};
    int m_e0 = 0, m_e1 = 0, m_e2 = 0;
    int m_k0 = 0, m_k1 = 0;
    double m_a = 0, m_b = 0, m_s = 0, m_d = 0;
    double m_M = 0, m_G = 0, m_H = 0;
    double m_k = 0;  // the suppression factor: nothing sets it, so suppression stays off
};
