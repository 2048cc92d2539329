// Glyph codes of letters in a field: composition with accents and marks, lam-alef, the Arabic
// contextual forms, small capitals, reading direction, the measured advance and the glyph matrix,
// with the ANSI code page set as a user of the script would have it.
#include <set>
#include <string>
#include <vector>

#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "letter_field_kit.h"
#include "scene/CharacterClasses.h"
#include "scene/FACE.h"
#include "scene/GlyphCodes.h"
#include "scene/NODE_BOUNDS.h"
#include "scene/TYPEFACE.h"

namespace {

using GlyphCodeCodes = std::vector<unsigned>;

// Faces that lack some forms: the codes listed map to no glyph.
std::set<unsigned> g_unmapped;
unsigned MapUnlessTakenOut(int, unsigned code) {
    return code == NO_GLYPH_CODE || g_unmapped.count(code) ? NO_GLYPH_CODE : code;
}

class GlyphCodes : public LetterField {
protected:
    // A font whose face has no character at all.
    static KPTR<FONT> FontWithoutCharacters() {
        KPTR<FONT> f = Font("DejaVu Sans");
        KPTR<TYPEFACE> empty(new TYPEFACE());
        empty->m_fromFile = 1;
        f->m_face = empty;
        f->m_typefaceStamp = next_kobj_id();
        return f;
    }
    void TearDown() override {
        SetTypefaceCodeMapper(nullptr);
        g_unmapped.clear();
        LetterField::TearDown();
    }
};

TEST_F(GlyphCodes, AccentsComposeIntoTheLetterBefore) {
    plat::SetAnsiCodePage(1252);
    struct Case {
        std::u16string text;
        GlyphCodeCodes glyphs;
    };
    const Case cases[] = {
        {u"e\u00B4", {0xE9}},       // acute accent
        {u"e\u00A8", {0xEB}},       // diaeresis
        {u"a`", {0xE0}},            // grave accent
        {u"n~", {0xF1}},            // tilde
        {u"c\u00B8", {0xE7}},       // cedilla
        {u"A\u00B0", {0xC5}},       // ring
        {u"o^x", {0xF4, 'x'}},
        {u"x\u00B4", {'x', 0xB4}},  // nothing to compose into
        {u" \u00B4", {' ', 0xB4}},  // a separator takes no accent
        {u"e\n\u00B4", {'e', 10, 0xB4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphsOf(c.text), c.glyphs) << std::string(c.text.begin(), c.text.end());
}

TEST_F(GlyphCodes, CompositionRewritesTheLetterOnce) {
    plat::SetAnsiCodePage(1252);
    FIELD* field = Field();
    Put(field, u"e\u00B4");
    LETTER* e = field->GetFirstLetter(FALSE);
    EXPECT_EQ(e->SelectGlyphCodeOnly(), 1);
    // The accent letter left the field; the letter holds the composed character.
    EXPECT_EQ(e->GetCode(), 0xE9u);
    ASSERT_EQ(Letters(field).size(), 2u);
    EXPECT_EQ(e->Next()->GetCode(), '\n');
    // Chosen again, nothing changes.
    EXPECT_EQ(e->SelectGlyphCodeOnly(), 0);
    EXPECT_EQ(e->m_glyphCode, 0xE9u);
}

TEST_F(GlyphCodes, AFontWithoutTheComposedLetterKeepsBoth) {
    plat::SetAnsiCodePage(1252);
    KPTR<FONT> bare = FontWithoutCharacters();
    ASSERT_FALSE(bare->HasCharacter(0x1E31));
    FIELD* field = Field();
    Put(field, u"k\u00B4", bare);
    EXPECT_EQ(Glyphs(field), (GlyphCodeCodes{'k', 0xB4}));
    EXPECT_FALSE(Letters(field)[1]->Is(LF_OVERLAY));
    EXPECT_EQ(GlyphsOf(u"e\u00B4"), (GlyphCodeCodes{0xE9}));  // a face that has it composes
}

TEST_F(GlyphCodes, CompositionOfCharactersWithMarks) {
    EXPECT_EQ(ComposeCharacters('e', 0x0301), 0xE9u);
    EXPECT_EQ(ComposeCharacters('e', 0x0308), 0xEBu);
    EXPECT_EQ(ComposeCharacters('q', 0x0301), 0u);
    EXPECT_EQ(GetCombiningMark(0x00B4), 0x0301u);
    EXPECT_EQ(GetCombiningMark(0x00B0), 0x030Au);
    EXPECT_EQ(GetCombiningMark('e'), 0u);
}

TEST_F(GlyphCodes, MarksAreKnownByTheAnsiCodePage) {
    // Under the Western page a combining acute is a '?': it stays a letter of its own.
    plat::SetAnsiCodePage(1252);
    EXPECT_EQ(GetCombiningMark(0x0301), 0u);
    EXPECT_EQ(GlyphsOf(u"e\u0301"), (GlyphCodeCodes{'e', 0x0301}));
    // Under the Arabic page the vowel marks are marks; the tatweel is not.
    plat::SetAnsiCodePage(1256);
    EXPECT_EQ(GetCombiningMark(0x064E), 0x064Eu);
    EXPECT_TRUE(IsCombiningCharacter(0x064E));
    EXPECT_EQ(GetCombiningMark(0x0640), 0u);
    EXPECT_EQ(GetCombiningMark(0x0628), 0u);
}

TEST_F(GlyphCodes, AMarkThatDoesNotComposeIsDrawnOverTheLetterWithoutKerning) {
    plat::SetAnsiCodePage(1256);
    font->m_kerning = 10;
    FIELD* field = Field();
    Put(field, u"\u0628\u064E", font);  // beh, fatha
    Glyphs(field);
    const std::vector<LETTER*> letters = Letters(field);
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_TRUE(letters[1]->Is(LF_OVERLAY));
    EXPECT_FALSE(letters[0]->Is(LF_OVERLAY));
    // The mark is skipped as a neighbour: the beh stands alone.
    EXPECT_EQ(letters[0]->m_glyphCode, 0xFE8Fu);
    EXPECT_DOUBLE_EQ(letters[0]->m_advance, letters[0]->m_glyphAdvance);
}

TEST_F(GlyphCodes, ArabicFormsOfBehSequences) {
    plat::SetAnsiCodePage(1256);
    struct Case {
        std::u16string text;
        GlyphCodeCodes glyphs;
    };
    const Case cases[] = {
        {u"\u0628", {0xFE8F}},
        {u"\u0628\u0628", {0xFE91, 0xFE90}},
        {u"\u0628\u0628\u0628", {0xFE91, 0xFE92, 0xFE90}},
        // Alef does not join forwards.
        {u"\u0628\u0627\u0628", {0xFE91, 0xFE8E, 0xFE8F}},
        // Hamza joins on neither side.
        {u"\u0628\u0621\u0628", {0xFE8F, 0xFE80, 0xFE8F}},
        // A joined letter before a hamza ends its word in its final form.
        {u"\u0628\u0628\u0621", {0xFE91, 0xFE90, 0xFE80}},
        {u"\u0628\u0628\u0621\u0628\u0628", {0xFE91, 0xFE90, 0xFE80, 0xFE91, 0xFE90}},
        // A tatweel between joining letters takes its medial private code.
        {u"\u0628\u0640\u0628", {0xFE91, 0xE008, 0xFE90}},
        {u"\u0640", {0xE005}},
        // A space ends the word: each side takes its own forms.
        {u"\u0628\u0628 \u0628", {0xFE91, 0xFE90, ' ', 0xFE8F}},
        // A Latin letter does not join.
        {u"\u0628a\u0628", {0xFE8F, 'a', 0xFE8F}},
        // Lam and alef become one letter.
        {u"\u0644\u0627", {0xFEFB}},
        {u"\u0628\u0644\u0627", {0xFE91, 0xFEFC}},
        {u"\u0644\u0623", {0xFEF7}},
        {u"\u0644\u0628", {0xFEDF, 0xFE90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphsOf(c.text), c.glyphs) << c.glyphs.size() << " " << c.glyphs[0];
}

TEST_F(GlyphCodes, LamAlefIsOneLetterWithItsPrivateCode) {
    plat::SetAnsiCodePage(1256);
    FIELD* field = Field();
    Put(field, u"\u0644\u0627");
    Glyphs(field);
    ASSERT_EQ(Letters(field).size(), 2u);
    EXPECT_EQ(field->GetFirstLetter(FALSE)->GetCode(), 0xE001u);
    EXPECT_EQ(FindLamAlef(0x0644, 0x0625), 0xE004u);
    EXPECT_EQ(FindLamAlef(0x0627, 0x0644), 0u);
    // A face without the ligature keeps the two letters, joined where the face has the forms.
    KPTR<FONT> bare = FontWithoutCharacters();
    SetTypefaceCodeMapper(MapUnlessTakenOut);
    FIELD* apart = Field();
    Put(apart, u"\u0644\u0627", bare);
    EXPECT_EQ(Glyphs(apart), (GlyphCodeCodes{0xFEDF, 0xFE8E}));
}

TEST_F(GlyphCodes, FormsTheFaceLacksFallBack) {
    plat::SetAnsiCodePage(1256);
    SetTypefaceCodeMapper(MapUnlessTakenOut);
    // Without the medial form the middle beh is final; it still joins backwards, so the first
    // beh keeps its initial form, and the last one stands alone.
    g_unmapped = {0xFE92};
    EXPECT_EQ(GlyphsOf(u"\u0628\u0628\u0628"), (GlyphCodeCodes{0xFE91, 0xFE90, 0xFE8F}));
    // Without initial forms a beh before a beh stands alone, and so does the second.
    g_unmapped = {0xFE91};
    EXPECT_EQ(GlyphsOf(u"\u0628\u0628"), (GlyphCodeCodes{0xFE8F, 0xFE8F}));
    // Without even the isolated form the letter draws its own code.
    g_unmapped = {0xFE8F, 0xFE91, 0xFE90, 0xFE92};
    EXPECT_EQ(GlyphsOf(u"\u0628"), (GlyphCodeCodes{0x0628}));
    g_unmapped.clear();
    EXPECT_EQ(FindArabicRow(0x06A9)->letter, 0);  // letters beyond the table draw their own code
    EXPECT_EQ(GlyphsOf(u"\u06A9"), (GlyphCodeCodes{0x06A9}));
}

TEST_F(GlyphCodes, LettersWithoutFontZeroOrSeparatorsKeepTheirCode) {
    plat::SetAnsiCodePage(1256);
    FIELD* field = Field();
    Put(field, u"\u0628\u0628");
    for (LETTER* l : Letters(field))
        l->SetFont(nullptr);
    for (LETTER* l : Letters(field))
        l->SelectGlyphCode();
    EXPECT_EQ(field->GetFirstLetter(FALSE)->m_glyphCode, 0x0628u);
    EXPECT_EQ(field->GetFirstLetter(FALSE)->Next()->m_glyphCode, 0x0628u);
    EXPECT_EQ(GlyphsOf(std::u16string(1, u'\0') + u"\t"), (GlyphCodeCodes{0, 9}));
}

TEST_F(GlyphCodes, SmallCapitalsDrawLowerCaseAsCapitals) {
    plat::SetAnsiCodePage(1252);
    font->m_smallCap = 1;
    KOBJ::AssignId(font);
    EXPECT_EQ(GlyphsOf(u"aB1\u00E9"), (GlyphCodeCodes{'A', 'B', '1', 0xC9}));
}

TEST_F(GlyphCodes, HebrewUnderItsCodePage) {
    plat::SetAnsiCodePage(1255);
    // Hebrew letters have no contextual forms: their glyph is their code.
    EXPECT_EQ(GlyphsOf(u"\u05D0\u05D1\u05DA"), (GlyphCodeCodes{0x05D0, 0x05D1, 0x05DA}));
    FIELD* field = Field();
    Put(field, u"\u05D0 .a", font);
    const std::vector<LETTER*> l = Letters(field);
    EXPECT_EQ(l[0]->GetDirection(), 2);
    EXPECT_EQ(l[1]->GetDirection(), 2);  // neutrals follow the letter before
    EXPECT_EQ(l[2]->GetDirection(), 2);
    EXPECT_EQ(l[3]->GetDirection(), 1);
    // Under the Western page the same letter is a '?', a neutral.
    plat::SetAnsiCodePage(1252);
    EXPECT_EQ(l[0]->GetDirection(), 1);
    font->m_orientation = ORIENT_RTL;
    EXPECT_EQ(l[0]->GetDirection(), 2);
}

TEST_F(GlyphCodes, Direction) {
    plat::SetAnsiCodePage(1256);
    FIELD* field = Field();
    Put(field, u" \u0628 a", font);
    std::vector<LETTER*> l = Letters(field);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0]->GetDirection(), 1);  // no letter before, left-to-right font
    font->m_orientation = ORIENT_RTL;
    EXPECT_EQ(l[0]->GetDirection(), 2);
    EXPECT_EQ(l[1]->GetDirection(), 2);
    EXPECT_EQ(l[2]->GetDirection(), 2);
    EXPECT_EQ(l[3]->GetDirection(), 1);
    // A run end takes the field's direction (its font's orientation) whatever its character.
    field->GetFont()->m_orientation = ORIENT_RTL;
    field->UpdateLayout();
    EXPECT_EQ(l[4]->GetDirection(), 2);
    field->GetFont()->m_orientation = ORIENT_LTR;
    field->UpdateLayout();
    EXPECT_EQ(l[4]->GetDirection(), 1);
    field->GetFont()->m_orientation = ORIENT_RTL;
    field->UpdateLayout();
    l[3]->SetFlag(LF_WRAP_BREAK, TRUE);
    EXPECT_EQ(l[3]->GetDirection(), 2);
}

TEST_F(GlyphCodes, AdvancesWithKerningAndFixedWidthDigits) {
    plat::SetAnsiCodePage(1252);
    KPTR<FONT> digits = Font("DejaVu Sans", 2);
    digits->m_kerning = 10;
    TYPEFACE* face = digits->GetFace();
    const double figure = face->GetFigureWidth();
    ASSERT_GT(figure, 0);
    FIELD* field = Field();
    Put(field, u"1+AV1\t", digits);
    Glyphs(field);
    const std::vector<LETTER*> l = Letters(field);
    EXPECT_DOUBLE_EQ(l[0]->m_glyphAdvance, figure);
    EXPECT_DOUBLE_EQ(l[0]->m_centerOffset, (figure - face->GetCharWidth('1', 0)) * 0.5);
    EXPECT_DOUBLE_EQ(l[0]->m_advance, figure + 0.1);  // no pair kerning inside a fixed cell
    EXPECT_DOUBLE_EQ(l[1]->m_glyphAdvance, figure);
    EXPECT_DOUBLE_EQ(l[1]->m_centerOffset, (figure - face->GetCharWidth('+', 0)) * 0.5);
    EXPECT_DOUBLE_EQ(l[2]->m_glyphAdvance, face->GetCharWidth('A', 0));
    EXPECT_DOUBLE_EQ(l[2]->m_centerOffset, 0);
    EXPECT_DOUBLE_EQ(l[2]->m_advance, face->GetCharWidth('A', 0) + 0.1 + face->GetKerning('A', 'V'));
    // A control letter gets no fixed-width cell, even as monospace.
    digits->m_spacing = 1;
    KOBJ::AssignId(digits);
    Glyphs(field);
    EXPECT_DOUBLE_EQ(l[5]->m_glyphAdvance, face->GetCharWidth(9, 0));
    EXPECT_DOUBLE_EQ(l[5]->m_centerOffset, 0);
    EXPECT_DOUBLE_EQ(l[2]->m_glyphAdvance, figure);
    // Top-to-bottom letters advance by the line height; measured once until something changes.
    digits->m_spacing = 0;
    digits->m_orientation = ORIENT_TTB;
    KOBJ::AssignId(digits);
    const uint32_t stamp = l[2]->SelectGlyphCode();
    EXPECT_DOUBLE_EQ(l[2]->m_advance, face->GetLineHeight() + 0.1 + face->GetKerning('A', 'V'));
    EXPECT_EQ(l[2]->SelectGlyphCode(), stamp);
    // Asked to reselect, the letter chooses again; nothing changed, so the stamp stays.
    l[2]->SetReselect(TRUE);
    EXPECT_EQ(l[2]->SelectGlyphCode(), stamp);
    EXPECT_FALSE(l[2]->Is(LF_RESELECT));
    // A change of the letter's own makes it stale.
    KOBJ::AssignId(l[2]);
    EXPECT_NE(l[2]->SelectGlyphCode(), stamp);
}

TEST_F(GlyphCodes, GlyphMatrixAndAdvanceVector) {
    plat::SetAnsiCodePage(1255);
    KPTR<FONT> digits = Font("DejaVu Sans", 2);
    const double figure = digits->GetFace()->GetFigureWidth();
    const double one = digits->GetFace()->GetCharWidth('1', 0);
    FIELD* field = Field();
    Put(field, u"1\u05D0\t", digits);
    std::vector<LETTER*> l = Letters(field);
    for (LETTER* letter : l) {
        letter->m_tx = 0.25;
        letter->m_ty = 0.5;
        KOBJ::AssignId(letter);
    }
    Glyphs(field);
    const double sx = digits->GetTransform().sx;
    const double sy = digits->GetTransform().sy;
    EXPECT_EQ(l[0]->m_layoutMode, 1);
    EXPECT_DOUBLE_EQ(l[0]->m_dx, figure * sx);
    EXPECT_NEAR(l[0]->m_dy, 0, 1e-12);
    EXPECT_DOUBLE_EQ(l[0]->m_glyphMatrix.m00, sx);
    // Centred in its cell (em units, scaled with the letter), then moved.
    EXPECT_DOUBLE_EQ(l[0]->m_glyphMatrix.m30, (figure - one) * 0.5 * sx + 0.25);
    EXPECT_DOUBLE_EQ(l[0]->m_glyphMatrix.m31, 0.5);
    // A right-to-left letter steps backwards.
    EXPECT_EQ(l[1]->m_direction, 2);
    EXPECT_DOUBLE_EQ(l[1]->m_dx, -l[1]->m_advance * sx);
    // A tab-like letter is placed by its row: no offset across.
    EXPECT_DOUBLE_EQ(l[2]->m_glyphMatrix.m30, 0);
    EXPECT_DOUBLE_EQ(l[2]->m_glyphMatrix.m31, 0.5);
    // In a vertical field the letters step down, and the offset along the column is the row's.
    field->GetFont()->m_orientation = ORIENT_TTB;
    field->UpdateLayout();
    l[0]->BuildGlyphMatrix();
    EXPECT_EQ(l[0]->m_layoutMode, 3);
    EXPECT_NEAR(l[0]->m_dx, 0, 1e-12);
    EXPECT_DOUBLE_EQ(l[0]->m_dy, -figure * sy);
    l[2]->BuildGlyphMatrix();
    EXPECT_DOUBLE_EQ(l[2]->m_glyphMatrix.m30, 0.25);
    EXPECT_DOUBLE_EQ(l[2]->m_glyphMatrix.m31, 0);
    // A rotated font turns the advance.
    field->GetFont()->m_orientation = ORIENT_LTR;
    field->UpdateLayout();
    digits->m_rotate = 90;
    KOBJ::AssignId(digits);
    l[0]->BuildGlyphMatrix();
    EXPECT_NEAR(l[0]->m_dx, 0, 1e-12);
    EXPECT_DOUBLE_EQ(l[0]->m_dy, figure * sx);
    // A spacer's advance belongs to the row layout.
    l[0]->SetFlag(LF_SPACER, TRUE);
    l[0]->m_dx = 7;
    l[0]->BuildGlyphMatrix();
    EXPECT_EQ(l[0]->m_dx, 7);
    // Outside a field the font's orientation is the layout mode.
    KPTR<LETTER> alone(new LETTER('a', digits, nullptr, 0, 0, 1));
    digits->m_orientation = ORIENT_RTL;
    alone->BuildGlyphMatrix();
    EXPECT_EQ(alone->m_layoutMode, 2);
}

TEST_F(GlyphCodes, RotatedColumnsSetKanaByTheLineHeight) {
    plat::SetAnsiCodePage(932);
    KPTR<FONT> rotated = Font("DejaVu Sans");
    rotated->m_orientation = ORIENT_TTB_ROTATED;
    font->m_orientation = ORIENT_TTB;
    FIELD* field = Field();
    Put(field, u"\u3042a", rotated);
    Glyphs(field);
    const std::vector<LETTER*> l = Letters(field);
    const double sy = rotated->GetTransform().sy;
    EXPECT_EQ(l[0]->m_layoutMode, 4);
    EXPECT_DOUBLE_EQ(l[0]->m_dy, -l[0]->GetLineHeight() * sy);
    EXPECT_DOUBLE_EQ(l[1]->m_dy, -l[1]->m_advance * sy);
}

// ---- bounds of letters -------------------------------------------------------------------------

TEST_F(GlyphCodes, AFaceIsStretchedToTheLineForLettersOfInstalledFaces) {
    plat::SetAnsiCodePage(1252);
    KPTR<LOOK> look(new LOOK);
    look->AddDetail(new FACE);
    FIELD* field = Field();
    Put(field, u"a", font, look);
    field->UpdateLayout();
    LETTER* a = field->GetFirstLetter(FALSE);
    ASSERT_TRUE(a->GetOutline());
    NODE_BOUNDS bounds(a, 1, nullptr);
    const WRECT own = bounds.Compute(a, 0, nullptr, 1, nullptr);
    EXPECT_EQ(bounds.extend_to_line, 0);
    const WRECT line = bounds.Compute(a, 1, nullptr, 1, nullptr);
    EXPECT_EQ(bounds.extend_to_line, 1);
    // An 'a' reaches neither the ascent nor the descent of its line.
    EXPECT_DOUBLE_EQ(line.top, a->GetAscent() * a->GetLineHeight());
    EXPECT_DOUBLE_EQ(line.bottom, a->GetDescent() * a->GetLineHeight());
    EXPECT_GT(line.top, own.top);
    EXPECT_LT(line.bottom, own.bottom);
    EXPECT_DOUBLE_EQ(line.left, own.left);
    EXPECT_DOUBLE_EQ(line.right, own.right);
    // The characters of a face file keep their own boxes.
    font->GetFace()->m_fromFile = 1;
    bounds.Compute(a, 1, nullptr, 1, nullptr);
    EXPECT_EQ(bounds.extend_to_line, 0);
    font->GetFace()->m_fromFile = 0;
    // Nodes other than letters are never stretched.
    KPTR<LETTER> loose(new LETTER('a', nullptr, look, 0, 0, 1));
    loose->SetFont(nullptr);
    bounds.Compute(loose, 1, nullptr, 1, nullptr);
    EXPECT_EQ(bounds.extend_to_line, 0);
}

}  // namespace
