// The volume envelope editor of one track window. It keeps the track-wide envelope, built from
// the clips' own envelopes, cached for everyone who asks the track for it and rebuilds it after
// the movie's clip list changed. Editing points with the mouse joins with the volume commands;
// until then no press is taken and no drag starts.
#pragma once
#include <afxwin.h>

#include "audio/VolumeList.h"
#include "audio/VolumeSetting.h"
#include "model/RefPtr.h"
#include "model/Subscriber.h"
#include "model/Timecode.h"

class Clip;
class Notifier;
class Track;

class VolumeChanger : public Subscriber {
public:
    VolumeChanger();
    ~VolumeChanger() override;

    VolumeChanger(const VolumeChanger&) = delete;
    VolumeChanger& operator=(const VolumeChanger&) = delete;

    void Update(Notifier* notifier) override;
    void NotifierDeleted(Notifier* notifier) override;

    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsEnabled() const { return m_bEnabled; }
    // Remembers the track and its height and subscribes to the current movie's clip list.
    void AttachTrack(Track* track);
    void Detach();

    VolumeList* GetVolumeList();
    void SetVolumeList(VolumeList* list);
    bool IsStale() const { return m_bStale; }

    // Whether a press on the clip starts an envelope edit.
    BOOL HitTest(Clip* clip, UINT flags, int x, int y);
    void BeginDrag(Clip* clip, UINT flags, int x, int y);
    BOOL OnDrag(UINT flags, int x, int y);
    void EndDrag();
    void CancelDrag();
    BOOL IsDragging() const { return static_cast<Clip*>(m_dragClip) != nullptr; }
    int GetCursorId() const { return m_nCursorId; }

private:
    Notifier* m_pNotifier = NULL;
    bool m_bEnabled = false;
    Track* m_pTrack = NULL;
    int m_nHeight = 0;
    RefPtr<VolumeList> m_envelope;
    bool m_bStale = false;
    RefPtr<Clip> m_dragClip;
    RefPtr<VolumeList> m_snapshot;
    int m_nHitMode = 0;
    int m_nCurrentEdit = 0;
    int m_nPointIndex = 0;
    VolumeSetting m_draggedPoint{500, 0};
    int m_nCursorId = 160;
    Timecode m_leftLimit = 0;
    Timecode m_rightLimit = 0;
};
