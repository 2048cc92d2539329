// TEMP_TABLE: a local table of tracked temporary blocks (100 slots), freed together when the table
// goes; blocks it frees also leave the global table.
#pragma once
#include <cstdint>

class TEMP_TABLE {
public:
    TEMP_TABLE();
    ~TEMP_TABLE();

    // Records the block once; the 101st is the internal error "too many temp allocations".
    void Add(void* block);
    bool Contains(const void* block) const;
    // Forgets the block without freeing it.
    void Remove(const void* block);
    void FreeAll();
    int Count() const { return m_used; }

    TEMP_TABLE(const TEMP_TABLE&) = delete;
    TEMP_TABLE& operator=(const TEMP_TABLE&) = delete;

private:
    void* m_slots[100];
    int m_used;
};
