// Undo steps read from any bytes as the undo manager reads the last record of its file: the step
// must load to its last byte, and a step that does is undone on a title with a field of text, a
// rectangle and a selection. No crash, no leak: every failure is an exception of the archive,
// memory or the title designer.
#include <afxapp.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT.h"
#include "lang/KPTR.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

KGEN_DOC* g_doc = nullptr;

void Execute(const char* text) {
    try {
        execute_command_text(text);
    } catch (CException* e) {
        e->Delete();
    }
}

// The title the steps are undone on, made afresh for each input.
void MakeTitle() {
    Execute("clear");
    Execute("rectangle (fbox 1 -1 -2 0) (look (face (rgb 100 20 20)))");
    Execute("field");
    Execute("type \"Undo me\"");
    Execute("newline");
    Execute("type \"two\"");
    Execute("text_cursor direction=left select=1");
}

}  // namespace

// Font matching keeps blocks of its own that it never frees; they are the system library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        TarsoRegisterKClasses();
        SetDocManager(new DOC_MANAGER);
        TARSO_APP::RegisterDocTemplates();
        g_doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE));
        SetCurrentKgenDoc(g_doc);
        return true;
    }();
    (void)ready;
    if (size > (1 << 20))
        return 0;
    MakeTitle();
    KPTR<CHECKPOINT> step;
    bool whole = false;
    try {
        CMemFile memory(const_cast<BYTE*>(data), static_cast<UINT>(size));
        TARSO_DOC document;
        ARCHIVE ar(&document, &memory, CArchive::load, 512);
        step.Serialize(ar);
        ar.Close();
        whole = step && memory.GetPosition() == size;
    } catch (CException* e) {
        e->Delete();
    }
    if (whole) {
        try {
            step->Undo();
            g_doc->UpdateNodes();
        } catch (CException* e) {
            e->Delete();
        }
    }
    step = nullptr;
    k_unwind_frames(3);
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
