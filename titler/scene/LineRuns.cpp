/*
 * Works out how far an underline or frame reaches and which part of it each letter draws.
 * LineDetailOf reduces a detail to kind, scope and spaces, and RunLimit walks from a letter to
 * either end of the run. Separately, IsVisible gives each letter a draw mode from its neighbours,
 * and UpdateDetails repaints a letter whose mode has changed.
 */
#include "scene/LineRuns.h"

#include "render/KGEN_DOC.h"
#include "render/LOOK.h"
#include "scene/FRAME.h"
#include "scene/UNDERLINE.h"

namespace {

constexpr unsigned kSpace = 32;

// A control or wrap-break letter interrupts every line.
bool BreaksLines(const LETTER* letter) { return letter->Is(LF_CONTROL | LF_WRAP_BREAK); }

// A space is judged by the space bits and other letters by the letter bits, so an underline
// without spaces spans "a" but not the blank after it. A letter without a look spans nothing.
bool Spans(const LETTER* letter, uint32_t spaceBits, uint32_t letterBits) {
    if (BreaksLines(letter))
        return false;
    LOOK* look = letter->GetLook();
    const uint32_t flags = look ? look->GetFlags() : 0;
    return (flags & (letter->m_code == kSpace ? spaceBits : letterBits)) != 0;
}

bool ContinuesDetail(const LETTER* letter, LINE_DETAIL_KIND kind) {
    // Any kind but underline is tested as a frame, so callers must rule out LINE_DETAIL_OTHER
    // first, as RunLimit does.
    return kind == LINE_DETAIL_UNDERLINE ? letter->ContinuesUnderline() : letter->ContinuesFrame();
}

// The letter is where a word-scope run of the detail stops at once.
bool StopsWordRun(const LETTER* letter, const LINE_DETAIL& detail) {
    if (!letter->Is(LF_SEPARATOR))
        return false;
    if (detail.kind == LINE_DETAIL_OTHER || detail.spaces != 1)
        return true;
    return letter->m_code != kSpace;  // spaces carry the line when it is drawn under spaces
}

LETTER* RunStep(LETTER* letter, int step) { return step < 0 ? letter->Prev() : letter->Next(); }

// Walks from the letter one step at a time (step -1 back, +1 forward) and answers the run's end
// on that side.
LETTER* RunLimit(LETTER* letter, const LINE_DETAIL& detail, int step) {
    if (!letter)
        return nullptr;
    if (detail.scope == LINE_SCOPE_ROW) {
        if (step < 0)
            return LETTER::GetRowStart(letter);
        return LETTER::GetRowEnd(letter, FALSE);
    }
    if (detail.scope != LINE_SCOPE_WORD || StopsWordRun(letter, detail))
        return letter;
    for (LETTER* n = RunStep(letter, step); n; n = RunStep(n, step)) {
        // A separator that carries the line does not end the run: with spaces underlined, "one
        // two" is a single run from either word, otherwise each word has its own.
        if (n->Is(LF_SEPARATOR) && (detail.kind == LINE_DETAIL_OTHER || !ContinuesDetail(n, detail.kind)))
            break;
        letter = n;
    }
    return letter;
}

}  // namespace

LINE_DETAIL LineDetailOf(const DETAIL* detail, int scope) {
    LINE_DETAIL d;
    d.scope = scope;
    // A null detail fails both casts and stays LINE_DETAIL_OTHER with no spaces.
    if (auto* underline = dynamic_cast<const UNDERLINE*>(detail)) {
        d.kind = LINE_DETAIL_UNDERLINE;
        d.spaces = underline->m_spaces;
    } else if (auto* frame = dynamic_cast<const FRAME*>(detail)) {
        d.kind = LINE_DETAIL_FRAME;
        d.spaces = frame->m_spaces;
    }
    return d;
}

BOOL LETTER::ContinuesUnderline() const { return Spans(this, LOOK_UNDERLINE_SPACES, LOOK_HAS_UNDERLINE); }
BOOL LETTER::ContinuesFrame() const { return Spans(this, LOOK_FRAME_SPACES, LOOK_HAS_FRAME); }
BOOL LETTER::CarriesLineDetail() const {
    return Spans(this, LOOK_UNDERLINE_SPACES | LOOK_FRAME_SPACES, LOOK_HAS_UNDERLINE | LOOK_HAS_FRAME);
}

LETTER* LETTER::GetRunStart(LETTER* letter, const LINE_DETAIL& detail) { return RunLimit(letter, detail, -1); }
LETTER* LETTER::GetRunEnd(LETTER* letter, const LINE_DETAIL& detail) { return RunLimit(letter, detail, +1); }

// Answers 0 for a letter without a line, 1 when the line goes on into the next letter, and
// otherwise the draw mode. For a lined "abc", a becomes first and b inside, both answering 1, and
// c becomes last, answering 3.
int LETTER::IsVisible(LETTER* letter) {
    if (!letter->CarriesLineDetail()) {
        letter->m_drawMode = DRAW_ALONE;
        return 0;
    }
    letter->m_drawMode = DRAW_RUN_INSIDE;
    LETTER* prev = letter->Prev();
    if (!prev || BreaksLines(prev) || !prev->CarriesLineDetail())
        letter->m_drawMode = DRAW_RUN_FIRST;
    LETTER* next = letter->Next();
    if (next && !BreaksLines(next) && next->CarriesLineDetail())
        return 1;
    // With nothing to the right, a run's first letter is also its last and so draws alone.
    letter->m_drawMode = letter->m_drawMode == DRAW_RUN_FIRST ? DRAW_ALONE : DRAW_RUN_LAST;
    return letter->m_drawMode;
}

void LETTER::UpdateDetails() {
    DNODE::UpdateDetails();
    // Comparing with the mode last drawn avoids repainting letters whose part of the line stayed
    // the same.
    if (m_drawMode != m_drawnMode) {
        m_drawnMode = m_drawMode;
        KGEN_DOC::AddChangedBox(GetDoc(), GetScreenRect());
    }
}
