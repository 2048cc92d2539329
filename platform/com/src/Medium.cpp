// Releasing data-transfer media.
#include <string>

#include "ole2.h"
#include "plat/CodePage.h"
#include "plat/Trace.h"
#include "w32file.h"
#include "w32kernel.h"

// Gives up what a storage medium holds, chosen by tymed. Without a pUnkForRelease the global
// memory or the file itself is destroyed; with one they are spared and that owner is released
// last. Streams and storages are released either way.
STDAPI_(void) ReleaseStgMedium(LPSTGMEDIUM pmedium) {
    if (!pmedium)
        return;
    IUnknown* owner = pmedium->pUnkForRelease;
    switch (pmedium->tymed) {
    case TYMED_HGLOBAL:
        if (!owner && pmedium->hGlobal)
            GlobalFree(pmedium->hGlobal);
        break;
    case TYMED_FILE:
        if (pmedium->lpszFileName) {
            if (!owner) {
                std::u16string_view name(pmedium->lpszFileName);
                DeleteFileA(plat::WideToAnsi(name).c_str());
            }
            // The name string is the medium's own, so it goes even when the owner keeps the file,
            // but only after DeleteFileA has used it.
            CoTaskMemFree(pmedium->lpszFileName);
        }
        break;
    case TYMED_ISTREAM:
        if (pmedium->pstm)
            pmedium->pstm->Release();
        break;
    case TYMED_ISTORAGE:
        if (pmedium->pstg)
            pmedium->pstg->Release();
        break;
    case TYMED_GDI:
    case TYMED_MFPICT:
    case TYMED_ENHMF:
        if (!owner)
            plat::Trace("ReleaseStgMedium: a drawing medium (%u) is left to its owner\n",
                        static_cast<unsigned>(pmedium->tymed));
        break;
    default:
        break;
    }
    if (owner)
        owner->Release();
    *pmedium = STGMEDIUM{};
}
