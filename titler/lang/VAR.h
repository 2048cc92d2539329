// VAR: the value of a K variable (under its KSYM), or one slot of a frame's variable block.
#pragma once
#include "lang/KNODE.h"
#include "lang/KVAL.h"

class VAR : public KNODE {
    DECLARE_DYNCREATE(VAR)
    DECLARE_KCLASS(VAR)
public:
    VAR();
    // An object that names this variable as its owner forgets it before the value is released.
    ~VAR() override;

    // The symbol's name, with "[n]" for an element of another variable.
    CString GetName() const;
    // Moves the value and the element number of another variable into this one.
    void TakeContents(KOBJ* source) override;

    KVAL m_value;
    int32_t m_element;
    // A frame's variable: the local symbol or parameter it stands for (not counted: the frame's
    // command holds both), which gives its name.
    KNODE* m_symbol;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// A block of count variables constructed in place (static objects), and its release.
VAR* new_var_block(int count);
void free_var_block(VAR* block, int count);
