// The volume envelope editor of one track window. It keeps the track-wide envelope, built from
// the clips' own envelopes, cached for everyone who asks the track for it and rebuilds it after
// the movie's clip list changed. A press on the envelope line of a selected clip adds a point, a
// press on a point moves it, and a point dragged far above or below the track is deleted. While
// the button is down the edit is shown live in the clips; the release rolls that back and runs
// the same edit once as an undoable command.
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
    // Pixels up or down from the point to the envelope line at its x.
    int DistanceToEnvelope(int x, int y);
    void BeginDrag(Clip* clip, UINT flags, int x, int y);
    BOOL OnDrag(UINT flags, int x, int y);
    void EndDrag();
    void CancelDrag();
    BOOL IsDragging() const { return static_cast<Clip*>(m_dragClip) != nullptr; }
    int GetCursorId() const { return m_nCursorId; }
    int GetHitMode() const { return m_nHitMode; }
    int GetPointIndex() const { return m_nPointIndex; }
    Timecode GetLeftLimit() const { return m_leftLimit; }
    Timecode GetRightLimit() const { return m_rightLimit; }

    enum { editNone = 0, editAdd = 1, editMove = 2, editDelete = 3 };
    // Pixels between the mouse and the line that still hit it, and beyond the track that delete.
    enum { kHitTolerance = 4, kDeleteMargin = 8 };

private:
    // Puts the envelope of the press back into the cache and the clips; the edit it would have made.
    int RollBack();
    int TrackNumber() const;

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
