// The colour shader's stored form over any bytes, and everything that reads it afterwards: the
// packed colour of its form, every component in every space, the text that re-creates it (run
// again), copies and equality, and the hue/saturation/value helpers over its values. No crash, no
// read outside a table, no undefined conversion of a stored number.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "titler_fuzz.h"
#include "lang/KOBJ.h"
#include "lang/KPlayer.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/MEMFILE.h"
#include "render/HSVA.h"
#include "render/KCOLOR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    titler_fuzz::Setup();
    std::vector<BYTE> copy(data, data + size);
    MEMFILE file;
    file.Write(copy.data(), static_cast<UINT>(copy.size()));
    file.SeekToBegin();
    KPTR<KCOLOR> colour = new KCOLOR;
    try {
        CArchive ar(&file, CArchive::load);
        colour->Serialize(ar);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    volatile uint32_t sink = colour->ToRgba();
    volatile double reading = 0;
    for (int component = 0; component <= 10; component++)
        for (int space : {0, 1, 2, 3, 4, 5, 9})
            reading = reading + colour->GetComponent(component, space);
    HSVA hsva;
    hsva.FromColor(*colour);
    sink = sink + hsva.ToRgba() + HsvToRgbThroughYuv(hsva);
    YuvToHsv(colour->GetPacked(), hsva);
    RgbToHsvThroughYuv(colour->GetPacked(), hsva);
    KPTR<KOBJ> dup = colour->Dup();
    sink = sink + static_cast<uint32_t>(colour->IsEqual(dup));
    // The text that re-creates it runs again (out of range values make a command error).
    const CString text = kobj_action_text(colour, 0);
    if (!text.IsEmpty()) {
        try {
            eval_command_text(text);
        } catch (CException* e) {
            e->Delete();
        }
    }
    (void)sink;
    (void)reading;
    clear_reference_list();
    return 0;
}
