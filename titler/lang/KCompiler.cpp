// The statement compiler: K text to ACTION lists, bracket nesting through compile frames, the
// expression compiler (postfix output) and the binding of command arguments to parameters.
#include <algorithm>
#include <cstring>
#include <vector>

#include "lang/CPLFRAME.h"
#include "lang/KBinding.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLexer.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KSysvars.h"
#include "lang/KUtil.h"
#include "lang/VAR.h"

// Turns K text into the ACTION list of a program, using a stack of CPLFRAMEs that holds the state
// of each open level. compile_program pushes a program frame, loads the text and calls
// compile_statement until it answers 0. For each statement, ReadToken feeds tokenize_statement,
// which recurses through CompileBracket for brackets; split_assignment then decides between a
// command call and an expression, and the resulting action is appended to the program's list. The
// levels share g_cplCurrent, and the read position travels down in cplframe_push and back up in
// cplframe_pop, so pushes and pops must pair up.
IMPLEMENT_DYNCREATE(CPLFRAME, KNODE)
IMPLEMENT_KCLASS(CPLFRAME, "cpl")

CPLFRAME::CPLFRAME()
    : KNODE(KCLASS_RECORD(CPLFRAME)), m_kind(0), m_lastToken(0), m_state(0), m_textStart(nullptr),
      m_prevRead(nullptr), m_read(nullptr), m_openPosition(0), m_loopStart(nullptr),
      m_pendingBranch(nullptr), m_skipCount(0) {}

CPLFRAME::~CPLFRAME() = default;

BOOL CPLFRAME::IsEqualData(const KOBJ& other) const { return this == &other; }

namespace {
CPLFRAME* g_cplCurrent = nullptr;
}

// The bottom of the stack: a static frame that stands for "nothing is being compiled". It is never
// popped, and cpl_program and cpl_command answer null while it is current.
CPLFRAME* cplframe_base() {
    static CPLFRAME base;
    return &base;
}

CPLFRAME* cplframe_current() { return g_cplCurrent ? g_cplCurrent : cplframe_base(); }

// Answers a fresh slot at the end of the frame's tokens. The pointer holds only until the next
// slot is taken, since growth moves the array. Capacity goes 0, 20, 40, 80 as it fills.
KVAL* cplframe_token_slot(CPLFRAME* frame) {
    std::vector<KVAL>& tokens = frame->m_tokens;
    if (tokens.size() == tokens.capacity()) {
        // Doubled, the tokens moved over as records: a long statement costs linear time.
        std::vector<KVAL> grown;
        grown.reserve(std::max<size_t>(20, 2 * tokens.size()));
        grown.resize(tokens.size());
        for (size_t i = 0; i < tokens.size(); i++)
            kval_take(&tokens[i], &grown[i]);
        tokens.swap(grown);
    }
    return &tokens.emplace_back();
}

std::vector<KVAL>& cplframe_tokens(CPLFRAME* frame) { return frame->m_tokens; }

// Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
void cplframe_free_tokens(CPLFRAME* frame) { std::vector<KVAL>().swap(frame->m_tokens); }

// Opens a level below the current one and makes it current. Each kind but CPL_PROGRAM continues in
// the same text, so it starts at the parent's read position with the parent's command and program.
CPLFRAME* cplframe_push(int kind) {
    CPLFRAME* current = cplframe_current();
    // Parentheses and subscripts open in the middle of a statement whose earlier tokens are still
    // being collected, so the parent's tokens are dropped for these three kinds only.
    if (kind == CPL_LOOP || kind == CPL_CONDITIONAL || kind == CPL_DEFINITION)
        cplframe_free_tokens(current);
    if (kind != CPL_PROGRAM && !current)
        k_runtime_error("Program error: Cplframe prev is NULL??");
    auto* frame = new CPLFRAME;
    frame->m_kind = static_cast<BYTE>(kind);
    if (kind != CPL_PROGRAM) {
        frame->m_command = current->m_command;
        frame->m_program = current->m_program;
        frame->m_textStart = current->m_textStart;
        frame->m_read = current->m_read;
        frame->m_prevRead = current->m_prevRead;
        // A subscript keeps the 0 set by the constructor instead of the parent's state, so its
        // contents are not skipped or scanned merely because the parent is.
        if (kind != CPL_SUBSCRIPT)
            frame->m_state = current->m_state;
    }
    // This link is the stack itself: cplframe_pop and cplframe_in_definition find the enclosing
    // frame through GetPrev().
    current->Attach(frame, 'r');
    g_cplCurrent = frame;
    return frame;
}

// Closes the current level; at the base it does nothing. The frame's results are settled first,
// then the read position goes to the parent, and the frame is detached last because everything
// before still reads it.
void cplframe_pop() {
    CPLFRAME* frame = cplframe_current();
    if (frame == cplframe_base())
        return;
    cplframe_free_tokens(frame);
    // A command written in K runs through (no message loop) unless its program needs one.
    if (frame->m_kind == CPL_DEFINITION && frame->m_command && frame->m_command->GetDesc()) {
        CMD_DESC* row = frame->m_command->GetDesc();
        // Set first, then taken back at the first interactive action in the list. This relies on
        // finish_action having marked those actions already; a body without any stays run-through.
        row->flags |= CMD_RUNS_THROUGH;
        KNODE* list = frame->m_program ? frame->m_program->m_actions.Get() : nullptr;
        for (KNODE* n = list ? list->GetFirstChild() : nullptr; n; n = n->GetNext())
            if (auto* action = dynamic_cast<ACTION*>(n); action && (action->m_kind & ACTION_INTERACTIVE)) {
                row->flags &= ~CMD_RUNS_THROUGH;
                break;
            }
    }
    // Branches hold their targets without counting them, so a label of a block that was never
    // closed (the compile failed) still goes into the program's list, where it stays alive.
    for (ACTION* label : {frame->m_blockEnd.Get(), frame->m_endLabel.Get()})
        if (label && !label->IsAttached() && frame->m_program) {
            if (!frame->m_program->m_actions)
                frame->m_program->m_actions = new KNODE;
            frame->m_program->m_actions->AddLastChild(label);
        }
    auto* before = static_cast<CPLFRAME*>(frame->GetPrev());
    if (frame->m_kind == CPL_PROGRAM) {
        // Text is dropped only when it was loaded and the program has a path; otherwise m_text
        // stays as it is.
        if (frame->m_program && frame->m_program->m_textLoaded && !frame->m_program->m_path.IsEmpty()) {
            frame->m_program->m_text.Empty();
            frame->m_program->m_textLoaded = 0;
        }
    } else if (before) {
        // The parent resumes behind the text this level consumed. A program frame skips this,
        // since it reads a text of its own and its pointers mean nothing to the parent.
        before->m_read = frame->m_read;
        before->m_prevRead = frame->m_prevRead;
    }
    // g_cplCurrent is a plain pointer and holds nothing alive, so it is moved off the frame before
    // the detach.
    g_cplCurrent = before;
    frame->Detach();
}

// Not a pure test: it answers 0 when a real enclosing frame exists that is not in CPL_COMPILING,
// and otherwise marks the current frame CPL_FINISHED and answers 1.
int cplframe_in_definition() {
    CPLFRAME* frame = cplframe_current();
    auto* before = dynamic_cast<CPLFRAME*>(frame->GetPrev());
    if (before && before != cplframe_base() && before->m_state != CPL_COMPILING)
        return 0;
    frame->m_state = CPL_FINISHED;
    return 1;
}

void cpl_pop_to_base() {
    while (cplframe_current() != cplframe_base())
        cplframe_pop();
}

PGM* cpl_program() {
    CPLFRAME* f = cplframe_current();
    return f == cplframe_base() ? nullptr : f->m_program.Get();
}

KCOMMAND* cpl_command() {
    CPLFRAME* f = cplframe_current();
    return f == cplframe_base() ? nullptr : f->m_command.Get();
}

// ---- actions in the program being compiled --------------------------------------------------------

namespace {
// Creates the list on first use, so a program to which nothing was added has none. Calling it with
// no program being compiled is an error.
KNODE* ActionList() {
    PGM* program = cpl_program();
    if (!program)
        k_runtime_error("Program error: no program being compiled");
    if (!program->m_actions)
        program->m_actions = new KNODE;
    return program->m_actions;
}
}  // namespace

void append_cframe_action(ACTION* action) {
    if (action)
        ActionList()->AddLastChild(action);
}

ACTION* new_cframe_action(int kind, int count) {
    auto* action = new ACTION(kind, count);
    append_cframe_action(action);
    return action;
}

// Works out whether running the action may need interaction and sets or clears ACTION_INTERACTIVE
// to match, so it can be called again after a change. Arguments must be in place first: the answer
// depends on the marks of the actions nested in them.
void finish_action(ACTION* action) {
    if (!action)
        return;
    bool interactive = false;
    switch (action->GetKind()) {
    case ACTION_COMMAND: {
        CMD_DESC* row = action->GetCommand() ? action->GetCommand()->GetDesc() : nullptr;
        int flags = row ? row->flags : 0;
        // An unknown command, or one without a descriptor, has flags 0 and so counts as
        // interactive.
        if (!(flags & (CMD_COMPILE_TIME | CMD_RUNS_THROUGH))) {
            interactive = true;
        } else {
            // The command itself runs through, so only its arguments can make it interactive. An
            // interactive action bound to a PARAM_UNCHECKED parameter does not count.
            for (int i = 0; i < action->GetCount(); i++) {
                KVAL& v = action->GetValues()[i];
                auto* inner = v.type == KV_OBJ ? dynamic_cast<ACTION*>(v.payload.object) : nullptr;
                KPARAM* p = inner ? action->GetCommand()->GetParam(v.paramIndex) : nullptr;
                if (inner && (inner->m_kind & ACTION_INTERACTIVE) &&
                    !(p && p->GetDesc() && (p->GetDesc()->flags & PARAM_UNCHECKED)))
                    interactive = true;
            }
        }
        break;
    }
    case ACTION_KFILE:
        interactive = true;
        break;
    case ACTION_EXPRESSION:
        for (int i = 0; i < action->GetCount(); i++) {
            KVAL& v = action->GetValues()[i];
            auto* inner = v.type == KV_OBJ ? dynamic_cast<ACTION*>(v.payload.object) : nullptr;
            if (inner && (inner->m_kind & ACTION_INTERACTIVE))
                interactive = true;
        }
        break;
    default:
        break;
    }
    if (interactive)
        action->m_kind |= ACTION_INTERACTIVE;
    else
        action->m_kind &= ~ACTION_INTERACTIVE;
}

// Gives the program's symbols consecutive indexes and drops those of kind 8. With three symbols,
// the middle one of kind 8, the others get 0 and 1 and m_localCount becomes 2. Indexes are stored
// in 16 bits.
void number_local_symbols(PGM* program) {
    if (!program || !program->m_symbols)
        return;
    int index = 0;
    KNODE* n = program->m_symbols->GetFirstChild();
    while (n) {
        // Fetched before the detach, which takes n out of the list and with it the way to its
        // successor.
        KNODE* next = n->GetNext();
        auto* symbol = dynamic_cast<KSYM*>(n);
        if (symbol && symbol->m_kind == 8) {
            n->Detach();
        } else if (symbol) {
            symbol->m_index = static_cast<int16_t>(index++);
        }
        n = next;
    }
    program->m_localCount = index;
}

// ---- token tests ------------------------------------------------------------------------------------

BOOL is_plain_name(const KVAL* token) {
    if (token->type != KV_STRING || (token->tokenFlags & KVT_QUOTED))
        return FALSE;
    const char* s = token->StringChars();
    return s && *s && *s != '$' && *s != '@';
}

// Accepts "@" followed by anything, and "$" names. After "$" a digit allows at most one more digit
// and nothing else: "$1" and "$12" pass, "$123" and "$1a" do not.
BOOL is_var_text(const char* s) {
    if (!s || !*s)
        return FALSE;
    if (s[0] == '@')
        return s[1] != 0;
    if (s[0] != '$')
        return FALSE;
    if (s[1] >= '0' && s[1] <= '9') {
        size_t n = strlen(s);
        return n == 2 || (n == 3 && s[2] >= '0' && s[2] <= '9');
    }
    return TRUE;
}

BOOL is_variable_name(const KVAL* token) {
    if (token->type != KV_STRING || (token->tokenFlags & KVT_QUOTED))
        return FALSE;
    return is_var_text(token->StringChars());
}

namespace {

[[noreturn]] void LexError(const KVAL& token) {
    k_error_at(token.position, "%s", k_token_message(&token));
}

// Reads one token and moves the frame forward. m_prevRead remembers where the token began, which
// allows exactly one step back; tokenize_statement uses it to return a closing token. An error
// token is reported here, so callers never see one.
KVAL ReadToken(CPLFRAME* f, BOOL blanks) {
    KVAL token;
    f->m_prevRead = f->m_read;
    f->m_read = k_next_token(f->m_read, f->m_textStart, blanks, &token);
    if (token.type == TK_ERROR)
        LexError(token);
    f->m_lastToken = token.type;
    return token;
}

// Cuts the actions after `mark` (the head NOP of a bracket) out of the program's list as a chain
// and answers its first action (the head NOP itself when nothing follows it).
ACTION* CutChain(ACTION* head) {
    // Nested brackets have already cut out their own actions, so what follows the head belongs to
    // this bracket. With a list of X, NOP, A, B, X stays, the NOP goes and the chain A, B is
    // answered.
    KNODE* first = head->GetNext() ? head->GetNext() : head;
    if (first != head)
        head->Detach();
    KNODE* chain = break_list(first);
    // The actions of a chain hold each other through their links: marked as a chain head, the
    // first one takes the rest with it when only its successor still holds it.
    if (chain->GetNext())
        mark_head_list(chain);
    return static_cast<ACTION*>(chain);
}

int compile_statement();

// The bracket at the current read position; answers the chain of its actions, or null when it
// was empty.
// Brackets nest by recursion of the compiler (and of the evaluator later); deeper nesting than
// any program needs would run out of stack.
constexpr int kMaxBracketDepth = 200;
// Counts across all open brackets, including those of a compile started from within another,
// because they share one stack.
int g_bracketDepth = 0;

ACTION* CompileBracket(int kind, int position) {
    struct Depth {
        // The destructor lowers the count on every way out, including an exception, so a failed
        // compile does not use up depth for the next one.
        Depth() { g_bracketDepth++; }
        ~Depth() { g_bracketDepth--; }
    } depth;
    // The count already includes this bracket: 200 levels pass and the 201st is refused.
    if (g_bracketDepth > kMaxBracketDepth)
        k_error_at(position, "brackets nested too deeply");
    CPLFRAME* frame = cplframe_push(kind);
    frame->m_openPosition = position;
    ACTION* head = new_cframe_action(ACTION_NOP, 0);
    head->m_position = position;
    // Runs until a statement starts with the closing bracket. That bracket has then been consumed,
    // and the pop below hands the position behind it to the parent.
    while (compile_statement()) {
    }
    cplframe_pop();
    return CutChain(head);
}

// Collects one statement, starting with the token already read, and ends it with a TK_EOS token.
// If the bracket closes before any token, it sets `empty`, marks the frame finished and answers no
// tokens.
std::vector<KVAL> tokenize_statement(KVAL first, bool* empty) {
    CPLFRAME* f = cplframe_current();
    cplframe_free_tokens(f);
    // Collected in the frame; handed over whole at the end, so that a compile-time command of the
    // statement (which may free the frame's tokens) never pulls them from under the compiler.
    struct Collected {
        CPLFRAME* frame;
        std::vector<KVAL> Take() { return std::move(cplframe_tokens(frame)); }
        void push_back(const KVAL& token) { kval_copy(&token, cplframe_token_slot(frame)); }
    } tokens{f};
    *empty = false;
    if (first.type == TK_LBRACKET)
        k_unexpected_token(&first);
    KVAL token = first;
    bool isFirst = true;
    for (;;) {
        int t = token.type;
        if (t == TK_EOS || t == TK_END || t == TK_RPAREN || t == TK_RBRACKET) {
            if (isFirst && (t == TK_RPAREN || t == TK_RBRACKET)) {
                // A closing bracket in first place is legal only in the frame of its own kind; ")"
                // in a program or subscript frame is an error.
                bool ok = (t == TK_RPAREN && f->m_kind == CPL_PAREN) ||
                          (t == TK_RBRACKET && f->m_kind == CPL_SUBSCRIPT);
                if (!ok)
                    k_unexpected_token(&token);
                f->m_state = CPL_FINISHED;
                *empty = true;
                cplframe_free_tokens(f);
                return {};
            }
            // In "(a)" the first pass stops at ")" and steps back, so the next statement finds ")"
            // in first place and closes the level. TK_END is put back in the same way; TK_EOS is
            // used up.
            if (t != TK_EOS) {
                // The enclosing level reads the closing token again.
                f->m_read = f->m_prevRead;
            }
            KVAL end;
            // Whatever ended the statement, the token list ends in TK_EOS, which
            // compile_expression requires.
            end.type = TK_EOS;
            end.position = token.position;
            tokens.push_back(end);
            std::vector<KVAL> statement = tokens.Take();
            cplframe_free_tokens(f);
            return statement;
        }
        if (t == TK_LPAREN || t == TK_LBRACKET) {
            int pos = token.position;
            ACTION* chain = CompileBracket(t == TK_LPAREN ? CPL_PAREN : CPL_SUBSCRIPT, pos);
            // A subscript becomes three tokens: "[", the chain and "]". Parentheses leave just the
            // chain. split_assignment relies on this when it steps over subscripts three tokens at
            // a time.
            if (t == TK_LBRACKET) {
                KVAL open;
                open.type = TK_LBRACKET;
                open.position = pos;
                tokens.push_back(open);
            }
            KVAL value;
            kval_set_object(chain, &value);
            value.position = chain ? chain->m_position : pos;
            if (!value.position)
                value.position = pos;
            tokens.push_back(value);
            if (t == TK_LBRACKET) {
                KVAL close;
                close.type = TK_RBRACKET;
                close.position = pos;
                tokens.push_back(close);
            }
        } else if (t == TK_PAD) {
            k_error_at(token.position, "pad points within statement");
        } else {
            tokens.push_back(token);
        }
        isFirst = false;
        // Blanks are kept from the second token on, because split_assignment needs them to tell a
        // command name followed by arguments from a name inside an expression.
        token = ReadToken(f, TRUE);
    }
}

// -1: no command call; else the index of the token where it starts.
int split_assignment(std::vector<KVAL>& t) {
    size_t n = t.size();
    auto endOrBlank = [&](size_t i) {
        return i >= n || t[i].type == TK_BLANK || t[i].type == TK_EOS;
    };
    // A plain name in first place is a call when a blank, the end or a parenthesised value follows
    // it; followed directly by an operator it is left to the expression compiler.
    if (is_plain_name(&t[0]) && (endOrBlank(1) || t[1].type == KV_OBJ))
        return 0;
    if (!is_variable_name(&t[0]))
        return -1;
    size_t i = 1;
    if (i < n && t[i].type == TK_BLANK)
        i++;
    // For "$a[1][2] = foo 3" the tokens are $a at 0, subscripts at 1-3 and 4-6, a blank at 7, "="
    // at 8, a blank at 9 and foo at 10, so the answer is 10.
    while (i + 2 < n && t[i].type == TK_LBRACKET && t[i + 2].type == TK_RBRACKET)
        i += 3;
    if (i < n && t[i].type == TK_BLANK)
        i++;
    if (i < n && (t[i].type == TK_ASSIGN || (t[i].type >= 31 && t[i].type <= 49))) {
        i++;
        if (i < n && t[i].type == TK_BLANK)
            i++;
        // Stricter than in first place: a parenthesis right after the name does not make a call
        // here, so "$a = foo(1)" answers -1 and is compiled as an expression.
        if (i < n && is_plain_name(&t[i]) && endOrBlank(i + 1))
            return static_cast<int>(i);
    }
    return -1;
}

// Compiles the call starting at tokens[start] and appends it. Null means that no action is left in
// the list: the frame's state ruled the call out, or it was a compile-time command that has
// already run.
ACTION* compile_command_call(std::vector<KVAL>& tokens, size_t start) {
    CPLFRAME* f = cplframe_current();
    const KVAL& nameToken = tokens[start];
    KCOMMAND* command = find_command(nameToken.StringChars());
    bool compileTime = command && command->GetDesc() &&
                       (command->GetDesc()->flags & CMD_COMPILE_TIME);
    switch (f->m_state) {
    case CPL_SCAN_ONLY:
    case CPL_IN_DEFINITION:
        // Scanning compiles declarations only, and commands nested in a scanning frame; at the
        // scanned program's own level a command ends the scan (the check marks it finished).
        if (!compileTime && cplframe_in_definition())
            return nullptr;
        break;
    case CPL_FINISHED:
        return nullptr;
    case CPL_SKIPPING:
        if (!compileTime)
            return nullptr;
        break;
    default:
        break;
    }
    ACTION* action = compile_arguments(command, tokens.data() + start,
                                       static_cast<int>(tokens.size() - start), nameToken.position);
    append_cframe_action(action);
    // An unknown name still gives an action, but there are no parameters to bind keywords to.
    if (!command) {
        finish_action(action);
        return action;
    }
    bind_keywords(command, action, 0);
    finish_action(action);
    if (compileTime) {
        // Taken out of the list but held here while it runs. The command may push or pop compile
        // frames, so `f` should not be relied on afterwards.
        KPTR<ACTION> hold(action);
        action->Detach();
        k_run_action(action);
        return nullptr;
    }
    return action;
}

// Compiles one statement of the current level. 1 means go on, even if no action came of it; 0
// means that the level's text or bracket has ended.
int compile_statement() {
    CPLFRAME* f = cplframe_current();
    KVAL token;
    bool atEnd = false;
    for (;;) {
        token = ReadToken(f, FALSE);
        // Empty statements are passed over here, so tokenize_statement never starts on a TK_EOS.
        if (token.type != TK_EOS)
            break;
    }
    k_set_error_position(token.position);
    k_poll_interrupt();
    (void)atEnd;
    if (token.type == TK_END) {
        // The text ran out inside an open level. The error points at where that level was opened,
        // since the end of the text would not help to find it.
        if (f->m_kind == CPL_PAREN)
            k_error_at(f->m_openPosition, "no corresponding ')'");
        if (f->m_kind == CPL_SUBSCRIPT)
            k_error_at(f->m_openPosition, "no corresponding ']'");
        if (f->m_kind != CPL_PROGRAM)
            k_error_at(f->m_openPosition, "no corresponding 'end'");
        f->m_state = CPL_FINISHED;
        return 0;
    }
    int position = token.position;
    bool empty = false;
    std::vector<KVAL> tokens = tokenize_statement(token, &empty);
    if (empty)
        return 0;
    // Fetched again because brackets were compiled in between, and a compile-time command in them
    // can change the current frame.
    f = cplframe_current();
    int split = split_assignment(tokens);
    // A null answer is normal here, unlike in an assignment, where the call must leave a value to
    // assign.
    if (split == 0) {
        compile_command_call(tokens, 0);
        return 1;
    }
    if (split > 0) {
        CPLFRAME* before = cplframe_current();
        ACTION* call = compile_command_call(tokens, static_cast<size_t>(split));
        if (!call)
            k_error_at(position, "compile-time command in assign??");
        if (cplframe_current() != before)
            k_error_at(position, "command changed Cframe!!");
        // The call moves from the program's list into the expression; the hold keeps it alive
        // between the detach and the moment the token takes it.
        KPTR<ACTION> hold(call);
        call->Detach();
        // Cuts the arguments off and replaces the name with the call itself: "$a = foo 1" becomes
        // $a, "=", the call and TK_EOS, with the blanks before the call kept.
        tokens.resize(static_cast<size_t>(split) + 1);
        kval_set_object(call, &tokens[static_cast<size_t>(split)]);
        tokens[static_cast<size_t>(split)].position = call->m_position;
        KVAL end;
        end.type = TK_EOS;
        end.position = position;
        tokens.push_back(end);
    } else if (f->m_state != CPL_COMPILING) {
        // Skipped expressions add nothing, but 1 keeps the caller reading so that the end of the
        // skipped part is found.
        if (f->m_state == CPL_SKIPPING)
            return 1;
        auto* before = dynamic_cast<CPLFRAME*>(f->GetPrev());
        // A definition inside a frame that is not compiling still gets its expressions compiled.
        // In other cases an expression finishes the frame without producing an action.
        if (f->m_state == CPL_IN_DEFINITION && before && before->m_state != CPL_COMPILING)
            ;
        else {
            f->m_state = CPL_FINISHED;
            return 1;
        }
    }
    int count = 0;
    KVAL* output = compile_expression(tokens.data(), static_cast<int>(tokens.size()), &count);
    auto* action = new ACTION(ACTION_EXPRESSION, count);
    // The values move from the compiler's array into the action; the array belongs to this
    // function and is freed right after.
    for (int i = 0; i < count; i++)
        kval_take(&output[i], &action->GetValues()[i]);
    kval_array_free(output);
    action->m_position = position;
    append_cframe_action(action);
    finish_action(action);
    return 1;
}

}  // namespace

// Compiles the program of the current KFRAME's command, which must be set beforehand. With
// scanOnly the frame starts in CPL_SCAN_ONLY, so ordinary statements at the program's own level
// end the scan instead of being compiled.
void compile_program(BOOL scanOnly) {
    k_clear_error_position();
    KFRAME* kf = kframe_current();
    KCOMMAND* command = kf->m_command;
    PGM* program = command ? command->GetProgram() : nullptr;
    if (!program)
        k_runtime_error("Program error: no program to compile");
    CPLFRAME* entry = cplframe_current();
    CPLFRAME* f = cplframe_push(CPL_PROGRAM);
    if (scanOnly)
        f->m_state = CPL_SCAN_ONLY;
    f->m_command = command;
    f->m_program = program;
    int kind = program->m_kind;
    if (kind == 1 || kind == 4 || kind == 5 || kind == 8)
        command->GetDesc()->definitionScope = 1;
    read_k_program(program);
    // Taken only after read_k_program has filled m_text. The frames keep raw pointers into this
    // buffer, so the text must not change until they are popped.
    f->m_textStart = program->m_text;
    f->m_read = f->m_textStart;
    f->m_prevRead = f->m_read;
    ACTION* head = new_cframe_action(ACTION_NOP, 0);
    while (compile_statement()) {
    }
    // A frame still open above the program's own that is not finished is a block without its end.
    CPLFRAME* now = cplframe_current();
    if (now != f && now->m_state != CPL_FINISHED)
        k_error_at(now->m_openPosition, "no corresponding 'end'");
    // The NOP stays when nothing followed it, so an empty program still has an action in its list.
    if (head->GetNext())
        head->Detach();
    // Done once the whole text is compiled, when no further declaration can add a symbol.
    number_local_symbols(program);
    // Blocks may have left several frames open, so it pops down to the frame found on entry,
    // leaving the levels of an outer compile untouched.
    while (cplframe_current() != entry && cplframe_current() != cplframe_base())
        cplframe_pop();
}

// Compiles a piece of text as the program of a nameless command and runs it at once; null counts
// as empty text. The KFRAME must carry the command before compile_program is called, which looks
// it up there. The frame is KFK_PLAY while compiling and KFK_MACRO for the run.
void compile_command_text(const char* text, int programKind) {
    KFRAME* frame = kframe_push();
    auto* command = new KCOMMAND("", "", nullptr);
    frame->m_command = command;
    PGM* program = command->GetProgram();
    program->m_text = text ? text : "";
    program->m_kind = static_cast<BYTE>(programKind);
    frame->m_kind = KFK_PLAY;
    compile_program(FALSE);
    frame->m_kind = KFK_MACRO;
    auto* call = new ACTION(ACTION_KFUNC, 0);
    call->m_command = command;
    // The frame keeps the call alive while its program runs.
    frame->m_builtAction = call;
    frame->m_currentAction = call;
    k_call_kfunc(call);
}
