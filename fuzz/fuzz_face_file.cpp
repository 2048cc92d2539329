// The face-file reader over any bytes: header, index and characters (outlines and pictures
// through their own loaders). No crash, no read or write outside a buffer, no allocation beyond
// what the file can fill; a refused file leaves the face as it was.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/TARSO_APP.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "scene/FACE_FILE.h"
#include "scene/TFCHAR.h"
#include "scene/TYPEFACE.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KPTR<TYPEFACE> face = [] {
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        TarsoRegisterKClasses();
        return KPTR<TYPEFACE>(new TYPEFACE("Fuzz (Vexa)", 0, 0, 1));
    }();
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CString error;
    if (ReadFaceFile(face, &file, &error)) {
        // What was read is used: widths, outlines and boxes of every character.
        KOBLIST_ITERATOR walk(face->m_characters);
        while (KOBJ* object = walk.Next()) {
            auto* character = static_cast<TFCHAR*>(object);
            character->GetWidth();
            character->GetOutline();
            character->GetBox();
        }
    }
    clear_reference_list();
    return 0;
}
