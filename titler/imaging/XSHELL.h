// XSHELL: a shape held as scan lines. Each line of the box holds the x positions (14 fraction bits,
// 16384 = one shell unit) where the boundary crosses it, sorted and in pairs, each pair bounding
// one covered span. Crossings come from a pool of blocks of 100 and are never freed one by one.
// Two shells are brought into register by placing their pins on each other.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lang/KOBJ.h"

class XSHELL : public KOBJ {
    DECLARE_DYNCREATE(XSHELL)
    DECLARE_KCLASS(XSHELL)
public:
    // The link first, so that a node takes 16 bytes.
    struct Node {
        Node* next;
        int32_t x;
        int8_t direction;
        uint8_t tag;
    };
    struct Line {
        Node* first = nullptr;
        Node* last = nullptr;
    };
    static constexpr int kBlockNodes = 100;

    XSHELL();
    explicit XSHELL(int lines);

    Node* AllocNode() {
        if (free_count == 0)
            NewBlock();
        free_count--;
        Node* n = free_node++;
        *n = Node{nullptr, 0, 0, 0};
        return n;
    }

    // One crossing in x order (after every crossing whose x is below, after the first on a tie).
    void InsertCrossing(int32_t x, uint8_t tag, Line& line);
    // A new pair ahead of before (null: at the end of the line).
    void InsertSpan(int32_t start, uint8_t startTag, int32_t end, uint8_t endTag, Node* before, Line& line);
    // The union of [start, end] with the line's spans; spans that touch merge.
    void AddSpan(int32_t start, uint8_t startTag, int32_t end, uint8_t endTag, Line& line);
    // Narrows every span that overlaps [start, end] to lie within it, up to the first span that
    // reaches past end; with no overlap the span is inserted.
    void ClipSpan(int32_t start, uint8_t startTag, int32_t end, uint8_t endTag, Line& line);
    // Shells are not duplicated through the object slots: this answers null after the base trace.
    static XSHELL* Clone(const XSHELL* shell) { return shell ? static_cast<XSHELL*>(shell->Dup()) : nullptr; }
    // Appends one crossing at the end of the line.
    Node* AppendCrossing(int32_t x, int8_t direction, uint8_t tag, Line& line) {
        Node* n = AllocNode();
        n->x = x;
        n->direction = direction;
        n->tag = tag;
        if (line.last)
            line.last->next = n;
        else
            line.first = n;
        line.last = n;
        return n;
    }

    Line& GetLine(int i) { return lines[static_cast<size_t>(i)]; }
    const Line& GetLine(int i) const { return lines[static_cast<size_t>(i)]; }
    void EmptyLine(int i) { lines[static_cast<size_t>(i)] = Line{}; }

    // The debug dump of lines first..last.
    void Dump(int first, int last) const;

    RECT box = {0, 0, 0, 0};
    POINT pin = {0, 0};
    BYTE underline_based = 0;
    BYTE frame_based = 0;
    BYTE ring = 0;
    BYTE sharp = 0;
    std::vector<Line> lines;
    int32_t line_count = 0;

private:
    void NewBlock();

    std::vector<std::unique_ptr<Node[]>> blocks;
    Node* free_node = nullptr;
    int free_count = 0;
};

// The glyph errors of shell work: the text as a GLYPH_EXCEPTION; the inconsistent-outline error
// (string 2462) for a line that ends in the middle of a pair.
[[noreturn]] void xshell_glyph_error(const char* text);
[[noreturn]] void xshell_unpaired();

// Whole-shell operations: each new shell is handed out on the thread's reference list.
XSHELL* copy_xshell(const XSHELL& src);
void copy_xshell_rows(const XSHELL& src, int dx, int dy, XSHELL& dst);
XSHELL* translate_xshell(const XSHELL& src, POINT newPin, POINT offset);
XSHELL* union_xshells(XSHELL* a, XSHELL* b);
XSHELL* merge_xshells(XSHELL* a, XSHELL* b);
XSHELL* intersect_xshells(const XSHELL& a, const XSHELL& b, int dx, int dy);
void intersect_xshell_rows(const XSHELL& src, int dx, int dy, XSHELL& dst);
void remove_empty_spans(XSHELL& shell);
// The first line (from the top) whose first pair carries the tag: its x in whole units and its
// line; (0, 0) when none does. A missing next line counts as not tagged.
POINT find_tag_line(const XSHELL& shell, int tag);
// For a debugger: the dump of a shell, or a warning when the object is something else.
void dump_xshell(const KOBJ* object, int first, int last);
