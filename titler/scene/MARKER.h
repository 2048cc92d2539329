// MARKER: one editing overlay of a graphic view (a field's frame, the letter at the cursor, the
// I-beam, marked letters, tab and newline symbols, the safe-title guides, the selection handles).
// Markers are never stored. Each keeps a box in its node's coordinates and the node's world matrix
// from when it was built; placing it with the view's matrix turns the box into a quadrilateral of
// pixels, and drawing uses only those pixels. Markers built from unchanged nodes compare equal, so
// the view's marker set can keep the one already on the screen.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "imaging/D4MATRIX.h"
#include "imaging/WRECT.h"
#include "lang/IQUAD.h"
#include "lang/KOBJ.h"

class DNODE;
class MARKER_SET;

class MARKER : public KOBJ {
    DECLARE_DYNAMIC(MARKER)
    DECLARE_KCLASS(MARKER)
public:
    // Empty: a zero box, identity matrices.
    explicit MARKER(const KCLASS_REC* record);
    // For a node: the node's world matrix (the kinds set the box).
    MARKER(const KCLASS_REC* record, DNODE* node);
    // A box in node units under a node matrix.
    MARKER(const KCLASS_REC* record, const WRECT& box, const D4MATRIX& nodeMatrix, int selected);
    ~MARKER() override;

    DNODE* GetNode() const { return m_node; }

    // Markers are never copied: a trace and null.
    KOBJ* Dup() const override;
    // Draws over the view; visible is the view's visible rectangle in pixels.
    virtual void Draw(HDC dc, const RECT& visible) = 0;
    // Places the box in pixels through node matrix x view matrix; answers axis_aligned.
    virtual BOOL Place(const D4MATRIX& viewMatrix);
    // Whether a pixel rectangle touches the marker.
    virtual BOOL HitTest(const RECT& rect) const;

    WRECT m_placedBox;
    WRECT m_box;
    D4MATRIX m_nodeMatrix;
    D4MATRIX m_viewMatrix;
    int m_selected = 0;
    int m_drawn = 0;
    int m_current = 0;
    int m_axisAligned = 0;
    int m_reusable = 0;
    RECT m_bounds{0, 0, 0, 0};
    IQUAD m_quad;
    MARKER_SET* m_owner = nullptr;  // not counted

protected:
    // Boxes within the K epsilon, the same selection and equal node matrices.
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    DNODE* m_node = nullptr;  // not counted: the node holds its marker
};

// The pens markers draw with, made once: the white stock pen, the white dotted pen, the white
// hatch pen (1 pixel on, 3 off) and the red dotted pen.
HPEN MarkerWhitePen();
HPEN MarkerDottedPen();
HPEN MarkerHatchPen();
HPEN MarkerRedDottedPen();

// Drawing helpers of the marker kinds, on the device context's current pen. Each also goes to the
// recorder attached to the context, if any.
HGDIOBJ MarkerSelectPen(HDC dc, HPEN pen);
int MarkerSetRop(HDC dc, int rop);
void MarkerInvert(HDC dc, const RECT& rect);
void MarkerEllipse(HDC dc, const RECT& rect);
void MarkerLine(HDC dc, POINT a, POINT b);
void MarkerPolygon(HDC dc, const POINT* points, int count);
// Whether the rectangle meets one of the 2-pixel strips along a frame's four sides: the sides stand
// at the edges of sides and each runs the length of span.
BOOL MarkerFrameHit(const RECT& rect, const RECT& sides, const RECT& span);
// Horizontal lines with the hatch pen at every y that is a multiple of 12 inside the bounds
// clipped to visible.
void MarkerHatch(HDC dc, const RECT& bounds, const RECT& visible);

class LETTER;
// The width a letter's markers take: its advance, less the centring offsets of a monospace cell.
double MarkerLetterWidth(const LETTER* letter);

// Registers the marker kinds the nodes do not register themselves.
void register_marker_kclasses();

// Records what the marker helpers draw on one device context, one text a call ("pen dotted",
// "line 1,2-3,4", "invert 1,2,9,10", "ellipse 1,2,3,4", "rop 7"), while it lives; the drawing
// still reaches the context.
class MARKER_RECORDER {
public:
    explicit MARKER_RECORDER(HDC dc);
    ~MARKER_RECORDER();
    MARKER_RECORDER(const MARKER_RECORDER&) = delete;
    MARKER_RECORDER& operator=(const MARKER_RECORDER&) = delete;
    std::vector<std::string> calls;

private:
    HDC m_dc;
};
