#include "render/GLYPH.h"

#include <algorithm>
#include <vector>

#include "app/TarsoSerializeSchema.h"
#include "imaging/PIXARR.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"

IMPLEMENT_SERIAL(GLYPH, KNODE, 1)
IMPLEMENT_KCLASS(GLYPH, "glif")
IMPLEMENT_SERIAL(GRAPHIC, KOBJ, 1)
IMPLEMENT_KCLASS(GRAPHIC, "grph")

GLYPH::GLYPH() : KNODE(KCLASS_RECORD(GLYPH)) {}

GRAPHIC::GRAPHIC() : KOBJ(KCLASS_RECORD(GRAPHIC)) {}

int32_t GLYPH::ComputeSize(const GLYPH* glyph) {
    int64_t sum = 0;
    for (KNODE* child = glyph ? glyph->GetFirstChild() : nullptr; child; child = child->GetNext())
        if (auto* pixels = dynamic_cast<PIXARR*>(child))
            sum += pixels->DataBytes();
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

void GLYPH::UpdateBounds() {
    RECT bounds = {0, 0, 0, 0};
    for (KNODE* child = GetFirstChild(); child; child = child->GetNext()) {
        auto* pixels = dynamic_cast<PIXARR*>(child);
        if (!pixels)
            continue;
        RECT r = {-pixels->origin_x, -pixels->origin_y, pixels->Width() - pixels->origin_x,
                  pixels->Height() - pixels->origin_y};
        UnionRect(&bounds, &bounds, &r);
    }
    m_bounds = bounds;
}

void GLYPH::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        const int32_t size = ComputeSize(this);
        if (size != m_size)
            debug_printf("GLYPH::Serialize: Original size %d differs from calced size %d", m_size, size);
        m_size = size;
    }
    KNODE::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_bounds.left) << static_cast<int32_t>(m_bounds.top)
           << static_cast<int32_t>(m_bounds.right) << static_cast<int32_t>(m_bounds.bottom) << m_size
           << m_complete;
        return;
    }
    // A glyph holds pixel arrays, which hold nothing. Anything else could hold the glyph itself:
    // it is let go of before the input is refused, so that no loop outlives the load.
    for (KNODE* child = GetFirstChild(); child; child = child->GetNext())
        if (!dynamic_cast<PIXARR*>(child) || child->GetFirstChild()) {
            // What it held may be all that holds it, and the children may be all that hold what
            // the archive still knows: everything stays on the reference list until the load
            // has given up.
            KPTR<GLYPH> keep = this;
            std::vector<KPTR<KNODE>> held;
            for (KNODE* c = GetFirstChild(); c; c = c->GetNext())
                held.emplace_back(c);
            KNODE::DetachChildren(this);
            // Floated only once detached: a floating node gives its float to the next holder.
            for (KPTR<KNODE>& c : held)
                KOBJ::AddToReferenceList(c);
            KOBJ::AddToReferenceList(this);
            KOBJ::ReportBadInput(this);
        }
    int32_t l, t, r, b, stored;
    ar >> l >> t >> r >> b >> stored >> m_complete;
    m_bounds = {l, t, r, b};
    m_size = ComputeSize(this);
    if (stored != m_size)
        debug_printf("GLYPH::Serialize: Serialized size %d differs from calced size %d\n", stored, m_size);
}
