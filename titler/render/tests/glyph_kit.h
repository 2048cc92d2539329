// Owners and descriptors for the glyph tests: an owner with a descriptor list, a value that
// decides equality and an optional file name; a descriptor that renders one pixel array of a
// given size (or fails) and counts its renders.
#pragma once
#include <afx.h>

#include "imaging/PIXARR.h"
#include "lang/KClass.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "render/GLYPH_DESC.h"
#include "render/GLYPH_DESC_LIST.h"
#include "render/GLYPH_MGR.h"

class TEST_OWNER : public KOBJ, public OWNED_GLYPH_DESC_LIST<TEST_OWNER> {
    DECLARE_SERIAL(TEST_OWNER)
    DECLARE_KCLASS(TEST_OWNER)
public:
    TEST_OWNER();
    explicit TEST_OWNER(int value, const char* file = "");
    KOBJ* Dup() const override { return new TEST_OWNER(m_value, m_file); }
    GLYPH_DESC_LIST* GetGlyphDescList() { return this; }

    int m_value = 0;
    CString m_file;

protected:
    CString ListFileName() const override { return m_file; }
    BOOL IsEqualData(const KOBJ& other) const override;
};

class TEST_DESC : public GLYPH_DESC {
    DECLARE_SERIAL(TEST_DESC)
    DECLARE_KCLASS(TEST_DESC)
public:
    TEST_DESC();
    TEST_DESC(GLYPH_DESC_LIST* list, const RASTER& raster, int mode, int code);

    BOOL Matches(const GLYPH_DESC* other) const override;
    uint64_t GetMatchKey() const override;
    BOOL IsPinned() const override { return m_pinned; }
    BOOL IsFixed() const override { return m_fixed; }
    // A glyph begun and not finished is being made.
    BOOL IsRendering() const override { return GetGlyph() && !GetGlyph()->m_complete && !m_failed; }
    void CreateGlyph() override;
    // One step renders a square array of m_side pixels and completes the glyph (or fails).
    int RenderStep(int finish) override;
    // Schema 1, the descriptor part, the code.
    void Serialize(CArchive& ar) override;

    int m_code = 0;
    int m_side = 8;
    BOOL m_fail = FALSE;
    BOOL m_pinned = FALSE;
    BOOL m_fixed = FALSE;
    int m_creates = 0;
    int m_renders = 0;
};

// A 720 x 576 raster at 4:3.
RASTER PalRaster();
// A complete glyph of one square array of the side, filled with the colour.
GLYPH* MakeGlyph(int side, uint32_t colour);
// A complete glyph that counts as size bytes (no arrays).
GLYPH* SizedGlyph(int size);
void RegisterGlyphKitClasses();

// A fresh manager for the test, current until the test ends.
class SCOPED_GLYPH_MGR {
public:
    SCOPED_GLYPH_MGR() : m_previous(SetGlyphMgr(&m_mgr)) {}
    ~SCOPED_GLYPH_MGR() {
        m_mgr.Flush();
        SetGlyphMgr(m_previous);
    }
    GLYPH_MGR* operator->() { return &m_mgr; }
    GLYPH_MGR& operator*() { return m_mgr; }

private:
    GLYPH_MGR m_mgr;
    GLYPH_MGR* m_previous;
};
