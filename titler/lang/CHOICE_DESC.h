// A choice row of a choice parameter or choice list: a keyword and the integer it stands for.
// Runs of rows end with the row that carries CHOICE_LAST.
#pragma once
#include <cstdint>

#define CHOICE_LAST 0x100      // last row of the list
#define CHOICE_DECLARED 0x800  // on the rows of a list declared in K with its flag set
#define CHOICE_NOTED 0x1000    // reported by the built-in that lists choices

struct CHOICE_DESC {
    const char* name;
    int32_t value;
    const char* help;
    uint32_t flags;
};

// The choice list of value kinds ("INT" 1, "STRING" 3, "REAL" 2, "OBJECT" 4), filled when the
// first K class registers; empty names until then.
extern CHOICE_DESC value_type_choices[4];
void fill_value_type_choices();
