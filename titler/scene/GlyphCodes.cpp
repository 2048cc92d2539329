#include "scene/GlyphCodes.h"

#include <windows.h>

#include <cmath>

#include "imaging/TFORM.h"
#include "lang/KUtil.h"
#include "scene/CharacterClasses.h"
#include "scene/FONT.h"
#include "scene/TYPEFACE.h"

namespace {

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

bool InArabicTable(unsigned code) { return FindArabicRow(code)->letter != 0; }

bool IsDigitOrSign(unsigned code) { return (code >= '0' && code <= '9') || code == '+' || code == '-'; }

}  // namespace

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

unsigned GetCombiningMark(unsigned code) {
    if (const unsigned mark = SpacingAccentMark(code))
        return mark;
    const unsigned type = GetCharType(code, CT_CTYPE3);
    if ((type & C3_NONSPACING) != 0 && (type & (C3_KASHIDA | C3_ALPHA)) == 0)
        return code;
    return 0;
}

bool IsSeparatorCode(unsigned code) {
    return (code >= 1 && code <= 16 && code != 4 && code != 13) || code == 32;
}

unsigned ComposeCharacters(unsigned base, unsigned mark) {
    const WCHAR pair[2] = {static_cast<WCHAR>(base), static_cast<WCHAR>(mark)};
    WCHAR out[2] = {};
    if (FoldStringW(MAP_PRECOMPOSED, pair, 2, out, 2) != 1)
        return 0;
    return out[0];
}

// ---- the font of a letter -------------------------------------------------------------------------

bool FONT_GLYPHS::HasCharacter(unsigned code) { return m_font->HasCharacter(code) != FALSE; }

unsigned FONT_GLYPHS::MapToGlyph(unsigned code) {
    TYPEFACE* face = m_font->GetFace();
    return face ? face->UnicodeToGlypCode(code) : NO_GLYPH_CODE;
}

bool FONT_GLYPHS::SmallCaps() { return m_font->m_smallCap != 0; }
int FONT_GLYPHS::Orientation() { return m_font->m_orientation; }
int FONT_GLYPHS::Spacing() { return m_font->m_spacing; }
double FONT_GLYPHS::Kerning() { return m_font->m_kerning; }
double FONT_GLYPHS::Leading() { return m_font->m_leading; }

double FONT_GLYPHS::CharWidth(unsigned glyphCode, int smallCap) {
    TYPEFACE* face = m_font->GetFace();
    return face ? face->GetCharWidth(glyphCode, smallCap) : 0;
}

double FONT_GLYPHS::PairKerning(unsigned first, unsigned second) {
    TYPEFACE* face = m_font->GetFace();
    return face ? face->GetKerning(first, second) : 0;
}

double FONT_GLYPHS::FigureWidth() {
    TYPEFACE* face = m_font->GetFace();
    return face ? face->GetFigureWidth() : 0;
}

double FONT_GLYPHS::LineHeight() {
    TYPEFACE* face = m_font->GetFace();
    return face ? face->GetLineHeight() : 0;
}

const XFORM_DATA& FONT_GLYPHS::Transform() { return m_font->GetTransform(); }

// ---- choosing glyph codes -----------------------------------------------------------------------

int PrevJoiningCell(const LETTER_CELLS& cells, int index) {
    for (int i = index - 1; i >= 0; --i)
        if ((cells[i].flags & LETTER_CELL_OVERLAY_MARK) == 0)
            return i;
    return -1;
}

int NextJoiningCell(const LETTER_CELLS& cells, int index) {
    for (int i = index + 1; i < static_cast<int>(cells.size()); ++i)
        if ((cells[i].flags & LETTER_CELL_OVERLAY_MARK) == 0)
            return i;
    return -1;
}

int ComposeWithNext(LETTER_CELLS& cells, int index) {
    LETTER_CELL& letter = cells[index];
    if (!letter.font)
        return 0;
    int next = index + 1 < static_cast<int>(cells.size()) ? index + 1 : -1;
    const unsigned a = letter.glyph_code;
    bool keepLetter = (letter.flags & LETTER_CELL_OVERLAY_MARK) != 0;
    bool keepNext = next >= 0 && (cells[next].flags & LETTER_CELL_OVERLAY_MARK) != 0;
    const unsigned n = next >= 0 ? cells[next].code : 0;

    unsigned c = 0;
    if (a != 0 && n != 0 && !IsSeparatorCode(a) && !IsSeparatorCode(n)) {
        const unsigned mark = GetCombiningMark(n);
        if (mark != 0) {
            c = ComposeCharacters(a, mark);
            if (c == 0 && mark == n)
                keepNext = true;  // a mark of its own, drawn over this letter
        } else {
            c = FindLamAlef(a, n);
        }
    }
    if (c != 0 && !letter.font->HasCharacter(c))
        c = 0;

    int changed = 0;
    if (c != 0) {
        keepLetter = false;
        letter.code = c;
        cells.erase(cells.begin() + next);
        next = -1;
        if (cells[index].glyph_code != c) {
            cells[index].glyph_code = c;
            changed = 1;
        }
    }
    LETTER_CELL& composed = cells[index];
    const uint32_t letterFlags =
        keepLetter ? composed.flags | LETTER_CELL_OVERLAY_MARK : composed.flags & ~LETTER_CELL_OVERLAY_MARK;
    if (letterFlags != composed.flags) {
        composed.flags = letterFlags;
        changed = 1;
    }
    if (next >= 0) {
        LETTER_CELL& following = cells[next];
        const uint32_t nextFlags = keepNext ? following.flags | LETTER_CELL_OVERLAY_MARK
                                            : following.flags & ~LETTER_CELL_OVERLAY_MARK;
        if (nextFlags != following.flags) {
            following.flags = nextFlags;
            changed = 1;
        }
    }
    return changed;
}

int ArabicForm(const LETTER_CELLS& cells, int index) {
    const LETTER_CELL& letter = cells[index];
    if (!letter.font || letter.code == 0 || IsSeparatorCode(letter.code) ||
        !InArabicTable(letter.code))
        return ARABIC_ISOLATED;
    const int prev = PrevJoiningCell(cells, index);
    const int next = NextJoiningCell(cells, index);
    const bool nextArabic = next >= 0 && InArabicTable(cells[next].code);
    if (prev >= 0) {
        const ARABIC_FORM_ROW* row = FindArabicRow(cells[prev].code);
        const unsigned drawn = cells[prev].glyph_code;
        if (row->letter != 0 && drawn != row->isolated && drawn != row->final_form)
            return nextArabic ? ARABIC_MEDIAL : ARABIC_FINAL;
    }
    return nextArabic ? ARABIC_INITIAL : ARABIC_ISOLATED;
}

int AvailableArabicForm(const LETTER_CELLS& cells, int index, int form) {
    const LETTER_CELL& letter = cells[index];
    const ARABIC_FORM_ROW* row = FindArabicRow(letter.code);
    if (row->letter == 0)
        return ARABIC_ISOLATED;
    for (;;) {
        if (form == ARABIC_ISOLATED)
            return form;
        const unsigned code = row->FormCode(form);
        if (code != NO_GLYPH_CODE && (!letter.font || letter.font->MapToGlyph(code) != NO_GLYPH_CODE))
            return form;
        form = form == ARABIC_MEDIAL ? ARABIC_FINAL : ARABIC_ISOLATED;
    }
}

unsigned ArabicContextualCode(const LETTER_CELLS& cells, int index) {
    const LETTER_CELL& letter = cells[index];
    if (!letter.font)
        return letter.code;
    if (letter.code == 0)
        return 0;
    const ARABIC_FORM_ROW* row = FindArabicRow(letter.code);
    if (row->letter == 0)
        return letter.code;
    int form = AvailableArabicForm(cells, index, ArabicForm(cells, index));
    const int next = NextJoiningCell(cells, index);
    if (next >= 0) {
        const int nextForm = AvailableArabicForm(cells, next, ArabicForm(cells, next));
        // A letter cannot join forwards to a letter that does not join backwards: an initial
        // form stands alone, and a medial form ends the word (a beh before a hamza).
        if (nextForm == ARABIC_ISOLATED || nextForm == ARABIC_INITIAL) {
            if (form == ARABIC_INITIAL)
                form = ARABIC_ISOLATED;
            else if (form == ARABIC_MEDIAL)
                form = ARABIC_FINAL;
        }
    }
    form = AvailableArabicForm(cells, index, form);
    const unsigned c = row->FormCode(form);
    return letter.font->MapToGlyph(c) != NO_GLYPH_CODE ? c : letter.code;
}

int SelectGlyphCodeOnly(LETTER_CELLS& cells, int index) {
    cells[index].glyph_code = cells[index].code;
    int changed = ComposeWithNext(cells, index);
    LETTER_CELL& letter = cells[index];
    unsigned g = ArabicContextualCode(cells, index);
    if (g == NO_GLYPH_CODE)
        g = letter.glyph_code;
    if (g != letter.glyph_code) {
        letter.glyph_code = g;
        changed = 1;
    }
    if (letter.font && letter.font->SmallCaps() && IsLowerCaseChar(letter.glyph_code)) {
        letter.glyph_code = char_to_upper(letter.glyph_code);
        changed = 1;
    }
    if (changed)
        letter.bounds_stale = true;
    return changed;
}

int GetDirection(const LETTER_CELLS& cells, int index, int fieldDirection) {
    for (int i = index; i >= 0; --i) {
        const LETTER_CELL& letter = cells[i];
        if (fieldDirection != 0 && (letter.flags & LETTER_CELL_RUN_END) != 0)
            return fieldDirection == 2 ? 2 : 1;
        const unsigned type = GetCharType(letter.code, CT_CTYPE2);
        if (type == C2_RIGHTTOLEFT)
            return 2;
        const bool neutral =
            type == C2_NOTAPPLICABLE || (type >= C2_COMMONSEPARATOR && type <= C2_OTHERNEUTRAL);
        if (!neutral)
            return 1;
        if (i == 0)
            return letter.font && letter.font->Orientation() == 2 ? 2 : 1;
    }
    return 1;
}

int MeasureAdvance(LETTER_CELLS& cells, int index) {
    const int next = index + 1 < static_cast<int>(cells.size()) ? index + 1 : -1;
    if (next >= 0)
        SelectGlyphCodeOnly(cells, next);
    LETTER_CELL& letter = cells[index];
    GLYPH_FONT* font = letter.font;
    if (!font)
        return 0;
    const int small = font->SmallCaps() && IsLowerCaseChar(letter.code) ? 1 : 0;
    double d = font->Orientation() == 3 ? font->LineHeight()
                                        : font->CharWidth(letter.glyph_code, small);
    double k = font->Kerning() * 0.01;
    double h = 0;
    if ((letter.flags & LETTER_CELL_CONTROL) == 0) {
        const int spacing = font->Spacing();
        if (spacing == 1 || (spacing == 2 && IsDigitOrSign(letter.glyph_code))) {
            const double cell = font->FigureWidth();
            h = (cell - d) * 0.5;
            d = cell;
        } else if (next >= 0) {
            const LETTER_CELL& following = cells[next];
            k += font->PairKerning(letter.glyph_code, following.glyph_code != 0
                                                          ? following.glyph_code
                                                          : following.code);
        }
    }
    if (next >= 0 && (cells[next].flags & LETTER_CELL_OVERLAY_MARK) != 0)
        k = 0;
    const int changed = d != letter.glyph_advance || d + k != letter.advance ||
                        h != letter.center_offset;
    letter.glyph_advance = d;
    letter.advance = d + k;
    letter.center_offset = h;
    return changed;
}

int SelectGlyphCode(LETTER_CELLS& cells, int index) {
    int changed = SelectGlyphCodeOnly(cells, index);
    changed |= MeasureAdvance(cells, index);
    cells[index].flags &= ~LETTER_CELL_RESELECT;
    return changed;
}

void BuildGlyphMatrix(LETTER_CELLS& cells, int index, const LETTER_PLACE& place) {
    LETTER_CELL& letter = cells[index];
    const bool placedByRow = (letter.flags & (LETTER_CELL_TAB_LIKE | LETTER_CELL_SPACER)) != 0;
    XFORM_DATA transform;
    if (letter.font)
        transform = letter.font->Transform();
    const XFORM_DATA fontTransform = transform;
    if (!placedByRow)
        transform.tx += letter.center_offset;
    letter.glyph_matrix = transform.GetMatrix();

    const int orientation = letter.font ? letter.font->Orientation() : 1;
    letter.direction = GetDirection(cells, index, place.in_field ? place.field_direction : 0);
    if (place.in_field)
        letter.layout_mode = place.vertical ? (orientation == 4 ? 4 : 3) : place.field_direction;
    else
        letter.layout_mode = orientation;

    if ((letter.flags & LETTER_CELL_SPACER) == 0) {
        const double angle = fontTransform.rz * 3.141592653589793 / 180.0;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        if (letter.layout_mode == 3 || letter.layout_mode == 4) {
            double t = -letter.advance;
            if (letter.layout_mode == 4) {
                if (IsKanaOrIdeograph(letter.code))
                    t = -(letter.font ? letter.font->LineHeight() : 0);
                else if (letter.direction == 2)
                    t = letter.advance;
            }
            letter.dx = -(s * t * fontTransform.sy);
            letter.dy = c * t * fontTransform.sy;
        } else {
            const double step = letter.direction == 2 ? -letter.advance : letter.advance;
            letter.dx = c * step * fontTransform.sx;
            letter.dy = s * step * fontTransform.sx;
        }
    }

    if (place.in_field && place.vertical) {
        if (!placedByRow)
            letter.glyph_matrix.m31 += letter.ty;
        letter.glyph_matrix.m30 += letter.tx;
    } else {
        if (!placedByRow)
            letter.glyph_matrix.m30 += letter.tx;
        letter.glyph_matrix.m31 += letter.ty;
    }
}
