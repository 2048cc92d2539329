/*
 * Turns a script and the headers it includes into one stream of macro-expanded tokens. RawNext
 * reads the innermost open file, carries out directives and drops text in headers or inactive
 * conditionals. Unexpanded serves pushed-back tokens and running expansions before it, Expanded
 * replaces macros, and Peek and Next buffer the result. Conditions of #if lines go another way,
 * through ExpandAll and CondEval. Open files, conditionals, macros and the code page change while
 * tokens are read, so a Peek may already carry out directives further down. Problems are thrown as
 * Error with a source location.
 */
#include "Preprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CodePages.h"

namespace fs = std::filesystem;

namespace rc {

namespace {

// The cast matters: the cctype functions need an unsigned char value or EOF, and a plain char
// above 0x7F may be negative.
bool IdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Files with these extensions, in either case, are read for their directives alone: OpenFile
// stores the answer in directivesOnly and RawNext then drops their other tokens. A script can so
// include C headers for their #define lines without the parser meeting C declarations.
bool IsHeaderName(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    return EqualsNoCase(ext, ".h") || EqualsNoCase(ext, ".hpp") || EqualsNoCase(ext, ".hh");
}

// Includes the script itself, as OpenFile compares it with files_.size() before adding a file. A
// header that keeps including itself ends here with an error.
constexpr size_t kMaxIncludeDepth = 64;
// Bounds both ways of expanding: the set of active names in ExpandAll and the stack of running
// expansions in Expanded.
constexpr size_t kMaxExpansionDepth = 256;

}  // namespace

bool Token::IsWord(std::string_view w) const {
    return kind == Tok::Ident && EqualsNoCase(text, w);
}

// ---------------------------------------------------------------------------------------------
// Lexer

void Lexer::Fail(const std::string& message) const {
    throw Error(Here(), message);
}

// Moves to the next character that can start a token and keeps line_ in step. Only a plain newline
// sets lineStart_. A continued line or a newline inside a block comment leaves it as it was, so a
// '#' after either counts as a directive only if no token came before it on the logical line.
void Lexer::SkipBlanks() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
            lineStart_ = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos_;
        } else if (c == '\\' && pos_ + 1 < text_.size() &&
                   (text_[pos_ + 1] == '\n' ||
                    (text_[pos_ + 1] == '\r' && pos_ + 2 < text_.size() &&
                     text_[pos_ + 2] == '\n'))) {
            // Two characters for backslash and newline, three when a carriage return stands
            // between them.
            pos_ += text_[pos_ + 1] == '\n' ? 2 : 3;
            ++line_;
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
            while (pos_ < text_.size() && text_[pos_] != '\n')
                ++pos_;
        } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
            // Kept because line_ moves on during the scan, while the error should point at the
            // opening of the comment.
            int startLine = line_;
            pos_ += 2;
            while (pos_ < text_.size() &&
                   !(text_[pos_] == '*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')) {
                if (text_[pos_] == '\n')
                    ++line_;
                ++pos_;
            }
            if (pos_ >= text_.size())
                throw Error({file_, startLine}, "unterminated comment");
            pos_ += 2;
        } else {
            break;
        }
    }
}

// Reads one token, or End once the text is used up. codePage is only recorded in string tokens;
// their bytes are not decoded here. lenient serves skipped text and C headers: malformed strings,
// numbers and character constants then give some token instead of an error. An unterminated block
// comment fails in either mode.
Token Lexer::Next(int codePage, bool* atLineStart, bool lenient) {
    SkipBlanks();
    Token t;
    t.loc = Here();
    // Reported before the flag is cleared below; RawNext needs it to tell a directive from a '#'
    // in mid-line.
    if (atLineStart)
        *atLineStart = lineStart_;
    if (pos_ >= text_.size()) {
        t.kind = Tok::End;
        return t;
    }
    lineStart_ = false;
    char c = text_[pos_];

    // Stores the text as written between the quotes, with escapes and doubled quotes still in
    // place: "a""b" gives the four characters a""b.
    auto readString = [&](Token& s) {
        // pos_ is on the opening quote. "" inside is a quote; a backslash protects the next char.
        size_t start = ++pos_;
        for (;;) {
            // A string cannot run past its line. In lenient mode the newline stays unread, so a
            // lone quote in skipped text cannot swallow a directive on the next line.
            if (pos_ >= text_.size() || text_[pos_] == '\n') {
                if (lenient) {
                    s.text = std::string(text_.substr(start, pos_ - start));
                    return;
                }
                Fail("unterminated string");
            }
            char d = text_[pos_];
            if (d == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] != '\n') {
                pos_ += 2;
            } else if (d == '"') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    pos_ += 2;
                } else {
                    s.text = std::string(text_.substr(start, pos_ - start));
                    ++pos_;
                    return;
                }
            } else {
                ++pos_;
            }
        }
    };

    // Must come before the identifier test, which would otherwise take the L as a name and leave a
    // narrow string behind it.
    if (c == 'L' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
        ++pos_;
        t.kind = Tok::String;
        t.wide = true;
        t.codePage = codePage;
        readString(t);
        return t;
    }
    if (IdentStart(c)) {
        size_t start = pos_;
        while (pos_ < text_.size() && IdentChar(text_[pos_]))
            ++pos_;
        t.kind = Tok::Ident;
        t.text = std::string(text_.substr(start, pos_ - start));
        return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
        size_t start = pos_;
        // Values wrap to 32 bits. Masking after each digit keeps v below 2^32, so the next step
        // cannot overflow 64 bits. For 4294967297 the last step is 429496729 * 10 + 7, which is
        // 2^32 + 1 and leaves 1.
        uint64_t v = 0;
        if (c == '0' && pos_ + 1 < text_.size() &&
            (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            pos_ += 2;
            size_t digits = pos_;
            while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
                char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
                // For 0x1F, v goes from 0 to 1 and then to (1 << 4) | 15 = 31.
                v = (v << 4) | static_cast<uint64_t>(d <= '9' ? d - '0' : d - 'a' + 10);
                v &= 0xFFFFFFFFu;
                ++pos_;
            }
            if (pos_ == digits && !lenient)
                Fail("hexadecimal number without digits");
        } else {
            // A leading 0 means octal, as in C: 017 gives 1 and then 1 * 8 + 7 = 15. A plain 0
            // takes this path too and stays 0.
            bool octal = c == '0';
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                int d = text_[pos_] - '0';
                if (octal && d > 7 && !lenient)
                    Fail("bad digit in octal number");
                v = (v * (octal ? 8 : 10) + static_cast<uint64_t>(d)) & 0xFFFFFFFFu;
                ++pos_;
            }
        }
        // strchr also finds the null that ends its list, so the second test is needed to stop at a
        // null byte in the text. The u suffix is accepted without effect.
        while (pos_ < text_.size() && std::strchr("uUlL", text_[pos_]) && text_[pos_]) {
            if (text_[pos_] == 'l' || text_[pos_] == 'L')
                t.isLong = true;
            ++pos_;
        }
        // A name character right after the number makes it malformed. The message quotes one
        // character beyond what was read: for 12ab it shows 12a.
        if (pos_ < text_.size() && IdentChar(text_[pos_]) && !lenient)
            Fail("bad number '" + std::string(text_.substr(start, pos_ - start + 1)) + "'");
        t.kind = Tok::Number;
        t.value = static_cast<uint32_t>(v);
        t.text = std::string(text_.substr(start, pos_ - start));
        return t;
    }
    if (c == '"') {
        t.kind = Tok::String;
        t.codePage = codePage;
        readString(t);
        return t;
    }
    if (c == '\'') {
        // A character constant, as #if lines and C headers use them.
        size_t start = ++pos_;
        uint32_t v = 0;
        // An escape takes two characters. Those without a case of their own stand for the
        // character itself, which covers the escaped quote and backslash.
        if (pos_ < text_.size() && text_[pos_] == '\\' && pos_ + 1 < text_.size()) {
            char e = text_[pos_ + 1];
            pos_ += 2;
            switch (e) {
                case 'n': v = '\n'; break;
                case 't': v = '\t'; break;
                case 'r': v = '\r'; break;
                case '0': v = 0; break;
                default: v = static_cast<unsigned char>(e); break;
            }
        } else if (pos_ < text_.size()) {
            v = static_cast<unsigned char>(text_[pos_++]);
        }
        // More than one character between the quotes is an error. Lenient mode skips to the
        // closing quote or the line end instead, so the apostrophe of a word like don't in skipped
        // text affects its own line only.
        if (pos_ >= text_.size() || text_[pos_] != '\'') {
            if (!lenient)
                Fail("bad character constant");
            while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\'')
                ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '\'')
                ++pos_;
        } else {
            ++pos_;
        }
        t.kind = Tok::Number;
        t.value = v;
        // start lies behind the opening quote, so both corrections by 1 serve to include it in the
        // text.
        t.text = std::string(text_.substr(start - 1, pos_ - start + 1));
        return t;
    }
    // Tried before the single characters; otherwise << would come out as two < tokens and #if
    // could not recognize the shift.
    static const char* const kTwo[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>", "##"};
    for (const char* two : kTwo) {
        if (text_.substr(pos_, 2) == two) {
            pos_ += 2;
            t.kind = Tok::Punct;
            t.text = two;
            return t;
        }
    }
    // In lenient mode a character unknown here becomes a token of its own, which keeps the scan
    // moving through foreign text.
    if (std::strchr(",|&+-*/()~!<>=^%?:{}#;[].", c) || lenient) {
        ++pos_;
        t.kind = Tok::Punct;
        t.text = std::string(1, c);
        return t;
    }
    // Control and non-ASCII bytes may not print, so they are shown by number. The cast to int
    // makes the stream write digits rather than a character.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
        Fail("unexpected character (byte 0x" + [&] {
            std::ostringstream s;
            s << std::hex << static_cast<int>(static_cast<unsigned char>(c));
            return s.str();
        }() + ")");
    Fail(std::string("unexpected character '") + c + "'");
}

// Called once the '#' has been read; returns the rest of the logical line. A blank replaces each
// line joint and block comment, so the words on either side do not run together. Quoted text is
// copied with its quotes, which keeps a double slash inside it from starting a comment. startLine
// receives the line of the '#', while line_ moves past the lines that were joined.
std::string Lexer::RestOfLine(int* startLine) {
    *startLine = line_;
    std::string out;
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == '\n') {
            ++pos_;
            ++line_;
            break;
        }
        if (c == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
            pos_ += 2;
            ++line_;
            out += ' ';
            continue;
        }
        if (c == '\\' && pos_ + 2 < text_.size() && text_[pos_ + 1] == '\r' &&
            text_[pos_ + 2] == '\n') {
            pos_ += 3;
            ++line_;
            out += ' ';
            continue;
        }
        if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
            while (pos_ < text_.size() && text_[pos_] != '\n')
                ++pos_;
            continue;
        }
        // The directive goes on behind a block comment even if the comment spans lines, so a macro
        // body may continue on the line where the comment closes.
        if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
            pos_ += 2;
            while (pos_ < text_.size() &&
                   !(text_[pos_] == '*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')) {
                if (text_[pos_] == '\n')
                    ++line_;
                ++pos_;
            }
            // In an unterminated comment pos_ is already at the end, and adding 2 would pass it.
            pos_ = std::min(pos_ + 2, text_.size());
            out += ' ';
            continue;
        }
        if (c == '"') {
            out += c;
            ++pos_;
            while (pos_ < text_.size() && text_[pos_] != '\n') {
                char d = text_[pos_];
                out += d;
                ++pos_;
                // Copies the character after a backslash along with it, so an escaped quote does
                // not end the string.
                if (d == '\\' && pos_ < text_.size() && text_[pos_] != '\n') {
                    out += text_[pos_++];
                } else if (d == '"') {
                    break;
                }
            }
            continue;
        }
        if (c != '\r')
            out += c;
        ++pos_;
    }
    // The newline was consumed here and not by SkipBlanks, so the flag must be set by hand;
    // otherwise a directive on the next line would be missed.
    lineStart_ = true;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Preprocessor

Preprocessor::Preprocessor(std::vector<std::string> includeDirs)
    : includeDirs_(std::move(includeDirs)), codePage_(kDefaultCodePage) {
    // Headers test RC_INVOKED to hide what only a C compiler can read. Define uses codePage_,
    // which the initializer list has set by now.
    Define("RC_INVOKED", "1");
    Define("_WIN32", "1");
}

// Makes a macro without parameters and replaces an earlier one of the same name. The value is
// lexed strictly, so a malformed one throws. An empty value gives an empty body, but the name
// still has its entry in macros_.
void Preprocessor::Define(const std::string& name, const std::string& value) {
    auto file = std::make_shared<const std::string>("<command line>");
    Macro m;
    m.loc = {file, 0};
    Lexer lx(value, file, 0);
    for (Token t = lx.Next(codePage_); t.kind != Tok::End; t = lx.Next(codePage_))
        m.body.push_back(t);
    macros_[name] = std::move(m);
}

std::string Preprocessor::CurrentDir() const {
    return files_.empty() ? std::string(".") : files_.back().dir;
}

// Returns an empty string if nothing is found. An absolute name is tried alone. Otherwise the
// folder of the file in from comes first, then that of the file being read, then the include
// folders in their given order, and the first regular file wins. Backslashes are turned into
// slashes beforehand, so script paths also work where only the slash separates folders.
std::string Preprocessor::FindFile(const std::string& name, const SourceLoc& from) const {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    std::error_code ec;
    if (fs::path(n).is_absolute())
        return fs::is_regular_file(n, ec) ? n : std::string();
    std::vector<std::string> dirs;
    if (from.file) {
        std::string d = fs::path(*from.file).parent_path().string();
        dirs.push_back(d.empty() ? "." : d);
    }
    dirs.push_back(CurrentDir());
    dirs.insert(dirs.end(), includeDirs_.begin(), includeDirs_.end());
    for (const std::string& d : dirs) {
        fs::path p = fs::path(d) / n;
        if (fs::is_regular_file(p, ec))
            return p.lexically_normal().string();
    }
    return {};
}

void Preprocessor::OpenFile(const std::string& path, const SourceLoc& from) {
    if (files_.size() >= kMaxIncludeDepth)
        throw Error(from, "#include nested too deeply");
    std::string found = FindFile(path, from);
    if (found.empty()) {
        // No file in from means that the script itself is being opened, so the error carries the
        // script's own name instead of an #include line.
        if (!from.file)
            throw Error(SourceLoc{std::make_shared<const std::string>(path), 0},
                        "cannot open the script");
        throw Error(from, "cannot open include file '" + path + "'");
    }
    std::error_code ec;
    std::string canon = fs::weakly_canonical(found, ec).string();
    if (onceFiles_.count(canon))
        return;
    std::ifstream in(found, std::ios::binary);
    if (!in)
        throw Error(from, "cannot read '" + found + "'");
    std::ostringstream ss;
    ss << in.rdbuf();
    File f;
    f.name = std::make_shared<const std::string>(found);
    std::string dir = fs::path(found).parent_path().string();
    f.dir = dir.empty() ? "." : dir;
    // Held through a pointer so that the string keeps its address when f is moved into files_, and
    // what the lexer refers to stays valid.
    f.text = std::make_unique<std::string>(ss.str());
    f.lexer = std::make_unique<Lexer>(*f.text, f.name);
    f.directivesOnly = IsHeaderName(found);
    // Remembers how many conditionals were open on entry. A file must close those it opens:
    // RawNext looks for leftovers at its end, and Directive refuses an #endif or #else that would
    // reach into the including file.
    f.condDepth = conds_.size();
    deps_.push_back(found);
    files_.push_back(std::move(f));
}

// Splits the text of a directive into tokens without expanding macros. It is lenient under the
// same condition as RawNext, so a header may define macros with text a script could not contain.
std::vector<Token> Preprocessor::LineTokens(const std::string& line, int lineNo, const File& f) {
    std::vector<Token> out;
    Lexer lx(line, f.name, lineNo);
    bool lenient = f.directivesOnly || !Active();
    for (Token t = lx.Next(codePage_, nullptr, lenient); t.kind != Tok::End;
         t = lx.Next(codePage_, nullptr, lenient))
        out.push_back(std::move(t));
    return out;
}

// Delivers the next token of active script text, before macro expansion. The end of an included
// file is invisible to the caller, as reading goes on in the file below. Once no file is left,
// each call returns End with the location saved in endLoc_.
Token Preprocessor::RawNext() {
    for (;;) {
        if (files_.empty()) {
            Token t;
            t.kind = Tok::End;
            t.loc = endLoc_;
            return t;
        }
        // Looked up anew on each turn, because an #include adds a file and the end of a file
        // removes one.
        File& f = files_.back();
        bool atLineStart = false;
        bool lenient = f.directivesOnly || !Active();
        Token t = f.lexer->Next(codePage_, &atLineStart, lenient);
        if (t.kind == Tok::End) {
            if (conds_.size() > f.condDepth)
                throw Error(conds_.back().loc, "#if without #endif");
            if (files_.size() == 1)
                endLoc_ = t.loc;  // the end of the script, for "expected ... before end of file"
            files_.pop_back();
            continue;
        }
        // Comes before the test of Active() below, since #else and #endif must be noticed inside
        // an inactive section for it to end.
        if (t.IsPunct("#") && atLineStart) {
            Directive(f);
            continue;
        }
        if (!Active() || f.directivesOnly)
            continue;
        return t;
    }
}

// Carries out one directive after its '#'. The conditionals are handled first and also in inactive
// text, to keep the nesting right; the others act in active text only. RestOfLine has already
// moved the lexer to the next line, so an included file is read before the line that follows.
void Preprocessor::Directive(File& f) {
    int lineNo = 0;
    std::string line = f.lexer->RestOfLine(&lineNo);
    SourceLoc loc{f.name, lineNo};
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    size_t nameStart = i;
    while (i < line.size() && IdentChar(line[i]))
        ++i;
    std::string name = line.substr(nameStart, i - nameStart);
    std::string rest = line.substr(i);

    auto parentActive = [&] { return conds_.empty() || conds_.back().active; };
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool outer = parentActive();
        bool value = false;
        // Inside an inactive section the condition is not even lexed, so it may hold anything. The
        // entry is pushed all the same, so that the matching #endif has something to remove.
        if (outer) {
            std::vector<Token> toks = LineTokens(rest, lineNo, f);
            if (name == "if") {
                value = EvalCondition(std::move(toks), loc);
            } else {
                if (toks.empty() || toks[0].kind != Tok::Ident)
                    throw Error(loc, "#" + name + " without a name");
                // The name must be defined for #ifdef and undefined for #ifndef; comparing the two
                // truth values covers both.
                value = IsDefined(toks[0].text) == (name == "ifdef");
            }
        }
        // Whether a branch has been taken starts out equal to whether this one is active, and
        // parentActive keeps the inner branches off when the surrounding text is off.
        conds_.push_back({outer && value, outer && value, outer, false, loc});
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conds_.size() <= f.condDepth)
            throw Error(loc, "#" + name + " without #if");
        Cond& c = conds_.back();
        if (name == "endif") {
            conds_.pop_back();
            return;
        }
        if (c.seenElse)
            throw Error(loc, "#" + name + " after #else");
        if (name == "else") {
            c.seenElse = true;
            c.active = c.parentActive && !c.taken;
            c.taken = c.taken || c.active;
            return;
        }
        bool value = false;
        // Evaluated only if it can still matter, so a bad expression after a taken branch does no
        // harm.
        if (c.parentActive && !c.taken)
            value = EvalCondition(LineTokens(rest, lineNo, f), loc);
        // At most one branch of a chain becomes active. For #if 0, #elif 1, #elif 1 the first
        // #elif sets taken, and the second one stays off despite its condition.
        c.active = c.parentActive && !c.taken && value;
        c.taken = c.taken || c.active;
        return;
    }
    if (!Active())
        return;
    if (name.empty())
        return;  // a lone '#'
    if (name == "include") {
        // The name comes from the raw line without macro expansion. Quoted and angled names are
        // searched in the same folders.
        std::string fileSpec = rest;
        size_t a = fileSpec.find_first_not_of(" \t");
        if (a == std::string::npos)
            throw Error(loc, "#include without a file name");
        std::string file;
        if (fileSpec[a] == '"') {
            size_t b = fileSpec.find('"', a + 1);
            if (b == std::string::npos)
                throw Error(loc, "bad #include file name");
            file = fileSpec.substr(a + 1, b - a - 1);
        } else if (fileSpec[a] == '<') {
            size_t b = fileSpec.find('>', a + 1);
            if (b == std::string::npos)
                throw Error(loc, "bad #include file name");
            file = fileSpec.substr(a + 1, b - a - 1);
        } else {
            throw Error(loc, "bad #include file name");
        }
        // This can add to files_ and so move the element f refers to; f must not be used after the
        // call.
        OpenFile(file, loc);
        return;
    }
    if (name == "define") {
        size_t j = rest.find_first_not_of(" \t");
        if (j == std::string::npos || !IdentStart(rest[j]))
            throw Error(loc, "#define without a name");
        size_t k = j;
        while (k < rest.size() && IdentChar(rest[k]))
            ++k;
        Macro m;
        m.loc = loc;
        std::string macroName = rest.substr(j, k - j);
        // The parenthesis has to touch the name. #define P(x) x takes a parameter, while #define P
        // (1) is a plain macro with the body (1).
        if (k < rest.size() && rest[k] == '(') {
            m.functionLike = true;
            size_t close = rest.find(')', k);
            if (close == std::string::npos)
                throw Error(loc, "bad parameter list of macro " + macroName);
            std::string params = rest.substr(k + 1, close - k - 1);
            std::stringstream ps(params);
            std::string p;
            while (std::getline(ps, p, ',')) {
                size_t s = p.find_first_not_of(" \t"), e = p.find_last_not_of(" \t");
                if (s == std::string::npos) {
                    if (!params.empty())
                        throw Error(loc, "empty parameter in macro " + macroName);
                    continue;
                }
                m.params.push_back(p.substr(s, e - s + 1));
            }
            k = close + 1;
        }
        // The body is stored unexpanded, so names in it are resolved at the point of use: #define
        // A B may come before the definition of B. Its strings keep the code page in force here.
        m.body = LineTokens(rest.substr(k), lineNo, f);
        macros_[macroName] = std::move(m);
        return;
    }
    if (name == "undef") {
        std::vector<Token> toks = LineTokens(rest, lineNo, f);
        if (!toks.empty() && toks[0].kind == Tok::Ident)
            macros_.erase(toks[0].text);
        return;
    }
    if (name == "pragma") {
        std::vector<Token> toks = LineTokens(rest, lineNo, f);
        if (!toks.empty() && toks[0].IsWord("once")) {
            std::error_code ec;
            onceFiles_.insert(fs::weakly_canonical(*f.name, ec).string());
        } else if (!toks.empty() && toks[0].IsWord("code_page")) {
            // code_page ( N ) makes four tokens. The new code page applies to strings lexed from
            // here on, also after the current file ends; tokens already read keep theirs.
            if (toks.size() < 4 || !toks[1].IsPunct("(") || !toks[3].IsPunct(")"))
                throw Error(loc, "bad #pragma code_page");
            if (toks[2].IsWord("DEFAULT")) {
                codePage_ = kDefaultCodePage;
            } else if (toks[2].kind == Tok::Number &&
                       IsKnownCodePage(static_cast<int>(toks[2].value))) {
                codePage_ = static_cast<int>(toks[2].value);
            } else {
                throw Error(loc, "unsupported code page " + toks[2].text);
            }
        }
        return;  // other pragmas are for C compilers
    }
    if (name == "error") {
        size_t s = rest.find_first_not_of(" \t");
        throw Error(loc, "#error " + (s == std::string::npos ? std::string() : rest.substr(s)));
    }
    if (name == "line" || name == "warning")
        return;
    // C headers may hold directives meant for other compilers, so an unknown one is an error in
    // scripts only.
    if (f.directivesOnly)
        return;
    throw Error(loc, "unknown directive #" + name);
}

// Collects the arguments of a call whose opening parenthesis has been read, taking tokens from
// next until the matching one closes it. Commas split only at depth 0: F(a, (b, c)) has two
// arguments, the second being ( b , c ) with its parentheses. Running out of tokens throws, with
// at naming the macro and the place.
bool Preprocessor::ReadArguments(std::vector<std::vector<Token>>& args, const Token& at,
                                 const std::function<bool(Token&)>& next) {
    args.assign(1, {});
    int depth = 0;
    Token t;
    for (;;) {
        if (!next(t) || t.kind == Tok::End)
            throw Error(at.loc, "unterminated call of macro " + at.text);
        if (t.IsPunct("(")) {
            ++depth;
        } else if (t.IsPunct(")")) {
            if (depth == 0)
                break;
            --depth;
        } else if (t.IsPunct(",") && depth == 0) {
            args.emplace_back();
            continue;
        }
        args.back().push_back(t);
    }
    // F() would otherwise count as one empty argument and not fit a macro without parameters.
    if (args.size() == 1 && args[0].empty())
        args.clear();
    return true;
}

// Copies the body with each parameter replaced by its argument: for ADD(a, b) with the body a + b,
// ADD(1, 2) gives 1 + 2. Arguments go in unexpanded; the caller scans the result again. There must
// be as many arguments as parameters, which both callers check first, because the index is not
// tested here. Tokens get the location of the call, so errors point at the use and not the
// definition.
std::vector<Token> Preprocessor::Substitute(const Macro& m,
                                            const std::vector<std::vector<Token>>& args,
                                            const SourceLoc& at) {
    std::vector<Token> out;
    for (const Token& b : m.body) {
        auto p = b.kind == Tok::Ident ? std::find(m.params.begin(), m.params.end(), b.text)
                                      : m.params.end();
        if (p != m.params.end()) {
            for (Token a : args[static_cast<size_t>(p - m.params.begin())]) {
                a.loc = at;
                out.push_back(std::move(a));
            }
        } else {
            Token c = b;
            c.loc = at;
            out.push_back(std::move(c));
        }
    }
    return out;
}

// Expands the tokens of an #if line, which are complete in a vector, where Expanded works on a
// stream. active holds the macros being expanded around this call and is left as it was found on a
// normal return.
std::vector<Token> Preprocessor::ExpandAll(const std::vector<Token>& tokens,
                                           std::set<std::string>& active) {
    std::vector<Token> out;
    if (active.size() > kMaxExpansionDepth)
        throw Error(tokens.empty() ? SourceLoc{} : tokens[0].loc, "macro expansion too deep");
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        auto it = t.kind == Tok::Ident ? macros_.find(t.text) : macros_.end();
        // A macro inside its own expansion stays as it is. With #define A B and #define B A, A
        // leads to B and back to A, where it stops.
        if (it == macros_.end() || active.count(t.text)) {
            out.push_back(t);
            continue;
        }
        const Macro& m = it->second;
        std::vector<Token> body;
        if (m.functionLike) {
            // Without a parenthesis the name of a macro with parameters is an ordinary name;
            // CondEval will later count it as 0.
            if (i + 1 >= tokens.size() || !tokens[i + 1].IsPunct("(")) {
                out.push_back(t);
                continue;
            }
            size_t j = i + 2;
            std::vector<std::vector<Token>> args;
            ReadArguments(args, t, [&](Token& x) {
                if (j >= tokens.size())
                    return false;
                x = tokens[j++];
                return true;
            });
            if (args.size() != m.params.size())
                throw Error(t.loc, "macro " + t.text + " takes " + std::to_string(m.params.size()) +
                                       " arguments");
            body = Substitute(m, args, t.loc);
            // j is already behind the closing parenthesis, and the loop adds 1 itself.
            i = j - 1;
        } else {
            body = m.body;
            for (Token& b : body)
                b.loc = t.loc;
        }
        active.insert(t.text);
        std::vector<Token> expanded = ExpandAll(body, active);
        active.erase(t.text);
        out.insert(out.end(), expanded.begin(), expanded.end());
    }
    return out;
}

namespace {

// #if arithmetic over the tokens of one line.
class CondEval {
public:
    CondEval(const std::vector<Token>& t, SourceLoc loc) : t_(t), loc_(std::move(loc)) {}
    // The expression must use up the whole line, so #if 1 2 fails instead of ignoring the 2.
    int64_t Run() {
        int64_t v = Ternary();
        if (i_ != t_.size())
            Fail("unexpected '" + t_[i_].text + "' in #if");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& m) { throw Error(loc_, m); }
    bool Is(const char* p) { return i_ < t_.size() && t_[i_].IsPunct(p); }
    // Both branches are read through Ternary itself, which makes a ? b : c ? d : e group to the
    // right.
    int64_t Ternary() {
        int64_t c = Binary(0);
        if (Is("?")) {
            ++i_;
            int64_t a = Ternary();
            if (!Is(":"))
                Fail("expected ':' in #if");
            ++i_;
            int64_t b = Ternary();
            return c ? a : b;
        }
        return c;
    }
    // Handles the operators of one precedence level, from || at 0 to multiplication at 9; Unary
    // lies above them. In 1 + 2 * 3, level 8 gets 1, sees the +, and asks level 9 for the right
    // side, which returns 6, so the sum is 7.
    int64_t Binary(int level) {
        static const std::vector<std::vector<std::string>> kLevels = {{"||"},
                                                                      {"&&"},
                                                                      {"|"},
                                                                      {"^"},
                                                                      {"&"},
                                                                      {"==", "!="},
                                                                      {"<", ">", "<=", ">="},
                                                                      {"<<", ">>"},
                                                                      {"+", "-"},
                                                                      {"*", "/", "%"}};
        if (level == static_cast<int>(kLevels.size()))
            return Unary();
        int64_t v = Binary(level + 1);
        for (;;) {
            std::string op;
            for (const std::string& o : kLevels[static_cast<size_t>(level)])
                if (Is(o.c_str()))
                    op = o;
            if (op.empty())
                return v;
            ++i_;
            // Reading the right side one level higher groups equal operators to the left: 8 - 3 -
            // 2 is 5 - 2 = 3.
            int64_t r = Binary(level + 1);
            if (op == "||")
                v = v || r;
            else if (op == "&&")
                v = v && r;
            else if (op == "|")
                v |= r;
            else if (op == "^")
                v ^= r;
            else if (op == "&")
                v &= r;
            else if (op == "==")
                v = v == r;
            else if (op == "!=")
                v = v != r;
            else if (op == "<")
                v = v < r;
            else if (op == ">")
                v = v > r;
            else if (op == "<=")
                v = v <= r;
            else if (op == ">=")
                v = v >= r;
            else if (op == "<<")
                v = static_cast<int64_t>(static_cast<uint64_t>(v) << (r & 63));
            else if (op == ">>")
                v >>= (r & 63);
            else if (op == "+")
                v += r;
            else if (op == "-")
                v -= r;
            else if (op == "*")
                v *= r;
            else {
                if (r == 0)
                    Fail("division by zero in #if");
                v = op == "/" ? v / r : v % r;
            }
        }
    }
    int64_t Unary() {
        if (i_ >= t_.size())
            Fail("incomplete #if expression");
        // Consumes the token at once; the length test above must come first.
        const Token& t = t_[i_++];
        if (t.IsPunct("-"))
            return -Unary();
        if (t.IsPunct("+"))
            return Unary();
        if (t.IsPunct("~"))
            return ~Unary();
        if (t.IsPunct("!"))
            return !Unary();
        if (t.IsPunct("(")) {
            int64_t v = Ternary();
            if (!Is(")"))
                Fail("expected ')' in #if");
            ++i_;
            return v;
        }
        // The unsigned 32-bit value is widened to a signed 64-bit one, so 0xFFFFFFFF stays
        // 4294967295 and does not equal -1.
        if (t.kind == Tok::Number)
            return t.value;
        if (t.kind == Tok::Ident)
            return 0;  // an undefined name
        Fail("unexpected '" + t.text + "' in #if");
    }
    // Only a reference, so the vector must live as long as the evaluator; EvalCondition keeps it
    // in a local variable.
    const std::vector<Token>& t_;
    size_t i_ = 0;
    SourceLoc loc_;
};

}  // namespace

// Works in three steps: replace each defined test by 1 or 0, expand the macros, evaluate. With A
// defined as 5, defined(A) && A > 3 becomes 1 && A > 3, then 1 && 5 > 3, which is true. Expanding
// first would turn the test into defined(5).
bool Preprocessor::EvalCondition(std::vector<Token> tokens, const SourceLoc& loc) {
    // "defined" first, before expansion could touch the names.
    std::vector<Token> pre;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // IsWord ignores case, so the second comparison is what keeps a name like DEFINED an
        // ordinary one.
        if (tokens[i].IsWord("defined") && tokens[i].text == "defined") {
            std::string name;
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Tok::Ident) {
                name = tokens[++i].text;
            } else if (i + 3 < tokens.size() && tokens[i + 1].IsPunct("(") &&
                       tokens[i + 2].kind == Tok::Ident && tokens[i + 3].IsPunct(")")) {
                name = tokens[i + 2].text;
                // Skips the parentheses and the name; the loop then steps past the last of them.
                i += 3;
            } else {
                throw Error(loc, "bad use of defined");
            }
            Token v;
            v.kind = Tok::Number;
            v.value = IsDefined(name) ? 1 : 0;
            v.text = v.value ? "1" : "0";
            v.loc = loc;
            pre.push_back(v);
        } else {
            pre.push_back(std::move(tokens[i]));
        }
    }
    std::set<std::string> active;
    std::vector<Token> expanded = ExpandAll(pre, active);
    if (expanded.empty())
        throw Error(loc, "#if without an expression");
    return CondEval(expanded, loc).Run() != 0;
}

// Supplies the next token from the nearest source: pushed-back tokens, then the innermost running
// expansion, then the files. The order keeps the rest of a macro body ahead of the text that
// follows the call.
Token Preprocessor::Unexpanded() {
    if (!pushback_.empty()) {
        Token t = std::move(pushback_.front());
        pushback_.pop_front();
        return t;
    }
    // Used-up expansions are removed only when the next token is asked for. Until then the macro
    // that produced the last token still counts as running, so #define A A yields A once and does
    // not loop.
    while (!expansions_.empty() && expansions_.back().pos >= expansions_.back().tokens.size())
        expansions_.pop_back();
    if (!expansions_.empty()) {
        Expansion& e = expansions_.back();
        return e.tokens[e.pos++];
    }
    return RawNext();
}

// Returns the next token that needs no further replacement. A macro's body is put on the
// expansions_ stack rather than returned, and the loop reads it back, so macros within it are
// expanded in turn. An empty body simply leads on to the next token.
Token Preprocessor::Expanded() {
    for (;;) {
        Token t = Unexpanded();
        if (t.kind != Tok::Ident)
            return t;
        auto it = macros_.find(t.text);
        if (it == macros_.end())
            return t;
        // A name whose macro is still on the stack is returned unchanged, the same rule that
        // active enforces in ExpandAll.
        bool busy = std::any_of(expansions_.begin(), expansions_.end(),
                                [&](const Expansion& e) { return e.macro == t.text; });
        if (busy)
            return t;
        if (expansions_.size() > kMaxExpansionDepth)
            throw Error(t.loc, "macro expansion too deep");
        const Macro& m = it->second;
        Expansion e;
        e.macro = t.text;
        if (m.functionLike) {
            // Only the next token shows whether this is a call. It is fetched unexpanded, and if
            // it is no parenthesis it goes back to the front, so that it follows the name as in
            // the text.
            Token n = Unexpanded();
            if (!n.IsPunct("(")) {
                pushback_.push_front(std::move(n));
                return t;
            }
            std::vector<std::vector<Token>> args;
            ReadArguments(args, t, [&](Token& x) {
                // Reports success even for End, since ReadArguments itself treats End as an
                // unterminated call. A call may run over several lines.
                x = Unexpanded();
                return true;
            });
            if (args.size() != m.params.size())
                throw Error(t.loc, "macro " + t.text + " takes " + std::to_string(m.params.size()) +
                                       " arguments");
            e.tokens = Substitute(m, args, t.loc);
        } else {
            // A copy, because the locations are changed to that of the use while the macro's own
            // body must stay intact.
            e.tokens = m.body;
            for (Token& b : e.tokens)
                b.loc = t.loc;
        }
        // Exhausted expansions stay below this one: their macros are still being rescanned.
        expansions_.push_back(std::move(e));
    }
}

// Fills the buffer up to the wanted position; Peek(0) is the token Next will return. The reference
// is good only until Next removes that token.
const Token& Preprocessor::Peek(size_t ahead) {
    while (lookahead_.size() <= ahead)
        lookahead_.push_back(Expanded());
    return lookahead_[ahead];
}

// Buffered tokens go first, as they were read before anything Expanded would now return.
Token Preprocessor::Next() {
    if (!lookahead_.empty()) {
        Token t = std::move(lookahead_.front());
        lookahead_.pop_front();
        return t;
    }
    return Expanded();
}

}  // namespace rc
