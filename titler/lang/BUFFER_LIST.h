// BUFFER_LIST: a list of byte buffers, each a 32-bit length followed by that many bytes; and its
// iterator.
#pragma once
#include <afxcoll.h>
#include <cstdint>

class BUFFER_LIST : public CPtrList {
public:
    BUFFER_LIST();  // node blocks of 10
    ~BUFFER_LIST() override;

    // Appends a buffer of that length (bytes not initialised) and answers its bytes.
    BYTE* Add(int length);
    // Appends copies of all buffers of another list, in order.
    void Append(const BUFFER_LIST& other);
    // Sets the last buffer's length (0 counts as 1); a buffer that shrinks by more than 256 bytes
    // moves to an exact allocation. Only shortens: a longer length leaves the buffer as it is.
    // Answers the bytes, null for an empty list.
    BYTE* TrimLast(int length);
    int64_t GetTotalLength() const;
    BYTE* GetLastData() const;
    int GetLastLength() const;
    BYTE* GetFirstData() const;

    // A buffer's bytes and length.
    static BYTE* DataOf(void* buffer);
    static int LengthOf(const void* buffer);
};

class BUFFER_LIST_ITERATOR {
public:
    explicit BUFFER_LIST_ITERATOR(const BUFFER_LIST& list);
    // The next buffer's bytes and length, or null at the end.
    BYTE* Next(int* length = nullptr);

private:
    const BUFFER_LIST* m_list;
    POSITION m_position;
};
