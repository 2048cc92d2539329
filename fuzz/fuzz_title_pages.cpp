// The page pictures a title file carries, as the renderer shows them instead of rendering: the
// common header with its offset table read from any bytes, then renders of the first pages at the
// title's own raster and at another one (the pictures resampled), which read the picture bodies
// at the offsets the table gives. No crash, no leak, no allocation the bytes do not hold.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>

#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "fuzz_kit.h"
#include "imaging/D4MATRIX.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/RASTER.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

// A render of page `page` at the raster: the canvas moved down by that many canvas heights.
void RenderPage(KGEN_DOC& doc, const RASTER& raster, int page) {
    WRECT box = CANVAS::Current();
    box.Offset(0, -page * box.Height());
    D4MATRIX matrix;
    matrix.SetBoxMapping(box, raster.rect);
    KPTR<KGEN_RENDERER> renderer(new KGEN_RENDERER(&doc, nullptr, raster.rect, matrix, raster, 0, 0));
    renderer->Start();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        TarsoRegisterKClasses();
        CANVAS::Current().Set(6.0, 4.0 / 3.0);
        ComputeOutputRaster(160, 120, 4.0 / 3.0);
        // Pictures of another raster are resampled rather than refused.
        GetPreference()->m_useNonnativeBitmap = 1;
        return true;
    }();
    (void)ready;
    const char* path = "C:\\fuzz_pages.vxa";
    if (!fuzz_kit::WriteInput(path, data, size))
        return 0;
    {
        KGEN_DOC doc;
        try {
            if (doc.ReadHeader(path)) {
                doc.SetPathName(path, FALSE);
                doc.m_ready = 1;
                // Renders the size of the title's own raster when that is small, else a small one.
                RASTER own = doc.m_raster;
                if (own.Width() <= 0 || own.Height() <= 0 || own.Width() > 1024 || own.Height() > 1024 || own.aspect <= 0)
                    own.SetSize(160, 120, 4.0 / 3.0);
                RASTER other;
                other.SetSize(96, 72, 4.0 / 3.0);
                for (int page = 0; page < 3; page++) {
                    RenderPage(doc, own, page);
                    RenderPage(doc, other, page);
                }
            }
        } catch (CException* e) {
            e->Delete();
        }
    }
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
