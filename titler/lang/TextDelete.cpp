/*
 * Deletes text from the current title, either one letter at the cursor, the one before it, or
 * everything in a scope. Single letters go through delete_text_node, which treats row ends and
 * spacers specially; scopes detach their nodes directly. Letters are checkpointed before they are
 * altered in place, so that undo gets their old state.
 */
#include "lang/TextDelete.h"

#include <algorithm>

#include "lang/KBindings.h"
#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"

namespace {

const unsigned kDeleteRowEnd = 10;
const unsigned kDeleteSpacer = 11;

// Detached as any node leaves a title: saved for undo with save mode 1.
void DetachDeletedLetter(LETTER* letter) { letter->Detach(); }

// The spacer at the cursor gives up one line of its width.
void ShrinkSpacerByALine(FIELD* field, LETTER* letter) {
    const WRECT box = field->GetBoxRect();
    const BOOL vertical = field->IsVertical();
    const double width = vertical ? box.bottom + letter->m_ty - letter->m_y : box.left + letter->m_tx - letter->m_x;
    const double line = FONT::GetLineAdvance(letter->GetFont());
    const double advance = field->GetRowAdvance();
    // The remaining width never falls below the row advance. With a line of 40, an advance of 10
    // and a width of 90, 50 is left: more than half a line, so the spacer stays, but not more than
    // 10 + 40, so the cursor moves on to the next letter.
    const double left = std::max(width - line, advance);
    if (left <= line / 2) {
        DetachDeletedLetter(letter);
        return;
    }
    letter->Checkpoint();
    if (vertical)
        letter->m_ty = letter->m_y - box.bottom + left;
    else
        letter->m_tx = letter->m_x - box.left + left;
    letter->Changed();
    if (left <= advance + line)
        if (LETTER* next = letter->Next())
            next->SetCursor(FALSE);
}

void DeleteLetterBeforeCursor(KGEN_DOC* doc) {
    FIELD* field = doc->GetCurrentField(4);
    LETTER* cursor = field ? field->LtrCursor(TRUE) : nullptr;
    if (!cursor)
        return;
    if (field->GetRowAdvance() != 0.0 && cursor->GetCode() == kDeleteRowEnd) {
        // In a field with a row advance, backspacing from a row end only moves the cursor; no
        // letter is deleted.
        doc->CursorLeft();
    } else if (field->GetRowAdvance() != 0.0 && cursor->GetCode() == kDeleteSpacer) {
        doc->CursorLeft();
        // The cursor is read again because CursorLeft may have put it on another letter.
        if (LETTER* now = field->LtrCursor(TRUE))
            delete_text_node(doc, now);
    } else if (LETTER* previous = cursor->Prev()) {
        delete_text_node(doc, previous);
    }
}

int cmd_text_delete_wrapper(KVAL* a, int) {
    cmd_text_delete(kval_int(&a[0]));
    return 0;
}

const K_BINDING kTextDeleteBindings[] = {
    {"text_delete", cmd_text_delete_wrapper, reinterpret_cast<const void*>(&cmd_text_delete), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void delete_text_node(KGEN_DOC*, LETTER* letter) {
    FIELD* field = letter->GetField();
    if (!field) {
        DetachDeletedLetter(letter);
        return;
    }
    // The row end and spacer cases below depend on whether this letter holds the cursor, so that
    // is settled before anything changes.
    const BOOL isCursor = field->GetCursor() == letter;
    if (letter->GetCode() == kDeleteRowEnd) {
        LETTER* next = letter->Next();
        if (!next)
            return;  // the field's last row end stays
        if (!isCursor || field->GetRowAdvance() == 0.0) {
            DetachDeletedLetter(letter);
            return;
        }
        // The row end keeps the space up to where the cursor floats.
        letter->Checkpoint();
        letter->SetCharCode(kDeleteSpacer);
        // With the cursor's edge at 300 and the box starting at 50, the spacer gets 250.
        letter->m_tx = field->m_cursorRect[2] - field->GetBoxRect().left;
        letter->Changed();
        next->SetCursor(FALSE);
        return;
    }
    if (letter->GetCode() == kDeleteSpacer && isCursor) {
        ShrinkSpacerByALine(field, letter);
        return;
    }
    DetachDeletedLetter(letter);
}

void delete_previous_letter(KGEN_DOC* document) {
    if (document)
        DeleteLetterBeforeCursor(document);
}

// The document must not be null; cmd_text_delete checks that before calling.
void text_delete(KGEN_DOC* doc, int what) {
    // Asked before deleting, because the current object may be among the nodes detached.
    const BOOL wasLetter = dynamic_cast<LETTER*>(doc->GetCurrentObject()) != nullptr;
    if (what == TEXT_DELETE_LETTER) {
        FIELD* field = doc->GetCurrentField(4);
        if (LETTER* cursor = field ? field->LtrCursor(TRUE) : nullptr)
            delete_text_node(doc, cursor);
    } else if (what == TEXT_DELETE_PREVIOUS) {
        DeleteLetterBeforeCursor(doc);
    } else {
        doc->ForEachInScope(what, [what](DNODE* node) {
            auto* letter = dynamic_cast<LETTER*>(node);
            // The rest of a row ends at its row end, which stays.
            if (what == TEXT_DELETE_ROWEND && letter && letter->Is(LF_RUN_END))
                return;
            node->Detach();
        });
    }
    if (wasLetter && doc->GetCurrentField(FALSE))
        GetCursorLetter(doc);
    if (doc->HasSelection())
        doc->RecountSelected();
    // The title counts as modified even if nothing was found to delete.
    static_cast<TARSO_DOC*>(doc)->SetModified(TRUE);
}

void cmd_text_delete(int what) {
    if (KGEN_DOC* doc = GetCurrentKgenDoc())
        text_delete(doc, what);
}

void register_text_delete_command() { k_plug_commands(kTextDeleteBindings); }
