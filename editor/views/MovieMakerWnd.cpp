#include "views/MovieMakerWnd.h"

#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

MovieMakerWnd::MovieMakerWnd(CWnd*) {
    if (Settings* settings = GetSettings())
        m_nConformerType = settings->GetConformer() ? 1 : 0;
}

void MovieMakerWnd::SetConformerType(int type) {
    m_nConformerType = type;
    if (Settings* settings = GetSettings())
        settings->SetConformer(type == 1);
}

MovieMakerWnd* GetMovieMakerWnd() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pMovieMakerWnd : NULL;
}
