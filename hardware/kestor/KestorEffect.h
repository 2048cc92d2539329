// Transitions played by the box: set the in- and out-transition, Load them (the box then holds the
// first state), and run each at the field where the graphic comes in and goes.
#pragma once
#include "Kestor.h"

class KestorEffectEngine;

class KESTOR_API KestorEffect {
public:
    explicit KestorEffect(Kestor& box);
    ~KestorEffect();
    // Two facades must never own one engine.
    KestorEffect(const KestorEffect&) = delete;
    KestorEffect& operator=(const KestorEffect&) = delete;

    int SetInEffect(int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade, int endFlag);
    int SetOutEffect(int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade, int endFlag);
    int ShowInStep(int step);
    int ShowOutStep(int step);
    int Load();
    int RunInEffect();
    int RunOutEffect();

protected:
    KestorEffectEngine* m_pEngine;
};
