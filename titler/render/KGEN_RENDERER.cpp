/*
 * Repaints the changed part of a title document into a frame buffer through a small state machine.
 * State 1 updates nodes and queues glyph work, 2 renders that queue, 3 collects and sorts the
 * strips and paints the background, 4 composes the strips band by band, and 0 is idle. Start first
 * tries to copy stored page pictures and enters state 1 if it cannot; RenderSlice then advances
 * within a time slice, while Render runs to the end. The states share m_dirtyRect, which bounds
 * the painting, and the strip list, whose slot 0 is scratch space.
 */
#include "render/KGEN_RENDERER.h"

#include <afxapp.h>
#include <afxthread.h>

#include <algorithm>
#include <cmath>

#include "app/DEBUG_OPTIONS.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "imaging/PIXARR.h"
#include "lang/KRect.h"
#include "lang/KUtil.h"
#include "render/CANVAS.h"
#include "render/GLYPH.h"
#include "render/GLYPH_MGR.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/RAMP.h"
#include "render/RAMP_GLYPH_DESC.h"
#include "render/TEXTURE.h"
#include "scene/DETAIL.h"
#include "scene/DNODE.h"
#include "scene/LAYER.h"

IMPLEMENT_DYNCREATE(KGEN_RENDERER, KOBJ)
IMPLEMENT_KCLASS(KGEN_RENDERER, "kgrn")

namespace {

// Pixels one composing call aims to touch. It sets how soon control gets back to the deadline
// check in RenderSlice.
constexpr int kBandBudget = 10000;
const RGBA kOpaqueGreen{0, 255, 0, 255};
const RGBA kOpaqueBlack{0, 0, 0, 255};

// In milliseconds, as it is added to GetTickCount. A slice of 0 makes RenderSlice run to the end
// without pausing.
int IdleSlice() { return GetDebugOptions()->idle_slice; }

bool Empty(const RECT& r) { return rect_is_empty(r); }

// When the two do not meet, the result is all zeros whatever the helper left in r, so callers can
// test it with Empty.
RECT Intersection(const RECT& a, const RECT& b) {
    RECT r{0, 0, 0, 0};
    if (!rect_intersect_of(r, a, b))
        r = RECT{0, 0, 0, 0};
    return r;
}

// A shader's opacity (a percentage) as an alpha, truncated first. An opacity outside the
// percentages (a damaged file's) is taken as the nearest of 0 and 100, and one that is not a
// number as 0.
int OpacityAlpha(double opacity) {
    // A value that is not a number is unequal to itself, which is what the comparison catches;
    // converting it to int would be undefined.
    const double bounded = opacity == opacity ? std::clamp(opacity, 0.0, 100.0) : 0.0;
    // The cast binds before the multiplication, so fractions of a percentage are lost: 50 gives
    // 127, and 99.9 counts as 99 and gives 252.
    return static_cast<int>(bounded) * 255 / 100;
}

// With no application object, or one with no thread id yet, the caller counts as being on the main
// thread.
bool OnMainThread() {
    CWinApp* app = AfxGetApp();
    return !app || app->m_nThreadID == 0 || app->m_nThreadID == GetCurrentThreadId();
}

}  // namespace

// Sort order of the strip list, which is also the drawing order. Larger keys come first and so end
// up underneath: key 5 is drawn before key 3. Among practically equal keys the lower alpha comes
// first, which keeps translucent strips together for FindMergeRun; after that the strip added
// later is drawn earlier.
bool CompareStrips(const STRIP& a, const STRIP& b) {
    if (!is_within_epsilon(b.key - a.key))
        return a.key > b.key;
    if (a.colour.alpha != b.colour.alpha)
        return a.colour.alpha < b.colour.alpha;
    return a.index > b.index;
}

// A strip's x and y say where the picture's reference point lands, so the origin is taken off to
// get the top-left corner. With x 100, origin_x 10 and width 50 the strip covers columns 90 to
// 140. A strip with no picture gives an empty rectangle.
RECT GetStripRect(const STRIP& strip) {
    if (!strip.pixels)
        return RECT{0, 0, 0, 0};
    const int left = strip.x - strip.pixels->origin_x, top = strip.y - strip.pixels->origin_y;
    return RECT{left, top, left + strip.pixels->Width(), top + strip.pixels->Height()};
}

// Rows per band so that one band holds about kBandBudget pixels. An area of 720 by 486 gives 10000
// / 720 + 1 = 14 rows; one of 100 by 50 is within the budget and stays whole. The added 1 keeps
// the height above zero for areas wider than the budget, and the product is taken in 64 bits so
// that it cannot overflow.
int KGEN_RENDERER::GetBandHeight(int width, int height) {
    if (width > 0 && static_cast<int64_t>(width) * height > kBandBudget)
        return kBandBudget / width + 1;
    return height;
}

// ---- construction -------------------------------------------------------------------------------------

KGEN_RENDERER::KGEN_RENDERER(int mode)
    : KOBJ(KCLASS_RECORD(KGEN_RENDERER)), m_mode(mode), m_raster(RASTER::Current()), m_stamp(next_kobj_id()) {}

KGEN_RENDERER::KGEN_RENDERER(KGEN_DOC* doc, FBUF* fbuf, const RECT& rect, const D4MATRIX& matrix,
                             const RASTER& raster, int renderMode, int part)
    : KOBJ(KCLASS_RECORD(KGEN_RENDERER)), m_doc(doc), m_mode(renderMode), m_part(part) {
    KPTR<FBUF> buffer = fbuf;
    // A buffer made here has no content yet, so all of it is marked dirty. A buffer passed in adds
    // nothing to the dirty area; the caller reports changes itself.
    if (!buffer) {
        buffer = new FBUF(rect.right - rect.left, rect.bottom - rect.top);
        rect_union(m_dirtyRect, buffer->Bounds());
        rect_intersect(m_dirtyRect, buffer->Bounds());
        // The matrix argument is used because m_rasterMatrix is not set until SetMatrix below.
        m_dirtyArea.FromIrectInvertMatrix(m_dirtyRect, matrix);
    }
    SetFbuf(buffer);
    SetMatrix(matrix);
    m_raster = raster;
}

KGEN_RENDERER::~KGEN_RENDERER() {
    FreeStrips();
    m_workList.RemoveAll();
}

// Changes the target and keeps the three alpha buffers where they still fit. Passing null drops
// the frame buffer but leaves the alpha buffers for the next one.
void KGEN_RENDERER::SetFbuf(FBUF* fbuf) {
    if (fbuf == m_fbuf)
        return;
    m_fbuf = fbuf;
    if (!fbuf)
        return;
    const RECT& bounds = fbuf->Bounds();
    for (int i = 0; i < 3; i++) {
        // An alpha buffer is kept if its height is the same and it is at most 3 pixels wider: for
        // a width of 720, one of 720 to 723 stays and one of 724 is replaced. A new buffer 0 is
        // blank, so the record of its used area is reset with it.
        if (m_abuf[i] && m_abuf[i]->Width() >= fbuf->Width() && m_abuf[i]->Height() == fbuf->Height() &&
            m_abuf[i]->Width() - fbuf->Width() < 4)
            continue;
        // Zeroed as allocated: the masks start clear.
        m_abuf[i] = new ABUF(KCLASS_RECORD(ABUF), bounds.right - bounds.left, bounds.bottom - bounds.top);
        m_abuf[i]->Allocate(TRUE);
        if (i == 0)
            m_maskDirty = RECT{0, 0, 0, 0};
    }
}

// The stamp changes only with the matrix, so setting an equal one again leaves it alone. While the
// stamp is 0 the matrix is taken even if it equals the current one.
void KGEN_RENDERER::SetMatrix(const D4MATRIX& matrix) {
    if (m_stamp && m_rasterMatrix.IsEqual(matrix))
        return;
    m_rasterMatrix = matrix;
    m_stamp = next_kobj_id();
}

// The clear colour, m_viewFlag and m_noTexture are not part of the comparison.
BOOL KGEN_RENDERER::Matches(const RASTER& raster, const D4MATRIX& matrix, int renderMode, int part) const {
    return m_raster.Equals(raster) && m_rasterMatrix.IsEqual(matrix) && m_mode == renderMode && m_part == part;
}

// ---- the dirty area -----------------------------------------------------------------------------------

void KGEN_RENDERER::AddChangedBox(const WRECT& box) {
    if (box.left == box.right || box.top == box.bottom)
        return;
    RECT r;
    rect_from_drect_xform(r, box, m_rasterMatrix);
    // Three pixels of margin on each side, so a box mapped to 10..20 repaints 7..23. Without it,
    // whatever is drawn just outside the rounded box would stay on screen.
    InflateRect(&r, 3, 3);
    AddDirtyRect(r);
}

// Keeps the two forms of the dirty area in step: m_dirtyRect in buffer pixels, clipped to the
// buffer, and m_dirtyArea, the same region taken back through the matrix for comparison with node
// boxes. SetMatrix does not recompute the second form, but any call here does, even with an empty
// rectangle.
void KGEN_RENDERER::AddDirtyRect(const RECT& rect) {
    if (!Empty(rect))
        rect_union(m_dirtyRect, rect);
    if (m_fbuf)
        rect_intersect(m_dirtyRect, m_fbuf->Bounds());
    if (Empty(m_dirtyRect))
        m_dirtyRect = RECT{0, 0, 0, 0};
    m_dirtyArea.FromIrectInvertMatrix(m_dirtyRect, m_rasterMatrix);
}

void KGEN_RENDERER::ClearDirty() {
    m_dirtyRect = RECT{0, 0, 0, 0};
    m_dirtyArea = WRECT();
}

void KGEN_RENDERER::QueueGlyph(GLYPH_DESC* desc) {
    if (desc)
        m_workList.AddTail(desc);
}

// Adds the descriptor unless it is already waiting; QueueGlyph itself does not look for
// duplicates. Nothing is returned, so a caller cannot tell which case it was.
void KGEN_RENDERER::FindQueued(KGEN_RENDERER* renderer, GLYPH_DESC* desc) {
    if (!renderer || !desc || renderer->m_workList.Find(desc))
        return;
    renderer->QueueGlyph(desc);
}

// ---- passes -------------------------------------------------------------------------------------------

void KGEN_RENDERER::Start() {
    // Stored pictures finish the whole pass at once: the state goes to 0 and the loops that follow
    // Start have nothing to do.
    if (DrawStoredPictures()) {
        ClearDirty();
        m_state = 0;
        return;
    }
    m_state = 1;
    m_deadline = GetTickCount() + static_cast<DWORD>(IdleSlice());
}

// Returns 1 when the time is up and work remains, 0 when the pass is finished. The clock is looked
// at after a step, so each call with work pending makes some progress however short the slice.
int KGEN_RENDERER::RenderSlice(int) {
    // Holds a reference so that the renderer outlives the loop even if a step releases the last
    // other one.
    KPTR<KGEN_RENDERER> hold(this);
    while (m_state != 0) {
        Step();
        if (m_state == 0)
            return 0;
        const int slice = IdleSlice();
        // The signed difference stays right when the tick count wraps: with a deadline of 5 and
        // the clock at 0xFFFFFFF0 it is -21, so the slice is still running.
        if (slice != 0 && static_cast<int32_t>(GetTickCount() - m_deadline) >= 0) {
            // The next slice is counted from this return, not from the next call, so time spent
            // elsewhere in between uses it up.
            m_deadline = GetTickCount() + static_cast<DWORD>(slice);
            return 1;
        }
    }
    return 0;
}

void KGEN_RENDERER::Render(BOOL showWaitCursor) {
    KPTR<KGEN_RENDERER> hold(this);
    if (showWaitCursor) {
        CWaitCursor flash;
    }
    // The application counts as busy for the whole pass, unless it already was; the mark is
    // cleared also when a step throws.
    struct BusyMark {
        // This member must stay declared before marked, whose initialiser reads it; members are
        // initialised in order of declaration.
        TARSO_APP* app = GetTarsoApp();
        const BOOL marked = app && app->GetRenderState() == 0;
        BusyMark() {
            if (marked)
                app->SetBusy(1, TRUE);
        }
        ~BusyMark() {
            if (marked)
                app->SetBusy(0, TRUE);
        }
    } busy;
    Start();
    while (m_state != 0) {
        Step();
        // The deadline does not end this loop; it is just moved forward whenever it has passed.
        if (static_cast<int32_t>(GetTickCount() - m_deadline) >= 0)
            m_deadline = GetTickCount() + static_cast<DWORD>(IdleSlice());
    }
}

// Unlike Render, this enters state 1 directly, so stored pictures are not tried, and it leaves the
// application's busy mark alone. The wait cursor lasts for the whole pass.
void KGEN_RENDERER::RenderWithWaitCursor() {
    KPTR<KGEN_RENDERER> hold(this);
    CWaitCursor wait;
    m_state = 1;
    m_deadline = GetTickCount() + static_cast<DWORD>(IdleSlice());
    while (m_state != 0)
        Step();
}

// Performs one step of the current state. GlyphStep and ComposeStep choose the next state
// themselves, while after Prepare and StripStep it is set here, once they have returned. The state
// is copied first so that a failure is handled according to the state in which the step began.
void KGEN_RENDERER::Step() {
    const int state = m_state;
    try {
        switch (state) {
        case 1:
            Prepare();
            m_state = 2;
            break;
        case 2:
            GlyphStep();
            break;
        case 3:
            StripStep();
            m_state = 4;
            break;
        case 4:
            ComposeStep();
            break;
        default:
            m_state = 0;
            break;
        }
    } catch (CMemoryException* e) {
        GetGlyphMgr()->ReleaseUnused();
        // Off the main thread a shortage during preparation is passed on to the caller. The
        // exception is then not deleted here, because whoever catches it has to do that.
        if (state == 1 && !OnMainThread())
            throw;
        e->Delete();
        HandleMemoryException(state);
    } catch (...) {
        GetGlyphMgr()->ReleaseUnused();
        throw;
    }
}

// Moves a pass that ran out of memory to a later state, never back, so that it still comes to an
// end with whatever could be prepared.
void KGEN_RENDERER::HandleMemoryException(int state) {
    switch (state) {
    case 1:
        // Descriptors queued before the failure are still rendered. Nodes that Prepare did not
        // reach keep the m_drawn value they had.
        m_state = 2;
        break;
    case 2:
        // What is left stays unrendered and is not drawn.
        m_state = 3;
        break;
    case 3:
        // The strips are given up; the background is painted all the same.
        FreeStrips();
        PaintBackground(m_dirtyRect);
        m_coverage = 0;
        m_state = 4;
        break;
    default:
        // The rest of the picture is given up. The dirty area is cleared too, so the undrawn part
        // is not repainted until it is reported again.
        FreeStrips();
        ClearDirty();
        m_state = 0;
        break;
    }
}

// ---- the states ---------------------------------------------------------------------------------------

void KGEN_RENDERER::Prepare() {
    // Left-overs of an earlier pass are dropped before anything new is queued.
    m_workList.RemoveAll();
    KGEN_DOC* doc = m_doc;
    if (!doc)
        return;
    doc->UpdateNodes();
    // Read after UpdateNodes, and before the test below, because this may be what makes the dirty
    // rectangle non-empty.
    AddChangedBox(doc->GetChangedArea());
    if (Empty(m_dirtyRect))
        return;
    // m_part chooses what is drawn: 1 stops after the backgrounds, and 2 leaves out the document's
    // own background but still asks for the sub-background.
    if (!m_noTexture && m_part != 2)
        if (SHADER* background = doc->GetBackgroundShader())
            background->GetGlyphDesc(this);
    // The sub-background (the editor's picture behind a linked title) comes at its own size: it is
    // converted to this renderer's raster like the background, or it would fill only a corner.
    if (!m_noTexture)
        if (SHADER* sub = doc->GetSubBackground())
            sub->GetGlyphDesc(this);
    if (m_part == 1)
        return;
    const WRECT canvas = doc->GetCanvasBox();
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE)) {
        auto* node = dynamic_cast<DNODE*>(n);
        if (!node)
            continue;
        WRECT box = node->GetScreenRect();
        const bool visible = box.Intersect(m_dirtyArea) != 0;
        auto* parent = dynamic_cast<DNODE*>(node->GetParent());
        // Read later by WalkStrips. A node that does not show, or whose direct parent does not
        // show, gets no strips, although its glyph is still prepared below if it lies in the dirty
        // area.
        node->m_drawn = visible && node->GetShow() != 0 && (!parent || parent->GetShow() != 0);
        if (visible) {
            node->Render(this);
            node->PrepareShaders(this);
        } else if (node->GetCachedGlyph() && node->GetCachedGlyph()->GetFirstChild()) {
            // A node away from the dirty area gives up its cached glyph only if it is off the
            // canvas as well; on the canvas it is kept for later passes.
            WRECT onCanvas = node->GetScreenRect();
            if (!onCanvas.Intersect(canvas))
                node->SetGlyph(nullptr);
        }
    }
}

// Advances the descriptor at the head of the queue by one step and leaves it there until it is
// done, so a time slice can end in the middle of a long glyph.
void KGEN_RENDERER::GlyphStep() {
    auto* desc = dynamic_cast<GLYPH_DESC*>(m_workList.GetHead());
    if (!desc) {
        m_state = 3;
        return;
    }
    // Keeps the descriptor alive while it is removed from the list and its flags are read.
    KPTR<GLYPH_DESC> hold(desc);
    desc->RenderStep(0);
    // A failed descriptor has to leave the queue too, or state 2 would never end.
    if (GLYPH_DESC::IsRendered(desc) || desc->m_failed)
        m_workList.Remove(desc);
    m_state = m_workList.IsEmpty() ? 3 : 2;
}

// A memory shortage is caught here, before Step sees it, so the background is painted even when
// the strips are lost. State 4 then finds an empty list and ends the pass. The background has to
// come before state 4 because the strips are composed over it.
void KGEN_RENDERER::StripStep() {
    try {
        BuildStrips();
    } catch (CMemoryException* e) {
        e->Delete();
        GetGlyphMgr()->ReleaseUnused();
        FreeStrips();
    }
    PaintBackground(m_dirtyRect);
    m_coverage = 0;
}

// Makes two composing calls per step. The second result can be ignored: if that call finished the
// list, the next step finds it empty and gets 0 from the first call.
void KGEN_RENDERER::ComposeStep() {
    if (RenderStrips()) {
        RenderStrips();
        return;
    }
    ClearDirty();
    m_state = 0;
}

// ---- the background ------------------------------------------------------------------------------------

void KGEN_RENDERER::PaintBackground(const RECT& rect) {
    // Paints from the bottom up. A sub-background counts only if it is a texture, and the
    // document's own background then goes over it; otherwise the own background replaces what is
    // there. With neither, the area gets the clear colour.
    if (!m_fbuf || Empty(rect))
        return;
    KGEN_DOC* doc = m_doc;
    SHADER* background = doc ? doc->GetBackgroundShader() : nullptr;
    const bool ownBackground = doc && m_part != 2 && doc->GetBackgroundMode() == 0 && background;
    SHADER* sub = doc ? doc->GetSubBackground() : nullptr;
    if (sub && SHADER::IsKind(sub, SHADER_TAG_TEXTURE)) {
        PaintShaderAsBackground(sub, rect);
        if (ownBackground)
            PaintShaderOver(background, rect);
    } else if (ownBackground) {
        PaintShaderAsBackground(background, rect);
    } else {
        m_fbuf->Fill(m_clearColor.Value(), &rect);
    }
}

// Replaces the contents of rect with the picture. The offset is the picture pixel under the
// top-left of rect: with rect.left 50 and place.x 20, copying starts at column 30.
void KGEN_RENDERER::PaintPicture(PIXARR* pixels, POINT place, double opacity, const RECT& rect) {
    const POINT offset{rect.left - place.x, rect.top - place.y};
    const int alpha = OpacityAlpha(opacity);
    // At full opacity the picture is copied, alpha included, except in the view case, where it is
    // composed over the window colour. The copy needs a clear underneath only where the picture
    // does not reach all of rect. Below full opacity it is composed over a cleared area.
    if (opacity >= 100) {
        if (m_viewFlag) {
            m_fbuf->Fill(GetPreference()->GetWindowColor(), &rect);
            pixels->ComposeToFbuf(m_fbuf, alpha, nullptr, &rect, &offset);
            return;
        }
        const RECT covered{place.x, place.y, place.x + pixels->Width(), place.y + pixels->Height()};
        if (!rect_contains(covered, rect))
            m_fbuf->Fill(rgba_clear.Value(), &rect);
        pixels->BlitToFbuf(m_fbuf, &rect, &offset);
        return;
    }
    m_fbuf->Fill(rgba_clear.Value(), &rect);
    pixels->ComposeToFbuf(m_fbuf, alpha, nullptr, &rect, &offset);
}

// Overwrites rect according to the kind of shader. Each branch fills or paints, so no old pixels
// are left even when a picture is missing: a ramp without one leaves the area clear, a texture
// black. Clips, videos and keyholes get the clear colour, and unknown kinds opaque green.
void KGEN_RENDERER::PaintShaderAsBackground(SHADER* shader, const RECT& rect) {
    if (auto* colour = dynamic_cast<KCOLOR*>(shader)) {
        RGBA c = colour->GetRgba();
        // Blending with the clear colour beforehand lets a translucent background be laid down
        // with one plain fill.
        c.Over(m_clearColor);
        m_fbuf->Fill(c.Value(), &rect);
    } else if (auto* ramp = dynamic_cast<RAMP*>(shader)) {
        PIXARR* pixels = SHADER::GetGlyphPixels(ramp, this);
        auto* desc = dynamic_cast<RAMP_GLYPH_DESC*>(ramp->GetDesc());
        if (!pixels || !desc) {
            m_fbuf->Fill(rgba_clear.Value(), &rect);
            return;
        }
        PaintPicture(pixels, ramp->GetOrigin(), ramp->m_opacity, rect);
    } else if (auto* texture = dynamic_cast<TEXTURE*>(shader)) {
        PIXARR* pixels = m_noTexture ? nullptr : TEXTURE::PeekGlyphPixels(texture, this);
        if (!pixels) {
            m_fbuf->Fill(kOpaqueBlack.Value(), &rect);
            return;
        }
        PaintPicture(pixels, PicturePlace(pixels), texture->m_opacity, rect);
    } else if (SHADER::IsKind(shader, SHADER_TAG_CLIP) || SHADER::IsKind(shader, SHADER_TAG_VIDEO) ||
               SHADER::IsKind(shader, SHADER_TAG_KEYHOLE)) {
        m_fbuf->Fill(m_clearColor.Value(), &rect);
    } else {
        m_fbuf->Fill(kOpaqueGreen.Value(), &rect);
    }
}

// Counterpart of PaintShaderAsBackground for a background lying over the sub-background. What is
// already in rect shows through, and a ramp with no picture, a clip, a video or a keyhole leaves
// it untouched.
void KGEN_RENDERER::PaintShaderOver(SHADER* shader, const RECT& rect) {
    if (auto* colour = dynamic_cast<KCOLOR*>(shader)) {
        m_fbuf->FillOver(colour->GetPacked(), &rect);
    } else if (auto* ramp = dynamic_cast<RAMP*>(shader)) {
        PIXARR* pixels = SHADER::GetGlyphPixels(ramp, this);
        auto* desc = dynamic_cast<RAMP_GLYPH_DESC*>(ramp->GetDesc());
        if (pixels && desc) {
            const POINT origin = ramp->GetOrigin();
            const POINT offset{rect.left - origin.x, rect.top - origin.y};
            pixels->ComposeToFbuf(m_fbuf, 255, nullptr, &rect, &offset);
        }
    } else if (auto* texture = dynamic_cast<TEXTURE*>(shader)) {
        PIXARR* pixels = m_noTexture ? nullptr : TEXTURE::PeekGlyphPixels(texture, this);
        if (!pixels) {
            m_fbuf->Fill(kOpaqueBlack.Value(), &rect);
            return;
        }
        const POINT place = PicturePlace(pixels);
        const POINT offset{rect.left - place.x, rect.top - place.y};
        pixels->ComposeToFbuf(m_fbuf, 255, nullptr, &rect, &offset);
    } else if (!SHADER::IsKind(shader, SHADER_TAG_CLIP) && !SHADER::IsKind(shader, SHADER_TAG_VIDEO) &&
               !SHADER::IsKind(shader, SHADER_TAG_KEYHOLE)) {
        m_fbuf->Fill(kOpaqueGreen.Value(), &rect);
    }
}

POINT KGEN_RENDERER::PicturePlace(const PIXARR* pixels) const {
    // A picture's reference point is at its bottom-left; a background picture's stands at the
    // frame buffer's bottom-left, so one of the raster's size covers it exactly.
    const int height = m_fbuf ? m_fbuf->Height() : m_raster.Height();
    // In a buffer 486 high, a picture with origin 0, 486 starts at row 0, and one 100 high with
    // origin_y 100 starts at row 386, on the bottom edge.
    return POINT{-pixels->origin_x, height - pixels->origin_y};
}

// ---- stored pictures -----------------------------------------------------------------------------------

namespace {
// The most pixels of a stored page picture that is resampled: far beyond any video raster.
constexpr int64_t kMostResampledPixels = 4096 * 4096;
}  // namespace

// Fills the dirty rectangle from page pictures kept in the document's file. It is all or nothing:
// every page needed is read before the first is copied, so a FALSE return leaves the frame buffer
// untouched and normal rendering can take over.
BOOL KGEN_RENDERER::DrawStoredPictures() {
    KGEN_DOC* doc = m_doc;
    const int h = m_raster.Height();
    if (!doc || !m_fbuf || m_part != 0 || h <= 0 || Empty(m_dirtyRect))
        return FALSE;
    const bool sameRaster = doc->m_raster.Equals(m_raster) != 0;
    // Stored pictures do not stand for a document changed since, nor for a scrolling or unsaved
    // one. For another raster they are used only if the preference allows it and the mode is not
    // 2.
    if (doc->IsHorizontalScroll() || doc->GetPathName().IsEmpty() ||
        (!sameRaster && !(GetPreference()->m_useNonnativeBitmap && m_mode != 2)) || doc->m_layersModified ||
        doc->m_backgroundModified)
        return FALSE;
    RECT moved = m_dirtyRect;
    // Turns buffer rows into rows counted through the pages from the top of page 0. With h 486, an
    // m31 of 243 gives shift 0, page 0; -243 gives 486, page 1; and 0 gives 243, half of each.
    const int shift = h / 2 - static_cast<int>(std::floor(m_rasterMatrix.m31));
    OffsetRect(&moved, 0, shift);
    const int first = static_cast<int>(std::floor(double(moved.top) / h));
    // The bottom row is exclusive, hence the 1 taken off; otherwise an area ending exactly at a
    // page's end would seem to need the next page. The floor sends rows above page 0 to page -1,
    // which is refused below.
    const int last = static_cast<int>(std::floor(double(moved.bottom - 1) / h));
    // At most two pages may be involved, the size of the array below.
    if (last - first > 1 || first < 0)
        return FALSE;
    KPTR<PIXARR> pages[2];
    for (int page = first; page <= last; page++) {
        const size_t index = static_cast<size_t>(page);
        // An offset of 0 counts as no stored picture for that page.
        if (index >= doc->m_pictureOffsets.size() || doc->m_pictureOffsets[index] == 0)
            return FALSE;
        KPTR<PIXARR> picture = doc->ReadStoredPicture(page);
        if (!picture)
            return FALSE;
        if (!sameRaster) {
            // A page picture is made the size of its raster. Resampling costs a copy of the whole
            // picture at that size: one whose size is not its raster's, or larger than any raster
            // (a file may state any size in a few bytes), is not used, and the page is rendered.
            const int64_t stored = static_cast<int64_t>(picture->Width()) * picture->Height();
            if (picture->Width() != picture->raster.Width() || picture->Height() != picture->raster.Height() ||
                stored > kMostResampledPixels)
                return FALSE;
            int mode = 0;
            KPTR<PIXARR> resampled = picture->Transform(m_raster, 0, "bitmap", 0, 0, &mode);
            if (!resampled)
                return FALSE;
            picture = resampled;
            doc->m_resampledPicture = 1;
        }
        pages[page - first] = picture;
    }
    for (int page = first; page <= last; page++) {
        PIXARR* picture = pages[page - first];
        // The page's share of the dirty rectangle, in frame-buffer rows.
        RECT share = m_dirtyRect;
        // The buffer row where this page starts. With h 486 and shift 243, page 1 starts at row
        // 243: page 0 fills rows 0 to 243 from its own row 243 on, and page 1 fills the rest from
        // its row 0.
        const int border = page * h - shift;
        if (page > first)
            share.top = std::max<LONG>(share.top, border);
        if (page < last)
            share.bottom = std::min<LONG>(share.bottom, (page + 1) * h - shift);
        // A page picture covers the raster from its top-left corner; its origin is the reference
        // point at its bottom-left (that of every picture made from a frame buffer), so the page's
        // rows are counted from its top.
        const POINT offset{share.left, share.top + shift - page * h};
        picture->BlitToFbuf(m_fbuf, &share, &offset);
    }
    return TRUE;
}

// ---- the strip list ------------------------------------------------------------------------------------

void KGEN_RENDERER::WalkStrips() {
    // A layer that does not share the previous layer's priority starts a new level.
    m_level = 0;
    if (m_doc)
        for (KNODE* n = m_doc->GetRoot(); n; n = n->Step('n', FALSE)) {
            auto* node = dynamic_cast<DNODE*>(n);
            if (!node)
                continue;
            // Levels are counted before m_drawn is looked at, so a layer that is not drawn still
            // takes its number and the others keep theirs.
            if (auto* layer = dynamic_cast<LAYER*>(node); layer && !layer->m_samePriority)
                m_level++;
            if (node->m_drawn)
                node->AddStrips(this);
        }
}

// A trial walk: while m_counting is set, AllocStrip counts and hands out nothing. The count stays
// in m_count as the limit for the real walk.
int KGEN_RENDERER::CountStrips() {
    FreeStrips();
    m_counting = true;
    m_count = 0;
    WalkStrips();
    m_counting = false;
    return m_count;
}

// Walks the nodes twice, first to count and then to fill, and sorts the result. Both walks must
// ask for strips in the same way, since AllocStrip refuses more than were counted.
int KGEN_RENDERER::BuildStrips() {
    FreeStrips();
    if (m_part == 1)
        return 0;
    const int count = CountStrips();
    // Room for the counted strips and the scratch slot, so the list does not reallocate during the
    // second walk and pointers from AllocStrip stay valid.
    m_strips.reserve(static_cast<size_t>(count) + 1);
    m_strips.emplace_back();
    WalkStrips();
    // Slot 0 stays out of the sort; PrepareRun uses it for the picture of a ramp or texture.
    std::sort(m_strips.begin() + 1, m_strips.end(), CompareStrips);
    m_next = 1;
    return static_cast<int>(m_strips.size()) - 1;
}

// Also resets the composing position. The value -1 means no single strip or run in progress, and
// m_next starts at 1 to pass over the scratch slot.
void KGEN_RENDERER::FreeStrips() {
    m_strips.clear();
    m_count = 0;
    m_next = 1;
    m_pending = -1;
    m_runFirst = m_runEnd = m_runCurrent = -1;
    m_band = RECT{0, 0, 0, 0};
    m_bandHeight = 0;
    m_runRect = RECT{0, 0, 0, 0};
}

// Called back by the nodes during WalkStrips, in the counting walk as well as the filling one.
// Strips without pixels are dropped in both, so the two counts agree.
void KGEN_RENDERER::AddStrip(PIXARR* pixels, double key, int x, int y, int opacityPercent, SHADER* shader,
                             DETAIL* detail) {
    if (!pixels)
        return;
    STRIP* slot = AllocStrip();
    if (!slot)
        return;
    STRIP& s = *slot;
    s.pixels = pixels;
    s.x = x;
    s.y = y;
    s.key = key;
    // A percentage of 50 becomes 127. The result is stored in a byte, so the percentage has to lie
    // between 0 and 100.
    s.opacity = static_cast<BYTE>(opacityPercent * 255 / 100);
    auto* colour = dynamic_cast<KCOLOR*>(shader);
    // A coloured picture keeps its own colours and takes just the alpha of a plain colour shader.
    // Other pixels are a mask, painted with the shader's colour, texture or ramp.
    if (pixels->colour) {
        s.colour = rgba_black;
        if (colour)
            s.opacity = colour->GetRgba().alpha;
    } else if (colour) {
        s.colour = colour->GetRgba();
    } else if (auto* texture = dynamic_cast<TEXTURE*>(shader)) {
        // The texture is noted only if its picture can be had now; otherwise the strip is painted
        // as a plain black mask. Ramps are treated likewise.
        if (TEXTURE::PeekGlyphPixels(texture, this))
            s.texture = texture;
        s.colour = rgba_black;
    } else if (auto* ramp = dynamic_cast<RAMP*>(shader)) {
        if (SHADER::GetGlyphPixels(ramp, this))
            s.ramp = ramp;
        s.colour = rgba_black;
    }
    if (detail) {
        s.detail_tag = static_cast<int32_t>(detail->GetTag());
        s.line_shape = detail->m_usesLineShape;
        s.use_maximum = s.line_shape != 0;
    }
}

STRIP* KGEN_RENDERER::AllocStrip() {
    if (m_counting) {
        m_count++;
        return nullptr;
    }
    // The limit includes the scratch slot: with 3 strips counted the list may grow to 4 entries. A
    // null return makes AddStrip leave the strip out.
    if (m_strips.empty() || m_strips.size() >= static_cast<size_t>(m_count) + 1)
        return nullptr;
    STRIP& s = m_strips.emplace_back();
    s.index = static_cast<int32_t>(m_strips.size()) - 1;
    return &s;
}

// Cuts the next rows off the top of m_band and leaves the remainder there. A band of 486 rows with
// a height of 14 takes 35 calls, the last for 10 rows. The minimum of 1 row guarantees progress,
// and an empty band is done at once.
RECT KGEN_RENDERER::NextSlice(bool* done) {
    RECT slice = m_band;
    slice.bottom = std::min<LONG>(m_band.top + std::max(m_bandHeight, 1), m_band.bottom);
    m_band.top = slice.bottom;
    *done = m_band.top >= m_band.bottom;
    return slice;
}

// Draws one strip's share of a slice. Coloured pictures are weighted by the strip's opacity, masks
// by the alpha in the strip's colour.
void KGEN_RENDERER::ComposeSingle(const STRIP& s, const RECT& slice) {
    const RECT stripRect = GetStripRect(s);
    const RECT clip = Intersection(slice, stripRect);
    if (Empty(clip))
        return;
    const POINT offset{clip.left - stripRect.left, clip.top - stripRect.top};
    if (m_coverage) {
        if (s.pixels->colour)
            s.pixels->SubtractAlphaAbuf(m_abuf[2], s.colour.alpha, &clip, &offset);
        else
            s.pixels->MonoSubtractAbuf(m_abuf[2], s.colour.alpha, &clip, &offset);
    }
    if (s.pixels->colour)
        s.pixels->ComposeToFbuf(m_fbuf, s.opacity, nullptr, &clip, &offset);
    else
        s.pixels->MonoComposeFbuf(m_fbuf, s.colour.Value(), &clip, &offset);
}

// Does one small piece of composing and returns 1, or returns 0 once the list is used up and
// freed. A single strip or a run already begun is continued first; otherwise the next one is
// chosen and its band set up, and drawing starts with the following call.
int KGEN_RENDERER::RenderStrips() {
    bool done = false;
    if (m_pending >= 0) {
        const RECT slice = NextSlice(&done);
        ComposeSingle(m_strips[static_cast<size_t>(m_pending)], slice);
        if (done)
            m_pending = -1;
        return 1;
    }
    if (m_runFirst >= 0) {
        const RECT slice = NextSlice(&done);
        // Past the last strip of the run the mask is complete, and the bands now go over m_runRect
        // to lay it on the frame buffer in one go.
        if (m_runCurrent > m_runEnd) {
            ComposeRun(slice);
            if (done)
                m_runFirst = m_runEnd = m_runCurrent = -1;
            return 1;
        }
        const STRIP& c = m_strips[static_cast<size_t>(m_runCurrent)];
        const RECT stripRect = GetStripRect(c);
        const RECT clip = Intersection(slice, stripRect);
        if (!Empty(clip)) {
            const POINT offset{clip.left - stripRect.left, clip.top - stripRect.top};
            c.pixels->MonoAddAbuf(m_abuf[0], c.colour.alpha, c.use_maximum, &clip, &offset);
            // Remembers which part of the mask has been written, so that the next PrepareRun
            // clears that and no more.
            rect_union(m_maskDirty, clip);
        }
        if (done) {
            m_runCurrent++;
            // The band for the following phase is set here: the next strip's part of the run, or
            // the whole run area once all strips are in the mask.
            m_band = m_runCurrent <= m_runEnd
                         ? Intersection(GetStripRect(m_strips[static_cast<size_t>(m_runCurrent)]), m_runRect)
                         : m_runRect;
            m_bandHeight = GetBandHeight(m_band.right - m_band.left, m_band.bottom - m_band.top);
        }
        return 1;
    }
    const int count = static_cast<int>(m_strips.size());
    const int end = FindMergeRun();
    if (end >= 0) {
        m_runFirst = m_next;
        m_runEnd = end;
        // Moved past the run before it is prepared, so a run that cannot be drawn is skipped and
        // not tried again.
        m_next = end + 1;
        if (!PrepareRun()) {
            m_runFirst = m_runEnd = m_runCurrent = -1;
            return 1;
        }
        m_runCurrent = m_runFirst;
        m_band = Intersection(GetStripRect(m_strips[static_cast<size_t>(m_runFirst)]), m_runRect);
        m_bandHeight = GetBandHeight(m_band.right - m_band.left, m_band.bottom - m_band.top);
        return 1;
    }
    if (m_next >= count) {
        FreeStrips();
        return 0;
    }
    const int index = m_next++;
    // A strip outside the dirty rectangle is used up without becoming pending.
    m_band = Intersection(GetStripRect(m_strips[static_cast<size_t>(index)]), m_dirtyRect);
    if (!Empty(m_band)) {
        m_pending = index;
        m_bandHeight = GetBandHeight(m_band.right - m_band.left, m_band.bottom - m_band.top);
    }
    return 1;
}

// Returns the last strip that can share one mask with the strip at m_next, or -1 if that one is to
// be drawn singly. All strips of a run are masks with practically the same key, the same detail
// tag and a matching shader or colour. With alphas 128, 128 and 255 and no line shape, the run
// ends at the second strip.
int KGEN_RENDERER::FindMergeRun() const {
    const int count = static_cast<int>(m_strips.size());
    if (m_next >= count)
        return -1;
    const STRIP& f = m_strips[static_cast<size_t>(m_next)];
    int end = -1;
    for (int i = m_next; i < count; i++) {
        const STRIP& s = m_strips[static_cast<size_t>(i)];
        if (!s.pixels || s.pixels->colour)
            break;
        if (!s.texture && !s.ramp) {
            // A fully opaque plain strip does not need the shared mask unless it has a line shape.
            if (s.colour.alpha == 255 && s.line_shape == 0)
                break;
        } else if (i == m_next) {
            // A textured or ramped strip forms a run even alone, because its picture has to be
            // composed through the mask. A plain one needs at least one partner.
            end = i;
            continue;
        }
        if (i == m_next)
            continue;
        if (!is_within_epsilon(s.key - f.key) || s.detail_tag != f.detail_tag)
            break;
        // Pictures spread over one page share their placement; others only within one stretch.
        auto sameStretch = [](const SHADER* a, const SHADER* b) {
            return a->m_group == SHADER_GROUP_PAGE || a->m_stamp == b->m_stamp;
        };
        if (s.texture) {
            if (!f.texture || !sameStretch(s.texture, f.texture) || !s.texture->IsEqual(f.texture))
                break;
        } else if (s.ramp) {
            if (!f.ramp || !sameStretch(s.ramp, f.ramp) || !s.ramp->IsEqual(f.ramp))
                break;
        } else {
            // Alphas may differ within a run, as each strip brings its own into the mask; the low
            // 24 bits of the colour must agree.
            if (f.texture || f.ramp || (s.colour.Value() & 0xFFFFFF) != (f.colour.Value() & 0xFFFFFF))
                break;
        }
        end = i;
    }
    return end;
}

// Clears the mask where the previous run wrote and works out the area of the new run. FALSE means
// there is nothing to draw. For a texture or ramp the picture goes into slot 0 and the area
// shrinks to where the picture reaches.
BOOL KGEN_RENDERER::PrepareRun() {
    if (!Empty(m_maskDirty))
        m_abuf[0]->Fill(0, &m_maskDirty);
    m_maskDirty = RECT{0, 0, 0, 0};
    m_runRect = RECT{0, 0, 0, 0};
    for (int i = m_runFirst; i <= m_runEnd; i++)
        rect_union(m_runRect, GetStripRect(m_strips[static_cast<size_t>(i)]));
    if (!rect_intersect(m_runRect, m_dirtyRect))
        return FALSE;
    const STRIP& last = m_strips[static_cast<size_t>(m_runEnd)];
    STRIP& scratch = m_strips[0];
    if (last.texture) {
        if (!PrepareTextureStrip(last, scratch))
            return FALSE;
        return rect_intersect(m_runRect, GetStripRect(scratch));
    }
    if (last.ramp) {
        if (!PrepareRampStrip(last, scratch))
            return FALSE;
        return rect_intersect(m_runRect, GetStripRect(scratch));
    }
    return TRUE;
}

BOOL KGEN_RENDERER::PrepareRampStrip(const STRIP& last, STRIP& scratch) {
    scratch = last;
    scratch.colour = rgba_white;
    PIXARR* pixels = SHADER::GetGlyphPixels(last.ramp, this);
    auto* desc = dynamic_cast<RAMP_GLYPH_DESC*>(last.ramp->GetDesc());
    if (!pixels || !desc)
        return FALSE;
    // The ramp's own place: the descriptor may be an equal one of another ramp of the same shape.
    const POINT origin = last.ramp->GetOrigin();
    // The picture's origin is added because GetStripRect takes it off again, which puts the left
    // edge at origin.x.
    scratch.x = origin.x + pixels->origin_x;
    scratch.y = origin.y + pixels->origin_y;
    // One step above 2.55, so that 100 per cent gives 255.
    scratch.opacity = static_cast<BYTE>(static_cast<int>(last.ramp->m_opacity * 2.5500000000000003));
    scratch.pixels = pixels;
    return TRUE;
}

// Lays the finished mask on the frame buffer, with the run's plain colour or with the picture in
// slot 0. The last strip can speak for the run, since FindMergeRun let in only matching ones.
void KGEN_RENDERER::ComposeRun(const RECT& slice) {
    const STRIP& last = m_strips[static_cast<size_t>(m_runEnd)];
    if (!last.texture && !last.ramp) {
        RGBA c = last.colour;
        // Has to be done while the colour still holds its real alpha. After that the alpha is set
        // to 255, because the strips' alphas are already in the mask and would otherwise count
        // twice.
        if (GetShapedVideo())
            c.Unpremultiply();
        c.alpha = 255;
        const RECT area = Intersection(slice, m_runRect);
        if (!Empty(area))
            m_fbuf->PaintThroughMask(m_abuf[0], c.Value(), &area, nullptr);
        return;
    }
    const STRIP& scratch = m_strips[0];
    if (!scratch.pixels)
        return;
    const RECT pictureRect = GetStripRect(scratch);
    const RECT clip = Intersection(slice, pictureRect);
    if (Empty(clip))
        return;
    const POINT offset{clip.left - pictureRect.left, clip.top - pictureRect.top};
    scratch.pixels->ComposeToFbuf(m_fbuf, scratch.opacity, m_abuf[0], &clip, &offset);
}

BOOL KGEN_RENDERER::PrepareTextureStrip(const STRIP& last, STRIP& scratch) {
    scratch = last;
    scratch.colour = rgba_white;
    PIXARR* picture = TEXTURE::PeekGlyphPixels(last.texture, this);
    scratch.pixels = picture;
    if (!picture)
        return FALSE;
    scratch.opacity = static_cast<BYTE>(static_cast<int>(last.texture->m_opacity) * 255 / 100);
    D2POINT r = last.texture->GetAnchor();
    r.Transform(m_rasterMatrix);
    const D2POINT p = PlaceTexture(last.texture, picture);
    const CANVAS& canvas = CANVAS::Current();
    // The canvas point is converted to raster pixels; its y grows upwards and the raster's
    // downwards, hence top minus p.y. Taking px and py off the transformed anchor gives the
    // picture's top-left corner.
    const double px = (p.x - canvas.left) * m_raster.Width() / canvas.Width();
    const double py = (canvas.top - p.y) * m_raster.Height() / canvas.Height();
    scratch.x = picture->origin_x + static_cast<int>(r.x) - static_cast<int>(px);
    scratch.y = picture->origin_y + static_cast<int>(r.y) - static_cast<int>(py);
    return TRUE;
}

// Finds which point of the picture sits on the texture's anchor, in canvas units and as if the
// picture lay in the canvas's top-left corner. For a picture 200 wide on a centred canvas,
// m_hgroup 0 leads to a px of 0, 2 to 200 and other values to 100, so its left edge, right edge or
// middle meets the anchor.
D2POINT KGEN_RENDERER::PlaceTexture(TEXTURE* texture, const PIXARR* picture) const {
    const CANVAS& canvas = CANVAS::Current();
    const double W = canvas.Width(), H = canvas.Height();
    const double rw = m_raster.Width() ? m_raster.Width() : 1, rh = m_raster.Height() ? m_raster.Height() : 1;
    // The picture's size in canvas units, limited to the canvas, so a picture larger than the
    // raster is aligned as if it just filled it.
    const double w = std::min(W, W * picture->Width() / rw), h = std::min(H, H * picture->Height() / rh);
    D2POINT p;
    p.x = texture->m_hgroup == 0 ? -W / 2 : texture->m_hgroup == 2 ? w - W / 2 : w / 2 - W / 2;
    switch (texture->m_vgroup) {
    case 0: p.y = H / 2; break;
    case 3: p.y = H / 2 - h; break;
    case 1: case 2: p.y = H / 2 - h / 2; break;
    default: break;
    }
    // The shifts are percentages of the canvas. As the result is subtracted from the anchor, a
    // positive m_tx moves the picture left and a positive m_ty moves it up.
    p.x += W * texture->m_tx * 0.01;
    p.y -= H * texture->m_ty * 0.01;
    return p;
}
