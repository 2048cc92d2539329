/*
 * Splits K program text into tokens, one for each call, working from an address in the text and
 * handing back the address where the next call should start. k_next_token skips blanks and
 * comments, handles statement ends and quoted text itself, then tries a number, a name and last an
 * operator. The number scanner may decline with null, and the same characters are then read as a
 * name. Continuations are stepped over between characters, so a name, number or operator may run
 * across lines. Positions are one-based offsets from the start of the program, and errors come
 * back as tokens.
 */
#include "lang/KLexer.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lang/KVAL.h"

namespace {

// Names and strings longer than this are still read to their end, with the surplus characters
// dropped.
const int kMaxText = 1023;

bool IsNewline(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLexDigit(char c) { return c >= '0' && c <= '9'; }

int Position(const char* p, const char* start) { return static_cast<int>(p - start) + 1; }

// The KVT_QUOTED flag is what tells "abc" from abc afterwards, since both arrive as string values.
void SetText(KVAL* token, const std::string& text, bool quoted) {
    kval_set_string(text.c_str(), token);
    if (quoted)
        token->tokenFlags |= KVT_QUOTED;
}

// The characters from p up to the end of the word, without continuations, with the source
// address of each: numbers are converted from this copy, so the text itself stays untouched.
struct CleanCopy {
    // chars and from run in step: from[i] is the program address of chars[i].
    std::string chars;
    std::vector<const char*> from;
    // Where copying stopped: a blank, a line break, the terminator, or the first character past
    // the length limit.
    const char* end = nullptr;
};

// Given 12, a continuation and then 3, chars is 123 and from[2] is the address of the 3 on the
// following line.
CleanCopy CopyWord(const char* p) {
    CleanCopy copy;
    p = skip_continuations(p);
    while (*p && !IsNewline(*p) && !IsBlank(*p) && static_cast<int>(copy.chars.size()) < kMaxText) {
        copy.chars.push_back(*p);
        copy.from.push_back(p);
        p = skip_continuations(p + 1);
    }
    copy.end = p;
    return copy;
}

// Turns an offset in the copy back into a program address; an offset equal to the length means the
// whole word was used.
const char* SourceAt(const CleanCopy& copy, size_t index) {
    return index < copy.from.size() ? copy.from[index] : copy.end;
}

}  // namespace

BOOL is_name_char(int ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    // strchr also finds the terminator of its list, so without this test the end of the text would
    // count as a name character and k_scan_number would decline a number standing there.
    if (c == 0)
        return FALSE;
    if (c < 128)
        return isalnum(c) || strchr("$.@\\_{}", c) != nullptr;
    return IsCharAlphaNumericA(static_cast<CHAR>(c));
}

BOOL is_name_start(int ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '_')
        return TRUE;
    if (c < 128)
        return isalpha(c) != 0;
    return IsCharAlphaA(static_cast<CHAR>(c));
}

// A CR LF pair counts as one line break; at any other character the address comes back unchanged.
const char* skip_newline(const char* p) {
    if (*p == '\r')
        return p[1] == '\n' ? p + 2 : p + 1;
    if (*p == '\n')
        return p + 1;
    return p;
}

const char* skip_continuations(const char* p) {
    while (p && p[0] == '\\' && IsNewline(p[1]))
        p = skip_newline(p + 1);
    return p;
}

// The message is kept as a bare address, not copied, so it must outlive the token; the scanners
// here pass string literals.
void k_token_error(KVAL* token, const char* message, int position) {
    kval_clear(token);
    token->type = TK_ERROR;
    token->position = position;
    token->payload.word = reinterpret_cast<uintptr_t>(message);
}

const char* k_token_message(const KVAL* token) {
    return token && token->type == TK_ERROR ? reinterpret_cast<const char*>(token->payload.word)
                                            : "";
}

// A minus is taken only before a zero, so -5 has no digits for this function and gives null.
const char* k_scan_digits(const char* text, long long* value, BOOL* overflow) {
    const char* p = text;
    bool negative = false;
    *overflow = FALSE;
    if (*p == '+')
        p++;
    if (*p == '-' && p[1] == '0') {
        negative = true;
        p++;
    }
    if (*p == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // Hexadecimal: the sign is dropped and the text converted from its start.
        const char* from = text;
        if (*from == '+' || *from == '-')
            from++;
        char* end = nullptr;
        // strtoll reports a range error through errno but does not reset it on success.
        errno = 0;
        long long v = strtoll(from, &end, 0);
        if (end == from + 1)  // "0x" with no hex digits: the zero alone
            end = const_cast<char*>(from + 1);
        // Any 32-bit pattern is accepted and then read as signed: 0xFFFFFFFF gives -1, while
        // 0x100000000 sets overflow.
        if (errno == ERANGE || v > 0xFFFFFFFFLL)
            *overflow = TRUE;
        *value = static_cast<int32_t>(static_cast<uint32_t>(v));
        return end;
    }
    // Leading zeros are skipped and the rest is read in base 10, so 010 is ten, not octal eight.
    bool zeros = false;
    while (*p == '0') {
        zeros = true;
        p++;
    }
    if (!IsLexDigit(*p)) {
        *value = 0;
        return zeros ? p : nullptr;
    }
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(p, &end, 10);
    if (negative)
        v = -v;
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN)
        *overflow = TRUE;
    *value = v;
    return end;
}

// The character after the digits decides: 12 is an integer, 12.5 a real, 12abc is declined.
// Declining leaves the token untouched, so the caller can go on to read a name.
const char* k_scan_number(const char* text, const char* start, KVAL* token) {
    CleanCopy copy = CopyWord(text);
    const char* s = copy.chars.c_str();
    int pos = Position(skip_continuations(text), start);
    long long value = 0;
    BOOL overflow = FALSE;
    const char* after = k_scan_digits(s, &value, &overflow);
    bool digits = after != nullptr;
    if (!after)
        after = (*s == '+') ? s + 1 : s;
    char next = *after;
    // An exponent right after the integer part needs a sign: 1e+5 is a real, 1e5 a name. After a
    // decimal point strtod decides alone, so 1.5e5 is 150000.
    if ((next == 'e' || next == 'E') && !(after[1] == '+' || after[1] == '-'))
        return nullptr;
    if (next == '.' || next == 'e' || next == 'E') {
        if (!digits && next == '.' && !IsLexDigit(after[1])) {
            if (is_name_char(after[1]))
                return nullptr;
            // A lone point.
            k_token_error(token, "decimal point on its own", pos);
            return SourceAt(copy, static_cast<size_t>(after + 1 - s));
        }
        const char* from = (*s == '+') ? s + 1 : s;
        char* end = nullptr;
        double real = strtod(from, &end);
        // With 1.2.3 strtod stops at the second point, which is a name character, so the word
        // becomes a name.
        if (end == from || is_name_char(*end))
            return nullptr;
        kval_clear(token);
        kval_set_double(real, token);
        token->position = pos;
        return SourceAt(copy, static_cast<size_t>(end - s));
    }
    if (!digits)
        return nullptr;
    // The colon is refused so that 12:30 reaches k_scan_name whole.
    if (is_name_char(next) || next == ':')
        return nullptr;
    // Beyond 32 bits the literal stands for the smallest integer, as strtol's overflow did.
    if (overflow)
        value = INT32_MIN;
    kval_clear(token);
    kval_set_int(static_cast<int32_t>(value), token);
    token->position = pos;
    return SourceAt(copy, static_cast<size_t>(after - s));
}

// Words beginning with $ or @ follow strict rules and can fail, with the address left at their
// first character. Other words take in slashes, points and some colons, so that paths and times
// come through as one token.
const char* k_scan_name(const char* text, const char* start, KVAL* token) {
    const char* p = skip_continuations(text);
    const char* first = p;
    int pos = Position(first, start);
    std::string name;
    auto add = [&](char c) {
        if (static_cast<int>(name.size()) < kMaxText)
            name.push_back(c);
    };
    if (*p == '$' || *p == '@') {
        add(*p);
        p = skip_continuations(p + 1);
        while (*p && (isalnum(static_cast<unsigned char>(*p)) || *p == '_' ||
                      (static_cast<unsigned char>(*p) >= 128 && is_name_char(*p)))) {
            add(*p);
            p = skip_continuations(p + 1);
        }
        // Ending the name quietly here would split $a.b into two tokens.
        if (*p && strchr("$.@\\{}", *p)) {
            k_token_error(token, "illegal variable name", pos);
            return first;
        }
        // A digit after the $ allows at most one more digit: $7 and $12 pass, $123 and $1a are
        // refused.
        if (name[0] == '$' && name.size() >= 2 && IsLexDigit(name[1])) {
            bool ok = name.size() == 2 || (name.size() == 3 && IsLexDigit(name[2]));
            if (!ok) {
                k_token_error(token, "illegal variable name", pos);
                return first;
            }
        }
    } else {
        // True while the name holds nothing but digits and colons. A colon is taken then, or right
        // after a single character: 12:30 and c:\dir are each one token, while ab: ends before its
        // colon.
        bool timeLike = true;
        while (*p) {
            char c = *p;
            if (c == ':') {
                if (!(timeLike || name.size() == 1))
                    break;
            } else if (!(is_name_char(c) || c == '/')) {
                break;
            }
            if (!(IsLexDigit(c) || c == ':'))
                timeLike = false;
            add(c);
            p = skip_continuations(p + 1);
        }
    }
    kval_clear(token);
    SetText(token, name, false);
    token->position = pos;
    return p;
}

// Takes the longest operator that matches. The text must not be at its terminator, because the
// character after it is looked at before the switch; k_next_token deals with the end first.
const char* k_scan_operator(const char* text, const char* start, KVAL* token) {
    const char* p = skip_continuations(text);
    int pos = Position(p, start);
    char c = *p;
    const char* q = skip_continuations(p + 1);
    int code = -1;
    // Consumes a following = and picks the matching code: + alone gives TK_PLUS, += gives 31.
    auto eq = [&](int alone, int withEq) {
        if (*q == '=') {
            q = skip_continuations(q + 1);
            return withEq;
        }
        return alone;
    };
    switch (c) {
    case '*': code = eq(TK_TIMES, 33); break;
    case '/': code = eq(TK_DIVIDE, 34); break;
    case '+': code = eq(TK_PLUS, 31); break;
    case '-': code = eq(TK_MINUS, 32); break;
    case '^': code = eq(TK_XOR, 41); break;
    case '(': code = TK_LPAREN; break;
    case ')': code = TK_RPAREN; break;
    case '[': code = TK_LBRACKET; break;
    case ']': code = TK_RBRACKET; break;
    case '~': code = TK_COMPLEMENT; break;
    case ':': code = TK_COLON; break;
    case '!': code = eq(TK_NOT, TK_NE); break;
    case '=': code = eq(TK_ASSIGN, TK_EQ); break;
    case '<':
        if (*q == '<') {
            q = skip_continuations(q + 1);
            code = eq(TK_SHL, 37);
        } else {
            code = eq(TK_LT, TK_LE);
        }
        break;
    case '>':
        if (*q == '>') {
            q = skip_continuations(q + 1);
            code = eq(TK_SHR, 36);
        } else {
            code = eq(TK_GT, TK_GE);
        }
        break;
    case '&':
        // There is no assigning form of && or ||, so &&= gives TK_LAND and then a separate =.
        if (*q == '&') {
            q = skip_continuations(q + 1);
            code = TK_LAND;
        } else {
            code = eq(TK_AND, 39);
        }
        break;
    case '|':
        if (*q == '|') {
            q = skip_continuations(q + 1);
            code = TK_LOR;
        } else {
            code = eq(TK_OR, 40);
        }
        break;
    case '%':
        if (*q == '%') {
            q = skip_continuations(q + 1);
            code = eq(TK_JOIN, 38);
        } else {
            code = eq(TK_REMAINDER, 35);
        }
        break;
    default:
        k_token_error(token, "unexpected character", pos + 1);
        return p + 1;
    }
    kval_clear(token);
    token->type = static_cast<BYTE>(code);
    token->position = pos;
    return q;
}

const char* k_next_token(const char* text, const char* start, BOOL wantBlank, KVAL* token) {
    // The clear comes before memset, because wiping the bytes first would lose track of a value
    // the token still held.
    kval_clear(token);
    memset(static_cast<void*>(token), 0, sizeof(KVAL));
    if (!text)
        return nullptr;
    const char* p = skip_continuations(text);
    const char* skippedFrom = p;
    bool skipped = false;
    // Blanks, comments and continuations may alternate. A comment counts as blank, so it too
    // yields TK_BLANK when blanks are wanted.
    for (;;) {
        p = skip_continuations(p);
        if (IsBlank(*p)) {
            skipped = true;
            p++;
            continue;
        }
        if (p[0] == '/' && skip_continuations(p + 1)[0] == '*') {
            const char* open = p;
            const char* q = skip_continuations(p + 1) + 1;
            while (*q && !(q[0] == '*' && q[1] == '/'))
                q++;
            if (!*q) {
                k_token_error(token, "comment not ended", Position(open, start));
                return open;
            }
            p = q + 2;
            skipped = true;
            continue;
        }
        break;
    }
    if (skipped && wantBlank) {
        token->type = TK_BLANK;
        token->position = Position(skippedFrom, start);
        return p;
    }
    int pos = Position(p, start);
    char c = *p;
    // The address does not move, so further calls at the end keep giving TK_END.
    if (c == 0) {
        token->type = TK_END;
        token->position = pos;
        return p;
    }
    if (IsNewline(c) || c == ';') {
        token->type = TK_EOS;
        token->position = pos;
        return c == ';' ? p + 1 : skip_newline(p);
    }
    // The comment swallows its line break and is itself the statement end; a continuation carries
    // it on to the next line.
    if (c == '#') {
        const char* q = p;
        while (*q && !IsNewline(*q)) {
            if (q[0] == '\\' && IsNewline(q[1]))
                q = skip_newline(q + 1);
            else
                q++;
        }
        q = skip_newline(q);
        token->type = TK_EOS;
        token->position = Position(q, start);
        return q;
    }
    if (c == '"') {
        std::string text_;
        const char* q = skip_continuations(p + 1);
        for (;;) {
            char d = *q;
            // The address stays at the line break, so the next call reads the statement end there.
            if (d == 0 || IsNewline(d)) {
                k_token_error(token, "missing end quote", Position(q, start));
                return q;
            }
            if (d == '"') {
                // A doubled quote stands for one: "a""b" gives a"b.
                const char* r = skip_continuations(q + 1);
                if (*r == '"') {
                    if (static_cast<int>(text_.size()) < kMaxText)
                        text_.push_back('"');
                    q = skip_continuations(r + 1);
                    continue;
                }
                q = r;
                break;
            }
            if (static_cast<int>(text_.size()) < kMaxText)
                text_.push_back(d);
            q = skip_continuations(q + 1);
        }
        SetText(token, text_, true);
        token->position = pos;
        return q;
    }
    if (c == '\'') {
        // The character codes are added, not packed: 'AB' is 65 + 66 = 131. Bytes from 128 up
        // count as negative.
        int sum = 0;
        const char* q = skip_continuations(p + 1);
        for (;;) {
            char d = *q;
            if (d == 0 || IsNewline(d)) {
                k_token_error(token, "missing single quote", Position(q, start));
                return q;
            }
            if (d == '\'') {
                const char* r = skip_continuations(q + 1);
                if (*r == '\'') {
                    sum += '\'';
                    q = skip_continuations(r + 1);
                    continue;
                }
                q = r;
                break;
            }
            sum += static_cast<signed char>(d);
            q = skip_continuations(q + 1);
        }
        kval_set_int(sum, token);
        token->position = pos;
        return q;
    }
    // Numbers go first because digits and the point are name characters too; 12abc and .abc are
    // declined and fall through to the name scanner.
    if (IsLexDigit(c) || c == '.') {
        if (const char* after = k_scan_number(p, start, token))
            return after;
    }
    // A slash opens a name only before a letter or underscore: /usr is a name, while the slash in
    // /5 is division.
    if (is_name_char(c) || (c == '/' && is_name_start(skip_continuations(p + 1)[0])))
        return k_scan_name(p, start, token);
    return k_scan_operator(p, start, token);
}

// The table is indexed by token code, so entries must keep their places: + is 18, ( is 55. Codes
// past its end, such as TK_ERROR, give an empty string.
CString token_name(int code) {
    static const char* const kNames[] = {
        "UNDEF", "INT", "DOUBLE", "STRING", "OBJ", "SYSVAR", "=", "[]", ":", "-", "!", "~", "==",
        "!=", "<", ">", "<=", ">=", "+", "-", "*", "/", "%", ">>", "<<", "%%", "&", "|", "^", "&&",
        "||", "+=", "-=", "*=", "/=", "%=", ">>=", "<<=", "%%=", "&=", "|=", "^=", "", "", "", "",
        "", "", "", "", "_", "\\e", "\\n", "\\p", "<KEY>", "(", ")", "[", "]", "", "", "", "", "",
        "", "", "", "", "", "", "ENUM", "KVAL", "ANYOBJ", "CLASS", "TOKEN", "UNALLOC", "NOP",
        "COMMAND", "KFUNC", "KFILE", "EXPRESSION", "BRANCH", "KEYLIST", "PADLIST", "MEMBER",
        "RETURN"};
    if (code >= 0 && code < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[code];
    return CString();
}
