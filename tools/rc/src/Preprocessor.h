// Tokens of a script after preprocessing: #include, object- and function-like #define, #undef,
// #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma code_page(n) and #error. Included .h files give
// only their directives, as C headers shared with the program's code hold declarations too.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Rc.h"

namespace rc {

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;     // identifier, punctuator, number spelling, or a string's raw body
    bool wide = false;    // L"..."
    int codePage = 0;     // of a string: the page in force where it was written
    uint32_t value = 0;   // of a number
    bool isLong = false;  // a number written with an L suffix
    SourceLoc loc;

    bool IsPunct(std::string_view p) const { return kind == Tok::Punct && text == p; }
    bool IsWord(std::string_view w) const;  // identifier, case-insensitive
};

// Splits text into tokens; comments and blanks are skipped, lines counted.
class Lexer {
public:
    Lexer(std::string_view text, std::shared_ptr<const std::string> file, int firstLine = 1)
        : text_(text), file_(std::move(file)), line_(firstLine) {}
    // Next token; sets atLineStart when only blanks precede it on its line.
    // Lenient lexing (skipped regions, C headers) never fails: odd characters become punctuators.
    Token Next(int codePage, bool* atLineStart = nullptr, bool lenient = false);
    // The rest of the current logical line (backslash-newline joined), consumed.
    std::string RestOfLine(int* startLine);
    int Line() const { return line_; }
    SourceLoc Here() const { return {file_, line_}; }

private:
    void SkipBlanks();
    [[noreturn]] void Fail(const std::string& message) const;
    std::string_view text_;
    size_t pos_ = 0;
    std::shared_ptr<const std::string> file_;
    int line_;
    bool lineStart_ = true;
};

struct Macro {
    std::vector<std::string> params;
    bool functionLike = false;
    std::vector<Token> body;
    SourceLoc loc;
};

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs);

    void Define(const std::string& name, const std::string& value);
    // Pushes a file; relative names are searched from the including file's folder, then the
    // include folders.
    void OpenFile(const std::string& path, const SourceLoc& from);

    Token Next();
    const Token& Peek(size_t ahead = 0);
    bool IsDefined(const std::string& name) const { return macros_.count(name) != 0; }

    // Every file read, in order (for the depfile).
    const std::vector<std::string>& Dependencies() const { return deps_; }
    void AddDependency(const std::string& path) { deps_.push_back(path); }

    // The folder of the file being read (for file names of resources).
    std::string CurrentDir() const;
    // Locates a file named in a script: relative to the script, then the include folders.
    std::string FindFile(const std::string& name, const SourceLoc& from) const;

private:
    struct File {
        std::shared_ptr<const std::string> name;
        std::string dir;
        std::unique_ptr<std::string> text;
        std::unique_ptr<Lexer> lexer;
        bool directivesOnly = false;
        size_t condDepth = 0;
    };
    struct Cond {
        bool active;  // this branch is being read
        bool taken;   // some branch was taken
        bool parentActive;
        bool seenElse;
        SourceLoc loc;
    };
    struct Expansion {
        std::vector<Token> tokens;
        size_t pos = 0;
        std::string macro;
    };

    Token RawNext();     // from the files, directives handled, no expansion
    Token Unexpanded();  // from pending expansions, else RawNext
    Token Expanded();
    bool Active() const { return conds_.empty() || conds_.back().active; }
    void Directive(File& f);
    std::vector<Token> LineTokens(const std::string& line, int lineNo, const File& f);
    bool EvalCondition(std::vector<Token> tokens, const SourceLoc& loc);
    std::vector<Token> ExpandAll(const std::vector<Token>& tokens, std::set<std::string>& active);
    bool ReadArguments(std::vector<std::vector<Token>>& args, const Token& at,
                       const std::function<bool(Token&)>& next);
    std::vector<Token> Substitute(const Macro& m, const std::vector<std::vector<Token>>& args,
                                  const SourceLoc& at);

    std::vector<std::string> includeDirs_;
    std::map<std::string, Macro> macros_;
    std::vector<File> files_;
    std::vector<Cond> conds_;
    std::vector<Expansion> expansions_;
    std::deque<Token> lookahead_;
    std::deque<Token> pushback_;
    std::vector<std::string> deps_;
    std::set<std::string> onceFiles_;
    int codePage_;
    SourceLoc endLoc_;
};

}  // namespace rc
