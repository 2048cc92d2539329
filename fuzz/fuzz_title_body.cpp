// A title document's body read from any bytes behind a common header, as a file save (defaults, no
// selection) or as a memory copy (selection, numbering, the current object): the roll information, the scene tree of
// display nodes and layers with their boxes, looks, transforms and glyph descriptions. The tree
// read is then measured and hit as the renderer and the edit view do, its looks' details included,
// and rendered once, background included, into a small frame buffer. No crash, no leak: every
// failure is an exception of the archive, the file, memory or the title designer.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/TARSO_APP.h"
#include "imaging/D2POINT.h"
#include "lang/ARCHIVE.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/LOOK.h"
#include "scene/DETAIL.h"
#include "scene/DNODE.h"
#include "scene/LAYER.h"
#include "scene/NODE_BOUNDS.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

void Setup() {
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    TarsoRegisterKClasses();
}

// What the renderer's prepare pass and the edit view ask of every node.
void Walk(KGEN_DOC& doc) {
    KGEN_RENDERER renderer;
    int steps = 0;
    for (KNODE* n = doc.GetRoot(); n && steps < 4096; n = n->Step('n', FALSE), ++steps) {
        auto* node = dynamic_cast<DNODE*>(n);
        if (!node)
            continue;
        node->UpdateGeometry();
        node->GetDeviceMatrix(&renderer);
        double distance = 0;
        node->HitDistance(D2POINT{0.5, 0.5}, &distance);
        node->GetTreeIndex();
        node->PrepareShaders(&renderer);
        node->UpdateDetails();
        // Every detail read measures itself for the node, as letters and shapes have them measured.
        if (LOOK* look = node->GetLook()) {
            look->GetSummaryColor();
            NODE_BOUNDS bounds(node, 0, nullptr);
            for (int i = 0; i < LOOK::GetDetailCount(look); i++)
                if (DETAIL* detail = look->GetDetail(i))
                    detail->BoundingRect(bounds);
        }
        if (auto* layer = dynamic_cast<LAYER*>(node))
            layer->GetLayerNumber();
    }
    ROLLINFO* info = doc.GetRollInfo();
    info->GetExtent();
    info->GetLastBaseline();
    // A small render pass: the background shader as read, the nodes' descriptors and strips.
    RASTER raster;
    raster.SetSize(64, 48, 4.0 / 3.0);
    D4MATRIX matrix;
    matrix.SetBoxMapping(CANVAS::Current(), raster.rect);
    KPTR<KGEN_RENDERER> pass = new KGEN_RENDERER(&doc, nullptr, raster.rect, matrix, raster, 0, 0);
    pass->Render(FALSE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Setup();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    // The first byte picks a file save or a memory copy.
    const int fullSave = data[0] & 1;
    {
        KGEN_DOC doc;
        try {
            MEMFILE file;
            file.SetFullSave(fullSave);
            // The body follows the common header, written here so that the bytes are all body.
            ARCHIVE header(&doc, &file, CArchive::store, 512);
            doc.TARSO_DOC::Serialize(header);
            header.Close();
            file.Write(data + 1, static_cast<UINT>(size - 1));
            file.SeekToBegin();
            ARCHIVE ar(&doc, &file, CArchive::load, 512);
            doc.Serialize(ar);
            ar.Close();
            Walk(doc);
        } catch (CException* e) {
            e->Delete();
        }
    }
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
