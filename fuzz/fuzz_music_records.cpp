// Generated music as movies and undo steps store it: the generated-music asset's and the two music
// commands' records read from any bytes, then stored again. A record that does not read whole
// raises the archive's exception and is dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <afx.h>

#include "content/EditSonicCommand.h"
#include "content/NewSonicCommand.h"
#include "content/SonicAsset.h"
#include "fuzz_kit.h"
#include "model/RefObject.h"
#include "shell/ZandorApp.h"

namespace {

// Reads the record into the object, then stores it again.
template <class T>
void RoundTrip(T& object, const uint8_t* data, size_t size) {
    CMemFile in(const_cast<BYTE*>(data), static_cast<UINT>(size));
    try {
        CArchive load(&in, CArchive::load);
        object.Serialize(load);
        load.Close();
    } catch (CException* e) {
        e->Delete();
        return;
    }
    CMemFile out;
    CArchive store(&out, CArchive::store);
    object.Serialize(store);
    store.Close();
}

}  // namespace

// The first byte chooses the record: the asset, the new-music or the change-music command.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        new ZandorApp;
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    switch (data[0] % 3) {
    case 0: {
        RefPtr<SonicAsset> music(new SonicAsset);
        RoundTrip(*music, data + 1, size - 1);
        music->GetDisplayName();
        RefPtr<SonicAsset> copy(music->Clone());
        break;
    }
    case 1: {
        NewSonicCommand command;
        RoundTrip(command, data + 1, size - 1);
        break;
    }
    default: {
        EditSonicCommand command;
        RoundTrip(command, data + 1, size - 1);
        break;
    }
    }
    RefObject::DeleteOrphans();
    return 0;
}
