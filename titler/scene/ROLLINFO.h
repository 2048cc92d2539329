// ROLLINFO: the measured extent of a rolling or crawling title, kept by its document, stored with
// the document's body and read by playback. Computed lazily; a reset makes it stale.
#pragma once
#include <afx.h>

#include <cstdint>

class KGEN_DOC;

class ROLLINFO : public CObject {
    DECLARE_SERIAL(ROLLINFO)
public:
    ROLLINFO() = default;
    explicit ROLLINFO(KGEN_DOC* document) : m_document(document) {}

    // Each getter brings the values up to date first.
    int32_t GetExtent() { return Compute(), m_extent; }
    int32_t GetStartExtent() { return Compute(), m_startExtent; }
    int32_t GetRowCount() { return Compute(), m_rowCount; }
    int32_t GetFirstBaseline() { return Compute(), m_firstBaseline; }
    int32_t GetLastBaseline() { return Compute(), m_lastBaseline; }
    int32_t GetOffset() { return Compute(), m_offset; }
    int32_t GetEndExtent() { return Compute(), m_endExtent; }
    BOOL IsComputed() const { return m_computed; }

    // Stale; the start extent is measured again only for the current document.
    static void Reset(ROLLINFO* info);
    // Schema 1, computed, then the seven values; a file save computes them first.
    void Serialize(CArchive& ar) override;
    // The values of another (a body read aside), the document kept.
    void TakeValues(const ROLLINFO& other);

    KGEN_DOC* m_document = nullptr;  // not counted

private:
    // Nothing without a document or when up to date. A roll's extent is the height in pixels of
    // what its fields cover, with the rows and baselines of a single field; a crawl spans the
    // output raster's width.
    void Compute();

    BYTE m_computed = 0;
    int32_t m_extent = -1;
    int32_t m_startExtent = -1;
    int32_t m_rowCount = -1;
    int32_t m_firstBaseline = -1;
    int32_t m_lastBaseline = -1;
    int32_t m_offset = -1;
    int32_t m_endExtent = -1;
};
