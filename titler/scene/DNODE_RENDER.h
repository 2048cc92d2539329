// DNODE_RENDER: the state of rendering one node glyph: which detail of the look is in hand, in
// which stage (1 start of a detail, 2 filtering, 3 blurring, 4 storing its pixels, 5 done), with
// which shells and buffers, until a time slice runs out. Letters and shapes derive their render
// states and answer the questions below from their node, font and typeface.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/D4MATRIX.h"
#include "imaging/GLYPH_RASTER.h"
#include "imaging/RESAMPLE_FILTER.h"
#include "imaging/XSHELL.h"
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
    // The glyph comes as pixels of its own rather than an outline.
    virtual int IsBitmapGlyph() { return 0; }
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

    // A state above 5 is the glyph error "glyph: invalid state". Entering 2 frees the coverage
    // image and restarts the filter; entering 3 starts the blur afresh.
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
    int pass = 0;        // pass of a split ring: 1 to 3 (0: a single pass)
    double scale = 1.0;  // pixels per em: a detail's blur in pixels is |blur x 0.01 x scale|
    KPTR<PIXARR> pixarr;
    KPTR<KOBJ> work_object;
    D4MATRIX glyph_matrix;

    // The shells of the details. The kept ones (base to pass) last until the work is released;
    // the rest go after each detail.
    KPTR<XSHELL> base_shell;       // the outline, non-zero winding
    KPTR<XSHELL> underline_shell;  // the underline's bar
    KPTR<XSHELL> frame_shell;      // the frame's polygon
    KPTR<XSHELL> export_shell;     // what the look's details have exported so far
    KPTR<XSHELL> face_export;      // the export after the last face, underline and frame
    KPTR<XSHELL> underline_export;
    KPTR<XSHELL> frame_export;
    KPTR<XSHELL> pass_shell;       // the shape the edge or shadow in hand imports
    KPTR<XSHELL> detail_shell;     // the shell the detail in hand paints
    KPTR<XSHELL> inner_edge_shell;
    KPTR<XSHELL> outer_edge_shell;
    KPTR<XSHELL> edge_shell;
    KPTR<XSHELL> shadow_shell;
    KPTR<XSHELL> split_ring_a;     // the pieces of a split ring, painted a, c, b
    KPTR<XSHELL> split_ring_b;
    KPTR<XSHELL> split_ring_c;
    int ring_split = 0;

    // The coverage image of the shell being filtered and the filter's progress over it.
    COVERAGE_IMAGE coverage;
    FILTER_PASS filter_pass;
    KPTR<KOBJ> direct_refs[2];
    // The blur of the coverage image: pass 1 rows, 2 columns (0 once finished), the next row or
    // column, and the column buffer (one cell per row) while the column pass needs it.
    int blur_pass = 1;
    int blur_line = 0;
    std::vector<uint16_t> blur_buffer;

    // ---- the shells of the details ----
    // The outline's shell, rebuilt on every call (null without an outline).
    XSHELL* GetBaseShell();
    // The kept base shell, built when missing and an outline exists.
    XSHELL* EnsureBaseShell();
    // The bar of an underline and the polygon of a frame, from the render state's metrics; a flat
    // one gives an empty one-line shell.
    XSHELL* BuildUnderlineShell(UNDERLINE* underline);
    XSHELL* BuildFrameShell(FRAME* frame);
    // The shape an import code names (0 the export, 1 the base, 2 the underline, 3 the frame), the
    // base shell when that is missing; null for a glyph without outline and nothing to import.
    XSHELL* GetPassShell(int import);
    // The edge of the pass shell; an edge type other than 1 to 4 is the inconsistent-outline error.
    XSHELL* BuildEdgeShells(EDGE* edge);
    XSHELL* GrowShell(const XSHELL& source, EDGE* edge);
    XSHELL* ShrinkShell(const XSHELL& source, EDGE* edge);
    XSHELL* BuildDropShadowShell(SHADOW* shadow);
    XSHELL* BuildDeepShadowShell(SHADOW* shadow);
    // Applies the detail's export code to export_shell and keeps a face's, underline's or frame's.
    void StoreDetailShell(DETAIL* detail, XSHELL* shell);
    // The three pieces of a ring built on an underline or frame; sets ring_split.
    void SplitRing(const XSHELL& ring);
    // The pixel aspect of the owner's raster (1 without one).
    double GetAspect() const;

    // ---- rasterising ----
    // One slice of filtering the shell (its coverage image made first); 1 when done.
    int FilterPoints(XSHELL* shell, double filterScale);
    // One slice of the resampling filter with the node's filter choice, type and scale; 1 when the
    // shell is fully filtered.
    int FilterGlyph(const XSHELL& shell, uint16_t** rows, int rowCount, int rowLength, POINT translate);
    void XshellToBitmap(XSHELL* shell, double filterScale);
    // The coverage image as a coverage array for the owner's raster, placed by the image's origin.
    PIXARR* MakePixarr();
    // A character that draws its own pixels: none in this system (null: not yet).
    PIXARR* RenderToPixarr() { return nullptr; }
    // One step of blurring the coverage image with a vertical radius in pixels (the horizontal one
    // is wider or narrower by the raster's pixel aspect, so that the blur is round on the display):
    // one row per call, then one column per call; 0 while rows or columns remain, 1 when done or
    // when either radius is below one pixel (nothing blurred). Call it with the same radius until
    // it answers 1; SetState(3) starts it afresh.
    int BlurStep(double radius);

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

    // Releases the shells of the detail in hand, its coverage image and the ring pieces; pass 0.
    void FreePassBuffers();

private:
    void AttachPixarr(PIXARR* pixarr);
    void EmptyDetail();
    void NextDetail();
    // The detail's shell becomes the one painted (a split ring's pieces in three passes), state 2.
    void BeginShell(XSHELL* shell);
    // States 2 to 4 of a detail whose shell is in detail_shell; a split ring goes round 2 to 4
    // once per piece.
    void ShellStages(DETAIL* detail, const char* invalidState);

private:
    int m_state = 1;
};
