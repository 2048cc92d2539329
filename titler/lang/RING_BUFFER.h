// RING_BUFFER: a byte ring over an owned or a borrowed buffer. It holds at most size - 1 bytes:
// one byte always stays free to tell full from empty.
#pragma once
#include <cstdint>

class RING_BUFFER {
public:
    RING_BUFFER();
    // A given buffer is used as it is (not owned); else one of the size is allocated. Size 0
    // leaves no buffer.
    RING_BUFFER(int size, uint8_t* buffer);
    ~RING_BUFFER();
    void SetBuffer(int size, uint8_t* buffer);

    int GetSize() const;
    bool Put(uint8_t byte);
    // Low byte first; needs 2 free bytes.
    bool PutWord(uint16_t word);
    // All n bytes or none.
    bool PutBytes(const uint8_t* data, int n);
    // The byte (0-255), or -1 when empty.
    int Get();
    // Low + 256 x high, or -1 (nothing read) when fewer than 2 bytes are held.
    int GetWord();
    // Up to n bytes; answers how many.
    int GetBytes(uint8_t* buffer, int n);
    int BytesUsed() const;
    int BytesFree() const;
    void Clear();
    int Discard();

    RING_BUFFER(const RING_BUFFER&) = delete;
    RING_BUFFER& operator=(const RING_BUFFER&) = delete;

private:
    uint8_t* m_write;
    uint8_t* m_read;
    uint8_t* m_start;
    uint8_t* m_last;
    bool m_owned;
};
