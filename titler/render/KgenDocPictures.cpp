// KGEN_DOC: the title turned into pictures: renders of a box at a raster, the header's thumbnail and
// page pictures, the file-dialog filters, and the render at the size the editor link asks for.
#include <cmath>

#include "app/CHANNEL_MANAGER.h"
#include "imaging/FBUF.h"
#include "imaging/PICTURE_FILE.h"
#include "imaging/PIXARR.h"
#include "imaging/TRANSFORMER.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/KGEN_VIEW.h"
#include "render/RASTER.h"
#include "render/TEXTURE.h"

// Turns the title into frame buffers by mapping a box of the canvas onto a raster and running a
// KGEN_RENDERER over it. RenderToFbuf is the common path for the whole document, the thumbnail and
// the page pictures, and it borrows the view's renderer when raster, matrix, options and mode
// match. RenderAtSize keeps a renderer of its own in m_sizedRenderer for sizes the view doesn't
// have. RenderAtResolution chooses between the document's raster and a temporary one, which must
// be put back before the view is drawn again.
KPTR<KGEN_RENDERER> KGEN_DOC::GetRenderer(const RASTER& raster, const D4MATRIX& matrix, const WRECT&, int options,
                                          int mode) {
    KGEN_VIEW* view = GetKgenView(this);
    if (!CHANNEL_MANAGER::RendersToBoard() && view &&
        KGEN_RENDERER::Matches(view->GetRenderer(), raster, matrix, options, mode))
        return KPTR<KGEN_RENDERER>(view->GetRenderer());
    const RECT rect = raster.rect;
    KPTR<KGEN_RENDERER> renderer(new KGEN_RENDERER(this, nullptr, rect, matrix, raster, options, mode));
    KOBJ::AddToReferenceList(renderer);
    return renderer;
}

KPTR<FBUF> KGEN_DOC::RenderToFbuf(const RASTER& raster, const WRECT& box, int options, int mode) {
    D4MATRIX matrix;
    matrix.SetBoxMapping(box, raster.rect);
    KPTR<KGEN_RENDERER> renderer = GetRenderer(raster, matrix, box, options, mode);
    KGEN_VIEW* view = GetKgenView(this);
    // A renderer other than the view's gets the whole box marked as changed. The view's own is
    // rendered with the changes it already holds, so a render that borrows it need not draw the
    // full picture again.
    if (!view || renderer.Get() != view->GetRenderer())
        renderer->AddChangedBox(box);
    renderer->Render(TRUE);
    return KPTR<FBUF>(renderer->GetFbuf());
}

KPTR<FBUF> KGEN_DOC::RenderDocumentToFbuf() {
    if (!GetKgenView(this))
        return nullptr;
    UpdateViewsNow();
    return RenderToFbuf(m_raster, CANVAS::Current(), 2, 0);
}

int KGEN_DOC::GetPictureCount() {
    if (m_pictureFlag == 0)
        return 0;
    // An empty title counts as having no picture when its background, in mode 0, is a literal
    // texture. Any other shader or mode goes on to the count below.
    if (m_backgroundMode == 0 && IsEmpty())
        if (auto* texture = dynamic_cast<TEXTURE*>(m_backgroundShader.Get()); texture && texture->IsLiteral())
            return 0;
    if (!IsVerticalScroll())
        return 1;
    const WRECT extent = GetScrollExtent();
    const WRECT& canvas = CANVAS::Current();
    if (canvas.Height() <= 0)
        return 1;
    // One picture per canvas height, the last perhaps part filled: an extent of 25 over a canvas
    // of 10 gives 3. The small subtraction keeps rounding noise from adding a page, so
    // 2.0000000001 still gives 2.
    return static_cast<int>(std::ceil(extent.Height() / canvas.Height() - 1e-9));
}

KPTR<PIXARR> KGEN_DOC::MakeThumbnail() {
    // A fifth of the raster each way, rounded: 1920 x 1080 becomes 384 x 216. A side of 2 rounds
    // to 0, and then there is no thumbnail.
    const int width = static_cast<int>(std::lround(m_raster.Width() * 0.2));
    const int height = static_cast<int>(std::lround(m_raster.Height() * 0.2));
    if (width <= 0 || height <= 0)
        return nullptr;
    KPTR<FBUF> full = RenderToFbuf(m_raster, CANVAS::Current(), 2, 0);
    if (!full)
        return nullptr;
    KPTR<FBUF> small(new FBUF(width, height));
    const RECT to = {0, 0, width, height};
    D4MATRIX matrix;
    matrix.SetRectMapping(m_raster.rect, to);
    TRANSFORMER(full, small, &matrix, 1, 4);
    return KPTR<PIXARR>(new PIXARR(small, nullptr, &to));
}

KPTR<PIXARR> KGEN_DOC::MakePicture(int page) {
    WRECT box = CANVAS::Current();
    // World y falls down the page, so later pages lie at lower y. With a canvas height of 10, page
    // 0 is the canvas itself and page 2 is moved by -20.
    box.Offset(0, -page * box.Height());
    const int mode = IsScrolling() && m_backgroundMode == 0 ? 2 : 0;
    KPTR<FBUF> fbuf = RenderToFbuf(m_raster, box, 2, mode);
    if (!fbuf)
        return nullptr;
    TARSO_DOC::MakePicture(page);
    return KPTR<PIXARR>(new PIXARR(fbuf, &m_raster));
}

void KGEN_DOC::GetOpenFilter(CString& text) { text = GetPictureFileFilter(); }

void KGEN_DOC::GetExportFilter(CString& text) {
    // Pairs of description and pattern, divided by bars. The first pair repeats the extensions of
    // the pairs below it, so a new type has to be added in both places.
    text = "All Export Types |*.bmp;*.g;*.gf;*.pct;*.tga;*.tif;*.vii|"
           "Bitmap (*.BMP)|*.bmp\t\t|"
           "Gf (*.GF)|*.gf|"
           "Pict (*.PCT)|*.pct|"
           "Velmora (*.G)|*.g\t|"
           "Targa (*.TGA)|*.tga\t|"
           "Tiff (*.TIF)|*.tif|"
           "Vii (*.VII)|*.vii|";
}

namespace {

// Puts the document's raster back however the render ends: the layers were rescaled with it.
class RasterRestore {
public:
    RasterRestore(KGEN_DOC* doc, const RASTER& saved) : m_doc(doc), m_saved(saved) {}
    ~RasterRestore() {
        m_doc->SetRaster(m_saved, 0);
        m_doc->SetRedrawLevel(3);
    }

private:
    KGEN_DOC* m_doc;
    // Held by value, because the document's own m_raster changes while this object lives.
    RASTER m_saved;
};

}  // namespace

KPTR<FBUF> KGEN_DOC::RenderAtSize(const RASTER& raster) {
    const WRECT& box = CANVAS::Current();
    D4MATRIX matrix;
    matrix.SetBoxMapping(box, raster.rect);
    KGEN_VIEW* view = GetKgenView(this);
    if (!CHANNEL_MANAGER::RendersToBoard() && view && KGEN_RENDERER::Matches(view->GetRenderer(), raster, matrix, 2, 0))
        return RenderToFbuf(raster, box, 2, 0);
    // One renderer is kept, for the last size asked for; another size replaces it. The options 2
    // and mode 0 must be the same in the test, the constructor and the view's test above, or a
    // renderer would be matched against settings it wasn't made with.
    if (!m_sizedRenderer || !m_sizedRenderer->Matches(raster, matrix, 2, 0))
        m_sizedRenderer = new KGEN_RENDERER(this, nullptr, raster.rect, matrix, raster, 2, 0);
    // The whole picture is drawn again: only the renderer's buffers are kept.
    m_sizedRenderer->AddChangedBox(box);
    m_sizedRenderer->Render(TRUE);
    return KPTR<FBUF>(m_sizedRenderer->GetFbuf());
}

KPTR<FBUF> KGEN_DOC::RenderAtResolution(const RECT& rect, CString& message) {
    const RASTER& output = RASTER::Current();
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    KGEN_VIEW* view = GetKgenView(this);
    if (width == output.Width() && height == output.Height() && m_raster.Equals(output)) {
        if (!view)
            return nullptr;
        UpdateViewsNow();
        return RenderAtSize(m_raster);
    }
    if (!view) {
        message = "No Vexa View??";
        return nullptr;
    }
    while (UpdateViews(1)) {
    }
    // Both sides may run from 10 to 2000 inclusive. The test comes after the branch for the
    // current output size, which is therefore not limited by it.
    if (width < 10 || width > 2000 || height < 10 || height > 2000) {
        message.Format("Could not save file at resolution %d x %d.", width, height);
        return nullptr;
    }
    KPTR<FBUF> result;
    if (m_raster.Width() == width && m_raster.Height() == height) {
        result = RenderAtSize(m_raster);
    } else {
        const RASTER saved = m_raster;
        RASTER target;
        target.SetSize(width, height, double(width) / height);
        {
            // The inner block ends this object's life before the view's renderer is used below.
            // Without the block the view would be redrawn while the document still had the target
            // raster.
            RasterRestore restore(this, saved);
            SetRaster(target, 0);
            SetRedrawLevel(3);
            result = RenderAtSize(target);
        }
        // The view's own picture was made for the raster put back: all of it again.
        if (KGEN_RENDERER* renderer = view->GetRenderer()) {
            renderer->AddDirtyRect(view->GetRenderRect());
            renderer->Render(FALSE);
        }
    }
    if (!result)
        message = "Couldn't create frame buffer";
    return result;
}

namespace {
void AddPathOnce(std::vector<CString>& list, const CString& path) {
    if (path.IsEmpty())
        return;
    // The comparison ignores case, so "SKY.TGA" is not added after "sky.tga" and the spelling that
    // came first stays.
    for (const CString& held : list)
        if (held.CompareNoCase(path) == 0)
            return;
    list.push_back(path);
}
}  // namespace

void KGEN_DOC::AddPictureName(const CString& path) { AddPathOnce(m_pictureNames, path); }
void KGEN_DOC::AddPictureToStore(const CString& path) { AddPathOnce(m_picturesToStore, path); }
