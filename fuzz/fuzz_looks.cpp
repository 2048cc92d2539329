// Looks, ramps, textures, the glyph descriptors of letters, shapes, ramps and textures, and the
// shape layers over any bytes, read from memory archives (the first byte chooses the kind and
// whether the archive is a memory copy of a title), then used: flags and colours, copies and
// equality, the text that re-creates them run again, previews and glyphs rendered, outlines and
// hit tests. No crash, no read outside a buffer, no allocation beyond what the input can fill.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_kit.h"
#include "titler_fuzz.h"
#include "imaging/FBUF.h"
#include "lang/ARCHIVE.h"
#include "lang/KOBJ.h"
#include "lang/KPlayer.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/MEMFILE.h"
#include "render/GLYPH_DESC.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/LOOK.h"
#include "render/RAMP.h"
#include "render/SHADER.h"
#include "render/TEXTURE.h"
#include "scene/SHAPE.h"

namespace {

using titler_fuzz::Guarded;

void Setup() {
    titler_fuzz::Setup();
    RASTER::Current().SetSize(720, 576, 4.0 / 3.0);
}

// The object's re-creating text, run again.
void RunItsText(KOBJ* object) {
    Guarded([&] {
        const CString text = kobj_action_text(object, 0);
        if (!text.IsEmpty())
            eval_command_text(text);
    });
}

void Use(KOBJ* object, KGEN_RENDERER& renderer) {
    KPTR<KOBJ> copy;
    Guarded([&] { copy = KOBJ::CallDup(object); });
    volatile BOOL same = copy && object->IsEqual(copy) && object->Equals(copy);
    (void)same;
    if (auto* look = dynamic_cast<LOOK*>(object)) {
        volatile uint32_t sink = look->GetFlags() + look->GetSummaryColor().Value();
        (void)sink;
        LOOK::MakeLegal(look, nullptr);
        RunItsText(look);
    } else if (auto* shader = dynamic_cast<SHADER*>(object)) {
        if (auto* ramp = dynamic_cast<RAMP*>(shader)) {
            KPTR<FBUF> preview = new FBUF(40, 30);
            Guarded([&] { ramp->Paint(preview); });
        }
        Guarded([&] {
            GLYPH_DESC* desc = shader->GetGlyphDesc(&renderer);
            if (desc && !GLYPH_DESC::IsRendered(desc))
                desc->RenderStep(1);
        });
        RunItsText(shader);
    } else if (auto* desc = dynamic_cast<GLYPH_DESC*>(object)) {
        Guarded([&] {
            GLYPH_DESC* managed = GetGlyphMgr()->ObtainGlyph(desc);
            if (managed && !GLYPH_DESC::IsRendered(managed) && !managed->m_failed)
                managed->RenderStep(1);
            managed->Dump();
        });
    } else if (auto* shape = dynamic_cast<SHAPE*>(object)) {
        Guarded([&] {
            shape->GetOutline();
            double distance = 0;
            shape->HitDistance(D2POINT{0.5, 0.5}, &distance);
            shape->UpdateGeometry();
            shape->Render(&renderer);
            if (GLYPH_DESC* glyph = shape->GetGlyphDesc(); glyph && !GLYPH_DESC::IsRendered(glyph))
                glyph->RenderStep(1);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < 1)
        return 0;
    static KGEN_DOC* title = new KGEN_DOC;
    const int mode = data[0] % 8;
    const CRuntimeClass* bases[4] = {RUNTIME_CLASS(LOOK), RUNTIME_CLASS(SHADER), RUNTIME_CLASS(GLYPH_DESC),
                                     RUNTIME_CLASS(SHAPE)};
    std::vector<BYTE> copy(data + 1, data + size);
    MEMFILE file;
    file.Write(copy.data(), static_cast<UINT>(copy.size()));
    file.SeekToBegin();
    GLYPH_MGR mgr;
    GLYPH_MGR* previous = SetGlyphMgr(&mgr);
    {
        KGEN_RENDERER renderer(0);
        renderer.SetRaster(RASTER::Current());
        D4MATRIX m;
        m.SetDefault();
        renderer.SetMatrix(m);
        KPTR<KOBJ> object;
        Guarded([&] {
            ARCHIVE ar(mode >= 4 ? title : nullptr, &file, CArchive::load);
            object = static_cast<KOBJ*>(ar.ReadObject(bases[mode % 4]));
        });
        if (object)
            Use(object, renderer);
    }
    mgr.Flush();
    SetGlyphMgr(previous);
    clear_reference_list();
    return 0;
}
