// The titler's preview of a still's in and out transitions, played by the box.
#include <algorithm>

#include "KestorEffect.h"
#include "KestorPlus.h"
#include "capture/HardwareManager.h"
#include "content/Titler.h"
#include "content/Transition.h"
#include "model/Clip.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

// Sends the clip at the insert point to the box and plays its in and out transitions there,
// blocking the calling thread in Sleep while the box runs them. It gives up without a clip, a
// transition, a picture or an open box. PreviewOnTv goes first, so the picture is in place before
// any effect is loaded.
void Titler::PreviewEffect() {
    Clip* clip = GetInsertPointClip();
    Clip* in = clip ? clip->GetInTransition() : NULL;
    Clip* out = clip ? clip->GetOutTransition() : NULL;
    if (!clip || (!in && !out))
        return;
    CWaitCursor wait;
    if (!PreviewOnTv(clip, FALSE))
        return;
    LoadTransitionAlpha(in ? in : out);
    HardwareManager* hardware = GetHardwareManager();
    Kestor* box = hardware ? hardware->GetKestorForPanel() : NULL;
    if (!box || !hardware->m_bKestorOpen)
        return;
    Settings* settings = GetSettings();
    box->SetVideoFormat(settings && settings->GetVideoFormat() ? KR_INPUT_2 : KR_INPUT_1);
    // The cap shortens only the waits below; the effects are loaded from the transition clips,
    // whose durations stay as they are.
    const Timecode hold = in && out ? Timecode(2, 0) : Timecode(4, 0);
    Timecode inDuration = 0, outDuration = 0;
    {
        KestorEffect effect(*box);
        if (in) {
            inDuration = std::min(in->GetDuration(), hold);
            // The transition loads its own part of the effect; each part is run once.
            if (Transition* transition = in->GetTransition())
                transition->LoadInEffect(&effect, in);
        }
        if (out) {
            outDuration = std::min(out->GetDuration(), hold);
            if (Transition* transition = out->GetTransition())
                transition->LoadOutEffect(&effect, out);
        }
        effect.Load();
        effect.RunInEffect();
        // The still is held only when an out part follows; without one the middle is 0.
        Timecode middle = !in ? Timecode(2, 0) : clip->GetEndBeforeTransition() - clip->GetStartAfterTransition();
        if (!out)
            middle = 0;
        middle = std::min(middle, Timecode(10, 0));
        // GetValue counts frames: 100 frames at 25 per second wait 100 * 1000 / 25 = 4000 ms.
        const int fps = std::max(1, Timecode::GetFramesPerSecond());
        ::Sleep(static_cast<DWORD>(std::max(0, (middle + inDuration).GetValue()) * 1000 / fps));
        effect.RunOutEffect();
        ::Sleep(static_cast<DWORD>(std::max(0, outDuration.GetValue()) * 1000 / fps));
    }
}
