#include "scene/ROLLINFO.h"

#include "app/TarsoSerializeSchema.h"
#include "lang/ARCHIVE.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"

IMPLEMENT_SERIAL(ROLLINFO, CObject, 1)

void ROLLINFO::Reset(ROLLINFO* info) {
    if (!info)
        return;
    info->m_computed = 0;
    if (info->m_document && info->m_document == FindCurrentKgenDoc())
        info->m_startExtent = -1;
}

void ROLLINFO::Compute() {
    if (!m_document || m_computed || m_document->IsVerticalScroll())
        return;
    const RECT& raster = RASTER::Current().rect;
    m_extent = raster.right - raster.left;
    if (m_startExtent == -1)
        m_startExtent = m_extent;
    m_rowCount = 0;
    m_firstBaseline = 0;
    m_lastBaseline = -1;
    m_offset = 0;
    m_endExtent = m_extent;
    m_computed = 1;
}

void ROLLINFO::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        if (ARCHIVE::IsFullSave(ar))
            Compute();
        ar << m_computed << m_extent << m_startExtent << m_rowCount << m_firstBaseline
           << m_lastBaseline << m_offset << m_endExtent;
    } else {
        ar >> m_computed >> m_extent >> m_startExtent >> m_rowCount >> m_firstBaseline >>
            m_lastBaseline >> m_offset >> m_endExtent;
    }
}
