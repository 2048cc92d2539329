// Stored forms in the tests: an object written through a plain memory archive and read back into a
// new object of its class, with the schema word it was written with.
#pragma once
#include <afx.h>

#include <utility>

#include "lang/KPTR.h"

template <class T>
std::pair<int, KPTR<T>> SchemaRoundTrip(T* object) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object->Serialize(ar);
    }
    file.SeekToBegin();
    WORD schema = 0;
    file.Read(&schema, 2);
    file.SeekToBegin();
    KPTR<T> back = new T;
    CArchive ar(&file, CArchive::load);
    back->Serialize(ar);
    return {int(schema), back};
}
