// KGEN_RENDERER: turns a title document into pixels. It paints the document's background and
// composes the rendered glyphs of the visible scene nodes into a frame buffer, limited to a dirty
// rectangle, in steps small enough for idle time: prepare (nodes and shaders queue what must be
// rendered), glyph steps, the strip list and the background, then the composition of the strips in
// bands. The view keeps one renderer and runs it a slice per idle call; documents, exports and
// buttons make short-lived ones and run them to the end.
#pragma once
#include <vector>

#include "imaging/ABUF.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/RGBA.h"
#include "imaging/WRECT.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "render/GLYPH_DESC.h"
#include "render/RASTER.h"

class DETAIL;
class KGEN_DOC;
class PIXARR;
class RAMP;
class SHADER;
class TEXTURE;

// One strip of the composition: a pixel array of one detail of one node, where it lands, its key
// (level x 1000 + priority) and how it is painted.
struct STRIP {
    KPTR<PIXARR> pixels;
    RGBA colour;
    int32_t x = 0;
    int32_t y = 0;
    double key = 0;
    KPTR<TEXTURE> texture;
    KPTR<RAMP> ramp;
    int32_t index = 0;
    int32_t detail_tag = 0;
    int32_t line_shape = 0;
    int32_t use_maximum = 0;
    BYTE opacity = 0;
};

// The sort order of the strips: descending key (beyond the K epsilon), then ascending colour
// alpha, then the later-added strip first. Answers whether a goes before b.
bool CompareStrips(const STRIP& a, const STRIP& b);
// (0, 0, width, height) of the strip's array, moved by minus its reference point and then to x, y.
RECT GetStripRect(const STRIP& strip);

class KGEN_RENDERER : public KOBJ {
    DECLARE_DYNCREATE(KGEN_RENDERER)
    DECLARE_KCLASS(KGEN_RENDERER)
public:
    // A renderer without document or buffer for the output raster: what nodes and shaders need
    // to make their glyph descriptors.
    explicit KGEN_RENDERER(int mode = 0);
    // Without a frame buffer one of the rectangle's size is made, and all of it starts dirty.
    KGEN_RENDERER(KGEN_DOC* doc, FBUF* fbuf, const RECT& rect, const D4MATRIX& matrix, const RASTER& raster,
                  int renderMode, int part);
    ~KGEN_RENDERER() override;

    // Takes the buffer; alpha buffers that are missing or of another size are made anew.
    void SetFbuf(FBUF* fbuf);
    FBUF* GetFbuf() const { return m_fbuf; }
    // A new stamp when the matrix differs beyond the matrix tolerance.
    void SetMatrix(const D4MATRIX& matrix);
    const D4MATRIX& GetRasterMatrix() const { return m_rasterMatrix; }
    uint32_t GetStamp() const { return m_stamp; }
    void SetClearColor(RGBA colour) { m_clearColor = colour; }
    RGBA GetClearColor() const { return m_clearColor; }

    // Grows the dirty area by a box in canvas units (its pixels and 3 more on every side); a box
    // without width or height adds nothing.
    void AddChangedBox(const WRECT& box);
    // Grows the dirty rectangle by a pixel rectangle, within the frame buffer.
    void AddDirtyRect(const RECT& rect);
    const RECT& GetDirtyRect() const { return m_dirtyRect; }
    const WRECT& GetDirtyArea() const { return m_dirtyArea; }

    // Appends a descriptor to the work list, taking a reference.
    void QueueGlyph(GLYPH_DESC* desc);
    // The same, unless the descriptor is queued already (null renderer: nothing).
    static void FindQueued(KGEN_RENDERER* renderer, GLYPH_DESC* desc);
    const KOBLIST& GetQueue() const { return m_workList; }

    // Begins a pass: the stored pictures when they paint everything, else state 1.
    void Start();
    // Steps until the pass ends (0) or the slice of idle_slice milliseconds is used up (1).
    int RenderSlice(int argument);
    // A whole pass at once.
    void Render(BOOL showWaitCursor);
    // A whole pass under a wait cursor, never from the stored pictures.
    void RenderWithWaitCursor();
    // One step of the current state.
    void Step();
    int GetState() const { return m_state; }

    // Same raster, matrix within the tolerance, render mode and part.
    BOOL Matches(const RASTER& raster, const D4MATRIX& matrix, int renderMode, int part) const;
    static BOOL Matches(const KGEN_RENDERER* renderer, const RASTER& raster, const D4MATRIX& matrix,
                        int renderMode, int part) {
        return renderer && renderer->Matches(raster, matrix, renderMode, part);
    }
    // The raster the renderer renders for.
    const RASTER& GetRaster() const { return m_raster; }
    void SetRaster(const RASTER& raster) { m_raster = raster; }
    // Whether that is the application's output raster.
    BOOL IsOutputRaster() const { return m_raster.Equals(RASTER::Current()); }

    // ---- the strip list ----
    // Frees the previous list and builds and sorts a new one; the number of strips (0 for a
    // renderer of the background only).
    int BuildStrips();
    // The counting walk alone.
    int CountStrips();
    void FreeStrips();
    // One strip of a node's detail (while counting, only counted).
    void AddStrip(PIXARR* pixels, double key, int x, int y, int opacityPercent, SHADER* shader, DETAIL* detail);
    // The next free strip, cleared; null while counting (the count grows) or when the list is full.
    STRIP* AllocStrip();
    // One band slice of the composition; 0 when every strip is composed (the list is freed).
    int RenderStrips();
    // Rows per composition slice: bands of more than 10000 pixels are cut into 10000 / width + 1
    // rows.
    static int GetBandHeight(int width, int height);
    const std::vector<STRIP>& GetStrips() const { return m_strips; }
    // The drawing level of the walk in progress.
    int GetLevel() const { return m_level; }

    KGEN_DOC* m_doc = nullptr;  // not counted
    // The render mode handed to the descriptors shaders make for this renderer.
    int m_mode = 0;
    // 0 background and nodes, 1 background only, 2 nodes only.
    int m_part = 0;
    int m_noTexture = 0;
    // Set on a graphic view's renderer.
    int m_viewFlag = 0;
    // While set, the composition also writes coverage into the third alpha buffer.
    int m_coverage = 0;

private:
    void Prepare();
    void GlyphStep();
    void StripStep();
    void ComposeStep();
    // The memory-exception rules of each state; other exceptions go on after the glyph cache let
    // go of what is unused.
    void HandleMemoryException(int state);
    void ClearDirty();
    void PaintBackground(const RECT& rect);
    void PaintShaderAsBackground(SHADER* shader, const RECT& rect);
    void PaintShaderOver(SHADER* shader, const RECT& rect);
    void PaintPicture(PIXARR* pixels, POINT place, double opacity, const RECT& rect);
    // The top-left corner of a background picture in the frame buffer.
    POINT PicturePlace(const PIXARR* pixels) const;
    // Draws the dirty rectangle from the document's stored page pictures; FALSE (nothing drawn)
    // unless every page it touches has a usable picture.
    BOOL DrawStoredPictures();

    // The strip machinery: the walk that counts or fills the list.
    void WalkStrips();
    int FindMergeRun() const;
    BOOL PrepareRun();
    void ComposeRun(const RECT& slice);
    BOOL PrepareTextureStrip(const STRIP& last, STRIP& scratch);
    // The scratch strip of a ramp run: the ramp's picture at its place, at the ramp's opacity.
    BOOL PrepareRampStrip(const STRIP& last, STRIP& scratch);
    D2POINT PlaceTexture(TEXTURE* texture, const PIXARR* picture) const;
    // The band's next slice; done when the band is used up.
    RECT NextSlice(bool* done);
    void ComposeSingle(const STRIP& strip, const RECT& slice);

    KPTR<FBUF> m_fbuf;
    KPTR<ABUF> m_abuf[3];
    RGBA m_clearColor;
    D4MATRIX m_rasterMatrix;
    uint32_t m_stamp = 0;
    RASTER m_raster;
    RECT m_dirtyRect = {0, 0, 0, 0};
    WRECT m_dirtyArea;
    int m_state = 0;
    DWORD m_deadline = 0;
    KOBLIST m_workList;

    // Strip state: element 0 is the scratch strip of texture and ramp runs.
    std::vector<STRIP> m_strips;
    bool m_counting = false;
    int m_count = 0;
    int m_level = 0;
    int m_next = 1;
    int m_pending = -1;
    int m_runFirst = -1;
    int m_runEnd = -1;
    int m_runCurrent = -1;
    RECT m_band = {0, 0, 0, 0};
    int m_bandHeight = 0;
    RECT m_runRect = {0, 0, 0, 0};
    RECT m_maskDirty = {0, 0, 0, 0};
};
