/*
 * Keeps the register image of the video decoder in step with standard, format and sync. The
 * constructor loads a whole table; SetFormat and SetSync then change single bits of it. They share
 * register 0x08, so each masks only its own bits.
 */
#include "Decoder.h"

IMPLEMENT_SERIAL(Decoder, KestorDevice, 0x80000001)

namespace {

// Registers 0x02..0x12.
constexpr DWORD kNtsc[] = {0xC3, 0x10, 0x00, 0x00, 0x80, 0xFF, 0x48, 0x1C, 0x80,
                           0x47, 0x40, 0x00, 0x83, 0x00, 0x40, 0x8C, 0x00};
constexpr DWORD kPal[] = {0xC3, 0x10, 0x00, 0x00, 0x80, 0xFF, 0x08, 0x1A, 0x80,
                          0x47, 0x40, 0x00, 0x83, 0x00, 0x40, 0x8C, 0x00};
// Checks the NTSC table for its 17 entries; kPal is not checked and must be kept at the same
// length.
static_assert(sizeof(kNtsc) / sizeof(DWORD) == Decoder::kLast - Decoder::kFirst + 1);

}  // namespace

Decoder::Decoder(int standard) {
    const DWORD* table = standard == 0 ? kNtsc : kPal;
    for (int i = 0; i <= kLast - kFirst; ++i)
        Set(kFirst + i, table[i]);
    m_standard = standard;
}

void Decoder::SetFormat(int format) {
    const int old = m_format;
    m_format = format;
    switch (format) {
    case 0:
        Set(0x09, 0x1A);
        Set(0x0E, 0x83);
        Set(0x02, (Get(0x02) & ~4u) | 3u);
        Set(0x08, Get(0x08) & ~4u);
        break;
    case 1:
        Set(0x09, 0x9A);
        Set(0x0E, 0x8B);
        Set(0x02, (Get(0x02) & ~3u) | 4u);
        Set(0x08, Get(0x08) & ~4u);
        break;
    case 2:
        Set(0x08, Get(0x08) | 4u);
        break;
    default:
        break;
    }
    // With the input off the sync means something else.
    if (old == 2 || format == 2)
        SetSync(m_sync);
}

// The requested sync is remembered while format 2 forces 1. From 0x48, format 2 gives 0x4E, and
// format 0 with sync 0 returns to 0x48.
void Decoder::SetSync(int sync) {
    m_sync = sync;
    const int effective = m_format == 2 ? 1 : sync;
    if (effective == 0 || effective == 2)
        Set(0x08, Get(0x08) & ~3u);
    else if (effective == 1)
        Set(0x08, (Get(0x08) & ~1u) | 2u);
}
