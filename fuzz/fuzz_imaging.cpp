// The imaging readers over any bytes: curves and integer paths as documents and the editor link
// hand them over, then drawn, expanded, subdivided, reversed, edited, searched and fitted;
// device-independent bitmaps into frame buffers; the tracer over a small picture whose alpha
// comes from the input; and stored transforms, points and integer paths, loaded at a stored scale
// and worked on; character outlines in the platform's native records. No crash, no endless loop: a bad record is an
// exception, and whatever loads can be worked on.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "imaging/CURVE.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/OUTLINE_TRACER.h"
#include "imaging/POLYDATA.h"
#include "imaging/PT.h"
#include "imaging/QUAT.h"
#include "imaging/TFORM.h"
#include "lang/ARCHIVE.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

void Setup() {
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    TarsoRegisterKClasses();
    RASTER::Current().SetSize(720, 486, 4.0 / 3.0);
}

void WorkOn(CURVE& curve, uint8_t pick) {
    D4MATRIX identity;
    KPTR<POLYDATA> path = curve.ToPolydata(identity);
    KPTR<CURVE> back = new CURVE(*path, identity);
    // Subdivision and the nearest-point search are bounded per call and per segment; keep
    // fuzzed curves short enough to stay quick.
    D3VECTOR q;
    q.Set(pick * 0.01, -pick * 0.02, 0);
    if (curve.Count() < 200) {
        curve.FindNearest(q);
        curve.InsertPointNear(q);
        curve.Subdivide(0.5, 0.05);
    }
    curve.MovePoint(pick % (curve.Count() + 1), 0.1, 0.2, 0);
    curve.SetSmooth(pick % (curve.Count() + 1), pick % 3);
    curve.SetCode(pick % (curve.Count() + 1), 1 + pick % 5);
    curve.DeletePoint(pick % (curve.Count() + 1));
    curve.Reverse();
    curve.RecomputeSmooth();
    if (curve.Count() < 2000)
        KPTR<POLYDATA> fitted = fit_curve_outline(&curve, 0.01, 3, 0.009, 15, pick & 1);
}

void Trace(const uint8_t* data, size_t size) {
    const int side = 16;
    KPTR<FBUF> picture = new FBUF(side, side);
    for (int i = 0; i < side * side; i++)
        picture->SetPixel(i % side, i / side, static_cast<uint32_t>(i < static_cast<int>(size) ? data[i] : 0) << 24);
    OUTLINE_TRACER tracer(0.01, 3, 0.009, 15, TRUE, TRUE, TRUE);
    KPTR<POLYDATA> path = tracer.Trace(picture, side, side, nullptr, 128);
}

// A transform, a point or an integer path as a document stores them, then used.
void LoadValue(std::vector<BYTE>& bytes, uint8_t mode, uint8_t pick) {
    TARSO_DOC document;
    document.m_build = 1 + (pick & 1);
    document.m_storedScale = (pick & 2) ? 0.5 : 1.0;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    ARCHIVE ar(&document, &file, CArchive::load, 512);
    switch ((mode >> 4) % 4) {
    case 3: {
        // A character outline as the platform hands it over.
        KPTR<POLYDATA> glyph = new POLYDATA;
        glyph->ReadNativeOutline(bytes.data(), bytes.size());
        glyph->GetBounds(true);
        return;
    }
    case 0: {
        KPTR<TFORM> t = new TFORM;
        t->Serialize(ar);
        KPTR<TFORM> copy = TFORM::Clone(t);
        copy->Rotate(K_NOVAL_REAL, K_NOVAL_REAL, pick, 1);
        copy->Scale(K_NOVAL_REAL, 0.5, K_NOVAL_REAL, K_NOVAL_REAL, 1);
        t->Apply(copy);
        QUAT q;
        q.SetFromMatrix(t->matrix);
        q.Interpolate(q, QUAT{}, pick / 255.0);
        break;
    }
    case 1: {
        KPTR<PT> p = new PT;
        p->Serialize(ar);
        KPTR<PT> moved = transformed_point(p, NewIdentityTform());
        break;
    }
    default: {
        KPTR<POLYDATA> path = new POLYDATA;
        path->Serialize(ar);
        path->GetBounds(pick & 1);
        path->Scale(pick / 64.0);
        if (path->count > 0 && path->count < 10000)
            path->AppendLine(PT_LINETO, pick, -pick, pick % 5 - 1);
        path->CloseWithLine();
        KPTR<POLYDATA> joined = path->Concatenate(*path);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Setup();
        return true;
    }();
    (void)ready;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0], pick = data[1];
    std::vector<BYTE> copy(data + 2, data + size);
    try {
        if (mode & 0x80) {
            LoadValue(copy, mode, pick);
        } else if (mode % 4 == 3) {
            KPTR<FBUF> picture = new FBUF;
            if (copy.size() >= sizeof(BITMAPINFOHEADER))
                Bitmap2Fbuf(picture, reinterpret_cast<const BITMAPINFO*>(copy.data()), copy.size());
        } else if (mode % 4 == 2) {
            Trace(copy.data(), copy.size());
        } else {
            TARSO_DOC document;
            CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
            ARCHIVE ar(&document, &file, CArchive::load, 512);
            if (mode % 4 == 0) {
                KPTR<CURVE> curve = new CURVE;
                curve->Serialize(ar);
                WorkOn(*curve, pick);
            } else {
                KPTR<POLYDATA> path = new POLYDATA;
                path->Serialize(ar);
                D4MATRIX identity;
                CURVE curve(*path, identity);
                WorkOn(curve, pick);
            }
        }
    } catch (CException* e) {
        e->Delete();
    }
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
