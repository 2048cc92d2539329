// SHADOW: a copy of an earlier shape moved in a direction (drop), or swept to there (deep).
#pragma once
#include "scene/DETAIL.h"

class SHADOW : public DETAIL {
    DECLARE_SERIAL(SHADOW)
    DECLARE_KCLASS(SHADOW)
public:
    // Empty (for loading): black, priority 30, export 2, drop, direction 135, distance 10.
    SHADOW();
    SHADOW(SHADER* shader, double blur, int type, double direction, double distance, int hide,
           double priority, int importCode, int exportCode);
    KOBJ* Dup() const override;
    ACTION* MakeAction() override;
    static SHADOW* Clone(const SHADOW* s) { return static_cast<SHADOW*>(KOBJ::CallDup(s)); }

    // The shadow's box from its import box: the copy moved by (cos a, sin a) x distance per cent
    // of the em, a = 90 - direction degrees (no move with noOffset); a drop shadow is the moved
    // copy, a deep one its union with the import box. With allDirections the boxes at the angles
    // 0, 90, 180 and 270 are joined instead. Other types leave the detail box as it stands.
    void MeasureBox(const WRECT& importBox, BOOL allDirections, BOOL noOffset, WRECT* detailBox) const;
    // MeasureBox around the box its import code names, with the record's flags.
    void BoundingRect(NODE_BOUNDS& bounds) override;

    BYTE m_type = 1;           // 1 drop, 2 deep
    double m_direction = 135;  // degrees clockwise from straight up
    double m_distance = 10;    // per cent of the em

protected:
    void SerializeFields(CArchive& ar) override;
    void TakeFields(const DETAIL& other) override;
    BOOL EqualFields(const DETAIL& other) const override;
};

SHADOW* cmd_shadow(SHADER* shader, double blur, int type, double direction, double distance,
                   int hide, double priority, int importCode, int exportCode);
ACTION* action_shadow(const SHADOW& s);
