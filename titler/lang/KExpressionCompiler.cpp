// The expression compiler: a statement's tokens to postfix values, by a shift-reduce parse over
// the grammar of the language. From loosest to tightest: assignment (not chained), ||, &&, |, ^,
// &, equality, ordering, %%, shifts, + and -, * / %, the member ':' and subscripts; a unary
// operator applies to a whole multiplicative term.
#include <vector>

#include "lang/ACTION.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KLexer.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KSysvars.h"

namespace {

// Grammar symbols other than the tokens. U and G are also the lookaheads of operands: G a
// variable, U any other operand.
enum Symbol : int {
    SYM_Z = 100, SYM_H, SYM_E, SYM_O, SYM_A, SYM_B, SYM_X, SYM_N, SYM_Q, SYM_C, SYM_D, SYM_S, SYM_T,
    SYM_M, SYM_J, SYM_F, SYM_U, SYM_I, SYM_G
};

struct Rule {
    int left;
    int length;
    int right[4];
    int emits;  // the operator appended when the rule is reduced, 0 for none
};

// In table order; the emitted operator of a two-operand rule is its middle token.
const Rule kRules[] = {
    {SYM_Z, 1, {SYM_H}, 0},
    {SYM_H, 3, {SYM_I, TK_ASSIGN, SYM_E}, TK_ASSIGN},
    {SYM_H, 3, {SYM_I, 31, SYM_E}, 31},  // +=
    {SYM_H, 3, {SYM_I, 32, SYM_E}, 32},  // -=
    {SYM_H, 3, {SYM_I, 34, SYM_E}, 34},  // /=
    {SYM_H, 3, {SYM_I, 33, SYM_E}, 33},  // *=
    {SYM_H, 3, {SYM_I, 35, SYM_E}, 35},  // %=
    {SYM_H, 3, {SYM_I, 36, SYM_E}, 36},  // >>=
    {SYM_H, 3, {SYM_I, 37, SYM_E}, 37},  // <<=
    {SYM_H, 3, {SYM_I, 38, SYM_E}, 38},  // %%=
    {SYM_H, 3, {SYM_I, 39, SYM_E}, 39},  // &=
    {SYM_H, 3, {SYM_I, 40, SYM_E}, 40},  // |=
    {SYM_H, 3, {SYM_I, 41, SYM_E}, 41},  // ^=
    {SYM_H, 1, {SYM_E}, 0},
    {SYM_E, 3, {SYM_E, TK_LOR, SYM_O}, TK_LOR},
    {SYM_E, 1, {SYM_O}, 0},
    {SYM_O, 3, {SYM_O, TK_LAND, SYM_A}, TK_LAND},
    {SYM_O, 1, {SYM_A}, 0},
    {SYM_A, 3, {SYM_A, TK_OR, SYM_B}, TK_OR},
    {SYM_A, 1, {SYM_B}, 0},
    {SYM_B, 3, {SYM_B, TK_XOR, SYM_X}, TK_XOR},
    {SYM_B, 1, {SYM_X}, 0},
    {SYM_X, 3, {SYM_X, TK_AND, SYM_N}, TK_AND},
    {SYM_X, 1, {SYM_N}, 0},
    {SYM_N, 3, {SYM_N, TK_EQ, SYM_Q}, TK_EQ},
    {SYM_N, 3, {SYM_N, TK_NE, SYM_Q}, TK_NE},
    {SYM_N, 1, {SYM_Q}, 0},
    {SYM_Q, 3, {SYM_Q, TK_LT, SYM_C}, TK_LT},
    {SYM_Q, 3, {SYM_Q, TK_GT, SYM_C}, TK_GT},
    {SYM_Q, 3, {SYM_Q, TK_LE, SYM_C}, TK_LE},
    {SYM_Q, 3, {SYM_Q, TK_GE, SYM_C}, TK_GE},
    {SYM_Q, 1, {SYM_C}, 0},
    {SYM_C, 3, {SYM_C, TK_JOIN, SYM_D}, TK_JOIN},
    {SYM_C, 1, {SYM_D}, 0},
    {SYM_D, 3, {SYM_D, TK_SHL, SYM_S}, TK_SHL},
    {SYM_D, 3, {SYM_D, TK_SHR, SYM_S}, TK_SHR},
    {SYM_D, 1, {SYM_S}, 0},
    {SYM_S, 3, {SYM_S, TK_PLUS, SYM_T}, TK_PLUS},
    {SYM_S, 3, {SYM_S, TK_MINUS, SYM_T}, TK_MINUS},
    {SYM_S, 1, {SYM_T}, 0},
    {SYM_T, 3, {SYM_T, TK_TIMES, SYM_J}, TK_TIMES},
    {SYM_T, 3, {SYM_T, TK_DIVIDE, SYM_J}, TK_DIVIDE},
    {SYM_T, 3, {SYM_T, TK_REMAINDER, SYM_J}, TK_REMAINDER},
    {SYM_T, 1, {SYM_J}, 0},
    {SYM_M, 3, {SYM_J, TK_COLON, SYM_G}, TK_COLON},
    {SYM_M, 3, {SYM_J, TK_COLON, SYM_U}, TK_COLON},
    {SYM_J, 1, {SYM_F}, 0},
    {SYM_F, 1, {SYM_U}, 0},
    {SYM_U, 3, {TK_LPAREN, SYM_E, TK_RPAREN}, 0},
    {SYM_U, 2, {TK_MINUS, SYM_T}, TK_NEGATE},
    {SYM_U, 2, {TK_NOT, SYM_T}, TK_NOT},
    {SYM_U, 2, {TK_COMPLEMENT, SYM_T}, TK_COMPLEMENT},
    {SYM_U, 1, {SYM_I}, 0},
    {SYM_I, 1, {SYM_G}, 0},
    {SYM_I, 1, {SYM_M}, 0},
    {SYM_I, 4, {SYM_M, TK_LBRACKET, SYM_E, TK_RBRACKET}, TK_SUBSCRIPT},
    {SYM_G, 4, {SYM_G, TK_LBRACKET, SYM_E, TK_RBRACKET}, TK_SUBSCRIPT},
};

const int kMostPending = 256;

bool IsGrammarSymbol(int symbol) { return symbol >= SYM_Z; }
bool IsOperandSymbol(int symbol) { return symbol == SYM_U || symbol == SYM_G; }

// The rule table indexed, so that a step looks only at the rules that can apply. By lookahead: the
// beginnings of right sides that the lookahead continues (the symbols before it), under the same
// length test as the shift test's. By the symbol on top and the length of the right side: the rules
// whose right side ends with that symbol, in table order.
struct RuleIndex {
    struct Prefix {
        int length;
        int symbols[3];
    };
    std::vector<Prefix> shifts[256];
    std::vector<const Rule*> reductions[256][5];

    RuleIndex() {
        for (int look = 0; look < 256; look++) {
            for (const Rule& rule : kRules) {
                if (rule.length != 4 && (rule.length < 2 || IsOperandSymbol(look)))
                    continue;
                for (int j = 1; j < rule.length; j++) {
                    if (rule.right[j] != look)
                        continue;
                    Prefix prefix{j, {}};
                    for (int k = 0; k < j; k++)
                        prefix.symbols[k] = rule.right[k];
                    shifts[look].push_back(prefix);
                }
            }
        }
        for (const Rule& rule : kRules)
            reductions[rule.right[rule.length - 1]][rule.length].push_back(&rule);
    }
};

const RuleIndex& Indexed() {
    static const RuleIndex index;
    return index;
}

class Parser {
public:
    Parser(KVAL* tokens, int count) : t_(tokens), n_(count), index_(Indexed()) {
        // Each token gives at most one value (an operand, or the operator its rule emits).
        out.reserve(static_cast<size_t>(count));
        stack_.reserve(kMostPending);
    }

    void Run() {
        Classify();
        firstPos_ = lookPos_;
        for (;;) {
            // Complete: Z at the bottom.
            if (!stack_.empty() && stack_[0].symbol == SYM_Z) {
                if (look_ != TK_EOS)
                    k_error_at(lookPos_, "unexpected continuation of expression");
                if (stack_.size() > 1) {
                    KVAL named;
                    named.type = static_cast<BYTE>(stack_[1].symbol < SYM_Z ? stack_[1].symbol : TK_UNDEF);
                    named.position = stack_[1].position;
                    k_unexpected_token(&named);
                }
                return;
            }
            if (look_ != TK_EOS && ShiftTest()) {
                Shift();
                continue;
            }
            if (Reduce())
                continue;
            if (look_ == TK_EOS)
                k_error_at(firstPos_, "bad expression");
            Shift();
        }
    }

    std::vector<KVAL> out;

private:
    struct Entry {
        int symbol;
        int position;
    };

    KVAL* t_;
    int n_;
    const RuleIndex& index_;
    int i_ = 0;
    int firstPos_ = 0;
    int look_ = TK_EOS;
    int lookPos_ = 0;
    std::vector<Entry> stack_;

    // The next token as a lookahead; operands go to the output at once.
    void Classify() {
        if (i_ < n_ && t_[i_].type == TK_BLANK)
            i_++;
        if (i_ >= n_) {
            look_ = TK_EOS;
            return;
        }
        KVAL& token = t_[i_++];
        lookPos_ = token.position;
        switch (token.type) {
        case KV_INT:
        case KV_DOUBLE:
            look_ = SYM_U;
            out.push_back(token);
            break;
        case KV_STRING:
            if (is_variable_name(&token)) {
                KVAL& value = out.emplace_back(token);
                resolve_variable_token(&value);
                look_ = SYM_G;
            } else {
                out.push_back(token);
                look_ = SYM_U;
            }
            break;
        case KV_OBJ:
            out.push_back(token);
            look_ = SYM_U;
            break;
        default:
            look_ = token.type;
            break;
        }
    }

    void Shift() {
        if (static_cast<int>(stack_.size()) >= kMostPending)
            k_error_at(lookPos_, "parsing stack overflow!!");
        stack_.push_back({look_, lookPos_});
        Classify();
    }

    // Shift when the top of the stack followed by the lookahead begins a rule's right side: four-
    // symbol rules for any lookahead, three- and two-symbol ones only before an operator.
    bool ShiftTest() const {
        const size_t size = stack_.size();
        for (const RuleIndex::Prefix& prefix : index_.shifts[look_]) {
            const size_t j = static_cast<size_t>(prefix.length);
            if (j > size)
                continue;
            bool same = true;
            for (size_t k = 0; k < j && same; k++)
                same = stack_[size - j + k].symbol == prefix.symbols[k];
            if (same)
                return true;
        }
        return false;
    }

    bool Ends(const Rule& rule) const {
        int size = static_cast<int>(stack_.size());
        if (size < rule.length)
            return false;
        for (int k = 0; k < rule.length; k++)
            if (stack_[static_cast<size_t>(size - rule.length + k)].symbol != rule.right[k])
                return false;
        return true;
    }

    // The rules with four, three, two and one symbols on the right, in that order and in table
    // order, against the top of the stack.
    bool Reduce() {
        if (stack_.empty())
            return false;
        // A single symbol before the end of the statement is the whole expression.
        if (stack_.size() == 1 && look_ == TK_EOS && IsGrammarSymbol(stack_[0].symbol)) {
            stack_[0].symbol = SYM_Z;
            return true;
        }
        const int top = stack_.back().symbol;
        for (int length = 4; length >= 1; length--) {
            if (length == 1 && !IsGrammarSymbol(top))
                return false;
            for (const Rule* rule : index_.reductions[top][length]) {
                if (!Ends(*rule))
                    continue;
                size_t first = stack_.size() - static_cast<size_t>(length);
                if (rule->emits) {
                    // At the operator: the entry below the top.
                    KVAL op;
                    op.type = static_cast<BYTE>(rule->emits);
                    op.position = stack_[stack_.size() - 2].position;
                    out.push_back(op);
                }
                int position = stack_[first].position;
                stack_.resize(first);
                stack_.push_back({rule->left, position});
                return true;
            }
        }
        return false;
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
