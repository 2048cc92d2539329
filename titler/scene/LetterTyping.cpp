// Typing a key into the current field, and the letters the style and selection operations use.
#include <cstdio>

#include "app/STYLE_DOC.h"
#include "lang/KPerform.h"
#include "render/KGEN_DOC.h"
#include "scene/CharacterClasses.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/LetterTyping.h"

// Packs the arguments by position for cmd_letter, so their order here must match the order that
// command reads. Nine of the ten slots are filled and passed.
intptr_t perform_letter(int flags, const char* character, FONT* font, LOOK* look, double tx, double ty, int code,
                        int insert, int show, int attach) {
    KVAL args[10];
    kval_set_string(character, &args[0]);
    kval_set_object(reinterpret_cast<KOBJ*>(font), &args[1]);
    kval_set_object(reinterpret_cast<KOBJ*>(look), &args[2]);
    kval_set_double(tx, &args[3]);
    kval_set_double(ty, &args[4]);
    kval_set_int(code, &args[5]);
    kval_set_int(insert, &args[6]);
    kval_set_int(show, &args[7]);
    kval_set_int(attach, &args[8]);
    return perform_cmd(flags, reinterpret_cast<const void*>(&cmd_letter), args, 9);
}

intptr_t TypeCharacter(unsigned code) {
    STYLE_DOC* style = GetStyleDoc();
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Without a document the letter is typed in insert mode.
    const int insert = doc ? (doc->m_insertMode ? 1 : 0) : 1;
    FONT* font = style ? style->GetFont() : nullptr;
    LOOK* look = style ? style->GetLook() : nullptr;
    // The text form needs a nonzero code page byte, since a zero would end the string at once. 'A'
    // (65) goes as "A" with code 0, while the kana 0x3042 goes as code 12354.
    if (code < 255 && IsWordCharacter(code) && CodePageByteOf(code)) {
        const char text[2] = {static_cast<char>(CodePageByteOf(code)), 0};
        return perform_letter(PA_USER, text, font, look, 0, 0, 0, insert, 1, 1);
    }
    return perform_letter(PA_USER, "", font, look, 0, 0, static_cast<int>(code), insert, 1, 1);
}

LETTER* FIELD::GetLastSelectedLetter() {
    KGEN_DOC* doc = GetDoc();
    if (!doc || !doc->HasSelection())
        return nullptr;
    // The walk runs to the field's end instead of stopping at the first unselected letter, so a
    // selection with gaps still gives its last letter.
    LETTER* last = nullptr;
    for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next())
        if (l->IsSelected())
            last = l;
    return last;
}

LETTER* FIELD::GetStyleLetter(int mode) {
    if (LETTER* first = GetFirstSelectedLetter())
        return first;
    LETTER* cursor = GetCursor();
    if (!cursor)
        return nullptr;
    KGEN_DOC* doc = GetDoc();
    // A negative mode takes the document's insert mode; any other value is itself the insert flag.
    const int insert = mode < 0 ? (doc && doc->m_insertMode ? 1 : 0) : mode;
    LETTER* before = cursor->Prev();
    // With the cursor on c in "abc", insert mode answers b and overtype answers c. A newline
    // before the cursor is never chosen, so a row's first letter answers itself.
    if (before && before->GetCode() != 10 && (insert || LETTER::IsBreakAfter(cursor)))
        return before;
    return cursor;
}

// Tests the nodes from the first to the last, both included, for one whose selection state equals
// value; 0 looks for an unselected node. If the walk never meets the last node, it runs to the end
// of the tree walk.
BOOL KGEN_DOC::AnyWithBit(KNODE* from, KNODE* to, int value) {
    for (KNODE* n = from; n; n = n->Step('n', FALSE)) {
        if (auto* node = dynamic_cast<DNODE*>(n); node && (node->IsSelected() ? 1 : 0) == (value ? 1 : 0))
            return TRUE;
        if (n == to)
            break;
    }
    return FALSE;
}
