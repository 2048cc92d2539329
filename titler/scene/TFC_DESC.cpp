/*
 * Stores an index entry as a 16-bit code followed by a 32-bit offset, and lets the offset be
 * overwritten in place once the character's position is known.
 */
#include "scene/TFC_DESC.h"

#include "app/TarsoSerializeSchema.h"
#include "lang/KClass.h"

IMPLEMENT_SERIAL(TFC_DESC, KOBJ, 1)
IMPLEMENT_KCLASS(TFC_DESC, "tfcd")

TFC_DESC::TFC_DESC() : KOBJ(KCLASS_RECORD(TFC_DESC)) {}

TFC_DESC::TFC_DESC(unsigned code)
    : KOBJ(KCLASS_RECORD(TFC_DESC)), m_code(static_cast<uint16_t>(code)) {}

void TFC_DESC::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar << static_cast<int16_t>(m_code);
        // The archive buffers its output, so without the flush the file's position would lag
        // behind the place where the offset lands.
        ar.Flush();
        m_offsetPosition = static_cast<int32_t>(ar.GetFile()->GetPosition());
        ar << m_offset;
    } else {
        int16_t code;
        ar >> code >> m_offset;
        m_code = static_cast<uint16_t>(code);
    }
}

void TFC_DESC::PatchOffset(CFile* file) const {
    file->Seek(m_offsetPosition, CFile::begin);
    const int32_t offset = m_offset;
    file->Write(&offset, sizeof offset);
}
