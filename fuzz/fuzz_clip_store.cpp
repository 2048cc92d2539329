// The clipboard's store file, which the processes of one machine root share: a header with the
// change it belongs to, then each format with its flags and bytes. The input stands as the file of
// the current change; the clipboard then hands out what it holds, as text, bitmaps or a movie
// clip list to paste.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <afx.h>

#include "../platform/win32/user/src/clipboard/ClipInternal.h"
#include "fuzz_kit.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "model/RefObject.h"
#include "plat/Root.h"
#include "shell/ZandorApp.h"

namespace {

void Start() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        new ZandorApp;
        return true;
    }();
    (void)made;
}

// The input as the store file of a new change: its sequence field is made the current one, so
// the reader goes past it.
bool Stand(const uint8_t* data, size_t size) {
    uint64_t sequence = plat::clip::store::Publish(NULL, {});
    if (!sequence)
        return false;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < 8 && 4 + i < static_cast<int>(bytes.size()); ++i)
        bytes[4 + i] = static_cast<char>(sequence >> (8 * i));
    FILE* out = fopen(plat::RootFile("clipboard.dat").c_str(), "wb");
    if (!out)
        return false;
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (!Stand(data, size))
        return 0;
    plat::clip::StoredClipboard stored;
    plat::clip::store::Load(&stored);
    if (::OpenClipboard(NULL)) {
        // A store that names a format twice once made this walk cycle (seed dup-format.clip).
        for (UINT format = ::EnumClipboardFormats(0); format; format = ::EnumClipboardFormats(format)) {
            HANDLE handle = ::GetClipboardData(format);
            if (handle && format != CF_BITMAP && format != CF_PALETTE) {
                SIZE_T bytes = ::GlobalSize(handle);
                if (const BYTE* p = static_cast<const BYTE*>(::GlobalLock(handle))) {
                    volatile BYTE sum = 0;
                    for (SIZE_T i = 0; i < bytes; ++i)
                        sum = sum + p[i];
                    ::GlobalUnlock(handle);
                }
            }
        }
        ::CloseClipboard();
    }
    {
        RefPtr<ClipList> pasted(new ClipList);
        pasted->PasteFromClipboard(Movie::GetClipboardFormat());
    }
    RefObject::DeleteOrphans();
    return 0;
}
