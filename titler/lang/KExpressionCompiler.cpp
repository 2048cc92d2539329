// The expression compiler: a statement's tokens to postfix values. A precedence parser over the
// grammar of the language (assignment, ||, &&, |, ^, &, equality, ordering, %%, shifts, + and -,
// * / %, unary operators over a whole term, member ':' and subscripts).
#include <vector>

#include "lang/ACTION.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KLexer.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KSysvars.h"

namespace {

class Parser {
public:
    Parser(KVAL* tokens, int count) : t_(tokens), n_(count) {}

    void Run() {
        SkipBlank();
        firstPos_ = Peek().position;
        if (Peek().type == TK_EOS)
            k_error_at(firstPos_, "bad expression");
        ParseAssignment();
        SkipBlank();
        const KVAL& next = Peek();
        if (next.type != TK_EOS) {
            if (next.type == TK_ASSIGN || (next.type >= 31 && next.type <= 41))
                k_error_at(firstPos_, "bad expression");
            k_error_at(next.position, "unexpected continuation of expression");
        }
    }

    std::vector<KVAL> out;

private:
    KVAL* t_;
    int n_;
    int i_ = 0;
    int depth_ = 0;
    int firstPos_ = 0;

    KVAL eos_ = [] {
        KVAL v;
        v.type = TK_EOS;
        return v;
    }();

    const KVAL& Peek() {
        return i_ < n_ ? t_[i_] : eos_;
    }
    void SkipBlank() {
        while (i_ < n_ && t_[i_].type == TK_BLANK)
            i_++;
    }
    const KVAL& Next() {
        SkipBlank();
        return Peek();
    }
    void Emit(int code, int position) {
        KVAL v;
        v.type = static_cast<BYTE>(code);
        v.position = position;
        out.push_back(v);
    }
    struct Guard {
        Parser* p;
        explicit Guard(Parser* parser) : p(parser) {
            if (++p->depth_ > 256)
                k_error_at(p->Peek().position, "parsing stack overflow!!");
        }
        ~Guard() { p->depth_--; }
    };

    bool IsOperand(const KVAL& v) {
        return v.type == KV_INT || v.type == KV_DOUBLE || v.type == KV_STRING || v.type == KV_OBJ;
    }

    // Answers true when what was parsed is an lvalue (a variable, with subscripts or members).
    bool ParsePostfix() {
        Guard g(this);
        const KVAL& tok = Next();
        bool lvalue = false;
        if (!IsOperand(tok)) {
            if (tok.type == TK_EOS)
                k_error_at(firstPos_, "bad expression");
            k_unexpected_token(&tok);
        }
        KVAL value = tok;
        i_++;
        if (is_variable_name(&value)) {
            resolve_variable_token(&value);
            lvalue = true;
        }
        out.push_back(value);
        for (;;) {
            const KVAL& op = Next();
            if (op.type == TK_LBRACKET) {
                int pos = op.position;
                i_++;
                ParseExpr(0);
                if (Next().type != TK_RBRACKET)
                    k_unexpected_token(&Peek());
                i_++;
                Emit(TK_SUBSCRIPT, pos);
                continue;
            }
            if (op.type == TK_COLON) {
                int pos = op.position;
                i_++;
                const KVAL& member = Next();
                if (!IsOperand(member))
                    k_unexpected_token(&member);
                KVAL m = member;
                i_++;
                if (is_variable_name(&m))
                    resolve_variable_token(&m);
                out.push_back(m);
                Emit(TK_COLON, pos);
                lvalue = true;
                continue;
            }
            break;
        }
        return lvalue;
    }

    bool ParseUnary() {
        Guard g(this);
        const KVAL& tok = Next();
        if (tok.type == TK_MINUS || tok.type == TK_NOT || tok.type == TK_COMPLEMENT) {
            int code = tok.type == TK_MINUS ? TK_NEGATE : tok.type;
            int pos = tok.position;
            i_++;
            ParseTerm();
            Emit(code, pos);
            return false;
        }
        return ParsePostfix();
    }

    bool ParseTerm() {
        bool lvalue = ParseUnary();
        for (;;) {
            const KVAL& op = Next();
            if (op.type != TK_TIMES && op.type != TK_DIVIDE && op.type != TK_REMAINDER)
                return lvalue;
            int code = op.type, pos = op.position;
            i_++;
            ParseUnary();
            Emit(code, pos);
            lvalue = false;
        }
    }

    // Binary levels from loosest (0) to the additive level (9).
    static bool AtLevel(int level, int code) {
        switch (level) {
        case 0: return code == TK_LOR;
        case 1: return code == TK_LAND;
        case 2: return code == TK_OR;
        case 3: return code == TK_XOR;
        case 4: return code == TK_AND;
        case 5: return code == TK_EQ || code == TK_NE;
        case 6: return code == TK_LT || code == TK_GT || code == TK_LE || code == TK_GE;
        case 7: return code == TK_JOIN;
        case 8: return code == TK_SHL || code == TK_SHR;
        case 9: return code == TK_PLUS || code == TK_MINUS;
        default: return false;
        }
    }

    bool ParseExpr(int level) {
        Guard g(this);
        if (level > 9)
            return ParseTerm();
        bool lvalue = ParseExpr(level + 1);
        for (;;) {
            const KVAL& op = Next();
            if (!AtLevel(level, op.type))
                return lvalue;
            int code = op.type, pos = op.position;
            i_++;
            ParseExpr(level + 1);
            Emit(code, pos);
            lvalue = false;
        }
    }

    void ParseAssignment() {
        bool lvalue = ParseExpr(0);
        const KVAL& op = Next();
        if (op.type == TK_ASSIGN || (op.type >= 31 && op.type <= 41)) {
            if (!lvalue)
                k_error_at(firstPos_, "bad expression");
            int code = op.type, pos = op.position;
            i_++;
            ParseExpr(0);
            Emit(code, pos);
        }
    }
};

}  // namespace

namespace {

bool IsConstant(const KVAL& v) { return v.type == KV_INT || v.type == KV_DOUBLE; }

// Operators over constants computed once here: in postfix order the two values before a
// two-operand operator, when both are constants, are its operands. An expression that would
// fold to a lone value keeps its operators, since a lone value is written back as itself.
std::vector<KVAL> FoldConstants(const std::vector<KVAL>& in) {
    std::vector<KVAL> out;
    out.reserve(in.size());
    for (const KVAL& v : in) {
        size_t n = out.size();
        if (v.type == TK_NEGATE && n >= 1 && IsConstant(out[n - 1])) {
            if (k_fold_constants(v.type, &out[n - 1], nullptr))
                continue;
        } else if (v.type >= TK_PLUS && v.type <= TK_XOR && n >= 2 && IsConstant(out[n - 2]) &&
                   IsConstant(out[n - 1])) {
            KVAL folded(out[n - 2]);
            if (k_fold_constants(v.type, &folded, &out[n - 1])) {
                out.pop_back();
                out.back() = folded;
                continue;
            }
        }
        out.push_back(v);
    }
    if (out.size() == 1 && in.size() > 1)
        return in;
    return out;
}

}  // namespace

KVAL* compile_expression(KVAL* tokens, int count, int* outCount) {
    Parser parser(tokens, count);
    parser.Run();
    std::vector<KVAL> folded = FoldConstants(parser.out);
    int n = static_cast<int>(folded.size());
    KVAL* array = kval_array_new(n);
    for (int i = 0; i < n; i++)
        kval_copy(&folded[static_cast<size_t>(i)], &array[i]);
    *outCount = n;
    return array;
}

void resolve_variable_token(KVAL* token) {
    if (token->type != KV_STRING)
        return;
    CString name = token->String();
    int position = token->position;
    BYTE flags = token->tokenFlags;
    BYTE index = token->paramIndex;
    if (name[0] == '@') {
        SYSVAR_DESC* row = find_sysvar_entry(name);
        if (!row)
            k_error_at(position, "undefined system variable %s", static_cast<LPCSTR>(name));
        kval_clear(token);
        token->type = KV_SYSVAR;
        token->payload.word = sysvar_ref(row);
    } else {
        KOBJ* symbol = find_symbol_or_arg(name, 0);
        kval_set_object(symbol, token);
    }
    token->position = position;
    token->tokenFlags = flags;
    token->paramIndex = index;
}
