// UNDERLINE: a bar under the letter, square or round at its ends.
#pragma once
#include "imaging/D2POINT.h"
#include "scene/DETAIL.h"

class DNODE;
class POLYDATA;

class UNDERLINE : public DETAIL {
    DECLARE_SERIAL(UNDERLINE)
    DECLARE_KCLASS(UNDERLINE)
public:
    // Empty (for loading): the shader of the first detail of the current style's look when a
    // style document is open, else white; priority 10, export 2, square, under spaces too,
    // height 100.
    UNDERLINE();
    UNDERLINE(SHADER* shader, double blur, int shape, double height, double width, double offset,
              int spaces, int hide, double priority, int exportCode);
    KOBJ* Dup() const override;
    ACTION* MakeAction() override;
    static UNDERLINE* Clone(const UNDERLINE* u) { return static_cast<UNDERLINE*>(KOBJ::CallDup(u)); }

    // The bar in font units (2048 per em) from the font's underline size and position and the em
    // width (all per em), on the calling thread's reference list; origin is where the painter
    // places it: the bar is centred on the character.
    POLYDATA* BuildPolygon(double underlineSize, double underlinePosition, double emWidth,
                           D2POINT* origin) const;
    // BuildPolygon with the node's underline size and position and em width.
    POLYDATA* BuildPolygonForNode(DNODE* node, D2POINT* origin) const;
    // The bar's box for the node of the record, as detail and underline box.
    void BoundingRect(NODE_BOUNDS& bounds) override;

    // The bar's bounds in em units, moved back by its origin, control points included.
    WRECT PolygonBox(double underlineSize, double underlinePosition, double emWidth) const;

    BYTE m_shape = 1;     // 1 square ends, 2 round ends
    BYTE m_spaces = 1;    // 1: drawn under spaces too
    double m_height = 100;  // thickness, per cent of the font's underline thickness
    double m_width = 0;     // extra length, per cent of the em
    double m_offset = 0;    // vertical offset, per cent of the em

protected:
    void SerializeFields(CArchive& ar) override;
    void TakeFields(const DETAIL& other) override;
    BOOL EqualFields(const DETAIL& other) const override;
};

UNDERLINE* cmd_underline(SHADER* shader, double blur, int shape, double height, double width,
                         double offset, int spaces, int hide, double priority, int exportCode);
ACTION* action_underline(const UNDERLINE& u);

// The square-or-round bar or box shared by underlines and frames: from (0, bottom) to (length,
// top), round ends reaching ends beyond each side as Bezier arcs.
POLYDATA* build_bar_polygon(int top, int bottom, int length, int shape, int ends);
