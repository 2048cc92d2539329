// KFRAME: one call frame of the K run time. The chain runs from the static base frame (the user at
// the keyboard) to the current frame; each frame reaches its caller through its previous sibling.
// A frame holds the command being run, the program counter, its variables and its result value.
#pragma once
#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"

class PGM;
class VAR;

// Frame flags.
#define KF_LEVEL 0x0003          // unwinding to a level pops every frame whose level is not above it
#define KF_QUIET_LEVEL 0x0002    // levels 2 and 3: the interrupt neither reports nor breaks in
#define KF_STOPPED 0x0004
#define KF_INHERITED 0x0010      // copied to every pushed frame
#define KF_MAKING_ACTION 0x0040  // an object's creating action is being made
#define KF_OWN_LEVEL 0x0080      // pushed frames do not copy this frame's level
#define KF_LEARN 0x0100          // learn output
#define KF_STATEMENT 0x0200
#define KF_NESTED_STATEMENT 0x0400
#define KF_STATUS_OUTPUT 0x0800  // errors under this frame go to the status bar
#define KF_WAIT 0x1000
#define KF_WAIT2 0x2000
#define KF_CHECKPOINT 0x4000     // an undo checkpoint was opened for this frame

// Frame kinds.
#define KFK_USER 0
#define KFK_MACRO 1
#define KFK_PAUSE 2
#define KFK_WAIT 3
#define KFK_TRIG 4
#define KFK_FUNC 5
#define KFK_KFUNC 6
#define KFK_PLAY 7
#define KFK_RENDER 8
#define KFK_INPUT 9

// The most frames that can stand above the base frame.
#define KFRAME_LIMIT 501

class KFRAME : public KNODE {
    DECLARE_DYNCREATE(KFRAME)
    DECLARE_KCLASS(KFRAME)
public:
    KFRAME();
    ~KFRAME() override;

    // No current action, command, built action or list start; variables, evaluation stack and
    // temporary-value mark freed; wait states cleared; kind 0.
    void Clear();

    KVAL m_result;
    KPTR<KCOMMAND> m_command;
    ACTION* m_currentAction;
    ACTION* m_nextAction;
    int m_kind;
    int m_kindData;
    VAR* m_localVars;
    VAR* m_callerParams;
    VAR* m_paramVars;
    VAR* m_listValues;
    int m_localCount;
    int m_paramCount;
    int m_listCount;
    BYTE m_listIndex;
    int m_listCursor;
    WORD m_listWords[2];
    KVAL* m_evalStack;  // count-prefixed
    KVAL* m_evalTop;
    int m_evalCapacity;
    uint32_t m_flags;
    KPTR<ACTION> m_builtAction;
    KVAL* m_listStart;
    BYTE* m_poolMark;   // the temporary-value pool's type bytes at the mark, or null
    // The local variables last found from this frame: the symbol list of a program and the
    // variable block of the nearest frame that runs it (its own or an outer one's), so that a
    // local is reached without walking the chain again. The frames below never change while
    // this one stands; cleared with the frame.
    KNODE* m_slotList;
    VAR* m_slotBlock;
    int m_slotCount;

protected:
    // Frames are run state: a frame equals only itself, and none is copied or edited.
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The base frame and the current frame (read on every step of the run time, so inline).
KFRAME* kframe_base();
namespace kframe_detail {
extern KFRAME* current;  // null until the first use, which makes it the base frame
}
inline KFRAME* kframe_current() {
    KFRAME* frame = kframe_detail::current;
    return frame ? frame : (kframe_detail::current = kframe_base());
}
// Pushes a new frame after the current one and makes it current; beyond the limit the error
// "K stack overflow".
KFRAME* kframe_push();
// Pops the current frame, handing its result to the frame below (the base frame is only cleared).
void kframe_drop();
KFRAME* kframe_pop();
// Pops until the frame is current; 0 when it is not on the chain.
int kframe_pop_to(KFRAME* frame);
// On the chain from the current frame outward.
BOOL kframe_is_active(const KFRAME* frame);
// Clears the current frame's result when it holds the object (always when object is null).
void kframe_clear_result(KOBJ* object);
// The frames standing above the base.
int kframe_depth();

int kframe_kind();
int kframe_kind_effective();
const char* kframe_kind_name();
CString kframe_status_text();
PGM* kframe_program(const KFRAME* frame);
KFRAME* kframe_outer_program(KFRAME* frame);
BOOL kframe_innermost_kfile();
CString current_kfile_name();
KFRAME* kframe_find_status_output(KFRAME* frame);
KFRAME* kframe_find_modal(KFRAME* frame);
BOOL kframe_in_render_program(KFRAME* frame);
// The running frame's learn-output flag (set by the learn listing).
BOOL kframe_learn_mode();

// Bit arrays in zeroed temporary blocks of (n + 7) / 8 bytes; bits outside 0 to n-1 are left
// alone (and read 0).
BYTE* bitarray_new(int n);
void bitarray_set(BYTE* bits, int n, int bit);
void bitarray_clear(BYTE* bits, int n, int bit);
int bitarray_test(const BYTE* bits, int n, int bit);
int bitarray_count(const BYTE* bits, int n);
