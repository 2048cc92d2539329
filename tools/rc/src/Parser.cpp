/*
 * Reads a script's tokens and turns its statements into binary resources. Run handles the top
 * level and picks a handler by resource type; the handler parses the body into local structures,
 * serialises them through Bytes and passes the result to Add. Strings take another path:
 * StringTable collects them in session_.strings, and Session::Finish turns them into resources, so
 * it has to run after the parsing. language_ holds the default language, which handlers copy so
 * that a LANGUAGE inside a resource changes that resource alone. Errors leave through Fail as a
 * thrown Error, so a handler that fails adds nothing further.
 */
#include "Parser.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "CodePages.h"

namespace rc {

namespace {

// Window and control styles the compiler applies on its own (the names are in kavlo_rc.h).
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t DS_SETFONT = 0x40;

// Predefined window classes are stored in a dialog item as these ordinals instead of by name.
constexpr uint16_t kClassButton = 0x80;
constexpr uint16_t kClassEdit = 0x81;
constexpr uint16_t kClassStatic = 0x82;
constexpr uint16_t kClassListBox = 0x83;
constexpr uint16_t kClassScrollBar = 0x84;
constexpr uint16_t kClassComboBox = 0x85;

// Shape of the fields after a control keyword. Text has a text and then the id; NoText starts with
// the id; Icon is like Text but may leave out the size; Generic has its class and style between
// the id and the position.
enum class Args { Text, NoText, Icon, Generic };

// One row per control keyword. Dialog ORs style into WS_CHILD | WS_VISIBLE, and the script can
// still remove these bits with NOT.
struct ControlKind {
    const char* word;
    uint16_t cls;
    uint32_t style;
    Args args;
};

// The low bits of a style are specific to the window class, so 0x1 centres a static text but marks
// a button as the default one. LTEXT starts from 0x50000000 | WS_GROUP = 0x50020000. CONTROL has
// class 0 here because the script names the class itself.
const ControlKind kControls[] = {
    {"CONTROL", 0, 0, Args::Generic},
    {"LTEXT", kClassStatic, 0x0 | WS_GROUP, Args::Text},
    {"RTEXT", kClassStatic, 0x2 | WS_GROUP, Args::Text},
    {"CTEXT", kClassStatic, 0x1 | WS_GROUP, Args::Text},
    {"PUSHBUTTON", kClassButton, 0x0 | WS_TABSTOP, Args::Text},
    {"DEFPUSHBUTTON", kClassButton, 0x1 | WS_TABSTOP, Args::Text},
    {"PUSHBOX", kClassButton, 0xA | WS_TABSTOP, Args::Text},
    {"CHECKBOX", kClassButton, 0x2 | WS_TABSTOP, Args::Text},
    {"AUTOCHECKBOX", kClassButton, 0x3 | WS_TABSTOP, Args::Text},
    {"STATE3", kClassButton, 0x5 | WS_TABSTOP, Args::Text},
    {"AUTO3STATE", kClassButton, 0x6 | WS_TABSTOP, Args::Text},
    {"RADIOBUTTON", kClassButton, 0x4 | WS_TABSTOP, Args::Text},
    {"AUTORADIOBUTTON", kClassButton, 0x9 | WS_TABSTOP, Args::Text},
    {"GROUPBOX", kClassButton, 0x7, Args::Text},
    {"EDITTEXT", kClassEdit, 0x0 | WS_BORDER | WS_TABSTOP, Args::NoText},
    {"COMBOBOX", kClassComboBox, 0x1 | WS_TABSTOP, Args::NoText},
    {"LISTBOX", kClassListBox, 0x1 | WS_BORDER, Args::NoText},
    {"SCROLLBAR", kClassScrollBar, 0x0, Args::NoText},
    {"ICON", kClassStatic, 0x3, Args::Icon},
};

// Spelled in capitals, since Dialog compares them with the upper-cased class name of a CONTROL
// line.
const struct {
    const char* name;
    uint16_t id;
} kClassNames[] = {{"BUTTON", kClassButton},       {"EDIT", kClassEdit},
                   {"STATIC", kClassStatic},       {"LISTBOX", kClassListBox},
                   {"SCROLLBAR", kClassScrollBar}, {"COMBOBOX", kClassComboBox}};

// MF_ flags for the options of a plain MENU. MENUEX gives its type and state as numbers and
// doesn't use this table.
const struct {
    const char* word;
    uint32_t flag;
} kMenuOptions[] = {{"GRAYED", 0x1},      {"INACTIVE", 0x2},      {"BITMAP", 0x4},
                    {"CHECKED", 0x8},     {"MENUBARBREAK", 0x20}, {"MENUBREAK", 0x40},
                    {"OWNERDRAW", 0x100}, {"HELP", 0x4000}};

// Words of the old 16-bit memory model, accepted in scripts and dropped by SkipMemoryFlags.
const char* const kMemoryFlags[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                    "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

// Does no bounds check: the caller must know that at + 1 lies inside d. Bytes 28 00 give 0x0028 =
// 40.
uint16_t ReadLe16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
// Needs four bytes from at onwards, under the same condition as ReadLe16.
uint32_t ReadLe32(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint32_t>(ReadLe16(d, at)) |
           (static_cast<uint32_t>(ReadLe16(d, at + 2)) << 16);
}

// Widens one char to one UTF-16 unit without any code page, which is right for ASCII text only.
std::u16string Ascii(const char* s) {
    std::u16string out;
    while (*s)
        out.push_back(static_cast<char16_t>(*s++));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tokens

std::string Parser::Describe(const Token& t) const {
    switch (t.kind) {
        case Tok::End: return "end of file";
        case Tok::String: return "string \"" + t.text + "\"";
        default: return "'" + t.text + "'";
    }
}

// Has to throw: Unary and ResourceName end in a call to it with no return after it.
void Parser::Fail(const Token& at, const std::string& message) {
    throw Error(at.loc, message);
}
void Parser::Fail(const SourceLoc& at, const std::string& message) {
    throw Error(at, message);
}

// Checks before consuming, so the message and its location refer to the token that stands in the
// way.
void Parser::Expect(const char* punct) {
    if (!Peek().IsPunct(punct))
        Fail(Peek(), std::string("expected '") + punct + "' before " + Describe(Peek()));
    Next();
}

// Consumes the token only when it matches. Callers can therefore probe for optional parts one
// after another without losing input.
bool Parser::Accept(const char* punct) {
    if (!Peek().IsPunct(punct))
        return false;
    Next();
    return true;
}

bool Parser::AcceptWord(const char* word) {
    if (!Peek().IsWord(word))
        return false;
    Next();
    return true;
}

void Parser::ExpectBegin() {
    if (!IsBegin(Peek()))
        Fail(Peek(), "expected BEGIN before " + Describe(Peek()));
    Next();
}

// Only looks ahead. Identifiers are deliberately left out, which is how ResourceName and Run tell
// a name from a number; MenuItems has to test for an identifier separately.
bool Parser::AtExpression() {
    const Token& t = Peek();
    return t.kind == Tok::Number || t.IsPunct("(") || t.IsPunct("-") || t.IsPunct("~") ||
           t.IsPunct("+");
}

// ---------------------------------------------------------------------------------------------
// Values

Parser::Value Parser::Expr() {
    // Level 0 is the loosest operator, so this reads a whole expression. Style enters at level 1
    // instead, to keep '|' for itself.
    return ExprLevel(0);
}

// Precedence climbing: the index into kOps is the binding strength, from '|' up to the multiplying
// operators, and the level after the last one is Unary. For 1 | 2 + 3 * 4 the deepest level gives
// 12, the next one 14, and level 0 gives 1 | 14 = 15.
Parser::Value Parser::ExprLevel(int level) {
    static const char* const kOps[][3] = {{"|", nullptr, nullptr},
                                          {"^", nullptr, nullptr},
                                          {"&", nullptr, nullptr},
                                          {"+", "-", nullptr},
                                          {"*", "/", "%"}};
    constexpr int kLevels = 5;
    if (level == kLevels)
        return Unary();
    Value v = ExprLevel(level + 1);
    // Looping here rather than recursing makes operators of one level group from the left: 10 - 4
    // - 3 is 6 - 3 = 3.
    for (;;) {
        const char* op = nullptr;
        for (const char* o : kOps[level])
            if (o && Peek().IsPunct(o))
                op = o;
        if (!op)
            return v;
        // Kept as a copy because its location is needed for the division error after the right
        // operand has been read.
        Token opTok = Next();
        Value r = ExprLevel(level + 1);
        // One long operand makes the whole result long. Data blocks rely on this to choose between
        // a 16-bit and a 32-bit field.
        v.isLong = v.isLong || r.isLong;
        switch (op[0]) {
            case '|': v.v |= r.v; break;
            case '^': v.v ^= r.v; break;
            case '&': v.v &= r.v; break;
            case '+': v.v += r.v; break;
            case '-': v.v -= r.v; break;
            case '*': v.v *= r.v; break;
            default:
                if (r.v == 0)
                    Fail(opTok, "division by zero");
                // Values are held unsigned, so division and remainder go through int32_t to
                // respect the sign: -6 / 2 is 0xFFFFFFFA / 2 and must give 0xFFFFFFFD, which is
                // -3. The other operators give the same bits either way and wrap at 32 bits.
                v.v = op[0] == '/' ? static_cast<uint32_t>(static_cast<int32_t>(v.v) /
                                                           static_cast<int32_t>(r.v))
                                   : static_cast<uint32_t>(static_cast<int32_t>(v.v) %
                                                           static_cast<int32_t>(r.v));
        }
    }
}

// Handles signs, '~', parentheses and plain numbers. Prefix operators recurse into Unary and not
// Expr, so they bind tighter than any binary operator: -1 + 3 is 2. The isLong mark of the operand
// survives them.
Parser::Value Parser::Unary() {
    Token t = Next();
    if (t.IsPunct("-")) {
        Value v = Unary();
        // Subtracting from unsigned zero gives two's complement without signed overflow: -1
        // becomes 0xFFFFFFFF.
        v.v = 0u - v.v;
        return v;
    }
    if (t.IsPunct("+"))
        return Unary();
    if (t.IsPunct("~")) {
        Value v = Unary();
        v.v = ~v.v;
        return v;
    }
    if (t.IsPunct("(")) {
        Value v = Expr();
        Expect(")");
        return v;
    }
    if (t.kind == Tok::Number)
        return {t.value, t.isLong};
    if (t.kind == Tok::Ident)
        Fail(t, "undefined symbol '" + t.text + "'");
    Fail(t, "expected a number before " + Describe(t));
}

// Reads a number for a 16-bit field. Accepts 0 to 65535 and also -32768 to -1, which arrive as
// 0xFFFF8000 and up; -1 becomes 0xFFFF, while 70000 is refused. The location is copied first
// because Number consumes the token.
uint16_t Parser::Word(const char* what) {
    const Token& at = Peek();
    SourceLoc loc = at.loc;
    uint32_t v = Number();
    if (v > 0xFFFF && v < 0xFFFF8000u)
        Fail(loc, std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits");
    return static_cast<uint16_t>(v);
}

// Unlike Word, this takes the signed range alone, so 40000 is an error here instead of turning
// into a negative position.
int16_t Parser::Coord() {
    SourceLoc loc = Peek().loc;
    uint32_t v = Number();
    auto s = static_cast<int32_t>(v);
    if (s < -32768 || s > 32767)
        Fail(loc, "coordinate " + std::to_string(s) + " out of range");
    return static_cast<int16_t>(s);
}

// Styles: terms joined by '|'; "NOT x" clears x from what is set so far, defaults included.
uint32_t Parser::Style(uint32_t base) {
    // Terms are read with ExprLevel(1), which stops before '|', so each term can carry its own NOT
    // and they apply from left to right. With base 0x50010000, "NOT 0x10000 | 0x800000" first
    // gives 0x50000000 and then 0x50800000.
    uint32_t v = base;
    do {
        if (AcceptWord("NOT"))
            v &= ~ExprLevel(1).v;
        else
            v |= ExprLevel(1).v;
    } while (Accept("|"));
    return v;
}

// Decodes one string token and appends it to out. Ordinary characters and narrow escapes collect
// in run and are converted together by the token's code page; escapes in a wide string are UTF-16
// units already and skip the conversion.
void Parser::AppendDecoded(const Token& t, std::u16string& out) {
    const std::string& s = t.text;
    std::string run;  // raw bytes waiting for conversion
    auto flush = [&] {
        if (!AppendWide(out, run, t.codePage))
            Fail(t, "string is not valid UTF-8");
        run.clear();
    };
    // A wide unit must first flush the bytes before it, or it would overtake them in the output. A
    // narrow unit joins run, so an escaped multi-byte character such as \xC3\xA9 reaches the
    // conversion as one sequence.
    auto unit = [&](uint32_t u) {
        if (t.wide) {
            flush();
            out.push_back(static_cast<char16_t>(u));
        } else {
            run.push_back(static_cast<char>(u & 0xFF));
        }
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // A doubled quote inside the string stands for a single one, so both characters are
        // consumed here.
        if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
            unit('"');
            ++i;
            continue;
        }
        // A backslash that ends the string has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= s.size()) {
            run.push_back(c);
            continue;
        }
        char e = s[++i];
        switch (e) {
            case 'n': unit(0x0A); break;
            case 'r': unit(0x0D); break;
            case 't': unit(0x09); break;
            case 'a': unit(0x08); break;  // right-aligns what follows in menu items
            case 'b': unit(0x08); break;
            case 'f': unit(0x0C); break;
            case 'v': unit(0x0B); break;
            case '\\': unit('\\'); break;
            case '"': unit('"'); break;
            case '\'': unit('\''); break;
            case '?': unit('?'); break;
            case 'x':
            case 'X': {
                uint32_t v = 0;
                // The digit limit matches the unit size, so later hex digits are plain text:
                // narrow "\x41B" is 'A' followed by 'B', whereas a wide string reads 0x41B.
                size_t n = 0, max = t.wide ? 4 : 2;
                while (n < max && i + 1 < s.size() &&
                       std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                    char d = static_cast<char>(std::tolower(static_cast<unsigned char>(s[++i])));
                    v = v * 16 + static_cast<uint32_t>(d <= '9' ? d - '0' : d - 'a' + 10);
                    ++n;
                }
                if (n == 0)
                    Fail(t, "\\x without hexadecimal digits");
                unit(v);
                break;
            }
            default:
                // Octal escapes take up to three digits, the first of which is already in e: \101
                // is 1*64 + 0*8 + 1 = 65. Any other unknown escape keeps its backslash and the
                // character after it.
                if (e >= '0' && e <= '7') {
                    uint32_t v = static_cast<uint32_t>(e - '0');
                    for (int n = 1; n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7';
                         ++n)
                        v = v * 8 + static_cast<uint32_t>(s[++i] - '0');
                    unit(v);
                } else {
                    run.push_back('\\');
                    run.push_back(e);
                }
        }
    }
    // Converts the bytes after the last wide escape, or the whole string if there was none.
    flush();
}

// Needs at least one string and joins adjacent ones, as C does. They are decoded one by one, so
// wide and narrow pieces may be mixed.
std::u16string Parser::Text() {
    if (Peek().kind != Tok::String)
        Fail(Peek(), "expected a string before " + Describe(Peek()));
    std::u16string out;
    while (Peek().kind == Tok::String)
        AppendDecoded(Next(), out);
    return out;
}

std::vector<uint8_t> Parser::NarrowBytes(const Token& t) {
    // Narrow data strings keep their bytes: decoding through 1252's table and back is not needed,
    // so decode escapes with a pass-through page.
    std::u16string units;
    // Works on a copy with the wide mark cleared, so that escapes too go through the byte path and
    // nothing exceeds 0xFF. That makes the narrowing cast below lossless.
    Token raw = t;
    raw.wide = false;
    raw.codePage = 0;  // page 0 keeps each byte
    AppendDecoded(raw, units);
    std::vector<uint8_t> out;
    for (char16_t u : units)
        out.push_back(static_cast<uint8_t>(u));
    return out;
}

// Names are folded to capitals, so scripts may write them in any case. A bare identifier counts as
// a name here, whereas in an expression it would be an undefined symbol. Numbers go through Word
// and must fit in 16 bits.
NameOrId Parser::ResourceName() {
    const Token& t = Peek();
    if (t.kind == Tok::String)
        return NameOrId::Name(AsciiUpper(Text()));
    if (t.kind == Tok::Ident) {
        Token n = Next();
        return NameOrId::Name(AsciiUpper(Ascii(n.text.c_str())));
    }
    if (AtExpression())
        return NameOrId::Id(Word("id"));
    Fail(t, "expected a resource name or id before " + Describe(t));
}

uint16_t Parser::LanguageArgs() {
    uint32_t lang = Number();
    Expect(",");
    uint32_t sub = Number();
    // A LANGID has the sublanguage in the upper 6 bits and the primary language in the lower 10:
    // LANGUAGE 9, 1 gives (1 << 10) | 9 = 0x0409.
    return static_cast<uint16_t>(((sub & 0x3F) << 10) | (lang & 0x3FF));
}

// Repeats the scan until a full pass finds nothing, so the flags may come in any order and number.
void Parser::SkipMemoryFlags() {
    for (;;) {
        bool any = false;
        for (const char* f : kMemoryFlags)
            if (AcceptWord(f))
                any = true;
        if (!any)
            return;
    }
}

// Reads the optional statements between a resource's header and its body. The caller passes in its
// copy of language_, which a LANGUAGE statement replaces; if there are several, the last one
// counts. The other two are parsed for their syntax and their values dropped.
void Parser::CommonStatements(uint16_t& language) {
    for (;;) {
        if (AcceptWord("LANGUAGE")) {
            language = LanguageArgs();
        } else if (AcceptWord("CHARACTERISTICS") || AcceptWord("VERSION")) {
            Number();
        } else {
            return;
        }
    }
}

std::vector<uint8_t> Parser::FileBytes(const Token& nameToken) {
    // The file name is taken as bytes, with escapes decoded but no code page applied.
    std::vector<uint8_t> raw = NarrowBytes(nameToken);
    std::string name(raw.begin(), raw.end());
    std::string path = pp_.FindFile(name, nameToken.loc);
    if (path.empty())
        Fail(nameToken, "cannot find file '" + name + "'");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(nameToken, "cannot read file '" + name + "'");
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Recorded under the path that was found, not the name in the script, and only once the file
    // could be opened.
    pp_.AddDependency(path);
    return data;
}

// Common exit of the handlers. loc is where the resource's statement starts and stays with the
// resource.
void Parser::Add(NameOrId type, NameOrId name, uint16_t language, std::vector<uint8_t> data,
                 const SourceLoc& loc) {
    Resource r;
    r.type = std::move(type);
    r.name = std::move(name);
    r.language = language;
    r.data = std::move(data);
    r.loc = loc;
    out_.Add(std::move(r));
}

// ---------------------------------------------------------------------------------------------
// Top level

void Parser::Run() {
    while (Peek().kind != Tok::End) {
        // Refers to the token being peeked at, so whatever is needed after the next read is copied
        // below. The statements without a resource name are tested first, as ResourceName would
        // otherwise take their keyword for a name.
        const Token& t = Peek();
        if (t.IsWord("LANGUAGE")) {
            Next();
            // Changes the default for the resources that follow in this script; those already
            // added keep theirs.
            language_ = LanguageArgs();
            continue;
        }
        if (t.IsWord("STRINGTABLE")) {
            Next();
            StringTable();
            continue;
        }
        if (t.IsWord("CHARACTERISTICS") || t.IsWord("VERSION")) {
            Next();
            Number();
            continue;
        }
        SourceLoc loc = t.loc;
        Token nameToken = t;
        NameOrId name = ResourceName();
        Token type = Peek();
        // A word followed directly by a block or by the end of the file can't be a name and type
        // pair, so the error points at the first word, most likely a misspelt statement.
        if (IsBegin(type) || IsEnd(type) || type.kind == Tok::End)
            Fail(nameToken, "unknown statement " + Describe(nameToken));
        if (type.kind == Tok::Ident) {
            Next();
            if (type.IsWord("DIALOG") || type.IsWord("DIALOGEX"))
                Dialog(name, loc, type.IsWord("DIALOGEX"));
            else if (type.IsWord("MENU") || type.IsWord("MENUEX"))
                Menu(name, loc, type.IsWord("MENUEX"));
            else if (type.IsWord("ACCELERATORS"))
                Accelerators(name, loc);
            else if (type.IsWord("ICON"))
                IconOrCursor(name, loc, false);
            else if (type.IsWord("CURSOR"))
                IconOrCursor(name, loc, true);
            else if (type.IsWord("BITMAP"))
                Bitmap(name, loc);
            else if (type.IsWord("RCDATA"))
                RawResource(NameOrId::Id(kRtRcdata), name, loc);
            else if (type.IsWord("FONT"))
                RawResource(NameOrId::Id(kRtFont), name, loc);
            else if (type.IsWord("HTML"))
                RawResource(NameOrId::Id(kRtHtml), name, loc);
            else if (type.IsWord("VERSIONINFO"))
                VersionInfo(name, loc);
            else if (type.IsWord("TOOLBAR"))
                Toolbar(name, loc);
            else if (type.IsWord("STRINGTABLE") || type.IsWord("LANGUAGE"))
                Fail(type, type.text + " takes no resource name");
            else
                RawResource(NameOrId::Name(AsciiUpper(Ascii(type.text.c_str()))), name, loc);
        } else if (type.kind == Tok::String) {
            // Text and, below, Word consume the type token themselves; that is why only the
            // identifier branch calls Next.
            RawResource(NameOrId::Name(AsciiUpper(Text())), name, loc);
        } else if (AtExpression()) {
            RawResource(NameOrId::Id(Word("type id")), name, loc);
        } else {
            Fail(type, "expected a resource type before " + Describe(type));
        }
    }
}

// Writes each collected block as one RT_STRING resource. It can't happen while parsing, since
// several STRINGTABLE statements may fill the same block.
void Session::Finish() {
    for (auto& [key, block] : strings) {
        Bytes b;
        for (const auto& text : block.texts) {
            // The format has no ids inside a block: a string is found by counting, so a slot
            // without text must still be written, as length 0. A string defined as empty therefore
            // looks the same as one left out.
            const std::u16string empty;
            const std::u16string& s = text ? *text : empty;
            b.U16(static_cast<uint32_t>(s.size()));
            for (char16_t c : s)
                b.U16(c);
        }
        Resource r;
        r.type = NameOrId::Id(kRtString);
        r.name = NameOrId::Id(key.first);
        r.language = key.second;
        r.data = b.Take();
        r.loc = block.loc;
        resources.Add(std::move(r));
    }
    // Prevents the same blocks from being added again if Finish is called twice.
    strings.clear();
}

// ---------------------------------------------------------------------------------------------
// String tables: blocks of 16 counted strings, block id = string id / 16 + 1.

void Parser::StringTable() {
    SkipMemoryFlags();
    // Part of the block key below, so the same string id may be defined once for each language.
    uint16_t language = language_;
    CommonStatements(language);
    ExpectBegin();
    while (!IsEnd(Peek())) {
        if (Peek().kind == Tok::End)
            Fail(Peek(), "STRINGTABLE without END");
        SourceLoc loc = Peek().loc;
        uint16_t id = Word("string id");
        Accept(",");
        std::u16string text = Text();
        if (text.size() > 0xFFFF)
            Fail(loc, "string too long");
        // String 35 goes into block 35 / 16 + 1 = 3, slot 35 % 16 = 3. The largest id, 65535,
        // gives block 4096, so the cast loses nothing.
        auto blockId = static_cast<uint16_t>(id / 16 + 1);
        StringBlock& block = session_.strings[{blockId, language}];
        // The block takes the location of its first string, and Finish passes that on to the
        // resource.
        if (!block.loc.file)
            block.loc = loc;
        // A slot that is set, even to an empty string, counts as defined, and a second definition
        // in the same language is an error naming the first place.
        auto& slot = block.texts[id % 16];
        if (slot)
            Fail(loc, "string " + std::to_string(id) + " already defined at " +
                          block.locs[id % 16].Text());
        slot = std::move(text);
        block.locs[id % 16] = loc;
    }
    Next();
}

// ---------------------------------------------------------------------------------------------
// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX with their items)

void Parser::Dialog(const NameOrId& name, const SourceLoc& loc, bool ex) {
    // Holds one parsed control until the template is written; the control count precedes the items
    // in the output, so they can't be written as they are read. The empty text is what controls
    // without a text field keep.
    struct Control {
        uint32_t style = 0, exStyle = 0, helpId = 0, id = 0;
        int16_t x = 0, y = 0, cx = 0, cy = 0;
        NameOrId cls;
        NameOrId text = NameOrId::Name({});
    };
    SkipMemoryFlags();
    int16_t x = Coord();
    Expect(",");
    int16_t y = Coord();
    Expect(",");
    int16_t cx = Coord();
    Expect(",");
    int16_t cy = Coord();
    uint32_t helpId = 0;
    if (ex && Accept(","))
        helpId = Number();

    // Used when there is no STYLE statement. STYLE and EXSTYLE start from 0 and replace the value
    // instead of adding to it.
    uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU, exStyle = 0;
    bool haveCaption = false, haveFont = false;
    std::u16string caption, face;
    uint16_t pointSize = 0, weight = 0;
    // Charset 1 is DEFAULT_CHARSET. Weight, italic and charset can be given only in a DIALOGEX,
    // each one requiring those before it.
    uint8_t italic = 0, charset = 1;
    std::optional<NameOrId> menu, cls;
    uint16_t language = language_;
    while (!IsBegin(Peek())) {
        Token t = Next();
        if (t.IsWord("STYLE")) {
            style = Style(0);
        } else if (t.IsWord("EXSTYLE")) {
            exStyle = Style(0);
        } else if (t.IsWord("CAPTION")) {
            caption = Text();
            haveCaption = true;
        } else if (t.IsWord("FONT")) {
            pointSize = Word("point size");
            Expect(",");
            face = Text();
            haveFont = true;
            if (ex && Accept(",")) {
                weight = Word("weight");
                if (Accept(",")) {
                    italic = static_cast<uint8_t>(Number() != 0);
                    if (Accept(","))
                        charset = static_cast<uint8_t>(Number());
                }
            }
        } else if (t.IsWord("CLASS")) {
            if (Peek().kind == Tok::String)
                cls = NameOrId::Name(Text());
            else
                cls = NameOrId::Id(Word("class"));
        } else if (t.IsWord("MENU")) {
            menu = ResourceName();
        } else if (t.IsWord("LANGUAGE")) {
            language = LanguageArgs();
        } else if (t.IsWord("CHARACTERISTICS") || t.IsWord("VERSION")) {
            Number();
        } else {
            Fail(t, "unknown dialog statement " + Describe(t));
        }
    }
    // Done after the loop so that a STYLE following CAPTION or FONT can't wipe out these bits.
    if (haveCaption)
        style |= WS_CAPTION;
    // DS_SETFONT tells the reader that font fields follow the title. Flag and fields must agree,
    // or the reader would take item data for a font, hence the error when the flag is set without
    // a FONT.
    if (haveFont)
        style |= DS_SETFONT;
    else if (style & DS_SETFONT)
        Fail(loc, "DS_SETFONT without a FONT statement");
    ExpectBegin();

    std::vector<Control> controls;
    while (!IsEnd(Peek())) {
        Token kw = Next();
        const ControlKind* kind = nullptr;
        for (const ControlKind& k : kControls)
            if (kw.IsWord(k.word))
                kind = &k;
        if (!kind)
            Fail(kw,
                 kw.kind == Tok::End ? "DIALOG without END" : "unknown control " + Describe(kw));
        Control c;
        c.cls = NameOrId::Id(kind->cls);
        c.style = WS_CHILD | WS_VISIBLE | kind->style;
        if (kind->args != Args::NoText) {
            if (Peek().kind == Tok::String)
                c.text = NameOrId::Name(Text());
            else
                c.text = NameOrId::Id(Word("text id"));
            Expect(",");
        }
        SourceLoc idLoc = Peek().loc;
        c.id = Number();
        // A plain template has 16 bits for the id, while DIALOGEX has 32. Negative ids down to
        // -32768 pass, so the usual -1 for static controls is written as 0xFFFF.
        if (!ex && c.id > 0xFFFF && c.id < 0xFFFF8000u)
            Fail(idLoc, "control id " + std::to_string(c.id) + " does not fit in 16 bits");
        Expect(",");
        if (kind->args == Args::Generic) {
            const Token& ct = Peek();
            if (ct.kind == Tok::String || ct.kind == Tok::Ident) {
                std::u16string clsName =
                    ct.kind == Tok::String ? Text() : Ascii(Next().text.c_str());
                // Assume a custom class first; a match in kClassNames then swaps the name for its
                // ordinal, so "Button" ends up as 0x80.
                c.cls = NameOrId::Name(clsName);
                for (const auto& known : kClassNames)
                    if (AsciiUpper(clsName) == Ascii(known.name))
                        c.cls = NameOrId::Id(known.id);
            } else {
                c.cls = NameOrId::Id(Word("class"));
            }
            Expect(",");
            // Starts again from the two common bits, because CONTROL gets no class-specific
            // defaults.
            c.style = Style(WS_CHILD | WS_VISIBLE);
            Expect(",");
        }
        c.x = Coord();
        Expect(",");
        c.y = Coord();
        // For ICON the size is optional, and a comma after y means that both width and height
        // follow. Without them the size stays 0 and the line ends here, since style fields may
        // come only after a size.
        bool sized = kind->args != Args::Icon;
        if (kind->args == Args::Icon && Accept(",")) {
            sized = true;
            c.cx = Coord();
            Expect(",");
            c.cy = Coord();
        } else if (sized) {
            Expect(",");
            c.cx = Coord();
            Expect(",");
            c.cy = Coord();
        }
        // Then [style,] exstyle [, help id]; CONTROL has its style before the position.
        if (sized && Accept(",")) {
            bool more = true;
            if (kind->args != Args::Generic) {
                // Passing the current style as base lets the script add to the defaults or take
                // from them: an LTEXT with NOT WS_GROUP goes from 0x50020000 to 0x50000000.
                c.style = Style(c.style);
                more = Accept(",");
            }
            if (more) {
                c.exStyle = Style(0);
                if (Accept(",")) {
                    if (!ex)
                        Fail(Peek(), "a help id needs DIALOGEX");
                    c.helpId = Number();
                }
            }
        }
        controls.push_back(std::move(c));
    }
    Next();
    // The count is stored in a 16-bit field.
    if (controls.size() > 0xFFFF)
        Fail(loc, "too many controls");

    Bytes b;
    if (ex) {
        // Version 1 and the signature 0xFFFF mark the extended template. A plain one starts
        // directly with its style, and the two formats also differ in the order of style and
        // extended style, here and in the items.
        b.U16(1);
        b.U16(0xFFFF);
        b.U32(helpId);
        b.U32(exStyle);
        b.U32(style);
    } else {
        b.U32(style);
        b.U32(exStyle);
    }
    b.U16(static_cast<uint32_t>(controls.size()));
    b.U16(static_cast<uint16_t>(x));
    b.U16(static_cast<uint16_t>(y));
    b.U16(static_cast<uint16_t>(cx));
    b.U16(static_cast<uint16_t>(cy));
    // Menu, class and title come in this fixed order, and a missing menu or class still needs its
    // zero word. The title is written even if empty.
    if (menu)
        b.NameOrOrdinal(*menu);
    else
        b.U16(0);
    if (cls)
        b.NameOrOrdinal(*cls);
    else
        b.U16(0);
    b.WideZ(caption);
    if (haveFont) {
        b.U16(pointSize);
        if (ex) {
            b.U16(weight);
            b.U8(italic);
            b.U8(charset);
        }
        b.WideZ(face);
    }
    for (const Control& c : controls) {
        // Items start on a DWORD boundary in both formats. The strings before them have varying
        // lengths, so this is needed before each item, the first included.
        b.Align(4);
        if (ex) {
            b.U32(c.helpId);
            b.U32(c.exStyle);
            b.U32(c.style);
        } else {
            b.U32(c.style);
            b.U32(c.exStyle);
        }
        b.U16(static_cast<uint16_t>(c.x));
        b.U16(static_cast<uint16_t>(c.y));
        b.U16(static_cast<uint16_t>(c.cx));
        b.U16(static_cast<uint16_t>(c.cy));
        if (ex)
            b.U32(c.id);
        else
            b.U16(c.id & 0xFFFF);
        b.NameOrOrdinal(c.cls);
        b.NameOrOrdinal(c.text);
        b.U16(0);  // no creation data
    }
    Add(NameOrId::Id(kRtDialog), name, language, b.Take(), loc);
}

// ---------------------------------------------------------------------------------------------
// Menus

void Parser::MenuItems(std::vector<MenuItem>& items, bool ex) {
    // Parses one BEGIN ... END list and calls itself for each POPUP, so the nesting in the script
    // becomes the tree in MenuItem::children. Only WriteMenu or WriteMenuEx turns that tree into
    // bytes.
    ExpectBegin();
    while (!IsEnd(Peek())) {
        Token kw = Next();
        MenuItem item;
        item.loc = kw.loc;
        if (kw.IsWord("MENUITEM")) {
            if (AcceptWord("SEPARATOR")) {
                // A plain menu has no separator flag: the item with no flags, id 0 and empty text
                // is the separator.
                if (ex)
                    item.flags = 0x800;  // MFT_SEPARATOR
                items.push_back(std::move(item));
                continue;
            }
            item.text = Text();
        } else if (kw.IsWord("POPUP")) {
            item.popup = true;
            item.text = Text();
        } else {
            Fail(kw, kw.kind == Tok::End ? "MENU without END"
                                         : "expected MENUITEM or POPUP before " + Describe(kw));
        }
        if (ex) {
            // MENUITEM text [, id [, type [, state]]]; POPUP adds [, help id]. Empty fields are
            // allowed.
            uint32_t* fields[] = {&item.id, &item.flags, &item.state, &item.helpId};
            size_t count = item.popup ? 4 : 3;
            // A comma moves on to the next field whether or not a value follows, and skipped
            // fields keep their defaults: "x", 5, , 8 sets id 5 and state 8. Identifiers are let
            // through to Number so that an undefined symbol is reported by name.
            for (size_t i = 0; i < count && Accept(","); ++i)
                if (AtExpression() || Peek().kind == Tok::Ident)
                    *fields[i] = Number();
        } else {
            if (!item.popup) {
                Expect(",");
                item.id = Word("menu id");
            }
            // Commas between options may be left out, but a comma must be followed by an option.
            // The list ends where there is neither.
            for (;;) {
                bool comma = Accept(",");
                bool found = false;
                for (const auto& o : kMenuOptions) {
                    if (AcceptWord(o.word)) {
                        item.flags |= o.flag;
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    if (comma)
                        Fail(Peek(), "unknown menu option " + Describe(Peek()));
                    break;
                }
            }
        }
        if (item.popup) {
            MenuItems(item.children, ex);
            // The end of a list is marked on its last item, so a list without items can't be
            // expressed in the binary format.
            if (item.children.empty())
                Fail(item.loc, "empty POPUP");
        }
        items.push_back(std::move(item));
    }
    Next();
}

// A popup is written without an id and its children follow at once; the end mark applies to each
// level separately. One popup with two items gives the flags 0x90 (0x80 | 0x10), 0 and 0x80.
void Parser::WriteMenu(Bytes& b, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& m = items[i];
        uint32_t flags = m.flags | (i + 1 == items.size() ? 0x80 : 0);  // MF_END on the last
        if (m.popup) {
            b.U16(flags | 0x10);  // MF_POPUP
            b.WideZ(m.text);
            WriteMenu(b, m.children);
        } else {
            b.U16(flags);
            b.U16(m.id);
            b.WideZ(m.text);
        }
    }
}

// The extended form marks the last item (0x80) and an item with children (0x01) in a word of its
// own, apart from type and state. Ids take 32 bits.
void Parser::WriteMenuEx(Bytes& b, const std::vector<MenuItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& m = items[i];
        b.Align(4);
        b.U32(m.flags);
        b.U32(m.state);
        b.U32(m.id);
        b.U16((i + 1 == items.size() ? 0x80 : 0) | (m.popup ? 0x01 : 0));
        b.WideZ(m.text);
        // The text has any length, so what follows has to be aligned again: a popup's help id, or
        // the next item.
        b.Align(4);
        if (m.popup) {
            b.U32(m.helpId);
            WriteMenuEx(b, m.children);
        }
    }
}

void Parser::Menu(const NameOrId& name, const SourceLoc& loc, bool ex) {
    SkipMemoryFlags();
    uint16_t language = language_;
    CommonStatements(language);
    std::vector<MenuItem> items;
    MenuItems(items, ex);
    if (items.empty())
        Fail(loc, "empty MENU");
    Bytes b;
    if (ex) {
        b.U16(1);  // version
        // Counted from the end of this word: the 4 bytes skipped are the help id, and the items
        // start at byte 8.
        b.U16(4);  // offset of the items after this word
        b.U32(0);  // help id of the menu
        WriteMenuEx(b, items);
    } else {
        b.U16(0);
        b.U16(0);
        WriteMenu(b, items);
    }
    Add(NameOrId::Id(kRtMenu), name, language, b.Take(), loc);
}

// ---------------------------------------------------------------------------------------------
// Accelerator tables: 8-byte entries (flags, key, command, padding), the last flagged 0x80.

void Parser::Accelerators(const NameOrId& name, const SourceLoc& loc) {
    SkipMemoryFlags();
    uint16_t language = language_;
    CommonStatements(language);
    ExpectBegin();
    struct Entry {
        uint16_t flags, key, cmd;
    };
    std::vector<Entry> entries;
    while (!IsEnd(Peek())) {
        // A copy, because ev is still used for error locations after the key and options have been
        // read.
        Token ev = Peek();
        if (ev.kind == Tok::End)
            Fail(ev, "ACCELERATORS without END");
        bool fromString = ev.kind == Tok::String;
        bool caret = false;
        uint32_t key = 0;
        if (fromString) {
            std::u16string s = Text();
            // "^C" is a control character: 'C' is 0x43, minus 0x40 gives 3. Small letters are
            // raised first, and the range '@' to '_' yields 0 to 31.
            if (s.size() == 2 && s[0] == u'^') {
                caret = true;
                char16_t c = s[1];
                if (c >= u'a' && c <= u'z')
                    c = static_cast<char16_t>(c - 32);
                if (c < u'@' || c > u'_')
                    Fail(ev, "bad control character in accelerator");
                key = static_cast<uint32_t>(c - 0x40);
            } else if (s.size() == 1) {
                key = s[0];
            } else {
                Fail(ev, "accelerator key must be one character or ^ and a letter");
            }
        } else {
            key = Word("key");
        }
        Expect(",");
        uint16_t cmd = Word("command id");
        uint16_t flags = 0;
        // ASCII is the default and has no flag in the output; it is remembered only to catch a
        // line that also says VIRTKEY.
        bool ascii = false;
        for (;;) {
            bool comma = Accept(",");
            if (AcceptWord("VIRTKEY"))
                flags |= 0x01;
            else if (AcceptWord("ASCII"))
                ascii = true;
            else if (AcceptWord("NOINVERT"))
                flags |= 0x02;
            else if (AcceptWord("SHIFT"))
                flags |= 0x04;
            else if (AcceptWord("CONTROL"))
                flags |= 0x08;
            else if (AcceptWord("ALT"))
                flags |= 0x10;
            else if (comma)
                Fail(Peek(), "unknown accelerator option " + Describe(Peek()));
            else
                break;
        }
        if (ascii && (flags & 0x01))
            Fail(ev, "accelerator is both ASCII and VIRTKEY");
        // 0x0C is SHIFT and CONTROL together. ALT is left out of the test and so allowed with a
        // character key too.
        if (!(flags & 0x01) && (flags & 0x0C))
            Fail(ev, "SHIFT and CONTROL need VIRTKEY");
        if ((flags & 0x01) && caret)
            Fail(ev, "^ needs an ASCII accelerator");
        // Applies to keys given as strings: "a" with VIRTKEY becomes 0x41. A number is left alone,
        // since 0x61 to 0x7A are virtual-key codes of other keys.
        if ((flags & 0x01) && fromString && key >= 'a' && key <= 'z')
            key -= 32;  // virtual-key codes of letters are the capitals
        entries.push_back({flags, static_cast<uint16_t>(key), cmd});
    }
    Next();
    if (entries.empty())
        Fail(loc, "empty ACCELERATORS");
    Bytes b;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The table holds no entry count, so the reader relies on the 0x80 mark to stop. This is
        // also why an empty table is refused above.
        b.U16(entries[i].flags | (i + 1 == entries.size() ? 0x80 : 0));
        b.U16(entries[i].key);
        b.U16(entries[i].cmd);
        b.U16(0);
    }
    Add(NameOrId::Id(kRtAccelerator), name, language, b.Take(), loc);
}

// ---------------------------------------------------------------------------------------------
// Icons and cursors: each image becomes its own resource, the group lists them.

void Parser::IconOrCursor(const NameOrId& name, const SourceLoc& loc, bool cursor) {
    SkipMemoryFlags();
    uint16_t language = language_;
    CommonStatements(language);
    if (Peek().kind != Tok::String)
        Fail(Peek(), "expected a file name before " + Describe(Peek()));
    Token file = Next();
    std::vector<uint8_t> d = FileBytes(file);
    const char* what = cursor ? "cursor file" : "icon file";
    // The 6-byte file header has a zero word, the type (1 for icons, 2 for cursors) and the image
    // count. The size is tested first because ReadLe16 does no check of its own.
    if (d.size() < 6 || ReadLe16(d, 0) != 0 || ReadLe16(d, 2) != (cursor ? 2 : 1))
        Fail(file, std::string("not a ") + what);
    uint16_t count = ReadLe16(d, 4);
    // Each image has a 16-byte directory entry after the header: a file with 3 images needs at
    // least 6 + 48 = 54 bytes. Passing this test makes the entry reads in the loop valid.
    if (count == 0 || d.size() < 6 + 16u * count)
        Fail(file, std::string("damaged ") + what);
    Bytes group;
    group.U16(0);
    group.U16(cursor ? 2 : 1);
    group.U16(count);
    for (uint16_t i = 0; i < count; ++i) {
        size_t e = 6 + 16u * i;
        uint8_t w = d[e], h = d[e + 1], colors = d[e + 2];
        // These two words mean different things: planes and bit count in an icon file, the hot
        // spot in a cursor file.
        uint16_t planesOrX = ReadLe16(d, e + 4), bitsOrY = ReadLe16(d, e + 6);
        uint32_t size = ReadLe32(d, e + 8), offset = ReadLe32(d, e + 12);
        // The offset is compared first so that the subtraction can't wrap. In a file of 120 bytes,
        // offset 100 with size 50 fails because only 20 bytes remain. At least 12 bytes are
        // required, which covers the read of the image's first field below.
        if (offset > d.size() || size > d.size() - offset || size < 12)
            Fail(file, std::string("damaged ") + what + ": image " + std::to_string(i) +
                           " lies outside the file");
        std::vector<uint8_t> image(d.begin() + offset, d.begin() + offset + size);
        // Planes and bit count as the image's own header says, where it has one.
        uint16_t planes = planesOrX, bits = bitsOrY;
        // 40 is the size of a BITMAPINFOHEADER, which holds planes at byte 12 and bit count at
        // byte 14. An image in another form, such as PNG, keeps the values from the directory.
        if (ReadLe32(image, 0) == 40 && size >= 40) {
            planes = ReadLe16(image, 12);
            bits = ReadLe16(image, 14);
        }
        if (cursor) {
            // The counter lives in the session, so images of different groups get different ids.
            // The group entry refers to its image by this id.
            uint16_t id = session_.nextCursorId++;
            Bytes img;
            img.U16(planesOrX);  // hot spot x
            img.U16(bitsOrY);    // hot spot y
            img.Raw(image);
            // The file stores a side of 256 as 0 because it has one byte for it. Cursor groups use
            // words, so the real number is written; icon groups below keep the byte.
            group.U16(w ? w : 256);
            group.U16(2u * (h ? h : 256));  // the height of the colour and mask bitmaps together
            group.U16(planes);
            group.U16(bits);
            // The image resource begins with the two hot spot words, which the file kept in its
            // directory, so it is 4 bytes longer than the image.
            group.U32(size + 4);
            group.U16(id);
            Add(NameOrId::Id(kRtCursor), NameOrId::Id(id), language, img.Take(), loc);
        } else {
            uint16_t id = session_.nextIconId++;
            group.U8(w);
            group.U8(h);
            group.U8(colors);
            group.U8(0);
            group.U16(planes);
            group.U16(bits);
            group.U32(size);
            group.U16(id);
            Add(NameOrId::Id(kRtIcon), NameOrId::Id(id), language, std::move(image), loc);
        }
    }
    Add(NameOrId::Id(cursor ? kRtGroupCursor : kRtGroupIcon), name, language, group.Take(), loc);
}

// Bitmaps: the .bmp file without its 14-byte file header.
void Parser::Bitmap(const NameOrId& name, const SourceLoc& loc) {
    SkipMemoryFlags();
    uint16_t language = language_;
    CommonStatements(language);
    if (Peek().kind != Tok::String)
        Fail(Peek(), "expected a file name before " + Describe(Peek()));
    Token file = Next();
    std::vector<uint8_t> d = FileBytes(file);
    // 14 bytes of file header plus 12 of the smallest bitmap header, which also covers the read of
    // the header size at byte 14.
    if (d.size() < 14 + 12 || d[0] != 'B' || d[1] != 'M')
        Fail(file, "not a bitmap file");
    uint32_t headerSize = ReadLe32(d, 14);
    // 12 is the old BITMAPCOREHEADER; BITMAPINFOHEADER and its successors start at 40.
    if (headerSize != 12 && headerSize < 40)
        Fail(file, "unknown bitmap header");
    if (d.size() < 14 + headerSize)
        Fail(file, "damaged bitmap file");
    Add(NameOrId::Id(kRtBitmap), name, language, std::vector<uint8_t>(d.begin() + 14, d.end()),
        loc);
}

// RCDATA and types by name or number: a file's bytes, or a block of numbers and strings.
void Parser::RawResource(const NameOrId& type, const NameOrId& name, const SourceLoc& loc) {
    SkipMemoryFlags();
    uint16_t language = language_;
    CommonStatements(language);
    if (Peek().kind == Tok::String) {
        // The first string decides: outside a block it is a file name, inside one it is data.
        Token file = Next();
        Add(type, name, language, FileBytes(file), loc);
        return;
    }
    if (!IsBegin(Peek()))
        Fail(Peek(), "expected a file name or BEGIN before " + Describe(Peek()));
    Next();
    Bytes b;
    while (!IsEnd(Peek())) {
        const Token& t = Peek();
        if (t.kind == Tok::End)
            Fail(t, "data block without END");
        if (t.kind == Tok::String) {
            Token s = Next();
            // Strings are stored without a terminator: a wide one as UTF-16 units, a narrow one as
            // its bytes. Each token is written by itself, so adjacent strings keep their own
            // width.
            if (s.wide) {
                std::u16string u;
                AppendDecoded(s, u);
                for (char16_t c : u)
                    b.U16(c);
            } else {
                b.Raw(NarrowBytes(s));
            }
        } else {
            Value v = Expr();
            // A number takes 4 bytes if marked long and 2 otherwise. The block 1, 2L, "ab" is thus
            // 2 + 4 + 2 = 8 bytes, with no padding in between.
            if (v.isLong)
                b.U32(v.v);
            else
                b.U16(v.v);
        }
        // Commas between the items are optional.
        Accept(",");
    }
    Next();
    Add(type, name, language, b.Take(), loc);
}

// Toolbars: version 1, button size, count and the command ids (0 for a separator).
void Parser::Toolbar(const NameOrId& name, const SourceLoc& loc) {
    SkipMemoryFlags();
    uint16_t cx = Word("width");
    Expect(",");
    uint16_t cy = Word("height");
    uint16_t language = language_;
    CommonStatements(language);
    ExpectBegin();
    std::vector<uint16_t> ids;
    // Separators stay in the list as 0, so they count towards the number of entries written in
    // front of the ids.
    while (!IsEnd(Peek())) {
        Token t = Next();
        if (t.IsWord("BUTTON"))
            ids.push_back(Word("command id"));
        else if (t.IsWord("SEPARATOR"))
            ids.push_back(0);
        else
            Fail(t, t.kind == Tok::End ? "TOOLBAR without END"
                                       : "expected BUTTON or SEPARATOR before " + Describe(t));
    }
    Next();
    Bytes b;
    b.U16(1);
    b.U16(cx);
    b.U16(cy);
    b.U16(static_cast<uint32_t>(ids.size()));
    for (uint16_t id : ids)
        b.U16(id);
    Add(NameOrId::Id(kRtToolbar), name, language, b.Take(), loc);
}

// ---------------------------------------------------------------------------------------------
// Version blocks (VS_VERSIONINFO)

void Parser::VersionChildren(std::vector<VersionNode>& children) {
    // Parses one BEGIN ... END list of a version resource. A BLOCK recurses and becomes a node
    // with children; a VALUE becomes a leaf holding either text or packed numbers.
    ExpectBegin();
    while (!IsEnd(Peek())) {
        Token kw = Next();
        VersionNode n;
        if (kw.IsWord("BLOCK")) {
            n.key = Text();
            VersionChildren(n.children);
        } else if (kw.IsWord("VALUE")) {
            n.key = Text();
            n.hasValue = true;
            bool anyText = false, anyNumber = false;
            Bytes bin;
            while (Accept(",")) {
                if (Peek().kind == Tok::String) {
                    anyText = true;
                    // Strings separated by commas are joined just like adjacent ones, with nothing
                    // between them.
                    n.textValue += Text();
                } else {
                    anyNumber = true;
                    Value v = Expr();
                    // Numbers are packed as in a data block: "Translation" with two plain numbers
                    // makes a 4-byte value.
                    if (v.isLong)
                        bin.U32(v.v);
                    else
                        bin.U16(v.v);
                }
            }
            if (anyText && anyNumber)
                Fail(kw, "a VALUE holds either text or numbers");
            // A VALUE with nothing after its key counts as empty text, for which just the
            // terminator is written.
            n.text = !anyNumber;
            n.binary = bin.Take();
            while (!n.textValue.empty() && n.textValue.back() == 0)
                n.textValue
                    .pop_back();  // an explicit "\0" ends the text; one terminator is written
        } else {
            Fail(kw, kw.kind == Tok::End ? "VERSIONINFO without END"
                                         : "expected BLOCK or VALUE before " + Describe(kw));
        }
        children.push_back(std::move(n));
    }
    Next();
}

void Parser::WriteVersionNode(Bytes& b, const VersionNode& n) {
    // Padding goes in before start is taken, so it belongs to the parent's length and not to this
    // node's.
    b.Align(4);
    size_t start = b.Size();
    b.U16(0);  // length, patched below
    uint32_t valueLength = 0;
    if (n.hasValue)
        valueLength = n.text ? static_cast<uint32_t>(n.textValue.size() + 1)
                             : static_cast<uint32_t>(n.binary.size());
    b.U16(valueLength);
    b.U16(n.text ? 1 : 0);
    b.WideZ(n.key);
    b.Align(4);
    if (n.hasValue) {
        if (n.text)
            b.WideZ(n.textValue);
        else
            b.Raw(n.binary);
    }
    for (const VersionNode& c : n.children)
        WriteVersionNode(b, c);
    // Known only now, because the length covers the key, the value and all children with the
    // padding between them.
    size_t length = b.Size() - start;
    if (length > 0xFFFF)
        throw Error({}, "version block too large");
    b.Put16(start, static_cast<uint32_t>(length));
}

void Parser::VersionInfo(const NameOrId& name, const SourceLoc& loc) {
    SkipMemoryFlags();
    uint32_t fileMs = 0, fileLs = 0, productMs = 0, productLs = 0;
    uint32_t flagsMask = 0, flags = 0, os = 0, type = 0, subtype = 0;
    uint16_t language = language_;
    // Packs up to four parts into two DWORDs, with missing ones as 0: 1,2,3,4 gives ms 0x00010002
    // and ls 0x00030004. Word keeps each part within 16 bits, so none can spill into its
    // neighbour.
    auto version = [&](uint32_t& ms, uint32_t& ls) {
        uint32_t parts[4] = {0, 0, 0, 0};
        parts[0] = Word("version part");
        for (int i = 1; i < 4 && Accept(","); ++i)
            parts[i] = Word("version part");
        ms = (parts[0] << 16) | parts[1];
        ls = (parts[2] << 16) | parts[3];
    };
    // These statements may come in any order, and a repeated one replaces the earlier value.
    // Whatever is not given stays 0.
    while (!IsBegin(Peek())) {
        Token t = Next();
        if (t.IsWord("FILEVERSION"))
            version(fileMs, fileLs);
        else if (t.IsWord("PRODUCTVERSION"))
            version(productMs, productLs);
        else if (t.IsWord("FILEFLAGSMASK"))
            flagsMask = Style(0);
        else if (t.IsWord("FILEFLAGS"))
            flags = Style(0);
        else if (t.IsWord("FILEOS"))
            os = Style(0);
        else if (t.IsWord("FILETYPE"))
            type = Number();
        else if (t.IsWord("FILESUBTYPE"))
            subtype = Number();
        else if (t.IsWord("LANGUAGE"))
            language = LanguageArgs();
        else
            Fail(t, "unknown VERSIONINFO statement " + Describe(t));
    }
    VersionNode root;
    root.key = u"VS_VERSION_INFO";
    // Makes the writer mark the value as binary and give its length in bytes.
    root.text = false;
    root.hasValue = true;
    Bytes fixed;
    // The 13 DWORDs of VS_FIXEDFILEINFO in their fixed order: signature, structure version 1.0,
    // the values from the script, and two zeros for the file date.
    for (uint32_t v : {0xFEEF04BDu, 0x00010000u, fileMs, fileLs, productMs, productLs, flagsMask,
                       flags, os, type, subtype, 0u, 0u})
        fixed.U32(v);
    root.binary = fixed.Take();
    VersionChildren(root.children);
    Bytes b;
    try {
        WriteVersionNode(b, root);
    } catch (const Error& e) {
        Fail(loc, e.what());
    }
    Add(NameOrId::Id(kRtVersion), name, language, b.Take(), loc);
}

}  // namespace rc
