#include "render/KGEN_VIEW.h"

#include "app/DOC_MANAGER.h"
#include "render/KGEN_DOC.h"

IMPLEMENT_DYNCREATE(KGEN_FRAME, CHILD_FRAME)

BEGIN_MESSAGE_MAP(KGEN_FRAME, CHILD_FRAME)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(KGEN_VIEW, CView)

BEGIN_MESSAGE_MAP(KGEN_VIEW, CView)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

KGEN_VIEW::KGEN_VIEW() = default;

KGEN_DOC* KGEN_VIEW::GetTitle() const { return dynamic_cast<KGEN_DOC*>(m_pDocument); }

BOOL KGEN_VIEW::OnEraseBkgnd(CDC*) { return TRUE; }

void KGEN_VIEW::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(0, 0, 0));
    // The safe-title area: a tenth in from each edge.
    CRect safe = client;
    safe.DeflateRect(client.Width() / 10, client.Height() / 10);
    CPen pen(PS_DOT, 1, RGB(128, 128, 128));
    CPen* old = dc->SelectObject(&pen);
    CBrush* oldBrush = static_cast<CBrush*>(dc->SelectStockObject(NULL_BRUSH));
    dc->Rectangle(&safe);
    dc->SelectObject(oldBrush);
    dc->SelectObject(old);
}

void KGEN_VIEW::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
    if (activate)
        if (KGEN_DOC* title = GetTitle()) {
            title->SetActiveView(this);
            SetCurrentKgenDoc(title);
            // The style window names what the current title's current layer is.
            if (TARSO_DOC* style = GetDocManager()->FindDoc(3, 0))
                style->UpdateTitle();
        }
    CView::OnActivateView(activate, activated, deactivated);
}
