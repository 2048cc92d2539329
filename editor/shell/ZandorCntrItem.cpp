#include "shell/ZandorCntrItem.h"

#include <afxview.h>

IMPLEMENT_SERIAL(ZandorCntrItem, COleClientItem, 0)

ZandorCntrItem::ZandorCntrItem(COleDocument* document) : COleClientItem(document) {}

void ZandorCntrItem::OnChange(OLE_NOTIFICATION code, DWORD param) {
    COleClientItem::OnChange(code, param);
    if (COleDocument* document = GetDocument())
        document->UpdateAllViews(NULL);
}

void ZandorCntrItem::OnGetItemPosition(CRect& position) { position.SetRect(10, 10, 210, 210); }

BOOL ZandorCntrItem::OnChangeItemPosition(const CRect& position) {
    return COleClientItem::OnChangeItemPosition(position);
}

void ZandorCntrItem::OnActivate() {
    // At most one item is active in place per view: another active one of the same view closes
    // first.
    if (COleDocument* document = GetDocument()) {
        COleClientItem* active = document->GetInPlaceActiveItem(GetActiveView());
        if (active && active != this)
            active->Close();
    }
    COleClientItem::OnActivate();
}

void ZandorCntrItem::OnDeactivateUI(BOOL undoable) {
    COleClientItem::OnDeactivateUI(undoable);
    // An inside-out object is hidden when its user interface goes.
    if (GetMiscStatus() & OLEMISC_INSIDEOUT)
        DoVerb(OLEIVERB_HIDE, NULL);
}
