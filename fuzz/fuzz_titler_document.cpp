// Title designer documents read from any bytes, as each document kind reads them: the common
// header and the body from a memory copy (a full save or a copy that carries the path and the
// modified mark), or the header of a file followed by its stored pictures at the offsets the
// picture table gives. No crash, no leak, no allocation the bytes do not hold: every failure is an
// exception of the archive, the file, memory or the title designer.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/PRESETS_DOC.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_APP.h"
#include "fuzz_kit.h"
#include "lang/ARCHIVE.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "render/KGEN_DOC.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

std::unique_ptr<TARSO_DOC> MakeKind(int kind) {
    switch (kind & 3) {
    case 0:
        return std::make_unique<KGEN_DOC>();
    case 1:
        return std::make_unique<STYLE_DOC>();
    case 2:
        return std::make_unique<PRESETS_DOC>();
    default:
        return std::make_unique<KEDIT_DOC>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        TarsoRegisterKClasses();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    // The first byte picks the kind (bits 0-1), a file's header and pictures (bit 2), and for a
    // memory copy whether it is a full save (bit 3).
    const int choice = data[0];
    {
        std::unique_ptr<TARSO_DOC> doc = MakeKind(choice);
        try {
            if (choice & 4) {
                const char* path = "C:\\fuzz_document.vxt";
                if (fuzz_kit::WriteInput(path, data + 1, size - 1) && doc->ReadHeader(path)) {
                    doc->ReadThumbnail();
                    for (int i = 0; i < 4; i++)
                        doc->ReadStoredPicture(i);
                }
            } else {
                MEMFILE file;
                file.SetFullSave((choice >> 3) & 1);
                file.Write(data + 1, static_cast<UINT>(size - 1));
                file.SeekToBegin();
                ARCHIVE ar(doc.get(), &file, CArchive::load, 512);
                doc->Serialize(ar);
                ar.Close();
            }
        } catch (CException* e) {
            e->Delete();
        }
    }
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
