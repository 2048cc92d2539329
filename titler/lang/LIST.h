// LIST: a fixed number of K values handed to a command as its list parameter (the spline
// commands take their point lists this way). No command re-creates a list.
#pragma once
#include "lang/KOBJ.h"
#include "lang/KVAL.h"

class LIST : public KOBJ {
    DECLARE_DYNCREATE(LIST)
    DECLARE_KCLASS(LIST)
public:
    LIST();
    ~LIST() override;

    KOBJ* Dup() const override;
    static LIST* Clone(const LIST* list) { return static_cast<LIST*>(KOBJ::CallDup(list)); }
    void TakeContents(KOBJ* source) override;

    BYTE m_checkMode;  // 1: mixed items are errors
    BYTE m_uniform;    // every item of the same kind (and class, for objects)
    BYTE m_sized;      // an explicit size was given
    int32_t m_capacity;
    KVAL* m_values;    // count-prefixed; places beyond the given items are UNDEF

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// A list of the count values of the running command's list parameter, in size places (count
// when size is 0). Errors are parameter errors of the calling command.
LIST* list_new(int count, int size, int mode);
