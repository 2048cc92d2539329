/*
 * Keeps the stack of frames for running programs and answers questions about it. A push attaches a
 * new frame to the current one, and GetPrev leads from there back to a static base frame that is
 * cleared instead of removed. A pop hands the frame's result to the frame below, and arriving at
 * the base also empties the lists that belong to one run. The queries walk outward through
 * GetPrev, reading each frame's kind, flags or the program of its command. The bit array helpers
 * at the end do not depend on frames.
 */
#include "lang/KFRAME.h"

#include <cstring>

#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KSYM.h"
#include "lang/KTemp.h"
#include "lang/PGM.h"
#include "lang/VAR.h"

IMPLEMENT_DYNCREATE(KFRAME, KNODE)
IMPLEMENT_KCLASS(KFRAME, "fram")

KFRAME* kframe_detail::current = nullptr;

namespace {

// Indexed by m_kind, so the order must follow the KFK_ values, with KFK_INPUT last. Each name is
// padded to five characters.
const char* const kKindNames[] = {"User ", "Macro", "PAUSE", "WAIT ", "TRIG ",
                                  "FUNC ", "KFUNC", "PLAY ", "Rendr", "Input"};
}  // namespace

KFRAME::KFRAME()
    : KNODE(KCLASS_RECORD(KFRAME)), m_currentAction(nullptr), m_nextAction(nullptr),
      m_kind(KFK_USER), m_kindData(0), m_localVars(nullptr), m_callerParams(nullptr),
      m_paramVars(nullptr), m_listValues(nullptr), m_localCount(0), m_paramCount(0),
      m_listCount(0), m_listIndex(0), m_listCursor(0), m_listWords{0, 0}, m_evalStack(nullptr),
      m_evalTop(nullptr), m_evalCapacity(0), m_flags(0), m_listStart(nullptr),
      m_poolMark(nullptr), m_slotList(nullptr), m_slotBlock(nullptr), m_slotCount(0) {}

KFRAME::~KFRAME() { Clear(); }

// Serves both the destructor and the base frame, which lives on afterwards, so pointers and counts
// are reset to allow a second call. m_result is left alone.
void KFRAME::Clear() {
    m_currentAction = nullptr;
    m_command = nullptr;
    m_builtAction = nullptr;
    m_listStart = nullptr;
    free_var_block(m_localVars, m_localCount);
    free_var_block(m_paramVars, m_paramCount);
    free_var_block(m_listValues, m_listCount);
    // The caller's parameters belong to the caller's frame.
    m_localVars = m_paramVars = m_listValues = m_callerParams = nullptr;
    m_localCount = m_paramCount = m_listCount = 0;
    m_slotList = nullptr;
    m_slotBlock = nullptr;
    m_slotCount = 0;
    kval_array_free(m_evalStack);
    m_evalStack = m_evalTop = nullptr;
    m_evalCapacity = 0;
    kval_pool_drop_mark(this);
    // Worked out before m_kind is reset below, since a pause or wait is partly recognised by its
    // kind.
    bool waited = (m_flags & KF_WAIT) || m_kind == KFK_PAUSE ||
                  (m_kind == KFK_WAIT && (m_flags & KF_WAIT2));
    if (waited) {
        m_flags &= ~(KF_WAIT | KF_WAIT2);
        if (KEDIT_DOC* doc = get_macro_doc(0))
            doc->UpdateAllViews(nullptr);
    }
    m_kind = KFK_USER;
    m_flags &= ~KF_CHECKPOINT;
}

BOOL KFRAME::IsEqualData(const KOBJ&) const { return FALSE; }

// Built on the first call and shared from then on; it has no previous frame, which is how
// kframe_pop recognises it.
KFRAME* kframe_base() {
    static KFRAME base;
    return &base;
}


// The base is not counted, so the depth is 0 when nothing has been pushed.
int kframe_depth() {
    int depth = 0;
    for (KNODE* f = kframe_current(); f && f != kframe_base(); f = f->GetPrev())
        depth++;
    return depth;
}

KFRAME* kframe_push() {
    // Checked before anything is changed, so an overflow leaves the stack as it was.
    if (kframe_depth() >= KFRAME_LIMIT)
        k_runtime_error("K stack overflow");
    KFRAME* old = kframe_current();
    kval_clear(&old->m_result);
    KFRAME* frame = new KFRAME;
    old->Attach(frame, 'r');
    frame->m_kind = KFK_MACRO;
    // A frame with KF_OWN_LEVEL keeps its level bits to itself; the KF_INHERITED bits pass down
    // regardless.
    if (!(old->m_flags & KF_OWN_LEVEL))
        frame->m_flags |= old->m_flags & KF_LEVEL;
    frame->m_flags |= old->m_flags & KF_INHERITED;
    frame->m_command = old->m_command;
    kframe_detail::current = frame;
    return frame;
}

namespace {
// Back at the base: the transient lists of the run go.
void ReturnedToBase() {
    cpl_pop_to_base();
    KNODE::DetachChildren(knode_anchor(4));
    KNODE::DetachChildren(knode_anchor(7));
    KNODE::DetachChildren(generated_symbol_list());
    clear_running_command();
    k_clear_error_position();
}
}  // namespace

// Returns the frame that is current afterwards. At the base nothing is removed: the base is
// cleared and returned again.
KFRAME* kframe_pop() {
    KFRAME* frame = kframe_current();
    KFRAME* below = static_cast<KFRAME*>(frame->GetPrev());
    if (!below) {
        frame->Clear();
        ReturnedToBase();
        return frame;
    }
    // The current pointer moves before the detach, so it does not refer to a frame that has left
    // the stack. The result and the command are also taken first, because the frame is not touched
    // after Detach.
    kframe_detail::current = below;
    kval_take(&frame->m_result, &below->m_result);
    // A command that left its list while this frame ran it lets go of its program now.
    KPTR<KCOMMAND> ran(frame->m_command);
    frame->Detach();
    if (below == kframe_base())
        ReturnedToBase();
    if (ran)
        ran->ReleaseProgramIfIdle();
    return below;
}

void kframe_drop() { kframe_pop(); }

int kframe_pop_to(KFRAME* frame) {
    // Needed for the loop to end: popping at the base leaves the base current, so a frame not on
    // the stack would never be reached. A null frame also fails here.
    if (!kframe_is_active(frame))
        return 0;
    while (kframe_current() != frame)
        kframe_pop();
    return 1;
}

BOOL kframe_is_active(const KFRAME* frame) {
    for (KNODE* f = kframe_current(); f; f = f->GetPrev())
        if (f == frame)
            return TRUE;
    return FALSE;
}

// A null object clears the result whatever it holds; otherwise it goes only if it refers to that
// very object.
void kframe_clear_result(KOBJ* object) {
    KVAL& result = kframe_current()->m_result;
    if (!object || (result.type == KV_OBJ && result.payload.object == object))
        kval_clear(&result);
}

// ---- kinds and programs -----------------------------------------------------------------------------

PGM* kframe_program(const KFRAME* frame) {
    if (!frame || !frame->m_command)
        return nullptr;
    return frame->m_command->GetProgram();
}

// Frames running the same program as the given one are passed over. A frame without a program
// counts as different from one that has it, so the result may have no program.
KFRAME* kframe_outer_program(KFRAME* frame) {
    if (!frame)
        return nullptr;
    PGM* own = kframe_program(frame);
    for (KNODE* f = frame->GetPrev(); f; f = f->GetPrev()) {
        KFRAME* outer = static_cast<KFRAME*>(f);
        if (kframe_program(outer) != own)
            return outer;
    }
    return nullptr;
}

namespace {
bool IsNamed(const PGM* program) {
    return !program->m_name.IsEmpty() && program->m_name.Left(2) != "__";
}
}  // namespace

// Frames with no program or a hidden one are skipped. A named PGM_KFILE answers at once, the kinds
// listed below let the walk go on outward, and any other kind answers TRUE even when unnamed.
BOOL kframe_innermost_kfile() {
    for (KNODE* f = kframe_current(); f; f = f->GetPrev()) {
        PGM* program = kframe_program(static_cast<KFRAME*>(f));
        if (!program || program->m_hidden)
            continue;
        int kind = program->m_kind;
        if (kind == PGM_KFILE && IsNamed(program))
            return TRUE;
        if (kind != 1 && kind != 3 && kind != 4 && kind != 5 && kind != 6 && kind != 8)
            return TRUE;
    }
    return FALSE;
}

// Unlike kframe_innermost_kfile this ignores the program's kind, so the two can settle on
// different frames.
CString current_kfile_name() {
    for (KNODE* f = kframe_current(); f; f = f->GetPrev()) {
        PGM* program = kframe_program(static_cast<KFRAME*>(f));
        if (program && !program->m_hidden && IsNamed(program))
            return program->m_name;
    }
    return CString();
}

int kframe_kind() {
    KFRAME* frame = kframe_current();
    switch (frame->m_kind) {
    case KFK_USER:
    case KFK_PAUSE:
    case KFK_TRIG:
    case KFK_FUNC:
        return 0;
    case KFK_MACRO:
        return frame->m_command ? KFK_MACRO : 0;
    default:
        return frame->m_kind;
    }
}

// Only macro, function and play frames fall back to 0 here; a pause or trigger keeps its kind,
// whereas kframe_kind reports 0 for both.
int kframe_kind_effective() {
    int kind = kframe_current()->m_kind;
    if ((kind == KFK_MACRO || kind == KFK_FUNC || kind == KFK_PLAY) && !kframe_innermost_kfile())
        return 0;
    return kind;
}

const char* kframe_kind_name() {
    int kind = kframe_kind_effective();
    return kind >= 0 && kind <= KFK_INPUT ? kKindNames[kind] : "";
}

CString kframe_status_text() {
    if (kframe_kind_effective() == 0)
        return CString();
    return current_kfile_name();
}

// The search starts with the given frame itself, and a null frame finds nothing; the two functions
// below walk the same way.
KFRAME* kframe_find_status_output(KFRAME* frame) {
    for (KNODE* f = frame; f; f = f->GetPrev())
        if (static_cast<KFRAME*>(f)->m_flags & KF_STATUS_OUTPUT)
            return static_cast<KFRAME*>(f);
    return nullptr;
}

KFRAME* kframe_find_modal(KFRAME* frame) {
    for (KNODE* f = frame; f; f = f->GetPrev())
        if (static_cast<KFRAME*>(f)->m_flags & (KF_STATEMENT | KF_NESTED_STATEMENT))
            return static_cast<KFRAME*>(f);
    return nullptr;
}

BOOL kframe_in_render_program(KFRAME* frame) {
    for (KNODE* f = frame; f; f = f->GetPrev()) {
        PGM* program = kframe_program(static_cast<KFRAME*>(f));
        if (program && program->m_kind == PGM_RENDER)
            return TRUE;
    }
    return FALSE;
}

BOOL kframe_learn_mode() { return (kframe_current()->m_flags & KF_LEARN) != 0; }

// ---- bit arrays -------------------------------------------------------------------------------------

BYTE* bitarray_new(int n) {
    // Rounds up to whole bytes: 8 bits take 1 byte, 9 take 2. A count of zero or less still gets
    // one byte.
    int bytes = n > 0 ? (n + 7) / 8 : 1;
    return static_cast<BYTE*>(temp_alloc(bytes, TEMP_TRACK | TEMP_ZERO | TEMP_REPORT, ktag("bits")));
}

// Out-of-range bits and a null array are ignored. Bit 10 lands in byte 1 under mask 4.
void bitarray_set(BYTE* bits, int n, int bit) {
    if (bits && bit >= 0 && bit < n)
        bits[bit / 8] |= static_cast<BYTE>(1u << (bit % 8));
}

void bitarray_clear(BYTE* bits, int n, int bit) {
    if (bits && bit >= 0 && bit < n)
        bits[bit / 8] &= static_cast<BYTE>(~(1u << (bit % 8)));
}

int bitarray_test(const BYTE* bits, int n, int bit) {
    if (!bits || bit < 0 || bit >= n)
        return 0;
    return (bits[bit / 8] >> (bit % 8)) & 1;
}

// Goes through bitarray_test, so spare bits past n in the last byte are not counted and a null
// array gives 0.
int bitarray_count(const BYTE* bits, int n) {
    int count = 0;
    for (int i = 0; i < n; i++)
        count += bitarray_test(bits, n, i);
    return count;
}
