// ACTION: a compiled command call, a kind (with flags), the command called and its values, each
// value's parameter-index byte naming the parameter it belongs to. So far the record; building,
// binding, running and printing actions come with the executor.
#pragma once
#include "lang/KCOMMAND.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"

// Kinds (low four bits of the kind byte) and flags.
#define ACTION_NOP 0
#define ACTION_COMMAND 1
#define ACTION_KFUNC 2
#define ACTION_KFILE 3
#define ACTION_EXPRESSION 4
#define ACTION_BRANCH 5
#define ACTION_KEYLIST 6
#define ACTION_PADLIST 7
#define ACTION_MEMBER 8
#define ACTION_RETURN 9
#define ACTION_KIND_MASK 0x0F
#define ACTION_STORED_VALUES 0x20
#define ACTION_INTERACTIVE 0x80

class ACTION : public KNODE {
    DECLARE_DYNCREATE(ACTION)
    DECLARE_KCLASS(ACTION)
public:
    ACTION();
    // At least the values the kind needs: BRANCH 2, KEYLIST 1, PADLIST, RETURN and NOP none.
    ACTION(int kind, int count);
    ~ACTION() override;

    int GetKind() const { return m_kind & ACTION_KIND_MASK; }
    int GetCount() const { return m_count; }
    // The values given by position: those bound to the first parameter (index 0).
    int CountPositional() const {
        int n = 0;
        for (int i = 0; i < m_count; i++)
            n += m_values[i].paramIndex == 0;
        return n;
    }
    KVAL* GetValues() const { return m_values; }
    KCOMMAND* GetCommand() const { return m_command; }

    BYTE m_kind;
    BYTE m_expectedType;
    KPTR<KCOMMAND> m_command;
    uint32_t m_expectedClass;
    int32_t m_position;
    int32_t m_count;
    KVAL* m_values;  // count-prefixed

    // Moves kind, command, position and values of another action into this one.
    void TakeContents(KOBJ* source) override;
    // The action itself when it is a plain (not interactive) command call.
    ACTION* MakeAction() override;
    KOBJ* Dup() const override;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// Binds a re-creating action's values to its command's parameters again (the executor's
// rebind_action with no flags), and the K text of an action (see the executor).
void rebind_action(ACTION* action);
CString action_text(ACTION* action, int flags);
// The flags of the K texts being written on this thread (0 when none): objects asked for
// their re-creating action meanwhile may answer for its reader.
int k_text_flags();
// Shortens the value array (0 frees it).
void action_truncate(ACTION* action, int count);
// The values whose parameter index is 0.
int action_count_positional(const ACTION* action);
// A new action of the same kind, command and position with copied values.
ACTION* action_copy(const ACTION* action);
