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

class DETAIL;
class EDGE;
class FACE;
class FONT;
class FRAME;
class GLYPH_DESC;
class LOOK;
class SHADOW;
class TFCHAR;
class TYPEFACE;
class UNDERLINE;

// Slots of DNODE_RENDER::shells. The kept shells last until the work is released; the detail and
// pass shells go after each detail.
enum {
    SHELL_BASE = 0,
    SHELL_FACE = 1,
    SHELL_UNDERLINE = 2,
    SHELL_FRAME = 3,
    SHELL_EXPORTED = 4,
    SHELL_DETAIL = 8,   // the shell of the detail in hand
    SHELL_PASS_FIRST = 14,
    SHELL_PASS_SECOND = 15,
    SHELL_PASS_THIRD = 16,
};

class DNODE_RENDER {
public:
    DNODE_RENDER(GLYPH_DESC* owner, const D4MATRIX& matrix);
    virtual ~DNODE_RENDER();

    virtual TYPEFACE* GetTypeface() { return nullptr; }
    virtual TFCHAR* GetTfchar() { return nullptr; }
    virtual FONT* GetFont() { return nullptr; }
    virtual LOOK* GetLook() { return nullptr; }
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

    uint32_t deadline = 0;
    GLYPH_DESC* owner;  // not counted; null once the work is released
    int spare = 0;
    int detail_index = 0;
    int pass = 0;        // pass of a multi-pass edge or shadow (0: a single pass)
    double scale = 1.0;  // pixels per em: a detail's blur in pixels is |blur x 0.01 x scale|
    KPTR<PIXARR> pixarr;
    KPTR<KOBJ> work_object;
    D4MATRIX glyph_matrix;
    KPTR<KOBJ> shells[18];  // SHELL_...
    std::vector<POINT> points[2];
    int point_count = 0;
    KPTR<KOBJ> direct_refs[2];
    int blur_pass = 1;
    int blur_line = 0;
    std::vector<uint16_t> blur_buffer;

protected:
    // One step of the detail in hand, by its class (faces, edges, shadows, frames, underlines; any
    // other class is the glyph error "glyph: invalid detail type"); state 5 when the look has no
    // further detail.
    virtual void RenderNextDetail();
    // The machines of the kinds: 1 build the detail's shell, 2 filter it, 3 blur it, 4 make and
    // attach its pixel array, then the next detail. A detail that has nothing to paint gets an
    // empty array, so that the glyph's arrays follow the look's details one to one.
    void RenderFace(FACE* face);
    void RenderUnderline(UNDERLINE* underline);
    void RenderFrame(FRAME* frame);
    void RenderEdge(EDGE* edge);
    void RenderShadow(SHADOW* shadow);

    // The shell a detail is painted from (for an edge or shadow, built around its source); null
    // when none can be had. The scan-converted shells are not built here yet: none.
    virtual KOBJ* BuildDetailShell(DETAIL* detail, KOBJ* source) { return nullptr; }
    // The kept shell an import code names (1 face, 2 underline, 3 frame, else the exported one).
    KOBJ* GetPassShell(int import) const;
    // One step of filtering and of blurring the shell; 1 when done.
    virtual int FilterPoints(KOBJ* shell, double blur) { return 1; }
    virtual int BlurShell(KOBJ* shell, double blur) { return 1; }
    // The coverage of the shell as a pixel array for the owner's raster; empty until the glyph
    // rasterizer exists.
    virtual PIXARR* MakePixarr(KOBJ* shell);
    // Releases the detail and pass shells and the point lists; pass 0.
    void FreePassBuffers();

private:
    // The shell of the detail in hand is kept as its kind's shape and handed on by its export.
    void StoreDetailShell(DETAIL* detail, KOBJ* shell, int keptSlot);
    void AttachPixarr(PIXARR* pixarr);
    void EmptyDetail();
    void NextDetail();
    // States 2 to 4 of a detail whose shell is in SHELL_DETAIL; a multi-pass detail goes round
    // 2 to 4 once per pass.
    void ShellStages(DETAIL* detail, const char* invalidState);

private:
    int m_state = 1;
};
