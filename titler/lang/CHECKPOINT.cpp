#include "lang/CHECKPOINT.h"

#include "lang/KPTR.h"
#include "lang/UNDOER.h"

IMPLEMENT_SERIAL(CHECKPOINT_ITEM, KOBJ, 1)
IMPLEMENT_KCLASS(CHECKPOINT_ITEM, "ckp0")
IMPLEMENT_SERIAL(CHECKPOINT, KOBJ, 1)
IMPLEMENT_KCLASS(CHECKPOINT, "ckpt")

CHECKPOINT_ITEM::CHECKPOINT_ITEM() : KOBJ(KCLASS_RECORD(CHECKPOINT_ITEM)) {}

CHECKPOINT_ITEM::CHECKPOINT_ITEM(const KCLASS_REC* record) : KOBJ(record) {}

void CHECKPOINT_ITEM::Serialize(CArchive&) {}

void CHECKPOINT_ITEM::Undo() {}

void CHECKPOINT_ITEM::Capture() {}

void CHECKPOINT_ITEM::Record() {
    KPTR<CHECKPOINT_ITEM> hold(this);
    Capture();
    if (UNDOER* undoer = get_undoer())
        undoer->AddItem(this);
}

CHECKPOINT::CHECKPOINT() : KOBJ(KCLASS_RECORD(CHECKPOINT)), m_group(0), m_second(0) {}

CHECKPOINT::CHECKPOINT(const KCLASS_REC* record) : KOBJ(record), m_group(0), m_second(0) {}

void CHECKPOINT::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_name << m_label << m_group << m_second;
        m_items.Serialize(ar);
        return;
    }
    ar >> m_name >> m_label >> m_group >> m_second;
    // On a failed load the list lets go of its members, but every member (and the step, which a
    // member may be by a back reference) floats again first: other loads of the same archive may
    // still refer to them, and no cycle outlives the load. They go with the floating objects.
    auto drop = [this] {
        for (POSITION p = m_items.GetHeadPosition(); p;)
            KOBJ::AddToReferenceList(m_items.GetNext(p));
        KOBJ::AddToReferenceList(this);
        m_items.RemoveAll();
    };
    try {
        m_items.Serialize(ar);
    } catch (...) {
        drop();
        throw;
    }
    for (POSITION p = m_items.GetHeadPosition(); p;) {
        if (!dynamic_cast<CHECKPOINT_ITEM*>(m_items.GetNext(p))) {
            drop();
            KOBJ::ReportBadInput(this);
        }
    }
}

void CHECKPOINT::AddItem(CHECKPOINT_ITEM* item) {
    if (item)
        m_items.AddHead(item);
}

void CHECKPOINT::Undo() {
    for (POSITION p = m_items.GetHeadPosition(); p;) {
        KPTR<CHECKPOINT_ITEM> item(dynamic_cast<CHECKPOINT_ITEM*>(m_items.GetNext(p)));
        if (item)
            item->Undo();
    }
}

int CHECKPOINT::MarkModifiedRecorded(const void* document) {
    return m_modifiedRecorded.insert(document).second ? 0 : 1;
}

int CHECKPOINT::MarkDocSaved(const void* document) {
    return m_docsSaved.insert(document).second ? 0 : 1;
}

bool checkpoint_recording() {
    UNDOER* undoer = get_undoer();
    return undoer && undoer->IsRecording();
}

int checkpoint_mark_modified_recorded(const void* document) {
    UNDOER* undoer = get_undoer();
    return undoer ? undoer->MarkModifiedRecorded(document) : 1;
}

int checkpoint_mark_doc_saved(const void* document) {
    UNDOER* undoer = get_undoer();
    return undoer ? undoer->MarkDocSaved(document) : 1;
}
