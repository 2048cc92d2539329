// DNODE_RENDER: the state of rendering one node glyph: which detail of the look is in hand, in
// which stage (1 start of a detail, 2 filtering, 3 blurring, 4 storing its pixels, 5 done), with
// which shells and buffers, until a time slice runs out. Letters and shapes derive their render
// states and answer the questions below from their node, font and typeface.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/D4MATRIX.h"
#include "imaging/PIXARR.h"
#include "imaging/POLYDATA.h"
#include "lang/KPTR.h"

class FONT;
class GLYPH_DESC;
class TFCHAR;
class TYPEFACE;

class DNODE_RENDER {
public:
    DNODE_RENDER(GLYPH_DESC* owner, const D4MATRIX& matrix);
    virtual ~DNODE_RENDER();

    virtual TYPEFACE* GetTypeface() { return nullptr; }
    virtual TFCHAR* GetTfchar() { return nullptr; }
    virtual FONT* GetFont() { return nullptr; }
    virtual KOBJ* GetLook() { return nullptr; }
    virtual uint16_t GetCharCode() { return 0; }
    virtual POLYDATA* GetOutline() { return nullptr; }
    virtual int IsDirect() { return 0; }
    virtual int GetFilter() { return 1; }
    virtual int GetFilterType() { return 3; }
    virtual double GetFilterScale() { return 60; }
    virtual double GetLineHeight() { return 1.0; }
    virtual double GetAscent() { return 1.0; }
    virtual double GetDescent() { return 0.0; }
    virtual double GetCapHeight() { return 1.0; }
    virtual double GetUnderlineSize() { return 0.1; }
    virtual double GetUnderlinePosition() { return -0.1; }
    virtual double GetEmWidth() { return 1.0; }

    // A state above 5 is the glyph error "glyph: invalid state". Entering 2 empties the point
    // lists; entering 3 starts the blur afresh.
    void SetState(int state);
    int GetState() const { return m_state; }
    // Steps the detail renderers until done or, unless unlimited, for 50 milliseconds: 1 while
    // work remains or when done, 0 when a glyph error ended the glyph (beep and status text).
    int RunSlice(int unlimited);
    // The owner lets go; shells, buffers and the warper are freed.
    void ReleaseWork();
    // The owner's glyph is complete; then ReleaseWork.
    void Finish();
    void Abort();
    BOOL IsSliceOver() const;
    const RASTER* GetOwnerBox() const;

    // One step of the detail renderers: the next detail by its class, or state 5 after the last.
    // The detail painters plug in here; without one no detail kind can be painted.
    using DETAIL_STEP = void (*)(DNODE_RENDER* render);
    static DETAIL_STEP s_detailStep;

    uint32_t deadline = 0;
    GLYPH_DESC* owner;  // not counted; null once the work is released
    int spare = 0;
    int detail_index = 0;
    KPTR<PIXARR> pixarr;
    KPTR<KOBJ> work_object;
    D4MATRIX glyph_matrix;
    KPTR<KOBJ> shells[18];
    std::vector<POINT> points[2];
    int point_count = 0;
    KPTR<KOBJ> direct_refs[2];
    int blur_pass = 1;
    int blur_line = 0;
    std::vector<uint16_t> blur_buffer;

protected:
    virtual void RenderNextDetail();

private:
    int m_state = 1;
};
