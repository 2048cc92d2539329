// KCOMMAND: a command of the K language, made from a command row; its children are its KPARAMs in
// parameter order. A built-in command points at its table row; a command written in K owns a
// descriptor holding its own row, its program, its name and its help text.
#pragma once
#include <memory>

#include "lang/CMD_DESC.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"

class KPARAM;
class PGM;

class KCOMMAND : public KNODE {
    DECLARE_DYNCREATE(KCOMMAND)
    DECLARE_KCLASS(KCOMMAND)
public:
    KCOMMAND();
    explicit KCOMMAND(CMD_DESC* row);
    // A command written in K with its own descriptor and an empty program.
    KCOMMAND(const char* name, const char* help, KOBJ* owner);
    ~KCOMMAND() override;

    CMD_DESC* GetDesc() const { return m_desc; }
    CString GetName() const;
    // The parameter of that index (0, 1, 2 ... in order), or null.
    KPARAM* GetParam(int index) const;
    // The program of a command written in K; null for a built-in command.
    PGM* GetProgram() const;
    BOOL IsBuiltIn() const { return m_desc && m_desc->list == 5; }
    KOBJ* GetOwnerObject() const { return m_owner; }
    // A command written in K takes a help text when it has none yet; others keep theirs.
    void SetHelpIfNone(const char* help);

    void TakeContents(KOBJ* source) override;
    // Leaves its list's name index too; a command written in K that leaves its list lets go of its
    // program (see ReleaseProgramIfIdle).
    void Detach() override;
    // A body that calls its own command holds it through its actions, so a command out of its list
    // empties its program once no frame runs it; the frame that last ran it calls this again.
    void ReleaseProgramIfIdle();

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    struct Descriptor;
    CMD_DESC* m_desc;
    std::unique_ptr<Descriptor> m_own;
    KPTR<KOBJ> m_owner;
    bool m_released = false;  // out of its list, program not yet let go
};

// A frame or compile frame runs the command.
bool command_is_running(KCOMMAND* command);

// Takes the command out of its list's name index (before it leaves the list).
void command_index_forget(KCOMMAND* command);

// The command whose row has that C routine, or null.
KCOMMAND* find_command_by_routine(const void* routine);
