/*
 * Paints sound clips on a timeline track in layers: the frame, then a coloured box with the
 * waveform or the title, then the volume envelope, then the overlay marks. DrawOneClip turns the
 * clip's times into pixels and hands the same box to the helpers, so the layers line up. The
 * waveform and the envelope are further limited to the update rectangle, and both are left out
 * while the timeline hides waveforms.
 */
#include "audio/AudioTrack.h"

#include <algorithm>

#include "audio/VolumeList.h"
#include "audio/WaveformData.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "views/Timeline.h"

namespace {

// Empty and inverted rectangles are ignored, so callers can pass the result of an intersection
// without testing it first.
void Fill(CDC* dc, const RECT& rect, COLORREF colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    CBrush brush(colour);
    dc->FillRect(&rect, &brush);
}

// Whether the time line shows waveforms and envelopes.
bool ShowsWaveforms(Timeline* timeline) { return timeline && !timeline->HidesWaveforms(); }

}  // namespace

BEGIN_MESSAGE_MAP(AudioTrack, Track)
    ON_WM_CREATE()
END_MESSAGE_MAP()

int AudioTrack::OnCreate(LPCREATESTRUCT cs) {
    m_volumeChanger.SetEnabled(true);
    return Track::OnCreate(cs);
}

// Returns the x just past the clip's box, 0 without a timeline, or the clip's right edge when it
// is too narrow to cover a pixel.
int AudioTrack::DrawOneClip(CDC* dc, Clip* clip, RECT* update) {
    Timeline* timeline = GetTimeline();
    if (!timeline)
        return 0;
    const Timecode start = clip->GetStart();
    Timecode end = start + clip->GetDuration();
    // A sound followed by a transition into a scene reaches that scene's start.
    Clip* next = clip->GetNext();
    // Only a transition directly followed by a scene that is not free-standing stretches the box.
    // If the sound ends at 100 and that scene starts at 120, the box is drawn up to 120; the
    // clip's own duration is not changed.
    if (next && next->GetAssetType() == Asset::typeTransition) {
        Clip* scene = next->GetNext();
        if (scene && scene->GetAssetType() == Asset::typeScene && !scene->IsFreeStanding())
            end = scene->GetStart();
    }
    const int x0 = timeline->TimeToX(start), x1 = timeline->TimeToX(end);
    if (x0 >= x1)
        return x1;
    CRect client;
    GetClientRect(&client);
    CRect box(x0, client.top, x1, client.bottom);
    AdjustClipRect(&box);
    DrawClipFrame(dc, clip, &box);
    // The filling stays one pixel inside the right and bottom edges of the frame drawn above. The
    // returned value adds the pixel again.
    box.right -= 1;
    box.bottom -= 1;
    if (box.Width() <= 0)
        return box.right + 1;
    ScreenLayout* layout = GetScreenLayout();
    const COLORREF colour = clip->IsHighlighted() ? layout->GetVideoTrackColor1() : layout->GetVideoTrackColor2();
    if (clip->HasWaveformData())
        DrawWaveform(dc, clip, box, *update, colour);
    else
        DrawName(dc, clip, box, colour);
    DrawEnvelope(dc, clip, box, *update);
    // The same marks as over the picture: where the overlay hardware's work changes in the clip.
    DrawOverlayMarks(dc, clip, &box);
    return box.right + 1;
}

void AudioTrack::DrawWaveform(CDC* dc, Clip* clip, const RECT& box, const RECT& update, COLORREF colour) {
    CRect part;
    if (part.IntersectRect(&box, &update))
        Fill(dc, part, colour);
    if (!ShowsWaveforms(GetTimeline()))
        return;
    WaveformData* data = clip->GetWaveform();
    // Until the data is ready the clip shows just its coloured box.
    if (!data || data->GetState() != WaveformData::stateReady)
        return;
    ScreenLayout* layout = GetScreenLayout();
    CPen pen(PS_SOLID, 1, clip->IsHighlighted() ? layout->GetVideoTrackColor2() : layout->GetAudioTrackColor1());
    CPen* old = dc->SelectObject(&pen);
    data->Draw(dc, box, part);
    dc->SelectObject(old);
}

// Unlike the waveform, the name is not clipped to the update rectangle: the whole box is filled
// and the title written anew. DT_NOPREFIX keeps an ampersand in a title as a plain character.
void AudioTrack::DrawName(CDC* dc, Clip* clip, const RECT& box, COLORREF colour) {
    Fill(dc, box, colour);
    Fonts* fonts = GetFonts();
    CFont* font = fonts ? fonts->GetSansSerif8() : NULL;
    CFont* old = font ? dc->SelectObject(font) : NULL;
    int mode = dc->SetBkMode(TRANSPARENT);
    CRect text(box.left + 4, box.top + 2, box.right, box.bottom);
    CString title = clip->GetTitle();
    dc->DrawText(title, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(mode);
    if (old)
        dc->SelectObject(old);
}

void AudioTrack::DrawEnvelope(CDC* dc, Clip* clip, const RECT& box, const RECT& update) {
    Timeline* timeline = GetTimeline();
    VolumeList* list = GetVolumeList();
    if (!ShowsWaveforms(timeline) || !list)
        return;
    const int left = std::max(box.left, update.left), right = std::min(box.right, update.right);
    if (left >= right)
        return;
    const Timecode t0 = timeline->XToTime(left), t1 = timeline->XToTime(right);
    const int level0 = list->GetLevelAt(t0), level1 = list->GetLevelAt(t1);
    const int first = list->GetCount() > 0 ? list->FindIndex(t0) : 0;
    // A clip that is not highlighted gets no line when the level is 500 at both ends and no
    // setting lies between them. The settings have to be searched as well, because the level may
    // leave 500 and return to it inside the visible part.
    if (!clip->IsHighlighted() && level0 == 500 && level1 == 500) {
        BOOL settingInside = FALSE;
        for (int i = 0; i < list->GetCount(); i++) {
            Timecode t = list->GetAt(i).GetTime();
            if (t > t0 && t <= t1)
                settingInside = TRUE;
        }
        if (!settingInside)
            return;
    }
    const int height = box.bottom - box.top;
    // Levels are measured upwards from the bottom of the box while y grows downwards, hence the
    // subtraction.
    auto y = [&](int level) { return box.bottom - LevelToPixel(level, height); };
    CPen pen(PS_SOLID, 1, GetScreenLayout()->GetAudioTrackColor2());
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(left, y(level0));
    int lastX = left;
    for (int i = first; i < list->GetCount(); i++) {
        VolumeSetting s = list->GetAt(i);
        const int x = timeline->TimeToX(s.GetTime());
        // With left at 100 and right at 200, a setting at x 80 is skipped, one at 100 only moves
        // the pen, and one at 130 gets a line and a square of 3 by 3 pixels. The line after the
        // loop then runs on to 200. Settings sharing one x are all kept, which gives a vertical
        // step.
        if (x < lastX)
            continue;
        if (x >= right)
            break;
        if (x == left) {
            dc->MoveTo(x, y(s.GetLevel()));
        } else {
            dc->LineTo(x, y(s.GetLevel()));
            Fill(dc, CRect(x - 1, y(s.GetLevel()) - 1, x + 2, y(s.GetLevel()) + 2), GetScreenLayout()->GetAudioTrackColor2());
            dc->MoveTo(x, y(s.GetLevel()));
        }
        lastX = x;
    }
    dc->LineTo(right, y(level1));
    dc->SelectObject(old);
}
