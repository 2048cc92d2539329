#include "output/Conformer.h"

#include "media/Player.h"
#include "model/Movie.h"

Conformer::~Conformer() {
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL Conformer::Create(UINT templateId, CWnd* parent) {
    m_nTemplateId = templateId;
    if (!parent || !parent->GetSafeHwnd())
        return FALSE;
    static CString panelClass;
    if (panelClass.IsEmpty())
        panelClass = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW), NULL, NULL);
    CRect place;
    parent->GetClientRect(&place);
    return CreateEx(0, panelClass, "Conformer", WS_CHILD | WS_CLIPSIBLINGS, place, parent, templateId);
}

void Conformer::Activate(bool active) {
    m_bActive = active;
    if (GetSafeHwnd())
        ShowWindow(active ? SW_SHOW : SW_HIDE);
    if (!active)
        return;
    Movie* movie = Movie::GetCurrent();
    Player* player = GetPlayer();
    if (movie && player && movie->GetPlayee())
        player->SetPlayee(movie->GetPlayee());
}
