// FIELD: a text field of a title's scene tree. So far the least form the undo records need: its
// tab list.
#pragma once
#include "lang/KPTR.h"
#include "scene/LAYER.h"
#include "scene/TABLIST.h"

class FIELD : public LAYER {
    DECLARE_SERIAL(FIELD)
    DECLARE_KCLASS(FIELD)
public:
    FIELD();
    void Serialize(CArchive& ar) override;
    KOBJ* Dup() const override;
    TABLIST* GetTablist() const { return m_tablist; }
    void SetTablist(TABLIST* tablist) { m_tablist = tablist; }

private:
    KPTR<TABLIST> m_tablist;
};

// The tab list of the current graphic document's current field; null when none.
TABLIST* GetCurrentTablist();
