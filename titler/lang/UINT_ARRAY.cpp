/*
 * Saves and loads an array of 32-bit words, sizing it only after the archive is known to hold
 * them.
 */
#include "lang/UINT_ARRAY.h"

IMPLEMENT_SERIAL(UINT_ARRAY, CUIntArray, 1)

UINT_ARRAY::UINT_ARRAY() {}

UINT_ARRAY::~UINT_ARRAY() {}

void UINT_ARRAY::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<unsigned int>(GetSize());
        if (GetSize())
            ar.Write(GetData(), static_cast<UINT>(GetSize()) * 4);
        return;
    }
    unsigned int count = 0;
    ar >> count;
    // The product is taken in 64 bits: in 32 bits a count of 0x40000000 would wrap to 0 and pass.
    ar.EnsureRemaining(static_cast<ULONGLONG>(count) * 4);
    SetSize(static_cast<INT_PTR>(count));
    if (count && ar.Read(GetData(), count * 4) != count * 4)
        AfxThrowArchiveException(CArchiveException::endOfFile);
}
