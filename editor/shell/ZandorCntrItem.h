// The item a movie document holds for an embedded object. Without an embedding server the object
// cannot run; the item keeps its data so that a movie with items loads and saves again.
#pragma once
#include <afxole.h>

class ZandorCntrItem : public COleClientItem {
    DECLARE_SERIAL(ZandorCntrItem)
public:
    explicit ZandorCntrItem(COleDocument* document = NULL);
    ~ZandorCntrItem() override = default;

    void OnChange(OLE_NOTIFICATION code, DWORD param) override;
    // Every item sits at 10, 10, 210, 210.
    void OnGetItemPosition(CRect& position) override;
    BOOL OnChangeItemPosition(const CRect& position) override;
    void OnActivate() override;
    void OnDeactivateUI(BOOL undoable) override;
};
