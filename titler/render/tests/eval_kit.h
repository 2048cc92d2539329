// K text for the render tests: the object a text makes, and the error it raises.
#pragma once
#include <string>

#include "app/TARSO_EXCEPTION.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"

inline KPTR<KOBJ> Eval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return KPTR<KOBJ>(result.type == KV_OBJ ? result.Object() : nullptr);
}

template <class T>
KPTR<T> EvalAs(const char* text) {
    KPTR<KOBJ> object = Eval(text);
    return KPTR<T>(dynamic_cast<T*>(object.Get()));
}

// The error the K text raises, empty when it runs.
inline std::string ErrorOf(const char* text) {
    try {
        Eval(text);
    } catch (TARSO_EXCEPTION* e) {
        std::string message = static_cast<LPCSTR>(e->m_text);
        e->Delete();
        return message;
    }
    return "";
}
