// MA_TABLIST: the tab-stop ruler of a text field: a thin band along the bottom of the field's box
// with one bracket a stop, shaped by the stop's kind. It keeps a copy of the field's tab list, so
// a list that gained or lost a stop gives a marker that differs from the one on the screen.
#pragma once
#include "lang/KPTR.h"
#include "scene/MARKER.h"
#include "scene/TABLIST.h"

class MA_TABLIST : public MARKER {
    DECLARE_DYNCREATE(MA_TABLIST)
    DECLARE_KCLASS(MA_TABLIST)
public:
    MA_TABLIST();
    // The field's box with its top a fiftieth of the canvas height above its bottom, and a copy of
    // the field's tab list, under the field's world matrix.
    explicit MA_TABLIST(DNODE* field);
    MA_TABLIST(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, const TABLIST* tablist);
    void Draw(HDC dc, const RECT& visible) override;

    KPTR<TABLIST> m_tablist;
    int m_tablistSerial = 0;

protected:
    // Also equal tab lists.
    BOOL IsEqualData(const KOBJ& other) const override;
};
