#include "views/MovieWnd.h"

#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/MovieView.h"
#include "views/Timeline.h"

MovieWnd::MovieWnd(CWnd*) : m_nViewType(1), m_view(new MovieView), m_timeline(new Timeline) {
    if (Settings* settings = GetSettings()) {
        int view = settings->GetMovieView();
        if (view >= 1 && view <= 3)
            m_nViewType = view;
    }
}

MovieWnd::~MovieWnd() = default;

void MovieWnd::SetViewType(int view) {
    if (view < 1 || view > 3)
        return;
    m_nViewType = view;
    if (Settings* settings = GetSettings())
        settings->SetMovieView(view);
}

void MovieWnd::UpdateView(int mode) {
    m_nUpdates[mode == 1 ? 1 : 0]++;
    if (mode == 1)
        m_view->UpdateAll();
    else
        m_view->RedrawChangedClips(true);
}

MovieWnd* GetMovieWnd() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pMovieWnd : NULL;
}
