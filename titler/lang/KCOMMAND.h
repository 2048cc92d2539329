// KCOMMAND: a command of the K language, made from a command row; its children are its KPARAMs in
// parameter order. So far: the row, the name and the parameters. Commands written in K, their
// programs and the registry come with the command tables.
#pragma once
#include "lang/CMD_DESC.h"
#include "lang/KNODE.h"

class KPARAM;
class PGM;

class KCOMMAND : public KNODE {
    DECLARE_DYNCREATE(KCOMMAND)
    DECLARE_KCLASS(KCOMMAND)
public:
    KCOMMAND();
    explicit KCOMMAND(CMD_DESC* row);

    CMD_DESC* GetDesc() const { return m_desc; }
    CString GetName() const;
    // The parameter of that index (0, 1, 2 ... in order), or null.
    KPARAM* GetParam(int index) const;
    // The program of a command written in K; null for a built-in command.
    PGM* GetProgram() const;

    void TakeContents(KOBJ* source) override;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    CMD_DESC* m_desc;
};

// The command whose row has that C routine, or null (none until the command tables exist).
KCOMMAND* find_command_by_routine(const void* routine);
