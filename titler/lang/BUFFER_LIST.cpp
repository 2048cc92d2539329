/*
 * Keeps malloc'ed blocks in a pointer list, each block holding its own length in a header in front
 * of its bytes. The list nodes point at the headers, while callers get pointers past them through
 * DataOf. The list owns the blocks, and the iterator only borrows the list, which must outlive it.
 */
#include "lang/BUFFER_LIST.h"

#include <cstdlib>
#include <cstring>

namespace {
struct alignas(8) BufferHeader {
    int32_t length;
};
// The length takes 4 bytes, but the alignment pads the header to 8. A buffer of 10 bytes is thus
// an 18-byte block whose data begins at offset 8.
constexpr size_t kHeader = sizeof(BufferHeader) < 8 ? 8 : sizeof(BufferHeader);

void* NewBuffer(int length) {
    if (length < 0)
        length = 0;
    void* buffer = std::malloc(kHeader + static_cast<size_t>(length));
    if (!buffer)
        AfxThrowMemoryException();
    static_cast<BufferHeader*>(buffer)->length = length;
    return buffer;
}
}  // namespace

BYTE* BUFFER_LIST::DataOf(void* buffer) { return static_cast<BYTE*>(buffer) + kHeader; }

int BUFFER_LIST::LengthOf(const void* buffer) {
    return static_cast<const BufferHeader*>(buffer)->length;
}

BUFFER_LIST::BUFFER_LIST() : CPtrList(10) {}

// The base class frees only its nodes, so the blocks are freed here.
BUFFER_LIST::~BUFFER_LIST() {
    while (!IsEmpty())
        std::free(RemoveTail());
}

BYTE* BUFFER_LIST::Add(int length) {
    void* buffer = NewBuffer(length);
    AddTail(buffer);
    return DataOf(buffer);
}

void BUFFER_LIST::Append(const BUFFER_LIST& other) {
    for (POSITION pos = other.GetHeadPosition(); pos;) {
        void* source = other.GetNext(pos);
        int length = LengthOf(source);
        std::memcpy(Add(length), DataOf(source), static_cast<size_t>(length));
    }
}

BYTE* BUFFER_LIST::TrimLast(int length) {
    if (IsEmpty())
        return nullptr;
    if (length <= 0)
        length = 1;
    // A reference to the pointer inside the node, so that a replacement block lands in the list.
    void*& buffer = GetTail();
    int old = LengthOf(buffer);
    if (length >= old)
        return DataOf(buffer);
    // Going from 1000 to 700 bytes moves the data and makes earlier pointers to it invalid; going
    // from 1000 to 800 only changes the stored length.
    if (old - length > 256) {
        void* exact = NewBuffer(length);
        std::memcpy(DataOf(exact), DataOf(buffer), static_cast<size_t>(length));
        std::free(buffer);
        buffer = exact;
    }
    static_cast<BufferHeader*>(buffer)->length = length;
    return DataOf(buffer);
}

int64_t BUFFER_LIST::GetTotalLength() const {
    int64_t total = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        total += LengthOf(GetNext(pos));
    return total;
}

BYTE* BUFFER_LIST::GetLastData() const {
    return IsEmpty() ? nullptr : DataOf(GetTail());
}

int BUFFER_LIST::GetLastLength() const { return IsEmpty() ? 0 : LengthOf(GetTail()); }

BYTE* BUFFER_LIST::GetFirstData() const {
    return IsEmpty() ? nullptr : DataOf(GetHead());
}

BUFFER_LIST_ITERATOR::BUFFER_LIST_ITERATOR(const BUFFER_LIST& list)
    : m_list(&list), m_position(list.GetHeadPosition()) {}

BYTE* BUFFER_LIST_ITERATOR::Next(int* length) {
    if (!m_position)
        return nullptr;
    void* buffer = m_list->GetNext(m_position);
    if (length)
        *length = BUFFER_LIST::LengthOf(buffer);
    return BUFFER_LIST::DataOf(buffer);
}
