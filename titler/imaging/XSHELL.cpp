/*
 * Builds, combines and inspects shapes stored as sorted pairs of crossings on scan lines. The
 * member functions edit one line's linked list with nodes from the shell's own pool; the free
 * functions work line by line, turning the distance between two pins into a line offset and an x
 * shift. Functions that build a new shell fill it while a KPTR holds it, then pass it to Handed.
 * Loops that step through a line in pairs throw through xshell_unpaired when it ends on a single
 * crossing.
 */
#include "imaging/XSHELL.h"

#include <algorithm>

#include "lang/KPTR.h"

#include "app/GLYPH_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "lang/KStrings.h"

IMPLEMENT_DYNCREATE(XSHELL, KOBJ)
IMPLEMENT_KCLASS(XSHELL, "xshl")

namespace {
constexpr int32_t kUnit = 16384;
}

void xshell_glyph_error(const char* text) { throw new GLYPH_EXCEPTION(text); }

void xshell_unpaired() {
    CString text;
    load_string(text, 2462);
    if (text.IsEmpty())
        text = "The outline of this glyph is inconsistent.";
    throw new GLYPH_EXCEPTION(text);
}

// IMPLEMENT_DYNCREATE needs this constructor. The shell starts without lines or node blocks; the
// first AllocNode makes a block.
XSHELL::XSHELL() : KOBJ(KCLASS_RECORD(XSHELL)) {}

XSHELL::XSHELL(int n) : KOBJ(KCLASS_RECORD(XSHELL)), lines(static_cast<size_t>(std::max(n, 0))), line_count(std::max(n, 0)) {}

void XSHELL::NewBlock() {
    // Growing blocks moves only the owning pointers, not the node arrays, so nodes already linked
    // into lines stay where they are.
    blocks.emplace_back(new Node[kBlockNodes]);
    free_node = blocks.back().get();
    free_count = kBlockNodes;
}

// The direction stays 0. Adding a span takes two calls, and the line is unpaired between them.
// With crossings 10 and 20, a new 20 goes between them, while a new 10 goes after the old one.
void XSHELL::InsertCrossing(int32_t x, uint8_t tag, Line& line) {
    Node* n = AllocNode();
    n->x = x;
    n->tag = tag;
    if (!line.first || x < line.first->x) {
        n->next = line.first;
        line.first = n;
        if (!line.last)
            line.last = n;
        return;
    }
    Node* p = line.first;
    while (p->next && p->next->x < x)
        p = p->next;
    n->next = p->next;
    p->next = n;
    if (line.last == p)
        line.last = n;
}

// Does not check the order: before must be null or the start node of a span on this line, since
// the walk below follows links until it meets it.
void XSHELL::InsertSpan(int32_t start, uint8_t startTag, int32_t end, uint8_t endTag, Node* before, Line& line) {
    Node* a = AllocNode();
    Node* b = AllocNode();
    a->x = start;
    a->tag = startTag;
    b->x = end;
    b->tag = endTag;
    a->next = b;
    b->next = before;
    if (line.first == before) {
        line.first = a;
    } else {
        Node* p = line.first;
        while (p->next != before)
            p = p->next;
        p->next = a;
    }
    if (!before)
        line.last = b;
}

namespace {

// After a span whose end node q now lies at e: the following spans that begin at or before e
// are taken in.
void Absorb(XSHELL::Node* q, XSHELL::Line& line) {
    const int32_t e = q->x;
    // e stays at q's first position. With q at 30 followed by [20, 25], [28, 40] and [50, 60], the
    // first span is dropped, the second moves q to 40, and the loop ends there because sorted,
    // separate spans cannot begin before 40 after that.
    while (XSHELL::Node* a = q->next) {
        XSHELL::Node* b = a->next;
        if (!b)
            xshell_unpaired();
        if (a->x > e)
            break;
        q->next = b->next;
        // Without this a later AppendCrossing would link to a node no longer on the line.
        if (line.last == b)
            line.last = q;
        if (b->x > e) {
            q->x = b->x;
            q->tag = b->tag;
            break;
        }
    }
}

}  // namespace

// Needs the line's spans sorted and separate, and keeps them so by widening the first span it
// meets and absorbing those after it. Adding [15, 35] to [10, 20], [30, 40] moves the end 20 to
// 35, then Absorb takes in the second span and leaves [10, 40].
void XSHELL::AddSpan(int32_t s, uint8_t st, int32_t e, uint8_t et, Line& line) {
    for (Node* p = line.first; p;) {
        Node* q = p->next;
        if (!q)
            xshell_unpaired();
        if (p->x > e) {
            InsertSpan(s, st, e, et, p, line);
            return;
        }
        if (p->x > s) {
            p->x = s;
            p->tag = st;
            if (q->x >= e)
                return;
            q->x = e;
            q->tag = et;
            Absorb(q, line);
            return;
        }
        if (q->x >= s) {
            if (q->x >= e)
                return;
            q->x = e;
            q->tag = et;
            Absorb(q, line);
            return;
        }
        p = q->next;
    }
    InsertSpan(s, st, e, et, nullptr, line);
}

// For [5, 25] on a line with [0, 10] and [20, 30], the spans become [5, 10] and [20, 25].
void XSHELL::ClipSpan(int32_t s, uint8_t st, int32_t e, uint8_t et, Line& line) {
    bool overlapped = false;
    Node* after = nullptr;  // the first span that begins past e
    for (Node* p = line.first; p;) {
        Node* q = p->next;
        if (!q)
            xshell_unpaired();
        if (p->x > e) {
            after = p;
            break;
        }
        if (q->x > s && p->x < e) {
            overlapped = true;
            if (p->x < s) {
                p->x = s;
                p->tag = st;
            }
            if (q->x > e) {
                q->x = e;
                q->tag = et;
                return;
            }
        }
        p = q->next;
    }
    if (!overlapped)
        InsertSpan(s, st, e, et, after, line);
}

void XSHELL::Dump(int first, int last) const {
    debug_printf("\n\n");
    debug_printf(" ******************\n");
    debug_printf(" *  XSHELL DUMP   *\n");
    debug_printf(" ******************\n");
    debug_printf("\n");
    debug_printf("SHELL = 0%lx   ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    debug_printf("pin: (%d, %d)   ", static_cast<int>(pin.x), static_cast<int>(pin.y));
    debug_printf("box: t %d , b %d, l %d, r %d\n\n", static_cast<int>(box.top), static_cast<int>(box.bottom),
                 static_cast<int>(box.left), static_cast<int>(box.right));
    debug_printf("display lines %d thru %d\n", first, last);
    const int height = static_cast<int>(box.bottom - box.top);
    for (int i = 0; i <= height && i < line_count; i++) {
        if (i < first || i > last)
            continue;
        debug_printf("%d: ", i);
        // Crossings made by InsertCrossing or InsertSpan have direction 0 and print as ?; an x of
        // 24576 prints as 1.5.
        for (const Node* n = lines[static_cast<size_t>(i)].first; n; n = n->next)
            debug_printf("%4.1f%s%d ", n->x / static_cast<double>(kUnit),
                         n->direction == -1 ? "u" : n->direction == 1 ? "d" : "?", n->tag);
        debug_printf("\n");
    }
    debug_printf("\n\n");
    debug_printf(" ***********************\n");
    debug_printf(" *  END OF XSHELL DUMP *\n");
    debug_printf(" ***********************\n");
    debug_printf("\n");
}

void dump_xshell(const KOBJ* object, int first, int last) {
    const XSHELL* shell = dynamic_cast<const XSHELL*>(object);
    if (!shell) {
        debug_printf("\nPARAMETER DOESN'T POINT TO AN XSHELL!\n");
        return;
    }
    shell->Dump(first, last);
}

namespace {

// Hands a shell held only by the caller's pointer out on the reference list.
XSHELL* Handed(const KPTR<XSHELL>& shell) {
    // The entry goes in before the caller returns, because the caller's KPTR gives up its hold
    // then.
    KOBJ::AddToReferenceList(shell.Get());
    return shell.Get();
}

// A new shell framing the union of both boxes taken relative to their pins.
KPTR<XSHELL> FrameOfTwo(const XSHELL& a, const XSHELL& b) {
    RECT ra = a.box, rb = b.box;
    OffsetRect(&ra, -a.pin.x, -a.pin.y);
    OffsetRect(&rb, -b.pin.x, -b.pin.y);
    RECT u{std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
           std::max(ra.bottom, rb.bottom)};
    // Boxes (0, 0, 10, 10) with pin (5, 5) and (0, 0, 20, 8) with pin (5, 2) have the union (-5,
    // -5, 15, 6), so the new shell gets 11 lines and pin (5, 5).
    KPTR<XSHELL> r = new XSHELL(static_cast<int>(u.bottom - u.top));
    r->pin = POINT{-u.left, -u.top};
    r->box = RECT{0, 0, u.right - u.left, u.bottom - u.top};
    return r;
}

// Calls f(node, line in dst) for every crossing of src registered into dst.
template <class F>
void ForRegistered(const XSHELL& src, const XSHELL& dst, F f) {
    const int dy = static_cast<int>(dst.pin.y - src.pin.y);
    for (int i = 0; i < src.line_count; i++) {
        const int j = i + dy;
        if (j < 0 || j >= dst.line_count)
            continue;
        for (const XSHELL::Node* n = src.GetLine(i).first; n; n = n->next)
            f(*n, j);
    }
}

int32_t ShiftX(const XSHELL& src, const XSHELL& dst) {
    return static_cast<int32_t>((dst.pin.x - src.pin.x) * kUnit);
}

struct Span {
    int32_t s, e;
    uint8_t st, et;
};

void SpansOf(const XSHELL::Line& line, int32_t shift, std::vector<Span>& out) {
    out.clear();
    for (const XSHELL::Node* p = line.first; p; p = p->next->next) {
        if (!p->next)
            xshell_unpaired();
        out.push_back(Span{p->x + shift, p->next->x + shift, p->tag, p->next->tag});
    }
}

// The overlaps of two sorted span lists; spans that only touch give nothing.
void Overlaps(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out) {
    out.clear();
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const Span& p = a[i];
        const Span& q = b[j];
        // On equal edges the tag comes from the first list, so the order of the arguments matters.
        const bool ps = p.s >= q.s, pe = p.e <= q.e;
        Span o{ps ? p.s : q.s, pe ? p.e : q.e, ps ? p.st : q.st, pe ? p.et : q.et};
        if (o.s < o.e)
            out.push_back(o);
        // The span that ends first can meet nothing more, while the other may still overlap the
        // next one: [0, 10], [20, 30] against [5, 25] gives [5, 10] and [20, 25].
        if (p.e < q.e)
            i++;
        else if (q.e < p.e)
            j++;
        else
            i++, j++;
    }
}

}  // namespace

XSHELL* copy_xshell(const XSHELL& src) {
    KPTR<XSHELL> r = new XSHELL(src.line_count);
    r->box = src.box;
    r->pin = src.pin;
    for (int i = 0; i < src.line_count; i++)
        for (const XSHELL::Node* n = src.GetLine(i).first; n; n = n->next)
            r->AppendCrossing(n->x, n->direction, n->tag, r->GetLine(i));
    return Handed(r);
}

void copy_xshell_rows(const XSHELL& src, int dx, int dy, XSHELL& dst) {
    // Emptied before src is read, so src and dst must be different shells.
    for (int j = 0; j < dst.line_count; j++)
        dst.EmptyLine(j);
    const int j0 = static_cast<int>(dst.pin.y - src.pin.y) - dy;
    const int32_t f = static_cast<int32_t>((dst.pin.x - src.pin.x - dx) * kUnit);
    for (int j = std::max(j0, 0); j < dst.line_count && j - j0 < src.line_count; j++)
        for (const XSHELL::Node* n = src.GetLine(j - j0).first; n; n = n->next)
            dst.InsertCrossing(n->x + f, n->tag, dst.GetLine(j));
}

XSHELL* translate_xshell(const XSHELL& src, POINT newPin, POINT offset) {
    // Lines added at the top: a new pin y of 8, an old one of 5 and an offset of 1 give 2. When
    // negative, the topmost lines are dropped, with a status message for each one that has
    // crossings.
    const int d = static_cast<int>(newPin.y - src.pin.y - offset.y);
    KPTR<XSHELL> r = new XSHELL(src.line_count + d);
    r->box = src.box;
    r->box.bottom += d;
    r->pin = newPin;
    const int32_t f = static_cast<int32_t>((newPin.x - src.pin.x - offset.x) * kUnit);
    for (int i = 0; i < src.line_count; i++) {
        const int j = d + i;
        for (const XSHELL::Node* n = src.GetLine(i).first; n; n = n->next) {
            if (j < 0) {
                StatusPrintf("glyph: translate_xshell: new_y < box top");
                break;
            }
            if (j >= r->line_count) {
                StatusPrintf("glyph: translate_xshell: new_y > box bottom");
                break;
            }
            r->AppendCrossing(n->x + f, n->direction, n->tag, r->GetLine(j));
        }
    }
    return Handed(r);
}

XSHELL* union_xshells(XSHELL* a, XSHELL* b) {
    // A lone shell is returned as it is, not copied.
    if (!a || !b)
        return a ? a : b;
    KPTR<XSHELL> r = FrameOfTwo(*a, *b);
    const int32_t fa = ShiftX(*a, *r);
    ForRegistered(*a, *r, [&](const XSHELL::Node& n, int j) { r->InsertCrossing(n.x + fa, n.tag, r->GetLine(j)); });
    const int32_t fb = ShiftX(*b, *r);
    const int db = static_cast<int>(r->pin.y - b->pin.y);
    // b is walked in pairs because AddSpan merges whole spans; a's crossings must already be on
    // the line for it to merge them.
    for (int i = 0; i < b->line_count; i++) {
        const int j = i + db;
        if (j < 0 || j >= r->line_count)
            continue;
        for (const XSHELL::Node* p = b->GetLine(i).first; p; p = p->next->next) {
            if (!p->next)
                xshell_unpaired();
            r->AddSpan(p->x + fb, p->tag, p->next->x + fb, p->next->tag, r->GetLine(j));
        }
    }
    return Handed(r);
}

// Unlike union_xshells, this sorts the crossings together without joining spans. [0, 10] and [5,
// 15] give 0, 5, 10, 15, which read as pairs cover [0, 5] and [10, 15] and leave the overlap
// uncovered.
XSHELL* merge_xshells(XSHELL* a, XSHELL* b) {
    if (!a || !b)
        return a ? a : b;
    KPTR<XSHELL> r = FrameOfTwo(*a, *b);
    for (const XSHELL* s : {a, b}) {
        const int32_t f = ShiftX(*s, *r);
        ForRegistered(*s, *r, [&](const XSHELL::Node& n, int j) { r->InsertCrossing(n.x + f, n.tag, r->GetLine(j)); });
    }
    return Handed(r);
}

XSHELL* intersect_xshells(const XSHELL& a, const XSHELL& b, int dx, int dy) {
    KPTR<XSHELL> r = new XSHELL(a.line_count);
    r->box = a.box;
    r->pin = a.pin;
    const int f = static_cast<int>(b.pin.y - dy - a.pin.y);
    const int32_t g = static_cast<int32_t>((b.pin.x - dx - a.pin.x) * kUnit);
    std::vector<Span> sa, sb, o;
    for (int i = 0; i < a.line_count; i++) {
        const int bl = f + i;
        if (bl < 0)
            continue;
        if (bl >= b.line_count)
            break;
        SpansOf(a.GetLine(i), 0, sa);
        SpansOf(b.GetLine(bl), -g, sb);
        Overlaps(sa, sb, o);
        for (const Span& s : o) {
            r->AppendCrossing(s.s, 0, s.st, r->GetLine(i));
            r->AppendCrossing(s.e, 0, s.et, r->GetLine(i));
        }
    }
    return Handed(r);
}

void intersect_xshell_rows(const XSHELL& src, int dx, int dy, XSHELL& dst) {
    const int j0 = static_cast<int>(dst.pin.y - src.pin.y) - dy;
    const int32_t f = static_cast<int32_t>((dst.pin.x - src.pin.x - dx) * kUnit);
    std::vector<Span> sd, ss, o;
    for (int j = 0; j < dst.line_count; j++) {
        const int i = j - j0;
        if (i < 0 || i >= src.line_count) {
            dst.EmptyLine(j);
            continue;
        }
        // Copied out first because dst's line is emptied and rebuilt below. The old nodes stay in
        // dst's pool, so repeated calls keep adding to it.
        SpansOf(dst.GetLine(j), 0, sd);
        SpansOf(src.GetLine(i), f, ss);
        Overlaps(sd, ss, o);
        dst.EmptyLine(j);
        for (const Span& s : o) {
            dst.AppendCrossing(s.s, 0, s.st, dst.GetLine(j));
            dst.AppendCrossing(s.e, 0, s.et, dst.GetLine(j));
        }
    }
}

void remove_empty_spans(XSHELL& shell) {
    for (int i = 0; i < shell.line_count; i++) {
        XSHELL::Line& line = shell.GetLine(i);
        // The end node of the last span kept, null while there is none; when the final span goes,
        // last falls back to it, so a line left without spans has both ends null.
        XSHELL::Node* prev = nullptr;
        for (XSHELL::Node* p = line.first; p;) {
            XSHELL::Node* q = p->next;
            if (!q)
                xshell_unpaired();
            if (p->x == q->x) {
                (prev ? prev->next : line.first) = q->next;
                if (line.last == q)
                    line.last = prev;
            } else {
                prev = q;
            }
            p = q->next;
        }
    }
}

POINT find_tag_line(const XSHELL& shell, int tag) {
    for (int i = 0; i < shell.line_count; i++) {
        const XSHELL::Node* p = shell.GetLine(i).first;
        if (!p || !p->next)
            continue;
        const XSHELL::Node* q = p->next;
        const bool a = p->tag == tag, b = q->tag == tag;
        if (!a && !b)
            continue;
        const XSHELL::Node* take = a ? p : q;
        // With both ends tagged, the next line decides: the start is taken when that line's first
        // crossing carries the tag too, otherwise the end.
        if (a && b) {
            const XSHELL::Node* below = i + 1 < shell.line_count ? shell.GetLine(i + 1).first : nullptr;
            take = below && below->tag == tag ? p : q;
        }
        // The shift rounds down to whole units: 24576 gives 1.
        return POINT{take->x >> 14, i};
    }
    return POINT{0, 0};
}
