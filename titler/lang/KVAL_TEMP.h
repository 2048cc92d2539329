// KVAL_TEMP: a scoped holder of one value of the temporary pool. The value goes back to the pool
// when the holder goes, unless a reset or a frame release took it back already.
#pragma once
#include "lang/KVAL.h"

class KVAL_TEMP {
public:
    KVAL_TEMP();
    // Holds the object (counted).
    explicit KVAL_TEMP(KOBJ* object);
    ~KVAL_TEMP();

    KVAL_TEMP& operator=(KOBJ* object);
    KVAL_TEMP& operator=(const KVAL& value);
    KVAL_TEMP& operator=(int number);
    KVAL_TEMP& operator=(double number);
    KVAL_TEMP& operator=(const char* text);

    KVAL* Get() const { return m_value; }
    KVAL* operator->() const { return m_value; }
    operator KVAL*() const { return m_value; }
    // The object held (null for UNDEF and the null object); any other value is
    // "k_object(): object required".
    KOBJ* Object() const;

    KVAL_TEMP(const KVAL_TEMP&) = delete;
    KVAL_TEMP& operator=(const KVAL_TEMP&) = delete;

private:
    KVAL* m_value;
    int m_slot;
    uint32_t m_generation;
};
