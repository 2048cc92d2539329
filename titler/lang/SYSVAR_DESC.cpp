/*
 * Packs a table row and its subscript into a 32-bit reference and unpacks it again; decoding
 * writes the subscript into the shared row, so a later decode of the same row replaces it.
 */
#include "lang/SYSVAR_DESC.h"

SYSVAR_DESC* sysvar_table_rows = nullptr;
int sysvar_table_size = 0;

uint32_t sysvar_ref(const SYSVAR_DESC* row) {
    uint32_t position = 0x7FFF;
    if (row && sysvar_table_rows && row >= sysvar_table_rows &&
        row < sysvar_table_rows + sysvar_table_size)
        position = static_cast<uint32_t>(row - sysvar_table_rows);
    uint32_t subscript = row ? row->currentIndex : 0;
    // Position 3 with subscript 2 gives 1 | 6 | 0x20000 = 0x20007.
    return 1u | (position << 1) | (subscript << 16);
}

SYSVAR_DESC* sysvar_from_ref(uint32_t reference) {
    if (!(reference & 1))
        return nullptr;
    int position = static_cast<int>((reference >> 1) & 0x7FFF);
    if (!sysvar_table_rows || position >= sysvar_table_size)
        return nullptr;
    SYSVAR_DESC* row = &sysvar_table_rows[position];
    row->currentIndex = static_cast<uint16_t>(reference >> 16);
    return row;
}
