// Runs a command from program code with plain arguments in parameter order, as perform_cmd does:
// the call is recorded for undo and the macro recorder like a typed command.
#pragma once
#include <cstdint>

#include "lang/KPlayer.h"
#include "lang/KVAL.h"

namespace kperform {
inline void Set(int v, KVAL* k) { kval_set_int(v, k); }
inline void Set(double v, KVAL* k) { kval_set_double(v, k); }
inline void Set(KOBJ* v, KVAL* k) { kval_set_object(v, k); }
}  // namespace kperform

template <typename R, typename... P, typename... A>
intptr_t k_perform(int flags, R (*routine)(P...), A... arguments) {
    static_assert(sizeof...(P) == sizeof...(A), "one argument per parameter");
    KVAL args[sizeof...(A) + 1];
    int i = 0;
    (kperform::Set(static_cast<P>(arguments), &args[i++]), ...);
    return perform_cmd(flags, reinterpret_cast<const void*>(routine), args, static_cast<int>(sizeof...(A)));
}
