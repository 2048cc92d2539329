/*
 * Chooses the code a letter draws, then measures and places it. LETTER::SelectGlyphCode leads:
 * when the layout stamp is behind or a reselect is asked for, it composes the letter with the next
 * one, picks the Arabic form and the small capital, measures the advance and rebuilds the matrix.
 * An Arabic form is read from the glyph code stored in the letter before, so text has to be worked
 * through from first to last. Choosing can change the text itself: a composed pair leaves one
 * letter, and the next one is detached.
 */
#include "scene/GlyphCodes.h"

#include <windows.h>

#include <cmath>

#include "imaging/TFORM.h"
#include "lang/KUtil.h"
#include "scene/CharacterClasses.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/TYPEFACE.h"

namespace {

// The same value as NO_GLYPH_CODE, so FormCode can hand out a cell of the table as it is.
constexpr uint16_t N = 0xFFFF;

// Letter, isolated, final, initial, medial; lookup is by a linear search in this order.
constexpr ARABIC_FORM_ROW kArabicForms[] = {
    {0x0621, 0xFE80, N, N, N},
    {0x0622, 0xFE81, 0xFE82, N, N},
    {0x0623, 0xFE83, 0xFE84, N, N},
    {0x0624, 0xFE85, 0xFE86, N, N},
    {0x0625, 0xFE87, 0xFE88, N, N},
    {0x0626, 0xFE89, 0xFE8A, 0xFE8B, 0xFE8C},
    {0x0627, 0xFE8D, 0xFE8E, N, N},
    {0x0628, 0xFE8F, 0xFE90, 0xFE91, 0xFE92},
    {0x0629, 0xFE93, 0xFE94, N, N},
    {0x062A, 0xFE95, 0xFE96, 0xFE97, 0xFE98},
    {0x062B, 0xFE99, 0xFE9A, 0xFE9B, 0xFE9C},
    {0x062C, 0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0},
    {0x062D, 0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4},
    {0x062E, 0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8},
    {0x062F, 0xFEA9, 0xFEAA, N, N},
    {0x0630, 0xFEAB, 0xFEAC, N, N},
    {0x0631, 0xFEAD, 0xFEAE, N, N},
    {0x0632, 0xFEAF, 0xFEB0, N, N},
    {0x0633, 0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4},
    {0x0634, 0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8},
    {0x0635, 0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC},
    {0x0636, 0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0},
    {0x0637, 0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4},
    {0x0638, 0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8},
    {0x0639, 0xFEC9, 0xFECA, 0xFECB, 0xFECC},
    {0x063A, 0xFECD, 0xFECE, 0xFECF, 0xFED0},
    {0x0640, 0xE005, 0xE006, 0xE007, 0xE008},  // tatweel: private codes
    {0x0641, 0xFED1, 0xFED2, 0xFED3, 0xFED4},
    {0x0642, 0xFED5, 0xFED6, 0xFED7, 0xFED8},
    {0x0643, 0xFED9, 0xFEDA, 0xFEDB, 0xFEDC},
    {0x0644, 0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0},
    {0x0645, 0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4},
    {0x0646, 0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8},
    {0x0647, 0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC},
    {0x0648, 0xFEED, 0xFEEE, N, N},
    {0x0649, 0xFEEF, 0xFEF0, N, N},
    {0x064A, 0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4},
    {0xE002, 0xFEF5, 0xFEF6, N, N},  // the lam-alef ligatures
    {0xE003, 0xFEF7, 0xFEF8, N, N},
    {0xE004, 0xFEF9, 0xFEFA, N, N},
    {0xE001, 0xFEFB, 0xFEFC, N, N},
    {0, 0, 0, 0, 0}};

// The ligature is a private code with its own row in kArabicForms, so a composed pair still takes
// an isolated or final form: 0x0644 and 0x0627 give 0xE001, drawn as 0xFEFB or 0xFEFC.
struct LamAlef {
    uint16_t first;
    uint16_t second;
    uint16_t ligature;
};
constexpr LamAlef kLamAlef[] = {{0x0644, 0x0627, 0xE001},
                                {0x0644, 0x0622, 0xE002},
                                {0x0644, 0x0623, 0xE003},
                                {0x0644, 0x0625, 0xE004},
                                {0, 0, 0}};

struct SpacingAccent {
    uint16_t accent;
    uint16_t mark;
};
constexpr SpacingAccent kSpacingAccents[] = {{0x005E, 0x0302}, {0x0060, 0x0300}, {0x007E, 0x0303},
                                             {0x00A8, 0x0308}, {0x00B4, 0x0301}, {0x00B0, 0x030A},
                                             {0x00B8, 0x0327}, {0, 0}};

// The search never returns null; the end row's letter 0 means not found, so code 0 is never in the
// table.
bool InArabicTable(unsigned code) { return FindArabicRow(code)->letter != 0; }

bool IsDigitOrSign(unsigned code) { return (code >= '0' && code <= '9') || code == '+' || code == '-'; }

}  // namespace

// On the end row the forms 1 to 4 give 0, not NO_GLYPH_CODE, so callers test the row's letter
// first.
unsigned ARABIC_FORM_ROW::FormCode(int form) const {
    switch (form) {
    case ARABIC_ISOLATED: return isolated;
    case ARABIC_FINAL: return final_form;
    case ARABIC_INITIAL: return initial;
    case ARABIC_MEDIAL: return medial;
    default: return NO_GLYPH_CODE;
    }
}

const ARABIC_FORM_ROW* FindArabicRow(unsigned code) {
    const ARABIC_FORM_ROW* row = kArabicForms;
    while (row->letter != 0 && row->letter != code)
        ++row;
    return row;
}

// The order counts: the lam has to come first, and an alef followed by a lam gives 0.
unsigned FindLamAlef(unsigned first, unsigned second) {
    for (const LamAlef* row = kLamAlef; row->first != 0; ++row)
        if (row->first == first && row->second == second)
            return row->ligature;
    return 0;
}

unsigned SpacingAccentMark(unsigned code) {
    for (const SpacingAccent* row = kSpacingAccents; row->accent != 0; ++row)
        if (row->accent == code)
            return row->mark;
    return 0;
}

// A result equal to the code tells ComposeWithNext that the code is itself a mark and may be drawn
// as an overlay. A spacing accent gives a different code (0x00B4 gives 0x0301) and is not made an
// overlay when the pair does not fold.
unsigned GetCombiningMark(unsigned code) {
    if (const unsigned mark = SpacingAccentMark(code))
        return mark;
    const unsigned type = GetCharType(code, CT_CTYPE3);
    if ((type & C3_NONSPACING) != 0 && (type & (C3_KASHIDA | C3_ALPHA)) == 0)
        return code;
    return 0;
}

// Code 0 is not a separator, so callers that must turn it away test for it themselves.
bool IsSeparatorCode(unsigned code) {
    return (code >= 1 && code <= 16 && code != 4 && code != 13) || code == 32;
}

unsigned ComposeCharacters(unsigned base, unsigned mark) {
    const WCHAR pair[2] = {static_cast<WCHAR>(base), static_cast<WCHAR>(mark)};
    WCHAR out[2] = {};
    // The fold returns the number of characters written: 1 when the pair merged (0x0065 and 0x0301
    // into 0x00E9), 2 when it stayed apart, 0 on failure.
    if (FoldStringW(MAP_PRECOMPOSED, pair, 2, out, 2) != 1)
        return 0;
    return out[0];
}

namespace {

// The face's glyph of a character; NO_GLYPH_CODE when the letter has no face or the face lacks it.
unsigned MapToGlyph(const LETTER* letter, unsigned code) {
    // A form the letter lacks ends here instead of being looked up in the face as character
    // 0xFFFF.
    if (code == NO_GLYPH_CODE || !letter->m_font)
        return NO_GLYPH_CODE;
    TYPEFACE* face = letter->m_font->GetFace();
    return face ? face->UnicodeToGlypCode(code) : NO_GLYPH_CODE;
}

}  // namespace

// ---- Arabic forms -------------------------------------------------------------------------------

int ArabicForm(const LETTER* letter) {
    if (!letter->m_font || letter->m_code == 0 || IsSeparatorCode(letter->m_code) ||
        !InArabicTable(letter->m_code))
        return ARABIC_ISOLATED;
    const LETTER* prev = letter->PrevJoining();
    const LETTER* next = letter->NextJoining();
    const bool nextArabic = next && InArabicTable(next->m_code);
    // The letter before joins forwards unless it is drawn in its isolated or final form. Its
    // stored glyph code decides, so it must have been chosen first; a plain character code still
    // standing there counts as joining.
    if (prev) {
        const ARABIC_FORM_ROW* row = FindArabicRow(prev->m_code);
        const unsigned drawn = prev->m_glyphCode;
        if (row->letter != 0 && drawn != row->isolated && drawn != row->final_form)
            return nextArabic ? ARABIC_MEDIAL : ARABIC_FINAL;
    }
    return nextArabic ? ARABIC_INITIAL : ARABIC_ISOLATED;
}

int AvailableArabicForm(const LETTER* letter, int form) {
    const ARABIC_FORM_ROW* row = FindArabicRow(letter->m_code);
    if (row->letter == 0)
        return ARABIC_ISOLATED;
    // Isolated is returned without asking the face, which ends the loop; the caller checks that
    // glyph. A medial alef (0x0627) has no cell of its own and becomes final 0xFE8E if the face
    // has it, otherwise isolated.
    for (;;) {
        if (form == ARABIC_ISOLATED)
            return form;
        const unsigned code = row->FormCode(form);
        if (code != NO_GLYPH_CODE && MapToGlyph(letter, code) != NO_GLYPH_CODE)
            return form;
        form = form == ARABIC_MEDIAL ? ARABIC_FINAL : ARABIC_ISOLATED;
    }
}

unsigned ArabicContextualCode(const LETTER* letter) {
    if (!letter->m_font)
        return letter->m_code;
    if (letter->m_code == 0)
        return 0;
    const ARABIC_FORM_ROW* row = FindArabicRow(letter->m_code);
    if (row->letter == 0)
        return letter->m_code;
    int form = AvailableArabicForm(letter, ArabicForm(letter));
    if (const LETTER* next = letter->NextJoining()) {
        // SelectGlyphCodeOnly has just reset this letter's glyph code to the plain character, so
        // the next letter sees a joining neighbour and asks for a final or medial form. A hamza
        // has neither and falls back to isolated.
        const int nextForm = AvailableArabicForm(next, ArabicForm(next));
        // A letter cannot join forwards to a letter that does not join backwards: an initial
        // form stands alone, and a medial form ends the word (a beh before a hamza).
        if (nextForm == ARABIC_ISOLATED || nextForm == ARABIC_INITIAL) {
            if (form == ARABIC_INITIAL)
                form = ARABIC_ISOLATED;
            else if (form == ARABIC_MEDIAL)
                form = ARABIC_FINAL;
        }
    }
    // Stepping down from medial can land on a final form the face lacks, so the face is asked
    // again.
    form = AvailableArabicForm(letter, form);
    const unsigned c = row->FormCode(form);
    // A face without the chosen form draws the plain character.
    return MapToGlyph(letter, c) != NO_GLYPH_CODE ? c : letter->m_code;
}

// ---- the letter's glyph code --------------------------------------------------------------------

LETTER* LETTER::PrevJoining() const {
    // Overlay marks are stepped over so that a vowel mark between two Arabic letters does not
    // break their join.
    LETTER* l = Prev();
    while (l && l->Is(LF_OVERLAY))
        l = l->Prev();
    return l;
}

LETTER* LETTER::NextJoining() const {
    LETTER* l = Next();
    while (l && l->Is(LF_OVERLAY))
        l = l->Next();
    return l;
}

void LETTER::SetOverlayMark(BOOL on) { SetFlag(LF_OVERLAY, on); }
// Makes SelectGlyphCode do its work even while the layout stamp is current; it clears the flag
// itself.
void LETTER::SetReselect(BOOL on) { SetFlag(LF_RESELECT, on); }

// Merges the next letter into this one when the pair folds or is a lam-alef. It reads m_glyphCode,
// which must hold the plain character code on entry. Returns 1 when the glyph code or an overlay
// flag changed.
int LETTER::ComposeWithNext() {
    if (!m_font)
        return 0;
    LETTER* next = Next();
    const unsigned a = m_glyphCode;
    BOOL keepLetter = Is(LF_OVERLAY);
    BOOL keepNext = next && next->Is(LF_OVERLAY);
    const unsigned n = next ? next->m_code : 0;

    unsigned c = 0;
    if (a != 0 && n != 0 && !IsSeparatorCode(a) && !IsSeparatorCode(n)) {
        const unsigned mark = GetCombiningMark(n);
        if (mark != 0) {
            c = ComposeCharacters(a, mark);
            if (c == 0 && mark == n)
                keepNext = TRUE;  // a mark of its own, drawn over this letter
        } else {
            c = FindLamAlef(a, n);
        }
    }
    // Without the composed character in the font, both letters stay in the text.
    if (c != 0 && !m_font->HasCharacter(c))
        c = 0;

    int changed = 0;
    if (c != 0) {
        keepLetter = FALSE;
        SetCharCode(c);
        // The reference keeps the next letter alive while it is detached; the pointer is then
        // cleared so that the overlay step below passes it by.
        KPTR<LETTER> hold(next);
        next->Detach();
        next = nullptr;
        if (m_glyphCode != c) {
            m_glyphCode = static_cast<uint16_t>(c);
            changed = 1;
        }
    }
    if (Is(LF_OVERLAY) != keepLetter) {
        SetOverlayMark(keepLetter);
        changed = 1;
    }
    if (next && next->Is(LF_OVERLAY) != keepNext) {
        next->SetOverlayMark(keepNext);
        changed = 1;
    }
    return changed;
}

// The order matters: composing may replace the character and set overlay marks, both of which the
// Arabic choice reads, and capitals are made from the code that results. A nonzero result does not
// mean a difference from the last call: the glyph code starts from the plain character each time,
// so a beh in its initial form reports 1 again and again.
int LETTER::SelectGlyphCodeOnly() {
    m_glyphCode = m_code;
    int changed = ComposeWithNext();
    unsigned g = ArabicContextualCode(this);
    if (g == NO_GLYPH_CODE)
        g = m_glyphCode;
    if (g != m_glyphCode) {
        m_glyphCode = static_cast<uint16_t>(g);
        changed = 1;
    }
    if (m_font && m_font->m_smallCap && IsLowerCaseChar(m_glyphCode)) {
        m_glyphCode = static_cast<uint16_t>(char_to_upper(m_glyphCode));
        changed = 1;
    }
    if (changed)
        ResetBoundsStamp();
    return changed;
}

// Walks back over neutral characters to the nearest one with a direction: 2 for right to left, 1
// for left to right. A space after a Hebrew letter gives 2. At a run end the field's direction
// decides, at the start of the text the font's.
int LETTER::GetDirection() const {
    FIELD* field = GetField();
    for (const LETTER* l = this; l; l = l->Prev()) {
        if (field && l->Is(LF_RUN_END))
            return field->GetDirection() == ORIENT_RTL ? 2 : 1;
        // Latin letters of the ASCII range run left to right in every code page.
        const unsigned ascii = l->m_code & 0xFFFF;
        const bool latin = (ascii >= 'A' && ascii <= 'Z') || (ascii >= 'a' && ascii <= 'z');
        const unsigned type = latin ? C2_LEFTTORIGHT : GetCharType(l->m_code, CT_CTYPE2);
        if (type == C2_RIGHTTOLEFT)
            return 2;
        // Digits are not neutral here: their type lies below C2_COMMONSEPARATOR, so a digit gives
        // 1 even after Hebrew letters.
        const bool neutral =
            type == C2_NOTAPPLICABLE || (type >= C2_COMMONSEPARATOR && type <= C2_OTHERNEUTRAL);
        if (!neutral)
            return 1;
        if (!l->Prev())
            return l->m_font && l->m_font->GetOptionByte() == ORIENT_RTL ? 2 : 1;
    }
    return 1;
}

// Kerning needs both glyphs of the pair, so the next letter chooses its own first. That choice
// reads this letter's glyph code, so SelectGlyphCodeOnly must already have run here. Without a
// face the old measures stay and the result is 0.
int LETTER::MeasureAdvance() {
    LETTER* next = Next();
    if (next)
        next->SelectGlyphCodeOnly();
    next = Next();  // the next letter may have taken its own next in
    FONT* font = m_font;
    TYPEFACE* face = font ? font->GetFace() : nullptr;
    if (!face)
        return 0;
    // Tested on the character, since the glyph code has already become a capital.
    const int small = font->m_smallCap && IsLowerCaseChar(m_code) ? 1 : 0;
    double d = font->GetOptionByte() == ORIENT_TTB ? face->GetLineHeight()
                                                   : face->GetCharWidth(m_glyphCode, small);
    double k = font->m_kerning * 0.01;
    double h = 0;
    if (!Is(LF_CONTROL)) {
        const int spacing = font->m_spacing;
        // A fixed cell replaces the glyph's width and the glyph is centred in it: a width of 0.25
        // in a cell of 0.5 gives an offset of 0.125. Spacing 2 does this for digits, plus and
        // minus only. Pair kerning is left out, while the font's own kerning still counts.
        if (spacing == 1 || (spacing == 2 && IsDigitOrSign(m_glyphCode))) {
            const double cell = face->GetFigureWidth();
            h = (cell - d) * 0.5;
            d = cell;
        } else if (next) {
            k += face->GetKerning(m_glyphCode, next->m_glyphCode != 0 ? next->m_glyphCode
                                                                      : next->m_code);
        }
    }
    // No kerning before an overlay mark, or the mark would shift against the letter it covers.
    if (next && next->Is(LF_OVERLAY))
        k = 0;
    const int changed = d != m_glyphAdvance || d + k != m_advance || h != m_centerOffset;
    m_glyphAdvance = d;
    m_advance = d + k;
    m_centerOffset = h;
    return changed;
}

void LETTER::BuildGlyphMatrix() {
    // Letters placed by their row take neither the centring nor the offset along the row; the
    // offset across it still applies.
    const BOOL placedByRow = Is(LF_TABLIKE | LF_SPACER);
    XFORM_DATA transform;
    if (m_font)
        transform = m_font->GetTransform();
    const XFORM_DATA fontTransform = transform;
    if (!placedByRow)
        transform.tx += m_centerOffset;
    m_glyphMatrix = transform.GetMatrix();

    const int orientation = m_font ? m_font->GetOptionByte() : ORIENT_LTR;
    FIELD* field = GetField();
    const BOOL vertical = field && field->IsVertical();
    m_direction = static_cast<uint16_t>(GetDirection());
    if (vertical)
        m_layoutMode = orientation == ORIENT_TTB_ROTATED ? ORIENT_TTB_ROTATED : ORIENT_TTB;
    else
        m_layoutMode = field ? field->GetDirection() : orientation;

    // The step to the next letter is turned by the font's rotation and scaled. With rz 90, sx 1
    // and an advance of 0.5 in a left-to-right row, m_dx is 0 and m_dy is 0.5. A spacer keeps the
    // step it already has.
    if (!Is(LF_SPACER)) {
        const double angle = fontTransform.rz * 3.141592653589793 / 180.0;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        if (m_layoutMode == ORIENT_TTB || m_layoutMode == ORIENT_TTB_ROTATED) {
            // Down the column is negative. In rotated columns a kana or ideograph steps by the
            // line height, and other right-to-left letters step upwards.
            double t = -m_advance;
            if (m_layoutMode == ORIENT_TTB_ROTATED) {
                if (IsKanaOrIdeograph(m_code))
                    t = -GetLineHeight();
                else if (m_direction == 2)
                    t = m_advance;
            }
            m_dx = -(s * t * fontTransform.sy);
            m_dy = c * t * fontTransform.sy;
        } else {
            const double step = m_direction == 2 ? -m_advance : m_advance;
            m_dx = c * step * fontTransform.sx;
            m_dy = s * step * fontTransform.sx;
        }
    }

    if (vertical) {
        if (!placedByRow)
            m_glyphMatrix.m31 += m_ty;
        m_glyphMatrix.m30 += m_tx;
    } else {
        if (!placedByRow)
            m_glyphMatrix.m30 += m_tx;
        m_glyphMatrix.m31 += m_ty;
    }
}

uint32_t LETTER::SelectGlyphCode() {
    if (m_font) {
        m_font->GetFace();       // the typeface, looked up again when stale
        m_font->GetTransform();  // the metrics, recomputed when stale
    }
    const uint32_t lookSerial = GetLook() ? GetLook()->GetSerial() : 0;
    // Compared only after the font is refreshed above, or a pending change of its metrics would be
    // missed. Stamp 0 counts as stale.
    const BOOL stale = m_layoutStamp == 0 || m_layoutStamp < GetSerial() ||
                       m_layoutStamp < lookSerial || (m_font && m_layoutStamp < m_font->m_metricsStamp);
    if (!stale && !Is(LF_RESELECT))
        return m_layoutStamp;
    m_direction = static_cast<uint16_t>(GetDirection());
    int changed = SelectGlyphCodeOnly();
    changed |= MeasureAdvance();
    SetReselect(FALSE);
    // The matrix uses the new advance and centre offset, so it is built after measuring. A
    // reselect that reports no change keeps the old stamp.
    if (stale || changed) {
        BuildGlyphMatrix();
        m_layoutStamp = next_kobj_id();
    }
    return m_layoutStamp;
}
