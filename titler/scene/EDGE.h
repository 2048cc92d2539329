// EDGE: an outline grown outward or inward from an earlier shape.
#pragma once
#include "scene/DETAIL.h"

class EDGE : public DETAIL {
    DECLARE_SERIAL(EDGE)
    DECLARE_KCLASS(EDGE)
public:
    // Empty (for loading): black, priority 20, export 1, round, filled, size 4.
    EDGE();
    EDGE(SHADER* shader, double blur, int shape, int type, double size, int hide, double priority,
         int importCode, int exportCode);
    KOBJ* Dup() const override;
    ACTION* MakeAction() override;
    static EDGE* Clone(const EDGE* e) { return static_cast<EDGE*>(KOBJ::CallDup(e)); }

    // The edge's box around its import box: types 1, 2 and 4 grow it by size per cent of the em on
    // every side; an inner edge (3), or a type read from a file outside 1 to 4, leaves the detail
    // box as it stands.
    void MeasureBox(const WRECT& importBox, WRECT* detailBox) const;
    // MeasureBox around the box its import code names.
    void BoundingRect(NODE_BOUNDS& bounds) override;

    BYTE m_shape = 1;  // 1 round, 2 square corners
    BYTE m_type = 1;   // 1 filled, 2 outer, 3 inner, 4 border
    double m_size = 4; // thickness, per cent of the em

protected:
    void SerializeFields(CArchive& ar) override;
    void TakeFields(const DETAIL& other) override;
    BOOL EqualFields(const DETAIL& other) const override;
};

EDGE* cmd_edge(SHADER* shader, double blur, int shape, int type, double size, int hide,
               double priority, int importCode, int exportCode);
ACTION* action_edge(const EDGE& e);
