// KGEN_DATA_CHECKPOINT_ITEM: the undo record of what a title holds outside its nodes: the insert
// mode and whether it crawls and rolls. The values are taken when the item is made.
#pragma once
#include <cstdint>

#include "lang/CHECKPOINT.h"

class KGEN_DOC;

class KGEN_DATA_CHECKPOINT_ITEM : public CHECKPOINT_ITEM {
    DECLARE_SERIAL(KGEN_DATA_CHECKPOINT_ITEM)
    DECLARE_KCLASS(KGEN_DATA_CHECKPOINT_ITEM)
public:
    KGEN_DATA_CHECKPOINT_ITEM();
    // The three values as int32 in field order.
    void Serialize(CArchive& ar) override;
    // Puts the values back on the current graphic document.
    void Undo() override;
    // Nothing: the values were taken when the item was made.
    void Capture() override {}
    void Fill(const KGEN_DOC* doc);

    int32_t m_insertMode = 0;
    int32_t m_crawl = 0;
    int32_t m_roll = 0;
};

// Records the current graphic document's insert mode and roll flags into the open undo step;
// nothing when undo does not record.
void record_kgen_data();
