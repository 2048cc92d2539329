// A row of the system-variable table: how a variable written with a leading '@' is read and set.
// The table itself and its lookups come with the system variables; what is here is the row and
// the 32-bit reference that values and owner words hold.
#pragma once
#include <cstdint>

class KVAL;
struct SYSVAR_DESC;
struct CHOICE_DESC;

// getter (value, row) reads; setter (value, row) answers non-zero when it accepts the value.
typedef int (*SYSVAR_ROUTINE)(KVAL* value, SYSVAR_DESC* row);

#define SYSVAR_TYPE_MASK 0x0007
#define SYSVAR_GETTER 0x0100       // read through the getter
#define SYSVAR_NO_OWNER 0x0400     // reading does not make the variable the owner of its object
#define SYSVAR_SETTINGS 0x0800     // a settings object, left alone when held objects are released
#define SYSVAR_CHOICE_INT 0x1000
#define SYSVAR_INDEXED 0x4000

struct SYSVAR_DESC {
    const char* name;           // without '@'
    const char* description;
    uint16_t flags;
    void* storage;              // the value when there is no getter
    SYSVAR_ROUTINE getter;
    SYSVAR_ROUTINE setter;      // null: cannot be assigned
    SYSVAR_ROUTINE defaultRoutine;
    uint32_t classTag;
    const CHOICE_DESC* choices;
    uint32_t category;
    uint16_t lowestIndex;
    uint16_t highestIndex;
    uint16_t currentIndex;      // 0xFFFF: all indexes
};

// The table the references number: its rows and their count (none until the system variables are
// installed).
extern SYSVAR_DESC* sysvar_table_rows;
extern int sysvar_table_size;

// Bit 0 set, the row's position in bits 1 to 15, its current subscript in bits 16 to 31. A row
// outside the table gets position 0x7FFF, which decodes to none.
uint32_t sysvar_ref(const SYSVAR_DESC* row);
// The row of a reference (its current index set to the subscript), or null.
SYSVAR_DESC* sysvar_from_ref(uint32_t reference);
