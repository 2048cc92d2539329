// KGEN_DOC: background operations: colour bars, the painted background turned into a layer, and
// the title flattened into a processed background picture.
#include "imaging/FBOX.h"
#include "imaging/FBUF.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "render/CANVAS.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/LOOK.h"
#include "render/RASTER.h"
#include "render/TEXTURE.h"
#include "scene/DETAIL.h"
#include "scene/FACE.h"
#include "scene/LAYER.h"
#include "scene/RECTANGLE.h"
#include "scene/ROOT.h"

namespace {

// The literal picture texture the background operations make (the values fbuf_to_texture uses).
TEXTURE* LiteralBackground(FBUF* fbuf) {
    return new TEXTURE(fbuf, nullptr, 100.0, TEXTURE_CENTER, TEXTURE_MIDDLE, 0, 0, 0, 1, 0, 0);
}

// Renders the whole title, lets the work change the pixels, then makes them the only thing left:
// the layers go and the picture becomes the background. Nothing without a view to render with.
template <class Work>
void FlattenBackground(KGEN_DOC* doc, Work work) {
    KPTR<FBUF> fbuf = doc->RenderDocumentToFbuf();
    if (!fbuf)
        return;
    // The renderer keeps drawing into its own buffer: the picture is a copy of its own.
    KPTR<FBUF> picture(fbuf->Clone());
    work(picture.Get());
    doc->Renew();
    KPTR<SHADER> texture(LiteralBackground(picture));
    KGEN_DOC::SetBackgroundShader(doc, texture, 0);
}

}  // namespace

void KGEN_DOC::MakeColorBars() {
    const RASTER& output = RASTER::Current();
    KPTR<FBUF> bars(new FBUF(output.Width(), output.Height()));
    bars->FillColorBars();
    KPTR<SHADER> texture(LiteralBackground(bars));
    SetBackgroundShader(this, texture, 0);
}

void KGEN_DOC::BackgroundToLayer() {
    KPTR<SHADER> kept(GetBackgroundShader());
    if (!kept || m_backgroundMode != 0)
        return;
    if (auto* texture = dynamic_cast<TEXTURE*>(kept.Get()); texture && texture->IsLiteral())
        return;
    record_background_shader();
    SetBackgroundMode(1);
    m_backgroundShader = new KCOLOR(RGBA{64, 64, 64, 255});
    const WRECT& canvas = CANVAS::Current();
    KPTR<FBOX> box(new FBOX(canvas.left, canvas.top, canvas.right, canvas.bottom));
    KPTR<LOOK> look(new LOOK(0));
    KPTR<DETAIL> face(new FACE(kept, 0, 0, GetDetailDefaultPriority(KCLASS_RECORD(FACE)), 1));
    look->InsertDetail(face, 0);
    KPTR<RECTANGLE> layer(new RECTANGLE(box, look, nullptr, 0, 1, 0));
    layer->SetOrigin(canvas.left + (canvas.right - canvas.left) * 0.5, canvas.bottom + (canvas.top - canvas.bottom) * 0.5,
                     0, 0);
    GetRoot()->AttachChild(layer, 'e');
    cmd_layer_select(4, 0);
}

void KGEN_DOC::UnshapeBackground(int widen, int threshold) {
    FlattenBackground(this, [&](FBUF* fbuf) {
        fbuf->UnpremultiplyRect();
        fbuf->SpreadColor(widen, threshold);
    });
}

void KGEN_DOC::DuplicateBackgroundLines(int line) {
    FlattenBackground(this, [&](FBUF* fbuf) { fbuf->ReplicateRow(line); });
}

void KGEN_DOC::MotionSuppressBackground(int fieldNumber, int interpolate) {
    FlattenBackground(this, [&](FBUF* fbuf) { fbuf->SuppressMotion(fieldNumber != 0, interpolate != 0); });
}

void KGEN_DOC::LumaKeyBackground(int level, int softness, int above) {
    FlattenBackground(this, [&](FBUF* fbuf) { fbuf->LumaKey(level, softness, above != 0); });
}

void KGEN_DOC::ColorKeyBackground(uint32_t key, int tolerance) {
    FlattenBackground(this, [&](FBUF* fbuf) { fbuf->ColorKey(key, tolerance); });
}
