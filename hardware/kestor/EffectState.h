// One transition at one moment: its wipe, slide and fade, how far it has got (step 0..1000, 1000
// being the full state), the graphic's offset and the mixer window it shows through.
#pragma once
#include "Kestor.h"

class KestorHardware;

class EffectState {
public:
    KestorHardware* m_box = nullptr;
    KR_WIPE_TYPE m_wipe = KR_NO_WIPE;
    KR_SLIDE_TYPE m_slide = KR_NO_SLIDE;
    KR_FADE_TYPE m_fade = KR_NO_FADE;
    int m_direction = 0;  // 0 in, 1 out
    int m_invert = 0;
    int m_softness = 0;  // 0..10
    int m_step = 1000;
    int m_duration = 30;  // frames
    int m_endLevel = 0;
    int m_offsetX = 0;  // pixels
    int m_offsetY = 0;  // lines
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;  // mixer units

    void Reset(KestorHardware* box);
    void Init(KestorHardware* box, int direction, int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide,
              KR_FADE_TYPE fade, int endFlag);
    // Everything but the box and the softness.
    void Assign(const EffectState& other);
    // The state step/1000 of the way from start to full; every field but the box.
    void Interpolate(const EffectState& start, const EffectState& full, int step);
    bool IsAlphaWipe() const;
};
