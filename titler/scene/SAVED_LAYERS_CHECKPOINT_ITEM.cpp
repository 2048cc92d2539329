/*
 * Saves a title's layers in a memory file for undo. CheckpointLayers decides whether a copy is
 * needed, Rewrite fills it and Undo loads it into the current document. Both steps work round the
 * background mode, which has to come out as it went in.
 */
#include "scene/SAVED_LAYERS_CHECKPOINT_ITEM.h"

#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KClass.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"

IMPLEMENT_SERIAL(SAVED_LAYERS_CHECKPOINT_ITEM, CHECKPOINT_ITEM, 1)
IMPLEMENT_KCLASS(SAVED_LAYERS_CHECKPOINT_ITEM, "ck17")

SAVED_LAYERS_CHECKPOINT_ITEM::SAVED_LAYERS_CHECKPOINT_ITEM()
    : CHECKPOINT_ITEM(KCLASS_RECORD(SAVED_LAYERS_CHECKPOINT_ITEM)) {}

void SAVED_LAYERS_CHECKPOINT_ITEM::Serialize(CArchive& ar) { memfile_serialize(m_data, ar); }

void SAVED_LAYERS_CHECKPOINT_ITEM::Capture() { m_data.Compact(); }

void SAVED_LAYERS_CHECKPOINT_ITEM::Rewrite(KGEN_DOC* doc) {
    if (!doc)
        return;
    // Background mode 1 leaves the node glyphs out of the copy.
    const int mode = doc->m_backgroundMode;
    doc->m_backgroundMode = 1;
    // Drop any earlier copy first, or a shorter new one would leave old bytes at the end.
    m_data.SetLength(0);
    doc->WriteArchive(&m_data);
    doc->m_backgroundMode = mode;
}

void SAVED_LAYERS_CHECKPOINT_ITEM::Undo() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return;
    // Held here because loading may replace the document's own reference; shader and mode are put
    // back after the load.
    KPTR<SHADER> background = doc->GetBackgroundShader();
    const int mode = doc->m_backgroundMode;
    m_data.SeekToBegin();
    ARCHIVE ar(doc, &m_data, CArchive::load, 512);
    doc->Serialize(ar);
    doc->UpdateTitle();
    ar.Close();
    KGEN_DOC::SetBackgroundShader(doc, background, mode);
    doc->SetRedrawLevel(3);
}

void CheckpointLayers(KGEN_DOC* doc) {
    // The order matters: the document is marked as saved only when recording is on and there is a
    // document, so a call that records nothing does not use up the step's one copy.
    if (!checkpoint_recording() || !doc || checkpoint_mark_doc_saved(doc))
        return;
    record_doc_modified(doc);
    KPTR<SAVED_LAYERS_CHECKPOINT_ITEM> item(new SAVED_LAYERS_CHECKPOINT_ITEM);
    item->Rewrite(doc);
    item->Record();
}
