// GLYPH_DESC: what is to be rendered for one raster, and the glyph it was rendered into. The owner
// (a font, shape, ramp or texture) keeps its descriptions through its description list; the glyph
// manager shares equal ones. Kinds of description override the render steps.
#pragma once
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "render/GLYPH.h"
#include "render/RASTER.h"

class GLYPH_DESC_LIST;

class GLYPH_DESC : public KNODE {
    DECLARE_DYNAMIC(GLYPH_DESC)
    DECLARE_KCLASS(GLYPH_DESC)
public:
    GLYPH_DESC(const KCLASS_REC* record, GLYPH_DESC_LIST* list, const RASTER& raster, int mode);
    ~GLYPH_DESC() override;

    // Schema 6: the node part; a title document's archive the source record (memory copies the
    // offset, path and time and no glyph, files the offset); a style document's the offset; any
    // other archive the glyph; the raster; memory copies add the mode byte.
    void Serialize(CArchive& ar) override;

    // Same owner (Equals), equal rasters, and mode 2 only with mode 2.
    virtual BOOL Matches(const GLYPH_DESC* other) const;
    virtual BOOL IsFixed() const { return FALSE; }
    virtual BOOL IsPinned() const { return FALSE; }
    // One step of rendering; 1 while more remains.
    virtual int RenderStep(int unlimited);
    virtual void CreateGlyph() {}
    virtual int ReleaseRenderState() { return 1; }
    virtual BOOL IsRendering() const { return FALSE; }

    // Not failed, and a complete glyph held.
    static BOOL IsRendered(const GLYPH_DESC* desc);
    // Holds the glyph (null does nothing), letting go of the one held before.
    void SetGlyph(GLYPH* glyph);
    void DetachGlyph();
    GLYPH* GetGlyph() const { return m_glyph; }
    // The stored copy came from a style file.
    BOOL IsFromStyleFile() const;

    GLYPH_DESC_LIST* m_list = nullptr;  // not counted
    KPTR<KOBJ> m_owner;
    RASTER m_raster;
    int32_t m_managed = 0;
    int32_t m_failed = 0;
    CString m_sourcePath;
    uint32_t m_sourceTime = 0;
    int32_t m_sourceOffset = 0;
    int32_t m_mode = 0;

private:
    KPTR<GLYPH> m_glyph;
};
