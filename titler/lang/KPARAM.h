// KPARAM: a parameter of a command, a child of its KCOMMAND: the stored value, the default made
// for the current call, and its row. So far these fields and the name; resolution scaling,
// declarations in K and the lookups come with the parameters.
#pragma once
#include "lang/KNODE.h"
#include "lang/KVAL.h"
#include "lang/PARAM_DESC.h"

class KCOMMAND;

class KPARAM : public KNODE {
    DECLARE_DYNCREATE(KPARAM)
    DECLARE_KCLASS(KPARAM)
public:
    KPARAM();
    explicit KPARAM(const PARAM_DESC* row);

    CString GetName() const;
    const PARAM_DESC* GetDesc() const { return m_desc; }
    // The command the parameter belongs to (its parent).
    KCOMMAND* GetCommand() const;

    KVAL m_value;    // its parameter-index byte holds the parameter's index
    KVAL m_default;

    void TakeContents(KOBJ* source) override;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    const PARAM_DESC* m_desc;
};
