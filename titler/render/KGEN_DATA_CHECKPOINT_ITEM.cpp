/*
 * Keeps a title's insert mode and scroll directions so that an undo step can put them back.
 * SetInsertMode calls record_kgen_data before it changes anything; that makes an item, fills it
 * from the current document and records it, and Undo later hands the values to the document's
 * setters.
 */
#include "render/KGEN_DATA_CHECKPOINT_ITEM.h"

#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KClass.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"

IMPLEMENT_SERIAL(KGEN_DATA_CHECKPOINT_ITEM, CHECKPOINT_ITEM, 1)
IMPLEMENT_KCLASS(KGEN_DATA_CHECKPOINT_ITEM, "ck14")

KGEN_DATA_CHECKPOINT_ITEM::KGEN_DATA_CHECKPOINT_ITEM()
    : CHECKPOINT_ITEM(KCLASS_RECORD(KGEN_DATA_CHECKPOINT_ITEM)) {}

void KGEN_DATA_CHECKPOINT_ITEM::Serialize(CArchive& ar) {
    CHECKPOINT_ITEM::Serialize(ar);
    if (ar.IsStoring())
        ar << m_insertMode << m_crawl << m_roll;
    else
        ar >> m_insertMode >> m_crawl >> m_roll;
}

void KGEN_DATA_CHECKPOINT_ITEM::Fill(const KGEN_DOC* doc) {
    if (!doc)
        return;
    m_insertMode = doc->m_insertMode ? 1 : 0;
    m_crawl = doc->IsHorizontalScroll() ? 1 : 0;
    m_roll = doc->IsVerticalScroll() ? 1 : 0;
}

void KGEN_DATA_CHECKPOINT_ITEM::Undo() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return;
    doc->SetInsertMode(m_insertMode);
    doc->SetHorizontalScroll(m_crawl);
    doc->SetVerticalScroll(m_roll);
}

void record_kgen_data() {
    if (!checkpoint_recording())
        return;
    KPTR<KGEN_DATA_CHECKPOINT_ITEM> item(new KGEN_DATA_CHECKPOINT_ITEM);
    item->Fill(GetCurrentKgenDoc());
    item->Record();
}

void KGEN_DOC::SetInsertMode(int mode) {
    // Recorded before the assignment, since the item copies the values as they stand; afterwards
    // it would hold the new mode.
    record_kgen_data();
    m_insertMode = mode;
    if (FIELD* field = GetCurrentField(FALSE))
        field->ClearMarkers();
    SetRedrawLevel(1);
}
