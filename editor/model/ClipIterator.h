// Walks the clips of one track of a clip list (track -1: every track) in list order.
#pragma once
#include <afx.h>
#include <afxtempl.h>

#include "model/CListIterator.h"
#include "model/Clip.h"
#include "model/RefPtr.h"

class ClipList;

typedef CList<RefPtr<Clip>> ClipPtrList;

class ClipIterator : public CListIterator<ClipPtrList, Clip*> {
public:
    // Stands on the first clip of the track.
    ClipIterator(ClipList& list, int track);
    ClipIterator(const ClipPtrList& list, int track);

    Clip* First() override;
    Clip* Next() override;
    Clip* Last() override;
    Clip* Prev() override;

    POSITION GetPosition() const { return m_posCurrent; }
    int GetTrack() const { return m_nTrack; }

    // From the current clip: the first clip of the track that ends after time, starts no later
    // than limit and passes the type and selection filters; null when none.
    Clip* FindClipAt(Timecode time, Timecode limit, int type, int mode, BOOL startsAtOrAfter);

    // The list's edits keep the cursor in step with the clips they remove and insert.
    void SetIndex(int index) { m_nIndex = index; }
    // The current clip was removed: the next step forward goes to the clip that followed it.
    void ForgetCurrent() { m_posCurrent = NULL; }

    // Whether a clip passes an asset-type filter (0 any, 7 any but transitions) and a selection
    // filter (0 any, 1 not selected, 2 selected, 3 highlighted, 4 not highlighted).
    static BOOL Matches(const Clip* clip, int type, int mode);

private:
    BOOL OnTrack(const Clip* clip) const { return m_nTrack < 0 || clip->GetTrack() == m_nTrack; }

    int m_nTrack;
};
