// k-compiled: prints what K texts compile to, for comparing two builds of the compiler. Each file
// named on the command line (or listed, one path a line, in a file named after -list) is compiled
// as a typed command line and as the macro editor's program, without running it; printed are the
// actions with every value, the symbols and the commands the compile made, or the error with its
// position. Compile-time commands without a body of their own do nothing.
//
// With -records, a file holds many texts, each ended by the byte 0x1E.
//
//   k-compiled [-list paths.txt] [-records texts.txt] file.k ...   > compiled.txt
#include <afxapp.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/TARSO_APP.h"
#include "app/TARSO_EXCEPTION.h"
#include "lang/ACTION.h"
#include "lang/CPLFRAME.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KOBJ.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSYM.h"
#include "lang/KTemp.h"
#include "lang/PGM.h"

namespace {

// Answers a message box with IDOK at once, so a compile that raises one does not wait for somebody
// to press a button.
int Quiet(LPCTSTR, UINT, UINT) { return IDOK; }
int DoNothing(KVAL*, int) { return 0; }

void Setup() {
    AfxSetMessageBoxHandler(Quiet);
    set_debug_sink([](const char*) {});
    TarsoRegisterKClasses();
    // A row with a null name ends each table. Rows that already have a routine keep it; only the
    // empty ones are given DoNothing.
    for (int t = 0; t < K_TABLE_COUNT; t++)
        for (CMD_DESC* row = command_table(t); row->name; row++)
            if (!row->routine)
                k_plug_command(row->name, DoNothing, reinterpret_cast<const void*>(&DoNothing));
}

// Writes a string as one line of printable ASCII: quotes and backslashes get a backslash, and
// other bytes outside 32 to 126 become two hex digits, so a line feed prints as \x0a. A null
// pointer prints as "", the same as an empty string.
std::string Quoted(const char* s) {
    std::string out = "\"";
    for (; s && *s; s++) {
        // Where char is signed, byte 0xE9 would otherwise widen to a negative int and print as
        // ffffffe9 instead of e9.
        unsigned char c = static_cast<unsigned char>(*s);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Prints actions, numbering each the first time it is seen, so that branches and shared chains
// print as references.
class Printer {
public:
    explicit Printer(std::string& out) : out_(out) {}

    void Chain(KNODE* first, int depth) {
        for (KNODE* n = first; n; n = n->GetNext())
            Node(n, depth);
    }

    // Prints one action and its values, or just the class name of a node that is no ACTION. An
    // action met before gives a single "again" line, and its values are not walked a second time.
    void Node(KNODE* n, int depth) {
        auto* action = dynamic_cast<ACTION*>(n);
        if (!action) {
            Line(depth, "node " + std::string(n->GetRuntimeClass()->m_lpszClassName));
            return;
        }
        if (seen_.count(action)) {
            Line(depth, "again #" + std::to_string(seen_[action]));
            return;
        }
        // The size is read before the insertion, so the first action is #1. The number is stored
        // before the values are printed; a value that leads back to this action then finds it in
        // seen_ and the recursion ends.
        const int id = static_cast<int>(seen_.size()) + 1;
        seen_[action] = id;
        char head[256];
        std::snprintf(head, sizeof head, "#%d action kind 0x%02x type %d class %u at %d, %d values", id,
                      action->m_kind, action->m_expectedType, action->m_expectedClass, action->m_position,
                      action->m_count);
        std::string line = head;
        if (KCOMMAND* command = action->GetCommand())
            line += " command " + Quoted(command->GetName());
        Line(depth, line);
        for (int i = 0; i < action->GetCount(); i++)
            Value(action->GetValues()[i], depth + 1);
    }

    // Prints the value's own line first and then, for an action not yet opened from a value, the
    // chain that starts there, one level deeper.
    void Value(const KVAL& v, int depth) {
        char head[128];
        std::snprintf(head, sizeof head, "value type %d flags 0x%02x param %d token 0x%02x at %d: ", v.type, v.flags,
                      v.paramIndex, v.tokenFlags, v.position);
        std::string line = head;
        switch (v.type) {
        case KV_INT:
            line += std::to_string(v.payload.i);
            break;
        case KV_DOUBLE: {
            char d[64];
            // Seventeen significant digits tell any two different doubles apart, so a difference
            // in the last bit shows. 0.1 prints as 0.10000000000000001.
            std::snprintf(d, sizeof d, "%.17g", v.payload.d);
            line += d;
            break;
        }
        case KV_STRING:
            line += Quoted(v.StringChars());
            break;
        case KV_OBJ:
            line += Object(v.payload.object, depth);
            break;
        case KV_SYSVAR: {
            char w[32];
            // The longest text is 14 characters of label and 16 hex digits, which with the ending
            // zero makes 31 of the 32 bytes.
            std::snprintf(w, sizeof w, "sysvar word 0x%llx", static_cast<unsigned long long>(v.payload.word));
            line += w;
            break;
        }
        default: {
            char w[32];
            std::snprintf(w, sizeof w, "word 0x%llx", static_cast<unsigned long long>(v.payload.word));
            line += w;
            break;
        }
        }
        Line(depth, line);
        if (v.type == KV_OBJ)
            if (auto* action = dynamic_cast<ACTION*>(v.payload.object); action && !printed_.count(action)) {
                // Marked by the action the chain starts at, so a second value pointing to the same
                // action does not list the chain again. If the chain was already reached another
                // way, its actions come out as "again" lines.
                printed_[action] = true;
                Chain(action, depth + 1);
            }
    }

    // Describes an object by number, name or class instead of by its address, which could differ
    // between two runs that compiled the same thing. "action chain" stands for an action without a
    // number yet; Value prints it right below.
    std::string Object(KOBJ* object, int depth) {
        (void)depth;
        if (!object)
            return "null object";
        if (auto* action = dynamic_cast<ACTION*>(object))
            return seen_.count(action) ? "action #" + std::to_string(seen_[action]) : "action chain";
        if (auto* symbol = dynamic_cast<KSYM*>(object))
            return "symbol " + Quoted(symbol->m_name) + " kind " + std::to_string(symbol->m_kind) + " index " +
                   std::to_string(symbol->m_index);
        if (auto* param = dynamic_cast<KPARAM*>(object))
            return "parameter " + Quoted(param->GetName()) + " index " + std::to_string(param->GetIndex());
        if (auto* command = dynamic_cast<KCOMMAND*>(object))
            return "command " + Quoted(command->GetName());
        return std::string("object ") + object->GetRuntimeClass()->m_lpszClassName;
    }

    void Line(int depth, const std::string& text) {
        out_.append(static_cast<size_t>(2 * depth), ' ');
        out_ += text;
        out_ += '\n';
    }

private:
    std::string& out_;
    // Keyed by address, so a Printer must not outlive the actions it has seen. Program makes a new
    // one for each program, and the numbers start again at #1 in every command's body.
    std::map<ACTION*, int> seen_;
    std::map<ACTION*, bool> printed_;
};

// Writes one line with name/kind/index for each child of the list. A null list leaves just the
// label and colon, and a child that is no KSYM shows as a question mark, so its place is still
// visible.
void Symbols(std::string& out, const char* what, KNODE* list) {
    out += what;
    out += ":";
    for (KNODE* n = list ? list->GetFirstChild() : nullptr; n; n = n->GetNext()) {
        auto* s = dynamic_cast<KSYM*>(n);
        out += s ? " " + Quoted(s->m_name) + "/" + std::to_string(s->m_kind) + "/" + std::to_string(s->m_index)
                 : std::string(" ?");
    }
    out += "\n";
}

// Declared ahead because Commands and Program call each other: a command's body is a program,
// which can hold commands of its own.
void Program(std::string& out, PGM* program, int depth);

void Commands(std::string& out, const char* what, KNODE* list, int depth) {
    for (KNODE* n = list ? list->GetFirstChild() : nullptr; n; n = n->GetNext()) {
        auto* command = dynamic_cast<KCOMMAND*>(n);
        if (!command)
            continue;
        out.append(static_cast<size_t>(2 * depth), ' ');
        out += std::string(what) + " command " + Quoted(command->GetName());
        for (KNODE* p = command->GetFirstChild(); p; p = p->GetNext())
            if (auto* param = dynamic_cast<KPARAM*>(p))
                out += " " + Quoted(param->GetName()) + "/" + std::to_string(param->GetIndex());
        out += "\n";
        if (PGM* program = command->GetProgram())
            Program(out, program, depth + 1);
    }
}

void Program(std::string& out, PGM* program, int depth) {
    std::string pad(static_cast<size_t>(2 * depth), ' ');
    out += pad + "locals " + std::to_string(program->m_localCount) + "\n";
    // Symbols does not indent its line, so the padding is written here first.
    out += pad;
    Symbols(out, "program symbols", program->m_symbols);
    Printer printer(out);
    if (program->m_actions)
        printer.Chain(program->m_actions->GetFirstChild(), depth);
    Commands(out, "program", program->m_commands, depth);
}

// Clears the state one compile leaves in the interpreter, so that the next text does not see its
// commands, references or frames.
void Reset() {
    clear_running_command();
    k_unwind_frames(3);
    // Pops down to the base frame, which itself stays.
    while (cplframe_current() != cplframe_base())
        cplframe_pop();
    // A failure here is swallowed, so that the reference list and the value pool are still cleared
    // below.
    try {
        cmd_forget(0, 1, 1, 1, 0, 0);
    } catch (TARSO_EXCEPTION* e) {
        e->Delete();
    }
    clear_reference_list();
    kval_pool_reset();
}

// Compiles one text as a nameless command's program and returns the printed result. The output is
// built before Reset, since it walks the program and the command lists that Reset goes on to
// clear.
std::string Compile(const std::string& text, int kind) {
    std::string out;
    KFRAME* frame = kframe_push();
    KPTR<KCOMMAND> command(new KCOMMAND("", "", nullptr));
    frame->m_command = command;
    PGM* program = command->GetProgram();
    // The call to compile_program is passed nothing but a flag, so the text, the kind and the
    // frame must be in place before it.
    program->m_text = text.c_str();
    program->m_kind = static_cast<BYTE>(kind);
    frame->m_kind = KFK_PLAY;
    try {
        compile_program(FALSE);
    } catch (TARSO_EXCEPTION* e) {
        // The message and code are copied out while the exception still exists; Delete disposes of
        // it.
        out += "error " + Quoted(e->m_text) + " code " + std::to_string(e->m_code) + " at " +
               std::to_string(k_last_error().position) + "\n";
        e->Delete();
    }
    // What was compiled before an error too.
    Program(out, program, 0);
    Symbols(out, "global symbols", global_symbol_list());
    Commands(out, "global", head_cmdlist(1), 0);
    Commands(out, "k-file", head_cmdlist(4), 0);
    Commands(out, "set-aside", head_cmdlist(7), 0);
    Reset();
    return out;
}

}  // namespace

// Files named directly or through a list are reported first, then the record files, whatever their
// order on the command line. A text that does not compile still leaves the exit status at 0,
// because its error is part of the output.
int main(int argc, char** argv) {
    std::vector<std::string> paths, records;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-records") == 0 && i + 1 < argc) {
            records.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "-list") == 0 && i + 1 < argc) {
            std::ifstream list(argv[++i]);
            for (std::string line; std::getline(list, line);)
                if (!line.empty())
                    paths.push_back(line);
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.empty() && records.empty()) {
        std::fprintf(stderr, "usage: k-compiled [-list paths.txt] [-records texts.txt] file.k ...\n");
        return 2;
    }
    Setup();
    auto report = [](const std::string& name, std::string text) {
        // The compiler reads text up to its first zero byte.
        text = text.c_str();
        std::string out = "== " + name + "\n";
        // Each text is compiled twice from a clean state, under kind 5 and then kind 2, each with
        // its own heading.
        for (int kind : {5, 2})
            out += "-- kind " + std::to_string(kind) + "\n" + Compile(text, kind);
        std::fwrite(out.data(), 1, out.size(), stdout);
    };
    // Binary mode keeps carriage returns and control bytes as they are in the file, so error
    // positions count the file's own bytes.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (const std::string& path : paths)
        report(path, read(path));
    for (const std::string& path : records) {
        const std::string all = read(path);
        size_t start = 0, number = 0;
        // With the bytes a, 0x1E, b, 0x1E this reports "a" as #1 and "b" as #2. Two marks in a row
        // give an empty text that still takes a number, and bytes after the last mark are not
        // reported.
        for (size_t end; (end = all.find('\x1e', start)) != std::string::npos; start = end + 1)
            report(path + " #" + std::to_string(++number), all.substr(start, end - start));
    }
    return 0;
}
