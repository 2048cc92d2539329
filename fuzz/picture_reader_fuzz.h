// The title designer's own picture readers over any bytes: the header as the probe reads it, then,
// for a size the probe takes, the pixels into a frame buffer of that size. No crash, no read or
// write outside a buffer, no allocation beyond what the file can fill. Each reader's target names
// its header and pixel readers.
#pragma once
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/TARSO_APP.h"
#include "imaging/FBUF.h"
#include "imaging/PICTURE_FILE.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"

namespace picture_fuzz {

inline int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

template <typename Header, typename Pixels>
int ReadOne(const uint8_t* data, size_t size, Header header, Pixels pixels) {
    static const bool ready = [] {
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        TarsoRegisterKClasses();
        return true;
    }();
    (void)ready;
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    PICTURE_FILE picture;
    const int ok = (picture.*header)(&file);
    // The probe's size limits; pictures up to a megapixel keep the runs quick.
    if (!ok || picture.width < 2 || picture.height < 2 || picture.width > 3000 || picture.height > 3000 ||
        static_cast<int64_t>(picture.width) * picture.height > (1 << 20))
        return 0;
    KPTR<FBUF> fbuf = new FBUF(picture.width, picture.height);
    fbuf->Fill(0);
    try {
        pixels(&file, fbuf);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}

}  // namespace picture_fuzz
