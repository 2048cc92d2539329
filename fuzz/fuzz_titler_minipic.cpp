// Any file named to the miniature button: the first byte picks the name's extension (a title
// document, a Targa, a TIFF or another picture), the rest are the file's bytes. The button reads
// a document header and its thumbnail, or the picture, and fits it into a small frame buffer; a
// damaged file gives no miniature, never a crash, a leak or an allocation the bytes do not hold.
#include <afxwin.h>

#include <cstddef>
#include <cstdint>

#include "app/DOC_MANAGER.h"
#include "app/MINIPIC_BUTTON.h"
#include "fuzz_kit.h"
#include "imaging/FBUF.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "titler_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        titler_fuzz::Setup();
        SetDocManager(new DOC_MANAGER);
        TARSO_APP::RegisterDocTemplates();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"C:\\fuzz_minipic.vxt", "C:\\fuzz_minipic.tga", "C:\\fuzz_minipic.tif",
                                         "C:\\fuzz_minipic.bmp"};
    const char* path = kNames[data[0] & 3];
    if (!fuzz_kit::WriteInput(path, data + 1, size - 1))
        return 0;
    titler_fuzz::Guarded([&] {
        MINIPIC_BUTTON button;
        button.SetFile(path);
        KPTR<FBUF> target(new FBUF(32, 24));
        const RGBA background{10, 20, 30, 255};
        button.RenderInto(target, (data[0] & 4) ? &background : nullptr);
    });
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
