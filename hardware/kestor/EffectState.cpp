/*
 * Computes what a transition looks like at a given step. Init turns table rows, given in
 * thousandths, into pixel offsets and mixer window edges for the full state. Interpolate then
 * fills a state between a start and a full one. Both Reset and Init need a box, because the window
 * comes from its mixer.
 */
#include "EffectState.h"

#include <algorithm>

#include "KestorHardware.h"
#include "SlideDescriptor.h"
#include "WipeDescriptor.h"

void EffectState::Reset(KestorHardware* box) {
    m_box = box;
    m_wipe = KR_NO_WIPE;
    m_slide = KR_NO_SLIDE;
    m_fade = KR_NO_FADE;
    m_direction = m_invert = m_softness = 0;
    m_step = 1000;
    m_duration = 30;
    m_endLevel = 0;
    m_offsetX = m_offsetY = 0;
    const CRect w = box->m_mixer.GetWindow();
    m_left = w.left;
    m_top = w.top;
    m_right = w.right;
    m_bottom = w.bottom;
}

void EffectState::Init(KestorHardware* box, int direction, int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide,
                       KR_FADE_TYPE fade, int endFlag) {
    m_box = box;
    m_wipe = wipe;
    m_slide = slide;
    m_fade = fade;
    m_direction = direction;
    m_duration = duration;
    m_invert = 0;
    m_softness = 0;
    m_step = 1000;
    m_endLevel = endFlag ? 1000 : 0;

    const WipeDescriptor* row = direction == 1 ? WipeDescriptor::FindOutWipeDescriptor(wipe)
                                               : WipeDescriptor::FindInWipeDescriptor(wipe);
    const CRect w = box->m_mixer.GetWindow();
    const int width = w.right - w.left, height = w.bottom - w.top;
    // Table values are thousandths of the picture. With a left edge of 135 and a width of 718, x1
    // = 500 gives 135 + 359 = 494.
    m_left = w.left + row->x1 * width / 1000;
    m_top = w.top + row->y1 * height / 1000;
    m_right = w.left + row->x2 * width / 1000;
    m_bottom = w.top + row->y2 * height / 1000;
    m_invert = row->invert;

    const SlideDescriptor* slideRow = direction == 1 ? SlideDescriptor::FindOutSlideDescriptor(slide)
                                                     : SlideDescriptor::FindInSlideDescriptor(slide);
    // A dx of 1000 gives 720 pixels, the shift at which FieldListBuilder::AddField blanks every
    // line.
    m_offsetX = 720 * slideRow->dx / 1000;
    m_offsetY = box->GetHeight() * slideRow->dy / 1000;
}

// The target keeps its own box pointer, which is null if it was never Reset or Init.
void EffectState::Assign(const EffectState& other) {
    m_wipe = other.m_wipe;
    m_slide = other.m_slide;
    m_fade = other.m_fade;
    m_direction = other.m_direction;
    m_invert = other.m_invert;
    m_step = other.m_step;
    m_duration = other.m_duration;
    m_endLevel = other.m_endLevel;
    m_offsetX = other.m_offsetX;
    m_offsetY = other.m_offsetY;
    m_left = other.m_left;
    m_top = other.m_top;
    m_right = other.m_right;
    m_bottom = other.m_bottom;
}

void EffectState::Interpolate(const EffectState& start, const EffectState& full, int step) {
    m_wipe = start.m_wipe;
    m_slide = start.m_slide;
    m_fade = start.m_fade;
    m_direction = start.m_direction;
    m_invert = step == 1000 ? full.m_invert : start.m_invert;
    m_step = step;
    // Softness rises over the first 50 steps and falls over the last 50: step 20 gives 4, step 975
    // gives 5, and both ends give 0.
    const int t = step > 500 ? 1000 - step : step;
    m_softness = std::min(10, t * 10 / 50);

    // Meets both ends exactly and drops fractions between them: from 100 to 200 at 250 is 125.
    auto between = [](int a, int b, int s) { return a == b ? a : a + s * (b - a) / 1000; };
    m_duration = between(start.m_duration, full.m_duration, step);
    m_endLevel = between(start.m_endLevel, full.m_endLevel, step);
    m_offsetX = between(start.m_offsetX, full.m_offsetX, step);
    m_offsetY = between(start.m_offsetY, full.m_offsetY, step);
    // An inverted wipe closes its rectangle as the graphic comes in.
    const int s = m_invert ? 1000 - step : step;
    m_left = between(start.m_left, full.m_left, s);
    m_top = between(start.m_top, full.m_top, s);
    m_right = between(start.m_right, full.m_right, s);
    m_bottom = between(start.m_bottom, full.m_bottom, s);
}

bool EffectState::IsAlphaWipe() const { return m_wipe == KR_WIPE_ALPHA || m_wipe == KR_WIPE_BETA || m_wipe == KR_WIPE_GAMMA; }
