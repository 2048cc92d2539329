// The editor's one document: it owns the movie's clip list and the flag that makes assets carry
// their working files while the movie is written. Reading and writing movie files, the playee and
// the menu commands join with the movie document's own work; here is what the clips, the clip
// lists and the assets ask of it.
#pragma once
#include <afxole.h>

#include "model/ClipList.h"
#include "model/RefPtr.h"

class Playee;

class Movie : public COleDocument {
    DECLARE_DYNCREATE(Movie)
public:
    // The application records the new movie as its current one.
    Movie();
    ~Movie() override;

    // The application's movie and its clip list; null while there is none.
    static Movie* GetCurrent();
    static ClipList* GetCurrentClipList();
    // Registers and returns the clip-list clipboard format "ZandorMovieClipList".
    static CLIPFORMAT GetClipboardFormat();

    ClipList* GetClipList() const { return m_clips; }
    // The movie as the player sees it (id 824), made for the movie window; any earlier one goes.
    Playee* CreatePlayee(CWnd* owner);
    Playee* GetPlayee() const { return m_pPlayee; }
    // Set only while the movie is written to its file.
    BOOL GetEmbedFlag() const { return m_bEmbed; }
    void SetEmbedFlag(BOOL embed) { m_bEmbed = embed; }

private:
    RefPtr<ClipList> m_clips;
    Playee* m_pPlayee;
    double m_timelineStart;
    double m_timelineSpan;
    BOOL m_bEmbed;
};
