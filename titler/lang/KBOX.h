// KBOX: an integer rectangle made by the box command; screenbox answers the output raster's.
#pragma once
#include "lang/KOBJ.h"

class KBOX : public KOBJ {
    DECLARE_SERIAL(KBOX)
    DECLARE_KCLASS(KBOX)
public:
    KBOX();
    // In the order passed, not sorted.
    KBOX(int left, int top, int right, int bottom);
    KBOX(const KBOX& other);

    KOBJ* Dup() const override;
    static KBOX* Clone(const KBOX* box) { return static_cast<KBOX*>(KOBJ::CallDup(box)); }
    void Serialize(CArchive& ar) override;
    // The box command with top, bottom, left, right.
    ACTION* MakeAction() override;
    void TakeContents(KOBJ* source) override;

    int32_t m_left, m_top, m_right, m_bottom;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// Body of the box command: the edges sorted.
KBOX* cmd_box(int top, int bottom, int left, int right);
