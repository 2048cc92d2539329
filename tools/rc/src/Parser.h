// The statements of a resource script, compiled into the platform's binary layouts.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Preprocessor.h"
#include "Rc.h"

namespace rc {

// Resource type ids of the platform.
enum : uint16_t {
    kRtCursor = 1,
    kRtBitmap = 2,
    kRtIcon = 3,
    kRtMenu = 4,
    kRtDialog = 5,
    kRtString = 6,
    kRtFont = 8,
    kRtAccelerator = 9,
    kRtRcdata = 10,
    kRtGroupCursor = 12,
    kRtGroupIcon = 14,
    kRtVersion = 16,
    kRtHtml = 23,
    kRtToolbar = 241,
};

// A language id holds the sublanguage above ten bits of primary language: (1 << 10) | 9 = 0x0409.
constexpr uint16_t kDefaultLanguage = 0x0409;  // English (United States)

// The platform keeps strings in resources of sixteen, so the slot is the string id modulo 16: id
// 35 goes to slot 3. An unset optional marks an id without a string, which differs from an empty
// string. locs runs parallel to texts.
struct StringBlock {
    std::array<std::optional<std::u16string>, 16> texts;
    std::array<SourceLoc, 16> locs;
    SourceLoc loc;
};

// What the scripts of one module share: the resources, the string tables (a block may collect
// strings from several scripts) and the numbering of icon and cursor images.
struct Session {
    ResourceSet resources;
    // With the language in the key, the same block in two languages stays two entries.
    std::map<std::pair<uint16_t, uint16_t>, StringBlock> strings;  // (block, language)
    uint16_t nextIconId = 1;
    uint16_t nextCursorId = 1;

    // Emits the string tables.
    void Finish();
};

// Pulls tokens from the preprocessor and adds what it builds to the session. It holds references
// to both, so they must outlive the parser.
class Parser {
public:
    Parser(Preprocessor& pp, Session& session)
        : pp_(pp), session_(session), out_(session.resources) {}
    // Reads every statement of the preprocessor's input.
    void Run();

private:
    // Token has an isLong as well, which the lexer sets for numbers with an l or L suffix, such as
    // 10L.
    struct Value {
        uint32_t v = 0;
        bool isLong = false;
    };
    struct MenuItem {
        bool popup = false;
        std::u16string text;
        uint32_t id = 0;
        uint32_t flags = 0;  // MENU options, or MENUEX type
        uint32_t state = 0;
        uint32_t helpId = 0;
        // A vector of the type still being defined, which the standard library allows since C++17;
        // it lets popups nest to any depth.
        std::vector<MenuItem> children;
        SourceLoc loc;
    };
    struct VersionNode {
        std::u16string key;
        bool text = true;
        std::u16string textValue;
        bool hasValue = false;
        std::vector<uint8_t> binary;
        std::vector<VersionNode> children;
    };

    // Tokens.
    const Token& Peek(size_t n = 0) { return pp_.Peek(n); }
    // Returned by value because the token leaves the lookahead buffer, whereas Peek hands out a
    // reference into it.
    Token Next() { return pp_.Next(); }
    [[noreturn]] void Fail(const Token& at, const std::string& message);
    [[noreturn]] void Fail(const SourceLoc& at, const std::string& message);
    void Expect(const char* punct);
    bool Accept(const char* punct);
    bool AcceptWord(const char* word);
    // IsWord ignores case, so begin opens a block just as BEGIN and the brace do.
    bool IsBegin(const Token& t) const { return t.IsWord("BEGIN") || t.IsPunct("{"); }
    bool IsEnd(const Token& t) const { return t.IsWord("END") || t.IsPunct("}"); }
    void ExpectBegin();
    bool AtExpression();
    std::string Describe(const Token& t) const;

    // Values.
    Value Expr();
    Value ExprLevel(int level);
    Value Unary();
    // Drops the isLong flag; call Expr() where the width matters.
    uint32_t Number() { return Expr().v; }
    uint16_t Word(const char* what);
    int16_t Coord();
    uint32_t Style(uint32_t base);
    std::u16string Text();
    void AppendDecoded(const Token& t, std::u16string& out);
    std::vector<uint8_t> NarrowBytes(const Token& t);
    NameOrId ResourceName();
    uint16_t LanguageArgs();
    void SkipMemoryFlags();
    void CommonStatements(uint16_t& language);
    std::vector<uint8_t> FileBytes(const Token& nameToken);

    // Statements.
    void Add(NameOrId type, NameOrId name, uint16_t language, std::vector<uint8_t> data,
             const SourceLoc& loc);
    void StringTable();
    void Dialog(const NameOrId& name, const SourceLoc& loc, bool ex);
    void Menu(const NameOrId& name, const SourceLoc& loc, bool ex);
    void MenuItems(std::vector<MenuItem>& items, bool ex);
    void WriteMenu(Bytes& b, const std::vector<MenuItem>& items);
    void WriteMenuEx(Bytes& b, const std::vector<MenuItem>& items);
    void Accelerators(const NameOrId& name, const SourceLoc& loc);
    void IconOrCursor(const NameOrId& name, const SourceLoc& loc, bool cursor);
    void Bitmap(const NameOrId& name, const SourceLoc& loc);
    void RawResource(const NameOrId& type, const NameOrId& name, const SourceLoc& loc);
    void Toolbar(const NameOrId& name, const SourceLoc& loc);
    void VersionInfo(const NameOrId& name, const SourceLoc& loc);
    void VersionChildren(std::vector<VersionNode>& children);
    void WriteVersionNode(Bytes& b, const VersionNode& n);

    Preprocessor& pp_;
    Session& session_;
    // The same object as session_.resources, so additions through either name end up together.
    ResourceSet& out_;
    // Starts from the default in each Parser, as it is not part of the shared Session.
    uint16_t language_ = kDefaultLanguage;
};

}  // namespace rc
