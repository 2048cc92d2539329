// GLYPH_DESC: what is to be rendered for one raster, and the glyph it was rendered into. The owner
// (a font, shape, ramp or texture) makes descriptors through its descriptor list; the glyph
// manager shares equal ones. A descriptor read from a document remembers where its stored glyph
// lies, so that the glyph can be read back instead of rendered again. Kinds of descriptor
// override the matching and render steps.
#pragma once
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "render/GLYPH.h"
#include "render/RASTER.h"

class GLYPH_DESC_LIST;
class GLYPH_MGR;
class PIXARR;

class GLYPH_DESC : public KNODE {
    DECLARE_DYNAMIC(GLYPH_DESC)
    DECLARE_KCLASS(GLYPH_DESC)
public:
    // The list's owner becomes the owner; an owner other than a font is duplicated first, so that
    // shapes, ramps and textures render from a private copy.
    GLYPH_DESC(const KCLASS_REC* record, GLYPH_DESC_LIST* list, const RASTER& raster, int mode);
    ~GLYPH_DESC() override;

    // Schema 6: the node part; a title document's archive the source record (memory copies the
    // offset, path, time and, for a literal texture, the glyph; files the offset); a style
    // document's the offset; before schema 2, and from schema 6 in any other archive, the glyph;
    // the raster (none before schema 3: the current one, a scale pair in 3 and 4); memory copies
    // add the mode byte, and a file sets mode 2.
    void Serialize(CArchive& ar) override;

    // Same owner (Equals), equal rasters, and mode 2 only with mode 2.
    virtual BOOL Matches(const GLYPH_DESC* other) const;
    virtual BOOL IsFixed() const { return FALSE; }
    virtual BOOL IsPinned() const { return FALSE; }
    // One step of rendering; 1 while more remains.
    virtual int RenderStep(int finish);
    virtual void CreateGlyph() {}
    virtual int ReleaseRenderState() { return 1; }
    virtual BOOL IsRendering() const { return FALSE; }
    virtual void Dump() const {}
    // Memory copies of a title carry the glyph itself: a texture whose picture lives in the
    // document has no file to render it from again.
    virtual BOOL KeepsGlyphInDocument() const { return FALSE; }
    // A key that descriptors which match share: the raster's size here. A kind that compares
    // more may fold in only values its Matches requires equal.
    virtual uint64_t GetMatchKey() const;

    // Not failed, and a complete glyph held.
    static BOOL IsRendered(const GLYPH_DESC* desc);
    // Holds the glyph (null does nothing), letting go of the one held before.
    void SetGlyph(GLYPH* glyph);
    void DetachGlyph();
    // The array as the glyph's last child, counted in the glyph's size and the manager's total.
    void AddPixarr(PIXARR* pixels);
    GLYPH* GetGlyph() const { return m_glyph; }
    // The list and, as owner, the list's owner.
    void SetDiskSource(GLYPH_DESC_LIST* list);
    // The stored copy came from a style file.
    BOOL IsFromStyleFile() const;
    // Reads the stored glyph back; 1 when it was read. Every failure is traced, clears the source
    // offset so that the file is not tried again, and leaves the descriptor to be rendered.
    int ReadGlyphFromDisk();

    // What a lookup reads comes first, close together.
    KPTR<KOBJ> m_owner;
    RASTER m_raster;
    int32_t m_mode = 0;
    int32_t m_managed = 0;
    int32_t m_failed = 0;

private:
    friend class GLYPH_DESC_LIST;
    friend class GLYPH_MGR;
    void ReadSourceFromFile(CArchive& ar, int schema);
    void ReadRaster(CArchive& ar, int schema);

    KPTR<GLYPH> m_glyph;
    // The manager's bookkeeping: the order stamps in the owner list and the recently-used list
    // (the higher, the more recently used), the places in both, and the key the owner list
    // indexed it under.
    int64_t m_listStamp = 0;
    int64_t m_lruStamp = 0;
    POSITION m_lruPos = nullptr;
    POSITION m_listPos = nullptr;
    uint64_t m_matchKey = 0;

public:
    GLYPH_DESC_LIST* m_list = nullptr;  // not counted
    CString m_sourcePath;
    uint32_t m_sourceTime = 0;
    int32_t m_sourceOffset = 0;
    int32_t m_offsetPosition = 0;
};

// A file's modification time as the descriptors keep it; 0 when it cannot be read.
uint32_t GlyphFileTime(const CFileStatus& status);
