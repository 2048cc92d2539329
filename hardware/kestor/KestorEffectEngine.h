// Transitions the box plays by itself: an in-transition, the full state and an out-transition, each
// an EffectState, compiled field by field into one field list. The box holds the first state after
// Load, plays the in-fields on RunInEffect and the out-fields on RunOutEffect.
#pragma once
#include "EffectState.h"

class Corvane;
class FieldListBuilder;
class KestorHardware;

class KestorEffectEngine {
public:
    explicit KestorEffectEngine(KestorHardware* box);

    int SetInEffect(int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade, int endFlag);
    int SetOutEffect(int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade, int endFlag);
    // One state shown at once, bypassing the list (previews and scrubbing).
    int ShowInStep(int step);
    int ShowOutStep(int step);
    // 1, or 0 with error 5104 when the list is full; the box then keeps its old list.
    int Load();
    // Compiles the three states into a builder made on the box; 0 when the list is full.
    int Compile(FieldListBuilder& builder);
    int RunInEffect();
    int RunOutEffect();

    // The mixer image of one state.
    void BuildShell(Corvane& shell, const EffectState& state);
    void Apply(const EffectState& state);

    const EffectState& InState() const { return m_in; }
    const EffectState& OutState() const { return m_out; }
    const EffectState& FullState() const { return m_full; }

private:
    KestorHardware* m_box;
    EffectState m_in;
    EffectState m_out;
    EffectState m_full;
};
