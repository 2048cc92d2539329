// FRAME: a box behind the letter, from the baseline (or the descent) to the cap height, the rest
// of its height shared above and below.
#pragma once
#include "imaging/D2POINT.h"
#include "scene/DETAIL.h"

class DNODE;
class POLYDATA;

class FRAME : public DETAIL {
    DECLARE_SERIAL(FRAME)
    DECLARE_KCLASS(FRAME)
public:
    // Empty (for loading): blue, priority 40, export 1, square, behind spaces too, reaching the
    // descent, height 140, width 20.
    FRAME();
    FRAME(SHADER* shader, double blur, int shape, int descender, double height, double width,
          double hzoffset, double vtoffset, int spaces, int hide, double priority, int exportCode);
    KOBJ* Dup() const override;
    ACTION* MakeAction() override;
    static FRAME* Clone(const FRAME* f) { return static_cast<FRAME*>(KOBJ::CallDup(f)); }

    // The box in font units from the font's cap height and descent and the em width (per em; the
    // line height is not used), on the calling thread's reference list; origin centres it on the
    // character and moves it by the offsets.
    POLYDATA* BuildPolygon(double lineHeight, double capHeight, double descent, double emWidth,
                           D2POINT* origin) const;
    // BuildPolygon with the node's line height, cap height, descent and em width.
    POLYDATA* BuildPolygonForNode(DNODE* node, D2POINT* origin) const;
    // The box's bounds for the node of the record, as detail and frame box.
    void BoundingRect(NODE_BOUNDS& bounds) override;
    WRECT PolygonBox(double lineHeight, double capHeight, double descent, double emWidth) const;

    BYTE m_shape = 1;       // 1 square, 2 round
    BYTE m_spaces = 1;      // 1: drawn behind spaces too
    BYTE m_descender = 1;   // 1: the box reaches down to the descent, 0: it starts at the baseline
    double m_height = 140;  // per cent of the em
    double m_width = 20;    // extra width, per cent of the em
    double m_hzoffset = 0;  // per cent of the em
    double m_vtoffset = 0;  // per cent of the em

protected:
    // The vertical offset is stored before the horizontal one.
    void SerializeFields(CArchive& ar) override;
    void TakeFields(const DETAIL& other) override;
    BOOL EqualFields(const DETAIL& other) const override;
};

FRAME* cmd_frame(SHADER* shader, double blur, int shape, int descender, double height, double width,
                 double hzoffset, double vtoffset, int spaces, int hide, double priority,
                 int exportCode);
ACTION* action_frame(const FRAME& f);
