#include "app/PRESETS_DOC.h"

#include "app/DOC_MANAGER.h"
#include "lang/CHECKPOINT_ITEMS.h"

IMPLEMENT_SERIAL(PRESETS_DOC, TARSO_DOC, 0)

PRESETS_DOC::PRESETS_DOC() { m_docType = 6; }

void PRESETS_DOC::SelectPreset(PRESETS_DOC* doc, int number) {
    if (!doc)
        return;
    record_preset_select();
    doc->m_selected = number >= 1 && number <= 24 ? number : 0;
}

int PRESETS_DOC::FindMatchingPreset(PRESETS_DOC* doc) { return doc ? doc->m_selected : 0; }

PRESETS_DOC* GetPresetsDoc(int mode) { return dynamic_cast<PRESETS_DOC*>(GetDocManager()->FindDoc(6, mode)); }
