// What a title takes in as text and data from outside: a text file inserted into a field (ANSI
// or UTF-16, odd lengths), ANSI text pasted into it, a private clipboard block pasted in each of
// the title's formats, and the hardware command's text. No crash, no leak, no read past the
// input: every failure is an exception of the archive, memory, the file or the language.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_APP.h"
#include "fuzz_kit.h"
#include "lang/ARCHIVE.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "render/HARDWARE.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"

namespace {

int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }

KGEN_DOC* g_doc = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        AfxSetMessageBoxHandler(Quiet);
        set_debug_sink([](const char*) {});
        TarsoRegisterKClasses();
        TARSO_APP::RegisterDocTemplates();
        g_doc = static_cast<KGEN_DOC*>(GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE));
        SetCurrentKgenDoc(g_doc);
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    // The first byte picks what the rest is.
    const int choice = data[0] % 4;
    const uint8_t* rest = data + 1;
    const size_t length = size - 1;
    try {
        // A fresh field of its own each time.
        g_doc->DeleteContents();
        g_doc->OnNewDocument();
        FIELD* field = cmd_field(new FBOX(-3, 2, 3, -2), nullptr, nullptr, nullptr, nullptr, nullptr, JUST_OFF,
                                 JUST_OFF, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        g_doc->SetCurrentObject(field);
        switch (choice) {
        case 0: {
            const char* path = "C:\\fuzz_text.txt";
            if (fuzz_kit::WriteInput(path, rest, length))
                g_doc->InsertTextFile(path);
            break;
        }
        case 1: {
            const std::string text(reinterpret_cast<const char*>(rest), length);
            g_doc->PasteText(text.c_str());
            break;
        }
        case 2: {
            if (length < 1)
                break;
            MEMFILE file;
            file.SetFullSave(0);
            file.Write(rest + 1, static_cast<UINT>(length - 1));
            file.SeekToBegin();
            ARCHIVE ar(g_doc, &file, CArchive::load, 512);
            g_doc->PasteFromArchive(2 + rest[0] % 5, ar);
            ar.Close();
            break;
        }
        default: {
            std::string text = "hardware ";
            text.append(reinterpret_cast<const char*>(rest), length);
            if (text.find('\0') != std::string::npos)
                text.resize(text.find('\0'));
            eval_command_text(text.c_str());
            break;
        }
        }
        g_doc->GetCurrentFieldText();
    } catch (CException* e) {
        e->Delete();
    }
    clear_reference_list();
    kval_pool_reset();
    return 0;
}
