// FACE: the detail that paints the letter or shape itself.
#pragma once
#include "scene/DETAIL.h"

class FACE : public DETAIL {
    DECLARE_SERIAL(FACE)
    DECLARE_KCLASS(FACE)
public:
    // Empty (for loading): the colour white, priority 10, export 1.
    FACE();
    FACE(SHADER* shader, double blur, int hide, double priority, int exportCode);
    KOBJ* Dup() const override;
    ACTION* MakeAction() override;
    static FACE* Clone(const FACE* face) { return static_cast<FACE*>(KOBJ::CallDup(face)); }

    // The face's box: the node's em box, stretched to the line's ascent and descent (ascent x
    // line height above, descent x line height below) when extend is set and the box is proper.
    // The node's em box, stretched to the line as the record asks, as detail, face and exported box.
    void BoundingRect(NODE_BOUNDS& bounds) override;

    static WRECT MeasureBox(const WRECT& emBox, BOOL extendToLine, double ascent, double descent,
                            double lineHeight);
};

// The face command: a new face, attached to nothing.
FACE* cmd_face(SHADER* shader, double blur, int hide, double priority, int exportCode);
ACTION* action_face(SHADER* shader, double blur, int hide, double priority, int exportCode);
