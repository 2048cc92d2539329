// A parameter row of a command: keyword, flags (the type in the low three bits), validator,
// choices, default and class tag. The binding of values to parameters comes with the language.
#pragma once
#include <cstdint>

class KPARAM;
class KVAL;
struct CHOICE_DESC;

typedef int (*PARAM_ROUTINE)(KVAL* value, KPARAM* parameter);

// Parameter flags.
#define PARAM_TYPE_MASK 0x00000007  // 0 INT, 1 DOUBLE, 2 STRING, 3 choice, 4 OBJ, 5 any, 6 name text
#define PARAM_NOT_SAVED 0x00000010
#define PARAM_SCREEN_UNITS 0x00000020
#define PARAM_ALWAYS_WRITTEN 0x00000040
#define PARAM_LAST 0x00000100
#define PARAM_LIST 0x00000200
#define PARAM_SWITCH 0x00000400
#define PARAM_LITERAL_DEFAULT 0x00000800
#define PARAM_NAMED_DEFAULT 0x00001000
#define PARAM_UNCHECKED 0x00002000
#define PARAM_CURRENT_DEFAULT 0x00004000
#define PARAM_NO_LEARN 0x10000000
#define PARAM_OPTIONAL 0x20000000
#define PARAM_ARRAY 0x40000000

struct PARAM_DESC {
    const char* name;
    const char* secondName;
    uint32_t flags;
    PARAM_ROUTINE validator;
    const CHOICE_DESC* choices;
    PARAM_ROUTINE defaultRoutine;
    const void* defaultValue;  // literal default, or the name of the value that gives it
    uint32_t classTag;
    const char* alias;
    const void* extension;
};
