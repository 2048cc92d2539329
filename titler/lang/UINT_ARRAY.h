// UINT_ARRAY: an array of 32-bit words with dynamic creation by class name. Stored as the count
// (32 bits) and the words, raw, in order.
#pragma once
#include <afxcoll.h>

class UINT_ARRAY : public CUIntArray {
    DECLARE_SERIAL(UINT_ARRAY)
public:
    UINT_ARRAY();
    ~UINT_ARRAY() override;
    // Loading checks the count against the bytes that remain; a short read is the end-of-file
    // archive exception.
    void Serialize(CArchive& ar) override;
};
