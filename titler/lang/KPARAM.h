// KPARAM: a parameter of a command, a child of its KCOMMAND: the stored value, the default made
// for the current call, and its row. A parameter declared in K owns its row and the texts the row
// points into.
#pragma once
#include <memory>

#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "lang/PARAM_DESC.h"
#include "render/RESOLUTION_LISTENER.h"

class KCOMMAND;

// What a declaration in K may give a parameter beside its row: two objects and a text.
struct PARAM_EXTENSION {
    KPTR<KOBJ> first;
    KPTR<KOBJ> second;
    CString text;
};

// A parameter listens to the resolution: a stored value in screen units follows the factor.
class KPARAM : public KNODE, public RESOLUTION_LISTENER {
    DECLARE_DYNCREATE(KPARAM)
    DECLARE_KCLASS(KPARAM)
public:
    KPARAM();
    explicit KPARAM(const PARAM_DESC* row);
    // A parameter with its own row (name, second name, flags).
    KPARAM(const char* name, const char* secondName, uint32_t flags);
    ~KPARAM() override;

    CString GetName() const;
    const PARAM_DESC* GetDesc() const { return m_desc; }
    PARAM_DESC* GetOwnDesc() { return m_own ? &m_own->row : nullptr; }
    // The command the parameter belongs to (its parent).
    KCOMMAND* GetCommand() const;
    int GetIndex() const { return m_value.paramIndex; }
    // A value in screen units follows the resolution factor.
    void ValueChanged(double resFactor);
    void OnScale(double factor) override { ValueChanged(factor); }
    void* GetData() override { return static_cast<RESOLUTION_LISTENER*>(this); }
    // A declared parameter keeps the objects and text its declaration gave (row's extension).
    void SetExtension(KOBJ* first, KOBJ* second, const char* text);
    const PARAM_EXTENSION* GetExtension() const;

    KVAL m_value;    // its parameter-index byte holds the parameter's index
    KVAL m_default;
    // The choice list declared for the parameter (a KENUM), which its choices come from.
    KPTR<KOBJ> m_choiceList;
    // The system variable that a declared parameter's named default reads.
    CString m_ownDefaultName;

    void TakeContents(KOBJ* source) override;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    struct Declaration {
        PARAM_DESC row;
        CString name;
        CString secondName;
        std::unique_ptr<PARAM_EXTENSION> extension;
    };
    const PARAM_DESC* m_desc;
    std::unique_ptr<Declaration> m_own;
};
