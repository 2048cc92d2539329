/*
 * Keeps a first-in, first-out queue of bytes in a fixed block, either its own or one supplied by
 * the caller. Put advances the write pointer and Get the read pointer, each wrapping from the last
 * byte to the start. Equal pointers mean an empty queue, so one place always stays unused and a
 * block of 8 holds 7 bytes. The word and block routines are built on these two.
 */
#include "lang/RING_BUFFER.h"

#include <cstddef>

RING_BUFFER::RING_BUFFER()
    : m_write(nullptr), m_read(nullptr), m_start(nullptr), m_last(nullptr), m_owned(false) {}

RING_BUFFER::RING_BUFFER(int size, uint8_t* buffer) : RING_BUFFER() { SetBuffer(size, buffer); }

// A block supplied by the caller is never deleted here, so it must outlive its use by the ring.
RING_BUFFER::~RING_BUFFER() {
    if (m_owned)
        delete[] m_start;
}

void RING_BUFFER::SetBuffer(int size, uint8_t* buffer) {
    if (m_owned)
        delete[] m_start;
    m_owned = false;
    m_start = m_last = m_read = m_write = nullptr;
    if (size <= 0)
        return;
    if (buffer) {
        m_start = buffer;
    } else {
        m_start = new uint8_t[static_cast<std::size_t>(size)];
        m_owned = true;
    }
    // Points at the last byte itself, not past it; the wrap tests rely on that.
    m_last = m_start + size - 1;
    m_read = m_write = m_start;
}

int RING_BUFFER::GetSize() const { return m_start ? static_cast<int>(m_last - m_start) + 1 : 0; }

int RING_BUFFER::BytesUsed() const {
    if (!m_start)
        return 0;
    // With size 8, read at 6 and write at 2 the difference is -4, and adding 8 gives 4 bytes used.
    int used = static_cast<int>(m_write - m_read);
    if (m_write < m_read)
        used += GetSize();
    return used;
}

int RING_BUFFER::BytesFree() const {
    if (!m_start)
        return 0;
    if (m_write < m_read)
        return static_cast<int>(m_read - m_write) - 1;
    return GetSize() - BytesUsed() - 1;
}

bool RING_BUFFER::Put(uint8_t byte) {
    if (BytesFree() < 1)
        return false;
    *m_write = byte;
    m_write = m_write == m_last ? m_start : m_write + 1;
    return true;
}

bool RING_BUFFER::PutWord(uint16_t word) {
    // Checking for both bytes first means a word is never stored by half.
    if (BytesFree() < 2)
        return false;
    Put(static_cast<uint8_t>(word & 0xFF));
    Put(static_cast<uint8_t>(word >> 8));
    return true;
}

bool RING_BUFFER::PutBytes(const uint8_t* data, int n) {
    if (n < 0 || BytesFree() < n)
        return false;
    for (int i = 0; i < n; i++)
        Put(data[i]);
    return true;
}

int RING_BUFFER::Get() {
    if (BytesUsed() < 1)
        return -1;
    uint8_t byte = *m_read;
    m_read = m_read == m_last ? m_start : m_read + 1;
    return byte;
}

int RING_BUFFER::GetWord() {
    // A single waiting byte stays in the queue; -1 cannot be mistaken for a word, which is 0 to
    // 65535.
    if (BytesUsed() < 2)
        return -1;
    int low = Get();
    int high = Get();
    return low + 256 * high;
}

// Stops early when the queue runs empty and answers the number of bytes delivered.
int RING_BUFFER::GetBytes(uint8_t* buffer, int n) {
    int count = 0;
    while (count < n && BytesUsed() > 0)
        buffer[count++] = static_cast<uint8_t>(Get());
    return count;
}

void RING_BUFFER::Clear() { m_read = m_write = m_start; }

// Drops the unread bytes by moving only the read pointer, whereas Clear sends both pointers back
// to the start.
int RING_BUFFER::Discard() {
    m_read = m_write;
    return 1;
}
