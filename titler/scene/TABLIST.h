// TABLIST: the tab stops of a text field. So far the least form that the undo records need: the
// stop positions, stored and compared.
#pragma once
#include <vector>

#include "lang/KOBJ.h"

class TABLIST : public KOBJ {
    DECLARE_SERIAL(TABLIST)
    DECLARE_KCLASS(TABLIST)
public:
    TABLIST();
    void Serialize(CArchive& ar) override;
    KOBJ* Dup() const override;
    std::vector<int32_t> m_stops;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};
