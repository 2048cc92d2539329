// A command row of the K command tables: the command's name, its argument wrapper and C routine,
// its parameter rows, flags, undo label and subject bits. The tables, the registry and the lookups
// come with the command tables.
#pragma once
#include <cstdint>

class KCOMMAND;
class KVAL;
struct PARAM_DESC;

// Unpacks the argument values of a call and runs the routine. The values come one per parameter
// in parameter order; the list parameter takes listCount consecutive values, so the parameters
// after it stand listCount - 1 places further on. The first value is also the result slot.
typedef int (*CMD_WRAPPER)(KVAL* arguments, int listCount);
// The body of a command without parameters and without wrapper, called as it is.
typedef int (*CMD_DIRECT)();

// Command flags.
#define CMD_RESULT_MASK 0x0007
#define CMD_HIDDEN 0x0010
#define CMD_UNDOABLE 0x0020
#define CMD_DEFINED_FLAG 0x0040
#define CMD_UNDO_COMMAND 0x0080
#define CMD_COMPILE_TIME 0x0100
#define CMD_RUNS_THROUGH 0x0200
#define CMD_KEEPS_RESULT 0x0400
#define CMD_NO_ECHO 0x0800
#define CMD_KEYWORD_LIST 0x1000

struct CMD_DESC {
    const char* name;
    const char* help;
    CMD_WRAPPER wrapper;
    const void* routine;  // the command's body
    const PARAM_DESC* parameters;
    uint16_t flags;
    uint32_t undoNameId;
    uint32_t category;
    uint8_t list;              // the command list that holds the command
    uint8_t definitionScope;
    KCOMMAND* command;         // made for the row by the registry
    // A row without wrapper calls this (its routine is the same function, kept as the row's
    // identity); a routine of another type is never called through it.
    CMD_DIRECT direct;
};
