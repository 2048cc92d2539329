// NODE_BOUNDS: one measuring of a node's box grown by the details of its look. The details write
// their boxes into the record in turn; each box is in the node's em units (y up) and counts as
// empty unless its top differs from its bottom and its left from its right.
#pragma once
#include "imaging/WRECT.h"

class DETAIL;
class DNODE;

class NODE_BOUNDS {
public:
    NODE_BOUNDS(DNODE* node, int extendValue, const void* noOffset);

    // The box of the details up to the last one (or, for a given detail, that detail's own box):
    // for a letter of an installed face, extendValue set stretches its face box to the line's
    // ascent and descent;
    // each detail measures itself, hands on its shape by its export code, grows by its blur, and
    // counts unless hidden. Empty for a node without an outline, or when the given detail is not
    // in the look.
    WRECT Compute(DNODE* node, int extendValue, DETAIL* detail, int allDirections, const void* noOffset);
    // The box an import code names (1 face, 2 underline, 3 frame, else the exported one); an empty
    // one is measured again by a default face.
    WRECT GetImportBox(int import);
    // Grows the detail box by blur x 0.01 x 1.2 on every side.
    void GrowDetailBox(double blur);
    // Export 1 takes the detail box as the exported one, 2 joins it in, others leave it.
    void ApplyExport(int exportCode);

    DNODE* node;
    int extend_to_line = 0;
    int all_directions = 0;
    const void* no_shadow_offset;
    WRECT result_box;
    WRECT detail_box;
    WRECT face_box;
    WRECT exported_box;
    WRECT underline_box;
    WRECT frame_box;
};
