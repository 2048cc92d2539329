// TFC_DESC: an index entry of a face file: a character's code and where in the file its stored
// character begins. The offset is written before the character's place is known and patched in
// afterwards, so the entry remembers where its offset went.
#pragma once
#include <cstdint>

#include "lang/KOBJ.h"

class TFC_DESC : public KOBJ {
    DECLARE_SERIAL(TFC_DESC)
    DECLARE_KCLASS(TFC_DESC)
public:
    TFC_DESC();
    explicit TFC_DESC(unsigned code);
    void Serialize(CArchive& ar) override;
    // Writes the offset at the file position it was first written to.
    void PatchOffset(CFile* file) const;

    uint16_t m_code = 0;
    int32_t m_offset = 0;
    int32_t m_offsetPosition = 0;  // not stored
};
