// A private clipboard block of the title designer, as any program may put it on the clipboard,
// pasted into a document: the length word in front of the archive is checked against the block,
// and the archive is read as a document reads pasted nodes, styles and the other objects. No
// crash, no leak, no read past the block.
#include <afxapp.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/CLIPBOARD.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

// Takes every private format: a list of K objects for titles, one object for the others.
class PasteTarget : public TARSO_DOC {
    DECLARE_SERIAL(PasteTarget)
public:
    PasteTarget() { m_docType = 7; }
    BOOL CanPaste(int format) override { return format >= 2; }
    BOOL PasteFromArchive(int format, CArchive& ar) override {
        if (format == 2) {
            KOBLIST nodes;
            nodes.Serialize(ar);
        } else {
            KPTR<KOBJ> object;
            object.Serialize(ar);
        }
        return TRUE;
    }
};
IMPLEMENT_SERIAL(PasteTarget, TARSO_DOC, 1)

PasteTarget* g_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        TarsoRegisterKClasses();
        new DOC_TEMPLATE(500, RUNTIME_CLASS(PasteTarget), nullptr, nullptr, 7, 0, 0, "\nTarget\nTarget\n");
        g_target = static_cast<PasteTarget*>(GetDocManager()->CreateDoc(7, 0, 0, FALSE));
        GetDocManager()->NoteActiveDoc(g_target, FALSE);
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    // The first byte picks the format; the rest is the block as it lies on the clipboard.
    static const int kFormats[] = {2, 3, 4, 5, 6, 7, 10, 11};
    const int format = kFormats[data[0] & 7];
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size - 1)) {
            if (void* bytes = GlobalLock(block)) {
                if (size > 1)
                    std::memcpy(bytes, data + 1, size - 1);
                GlobalUnlock(block);
            }
            SetClipboardData(CLIPBOARD::RegisterFormat(format), block);
        }
        CloseClipboard();
    }
    try {
        cmd_paste("");
    } catch (CException* e) {
        e->Delete();
    }
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
