/*
 * Hatches the bounds of a node that was selected when its marker was built, and draws nothing for
 * an unselected one.
 */
#include "scene/MA_MARKED.h"

#include "scene/DNODE.h"

IMPLEMENT_DYNCREATE(MA_MARKED, MARKER)
IMPLEMENT_KCLASS(MA_MARKED, "mrkd")

MA_MARKED::MA_MARKED() : MARKER(KCLASS_RECORD(MA_MARKED)) {}

MA_MARKED::MA_MARKED(DNODE* node) : MARKER(KCLASS_RECORD(MA_MARKED), node) {
    // With a null node the box and selection stay as the base constructor left them.
    if (node) {
        m_box = node->GetLayoutBox();
        m_selected = node->IsSelected() ? 1 : 0;
    }
}

MA_MARKED::MA_MARKED(const WRECT& box, const D4MATRIX& nodeMatrix, int selected)
    : MARKER(KCLASS_RECORD(MA_MARKED), box, nodeMatrix, selected) {}

void MA_MARKED::Draw(HDC dc, const RECT& visible) {
    if (m_selected)
        MarkerHatch(dc, m_bounds, visible);
}
