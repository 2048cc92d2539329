// The title designer's object records read from any bytes, as archives hand them over: K objects
// of every registered class (nodes with children, object lists, boxes, quadrilaterals, rectangles,
// word arrays, lists ...) through a typed pointer, K values, strings, points, quadrilaterals,
// rectangles and matrices. No crash, no leak: every failure is an exception of the archive, the
// file, memory or the title designer, and the objects a failed load made are released.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "lang/ARCHIVE.h"
#include "lang/IQUAD.h"
#include "lang/KNODE.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "lang/KRect.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "lang/UINT_ARRAY.h"
#include "scene/TYPEFACE.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

void Setup() {
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    TarsoRegisterKClasses();
}

// What a load made stays alive until its archive is done, as the document's kept objects keep it
// in the title designer: later records may refer back to it.
struct Loaded {
    std::vector<KPTR<KOBJ>> objects;
    std::vector<KVAL> values;
    std::vector<std::unique_ptr<KOBLIST>> lists;
};

// Reads records picked by the input's own bytes until the input ends or a record fails.
void Run(CArchive& ar, Loaded& loaded) {
    for (int step = 0; step < 32; ++step) {
        BYTE op;
        ar >> op;
        switch (op % 9) {
        case 0: {
            KPTR<KOBJ> object;
            object.Serialize(ar);
            loaded.objects.push_back(object);
            break;
        }
        case 1:
            loaded.values.emplace_back();
            loaded.values.back().Serialize(ar);
            break;
        case 2: {
            CString text;
            serialize_cstring(text, ar);
            break;
        }
        case 3: {
            D2POINT point;
            point.Serialize(ar);
            break;
        }
        case 4: {
            D4MATRIX matrix;
            matrix.Serialize(ar);
            break;
        }
        case 5: {
            IQUAD quad;
            quad_serialize(quad, ar);
            break;
        }
        case 6: {
            RECT rect;
            rect_serialize(rect, ar);
            POINT point;
            ipoint_serialize(point, ar);
            break;
        }
        case 7: {
            UINT_ARRAY words;
            words.Serialize(ar);
            break;
        }
        default: {
            loaded.lists.push_back(std::make_unique<KOBLIST>());
            loaded.lists.back()->Serialize(ar);
            break;
        }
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
    if (size < 1)
        return 0;
    // The first byte picks the archive's buffer size.
    int bufSize = (data[0] & 1) ? 512 : 4096;
    std::vector<BYTE> copy(data + 1, data + size);
    {
        Loaded loaded;
        TARSO_DOC document;
        try {
            CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
            ARCHIVE ar(&document, &file, CArchive::load, bufSize);
            Run(ar, loaded);
        } catch (CException* e) {
            e->Delete();
        }
    }
    clear_reference_list();
    // Faces looked up for loaded fonts go as they do in the program's idle time.
    PurgeTypefaces();
    kval_pool_reset();
    return 0;
}
