// LETTER_STYLE_CHECKPOINT_ITEM: the undo record of the style document's saved style: the saved
// font and look as stored bytes, made before a command changes them; undo reads them back.
#pragma once
#include "lang/CHECKPOINT.h"
#include "lang/MEMFILE.h"

class STYLE_DOC;

class LETTER_STYLE_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(LETTER_STYLE_CHECKPOINT_ITEM)
    DECLARE_KCLASS(LETTER_STYLE_CHECKPOINT_ITEM)
public:
    LETTER_STYLE_CHECKPOINT_ITEM();
    // The item in the undo files: the length of data, then its bytes.
    void Serialize(CArchive& ar) override;
    void Undo() override;
    void Capture() override;
    // Stores the document's saved font and then its saved look into data.
    void Fill(STYLE_DOC* doc);

    MEMFILE m_data{10000};
};

// Records the style document's saved style into the open undo step; nothing when undo does not
// record.
void CheckpointLetterStyles(STYLE_DOC* doc);
