#include "lang/KLearn.h"

#include "lang/KError.h"
#include "lang/KFRAME.h"

int cmd_learn(int count, int commands, int vars, const char* string, int, int) {
    if (count == 0 && !commands && !vars && (!string || !*string))
        return 0;
    k_error("'%s' is not available yet", "learn");
}
