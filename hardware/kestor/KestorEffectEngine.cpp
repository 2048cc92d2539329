/*
 * Turns two transitions into mixer images, shown either singly at once or as a field list that the
 * box plays by itself. The setters store the end states, Interpolate yields the states between a
 * transition and the full state, and BuildShell translates a state into mixer fields. The show
 * calls send one such image through Apply, while Load compiles the whole sequence before sending
 * it. The run calls only switch the display mode, so they rely on an earlier Load.
 */
#include "KestorEffectEngine.h"

#include <algorithm>
#include <memory>

#include "Corvane.h"
#include "FadeDescriptor.h"
#include "FieldListBuilder.h"
#include "KestorHardware.h"
#include "KestorSettings.h"

// All three states are reset here, so showing or loading works before a transition is set. The
// setters never touch m_full, the common end point of both transitions. The box is borrowed, not
// owned.
KestorEffectEngine::KestorEffectEngine(KestorHardware* box) : m_box(box) {
    m_in.Reset(box);
    m_out.Reset(box);
    m_full.Reset(box);
}

int KestorEffectEngine::SetInEffect(int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade,
                                    int endFlag) {
    // The 0 marks the in-direction, as the 1 in SetOutEffect marks the out-direction. A list
    // already loaded is not recompiled, so a changed transition needs another Load.
    m_in.Init(m_box, 0, duration, wipe, slide, fade, endFlag);
    return 1;
}

int KestorEffectEngine::SetOutEffect(int duration, KR_WIPE_TYPE wipe, KR_SLIDE_TYPE slide, KR_FADE_TYPE fade,
                                     int endFlag) {
    m_out.Init(m_box, 1, duration, wipe, slide, fade, endFlag);
    return 1;
}

int KestorEffectEngine::ShowInStep(int step) {
    EffectState state = m_in;
    state.Interpolate(m_in, m_full, step);
    Apply(state);
    return 1;
}

int KestorEffectEngine::ShowOutStep(int step) {
    EffectState state = m_out;
    // Interpolation runs from the transition state at 0 to the full state at 1000, so the out-step
    // is mirrored: step 0 shows the full graphic and step 1000 the end of the out-transition.
    state.Interpolate(m_out, m_full, 1000 - step);
    Apply(state);
    return 1;
}

void KestorEffectEngine::BuildShell(Corvane& shell, const EffectState& state) {
    shell.Unpack();
    Corvane::Fields& f = shell.m_fields;
    const bool alpha = state.IsAlphaWipe();
    if (alpha)
        m_box->SetOverlay(0);  // the alpha plane carries the wipe's pattern now
    f.constantAlpha = m_box->GetOverlay() ? 0 : 1;

    const FadeDescriptor* fade = state.m_direction == 1 ? FadeDescriptor::FindOutFadeDescriptor(state.m_fade)
                                                        : FadeDescriptor::FindInFadeDescriptor(state.m_fade);
    const int s = state.m_step;
    // Blends the fade's start and end by the step and scales to 128. With start 0 and end 1, step
    // 500 gives 500 * 128 / 1000 = 64.
    f.graphicLevel = ((fade->graphicEnd * s + fade->graphicStart * (1000 - s)) * 128) / 1000;
    f.imageLevel = ((fade->videoEnd * s + fade->videoStart * (1000 - s)) * 128) / 1000;

    if (!alpha) {
        f.keySource = 2;
        f.keyOffset = 0;
        f.windowLeft = state.m_left;
        f.windowTop = state.m_top;
        f.windowRight = state.m_right;
        f.windowBottom = state.m_bottom;
        f.invert = state.m_invert;
        // The gain is the inverse of the softness, split into two bytes. Softness 16 gives 0x0FF0,
        // so high 15 and low 240; softness 0 is raised to 1 to avoid dividing by zero and gives
        // high 255, low 0.
        const int g = 0xFF00 / std::max(1, state.m_softness);
        f.keyGainHigh = g >> 8;
        f.keyGainLow = g & 255;
        // An empty window must show no graphic, so this overrides the level computed from the
        // fade.
        if (state.m_left >= state.m_right || state.m_top >= state.m_bottom)
            f.graphicLevel = 0;
    } else {
        // An alpha wipe keeps the shell's own window instead of the state's, since the pattern
        // shapes the graphic. Each path below also replaces the fade's graphicLevel, while
        // imageLevel still follows the fade.
        const CRect w = shell.GetWindow();
        f.windowLeft = w.left;
        f.windowTop = w.top;
        f.windowRight = w.right;
        f.windowBottom = w.bottom;
        f.keySource = 0;
        f.keyGainLow = 0;
        f.constantAlpha = 1;
        if (state.m_wipe == KR_WIPE_GAMMA) {
            const int a = s * 255 / 1000;
            const int b = std::min(a, 255 - a);
            // The edge narrows towards both ends of the wipe, and the lower bound of 1 keeps the
            // division below valid. Step 500 gives a = 127, b = 127, width 8 and gain 31; step 0
            // gives width 1 and gain 255.
            const int width = std::clamp(b - 3, 1, 8);
            f.graphicLevel = 128;
            f.keyGainHigh = 255 / width;
            if (!state.m_invert) {
                f.invert = 0;
                // The mask wraps a negative offset into nine bits: a = 127 gives -126, stored as
                // 386.
                f.keyOffset = (1 - a) & 0x1FF;
            } else {
                f.invert = 1;
                f.keyOffset = (a - 255) & 0x1FF;
            }
        } else if (s > 0 && s < 1000) {
            // An inverted wipe runs the threshold backwards. Step 250 gives offset 511 - 63 = 448
            // normally, and 511 - 191 = 320 when inverted.
            const int sp = state.m_invert ? 1000 - s : s;
            f.invert = state.m_invert ? 1 : 0;
            f.graphicLevel = 128;
            f.keyGainHigh = 32;
            f.keyOffset = 511 - sp * 255 / 1000;
        } else {
            // At the two ends the pattern is not used for keying: the graphic is fully off at step
            // 0 and fully on at step 1000.
            f.keySource = 2;
            f.graphicLevel = s > 0 ? 128 : 0;
            f.invert = 0;
            f.keyGainHigh = 255;
            f.keyOffset = 0;
        }
    }

    const int e = state.m_endLevel;
    if (e != 0 && e != 1000) {
        // Folds the level into 1 to 19, so 500 becomes 500 % 19 + 1 = 7. The values 0 and 1000
        // switch the feature off.
        f.endLevelEnable = 1;
        f.endLevel = e % 19 + 1;
    } else {
        f.endLevelEnable = 0;
        f.endLevel = 0;
    }
    shell.Pack();
    shell.SetPosition(state.m_offsetX, state.m_offsetY, 0);
}

void KestorEffectEngine::Apply(const EffectState& state) {
    Corvane shell;
    shell.SetFormat(m_box->GetVideoFormat());
    BuildShell(shell, state);
    m_box->SendMixer(shell, 0);
    const int single = m_box->m_fieldList.GetLineDoubling();
    // Scrubbing at an unchanged position needs only the new mixer image, so the list is rebuilt
    // just when the current one is not a still at this offset.
    if (m_box->m_fieldList.IsStill(0, single, state.m_offsetX, state.m_offsetY))
        return;
    FieldListBuilder still(m_box);
    still.SetLineDoubling(single);
    still.BuildStill(state.m_offsetX, state.m_offsetY);
    m_box->LoadFieldList(still);
}

int KestorEffectEngine::Load() {
    // The list is 0x40000 bytes of words: too big for the stack.
    auto builder = std::make_unique<FieldListBuilder>(m_box);
    // Neither the list nor the mixer image is sent until the whole sequence has compiled.
    if (!Compile(*builder))
        return 0;
    m_box->LoadFieldList(*builder);
    m_box->SendMixer(builder->GetReferenceShell(), 0);
    m_box->SetErrorCode(KR_ERR_NONE);
    return 1;
}

int KestorEffectEngine::Compile(FieldListBuilder& b) {
    b.SetLineDoubling(m_box->m_fieldList.GetLineDoubling());
    Corvane shell(m_box->m_mixer);

    // BuildShell reads the overlay setting for every state. Clearing it only on reaching an alpha
    // out-wipe would leave the earlier fields built with the old setting.
    if (m_in.IsAlphaWipe() || m_out.IsAlphaWipe())
        m_box->SetOverlay(0);

    EffectState t;
    t.Reset(m_box);
    t.Assign(m_in);
    t.m_step = 0;
    BuildShell(shell, t);

    KestorTrace("Efx: init 1\n");
    if (!b.AddField(shell, m_in.m_offsetX, m_in.m_offsetY, 1))
        return 0;
    // Load sends this image to the mixer after the list, so it has to be that of the first init
    // field.
    b.SetReferenceShell(shell);
    KestorTrace("Efx: init 2\n");
    if (!b.AddField(shell, m_in.m_offsetX, m_in.m_offsetY, 0))
        return 0;
    b.Link(1, 0);  // the init pair loops until the in-effect runs

    // The duration counts in pairs of fields. Duration 2 gives n = 4 and steps 250, 500 and 750;
    // the end points 0 and 1000 come from the init and full fields. Duration 0 adds no fields
    // here.
    const int n = 2 * m_in.m_duration;
    for (int i = 1; i < n; ++i) {
        const int step = 1000 * i / n;
        t.Interpolate(m_in, m_full, step);
        KestorTrace("Efx: in %d %d\n", i, step);
        BuildShell(shell, t);
        if (!b.AddField(shell, t.m_offsetX, t.m_offsetY, 0))
            return 0;
    }

    // The full fields keep the softness of the last in-field: Assign leaves it alone.
    t.Assign(m_full);
    // BuildShell tests the wipe and looks up the levels by the fade, so the full fields borrow
    // both from the in-transition they complete.
    t.m_wipe = m_in.m_wipe;
    t.m_fade = m_in.m_fade;
    // The third field keeps the parity of the list: duration 2 adds 3 + 2 = 5 fields, duration 0
    // adds 0 + 3, both odd. The final fields follow the same rule.
    const int fullFields = m_in.m_duration ? 2 : 3;
    for (int k = 0; k < fullFields; ++k) {
        KestorTrace("Efx: full %d\n", k);
        BuildShell(shell, t);
        if (!b.AddField(shell, t.m_offsetX, t.m_offsetY, 0))
            return 0;
    }
    b.Link(0, 1);  // the full pair loops until the out-effect runs

    const int m = 2 * m_out.m_duration;
    for (int i = 1; i < m; ++i) {
        // Counts down from the full state: duration 2 gives 750, 500 and 250, and the final fields
        // supply step 0.
        const int step = 1000 - 1000 * i / m;
        t.Interpolate(m_out, m_full, step);
        KestorTrace("Efx: out %d %d\n", i, step);
        BuildShell(shell, t);
        if (!b.AddField(shell, t.m_offsetX, t.m_offsetY, 0))
            return 0;
    }

    t.Assign(m_out);
    t.m_step = 0;
    BuildShell(shell, t);
    const int finalFields = m_out.m_duration ? 2 : 3;
    for (int k = 0; k < finalFields; ++k) {
        KestorTrace("Efx: final %d\n", k);
        if (!b.AddField(shell, m_out.m_offsetX, m_out.m_offsetY, 0))
            return 0;
    }
    b.Link(1, 2);  // the final pair loops; the in-effect starts over from the init pair
    return 1;
}

// Compiles and loads nothing: it waits through FrameWait, then selects the mode that lets the
// in-fields play. RunOutEffect does the same with mode 1.
int KestorEffectEngine::RunInEffect() {
    m_box->FrameWait(1);
    m_box->SetDisplayMode(2);
    return 1;
}

int KestorEffectEngine::RunOutEffect() {
    m_box->FrameWait(1);
    m_box->SetDisplayMode(1);
    return 1;
}
