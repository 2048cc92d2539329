/*
 * Implements the rectangle object of the language, with copying, archiving, comparison and
 * conversion back into a box command. The command sorts its edges before constructing, while the
 * constructor, loading and TakeContents keep the edges as they come.
 */
#include "lang/KBOX.h"

#include <algorithm>

#include "app/TarsoSerializeSchema.h"
#include "lang/ACTION.h"
#include "lang/KBindings.h"
#include "render/RASTER.h"

IMPLEMENT_SERIAL(KBOX, KOBJ, 1)
IMPLEMENT_KCLASS(KBOX, "box ")

KBOX::KBOX() : KOBJ(KCLASS_RECORD(KBOX)), m_left(0), m_top(0), m_right(0), m_bottom(0) {}

KBOX::KBOX(int left, int top, int right, int bottom)
    : KOBJ(KCLASS_RECORD(KBOX)), m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

KBOX::KBOX(const KBOX& other)
    : KOBJ(KCLASS_RECORD(KBOX)), m_left(other.m_left), m_top(other.m_top), m_right(other.m_right),
      m_bottom(other.m_bottom) {}

KOBJ* KBOX::Dup() const { return new KBOX(*this); }

void KBOX::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring())
        ar << m_left << m_top << m_right << m_bottom;
    else
        ar >> m_left >> m_top >> m_right >> m_bottom;
}

// The cast is unchecked, so source must be a KBOX.
void KBOX::TakeContents(KOBJ* source) {
    auto* o = static_cast<KBOX*>(source);
    m_left = o->m_left;
    m_top = o->m_top;
    m_right = o->m_right;
    m_bottom = o->m_bottom;
}

BOOL KBOX::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KBOX&>(other);
    return KOBJ::IsEqualData(other) && m_left == o.m_left && m_top == o.m_top &&
           m_right == o.m_right && m_bottom == o.m_bottom;
}

// Arguments come as top, bottom, left, right but the constructor wants left, top, right, bottom.
// Top 100, bottom 20, left 300, right 40 become KBOX(40, 20, 300, 100).
KBOX* cmd_box(int top, int bottom, int left, int right) {
    return new KBOX(std::min(left, right), std::min(top, bottom), std::max(left, right),
                    std::max(top, bottom));
}

int sysvar_screenbox(KVAL* value, SYSVAR_DESC*) {
    const RASTER& raster = RASTER::Current();
    // Each read makes a new box, so changing the answer does not alter the raster.
    kval_set_object(new KBOX(0, 0, raster.Width(), raster.Height()), value);
    return 1;
}

ACTION* KBOX::MakeAction() { return action_box(m_top, m_bottom, m_left, m_right); }
