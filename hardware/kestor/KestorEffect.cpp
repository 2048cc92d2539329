/*
 * Forwards the public effect calls to an engine that the facade creates and deletes. The engine
 * borrows the box's hardware pointer, so an effect must not be used once that hardware is gone.
 * Results come back from the engine unchanged.
 */
#include "KestorEffect.h"

#include "KestorEffectEngine.h"

KestorEffect::KestorEffect(Kestor& box)
    : m_pEngine(new KestorEffectEngine(box.m_pHardware)) {}

KestorEffect::~KestorEffect() { delete m_pEngine; }

int KestorEffect::SetInEffect(int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade, int endFlag) {
    return m_pEngine->SetInEffect(duration, wipe, slide, fade, endFlag);
}

int KestorEffect::SetOutEffect(int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade, int endFlag) {
    return m_pEngine->SetOutEffect(duration, wipe, slide, fade, endFlag);
}

int KestorEffect::ShowInStep(int step) { return m_pEngine->ShowInStep(step); }
int KestorEffect::ShowOutStep(int step) { return m_pEngine->ShowOutStep(step); }
int KestorEffect::Load() { return m_pEngine->Load(); }
int KestorEffect::RunInEffect() { return m_pEngine->RunInEffect(); }
int KestorEffect::RunOutEffect() { return m_pEngine->RunOutEffect(); }
