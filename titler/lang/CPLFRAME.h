// CPLFRAME: one nesting level of the statement compiler (the program, a loop or conditional
// block, a bracket, a command definition). The frames form a sibling chain from a static base
// frame; the last one is current.
#pragma once
#include <vector>

#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "lang/PGM.h"

#define CPL_PROGRAM 0
#define CPL_LOOP 1
#define CPL_CONDITIONAL 2
#define CPL_PAREN 3
#define CPL_DEFINITION 4
#define CPL_SUBSCRIPT 5

#define CPL_COMPILING 0
#define CPL_SCAN_ONLY 1
#define CPL_SKIPPING 2
#define CPL_IN_DEFINITION 3
#define CPL_FINISHED 4

class CPLFRAME : public KNODE {
    DECLARE_DYNCREATE(CPLFRAME)
    DECLARE_KCLASS(CPLFRAME)
public:
    CPLFRAME();
    ~CPLFRAME() override;

    BYTE m_kind;
    BYTE m_lastToken;
    BYTE m_state;
    KPTR<KCOMMAND> m_command;
    KPTR<PGM> m_program;
    const char* m_textStart;
    const char* m_prevRead;
    const char* m_read;
    std::vector<KVAL> m_tokens;
    int m_openPosition;
    ACTION* m_loopStart;
    KPTR<ACTION> m_endLabel;
    ACTION* m_pendingBranch;
    KPTR<ACTION> m_blockEnd;
    int16_t m_skipCount;

protected:
    // Compile frames are compile state: one equals only itself.
    BOOL IsEqualData(const KOBJ& other) const override;
};

CPLFRAME* cplframe_current();
CPLFRAME* cplframe_base();
CPLFRAME* cplframe_push(int kind);
void cplframe_pop();
int cplframe_in_definition();
// The current statement's tokens in a frame: a new slot at the end (the array doubles), the
// array itself, and freeing it.
KVAL* cplframe_token_slot(CPLFRAME* frame);
std::vector<KVAL>& cplframe_tokens(CPLFRAME* frame);
void cplframe_free_tokens(CPLFRAME* frame);
