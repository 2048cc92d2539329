// The run time of expressions: a stack machine over the postfix values of an EXPRESSION action.
#include <climits>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KKinds.h"
#include "lang/KLexer.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KSysvars.h"
#include "lang/KValues.h"
#include "lang/VAR.h"

VAR* k_var_of(KOBJ* object) {
    if (!object)
        return nullptr;
    uint32_t kinds = kobj_kinds(object);
    if (kinds & KKIND_KSYM)
        return symbol_value(static_cast<KSYM*>(object));
    if (kinds & KKIND_VAR)
        return static_cast<VAR*>(object);
    if (kinds & KKIND_KPARAM) {
        auto* p = static_cast<KPARAM*>(object);
        KCOMMAND* command = p->GetCommand();
        for (KNODE* f = kframe_current(); f && f != kframe_base(); f = f->GetPrev()) {
            auto* frame = static_cast<KFRAME*>(f);
            if (frame->m_command.Get() != command)
                continue;
            if (!frame->m_callerParams) {
                if (f->GetPrev() && f->GetPrev() != kframe_base() &&
                    static_cast<KFRAME*>(f->GetPrev())->m_command.Get() == command)
                    continue;
                k_error("Missing parameter variable");
            }
            VAR* variable = &frame->m_callerParams[p->GetIndex()];
            if (param_flags(p) & PARAM_ARRAY) {
                VAR* array = variable->m_value.type == KV_OBJ ? kobj_as_var(variable->m_value.payload.object) : nullptr;
                if (!array)
                    k_error("No array supplied");
                return array;
            }
            return variable;
        }
        k_error("Missing parameter variable");
    }
    return nullptr;
}

VAR* k_array_element(VAR* variable, int index) {
    KNODE* before = nullptr;
    for (KNODE* n = variable->GetFirstChild(); n; n = n->GetNext()) {
        auto* e = static_cast<VAR*>(n);
        if (e->m_element == index)
            return e;
        if (e->m_element > index)
            break;
        before = n;
    }
    auto* element = new VAR;
    element->m_element = index;
    if (before)
        before->InsertAfter(element);
    else
        variable->AddFirstChild(element);
    return element;
}

void k_evaluate_value(KVAL* value) {
    BYTE index = value->paramIndex;
    int position = value->position;
    if (value->type == KV_OBJ && value->payload.object) {
        KOBJ* object = value->payload.object;
        if (VAR* variable = k_var_of(object)) {
            if (value->flags & KVF_OWNS) {
                // The value may hold the last reference to the variable (an array element).
                KVAL copy;
                kval_copy(&variable->m_value, &copy);
                kval_take(&copy, value);
            } else {
                kval_copy(&variable->m_value, value);
            }
        } else if (auto* action = kobj_as_action(object)) {
            KPTR<ACTION> hold(action);
            k_execute_action(action);
            KVAL copy;
            kval_copy(&kframe_current()->m_result, &copy);
            kval_take(&copy, value);
        }
    }
    while (value->type == KV_SYSVAR) {
        SYSVAR_DESC* row = sysvar_from_ref(static_cast<uint32_t>(value->payload.word));
        if (!row)
            k_value_error(value, "@variable not found");
        if ((row->flags & SYSVAR_INDEXED) &&
            (row->currentIndex < row->lowestIndex || row->currentIndex > row->highestIndex))
            k_value_error(value, "bad subscript for @variable");
        KVAL read;
        sysvar_get(row, &read);
        kval_take(&read, value);
    }
    if (value->type > KV_OBJ)
        k_value_error(value, "Value required");
    value->paramIndex = index;
    if (!value->position)
        value->position = position;
}

namespace {

void Plain(KVAL* v) {
    if (v->type == KV_INT || v->type == KV_DOUBLE || v->type == KV_STRING)
        return;
    // A variable holding a number: the copy k_evaluate_value makes, without its detours.
    if (v->type == KV_OBJ && !(v->flags & KVF_OWNS) && v->payload.object) {
        VAR* variable = k_var_of(v->payload.object);
        if (variable && (variable->m_value.type == KV_INT || variable->m_value.type == KV_DOUBLE)) {
            const KVAL& source = variable->m_value;
            int position = v->position;
            v->type = source.type;
            v->flags = source.flags & (KVF_NULL_OBJ | KVF_PARAM_REF);
            v->payload.word = source.payload.word;
            v->tokenFlags = source.tokenFlags;
            v->position = source.position ? source.position : position;
            return;
        }
    }
    k_evaluate_value(v);
}

// Two integers under + - * or a comparison: the result kval_set_int gives, at a's position.
bool IntegerFast(int op, KVAL* a, const KVAL* b) {
    if (a->type != KV_INT || b->type != KV_INT)
        return false;
    uint32_t x = static_cast<uint32_t>(a->payload.i), y = static_cast<uint32_t>(b->payload.i);
    int32_t r;
    switch (op) {
    case TK_PLUS: r = static_cast<int32_t>(x + y); break;
    case TK_MINUS: r = static_cast<int32_t>(x - y); break;
    case TK_TIMES: r = static_cast<int32_t>(x * y); break;
    case TK_EQ: r = a->payload.i == b->payload.i; break;
    case TK_NE: r = a->payload.i != b->payload.i; break;
    case TK_LT: r = a->payload.i < b->payload.i; break;
    case TK_GT: r = a->payload.i > b->payload.i; break;
    case TK_LE: r = a->payload.i <= b->payload.i; break;
    case TK_GE: r = a->payload.i >= b->payload.i; break;
    default: return false;
    }
    a->flags = 0;
    a->payload.word = 0;
    a->payload.i = r;
    return true;
}

void RequireValue(KVAL* v) {
    if (v->type == KV_UNDEF)
        k_value_error(v, "Value required");
}

bool OneChar(const KVAL* v) { return v->type == KV_STRING && v->StringChars() && strlen(v->StringChars()) == 1; }

// The real remainder: a - b x q with q the quotient a / b truncated to a 32-bit integer, so that
// 5.1 % 1.7 is 0 where the exact remainder of the two binary fractions is 1.6999999999999997.
// A quotient beyond the 32-bit range (or not a number) has no such integer: converting it is
// undefined, and the processor's answer, the smallest integer, would give a "remainder" far
// larger than the divisor. There the exact remainder is taken, which has the dividend's sign
// as the formula's has.
double RealRemainder(double a, double b) {
    const double q = a / b;
    if (!(q > -2147483649.0 && q < 2147483648.0))
        return std::fmod(a, b);
    return a - b * static_cast<int32_t>(q);
}

void Arithmetic(int op, KVAL* a, KVAL* b) {
    Plain(a);
    Plain(b);
    if (IntegerFast(op, a, b))
        return;
    RequireValue(a);
    RequireValue(b);
    int position = a->position;
    if (op == TK_JOIN) {
        if (a->type != KV_STRING || b->type != KV_STRING)
            k_value_error(a->type != KV_STRING ? a : b, "String required");
        CString text = a->String() + b->String();
        kval_set_string(text, a);
        a->position = position;
        return;
    }
    if (op == TK_LAND || op == TK_LOR) {
        bool x = a->type == KV_DOUBLE ? a->payload.d != 0.0 : kval_int(a) != 0;
        bool y = b->type == KV_DOUBLE ? b->payload.d != 0.0 : kval_int(b) != 0;
        kval_set_int(op == TK_LAND ? (x && y) : (x || y), a);
        a->position = position;
        return;
    }
    if (op == TK_AND || op == TK_OR || op == TK_XOR || op == TK_SHL || op == TK_SHR) {
        int32_t x = kval_int(a), y = kval_int(b);
        int32_t r = 0;
        switch (op) {
        case TK_AND: r = x & y; break;
        case TK_OR: r = x | y; break;
        case TK_XOR: r = x ^ y; break;
        case TK_SHL: r = static_cast<int32_t>(static_cast<uint32_t>(x) << (y & 31)); break;
        default: r = x >> (y & 31); break;
        }
        kval_set_int(r, a);
        a->position = position;
        return;
    }
    bool charResult = false;
    int type;
    if (a->type == KV_DOUBLE || b->type == KV_DOUBLE) {
        kval_convert(a, KV_DOUBLE);
        kval_convert(b, KV_DOUBLE);
        type = KV_DOUBLE;
    } else if (a->type == KV_INT && b->type == KV_INT) {
        type = KV_INT;
    } else if ((OneChar(a) || a->type == KV_INT) && (OneChar(b) || b->type == KV_INT)) {
        charResult = op == TK_PLUS || op == TK_MINUS;
        kval_convert(a, KV_INT);
        kval_convert(b, KV_INT);
        type = KV_INT;
    } else {
        k_value_error(a, "Illegal arithmetic operation on non-integers");
    }
    if (type == KV_DOUBLE) {
        double x = a->payload.d, y = b->payload.d, r = 0;
        switch (op) {
        case TK_PLUS: r = x + y; break;
        case TK_MINUS: r = x - y; break;
        case TK_TIMES: r = x * y; break;
        case TK_DIVIDE:
            if (y == 0.0)
                k_value_error(b, "Divide by zero");
            r = x / y;
            break;
        default:
            if (y == 0.0)
                k_value_error(b, "Divide by zero");
            r = RealRemainder(x, y);
            break;
        }
        kval_set_double(r, a);
    } else {
        int32_t x = a->payload.i, y = b->payload.i;
        int64_t r = 0;
        switch (op) {
        case TK_PLUS: r = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y)); break;
        case TK_MINUS: r = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y)); break;
        case TK_TIMES: r = static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y)); break;
        case TK_DIVIDE:
            if (y == 0)
                k_value_error(b, "Divide by zero");
            // The smallest integer divided by -1 wraps to itself instead of trapping.
            r = (x == INT_MIN && y == -1) ? INT_MIN : x / y;
            break;
        default:
            if (y == 0)
                k_value_error(b, "Divide by zero");
            r = (y == -1) ? 0 : x % y;
            break;
        }
        if (charResult) {
            char text[2] = {static_cast<char>(r), 0};
            kval_set_string(text, a);
        } else {
            kval_set_int(static_cast<int32_t>(r), a);
        }
    }
    a->position = position;
}

void Compare(int op, KVAL* a, KVAL* b) {
    Plain(a);
    Plain(b);
    if (IntegerFast(op, a, b))
        return;
    int position = a->position;
    int r;
    if (op == TK_EQ || op == TK_NE) {
        bool equal;
        if (a->type == KV_UNDEF || b->type == KV_UNDEF)
            equal = a->type == b->type;
        else
            equal = kval_compare(a, b) == 0;
        r = (op == TK_EQ) == equal;
    } else {
        int c = kval_compare(a, b);
        switch (op) {
        case TK_LT: r = c < 0; break;
        case TK_GT: r = c > 0; break;
        case TK_LE: r = c <= 0; break;
        default: r = c >= 0; break;
        }
    }
    kval_set_int(r, a);
    a->position = position;
}

void Assign(KVAL* target, KVAL* right) {
    Plain(right);
    if (target->type == KV_SYSVAR) {
        SYSVAR_DESC* row = sysvar_from_ref(static_cast<uint32_t>(target->payload.word));
        KFRAME* frame = kframe_current();
        if (!row || !sysvar_subscript(right, row))
            sysvar_bad_assignment(row ? sysvar_name_text(row) : CString("?"), right);
        // Frames a setter pushed end here.
        if (kframe_is_active(frame))
            kframe_pop_to(frame);
        return;
    }
    KOBJ* object = target->type == KV_OBJ ? target->payload.object : nullptr;
    uint32_t kinds = object ? kobj_kinds(object) : 0;
    if (kinds & KKIND_ACTION) {
        auto* member = static_cast<ACTION*>(object);
        if (member->GetKind() == ACTION_MEMBER) {
            KOBJ* edited = member->GetValues()[0].type == KV_OBJ ? member->GetValues()[0].payload.object : nullptr;
            KVAL pair[2];
            kval_copy(&member->GetValues()[1], &pair[0]);
            pair[0].tokenFlags |= KVT_KEYWORD;
            kval_copy(right, &pair[1]);
            kframe_set_list_values(pair, 2);
            KFRAME* frame = kframe_current();
            cmd_edit(edited, 0, 0, 0, 0, nullptr, 0);
            if (kframe_is_active(frame))
                kframe_pop_to(frame);
            frame->m_listStart = nullptr;
            return;
        }
    }
    VAR* variable = (kinds & KKIND_KSYM) ? symbol_value(static_cast<KSYM*>(object)) : k_var_of(object);
    if (!variable)
        k_value_error(target, "Variable required");
    KVAL& old = variable->m_value;
    if (old.type == KV_OBJ && old.payload.object &&
        old.payload.object->GetOwner() == reinterpret_cast<uintptr_t>(variable))
        old.payload.object->SetOwner(0);
    BYTE index = old.paramIndex;
    kval_copy(right, &variable->m_value);
    variable->m_value.paramIndex = index;
    variable->m_value.flags &= ~KVF_DEFAULT;
    if (KNODE* symbol = variable->GetParent())
        KOBJ::AssignId(symbol);
    // The variable that was given the object last is the one that names it; an object named by a
    // system variable keeps that name when a symbol's variable takes it.
    if (variable->m_value.type == KV_OBJ && variable->m_value.payload.object) {
        KOBJ* value = variable->m_value.payload.object;
        bool systemOwned = (value->GetOwner() & 1) != 0;
        if (!(systemOwned && variable->GetParent()))
            value->SetOwner(reinterpret_cast<uintptr_t>(variable));
    }
}

}  // namespace

BOOL k_fold_constants(int op, KVAL* a, const KVAL* b) {
    auto number = [](const KVAL* v) {
        return (v->type == KV_INT || v->type == KV_DOUBLE) && !(v->flags & (KVF_NULL_OBJ | KVF_PARAM_REF));
    };
    if (!number(a) || (b && !number(b)))
        return FALSE;
    if (!b) {
        if (op != TK_NEGATE)
            return FALSE;
        int position = a->position;
        if (a->type == KV_DOUBLE)
            kval_set_double(-a->payload.d, a);
        else
            kval_set_int(static_cast<int32_t>(0u - static_cast<uint32_t>(a->payload.i)), a);
        a->position = position;
        return TRUE;
    }
    if (op < TK_PLUS || op > TK_XOR || op == TK_JOIN)
        return FALSE;
    // A zero divisor is left to the run time, which reports it where it happens.
    if ((op == TK_DIVIDE || op == TK_REMAINDER) &&
        (b->type == KV_DOUBLE ? b->payload.d == 0.0 : b->payload.i == 0))
        return FALSE;
    KVAL right;
    right.CopyFieldsFrom(*b);
    Arithmetic(op, a, &right);
    return TRUE;
}

namespace {

// One value stack per thread, reused by every expression: an expression works on the values above
// those of the expressions still running under it (a command called inside an expression runs
// its own). It is not kept in a frame because an expression may pop its own frame.
struct ValueStack {
    KVAL* values = nullptr;
    int capacity = 0;
    int top = 0;
    ~ValueStack() { delete[] values; }
};
thread_local ValueStack t_values;

// The values one expression uses. Values above the expression's top never own a payload, so a
// push only writes the record; what is left is released on the way out, errors included.
class StackWindow {
public:
    explicit StackWindow(int need) : need_(need) {
        ValueStack& s = t_values;
        if (s.top + need > s.capacity) {
            if (s.top == 0) {
                delete[] s.values;
                s.capacity = need > 256 ? need : 256;
                s.values = new KVAL[static_cast<size_t>(s.capacity)];
            } else {
                // Deeper than the stack: this expression gets values of its own.
                own_ = new KVAL[static_cast<size_t>(need)];
            }
        }
        if (own_) {
            base_ = own_;
        } else {
            base_ = s.values + s.top;
            s.top += need;
        }
    }
    ~StackWindow() {
        for (int i = 0; i < size; i++)
            if (base_[i].flags & KVF_OWNS)
                kval_clear(&base_[i]);
        if (own_)
            delete[] own_;
        else
            t_values.top -= need_;
    }
    StackWindow(const StackWindow&) = delete;
    StackWindow& operator=(const StackWindow&) = delete;

    KVAL& operator[](int i) { return base_[i]; }
    KVAL& Back() { return base_[size - 1]; }
    // A pushed operand refers to the action's own value without counting or copying it: the
    // action outlives its run.
    void PushBorrowed(const KVAL& v) {
        KVAL& s = base_[size++];
        if ((v.type == KV_STRING || v.type == KV_OBJ) && !v.payload.word) {
            s.Forget();
            kval_copy(&v, &s);
            return;
        }
        s.CopyFieldsFrom(v);
        BYTE kept = v.flags & (KVF_NULL_OBJ | KVF_PARAM_REF);
        if (v.type == KV_STRING)
            kept |= (v.flags & KVF_INLINE) ? KVF_INLINE : KVF_BORROWED;
        else if (v.type == KV_OBJ)
            kept |= KVF_BORROWED;
        s.flags = kept;
    }
    void Pop() {
        KVAL& v = base_[--size];
        if (v.flags & KVF_OWNS)
            kval_clear(&v);
    }

    int size = 0;

private:
    KVAL* base_ = nullptr;
    KVAL* own_ = nullptr;
    int need_;
};

// A borrowed copy of a stack value, released (when it came to own something) on the way out.
struct Scratch {
    KVAL value;
    explicit Scratch(const KVAL& from) { kval_move_raw(&from, &value); }
};

}  // namespace

namespace {

// The integer path: an expression of integer constants and variables holding plain integers under
// + - * and comparisons, with at most a final assignment to a variable, computed on plain integers.
// It has the effects of the general path exactly (the same values, positions and serials land in
// the variable and the frame's result); before its only side effect, the assignment, it leaves
// anything else to the general path by answering false.
struct IntEntry {
    int32_t value;
    int32_t position;
    BYTE tokenFlags;
    BYTE paramIndex;
    const KVAL* target;  // an assignment's target operand, not read
};

// No class derives from KSYM, so telling a symbol operand needs no call.
inline KSYM* SymbolOperand(KOBJ* object) {
    if (object && typeid(*object) == typeid(KSYM))
        return static_cast<KSYM*>(object);
    return kobj_as_sym(object);
}

// symbol_value_or_null, with the common cases in line: a global's variable, and a local of the
// program whose block the frame remembers.
inline VAR* SymbolVariable(KSYM* symbol) {
    if (symbol->m_kind != 2)
        return static_cast<VAR*>(symbol->GetFirstChild());
    const KFRAME* current = kframe_current();
    KNODE* list = symbol->GetParent();
    int index = symbol->m_index;
    if (current->m_slotList == list && list && index >= 0 && index < current->m_slotCount)
        return &current->m_slotBlock[index];
    return symbol_value_or_null(symbol);
}

// The value of the variable an operand names, when it is a plain integer.
inline bool IntegerOfVariable(const VAR* variable, const KVAL& operand, IntEntry* entry) {
    if (!variable)
        return false;
    const KVAL& source = variable->m_value;
    if (source.type != KV_INT || (source.flags & (KVF_NULL_OBJ | KVF_PARAM_REF)))
        return false;
    *entry = {source.payload.i, source.position ? source.position : operand.position, source.tokenFlags,
              operand.paramIndex, nullptr};
    return true;
}

inline bool PlainIntegerOf(const KVAL& operand, IntEntry* entry) {
    if (operand.type == KV_INT) {
        if (operand.flags & (KVF_NULL_OBJ | KVF_PARAM_REF))
            return false;
        *entry = {operand.payload.i, operand.position, operand.tokenFlags, operand.paramIndex, nullptr};
        return true;
    }
    if (operand.type != KV_OBJ)
        return false;
    KSYM* symbol = SymbolOperand(operand.payload.object);
    return symbol && IntegerOfVariable(SymbolVariable(symbol), operand, entry);
}

[[gnu::always_inline]] inline bool IntegerOperation(int op, int32_t x, int32_t y, int32_t* r) {
    uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    switch (op) {
    case TK_PLUS: *r = static_cast<int32_t>(ux + uy); return true;
    case TK_MINUS: *r = static_cast<int32_t>(ux - uy); return true;
    case TK_TIMES: *r = static_cast<int32_t>(ux * uy); return true;
    case TK_EQ: *r = x == y; return true;
    case TK_NE: *r = x != y; return true;
    case TK_LT: *r = x < y; return true;
    case TK_GT: *r = x > y; return true;
    case TK_LE: *r = x <= y; return true;
    case TK_GE: *r = x >= y; return true;
    default: return false;
    }
}

KVAL IntegerValue(const IntEntry& e) {
    KVAL v;
    v.type = KV_INT;
    v.payload.i = e.value;
    v.position = e.position;
    v.tokenFlags = e.tokenFlags;
    v.paramIndex = e.paramIndex;
    return v;
}

// The target operand as the general path holds it on its stack: borrowed.
KVAL BorrowedOperand(const KVAL& operand) {
    KVAL v;
    v.CopyFieldsFrom(operand);
    v.flags = (operand.flags & (KVF_NULL_OBJ | KVF_PARAM_REF)) | KVF_BORROWED;
    return v;
}

bool RunIntegerExpression(ACTION* action) {
    constexpr int kMost = 32;
    const int count = action->GetCount();
    const KVAL* values = action->GetValues();
    if (count < 2 || count > kMost)
        return false;
    IntEntry stack[kMost];
    int size = 0;
    VAR* targetVariable = nullptr;  // resolved once for the reads and the write
    int position = 0;  // the error position the general path would have set by now
    for (int i = 0; i < count; i++) {
        const KVAL& v = values[i];
        if (v.position)
            position = v.position;
        int code = v.type;
        if (code == KV_INT || code == KV_OBJ) {
            // An assignment's target is the first operand, followed in the end by the assignment.
            int last = values[count - 1].type;
            if (i == 0 && code == KV_OBJ && (last == TK_ASSIGN || last == TK_PLUS_ASSIGN ||
                                              last == TK_PLUS_ASSIGN + 1 || last == TK_PLUS_ASSIGN + 2)) {
                KSYM* symbol = SymbolOperand(v.payload.object);
                if (!symbol)
                    return false;
                targetVariable = SymbolVariable(symbol);
                if (!targetVariable)
                    return false;
                stack[size++] = {0, v.position, v.tokenFlags, v.paramIndex, &v};
                continue;
            }
            bool known = targetVariable && code == KV_OBJ && v.payload.object == values[0].payload.object;
            if (!(known ? IntegerOfVariable(targetVariable, v, &stack[size]) : PlainIntegerOf(v, &stack[size])))
                return false;
            size++;
            continue;
        }
        if (size < 2)
            return false;
        IntEntry& a = stack[size - 2];
        const IntEntry& b = stack[size - 1];
        if (code == TK_ASSIGN || (code >= TK_PLUS_ASSIGN && code <= TK_PLUS_ASSIGN + 2)) {
            if (i != count - 1 || size != 2 || !a.target)
                return false;
            // The assigned value's fields, kept apart (no record is built on the fast way).
            int32_t number = b.value, at = b.position;
            BYTE tokenFlags = b.tokenFlags, paramIndex = b.paramIndex;
            if (code != TK_ASSIGN) {
                IntEntry current;
                if (!IntegerOfVariable(targetVariable, *a.target, &current))
                    return false;
                static const int kOps[] = {TK_PLUS, TK_MINUS, TK_TIMES};
                IntegerOperation(kOps[code - TK_PLUS_ASSIGN], current.value, b.value, &number);
                at = current.position;
                tokenFlags = current.tokenFlags;
                paramIndex = current.paramIndex;
            }
            k_set_error_position(position);
            const KVAL& operand = *a.target;
            VAR* variable = targetVariable;
            KVAL& result = kframe_current()->m_result;
            int was = variable ? variable->m_value.type : KV_OBJ;
            if ((was == KV_UNDEF || was == KV_INT || was == KV_DOUBLE) && !(variable->m_value.flags & KVF_OWNS) &&
                !(result.flags & KVF_OWNS)) {
                // Assign and the read of the target after it, on records that own nothing.
                uintptr_t word = static_cast<uint32_t>(number);
                KVAL& value = variable->m_value;
                value.type = KV_INT;
                value.flags = 0;
                value.payload.word = word;
                value.position = at;
                value.tokenFlags = tokenFlags;
                if (KNODE* symbol = variable->GetParent())
                    KOBJ::AssignId(symbol);
                result.type = KV_INT;
                result.flags = 0;
                result.payload.word = word;
                result.paramIndex = operand.paramIndex;
                result.position = at ? at : operand.position;
                result.tokenFlags = tokenFlags;
                return true;
            }
            KVAL right = IntegerValue({number, at, tokenFlags, paramIndex, nullptr});
            KVAL target = BorrowedOperand(operand);
            Assign(&target, &right);
            // The result: the variable's value read through the target, as the general path does.
            Plain(&target);
            kval_copy(&target, &result);
            return true;
        }
        if (a.target || !IntegerOperation(code, a.value, b.value, &a.value))
            return false;
        size--;
    }
    if (size != 1 || stack[0].target)
        return false;
    k_set_error_position(position);
    KVAL& result = kframe_current()->m_result;
    if (result.flags & KVF_OWNS)
        kval_clear(&result);
    const IntEntry& top = stack[0];
    result.type = KV_INT;
    result.flags = 0;
    result.payload.word = 0;
    result.payload.i = top.value;
    result.paramIndex = top.paramIndex;
    result.position = top.position;
    result.tokenFlags = top.tokenFlags;
    return true;
}

}  // namespace

namespace {
void RunGeneralExpression(ACTION* action);

// No class derives from ACTION, so telling a sibling or a branch target needs no call.
inline ACTION* AsAction(KOBJ* object) {
    if (object && typeid(*object) == typeid(ACTION))
        return static_cast<ACTION*>(object);
    return kobj_as_action(object);
}

// A branch on an integer result; false leaves any other result to the general branch.
bool IntegerBranch(KFRAME* frame, ACTION* action) {
    const KVAL* values = action->GetValues();
    ACTION* zero = values[0].type == KV_OBJ ? AsAction(values[0].payload.object) : nullptr;
    ACTION* nonzero = values[1].type == KV_OBJ ? AsAction(values[1].payload.object) : nullptr;
    ACTION* next = zero;
    if (zero != nonzero) {
        const KVAL& r = frame->m_result;
        if (r.type != KV_INT)
            return false;
        next = r.payload.i != 0 ? nonzero : zero;
    }
    if (next)
        frame->m_nextAction = next;
    return true;
}

// ---- fused loops ----
// A loop whose actions are all integer expressions, branches and labels is compiled, each time it
// is entered, into steps with its variables found once; the steps then run round by round without
// reading the actions again. They have the effects of the actions exactly (values, positions,
// serials, the frame's result and its next and current action); a step that meets anything the
// integer path would not take ends the run before its side effects, and the statement loop goes on
// from that action.
constexpr int kFusedMostSteps = 64;
constexpr int kFusedMostValues = 32;
enum : int16_t { kFusedConstant = -1, kFusedVariable = -2 };

struct FusedOp {
    int16_t code;  // kFusedConstant, kFusedVariable or an operator's token
    const VAR* variable;
    const KVAL* operand;
    IntEntry constant;
};

struct FusedStep {
    ACTION* action;
    int kind;
    int position;       // the action's position, set before it runs
    int valuePosition;  // an expression's last operand position (0 leaves the one before)
    int firstOp = 0, opCount = 0;
    VAR* target = nullptr;
    const KVAL* targetOperand = nullptr;
    int assign = 0;  // the assignment's token, or 0
    ACTION* zero = nullptr;
    ACTION* nonzero = nullptr;
    int zeroIndex = -1, nonzeroIndex = -1;  // the targets' steps, -1 outside the loop
};

bool IntegerOperator(int code) {
    switch (code) {
    case TK_PLUS: case TK_MINUS: case TK_TIMES: case TK_EQ: case TK_NE:
    case TK_LT: case TK_GT: case TK_LE: case TK_GE: return true;
    default: return false;
    }
}

bool IsAssignment(int code) { return code == TK_ASSIGN || (code >= TK_PLUS_ASSIGN && code <= TK_PLUS_ASSIGN + 2); }

// Accepts what RunIntegerExpression accepts before it looks at the variables' values.
bool CompileFusedExpression(ACTION* action, FusedStep* step, std::vector<FusedOp>* ops) {
    const int count = action->GetCount();
    const KVAL* values = action->GetValues();
    if (count < 2 || count > kFusedMostValues)
        return false;
    const bool assigns = IsAssignment(values[count - 1].type);
    step->firstOp = static_cast<int>(ops->size());
    int size = 0;
    for (int i = 0; i < count; i++) {
        const KVAL& v = values[i];
        if (v.position)
            step->valuePosition = v.position;
        int code = v.type;
        if (code == KV_INT || code == KV_OBJ) {
            FusedOp op{kFusedConstant, nullptr, &v, {}};
            if (i == 0 && code == KV_OBJ && assigns) {
                KSYM* symbol = SymbolOperand(v.payload.object);
                VAR* variable = symbol ? SymbolVariable(symbol) : nullptr;
                if (!variable)
                    return false;
                step->target = variable;
                step->targetOperand = &v;
                size++;
                continue;
            }
            if (step->target && code == KV_OBJ && v.payload.object == values[0].payload.object) {
                op.code = kFusedVariable;
                op.variable = step->target;
            } else if (code == KV_INT) {
                if (v.flags & (KVF_NULL_OBJ | KVF_PARAM_REF))
                    return false;
                op.constant = {v.payload.i, v.position, v.tokenFlags, v.paramIndex, nullptr};
            } else {
                KSYM* symbol = SymbolOperand(v.payload.object);
                op.variable = symbol ? SymbolVariable(symbol) : nullptr;
                if (!op.variable)
                    return false;
                op.code = kFusedVariable;
            }
            ops->push_back(op);
            size++;
            continue;
        }
        if (size < 2)
            return false;
        if (IsAssignment(code)) {
            if (i != count - 1 || size != 2 || !step->target)
                return false;
            step->assign = code;
            continue;
        }
        if ((step->target && size == 2) || !IntegerOperator(code))
            return false;
        ops->push_back({static_cast<int16_t>(code), nullptr, nullptr, {}});
        size--;
    }
    step->opCount = static_cast<int>(ops->size()) - step->firstOp;
    return step->assign ? true : size == 1 && !step->target;
}

// Runs one expression step; false, having changed nothing, where the integer path would not take it.
inline bool LoadFusedOperand(const FusedOp& op, IntEntry* entry) {
    if (op.code == kFusedConstant) {
        *entry = op.constant;
        return true;
    }
    return IntegerOfVariable(op.variable, *op.operand, entry);
}

bool RunFusedExpression(KFRAME* frame, const FusedStep& step, const FusedOp* ops) {
    IntEntry stack[kFusedMostValues];
    int size = 0;
    // The common shapes without the stack loop: one operand, and two under one operator.
    if (step.opCount == 1) {
        if (!LoadFusedOperand(ops[0], &stack[0]))
            return false;
    } else if (step.opCount == 3 && ops[2].code >= 0) {
        IntEntry y;
        if (!LoadFusedOperand(ops[0], &stack[0]) || !LoadFusedOperand(ops[1], &y))
            return false;
        IntegerOperation(ops[2].code, stack[0].value, y.value, &stack[0].value);
    } else for (int k = 0; k < step.opCount; k++) {
        const FusedOp& op = ops[k];
        if (op.code == kFusedConstant) {
            stack[size++] = op.constant;
        } else if (op.code == kFusedVariable) {
            if (!IntegerOfVariable(op.variable, *op.operand, &stack[size]))
                return false;
            size++;
        } else {
            IntegerOperation(op.code, stack[size - 2].value, stack[size - 1].value, &stack[size - 2].value);
            size--;
        }
    }
    KVAL& result = frame->m_result;
    if (result.flags & KVF_OWNS)
        return false;
    const IntEntry& b = stack[0];
    if (!step.assign) {
        k_set_error_position(step.valuePosition);
        result.type = KV_INT;
        result.flags = 0;
        result.payload.word = 0;
        result.payload.i = b.value;
        result.paramIndex = b.paramIndex;
        result.position = b.position;
        result.tokenFlags = b.tokenFlags;
        return true;
    }
    int32_t number = b.value, at = b.position;
    BYTE tokenFlags = b.tokenFlags;
    VAR* variable = step.target;
    const KVAL& operand = *step.targetOperand;
    if (step.assign != TK_ASSIGN) {
        IntEntry current;
        if (!IntegerOfVariable(variable, operand, &current))
            return false;
        static const int kOps[] = {TK_PLUS, TK_MINUS, TK_TIMES};
        IntegerOperation(kOps[step.assign - TK_PLUS_ASSIGN], current.value, b.value, &number);
        at = current.position;
        tokenFlags = current.tokenFlags;
    }
    KVAL& value = variable->m_value;
    int was = value.type;
    if (!(was == KV_UNDEF || was == KV_INT || was == KV_DOUBLE) || (value.flags & KVF_OWNS))
        return false;
    k_set_error_position(step.valuePosition);
    uintptr_t word = static_cast<uint32_t>(number);
    value.type = KV_INT;
    value.flags = 0;
    value.payload.word = word;
    value.position = at;
    value.tokenFlags = tokenFlags;
    if (KNODE* symbol = variable->GetParent())
        KOBJ::AssignId(symbol);
    result.type = KV_INT;
    result.flags = 0;
    result.payload.word = word;
    result.paramIndex = operand.paramIndex;
    result.position = at ? at : operand.position;
    result.tokenFlags = tokenFlags;
    return true;
}

// The last jump that could not be fused (only compared, never followed): not compiled again.
thread_local const ACTION* t_unfused = nullptr;
thread_local bool t_fusionOff = false;

// ---- fused loops on registers ----
// When every variable a fused loop reads or writes holds a plain integer as the loop is entered,
// and the frame's result is a plain integer, no step can leave the integer path while the loop
// runs: nothing but the loop's own steps touches those values. The loop then runs on registers
// (the variables' values, positions and token flags, and the frame's result) and writes them back
// when it ends; the symbols take the serials their last assignments would have taken, from one
// advance of the counter. What is left behind is what the steps leave one by one.
constexpr int kMostRegisters = 64;

struct RegisterValue {
    int32_t value;
    int32_t position;
    BYTE tokenFlags;
};

// An operand: a register, or a constant (register -1); position and parameter index are the
// operand's own (a register's value without a position takes the operand's).
struct RegisterOperand {
    int16_t reg;
    int16_t code;  // an operator's token; -1 for an operand
    IntEntry constant;
    int32_t position;
    BYTE paramIndex;
};

enum RegisterStepKind {
    kRegisterNop,
    kRegisterJump,     // the loop's jump back to its start
    kRegisterBranch,   // on the result, zero or not (both ways alike for a jump)
    kRegisterValue,    // the result of one operand or two under an operator
    kRegisterAssign,   // a register set from one operand or two under an operator
    kRegisterCompound, // a register's value under an operator with one operand or two
    kRegisterGeneral,  // any other shape, on a stack
    kRegisterKinds
};

struct RegisterStep {
    const void* handler;
    int kind;
    int positionAfter;  // the error position the step leaves (0: the one before)
    RegisterOperand first, second;  // the operands of the one- and two-operand shapes
    const RegisterOperand* ops;
    int opCount;
    int binary;  // the operator of a two-operand shape, 0 for one operand
    int target;
    int32_t targetPosition;
    BYTE targetParamIndex;
    BYTE symbol;   // the target register's variable belongs to a symbol
    int compound;  // the compound assignment's operator
    int zeroIndex, nonzeroIndex;
};

[[gnu::always_inline]] inline void LoadOperand(const RegisterOperand& op, const RegisterValue* regs, IntEntry* e) {
    if (op.reg < 0) {
        *e = op.constant;
        return;
    }
    const RegisterValue& r = regs[op.reg];
    e->value = r.value;
    e->position = r.position ? r.position : op.position;
    e->tokenFlags = r.tokenFlags;
    e->paramIndex = op.paramIndex;
    e->target = nullptr;
}

// The value of an expression step's operands and operators.
template <bool kGeneral>
[[gnu::always_inline]] inline IntEntry EvaluateOperands(const RegisterStep& step, const RegisterValue* regs) {
    IntEntry b;
    if (!kGeneral) {
        LoadOperand(step.first, regs, &b);
        if (step.binary) {
            IntEntry y;
            LoadOperand(step.second, regs, &y);
            IntegerOperation(step.binary, b.value, y.value, &b.value);
        }
        return b;
    }
    const RegisterOperand* o = step.ops;
    IntEntry stack[kFusedMostValues];
    int size = 0;
    for (int k = 0; k < step.opCount; k++) {
        if (o[k].code < 0) {
            LoadOperand(o[k], regs, &stack[size++]);
        } else {
            IntegerOperation(o[k].code, stack[size - 2].value, stack[size - 1].value, &stack[size - 2].value);
            size--;
        }
    }
    return stack[0];
}

// Answers false, having changed nothing, when the loop cannot run on registers.
bool RunRegisterLoop(KFRAME* frame, const FusedStep* steps, int count, const std::vector<FusedOp>& fused,
                     ACTION* jump) {
    VAR* variables[kMostRegisters];
    int registers = 0;
    auto registerOf = [&](const VAR* variable) -> int {
        for (int r = 0; r < registers; r++)
            if (variables[r] == variable)
                return r;
        if (registers == kMostRegisters)
            return -1;
        variables[registers] = const_cast<VAR*>(variable);
        return registers++;
    };
    std::vector<RegisterOperand> ops(fused.size());
    for (size_t k = 0; k < fused.size(); k++) {
        const FusedOp& f = fused[k];
        RegisterOperand& op = ops[k];
        op.reg = -1;
        op.code = f.code >= 0 ? f.code : -1;
        op.constant = f.constant;
        op.position = f.operand ? f.operand->position : 0;
        op.paramIndex = f.operand ? f.operand->paramIndex : 0;
        if (f.code == kFusedVariable) {
            const int r = registerOf(f.variable);
            if (r < 0)
                return false;
            op.reg = static_cast<int16_t>(r);
        }
    }
    if (steps[count - 1].action != jump || steps[count - 1].zeroIndex != 0)
        return false;  // the loop ends in its jump back to the start
    static const void* const kHandlers[kRegisterKinds] = {&&nop, &&jump, &&branch, &&value, &&assign, &&compound,
                                                          &&general};
    RegisterStep rs[kFusedMostSteps];
    for (int i = 0; i < count; i++) {
        const FusedStep& f = steps[i];
        RegisterStep& r = rs[i];
        r = {};
        r.positionAfter = f.position;
        r.zeroIndex = f.zeroIndex;
        r.nonzeroIndex = f.nonzeroIndex;
        r.target = -1;
        if (f.kind == ACTION_NOP) {
            r.kind = kRegisterNop;
        } else if (f.kind == ACTION_BRANCH) {
            // The loop's own jump ends a round; any other branch (conditional or not) goes on to
            // its target, or out of the loop.
            r.kind = i == count - 1 ? kRegisterJump : kRegisterBranch;
        } else {
            if (f.valuePosition)
                r.positionAfter = f.valuePosition;
            r.ops = ops.data() + f.firstOp;
            r.opCount = f.opCount;
            const bool one = f.opCount == 1, two = f.opCount == 3 && r.ops[2].code >= 0;
            r.binary = two ? r.ops[2].code : 0;
            if (one || two)
                r.first = r.ops[0];
            if (two)
                r.second = r.ops[1];
            r.targetPosition = f.targetOperand ? f.targetOperand->position : 0;
            r.targetParamIndex = f.targetOperand ? f.targetOperand->paramIndex : 0;
            if (!f.assign) {
                r.kind = one || two ? kRegisterValue : kRegisterGeneral;
            } else {
                if ((r.target = registerOf(f.target)) < 0)
                    return false;
                static const int kOps[] = {TK_PLUS, TK_MINUS, TK_TIMES};
                r.compound = f.assign != TK_ASSIGN ? kOps[f.assign - TK_PLUS_ASSIGN] : 0;
                r.kind = !(one || two) ? kRegisterGeneral : r.compound ? kRegisterCompound : kRegisterAssign;
            }
        }
        // Jumps out of the loop and within it past its end are left to the branch's exit.
        if (r.kind == kRegisterNop && i + 1 >= count)
            return false;
        r.handler = kHandlers[r.kind];
    }
    // Every register a plain integer, and so is the result.
    KVAL& result = frame->m_result;
    if (result.type != KV_INT || (result.flags & KVF_OWNS))
        return false;
    RegisterValue regs[kMostRegisters];
    KNODE* symbols[kMostRegisters];
    uint32_t lastAssigned[kMostRegisters];
    bool assigned[kMostRegisters] = {};
    for (int r = 0; r < registers; r++) {
        const KVAL& v = variables[r]->m_value;
        if (v.type != KV_INT || (v.flags & (KVF_NULL_OBJ | KVF_PARAM_REF | KVF_OWNS)))
            return false;
        regs[r] = {v.payload.i, v.position, v.tokenFlags};
        symbols[r] = variables[r]->GetParent();
    }
    for (int i = 0; i < count; i++)
        rs[i].symbol = rs[i].target >= 0 && symbols[rs[i].target] != nullptr;

    IntEntry res{result.payload.i, result.position, result.tokenFlags, result.paramIndex, nullptr};
    int errorPosition = 0;  // the last position set, 0 for none
    uint32_t serials = 0;   // the serials the run has taken
    const RegisterStep* step = rs;
    const RegisterStep* exitBranch = nullptr;  // a branch that left the loop
    bool truth = false;
    IntEntry operand{};  // the value of an assigning step's operands

    // Each handler does its step and goes on to the next.
#define KAVLO_NEXT_STEP(to)              \
    do {                                 \
        step = (to);                     \
        goto* step->handler;             \
    } while (0)
// After an expression: a branch or the jump that follows is taken without a dispatch of its own.
#define KAVLO_ON_TO(to)                        \
    do {                                       \
        step = (to);                           \
        if (step->kind == kRegisterBranch)     \
            goto branch;                       \
        if (step->kind == kRegisterJump)       \
            goto jump;                         \
        goto* step->handler;                   \
    } while (0)
#define KAVLO_AFTER_STEP()                                  \
    do {                                                    \
        if (step->positionAfter)                            \
            errorPosition = step->positionAfter;            \
    } while (0)
    goto* step->handler;
nop:
    KAVLO_AFTER_STEP();
    KAVLO_NEXT_STEP(step + 1);
value:
    res = EvaluateOperands<false>(*step, regs);
    KAVLO_AFTER_STEP();
    KAVLO_ON_TO(step + 1);
general:
    operand = EvaluateOperands<true>(*step, regs);
    if (step->target < 0) {
        res = operand;
        KAVLO_AFTER_STEP();
        KAVLO_ON_TO(step + 1);
    }
    if (step->compound)
        goto compoundOperand;
    goto assignOperand;
assign:
    operand = EvaluateOperands<false>(*step, regs);
assignOperand:
    regs[step->target] = {operand.value, operand.position, operand.tokenFlags};
    assigned[step->target] = true;
    if (step->symbol)
        lastAssigned[step->target] = serials++;
    res = {operand.value, operand.position ? operand.position : step->targetPosition, operand.tokenFlags,
           step->targetParamIndex, nullptr};
    KAVLO_AFTER_STEP();
    KAVLO_ON_TO(step + 1);
compound:
    operand = EvaluateOperands<false>(*step, regs);
compoundOperand: {
    RegisterValue& t = regs[step->target];
    int32_t number = 0;
    IntegerOperation(step->compound, t.value, operand.value, &number);
    const int32_t at = t.position ? t.position : step->targetPosition;
    t = {number, at, t.tokenFlags};
    assigned[step->target] = true;
    if (step->symbol)
        lastAssigned[step->target] = serials++;
    res = {number, at, t.tokenFlags, step->targetParamIndex, nullptr};
    KAVLO_AFTER_STEP();
    KAVLO_ON_TO(step + 1);
}
branch: {
    KAVLO_AFTER_STEP();
    truth = res.value != 0;
    const int next = truth ? step->nonzeroIndex : step->zeroIndex;
    if (next < 0) {
        exitBranch = step;
        goto done;
    }
    KAVLO_NEXT_STEP(rs + next);
}
jump:
    KAVLO_AFTER_STEP();
    // A round has ended: the statement loop's stop check.
    if (frame->m_flags & KF_STOPPED)
        goto done;
    KAVLO_NEXT_STEP(rs);
#undef KAVLO_NEXT_STEP
#undef KAVLO_ON_TO
#undef KAVLO_AFTER_STEP
done:
    // The values as the steps would have left them.
    for (int r = 0; r < registers; r++) {
        if (!assigned[r])
            continue;
        KVAL& value = variables[r]->m_value;
        value.type = KV_INT;
        value.flags = 0;
        value.payload.word = static_cast<uint32_t>(regs[r].value);
        value.position = regs[r].position;
        value.tokenFlags = regs[r].tokenFlags;
    }
    if (serials) {
        const uint32_t first = next_kobj_ids(serials);
        for (int r = 0; r < registers; r++)
            if (assigned[r] && symbols[r]) {
                // A symbol met through two registers takes the later of their serials.
                uint32_t order = lastAssigned[r];
                for (int q = 0; q < registers; q++)
                    if (q != r && assigned[q] && symbols[q] == symbols[r] && lastAssigned[q] > order)
                        order = lastAssigned[q];
                KOBJ::AssignId(symbols[r], first + order);
            }
    }
    result.type = KV_INT;
    result.flags = 0;
    result.payload.word = static_cast<uint32_t>(res.value);
    result.paramIndex = res.paramIndex;
    result.position = res.position;
    result.tokenFlags = res.tokenFlags;
    k_set_error_position(errorPosition);
    if (exitBranch) {
        const FusedStep& b = steps[exitBranch - rs];
        ACTION* target = truth ? b.nonzero : b.zero;
        frame->m_currentAction = b.action;
        frame->m_nextAction = target ? target : AsAction(b.action->GetNext());
    } else {
        // Stopped after a whole round: the jump ran last, the loop's start comes next.
        frame->m_currentAction = jump;
        frame->m_nextAction = steps[0].action;
    }
    return true;
}

// Called when the jump has just been taken to its target, the frame's next action.
void RunFusedLoop(KFRAME* frame, ACTION* jump) {
    if (jump == t_unfused || t_fusionOff)
        return;
    // A cheap look first: a forward jump, or a loop with a command in it, ends here.
    int length = 0;
    for (ACTION* a = frame->m_nextAction; a != jump; a = AsAction(a->GetNext())) {
        int kind = a ? a->GetKind() : -1;
        if (++length >= kFusedMostSteps ||
            (kind != ACTION_EXPRESSION && kind != ACTION_BRANCH && kind != ACTION_NOP)) {
            t_unfused = jump;
            return;
        }
    }
    FusedStep steps[kFusedMostSteps];
    std::vector<FusedOp> ops;
    int count = 0;
    for (ACTION* a = frame->m_nextAction;; a = AsAction(a->GetNext())) {
        if (!a || count == kFusedMostSteps) {
            t_unfused = jump;
            return;
        }
        FusedStep& step = steps[count++];
        step.action = a;
        step.kind = a->GetKind();
        step.position = a->m_position;
        step.valuePosition = 0;
        if (step.kind == ACTION_BRANCH) {
            const KVAL* values = a->GetValues();
            step.zero = values[0].type == KV_OBJ ? AsAction(values[0].payload.object) : nullptr;
            step.nonzero = values[1].type == KV_OBJ ? AsAction(values[1].payload.object) : nullptr;
        } else if (step.kind != ACTION_NOP &&
                   !(step.kind == ACTION_EXPRESSION && CompileFusedExpression(a, &step, &ops))) {
            t_unfused = jump;
            return;
        }
        if (a == jump)
            break;
    }
    auto indexOf = [&](ACTION* target, int fallThrough) {
        if (!target)
            return fallThrough;
        for (int i = 0; i < count; i++)
            if (steps[i].action == target)
                return i;
        return -1;
    };
    for (int i = 0; i < count; i++) {
        if (steps[i].kind != ACTION_BRANCH)
            continue;
        int fallThrough = i + 1 < count ? i + 1 : -1;
        steps[i].zeroIndex = indexOf(steps[i].zero, fallThrough);
        steps[i].nonzeroIndex = indexOf(steps[i].nonzero, fallThrough);
    }
    if (RunRegisterLoop(frame, steps, count, ops, jump))
        return;
    const FusedOp* opBase = ops.data();
    ACTION* last = jump;  // the action run last: the frame's current action
    bool round = false;   // a whole round ran
    int i = 0;
    for (;;) {
        const FusedStep& step = steps[i];
        k_set_error_position(step.position);
        int next = i + 1;
        if (step.kind == ACTION_EXPRESSION) {
            if (!RunFusedExpression(frame, step, opBase + step.firstOp))
                break;
        } else if (step.kind == ACTION_BRANCH) {
            bool truth = false;
            if (step.zero != step.nonzero) {
                const KVAL& r = frame->m_result;
                if (r.type != KV_INT)
                    break;
                truth = r.payload.i != 0;
            }
            ACTION* target = truth ? step.nonzero : step.zero;
            next = truth ? step.nonzeroIndex : step.zeroIndex;
            if (next < 0) {
                // Out of the loop: the branch is the last action run.
                frame->m_currentAction = step.action;
                frame->m_nextAction = target ? target : AsAction(step.action->GetNext());
                return;
            }
        }
        last = step.action;
        bool stopped = false;
        if (i == count - 1) {
            round = true;
            stopped = (frame->m_flags & KF_STOPPED) != 0;
        }
        if (next >= count)
            next = count;  // past the last step (not for the jump, which always goes somewhere)
        i = next;
        if (stopped || i == count)
            break;
    }
    if (!round)
        t_unfused = jump;
    frame->m_currentAction = last;
    frame->m_nextAction = i < count ? steps[i].action : AsAction(last->GetNext());
}
}  // namespace

void k_set_loop_fusion(bool on) { t_fusionOff = !on; }

namespace {
// Integer expressions, branches and labels: the kinds of action a quiet run takes.
inline bool QuietKind(int kind) { return kind == ACTION_EXPRESSION || kind == ACTION_BRANCH || kind == ACTION_NOP; }
}  // namespace

bool k_run_quiet_actions(KFRAME* frame, ACTION* action) {
    int kind = action->GetKind();
    if (!QuietKind(kind))
        return false;
    // A loop is fused once it has gone round a few times: compiling costs about a round, which a
    // short loop never wins back. Jumps are counted each, so that a loop around short ones gets there.
    constexpr int kRoundsBeforeFusing = 8;
    constexpr int kJumpsCounted = 4;
    struct JumpCount {
        const ACTION* jump;
        int count;
    } jumps[kJumpsCounted] = {};
    int oldest = 0;
    for (;;) {
        k_set_error_position(action->m_position);
        frame->m_nextAction = AsAction(action->GetNext());
        frame->m_currentAction = action;
        if (kind == ACTION_EXPRESSION) {
            if (!RunIntegerExpression(action)) {
                RunGeneralExpression(action);
                return true;
            }
        } else if (kind == ACTION_BRANCH) {
            if (!IntegerBranch(frame, action)) {
                k_branch(action);
                return true;
            }
            const KVAL* targets = action->GetValues();
            if (targets[0].type == KV_OBJ && targets[1].type == KV_OBJ && targets[0].payload.object &&
                targets[0].payload.object == targets[1].payload.object &&
                frame->m_nextAction == targets[0].payload.object) {
                // A jump: back to the start of a loop, or on.
                JumpCount* counted = nullptr;
                for (JumpCount& j : jumps)
                    if (j.jump == action)
                        counted = &j;
                if (!counted) {
                    counted = &jumps[oldest];
                    oldest = (oldest + 1) % kJumpsCounted;
                    *counted = {action, 0};
                }
                if (++counted->count == kRoundsBeforeFusing)
                    RunFusedLoop(frame, action);
            }
        }  // a label does nothing
        // The statement loop's checks before its next step, on the same frame.
        if (kframe_detail::current != frame || (frame->m_flags & KF_STOPPED))
            return true;
        action = frame->m_nextAction;
        if (!action)
            return true;
        kind = action->GetKind();
        if (!QuietKind(kind) ||
            (frame->m_kind != KFK_MACRO && frame->m_kind != KFK_KFUNC && frame->m_kind != KFK_PLAY))
            return true;
    }
}

void k_run_expression(ACTION* action) {
    if (RunIntegerExpression(action))
        return;
    RunGeneralExpression(action);
}

namespace {
void RunGeneralExpression(ACTION* action) {
    const int count = action->GetCount();
    const KVAL* values = action->GetValues();
    StackWindow stack(count + 2);
    KFRAME* frame = kframe_current();
    for (int i = 0; i < count; i++) {
        const KVAL& v = values[i];
        k_set_error_position(v.position);
        int code = v.type;
        if (code >= KV_INT && code <= KV_SYSVAR) {
            stack.PushBorrowed(v);
            continue;
        }
        if (code == TK_NEGATE || code == TK_NOT || code == TK_COMPLEMENT) {
            if (stack.size < 1)
                k_value_error(&v, "Value required");
            KVAL& a = stack.Back();
            Plain(&a);
            RequireValue(&a);
            int position = a.position;
            if (code == TK_NEGATE) {
                if (a.type == KV_DOUBLE)
                    kval_set_double(-a.payload.d, &a);
                else
                    kval_set_int(static_cast<int32_t>(0u - static_cast<uint32_t>(kval_int(&a))), &a);
            } else if (code == TK_NOT) {
                kval_set_int(kval_int(&a) == 0, &a);
            } else {
                kval_set_int(~kval_int(&a), &a);
            }
            a.position = position;
            continue;
        }
        if (stack.size < 2)
            k_value_error(&v, "Value required");
        KVAL& a = stack[stack.size - 2];
        KVAL& b = stack.Back();
        if (code == TK_ASSIGN) {
            Assign(&a, &b);
        } else if (code >= 31 && code <= 41) {
            static const int kOps[] = {TK_PLUS, TK_MINUS, TK_TIMES, TK_DIVIDE, TK_REMAINDER,
                                       TK_SHR, TK_SHL, TK_JOIN, TK_AND, TK_OR, TK_XOR};
            Scratch current(a);
            Plain(&current.value);
            Arithmetic(kOps[code - 31], &current.value, &b);
            Assign(&a, &current.value);
        } else if (code == TK_SUBSCRIPT) {
            Plain(&b);
            int index = kval_int(&b);
            if (a.type == KV_SYSVAR) {
                SYSVAR_DESC* row = sysvar_from_ref(static_cast<uint32_t>(a.payload.word));
                if (!row)
                    k_value_error(&a, "System variable not found");
                if (!(row->flags & SYSVAR_INDEXED) || index < row->lowestIndex || index > row->highestIndex)
                    k_value_error(&a, "Subscript for @variable out of range");
                row->currentIndex = static_cast<uint16_t>(index);
                a.payload.word = sysvar_ref(row);
            } else {
                auto* member = a.type == KV_OBJ ? kobj_as_action(a.payload.object) : nullptr;
                if (member && member->GetKind() == ACTION_MEMBER) {
                    kval_set_int(index, &member->GetValues()[2]);
                } else {
                    VAR* variable = a.type == KV_OBJ ? k_var_of(a.payload.object) : nullptr;
                    if (!variable)
                        k_value_error(&a, "Variable required");
                    int position = a.position;
                    kval_set_object(k_array_element(variable, index), &a);
                    a.position = position;
                }
            }
        } else if (code == TK_COLON) {
            Plain(&a);
            KOBJ* object = k_object(&a);
            Plain(&b);
            CString name = kval_chars(&b);
            auto* member = new ACTION(ACTION_MEMBER, 3);
            kval_set_object(object, &member->GetValues()[0]);
            kval_set_string(name, &member->GetValues()[1]);
            kval_set_int(0, &member->GetValues()[2]);
            member->m_position = a.position;
            int position = a.position;
            kval_set_object(member, &a);
            a.position = position;
        } else if (code == TK_EQ || code == TK_NE || (code >= TK_LT && code <= TK_GE)) {
            Compare(code, &a, &b);
        } else {
            Arithmetic(code, &a, &b);
        }
        stack.Pop();
    }
    if (!kframe_is_active(frame))
        return;
    if (stack.size == 0) {
        kval_clear(&frame->m_result);
        return;
    }
    KVAL& top = stack.Back();
    if (top.type != KV_INT && top.type != KV_DOUBLE && top.type != KV_STRING)
        k_evaluate_value(&top);
    KFRAME* current = kframe_current();
    if (top.type == KV_INT || top.type == KV_DOUBLE) {
        kval_copy(&top, &current->m_result);
    } else {
        KVAL result;
        kval_copy(&top, &result);
        kval_take(&result, &current->m_result);
    }
}
}  // namespace

CString k_list_values(KVAL* result, BOOL separated) {
    CString text;
    KFRAME* frame = kframe_current();
    for (int i = 0; i < frame->m_listCount; i++) {
        KVAL v;
        if (frame->m_listValues)
            kval_copy(&frame->m_listValues[i].m_value, &v);
        else if (frame->m_listStart)
            kval_copy(&frame->m_listStart[i], &v);
        if (i && separated)
            text += ' ';
        text += kval_chars(&v);
    }
    if (result)
        kval_set_string(text, result);
    return text;
}
