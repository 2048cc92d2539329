// Something the preview player can play: a clip list with its own position, registered under an
// id (the movie 824, albums and tools their dialog template ids). The playee the player is playing
// is changed under the player's graph lock and keeps its position in step with the player's.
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
    // The playing playee's position is first refreshed from the player while it plays.
    Timecode GetPosition();
    void SetPlaySelection(BOOL playSelection);
    BOOL GetPlaySelection() const { return m_bPlaySelection; }
    void Invalidate();
    // Whether the application's player is playing this playee.
    BOOL IsPlaying() const;

    int m_nId;
    BOOL m_bPlaysSelectionOnly;
    int m_nGeneration;
    Timecode m_counterOffset;

private:
    friend class Player;
    ClipList* m_pClips;
    CWnd* m_pOwner;
    Timecode m_position;
    BOOL m_bPlaySelection;
};
