// SAVED_LAYERS_CHECKPOINT_ITEM: an undo record holding a whole stored copy of a title's layers,
// made before a change that rebuilds them all (clearing a graphic). Undo reads the copy back but
// keeps the background the title has now.
#pragma once
#include "lang/CHECKPOINT.h"
#include "lang/MEMFILE.h"

class KGEN_DOC;

class SAVED_LAYERS_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(SAVED_LAYERS_CHECKPOINT_ITEM)
    DECLARE_KCLASS(SAVED_LAYERS_CHECKPOINT_ITEM)
public:
    SAVED_LAYERS_CHECKPOINT_ITEM();
    void Serialize(CArchive& ar) override;
    void Undo() override;
    void Capture() override;
    // Stores the document again, without node glyphs.
    void Rewrite(KGEN_DOC* doc);

    MEMFILE m_data{10000};
};

// Records a whole copy of the document's layers, once per step and document.
void CheckpointLayers(KGEN_DOC* doc);
