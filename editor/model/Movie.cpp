#include "model/Movie.h"

#include "media/Playee.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNCREATE(Movie, COleDocument)

Movie::Movie() : m_clips(new ClipList), m_pPlayee(NULL), m_timelineStart(0), m_timelineSpan(0), m_bEmbed(FALSE) {
    if (ZandorApp* app = GetApp())
        app->m_pMovie = this;
}

Movie::~Movie() {
    ZandorApp* app = GetApp();
    if (app && app->m_pMovie == this)
        app->m_pMovie = NULL;
    delete m_pPlayee;
    m_clips = NULL;
}

Movie* Movie::GetCurrent() {
    ZandorApp* app = GetApp();
    return app ? app->m_pMovie : NULL;
}

ClipList* Movie::GetCurrentClipList() {
    Movie* movie = GetCurrent();
    return movie ? movie->GetClipList() : NULL;
}

Playee* Movie::CreatePlayee(CWnd* owner) {
    delete m_pPlayee;
    m_pPlayee = new Playee(824, m_clips, owner);
    return m_pPlayee;
}

CLIPFORMAT Movie::GetClipboardFormat() {
    static CLIPFORMAT format = 0;
    if (!format)
        format = static_cast<CLIPFORMAT>(::RegisterClipboardFormat("ZandorMovieClipList"));
    return format;
}
