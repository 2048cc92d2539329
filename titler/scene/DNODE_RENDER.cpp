/*
 * Renders one glyph, detail by detail, into pixel arrays handed to the owning description.
 * RunSlice repeats RenderNextDetail until state 5 or the end of its time, and each call does one
 * short step of the detail at detail_index. A detail first gets a shell, then ShellStages filters
 * it into the coverage image, blurs that image and stores it as an array. The look's order
 * matters, because edges and shadows can start from the shape earlier details left in
 * export_shell. The state, pass, filter_pass and blur_line carry the progress from one call to the
 * next.
 */
#include "scene/DNODE_RENDER.h"

#include <algorithm>
#include <cmath>

#include "app/GLYPH_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "imaging/BlurLine.h"
#include "imaging/D2POINT.h"
#include "imaging/DETAIL_SHELLS.h"
#include "imaging/SCAN_CONVERT.h"
#include "render/GLYPH_DESC.h"
#include "render/LOOK.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/FRAME.h"
#include "scene/SHADOW.h"
#include "scene/UNDERLINE.h"

DNODE_RENDER::DNODE_RENDER(GLYPH_DESC* o, const D4MATRIX& matrix) : owner(o) {
    // Outline units (1/2048 em) to pixels.
    D4MATRIX s;
    s.SetScale(1.0 / 2048, 1.0 / 2048, 1);
    // The product goes into glyph_matrix. With axis scales of 48 and 40, 2048 outline units become
    // 48 by 40 pixels, while scale below takes the smaller, 40.
    s.Product(glyph_matrix, matrix);
    // Pixels per em: the smaller of the matrix's two axis scales.
    scale = std::min(std::hypot(matrix.m00, matrix.m01), std::hypot(matrix.m10, matrix.m11));
}

DNODE_RENDER::~DNODE_RENDER() { ReleaseWork(); }

// Entering a stage resets that stage's progress, which lets a split ring return to state 2 for its
// next piece. The fresh filter_pass is what makes FilterPoints prepare a new coverage image.
void DNODE_RENDER::SetState(int state) {
    if (state > 5)
        ThrowGlyphException("glyph: invalid state");
    if (state == 2) {
        coverage = COVERAGE_IMAGE{};
        filter_pass = FILTER_PASS{};
    } else if (state == 3) {
        blur_pass = 1;
        blur_line = 0;
        // Swapping with an empty vector gives the memory back; clear would keep the capacity.
        std::vector<uint16_t>().swap(blur_buffer);
    }
    m_state = state;
}

// May run repeatedly, for example from Finish and again from the destructor, since it just empties
// fields. Afterwards owner is null, so GetOwnerBox gives null and GetAspect gives 1.
void DNODE_RENDER::ReleaseWork() {
    owner = nullptr;
    base_shell = nullptr;
    underline_shell = nullptr;
    frame_shell = nullptr;
    export_shell = nullptr;
    face_export = nullptr;
    underline_export = nullptr;
    frame_export = nullptr;
    pass_shell = nullptr;
    FreePassBuffers();
    pixarr = nullptr;
    direct_refs[0] = direct_refs[1] = nullptr;
}

// Ends a detail but leaves the kept shells, which later details may import. Clearing ring_split is
// essential: a leftover 1 would make BeginShell send the next unsplit detail through three passes
// over null pieces.
void DNODE_RENDER::FreePassBuffers() {
    detail_shell = nullptr;
    inner_edge_shell = nullptr;
    outer_edge_shell = nullptr;
    edge_shell = nullptr;
    shadow_shell = nullptr;
    split_ring_a = nullptr;
    split_ring_b = nullptr;
    split_ring_c = nullptr;
    ring_split = 0;
    coverage = COVERAGE_IMAGE{};
    filter_pass = FILTER_PASS{};
    std::vector<uint16_t>().swap(blur_buffer);
    pass = 0;
}

// The glyph must be marked before ReleaseWork, which sets owner to null.
void DNODE_RENDER::Finish() {
    if (owner && owner->GetGlyph())
        owner->GetGlyph()->m_complete = 1;
    ReleaseWork();
}

// Ends the work without marking the owner's glyph complete, unlike Finish.
void DNODE_RENDER::Abort() {
    m_state = 5;
    ReleaseWork();
}

// The signed difference keeps working when the tick count wraps. A start at 0xFFFFFFF0 gives the
// deadline 0x22; the difference is then -50, so the slice is not over.
BOOL DNODE_RENDER::IsSliceOver() const { return static_cast<int32_t>(GetTickCount() - deadline) >= 0; }

const RASTER* DNODE_RENDER::GetOwnerBox() const { return owner ? &owner->m_raster : nullptr; }

double DNODE_RENDER::GetAspect() const {
    const RASTER* r = GetOwnerBox();
    if (!r || r->IsEmpty())
        return 1.0;
    // For a raster 720 wide and 480 high with aspect 4/3 this is 640 / 720, about 0.889. A raster
    // 200 by 100 with aspect 2 gives 1, so nothing is stretched.
    return (r->rect.bottom - r->rect.top) * r->aspect / (r->rect.right - r->rect.left);
}

// ---- the shells of the details --------------------------------------------------------------------

XSHELL* DNODE_RENDER::GetBaseShell() {
    POLYDATA* outline = GetOutline();
    if (!outline || outline->count <= 0) {
        // The previous shell is dropped too, or EnsureBaseShell would go on handing out one that
        // no longer has an outline.
        base_shell = nullptr;
        return nullptr;
    }
    D2POINT pin;
    KPTR<XSHELL> shell = build_xshell(*outline, pin, 4, glyph_matrix);
    apply_nonzero_winding(*shell);
    base_shell = shell;
    return base_shell.Get();
}

XSHELL* DNODE_RENDER::EnsureBaseShell() { return base_shell ? base_shell.Get() : GetBaseShell(); }

namespace {

// The shell of a bar or frame polygon placed by its reference point; flat, one empty line.
KPTR<XSHELL> PolygonShell(POLYDATA* polygon, D2POINT origin, const D4MATRIX& matrix) {
    // The callers set flags on the result without testing it, so a missing or flat polygon must
    // still give a shell.
    if (!polygon || polygon->count <= 0 || polygon->IsFlat())
        return new XSHELL(1);
    return build_xshell(*polygon, origin, 4, matrix);
}

}  // namespace

XSHELL* DNODE_RENDER::BuildUnderlineShell(UNDERLINE* underline) {
    D2POINT origin;
    KPTR<POLYDATA> bar = underline->BuildPolygon(GetUnderlineSize(), GetUnderlinePosition(), GetEmWidth(), &origin);
    KPTR<XSHELL> shell = PolygonShell(bar, origin, glyph_matrix);
    // This mark decides later whether a ring drawn around the bar is split: the edge and shadow
    // builders test it on their results.
    shell->underline_based = 1;
    shell->sharp = underline->m_blur < 20;
    underline_shell = shell;
    return underline_shell.Get();
}

XSHELL* DNODE_RENDER::BuildFrameShell(FRAME* frame) {
    D2POINT origin;
    KPTR<POLYDATA> polygon =
        frame->BuildPolygon(GetLineHeight(), GetCapHeight(), GetDescent(), GetEmWidth(), &origin);
    KPTR<XSHELL> shell = PolygonShell(polygon, origin, glyph_matrix);
    shell->frame_based = 1;
    shell->sharp = frame->m_blur < 20;
    frame_shell = shell;
    return frame_shell.Get();
}

// Also sets pass_shell, which the edge and shadow builders read, so it has to be called before
// them. A look that begins with an edge importing the previous shape finds export_shell null and
// gets the base shell instead.
XSHELL* DNODE_RENDER::GetPassShell(int import) {
    XSHELL* shell = nullptr;
    switch (import) {
    case DETAIL_IMPORT_PREVIOUS:
        shell = export_shell.Get();
        break;
    case DETAIL_IMPORT_FACE:
        shell = base_shell.Get();
        break;
    case DETAIL_IMPORT_UNDERLINE:
        shell = underline_shell.Get();
        break;
    case DETAIL_IMPORT_FRAME:
        shell = frame_shell.Get();
        break;
    default:
        break;
    }
    if (!shell)
        shell = EnsureBaseShell();
    pass_shell = shell;
    return shell;
}

XSHELL* DNODE_RENDER::GrowShell(const XSHELL& source, EDGE* edge) {
    // The leading :: reaches the free function; the bare name would find this member.
    return ::GrowShell(source, edge->m_size, edge->m_shape, scale, GetAspect());
}

XSHELL* DNODE_RENDER::ShrinkShell(const XSHELL& source, EDGE* edge) {
    return ::ShrinkShell(source, edge->m_size, edge->m_shape, scale, GetAspect());
}

XSHELL* DNODE_RENDER::BuildEdgeShells(EDGE* edge) {
    if (!pass_shell)
        return nullptr;
    // The inconsistent-outline error (its text has a fallback where the library lacks it).
    if (edge->m_type < EDGE_FILLED || edge->m_type > EDGE_BORDER)
        xshell_unpaired();
    XSHELL* outer = nullptr;
    XSHELL* inner = nullptr;
    KPTR<XSHELL> result =
        BuildEdgeShell(*pass_shell, edge->m_type, edge->m_size, edge->m_shape, scale, GetAspect(), &outer, &inner);
    // Either pointer may stay null. Those that are set go into counted fields, which hold them
    // until FreePassBuffers.
    if (outer)
        outer_edge_shell = outer;
    if (inner)
        inner_edge_shell = inner;
    edge_shell = result;
    // A ring around an underline or frame is painted in three pieces; other rings are painted
    // whole in a single pass.
    if (result->ring && (result->underline_based || result->frame_based))
        SplitRing(*result);
    return edge_shell.Get();
}

XSHELL* DNODE_RENDER::BuildDropShadowShell(SHADOW* shadow) {
    if (!pass_shell)
        return nullptr;
    shadow_shell = ::BuildDropShadowShell(*pass_shell, shadow->m_direction, shadow->m_distance, scale, GetAspect());
    if (shadow_shell->ring && (shadow_shell->underline_based || shadow_shell->frame_based))
        SplitRing(*shadow_shell);
    return shadow_shell.Get();
}

XSHELL* DNODE_RENDER::BuildDeepShadowShell(SHADOW* shadow) {
    if (!pass_shell)
        return nullptr;
    shadow_shell = ::BuildDeepShadowShell(*pass_shell, shadow->m_direction, shadow->m_distance, scale, GetAspect());
    if (shadow_shell->ring && (shadow_shell->underline_based || shadow_shell->frame_based))
        SplitRing(*shadow_shell);
    return shadow_shell.Get();
}

// Must run before BeginShell, which reads ring_split to choose between one pass and three.
void DNODE_RENDER::SplitRing(const XSHELL& ring) {
    ring_split = 1;
    XSHELL* a = nullptr;
    XSHELL* b = nullptr;
    XSHELL* c = nullptr;
    ::SplitRing(ring, &a, &b, &c);
    split_ring_a = a;
    split_ring_b = b;
    split_ring_c = c;
}

// Replaces the export, merges into it or, for other codes, leaves it as it was. A face that
// exports itself, followed by a merged underline, leaves the union of both for a later edge.
void DNODE_RENDER::StoreDetailShell(DETAIL* detail, XSHELL* shell) {
    if (detail->m_export == DETAIL_EXPORT_THIS) {
        export_shell = shell;
    } else {
        // The first detail has nothing before it, so the glyph's own shape stands in as the
        // earlier export.
        if (!export_shell)
            export_shell = EnsureBaseShell();
        if (detail->m_export == DETAIL_EXPORT_MERGED) {
            XSHELL* before = export_shell.Get();
            KPTR<XSHELL> joined = union_xshells(before, shell);
            // The union can be one of its two inputs. Only a new shell takes the combined flags,
            // since writing them to an input would change a shell that is still in use elsewhere.
            if (joined.Get() != before && joined.Get() != shell) {
                joined->underline_based = before->underline_based || shell->underline_based;
                joined->frame_based = before->frame_based || shell->frame_based;
            }
            export_shell = joined;
        }
    }
    // What is kept is the export as it stands after the detail, not the detail's own shell. Edges
    // and shadows record nothing here.
    if (dynamic_cast<FACE*>(detail))
        face_export = export_shell;
    else if (dynamic_cast<UNDERLINE*>(detail))
        underline_export = export_shell;
    else if (dynamic_cast<FRAME*>(detail))
        frame_export = export_shell;
}

// ---- rasterising ------------------------------------------------------------------------------------

void DNODE_RENDER::XshellToBitmap(XSHELL* shell, double filterScale) {
    // The pin is passed relative to the box: with box.left at -3 and the pin at 0, it lies 3 from
    // the left. ShellStages passes the blur radius as filterScale, so that the image has margins
    // for the blur.
    PrepareCoverageImage(coverage, shell->box.right - shell->box.left, shell->line_count, shell->pin.x - shell->box.left,
                         shell->pin.y - shell->box.top, filterScale);
}

// A null shell counts as done and leaves the image empty, which ends in an empty array. The image
// is prepared only while the filter stands at its start; later calls go on from filter_pass.
int DNODE_RENDER::FilterPoints(XSHELL* shell, double filterScale) {
    if (!shell)
        return 1;
    if (filter_pass.row == 0 && filter_pass.line == 0)
        XshellToBitmap(shell, filterScale);
    // A few rows a step: a step stays short, and the walk from the slice to the filter is paid
    // once for them.
    for (int rows = 0; rows < 8; rows++)
        if (FilterGlyph(*shell, coverage.rows.data(), coverage.row_count, coverage.row_length, coverage.phase))
            return 1;
    return 0;
}

int DNODE_RENDER::FilterGlyph(const XSHELL& shell, uint16_t** rows, int rowCount, int rowLength, POINT translate) {
    return ::FilterGlyph(shell, rows, rowCount, rowLength, translate, GetFilter(), GetFilterType(),
                         static_cast<int>(GetFilterScale()), filter_pass);
}

PIXARR* DNODE_RENDER::MakePixarr() {
    const RASTER raster = owner ? owner->m_raster : RASTER();
    // An empty image still gives an array, so the detail or ring piece keeps its place among the
    // owner's arrays.
    if (coverage.IsEmpty())
        return new PIXARR(FALSE, 0, 0, raster);
    auto* array = new PIXARR(FALSE, coverage.row_length, coverage.row_count, raster);
    array->origin_x = coverage.origin.x;
    array->origin_y = coverage.origin.y;
    EncodeCoverageRows(array, coverage.row_count, coverage.row_length, coverage.rows.data(), 1);
    return array;
}

namespace {

// A blur this wide needs margins that no coverage image can hold (making the image then fails with
// the memory error), so a longer radius (only a detail read from a file can ask for one) is held
// here; it also keeps the 16.16 lengths in range. A radius that is not a number blurs nothing.
constexpr double kMaxBlurRadius = 30000;

double LimitBlurRadius(double radius) {
    // The NaN test comes first because clamp would pass a NaN through, and converting that to an
    // integer is undefined.
    return std::isnan(radius) ? 0.0 : std::clamp(radius, 0.0, kMaxBlurRadius);
}

// The largest length is 30000 x 65536 = 1966080000, which still fits in 32 signed bits.
int32_t BlurLength(double radius) { return static_cast<int32_t>(LimitBlurRadius(radius) * 65536); }

}  // namespace

// Three rows and two columns take five calls: three for the rows, one for the first column, all
// answering 0, and a last one that answers 1.
int DNODE_RENDER::BlurStep(double radius) {
    const int rows = coverage.row_count, columns = coverage.row_length;
    if (blur_pass == 1 && blur_line == 0) {
        // Round on the display: the rows take the radius over the pixel aspect.
        const double horizontal = radius / GetAspect();
        // The negated comparisons also catch a NaN, which would slip past a plain radius < 1.
        if (!(radius >= 1) || !(horizontal >= 1) || coverage.IsEmpty() || rows <= 0 || columns <= 0 ||
            coverage.rows.size() < static_cast<size_t>(rows)) {
            blur_pass = 0;
            return 1;
        }
        blur_buffer.assign(static_cast<size_t>(rows), 0);
    }
    // Coverage never reaches the sign bit (full coverage is far below it), so the cells are filtered
    // as the line filter's signed values.
    if (blur_pass == 1 && blur_line < rows) {
        BlurLine(reinterpret_cast<int16_t*>(coverage.rows[static_cast<size_t>(blur_line)]), columns,
                 BlurLength(radius / GetAspect()));
        if (++blur_line >= rows) {
            blur_pass = 2;
            blur_line = 0;
        }
        return 0;
    }
    if (blur_pass == 2 && blur_line < columns && blur_buffer.size() == static_cast<size_t>(rows)) {
        const size_t column = static_cast<size_t>(blur_line);
        // A column's cells lie in different rows, while BlurLine needs them side by side, so they
        // are copied out, filtered and copied back.
        for (size_t i = 0; i < blur_buffer.size(); i++)
            blur_buffer[i] = coverage.rows[i][column];
        BlurLine(reinterpret_cast<int16_t*>(blur_buffer.data()), rows, BlurLength(radius));
        for (size_t i = 0; i < blur_buffer.size(); i++)
            coverage.rows[i][column] = blur_buffer[i];
        if (++blur_line < columns)
            return 0;
    }
    blur_pass = 0;
    std::vector<uint16_t>().swap(blur_buffer);
    return 1;
}

// ---- the detail machines ----------------------------------------------------------------------------

void DNODE_RENDER::RenderNextDetail() {
    LOOK* look = GetLook();
    // Covers a look with no details at all, where NextDetail never gets to set state 5.
    if (detail_index >= LOOK::GetDetailCount(look)) {
        SetState(5);
        FreePassBuffers();
        return;
    }
    DETAIL* detail = look->GetDetail(detail_index);
    if (auto* face = dynamic_cast<FACE*>(detail))
        RenderFace(face);
    else if (auto* edge = dynamic_cast<EDGE*>(detail))
        RenderEdge(edge);
    else if (auto* shadow = dynamic_cast<SHADOW*>(detail))
        RenderShadow(shadow);
    else if (auto* frame = dynamic_cast<FRAME*>(detail))
        RenderFrame(frame);
    else if (auto* underline = dynamic_cast<UNDERLINE*>(detail))
        RenderUnderline(underline);
    else
        ThrowGlyphException("glyph: invalid detail type");
}

void DNODE_RENDER::AttachPixarr(PIXARR* array) {
    KPTR<PIXARR> held = array;
    if (!array)
        return;
    // The pass number tells the arrays of one detail apart: 0 for a single pass, 1 to 3 for the
    // pieces of a ring.
    array->pass = static_cast<BYTE>(pass);
    pixarr = array;
    if (owner)
        owner->AddPixarr(array);
}

// The array must already be attached, because FreePassBuffers clears the coverage image and the
// pass number.
void DNODE_RENDER::NextDetail() {
    detail_index++;
    SetState(detail_index < LOOK::GetDetailCount(GetLook()) ? 1 : 5);
    FreePassBuffers();
}

void DNODE_RENDER::EmptyDetail() {
    AttachPixarr(new PIXARR(FALSE, 0, 0, owner ? owner->m_raster : RASTER()));
    NextDetail();
}

void DNODE_RENDER::BeginShell(XSHELL* shell) {
    detail_shell = shell;
    pass = ring_split ? 1 : 0;
    SetState(2);
}

void DNODE_RENDER::ShellStages(DETAIL* detail, const char* invalidState) {
    // Worked out anew at each step from unchanged values, so BlurStep gets the same radius every
    // time. A blur of 5 at 40 pixels per em gives 2 pixels.
    const double blur = LimitBlurRadius(std::fabs(detail->m_blur * 0.01 * scale));
    // A split ring is painted piece by piece: a, then c, then b.
    XSHELL* const pieces[4] = {detail_shell.Get(), split_ring_a.Get(), split_ring_c.Get(), split_ring_b.Get()};
    // Pass 0 picks the whole shell, and pass 2 picks split_ring_c.
    XSHELL* shell = pieces[pass >= 0 && pass <= 3 ? pass : 0];
    switch (GetState()) {
    case 2:
        if (FilterPoints(shell, blur))
            SetState(3);
        return;
    case 3:
        if (BlurStep(blur))
            SetState(4);
        return;
    case 4:
        AttachPixarr(MakePixarr());
        // Pass 0 stops at the first test and stays 0. A split ring goes from 1 to 2 to 3, and at 4
        // the detail ends.
        if (pass != 0 && ++pass <= 3) {
            SetState(2);
            return;
        }
        NextDetail();
        return;
    default:
        ThrowGlyphException(invalidState);
    }
}

void DNODE_RENDER::RenderFace(FACE* face) {
    const int bitmap = IsBitmapGlyph();
    switch (GetState()) {
    case 1:
        // The outline stays what it is for the whole detail: asked once, at its start.
        if (POLYDATA* outline = GetOutline(); !outline || outline->count <= 0) {
            EmptyDetail();
            return;
        }
        // Pixels of its own need no shell, so filtering and blurring are skipped.
        if (bitmap) {
            SetState(4);
            return;
        }
        if (XSHELL* shell = GetBaseShell()) {
            StoreDetailShell(face, shell);
            BeginShell(shell);
        } else {
            EmptyDetail();
        }
        return;
    case 2:
        if (bitmap)
            ThrowGlyphException("glyph: gl_face: we should never get here!");
        break;
    case 3:
        if (bitmap) {
            SetState(4);
            return;
        }
        break;
    case 4:
        if (bitmap) {
            // The character's own pixels, once it has them.
            if (PIXARR* own = RenderToPixarr()) {
                AttachPixarr(own);
                NextDetail();
            }
            return;
        }
        break;
    }
    ShellStages(face, "glyph: gl_face: invalid state");
}

void DNODE_RENDER::RenderUnderline(UNDERLINE* underline) {
    // Code 32 is the space. Without m_spaces it gets an empty array, which keeps arrays and
    // details in step.
    if (GetCharCode() == 32 && !underline->m_spaces) {
        EmptyDetail();
        return;
    }
    if (GetState() == 1) {
        XSHELL* shell = BuildUnderlineShell(underline);
        StoreDetailShell(underline, shell);
        BeginShell(shell);
        return;
    }
    ShellStages(underline, "glyph: Underline: invalid state");
}

void DNODE_RENDER::RenderFrame(FRAME* frame) {
    if (GetCharCode() == 32 && !frame->m_spaces) {
        EmptyDetail();
        return;
    }
    if (GetState() == 1) {
        XSHELL* shell = BuildFrameShell(frame);
        StoreDetailShell(frame, shell);
        BeginShell(shell);
        return;
    }
    ShellStages(frame, "DNODE_RENDER: Frame: invalid state");
}

void DNODE_RENDER::RenderEdge(EDGE* edge) {
    if (GetState() == 1) {
        // GetPassShell comes first because BuildEdgeShells works on the pass_shell it sets. Null
        // means there is no outline and nothing to import.
        XSHELL* shell = GetPassShell(edge->m_import) ? BuildEdgeShells(edge) : nullptr;
        if (!shell) {
            EmptyDetail();
            return;
        }
        StoreDetailShell(edge, shell);
        BeginShell(shell);
        return;
    }
    ShellStages(edge, "DNODE_RENDER: Edge: invalid state");
}

void DNODE_RENDER::RenderShadow(SHADOW* shadow) {
    if (GetState() == 1) {
        if (!GetPassShell(shadow->m_import)) {
            EmptyDetail();
            return;
        }
        // Tested after the import, so a glyph with no shape gets its empty array whatever the
        // type. From here on pass_shell is set, and neither builder returns null.
        if (shadow->m_type != 1 && shadow->m_type != 2)
            ThrowGlyphException("DNODE_RENDER: invalid shadow type");
        XSHELL* shell = shadow->m_type == 1 ? BuildDropShadowShell(shadow) : BuildDeepShadowShell(shadow);
        StoreDetailShell(shadow, shell);
        BeginShell(shell);
        return;
    }
    ShellStages(shadow, "DNODE_RENDER: Shadow: invalid state");
}

// ---- the slice ------------------------------------------------------------------------------------

int DNODE_RENDER::RunSlice(int unlimited) {
    deadline = GetTickCount() + 50;
    try {
        while (m_state != 5) {
            // The time is checked between steps, never within one, so a slice can overrun by the
            // length of a step.
            if (!unlimited && IsSliceOver())
                return 1;
            RenderNextDetail();
        }
    } catch (GLYPH_EXCEPTION* e) {
        // Set directly so that the loop cannot resume. Finish is bypassed, so the glyph is not
        // marked complete.
        m_state = 5;
        ReleaseWork();
        TarsoBeep();
        // The text belongs to the exception, so it is passed on before Delete.
        StatusSetText(e->m_text);
        e->Delete();
        return 0;
    } catch (...) {
        m_state = 5;
        ReleaseWork();
        throw;
    }
    Finish();
    return 1;
}
