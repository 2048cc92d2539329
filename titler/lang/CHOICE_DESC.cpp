/*
 * Holds a keyword list that is filled at run time, its final row carrying the end flag.
 */
#include "lang/CHOICE_DESC.h"

CHOICE_DESC value_type_choices[4] = {};

void fill_value_type_choices() {
    value_type_choices[0] = {"INT", 1, nullptr, 0};
    value_type_choices[1] = {"STRING", 3, nullptr, 0};
    value_type_choices[2] = {"REAL", 2, nullptr, 0};
    value_type_choices[3] = {"OBJECT", 4, nullptr, CHOICE_LAST};
}
