// PRESETS_DOC: the presets document (type 6): 24 style presets, one of them selected. So far the
// least form undo needs: the selected preset, selected with an undo record, and the match.
#pragma once
#include "app/TARSO_DOC.h"

class PRESETS_DOC : public TARSO_DOC {
    DECLARE_SERIAL(PRESETS_DOC)
public:
    PRESETS_DOC();
    // Records the current preset for undo, then selects 1 to 24 (anything else selects none).
    static void SelectPreset(PRESETS_DOC* doc, int number);
    // The preset that matches the style document (the selected one so far); 0 for none.
    static int FindMatchingPreset(PRESETS_DOC* doc);
    int m_selected = 0;
};

// The presets document (made as FindDoc makes documents in the mode; 0: none made), or null.
PRESETS_DOC* GetPresetsDoc(int mode);
