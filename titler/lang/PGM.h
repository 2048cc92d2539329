// PGM: a K program (a command line, the macro editor's text, a K file): its commands, symbols and
// compiled actions, its text and where it came from. So far the fields; compiling and playing come
// with the player.
#pragma once
#include "lang/KNODE.h"
#include "lang/KPTR.h"

class KSYM;

// Program kinds.
#define PGM_TYPED 1
#define PGM_MACRO_EDITOR 2
#define PGM_KFILE 3
#define PGM_MENU_TEXT 5
#define PGM_QUEUED 6
#define PGM_RENDER 8

class PGM : public KNODE {
    DECLARE_DYNCREATE(PGM)
    DECLARE_KCLASS(PGM)
public:
    PGM();

    int m_localCount;
    KPTR<KNODE> m_commands;
    KPTR<KNODE> m_symbols;
    KPTR<KNODE> m_actions;
    CString m_path;
    CString m_text;
    BYTE m_textLoaded;
    BYTE m_kind;
    BYTE m_hidden;
    BYTE m_passAction;  // a K file that receives its calling action itself, not a copy
    CString m_name;
    KSYM* m_argumentCount;

    void TakeContents(KOBJ* source) override;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};
