// The case command and the letter's own case change, and the re-layout of a joined letter.
#include "lang/KBindings.h"
#include "lang/KPerform.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/LetterCase.h"

// Answers 1 when the letter changed and 0 otherwise, so that cmd_case can add up the results. An
// unknown func changes nothing.
int LETTER::ChangeCase(int func) {
    unsigned code = m_code;
    switch (func) {
    case 0:
        // Capitalizing touches the first letter of a word and leaves the rest as they are: "hELLO"
        // becomes "HELLO", not "Hello".
        if (GetWordStart(this) == this)
            code = char_to_upper(m_code);
        break;
    case 1:
        code = char_to_lower(m_code);
        break;
    case 2:
        code = char_to_upper(m_code);
        break;
    default:
        return 0;
    }
    // Leaving here keeps an unchanged letter out of the undo step and spares it a new layout.
    if (code == m_code)
        return 0;
    // The checkpoint must come before SetCharCode, or undo would store the new code.
    Checkpoint();
    SetCharCode(code);
    LetterChanged();
    return 1;
}

void LETTER::RelayoutJoined() {
    SetReselect(TRUE);
    SelectGlyphCode();
}

int cmd_case(int func, int what) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    if (what == 32)
        what = doc->HasSelection() ? 31 : 25;
    int changed = 0;
    // A letter reached both by itself and through its field is counted once, because the second
    // ChangeCase finds the code already converted.
    doc->ForEachInScope(what, [&](DNODE* node) {
        if (auto* letter = dynamic_cast<LETTER*>(node)) {
            changed += letter->ChangeCase(func);
            return;
        }
        // A selected field changes all its letters.
        if (auto* field = dynamic_cast<FIELD*>(node))
            for (LETTER* letter = field->GetFirstLetter(FALSE); letter; letter = letter->Next())
                changed += letter->ChangeCase(func);
    });
    return changed;
}

intptr_t perform_case(int flags, int func, int what) { return k_perform(flags, &cmd_case, func, what); }

namespace {
int cmd_case_wrapper(KVAL* a, int) {
    // Both arguments are read before the result overwrites the first one.
    kval_set_int(cmd_case(kval_int(&a[0]), kval_int(&a[1])), &a[0]);
    return 0;
}
const K_BINDING kCaseBindings[] = {{"case", cmd_case_wrapper, reinterpret_cast<const void*>(&cmd_case), nullptr},
                                   {nullptr, nullptr, nullptr, nullptr}};
}  // namespace

void register_case_command() { k_plug_commands(kCaseBindings); }
