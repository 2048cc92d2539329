// KGEN_DOC: what the font and detail buttons of the main frame ask about the selection. With
// letters selected (the current object a letter) the selected nodes answer; otherwise the style.
#include "app/STYLE_DOC.h"
#include "render/KGEN_DOC.h"
#include "render/LOOK.h"
#include "scene/DETAIL.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/TYPEFACE.h"

namespace {

bool SelectionPath(const KGEN_DOC* doc) {
    return dynamic_cast<LETTER*>(doc->GetCurrentObject()) && doc->HasSelection();
}

// Visits the selected nodes in document order.
template <typename F>
void ForSelected(const KGEN_DOC* doc, F visit) {
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n); node && node->IsSelected())
            visit(node);
}

// 2 when some counted nodes have it and some not, 1 when all do, 0 when none does.
struct Tally {
    int with = 0, without = 0;
    void Add(bool has) { (has ? with : without)++; }
    int Answer() const { return with && without ? 2 : with ? 1 : 0; }
};

TYPEFACE* FaceOf(FONT* font) {
    if (!font)
        return nullptr;
    font->RefreshTypeface();
    return font->GetFace();
}

int FontFlag(const KGEN_DOC* doc, uint8_t FONT::*flag) {
    if (!doc)
        return 0;
    if (SelectionPath(doc)) {
        Tally tally;
        ForSelected(doc, [&](DNODE* node) {
            if (auto* letter = dynamic_cast<LETTER*>(node); letter && letter->GetFont()) {
                letter->GetFont()->RefreshTypeface();
                tally.Add(letter->GetFont()->*flag != 0);
            }
        });
        return tally.Answer();
    }
    STYLE_DOC* style = GetStyleDoc();
    FONT* font = style ? style->GetFont() : nullptr;
    if (!font)
        return 0;
    font->RefreshTypeface();
    return font->*flag ? 1 : 0;
}

// The typeface a toggle asks about: the first selected letter's, else the style's; null with
// neither (the caller's answer for no letter).
template <typename Test>
int FaceTest(const KGEN_DOC* doc, Test test) {
    if (!doc)
        return 0;
    if (SelectionPath(doc)) {
        LETTER* first = nullptr;
        ForSelected(doc, [&](DNODE* node) {
            if (!first)
                first = dynamic_cast<LETTER*>(node);
        });
        if (!first)
            return 1;
        TYPEFACE* face = FaceOf(first->GetFont());
        return face ? test(face) : 1;
    }
    STYLE_DOC* style = GetStyleDoc();
    if (!style)
        return 0;
    TYPEFACE* face = FaceOf(style->GetFont());
    return face ? test(face) : 0;
}

bool HasVisibleDetail(const LOOK* look, uint32_t kind) {
    const DETAIL* detail = look ? look->FindDetail(kind) : nullptr;
    return detail && !detail->m_hide;
}

}  // namespace

int KGEN_DOC::SelectionIsBold(const KGEN_DOC* doc) { return FontFlag(doc, &FONT::m_bold); }
int KGEN_DOC::SelectionIsItalic(const KGEN_DOC* doc) { return FontFlag(doc, &FONT::m_italic); }
int KGEN_DOC::SelectionIsSmallCap(const KGEN_DOC* doc) { return FontFlag(doc, &FONT::m_smallCap); }

int KGEN_DOC::CanToggleBold(const KGEN_DOC* doc) {
    return FaceTest(doc, [](TYPEFACE* face) { return !face->m_fromFile && face->m_hasBoldStyle && face->m_hasRegularStyle; });
}

int KGEN_DOC::CanToggleItalic(const KGEN_DOC* doc) {
    return FaceTest(doc, [](TYPEFACE* face) { return !face->m_fromFile && face->m_hasUprightStyle; });
}

int KGEN_DOC::CanToggleSmallCap(const KGEN_DOC* doc) {
    return FaceTest(doc, [](TYPEFACE* face) { return !face->m_fromFile; });
}

int KGEN_DOC::SelectionHasDetail(const KGEN_DOC* doc, uint32_t kind) {
    if (!doc)
        return 0;
    if (SelectionPath(doc)) {
        Tally tally;
        ForSelected(doc, [&](DNODE* node) { tally.Add(HasVisibleDetail(node->GetLook(), kind)); });
        return tally.Answer();
    }
    STYLE_DOC* style = GetStyleDoc();
    return style && HasVisibleDetail(style->GetLook(), kind) ? 1 : 0;
}
