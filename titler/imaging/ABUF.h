// ABUF: an 8-bit coverage picture laid out as a bottom-up 8-bit bitmap (header, 4 unused bytes,
// pixels). The width is rounded up to a multiple of 4 so each row is whole 32-bit words.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "lang/KOBJ.h"

class PIXARR;

class ABUF : public KOBJ {
    DECLARE_DYNCREATE(ABUF)
    DECLARE_KCLASS(ABUF)
public:
    ABUF();
    ABUF(int width, int height);
    ABUF(const KCLASS_REC* kclass, int width, int height);
    // The pixel array's size (rounded), filled from its coverage rows.
    explicit ABUF(const PIXARR& pixels);
    ~ABUF() override;

    void SetSize(int width, int height);
    void Allocate(BOOL zeroed = FALSE);
    // Uses the caller's block (width x height + 44 bytes), which stays the caller's.
    void AttachMemory(void* block);
    void BuildRows(uint8_t* pixels, BOOL bottomUp);

    virtual void CopyFrom(const ABUF* source, const RECT* rect = nullptr, const POINT* point = nullptr);
    virtual void Fill(int value, const RECT* rect = nullptr);
    void FillMargins(int value, const RECT& rect, const RECT& clipped);
    ABUF* Clone() const { return static_cast<ABUF*>(Dup()); }
    KOBJ* Dup() const override;
    // Like CopyFrom with every group of four bytes reversed; a last partial group is copied as
    // it is, so nothing lands beyond the span.
    void CopyReversed(const ABUF* source, const RECT* rect = nullptr, const POINT* point = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const RECT& Bounds() const { return m_bounds; }
    uint8_t* Row(int r) const { return m_rows[static_cast<size_t>(r)]; }
    BOOL HasPixels() const { return !m_rows.empty(); }
    uint8_t* GetBlock() const { return m_block; }

private:
    void FreeMemory();
    BOOL Pair(const ABUF* source, const RECT* rect, const POINT* point, RECT& src, RECT& dst) const;

    int m_width = 0;
    int m_height = 0;
    RECT m_bounds = {0, 0, 0, 0};
    std::vector<uint8_t*> m_rows;
    uint8_t* m_block = nullptr;
    bool m_ownsBlock = false;
    BITMAPINFOHEADER* m_header = nullptr;
    uint8_t* m_pixels = nullptr;
};
