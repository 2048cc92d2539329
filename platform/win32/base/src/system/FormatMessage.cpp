// FormatMessage: message texts from the system table or the caller, with inserts, escapes and line
// width rules.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "system/SystemMessages.h"
#include "text/Text.h"
#include "w32kernel.h"
#include "w32system.h"

namespace {

// A message as a row of pieces.
struct Piece {
    // HardBreak comes from %n and always gives a line end; SoftBreak is a line end in the message
    // itself and turns into a blank when a width is given.
    enum Kind { Text, Insert, HardBreak, SoftBreak } kind;
    std::string text;    // Text; for Insert the printf conversion ("s" when none is given)
    int index = 0;       // Insert: 1 to 99
    std::string source;  // Insert: as written, for FORMAT_MESSAGE_IGNORE_INSERTS
};

// Splits "Disk %1!d!%n" into Text "Disk ", Insert 1 with conversion "d" and source "%1!d!", and a
// HardBreak.
std::vector<Piece> Parse(const char* message) {
    std::vector<Piece> pieces;
    auto text = [&](std::string_view s) {
        if (pieces.empty() || pieces.back().kind != Piece::Text)
            pieces.push_back({Piece::Text, {}});
        pieces.back().text += s;
    };
    for (const char* p = message; *p;) {
        if (*p == '\r' || *p == '\n') {  // a line end of the message text
            // CR LF counts as one line end, and so does a CR or LF alone.
            p += (p[0] == '\r' && p[1] == '\n') ? 2 : 1;
            pieces.push_back({Piece::SoftBreak, {}});
            continue;
        }
        if (*p != '%') {
            text(std::string_view(p, 1));
            ++p;
            continue;
        }
        const char* start = p++;
        char c = *p;
        if (!c) {
            break;  // a lone '%' at the end
        } else if (c == '0') {
            break;  // ends the text, without a line end
        } else if (c >= '1' && c <= '9') {
            int index = c - '0';
            ++p;
            // At most two digits belong to the index: "%123" is insert 12 followed by the text
            // "3".
            if (*p >= '0' && *p <= '9') {
                index = index * 10 + (*p - '0');
                ++p;
            }
            std::string conversion = "s";
            if (*p == '!') {
                const char* close = std::strchr(p + 1, '!');
                // Without a closing '!' the insert keeps "s", and the '!' is read on as plain
                // text.
                if (close) {
                    conversion.assign(p + 1, close);
                    p = close + 1;
                }
            }
            pieces.push_back({Piece::Insert, conversion, index, std::string(start, p)});
        } else if (c == 'n') {
            pieces.push_back({Piece::HardBreak, {}});
            ++p;
        } else if (c == 'r') {
            text("\r");
            ++p;
        } else if (c == 't') {
            text("\t");
            ++p;
        } else {
            text(std::string_view(
                p, 1));  // %%, %., %!, "% " and any other character stand for themselves
            ++p;
        }
    }
    return pieces;
}

// The width of an argument as an insert's conversion reads it.
enum class Slot { Pointer, Int32, Int64, Double };

// Records how wide each argument is that this insert reads; argument k sits at slots[k - 1].
// Skipped arguments count as pointers until an insert names them, and a later insert for the same
// argument replaces the earlier entry.
void NoteSlots(const std::string& conversion, int index, std::vector<Slot>& slots) {
    auto set = [&](int k, Slot s) {
        if (k > static_cast<int>(slots.size()))
            slots.resize(k, Slot::Pointer);
        slots[k - 1] = s;
    };
    int k = index;
    // Each '*' takes an int argument ahead of the value: "%1!*.*f!" makes arguments 1 and 2 Int32
    // and argument 3 Double.
    for (char c : conversion)
        if (c == '*')
            set(k++, Slot::Int32);
    char conv = conversion.empty() ? 's' : conversion.back();
    bool wide64 = conversion.find("I64") != std::string::npos ||
                  conversion.find("ll") != std::string::npos ||
                  conversion.find('I') != std::string::npos;
    if (std::strchr("diouxXcC", conv))
        set(k, wide64 ? Slot::Int64 : Slot::Int32);
    else if (std::strchr("eEfFgGaA", conv))
        set(k, Slot::Double);  // a va_list passes it apart from the integers
    else
        set(k, Slot::Pointer);
}

// Hands the collected values to FormatPrintf, starting at the insert's own argument and moving on
// by one with each read, so '*' widths and the value follow in the order NoteSlots laid down. It
// keeps a reference, so the vector must outlive it.
class SlotReader : public plat::text::ArgReader {
public:
    SlotReader(const std::vector<uint64_t>& slots, size_t first) : slots_(slots), next_(first) {}
    int32_t Int32() override { return static_cast<int32_t>(Take()); }
    int64_t Int64() override { return static_cast<int64_t>(Take()); }
    double Double() override { return std::bit_cast<double>(Take()); }
    long double LongDouble() override { return Double(); }
    const void* Pointer() override {
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(Take()));
    }

private:
    // Reading past the last value yields 0, or a null pointer, instead of running off the vector.
    uint64_t Take() { return next_ < slots_.size() ? slots_[next_++] : 0; }
    const std::vector<uint64_t>& slots_;
    size_t next_;
};

// Breaks lines longer than width at their last blank (or hard, in a word longer than a line).
std::string Wrap(const std::string& text, size_t width) {
    // The width must not be 0, or the inner loop would cut nothing and never end; FormatMessageA
    // calls this only with a real width.
    std::string out;
    size_t lineStart = 0;
    // Runs one step past the text so that a last line without '\n' is handled too.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n')
            continue;
        std::string line = text.substr(lineStart, i - lineStart);
        // The '\r' is set aside so that it does not count toward the width.
        bool hasCr = !line.empty() && line.back() == '\r';
        if (hasCr)
            line.pop_back();
        while (line.size() > width) {
            // A blank at position width itself will do, since the line before it then just fits:
            // with width 5, "hello world" becomes "hello" and "world".
            size_t cut = line.rfind(' ', width);
            // A blank at position 0 is no use, as cutting there would only produce an empty line.
            if (cut == std::string::npos || cut == 0) {
                out += line.substr(0, width) + "\r\n";
                line.erase(0, width);
            } else {
                out += line.substr(0, cut) + "\r\n";
                line.erase(0, cut + 1);
            }
        }
        out += line;
        if (i < text.size())
            out += hasCr ? "\r\n" : "\n";
        lineStart = i + 1;
    }
    return out;
}

DWORD Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

// Picks the message text, parses it, gathers all argument values, renders the pieces, wraps the
// result and delivers it. Returns the length without the terminator, or 0 with the last error set.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments) {
    if (!lpBuffer)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string systemText;
    const char* message = nullptr;
    if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
        message = static_cast<const char*>(lpSource);
        if (!message)
            return Fail(ERROR_INVALID_PARAMETER);
    } else if (dwFlags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE)) {
        // Modules carry no message tables here, so a module lookup finds nothing.
        const bool fromModule = (dwFlags & FORMAT_MESSAGE_FROM_HMODULE) && lpSource;
        // A module lookup fails only when the system table was not asked for as well; otherwise it
        // goes on to that table.
        if (fromModule && !(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM))
            return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
        const char* text = plat::system::SystemMessageText(dwMessageId);
        if (!text)
            return Fail(ERROR_MR_MID_NOT_FOUND);
        // The table's texts carry no line end, so one is added; Parse makes it a SoftBreak, which
        // becomes a trailing blank when a width is given.
        systemText = std::string(text) + "\r\n";
        message = systemText.c_str();
    } else {
        return Fail(ERROR_INVALID_PARAMETER);
    }

    const std::vector<Piece> pieces = Parse(message);
    const bool ignoreInserts = dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS;
    std::vector<uint64_t> values;
    // A va_list can only be read front to back with the right types, so all slots are worked out
    // before the first value is taken. A text with only "%2!d!" still reads argument 1, as a
    // pointer.
    if (!ignoreInserts) {
        std::vector<Slot> slots;
        for (const Piece& p : pieces)
            if (p.kind == Piece::Insert)
                NoteSlots(p.text, p.index, slots);
        if (!slots.empty() && !Arguments)
            return Fail(ERROR_INVALID_PARAMETER);
        // Each argument fills one array element whatever its type; for Int32 only the low 32 bits
        // count.
        if (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
            auto array = reinterpret_cast<const DWORD_PTR*>(Arguments);
            for (size_t k = 0; k < slots.size(); ++k)
                values.push_back(slots[k] == Slot::Int32 ? static_cast<uint32_t>(array[k])
                                                         : array[k]);
        } else if (!slots.empty()) {
            va_list args;
            // Reading from a copy leaves the caller's list where it was.
            va_copy(args, *Arguments);
            for (Slot s : slots) {
                if (s == Slot::Int32)
                    values.push_back(static_cast<uint32_t>(va_arg(args, int32_t)));
                else if (s == Slot::Int64)
                    values.push_back(static_cast<uint64_t>(va_arg(args, int64_t)));
                else if (s == Slot::Double)
                    values.push_back(std::bit_cast<uint64_t>(va_arg(args, double)));
                else
                    values.push_back(reinterpret_cast<uintptr_t>(va_arg(args, const void*)));
            }
            va_end(args);
        }
    }

    // 0 keeps the message's line ends, the full mask turns them into blanks without wrapping, and
    // any other value is also the longest line allowed.
    const DWORD width = dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
    std::string out;
    for (const Piece& p : pieces) {
        switch (p.kind) {
            case Piece::Text: out += p.text; break;
            case Piece::HardBreak: out += "\r\n"; break;
            case Piece::SoftBreak:
                out += width ? " " : "\r\n";
                break;  // with a width, line ends are ours
            case Piece::Insert:
                if (ignoreInserts) {
                    out += p.source;
                } else {
                    // Inserts count from 1 and values from 0; Parse lets no index below 1 through.
                    SlotReader reader(values, p.index - 1);
                    out += plat::text::FormatPrintf("%" + p.text, reader);
                }
                break;
        }
    }
    // Wrapping comes after the inserts are filled in, so their text counts toward the width.
    if (width && width != FORMAT_MESSAGE_MAX_WIDTH_MASK)
        out = Wrap(out, width);

    const DWORD need = static_cast<DWORD>(out.size() + 1);
    // Here lpBuffer is really the address of a pointer, which receives a block from LocalAlloc
    // that the caller must release. nSize is then the least size to allocate, not a limit.
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        DWORD bytes = need > nSize ? need : nSize;
        auto block = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
        if (!block)
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        std::memcpy(block, out.c_str(), need);
        *reinterpret_cast<LPSTR*>(lpBuffer) = block;
        return need - 1;
    }
    // A short buffer is left untouched and the size needed is not reported.
    if (need > nSize)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpBuffer, out.c_str(), need);
    return need - 1;
}
