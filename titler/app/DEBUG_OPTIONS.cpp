#include "app/DEBUG_OPTIONS.h"

DEBUG_OPTIONS* GetDebugOptions() {
    static DEBUG_OPTIONS options;
    return &options;
}
