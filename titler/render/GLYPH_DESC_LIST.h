// GLYPH_DESC_LIST: how a font, shape, ramp or texture owns the glyph descriptions made for it.
// The glyph manager keys stored glyphs by these lists. What is here so far is the interface and
// the two flags the glyph manager's disk objects carry.
#pragma once
#include <afxstr.h>

class KOBJ;

class GLYPH_DESC_LIST {
public:
    GLYPH_DESC_LIST() = default;
    GLYPH_DESC_LIST(const GLYPH_DESC_LIST&) = default;
    GLYPH_DESC_LIST& operator=(const GLYPH_DESC_LIST&) = default;
    virtual ~GLYPH_DESC_LIST() = default;

    // The disk object of the list, or null.
    virtual KOBJ* GetDiskObject() = 0;
    virtual CString GetListName() const = 0;
    virtual KOBJ* GetListOwner() = 0;
    // A duplicate made through the owner.
    virtual GLYPH_DESC_LIST* DuplicateList() const = 0;
    virtual void DumpList() const = 0;
    virtual BOOL IsSameDiskObject(GLYPH_DESC_LIST* other) const = 0;
    virtual void AddListReference() = 0;
    virtual void ReleaseList() = 0;

    int m_registeredFromStyleFile = 0;
    int m_holdsStoredGlyphs = 0;
};
