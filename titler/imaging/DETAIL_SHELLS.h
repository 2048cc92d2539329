// The shells of a glyph's details made from an earlier shell: edges grown and shrunk with a
// round or square pen, drop and deep shadows, and the splitting of an edge ring built on an
// underline or frame. Sizes and distances are per cent of the em; scale is device pixels per em
// and aspect the pixel aspect; shells work at four units per pixel.
#pragma once
#include <vector>

#include "imaging/XSHELL.h"

enum { EDGE_ROUND = 1, EDGE_SQUARE = 2 };
enum { EDGE_FILLED = 1, EDGE_OUTER = 2, EDGE_INNER = 3, EDGE_BORDER = 4 };

// The pen of an edge size: vertical radius in lines, horizontal radius in units.
struct EDGE_PEN {
    int lines = 0;
    int units = 0;
};
EDGE_PEN EdgePen(double size, double scale, double aspect);
// The round pen's half-width on each row 0 .. lines away from its centre.
std::vector<int> BuildPenTable(int lines, int units, double aspect);

// New shells (on the reference list) grown or shrunk by the pen.
XSHELL* GrowShell(const XSHELL& source, double size, int shape, double scale, double aspect);
XSHELL* ShrinkShell(const XSHELL& source, double size, int shape, double scale, double aspect);

// The edge of the given type from the pass shell; outer and inner receive the grown and shrunk
// shells when made. The flags follow the pass shell; types 2 to 4 are rings. An unknown type is
// the inconsistent-outline error.
XSHELL* BuildEdgeShell(XSHELL& pass, int type, double size, int shape, double scale, double aspect,
                       XSHELL** outer = nullptr, XSHELL** inner = nullptr);

// Shadow offsets in shell units: direction 0 points up, 90 right.
void ShadowOffsets(double direction, double distance, double scale, double aspect, double& dx, double& dy);
XSHELL* BuildDropShadowShell(const XSHELL& pass, double direction, double distance, double scale, double aspect);
XSHELL* BuildDeepShadowShell(const XSHELL& pass, double direction, double distance, double scale, double aspect);

// The three pieces of a ring built on an underline or frame: the ring less what its holes,
// shifted one way, overlap; the same shifted the other way; and their common part. Each is
// handed out on the reference list.
void SplitRing(const XSHELL& ring, XSHELL** a, XSHELL** b, XSHELL** c);
