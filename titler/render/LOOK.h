// LOOK: how a letter or shape is painted, an ordered list of details. So far the least form that
// the details need: the list, its stored form and equality.
#pragma once
#include <vector>

#include "lang/KPTR.h"

class DETAIL;

class LOOK : public KOBJ {
    DECLARE_SERIAL(LOOK)
    DECLARE_KCLASS(LOOK)
public:
    LOOK();
    ~LOOK() override;

    // 0 for no look.
    static int GetDetailCount(const LOOK* look);
    DETAIL* GetDetail(int index) const;
    // Takes a reference; the details are shared values.
    void AddDetail(DETAIL* detail);

    // Schema 1, the detail count (32 bits), then each detail as a typed pointer. A count above a
    // million is bad input.
    void Serialize(CArchive& ar) override;
    // The same details, shared.
    KOBJ* Dup() const override;

protected:
    // The same number of details, each equal by its own test.
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    std::vector<KPTR<DETAIL>> m_details;
};

// The K classes of the render folder that exist so far.
void register_render_kclasses();
