/*
 * Saves the style document's font and look as bytes in a memory file and puts them back on undo.
 * CheckpointLetterStyles builds an item, fills it and records it, and must run before the style
 * changes. Fill and Undo share one byte order, font first and then look, so a change to one needs
 * the same change in the other.
 */
#include "scene/LETTER_STYLE_CHECKPOINT_ITEM.h"

#include "app/STYLE_DOC.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KClass.h"
#include "scene/FONT.h"

IMPLEMENT_SERIAL(LETTER_STYLE_CHECKPOINT_ITEM, CHECKPOINT_ITEM, 1)
IMPLEMENT_KCLASS(LETTER_STYLE_CHECKPOINT_ITEM, "ckp9")

LETTER_STYLE_CHECKPOINT_ITEM::LETTER_STYLE_CHECKPOINT_ITEM()
    : CHECKPOINT_ITEM(KCLASS_RECORD(LETTER_STYLE_CHECKPOINT_ITEM)) {}

void LETTER_STYLE_CHECKPOINT_ITEM::Serialize(CArchive& ar) { memfile_serialize(m_data, ar); }

void LETTER_STYLE_CHECKPOINT_ITEM::Capture() { m_data.Compact(); }

void LETTER_STYLE_CHECKPOINT_ITEM::Fill(STYLE_DOC* doc) {
    m_data.SetLength(0);
    m_data.SeekToBegin();
    if (!doc)
        return;
    KPTR<FONT> font(doc->GetSavedFont());
    KPTR<LOOK> look(doc->GetSavedLook());
    ARCHIVE ar(doc, &m_data, CArchive::store, 4096);
    font.Serialize(ar);
    look.Serialize(ar);
    // Close flushes the archive's buffer; m_data is complete only after it.
    ar.Close();
}

void LETTER_STYLE_CHECKPOINT_ITEM::Undo() {
    STYLE_DOC* doc = GetStyleDoc();
    if (!doc)
        return;
    KPTR<FONT> font;
    KPTR<LOOK> look;
    // An empty record, as Fill leaves for a null document, restores a null font and look.
    if (m_data.GetLength() > 0) {
        m_data.SeekToBegin();
        ARCHIVE ar(doc, &m_data, CArchive::load, 4096);
        font.Serialize(ar);
        look.Serialize(ar);
        ar.Close();
    }
    doc->SetSavedFont(font);
    doc->SetSavedLook(look);
}

void CheckpointLetterStyles(STYLE_DOC* doc) {
    if (!checkpoint_recording())
        return;
    KPTR<LETTER_STYLE_CHECKPOINT_ITEM> item(new LETTER_STYLE_CHECKPOINT_ITEM);
    item->Fill(doc);
    item->Record();
}
