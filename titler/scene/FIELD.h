// FIELD: a text field of a title's scene tree. So far the least form the undo records and the roll
// measure need: its tab list, and the row count and baselines its layout leaves.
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

    // What the row layout leaves: the number of rows, the first row's baseline in field space and
    // the baseline of the row of the last letter (false without letters).
    int GetRowCount() const { return m_rowCount; }
    double GetFirstBaseline() const { return m_firstBaseline; }
    BOOL GetLastLetterBaseline(double* y) const;
    void SetRowLayout(int rows, double firstBaseline, double lastBaseline);

private:
    KPTR<TABLIST> m_tablist;
    int m_rowCount = 0;
    double m_firstBaseline = 0;
    double m_lastBaseline = 0;
};

// The tab list of the current graphic document's current field; null when none.
TABLIST* GetCurrentTablist();
