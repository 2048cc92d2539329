// Something the preview player can play: a clip list with its own position, registered under an
// id (the movie 824, albums and tools their dialog template ids). The player joins with the media
// layer; until then no playee is the playing one and every operation works on the record alone.
#pragma once
#include <afxtempl.h>
#include <afxwin.h>

#include "model/Timecode.h"

class ClipList;

class Playee {
public:
    // Registered at once; the list is not owned and takes no reference.
    Playee(int id, ClipList* clips, CWnd* owner);
    ~Playee();

    Playee(const Playee&) = delete;
    Playee& operator=(const Playee&) = delete;

    // The first registered playee with the id.
    static Playee* Find(int id);

    void SetClipList(ClipList* clips);
    ClipList* GetClipList() const { return m_pClips; }
    CWnd* GetOwner() const { return m_pOwner; }
    void SetPosition(Timecode position);
    Timecode GetPosition() const { return m_position; }
    void SetPlaySelection(BOOL playSelection);
    BOOL GetPlaySelection() const { return m_bPlaySelection; }
    void Invalidate();

    int m_nId;
    BOOL m_bPlaysSelectionOnly;
    int m_nGeneration;
    Timecode m_counterOffset;

private:
    ClipList* m_pClips;
    CWnd* m_pOwner;
    Timecode m_position;
    BOOL m_bPlaySelection;
};
