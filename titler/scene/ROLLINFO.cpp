/*
 * Measures how far a title rolls or crawls, in pixels of the output raster, and caches the result.
 * Getters call Compute, which works only while m_computed is clear; Reset clears that flag, so the
 * next getter measures again. Serialize and TakeValues move the cached values together with the
 * flag, so values loaded as computed are used as they are until a Reset.
 */
#include "scene/ROLLINFO.h"

#include "app/TarsoSerializeSchema.h"
#include "lang/ARCHIVE.h"
#include "render/KGEN_DOC.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "lang/KRect.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"
#include "scene/FIELD.h"

IMPLEMENT_SERIAL(ROLLINFO, CObject, 1)

void ROLLINFO::Reset(ROLLINFO* info) {
    if (!info)
        return;
    info->m_computed = 0;
    // For a document that is not current the old start extent survives, so after growing from 900
    // to 1200 pixels it reports start 900 and end 1200.
    if (info->m_document && info->m_document == FindCurrentKgenDoc())
        info->m_startExtent = -1;
}

void ROLLINFO::Compute() {
    if (!m_document || m_computed)
        return;
    const RECT& raster = RASTER::Current().rect;
    D4MATRIX m;
    m.SetBoxMapping(CANVAS::Current(), raster);
    const BOOL roll = m_document->IsVerticalScroll();
    if (roll) {
        WRECT bounds;
        m_document->GetSelectionBounds(bounds);
        RECT pixels;
        rect_from_drect_xform(pixels, bounds, m);
        m_extent = pixels.bottom - pixels.top;
    } else {
        m_extent = raster.right - raster.left;
    }
    // -1 means not yet measured; any other value is kept across recomputation.
    if (m_startExtent == -1)
        m_startExtent = m_extent;
    FIELD* field = roll ? m_document->GetField(1) : nullptr;
    if (!field || m_document->GetField(2)) {
        // A crawl, a roll without field 1 or one that also has field 2 gets an empty baseline
        // range: last (-1) lies below first (0).
        m_rowCount = 0;
        m_firstBaseline = 0;
        m_lastBaseline = -1;
    } else {
        // Baselines as pixel rows of the output raster.
        auto row = [&](double y) {
            D2POINT p{0, y};
            p.Transform(m);
            return static_cast<int32_t>(p.y + 0.5);
        };
        m_rowCount = field->GetRowCount();
        m_firstBaseline = row(field->GetFirstBaseline());
        double last = 0;
        m_lastBaseline = field->GetLastLetterBaseline(&last) ? row(last) : -1;
    }
    m_offset = 0;
    m_endExtent = m_extent;
    m_computed = 1;
}

void ROLLINFO::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        // Other saves store the values as they stand, with m_computed telling the reader whether
        // they are current.
        if (ARCHIVE::IsFullSave(ar))
            Compute();
        // The load below must read the same fields in the same order and widths.
        ar << m_computed << m_extent << m_startExtent << m_rowCount << m_firstBaseline
           << m_lastBaseline << m_offset << m_endExtent;
    } else {
        ar >> m_computed >> m_extent >> m_startExtent >> m_rowCount >> m_firstBaseline >>
            m_lastBaseline >> m_offset >> m_endExtent;
    }
}

void ROLLINFO::TakeValues(const ROLLINFO& other) {
    m_computed = other.m_computed;
    m_extent = other.m_extent;
    m_startExtent = other.m_startExtent;
    m_rowCount = other.m_rowCount;
    m_firstBaseline = other.m_firstBaseline;
    m_lastBaseline = other.m_lastBaseline;
    m_offset = other.m_offset;
    m_endExtent = other.m_endExtent;
}
