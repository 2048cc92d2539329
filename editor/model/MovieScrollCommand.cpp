#include "model/MovieScrollCommand.h"

#include "views/MovieView.h"

IMPLEMENT_SERIAL(MovieScrollCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MovieScrollCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nClip);
    } else {
        DWORD clip = 0;
        ar >> clip;
        m_nClip = static_cast<int>(clip);
    }
}

void MovieScrollCommand::Do(CArchive& ar) {
    SaveState();
    if (MovieView* view = GetMovieView())
        view->ShowClip(m_nClip);
    SerializeState(ar);
}
