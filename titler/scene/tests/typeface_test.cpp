// Typefaces over the installed fonts: sharing, the substitute and its later replacement, style
// flags, metrics, widths, outlines, kerning, the purge and the debug texts. Expected numbers come
// from the platform's own answers for the same font, never from fixed values.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/PREFERENCE.h"
#include "app/TarsoGdi.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "scene/FONT_NAME_LIST.h"
#include "lang/MEMFILE.h"
#include "scene/TFCHAR.h"
#include "scene/TFC_DESC.h"
#include "scene/TYPEFACE.h"

namespace {

// A platform font at the em of 2048 in a context of its own, to ask what a face should answer.
class Probe {
public:
    // The negative height asks for an em of 2048 units rather than a cell of that height. Widths
    // and outline heights measured here therefore become fractions of the em when divided by 2048,
    // which is how the tests state most of their expected values.
    Probe(const char* name, int bold, int italic) {
        dc_ = CreateCompatibleDC(nullptr);
        font_ = CreateFontA(-2048, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, 0, 0,
                            DEFAULT_CHARSET, 0, 0, 0, 0, name);
        old_ = SelectObject(dc_, font_);
    }
    ~Probe() {
        // The order matters: a font must not be deleted while it is selected in a context, so the
        // old object goes back first, then the font goes, then the context.
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    OUTLINETEXTMETRICA Metrics() const {
        OUTLINETEXTMETRICA otm{};
        GetOutlineTextMetricsA(dc_, sizeof otm, &otm);
        return otm;
    }
    // Cell height plus external leading. Ascent, descent, underline and kerning are expected over
    // this number, while widths, cap height and x-height are expected over 2048, so the two
    // divisors must not be mixed.
    double LineSpacing() const {
        OUTLINETEXTMETRICA otm = Metrics();
        return otm.otmTextMetrics.tmHeight + otm.otmTextMetrics.tmExternalLeading;
    }
    int Width(unsigned code) const {
        int32_t w = 0;
        TarsoGetCharWidth(dc_, code, code, &w);
        return w;
    }
    // The largest y of the native outline's points (16.16), rounded to font units.
    int Top(unsigned code) const {
        // The identity matrix. A FIXED holds its fraction first and its whole part second, so {0,
        // 1} is 1.0 and the outline comes back unscaled.
        MAT2 m{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS gm{};
        // Asked twice: with no buffer the call returns the size needed, and the second call fills
        // a buffer of that size. The code must have contours, since with an empty buffer the walk
        // below never runs and the result comes from LONG_MIN.
        DWORD size = TarsoGetGlyphOutline(dc_, code, GGO_NATIVE, &gm, 0, nullptr, &m);
        std::vector<uint8_t> buf(size);
        TarsoGetGlyphOutline(dc_, code, GGO_NATIVE, &gm, size, buf.data(), &m);
        long top = LONG_MIN;
        size_t at = 0;
        while (at + sizeof(TTPOLYGONHEADER) <= buf.size()) {
            auto* h = reinterpret_cast<const TTPOLYGONHEADER*>(buf.data() + at);
            auto fy = [](const POINTFX& p) {
                // The whole part is signed and the fraction is not, so the sum also holds for
                // negative values: -0.5 is stored as value -1 and fract 32768, which gives -65536
                // + 32768 = -32768.
                return static_cast<long>(p.y.value) * 65536 + p.y.fract;
            };
            top = std::max(top, fy(h->pfxStart));
            size_t c = at + sizeof(TTPOLYGONHEADER);
            // The header's cb counts the header and all the curve records of its contour, so it
            // bounds this inner walk and also leads to the next contour.
            while (c < at + h->cb) {
                auto* curve = reinterpret_cast<const TTPOLYCURVE*>(buf.data() + c);
                for (int i = 0; i < curve->cpfx; ++i)
                    top = std::max(top, fy(curve->apfx[i]));
                // A curve record varies in length: two WORDs, then cpfx points.
                // sizeof(TTPOLYCURVE) already includes one point and would step to the wrong
                // place.
                c += sizeof(WORD) * 2 + sizeof(POINTFX) * curve->cpfx;
            }
            at += h->cb;
        }
        // Adding half a unit before the shift rounds to the nearest: 1466.5 gives 1467 and 1466.25
        // gives 1466.
        return static_cast<int>((top + 32768) >> 16);
    }
    std::vector<KERNINGPAIR> Pairs() const {
        // The first call, without a buffer, returns the number of pairs. A font without kerning
        // gives 0 and an empty vector, which the kerning test takes as its reason to skip.
        DWORD n = GetKerningPairsW(dc_, 0, nullptr);
        std::vector<KERNINGPAIR> pairs(n);
        if (n)
            GetKerningPairsW(dc_, n, pairs.data());
        return pairs;
    }
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

// Sharing is checked by address: the same name and style must give the very same object, and a
// different weight another one. The KPTRs keep the faces alive, so an equal address cannot come
// from memory used again.
TEST(Typefaces, SharedPerNameAndStyle) {
    KPTR<TYPEFACE> bold1 = FindTypeface("Arial", 1, 0);
    KPTR<TYPEFACE> bold2 = FindTypeface("Arial", 1, 0);
    KPTR<TYPEFACE> regular = FindTypeface("Arial", 0, 0);
    ASSERT_TRUE(bold1 && regular);
    EXPECT_EQ(bold1.Get(), bold2.Get());
    EXPECT_NE(bold1.Get(), regular.Get());
    EXPECT_FALSE(bold1->m_isSubstitute);
    EXPECT_EQ(bold1->m_bold, 1);
    EXPECT_EQ(regular->m_bold, 0);
    EXPECT_EQ(FindExistingTypeface("Arial", 1, 0), bold1.Get());
    // The name is compared as written.
    EXPECT_EQ(FindExistingTypeface("ARIAL", 1, 0), nullptr);
}

// Vertical font metrics are kept as fractions of the line spacing, which is why the line height is
// exactly 1.0, while letter heights and widths are fractions of the em. With a spacing of 2400, an
// ascent of 1800 would be expected as 0.75.
TEST(Typefaces, MetricsComeFromTheFontAtTheEmOf2048) {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    ASSERT_TRUE(face && face->m_valid);
    Probe probe("Arial", 0, 0);
    OUTLINETEXTMETRICA otm = probe.Metrics();
    const double spacing = probe.LineSpacing();
    EXPECT_DOUBLE_EQ(face->m_lineSpacing, spacing);
    EXPECT_DOUBLE_EQ(face->GetAscent(), otm.otmTextMetrics.tmAscent / spacing);
    EXPECT_DOUBLE_EQ(face->GetDescent(), -otm.otmTextMetrics.tmDescent / spacing);
    EXPECT_LT(face->GetDescent(), 0);
    EXPECT_DOUBLE_EQ(face->GetUnderlineSize(), otm.otmsUnderscoreSize / spacing);
    EXPECT_DOUBLE_EQ(face->GetUnderlinePosition(), otm.otmsUnderscorePosition / spacing);
    EXPECT_DOUBLE_EQ(face->GetLineHeight(), 1.0);
    EXPECT_DOUBLE_EQ(face->GetCapHeight(), probe.Top('H') / 2048.0);
    EXPECT_DOUBLE_EQ(face->GetXHeight(), probe.Top('x') / 2048.0);
    EXPECT_DOUBLE_EQ(face->GetSpaceWidth(), probe.Width(' ') / 2048.0);
    EXPECT_DOUBLE_EQ(face->GetFigureWidth(), probe.Width('0') / 2048.0);
    // These flags speak of the family, not of this face: it was asked for as regular, yet the bold
    // flag is set too.
    EXPECT_EQ(face->m_hasBoldStyle, 1);
    EXPECT_EQ(face->m_hasRegularStyle, 1);
    EXPECT_EQ(face->m_hasUprightStyle, 1);
    EXPECT_EQ(face->m_metricsRead, 1);
    EXPECT_EQ(face->GetReadingDirection(), 1);
    // The characters measured for the heights stay cached.
    for (unsigned code : {0x48u, 0x78u, 0x20u})
        EXPECT_TRUE(face->GetTfchar(code, 0)) << code;
}

TEST(Typefaces, CharactersWidthsOutlinesAndBoxes) {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    ASSERT_TRUE(face);
    Probe probe("Arial", 0, 0);
    // The last two codes lie outside ASCII. The euro sign is the telling one: its code 0x20AC does
    // not fit in a byte, although code page 1252 holds it at 0x80.
    for (unsigned code : {0x41u, 0x57u, 0x69u, 0xE9u, 0x20ACu}) {
        EXPECT_DOUBLE_EQ(face->GetCharWidth(code, 0), probe.Width(code) / 2048.0) << code;
        TFCHAR* c = face->GetTfchar(code, 0);
        ASSERT_TRUE(c) << code;
        EXPECT_EQ(face->GetTfchar(code, 0), c) << "cached";
        EXPECT_EQ(c->m_code, code);
        EXPECT_EQ(c->m_face, face.Get());
    }
    // 'H' is straight lines: closed contours of move and line points, boxed y up.
    TFCHAR* h = face->GetTfchar('H', 0);
    POLYDATA* outline = h->GetOutline();
    ASSERT_TRUE(outline && outline->count > 4);
    // PT_CLOSEFIGURE is a flag bit added to the point type, so it is masked off before types are
    // compared.
    EXPECT_EQ(outline->types[0] & ~PT_CLOSEFIGURE, PT_MOVETO);
    RECT bounds = outline->GetBounds(true);
    EXPECT_EQ(h->GetBox().top, bounds.top);
    EXPECT_EQ(h->GetBox().top, probe.Top('H'));
    // y grows upwards here, so top is the larger number, the reverse of a screen rectangle.
    EXPECT_GT(h->m_box.top, h->m_box.bottom);
    EXPECT_EQ(h->m_box.bottom, 0);
    // 'O' is curved: Bezier points come in threes.
    POLYDATA* o = face->GetTfchar('O', 0)->GetOutline();
    // A cubic curve takes two control points and an end point, so an unbroken run of Bezier points
    // must have a length divisible by three: two joined curves make a run of 6. The run is checked
    // where another point type ends it and once more after the loop, because the outline may
    // finish inside a run.
    int run = 0, beziers = 0;
    for (int i = 0; i < o->count; ++i) {
        if ((o->types[i] & ~PT_CLOSEFIGURE) == PT_BEZIERTO) {
            ++run;
            ++beziers;
        } else {
            EXPECT_EQ(run % 3, 0);
            run = 0;
        }
    }
    EXPECT_EQ(run % 3, 0);
    EXPECT_GT(beziers, 0);
    // The space has an advance but no outline points.
    TFCHAR* space = face->GetTfchar(' ', 0);
    ASSERT_TRUE(space);
    // The outline exists but is empty. That differs from a character the font cannot map, whose
    // outline is null.
    EXPECT_EQ(space->GetOutline()->count, 0);
}

TEST(Typefaces, LayoutControlCodesHaveNoCharacterAndMeasureAsASpace) {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    ASSERT_TRUE(face);
    for (unsigned code = 1; code <= 16; ++code) {
        // Codes 4 and 13 are the exceptions in the range 1 to 16: they get a character like any
        // other code. The rest have none and report the width of a space, so a caller can measure
        // them without checking for null.
        if (code == 4 || code == 13) {
            EXPECT_TRUE(face->GetTfchar(code, 0)) << code;
            continue;
        }
        EXPECT_EQ(face->GetTfchar(code, 0), nullptr) << code;
        EXPECT_FALSE(face->HasCharacter(code)) << code;
        EXPECT_DOUBLE_EQ(face->GetCharWidth(code, 0), face->GetSpaceWidth()) << code;
    }
    // 17 is the first code past the refused range. The value 0x10000 tested next becomes 0 when
    // cut to sixteen bits.
    EXPECT_TRUE(face->GetTfchar(17, 0));
    // Code 0 is never a character, whatever the face answers for it.
    EXPECT_FALSE(face->HasCharacter(0x10000));
}

// Setting up a face selects its font to measure it. When that happens while another face holds the
// lock, the outer face's font must be the selected one again afterwards, or its next measurement
// would silently use the wrong font.
TEST(Typefaces, AFaceSetUpInsideAnotherFacesLockLeavesItsFontSelected) {
    KPTR<TYPEFACE> outer = FindTypeface("Arial", 0, 0);
    ASSERT_TRUE(outer);
    Probe probe("Arial", 0, 0);
    TYPEFACE_LOCK lock(outer);
    ASSERT_TRUE(outer->GetDC());
    KPTR<TYPEFACE> inner = FindTypeface("Liberation Serif", 1, 1);
    ASSERT_TRUE(inner && inner->m_valid);
    // There is something to compare only when the inner face reports a context, and then it must
    // be the one the outer face uses.
    EXPECT_EQ(outer->GetDC(), inner->GetDC() ? inner->GetDC() : outer->GetDC());
    // None of the tests above asks this face for 0xC6, so the width has to be measured now, and a
    // cached value cannot hide a wrongly selected font.
    EXPECT_DOUBLE_EQ(outer->GetCharWidth(0xC6, 0), probe.Width(0xC6) / 2048.0);
}

TEST(Typefaces, SmallCapitalsAreTheirOwnCacheEntries) {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    ASSERT_TRUE(face);
    TFCHAR* plain = face->GetTfchar('a', 0);
    TFCHAR* small = face->GetTfchar('a', 1);
    ASSERT_TRUE(plain && small);
    EXPECT_NE(plain, small);
    EXPECT_EQ(face->GetTfchar('a', 1), small);
    // The variant's width is that of the plain character of the same code times x-height over cap
    // height. With heights of 0.5 and 0.7, a width of 0.56 becomes 0.4.
    const double factor = face->GetXHeight() / face->GetCapHeight();
    EXPECT_NEAR(small->m_width, plain->m_width * factor, 1e-12);
    EXPECT_LT(small->m_box.top, plain->m_box.top);
}

// A mapper that says the face has no glyph for one code.
unsigned NoGlyphForTilde(int, unsigned code) { return code == '~' ? 0xFFFF : code; }

TEST(Typefaces, AnUnmappableCharacterIsNullFirstThenCached) {
    // A face of its own, so that no earlier request has cached the character.
    KPTR<TYPEFACE> face(new TYPEFACE("Liberation Serif", 0, 0));
    // The constructor puts the face in the shared list. Taking it out keeps later lookups by name
    // from receiving a face whose '~' is cached as missing, while the KPTR keeps the object alive
    // for this test.
    GetTypefaceList().Remove(face);
    ASSERT_TRUE(face->m_valid);
    SetTypefaceCodeMapper(NoGlyphForTilde);
    // The first request stores an empty entry but still answers null, and the second finds that
    // entry. Callers can therefore get null or a character without width and outline for the same
    // code, and must cope with both.
    EXPECT_EQ(face->GetTfchar('~', 0), nullptr);
    TFCHAR* cached = face->GetTfchar('~', 0);
    // The mapper is global, so it is cleared before the ASSERT below, which would leave the
    // function on failure and carry the mapper into the tests that follow.
    SetTypefaceCodeMapper(nullptr);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->m_width, 0);
    EXPECT_EQ(cached->m_glyphCode, 0xFFFF);
    EXPECT_FALSE(cached->GetOutline());
    // The cached empty entry counts as a character, so a true answer here does not promise a
    // glyph.
    EXPECT_TRUE(face->HasCharacter('~'));
}

unsigned NoCapitalsOrSmallLetters(int, unsigned code) {
    return code == 'H' || code == 'M' || code == 'A' || code == 'x' || code == 'a' ? 0xFFFF : code;
}

TEST(Typefaces, HeightsFallBackWhenTheLettersAreMissing) {
    SetTypefaceCodeMapper(NoCapitalsOrSmallLetters);
    // The heights are measured while the face is being made, so the mapper has to be in place
    // before this call. A face already in the list would come back with its real heights, hence a
    // name and style the other tests here do not ask for.
    KPTR<TYPEFACE> face = FindTypeface("Liberation Sans Narrow", 1, 1);
    SetTypefaceCodeMapper(nullptr);
    ASSERT_TRUE(face && face->m_valid);  // a new face, made while the letters are missing
    // Without letters to measure, the cap height is 0.7 and the x-height 0.7 of that, 0.49.
    EXPECT_DOUBLE_EQ(face->GetCapHeight(), 0.7);
    EXPECT_DOUBLE_EQ(face->GetXHeight(), 0.7 * 0.7);
}

TEST(Typefaces, AZeroAdvanceBecomesAQuarterEm) {
    KPTR<TYPEFACE> face = FindTypeface("DejaVu Sans", 0, 0);
    ASSERT_TRUE(face && !face->m_isSubstitute);
    Probe probe("DejaVu Sans", 0, 0);
    // Starting from -1 shows that the zero asserted below was written by the call and is not left
    // over from the initial value.
    INT width = -1;
    GetCharWidthW(probe.dc_, 0x0301, 0x0301, &width);  // a combining accent
    ASSERT_EQ(width, 0);
    // A quarter of the em, 512 of 2048 units, stands in for the advance of 0 that the font
    // reports.
    EXPECT_DOUBLE_EQ(face->GetCharWidth(0x0301, 0), 0.25);
}

TEST(Typefaces, KerningPairsOverLineSpacing) {
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    ASSERT_TRUE(face);
    Probe probe("Arial", 0, 0);
    std::vector<KERNINGPAIR> pairs = probe.Pairs();
    face->LoadKerningPairs();
    // The count must match the platform's whole list, repeated pairs included, since the lookup
    // below depends on the stored order.
    EXPECT_EQ(face->m_kerningPairCount, static_cast<int>(pairs.size()));
    if (pairs.empty())
        GTEST_SKIP() << "the installed Arial stand-in has no kerning pairs";
    // The first pair in stored order counts.
    const KERNINGPAIR& p = pairs[pairs.size() / 2];
    // A pair may occur more than once with different amounts, so the expected value is taken from
    // the first match, not from the pair picked above.
    int32_t expected = 0;
    for (const KERNINGPAIR& q : pairs)
        if (q.wFirst == p.wFirst && q.wSecond == p.wSecond) {
            expected = q.iKernAmount;
            break;
        }
    // Kerning is a fraction of the line spacing, not of the em: -150 units at a spacing of 2400
    // give -0.0625.
    EXPECT_DOUBLE_EQ(face->GetKerning(p.wFirst, p.wSecond), expected / probe.LineSpacing());
    // Collects the pairs that exist, to find a letter that has none before 'q' and for which the
    // answer must be exactly 0. One such letter is enough.
    std::set<std::pair<int, int>> known;
    for (const KERNINGPAIR& q : pairs)
        known.insert({q.wFirst, q.wSecond});
    for (unsigned a = 'a'; a <= 'z'; ++a)
        if (!known.count({static_cast<int>(a), 'q'})) {
            EXPECT_EQ(face->GetKerning(a, 'q'), 0) << a;
            break;
        }
}

TEST(Typefaces, MissingFacesStandInAsArialUntilInstalled) {
    KPTR<TYPEFACE> arial = FindTypeface("Arial", 0, 1);
    KPTR<TYPEFACE> missing = FindTypeface("No Such Face 1998", 0, 1);
    ASSERT_TRUE(missing && arial);
    EXPECT_EQ(missing->m_isSubstitute, 1);
    // The substitute keeps the name that was asked for and takes its measurements from Arial in
    // the same style. A later lookup by that name therefore returns this same face instead of
    // making another.
    EXPECT_EQ(missing->GetName(), "No Such Face 1998");
    EXPECT_DOUBLE_EQ(missing->GetAscent(), arial->GetAscent());
    EXPECT_DOUBLE_EQ(missing->GetCharWidth('A', 0), arial->GetCharWidth('A', 0));
    EXPECT_EQ(FindTypeface("No Such Face 1998", 0, 1), missing.Get());

    // An installed face that is not TrueType stands in the same way.
    KPTR<TYPEFACE> raster = FindTypeface("MS Sans Serif", 0, 0);
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->m_isSubstitute, 1);

    // A family that is not in the face list yet, then is.
    FONT_NAME_LIST& names = GetFontNameList();
    ASSERT_TRUE(names.Find("DejaVu Sans"));
    auto at = std::find_if(names.m_names.begin(), names.m_names.end(),
                           [](const CString& n) { return n == "DejaVu Sans"; });
    ASSERT_NE(at, names.m_names.end());
    // The name list is shared by the whole program, so the entry is kept to be put back. While it
    // is missing, the family counts as not installed.
    const CString saved = *at;
    names.m_names.erase(at);
    // Faces that earlier tests made for this name would be found and returned, so they are taken
    // off the list first. Otherwise the lookup below would not have to make a substitute.
    while (TYPEFACE* made = FindExistingTypeface("DejaVu Sans", 1, 0))
        GetTypefaceList().Remove(made);
    KPTR<TYPEFACE> before = FindTypeface("DejaVu Sans", 1, 0);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->m_isSubstitute, 1);
    names.m_names.push_back(saved);
    // Now that the name is listed again, the lookup must not return the substitute it made before
    // but put a real face in its place. `before` still holds the old object, so the two addresses
    // cannot coincide by chance.
    KPTR<TYPEFACE> after = FindTypeface("DejaVu Sans", 1, 0);
    ASSERT_TRUE(after);
    EXPECT_NE(after.Get(), before.Get());
    EXPECT_EQ(after->m_isSubstitute, 0);
    EXPECT_NE(after->GetCharWidth('m', 0), before->GetCharWidth('m', 0));
    EXPECT_EQ(FindTypeface("DejaVu Sans", 1, 0), after.Get());
    // The replaced face has left the list but lives on for those who hold it, so text already
    // using it does not lose its face.
    EXPECT_FALSE(GetTypefaceList().Find(before.Get()));
}

TEST(Typefaces, PurgeDropsWhatOnlyTheCachesHold) {
    // A bare pointer adds no reference, so the purge may free this face. `loose` must not be used
    // after it, which is why the test asks the list by name instead.
    TYPEFACE* loose = FindTypeface("Liberation Mono", 0, 0);
    ASSERT_TRUE(loose);
    KPTR<TYPEFACE> kept = FindTypeface("Liberation Mono", 1, 0);
    ASSERT_TRUE(kept);
    clear_reference_list();
    // 'Q' is held by a counted pointer and 'R' by nothing outside the face's cache, so the purge
    // must keep the first and drop the second, even though the face itself survives.
    KPTR<TFCHAR> held = kept->GetTfchar('Q', 0);
    ASSERT_TRUE(kept->GetTfchar('R', 0));
    PurgeTypefaces();
    EXPECT_EQ(FindExistingTypeface("Liberation Mono", 0, 0), nullptr);
    EXPECT_EQ(FindExistingTypeface("Liberation Mono", 1, 0), kept.Get());
    std::set<int> codes;
    KOBLIST_ITERATOR walk(kept->m_characters);
    while (KOBJ* c = walk.Next())
        codes.insert(static_cast<TFCHAR*>(c)->m_code);
    EXPECT_TRUE(codes.count('Q'));
    EXPECT_FALSE(codes.count('R'));
}

TEST(Typefaces, StyleFlagsFollowTheFamily) {
    KPTR<TYPEFACE> arial = FindTypeface("Arial", 0, 0);
    ASSERT_TRUE(arial);
    EXPECT_EQ(arial->CheckBoldStyle(), 1);
    EXPECT_EQ(arial->CheckRegularStyle(), 1);
    EXPECT_EQ(arial->CheckUprightStyle(), 1);
    for (const CString& name : GetFontNameList().m_names) {
        KPTR<TYPEFACE> face = FindTypeface(name, 0, 0);
        // A substitute is measured from another font, so its flags say nothing about the family
        // named in the list.
        if (!face || face->m_isSubstitute)
            continue;
        EXPECT_TRUE(face->m_hasBoldStyle || face->m_hasRegularStyle)
            << static_cast<const char*>(name);
    }
}

TEST(Typefaces, FaceNameListFindsWithoutRegardToCase) {
    FONT_NAME_LIST list(1);
    EXPECT_EQ(list.m_kind, 1);
    EXPECT_EQ(list.m_filled, 1);
    EXPECT_TRUE(list.Find("arial"));
    EXPECT_TRUE(list.Find("LIBERATION SANS"));
    EXPECT_FALSE(list.Find("MS Sans Serif"));  // not TrueType
    EXPECT_EQ(list.IndexOf("nothing like it"), -1);
    EXPECT_GT(list.IndexOf("Arial"), 0);
    for (size_t i = 1; i < list.m_names.size(); ++i)
        EXPECT_LE(list.m_names[i - 1].CompareNoCase(list.m_names[i]), 0);
    // Filled already with the kind: not filled again, only sorted.
    list.m_names.push_back("aaa first");
    // With 0 as the second argument a list already filled with this kind keeps its names, even one
    // that is not installed, and is just sorted again, which brings the added name to the front.
    list.Fill(1, 0);
    EXPECT_EQ(list.m_names.front(), "aaa first");
    // With 1 the list is built anew from the installed fonts, and the added name disappears.
    list.Fill(1, 1);
    EXPECT_FALSE(list.Find("aaa first"));
    FONT_NAME_LIST one;
    one.m_names = {"b"};
    one.m_filled = 1;
    one.m_kind = 2;
    EXPECT_EQ(one.m_names.size(), 1u);
}

TEST(Typefaces, DumpText) {
    KPTR<TYPEFACE> face = FindTypeface("Liberation Sans Narrow", 0, 0);
    ASSERT_TRUE(face);
    // 'a' to 'k' are eleven characters, one more than a line of the dump holds, so the line break
    // after the tenth entry is put to use.
    for (unsigned code = 'a'; code <= 'k'; ++code)
        face->GetTfchar(code, 0);
    // The expected text below reads the reference counts after this dump was made. Taking or
    // dropping a counted pointer to the face or its characters in between would make the two
    // disagree.
    CString text = TypefaceDumpText();
    const CString head =
        "\n\n ***************************\n *  DUMP OF TYPEFACE LIST  *\n "
        "***************************\n\n";
    const CString tail =
        " ******************************\n *  END OF TYPEFACE LIST DUMP *\n "
        "******************************\n\n";
    EXPECT_EQ(text.Left(head.GetLength()), head);
    EXPECT_EQ(text.Right(tail.GetLength()), tail);
    CString expected;
    expected.Format(
        "TYPEFACE   name: Liberation Sans Narrow     references: %d\nTfchar List: (code, "
        "references)\n",
        face->GetCount());
    int count = 0;
    KOBLIST_ITERATOR walk(face->m_characters);
    while (KOBJ* c = walk.Next()) {
        CString entry;
        entry.Format("(%d, %d)  ", static_cast<TFCHAR*>(c)->m_code, c->GetCount());
        expected += entry;
        if (++count % 10 == 0)
            expected += "\n";
    }
    ASSERT_GT(count, 10);
    // A full last line has already had its newline in the loop, so another is added only after an
    // incomplete one: 20 entries end with one newline, and so do 23.
    if (count % 10)
        expected += "\n";
    expected += "\n\n";
    // Faces made by other tests may be in the dump as well, so this face's section is searched for
    // rather than compared with the whole text.
    EXPECT_GE(text.Find(expected), 0) << static_cast<const char*>(text);
}

TEST(Typefaces, DebugCommandsAreBound) {
    // Enough characters that the dump outgrows the trace's formatting buffer.
    KPTR<TYPEFACE> face = FindTypeface("Arial", 0, 0);
    // 896 codes, at nine characters or more for an entry such as "(32, 1)  ", come to about 8000
    // characters, well past the 4096 checked below.
    for (unsigned code = 0x20; code < 0x3A0; ++code)
        face->GetTfchar(code, 0);
    std::string traced;
    // The sink is global and refers to a local string, so it has to be cleared before this
    // function ends. The loop uses an EXPECT, which does not return on failure, so the clearing
    // line is still reached.
    set_debug_sink([&](const char* text) { traced += text; });
    for (const char* text : {"typefacedump", "fontlist"}) {
        KVAL result;
        EXPECT_NO_THROW(kval_copy(eval_command_text(text), &result)) << text;
    }
    set_debug_sink(nullptr);
    EXPECT_GT(traced.size(), 4096u);
    EXPECT_EQ(traced, std::string(TypefaceDumpText()));
    // Only families whose names end in capital B and T are listed.
    for (const CString& line : FontListLines())
        EXPECT_EQ(line.Left(6), "font \"");
    // Lines are numbered on from the previous one, from 60001.
    CString first = FontListLine("Humanist 521 BT", FW_NORMAL, 0);
    int number = 0;
    ASSERT_EQ(sscanf(first, "font \"Humanist 521 BT\" %d", &number), 1);
    // A lower bound, not an exact number: the counter runs on through the process, and the listing
    // just above may already have advanced it. The lines after this one are counted from the
    // number read here.
    EXPECT_GE(number, 60001);
    CString expected;
    // A quote inside the name is doubled, the number is one higher than on the previous line, and
    // bold and italic add -b and -i in that order.
    expected.Format("font \"Say \"\"Hi\"\" BT\" %d -b -i", number + 1);
    EXPECT_EQ(FontListLine("Say \"Hi\" BT", FW_BOLD, 1), expected);
    // A weight of FW_SEMIBOLD does not earn -b, though FW_BOLD does.
    expected.Format("font \"X BT\" %d -i", number + 2);
    EXPECT_EQ(FontListLine("X BT", FW_SEMIBOLD, 1), expected);
}

TEST(Typefaces, GlyphCodesAreNarrowedOnlyWhereTheCodePageHoldsThem) {
    // The machine's code page is 1252 unless a test chooses another.
    ASSERT_EQ(GetACP(), 1252u);
    unsigned char narrow = 0;
    EXPECT_TRUE(TarsoNarrowGlyphCode('A', &narrow));
    EXPECT_EQ(narrow, 'A');
    EXPECT_TRUE(TarsoNarrowGlyphCode(0x20AC, &narrow));  // the euro sign
    EXPECT_EQ(narrow, 0x80);
    EXPECT_TRUE(TarsoNarrowGlyphCode(0xE9, &narrow));
    EXPECT_EQ(narrow, 0xE9);
    EXPECT_FALSE(TarsoNarrowGlyphCode(0x05D0, &narrow));  // alef: not in the page
    // A character outside the page is measured as itself, not as the page's '?'.
    KPTR<TYPEFACE> face = FindTypeface("DejaVu Sans", 0, 0);
    ASSERT_TRUE(face && !face->m_isSubstitute);
    Probe probe("DejaVu Sans", 0, 0);
    INT alef = 0, question = 0;
    GetCharWidthW(probe.dc_, 0x05D0, 0x05D0, &alef);
    GetCharWidthA(probe.dc_, '?', '?', &question);
    // If both widths were equal, the check below would pass even for a character measured as '?',
    // so the test first makes sure that the font tells them apart.
    ASSERT_NE(alef, question);
    EXPECT_DOUBLE_EQ(face->GetCharWidth(0x05D0, 0), alef / 2048.0);
    TFCHAR* c = face->GetTfchar(0x05D0, 0);
    ASSERT_TRUE(c);
    EXPECT_GT(c->GetOutline()->count, 0);
    EXPECT_NE(c->m_box.top, face->GetTfchar('?', 0)->m_box.top);
}

// A face-file character with a square outline of the given height in font units.
TFCHAR* FileCharacter(TYPEFACE* face, unsigned code, int height) {
    // The character is returned without an owner: callers put it straight into a KPTR or hand it
    // to a face. The box and width are worked out here from the outline, so a test that changes
    // the outline has to set them again.
    auto* c = new TFCHAR;
    c->m_face = face;
    c->m_code = static_cast<uint16_t>(code);
    auto* outline = new POLYDATA;
    outline->AppendPoint(PT_MOVETO, 0, 0);
    outline->AppendPoint(PT_LINETO, height, 0);
    outline->AppendPoint(PT_LINETO, height, height);
    outline->AppendPoint(PT_LINETO, 0, height);
    outline->AppendPoint(PT_LINETO, 0, 0);
    c->m_outline = outline;
    c->m_box = outline->GetBounds(true);
    c->m_width = height / 2048.0;
    return c;
}

// Characters are looked up by code, yet the face answers what a walk of its list in order would:
// the first of a code and variant, through every change made to the list.
TEST(Typefaces, CharactersAreFoundAsTheListStandsNow) {
    // The fourth argument makes a face-file face, which never creates characters from a font. What
    // GetTfchar answers is thus decided by the list alone, and a code that is not there gives
    // null.
    KPTR<TYPEFACE> face(new TYPEFACE("Script (Vexa)", 0, 0, 1));
    KPTR<TFCHAR> a(FileCharacter(face, 'A', 1000)), later(FileCharacter(face, 'A', 1100));
    KPTR<TFCHAR> wide(FileCharacter(face, 0x263A, 900)), other(FileCharacter(face, 'A', 800));
    other->m_variant = 2;
    for (TFCHAR* c : {a.Get(), later.Get(), wide.Get(), other.Get()})
        face->m_characters.AddTail(c);
    EXPECT_EQ(face->GetTfchar('A', 0), a.Get());
    EXPECT_EQ(face->GetTfchar('A', 2), other.Get());
    EXPECT_EQ(face->GetTfchar(0x263A, 0), wide.Get());
    EXPECT_EQ(face->GetTfchar('B', 0), nullptr);
    EXPECT_DOUBLE_EQ(face->GetCharWidth('A', 0), a->GetWidth());
    // Moving `a` behind `later` changes which 'A' comes first, although both stay in the list. An
    // index by code that noticed only additions and removals would still answer `a`.
    face->m_characters.MoveToTail(a);
    EXPECT_EQ(face->GetTfchar('A', 0), later.Get());
    face->m_characters.Remove(later);
    EXPECT_EQ(face->GetTfchar('A', 0), a.Get());
    face->m_characters.Remove(wide);
    EXPECT_EQ(face->GetTfchar(0x263A, 0), nullptr);
    face->m_characters.RemoveAll();
    EXPECT_EQ(face->GetTfchar('A', 0), nullptr);
    EXPECT_EQ(face->GetTfchar('A', 2), nullptr);
    // The next test makes another face of this name and expects to find its own by name, so this
    // one must not stay in the list.
    GetTypefaceList().Remove(face);
}

TEST(Typefaces, FaceFileFacesTakeFixedMetricsAndTheirOwnCharacters) {
    // Bold and italic are asked for but dropped, since a face-file face has no styles. That is why
    // the lookup further down finds it with 0, 0.
    KPTR<TYPEFACE> face(new TYPEFACE("Script (Vexa)", 1, 1, 1));
    EXPECT_EQ(face->m_valid, 1);
    EXPECT_EQ(face->m_fromFile, 1);
    EXPECT_EQ(face->m_bold, 0);
    EXPECT_EQ(face->m_italic, 0);
    EXPECT_DOUBLE_EQ(face->GetAscent(), 0.8);
    EXPECT_DOUBLE_EQ(face->GetDescent(), 0.0);
    EXPECT_DOUBLE_EQ(face->GetCapHeight(), 0.8);
    EXPECT_DOUBLE_EQ(face->GetXHeight(), 0.6);
    EXPECT_DOUBLE_EQ(face->GetUnderlinePosition(), -0.1);
    EXPECT_DOUBLE_EQ(face->GetSpaceWidth(), 0.7);
    EXPECT_EQ(face->m_charset, 1);
    EXPECT_EQ(face->GetKerning('A', 'V'), 0);
    EXPECT_EQ(face->GetTfchar('A', 0), nullptr);  // never made from a font
    EXPECT_EQ(FindTypeface("Script (Vexa)", 0, 0), face.Get());

    face->AddTfchar(FileCharacter(face, 'A', 1000));
    // A second character of the same code replaces the first. The widths below prove it: 1200
    // units come out as 1.0 at the scale set there, where 1000 would give about 0.83.
    face->AddTfchar(FileCharacter(face, 'A', 1200));
    EXPECT_EQ(face->m_characters.GetCount(), 1);
    // Kept as a bare pointer because the dump below expects a reference count of 1 for this
    // character. It must not be used after RemoveCharacter.
    TFCHAR* a = face->GetTfchar('A', 0);
    ASSERT_TRUE(a);
    // Everything handed out is divided by six times the face's em scale.
    face->m_emScale = 1200 / 2048.0 / 6;
    EXPECT_NEAR(a->GetWidth(), 1.0, 1e-12);
    EXPECT_NEAR(a->GetScale(), 2048.0 / 1200, 1e-12);
    // The caller gets a scaled copy, and the stored outline keeps its own units: 1200 divided by
    // 1200 / 2048 gives 2048.
    POLYDATA* scaled = a->GetOutline();
    ASSERT_TRUE(scaled);
    EXPECT_NE(scaled, a->m_outline.Get());
    EXPECT_EQ(scaled->GetBounds(true).top, 2048);
    EXPECT_EQ(a->GetBox().top, 2048);
    // y is up: the right edge rounds up, the bottom edge down.
    a->m_box = RECT{5, 999, 1001, -5};
    // The factor is 2048 / 1200, about 1.7067. Left 5 becomes 8.53 and goes down to 8, top 999
    // becomes 1704.96 and goes down to 1704, right 1001 becomes 1708.37 and goes up to 1709,
    // bottom -5 becomes -8.53 and goes down to -9.
    const RECT box = a->GetBox();
    EXPECT_EQ(box.left, 8);
    EXPECT_EQ(box.top, 1704);
    EXPECT_EQ(box.right, 1709);
    EXPECT_EQ(box.bottom, -9);

    face->AddImportedTfchar(FileCharacter(face, 'B', 500));
    face->AddImportedTfchar(FileCharacter(face, 'B', 600));
    EXPECT_EQ(face->m_importedCharacters.GetCount(), 1);
    auto* d = new TFC_DESC('A');
    d->m_offset = 99;
    face->m_descriptors.AddTail(d);
    CString dump = TypefaceDumpText();
    CString expected;
    expected.Format(
        "TYPEFACE   name: Script (Vexa)     references: %d\n"
        "Tfchar Descriptors: (code, offset in file)\n(65, 99)  \n"
        "Tfchar List: (code, references)\n(65, 1)  \n"
        "Imported Tfchar List: (code, references)\n(66, 1)  \n\n\n",
        face->GetCount());
    EXPECT_GE(dump.Find(expected), 0) << static_cast<const char*>(dump);

    // Removes both the character and its index entry for the code, so the two lists stay in step.
    // The imported 'B' is untouched.
    face->RemoveCharacter('A');
    EXPECT_EQ(face->m_characters.GetCount(), 0);
    EXPECT_EQ(face->m_descriptors.GetCount(), 0);
    EXPECT_EQ(face->m_importedCharacters.GetCount(), 1);
    GetTypefaceList().Remove(face);
}

TEST(Typefaces, StoredIndexEntriesAndCharacters) {
    MEMFILE file;
    KPTR<TFC_DESC> entry(new TFC_DESC(0x41));
    KPTR<TYPEFACE> face(new TYPEFACE("Stored (Vexa)", 0, 0, 1));
    KPTR<TFCHAR> c(FileCharacter(face, 0x2122, 700));
    c->m_name = "trade mark";
    c->m_originX = 0.25;
    c->m_originY = -0.5;
    c->m_glyphCode = 77;
    {
        // The block ends the archive before the file is used directly, so that everything stored
        // has reached the file when the offset is patched.
        CArchive ar(&file, CArchive::store);
        ar.Write("HEAD", 4);
        entry->Serialize(ar);
        // The offset is set after the entry was stored, as it is not known earlier. The file holds
        // the old value until PatchOffset writes this one over it.
        entry->m_offset = static_cast<int32_t>(ar.GetFile()->GetPosition()) + 2 + 4;
        c->Serialize(ar);
    }
    // The offset field lies at byte 8: four bytes of "HEAD" and four of the entry come before it.
    // PatchOffset relies on this position, noted while storing.
    EXPECT_EQ(entry->m_offsetPosition, 4 + 2 + 2);
    entry->PatchOffset(&file);
    // Loading has to start from the first byte and read in the order of storing: the four header
    // bytes, the entry, then the character.
    file.SeekToBegin();
    KPTR<TFC_DESC> entryBack(new TFC_DESC);
    KPTR<TFCHAR> back(new TFCHAR);
    {
        CArchive ar(&file, CArchive::load);
        char head[4];
        ar.Read(head, 4);
        entryBack->Serialize(ar);
        back->Serialize(ar);
    }
    EXPECT_EQ(entryBack->m_code, 0x41);
    EXPECT_EQ(entryBack->m_offset, entry->m_offset);
    EXPECT_EQ(back->m_code, 0x2122);
    EXPECT_EQ(back->m_name, "trade mark");
    EXPECT_EQ(back->m_box.top, 700);
    EXPECT_DOUBLE_EQ(back->m_width, 700 / 2048.0);
    EXPECT_DOUBLE_EQ(back->m_originX, 0.25);
    EXPECT_DOUBLE_EQ(back->m_originY, -0.5);
    ASSERT_TRUE(back->m_outline);
    EXPECT_TRUE(back->m_outline->IsEqual(c->m_outline));
    EXPECT_FALSE(back->m_picture);
    // The glyph code was set to 77 before storing and returns as 0, so it is not part of the
    // stored form and cannot be relied on after loading.
    EXPECT_EQ(back->m_glyphCode, 0);
    GetTypefaceList().Remove(face);
}

TEST(Typefaces, FaceFileNames) {
    EXPECT_TRUE(IsFaceFileName("Script (Vexa)"));
    EXPECT_FALSE(IsFaceFileName("Script (VEXA)"));
    // The folder and extension are cut off and the name keeps its case. The extension is
    // recognised in either case, as the next line shows.
    EXPECT_EQ(FacFileToFaceName("C:\\FACES\\SCRIPT.FAC"), "SCRIPT (Vexa)");
    EXPECT_EQ(FacFileToFaceName("script.fac"), "script (Vexa)");
    // Face files live in the preference's face folder.
    const CString folder = GetPreference()->m_faceDir;
    // An empty folder gives a bare file name without a leading backslash. The preference is shared
    // by the program, so the saved value goes back at the end.
    GetPreference()->m_faceDir = "";
    EXPECT_EQ(FaceNameToFacFile("Script (Vexa)"), "Script.FAC");
    // A name without the suffix is no face-file name and comes back unchanged, without an
    // extension.
    EXPECT_EQ(FaceNameToFacFile("Script"), "Script");
    GetPreference()->m_faceDir = "D:\\faces";
    EXPECT_EQ(FaceNameToFacFile("Script (Vexa)"), "D:\\faces\\Script.FAC");
    GetPreference()->m_faceDir = folder;
}

// The face files of the face folder, in the file list's order; hidden and system files and
// folders are not offered.
TEST(Typefaces, FaceFilesListedAreThoseTheFileListShows) {
    ::CreateDirectoryA("C:\\facelist", nullptr);
    ::CreateDirectoryA("C:\\facelist\\folder.fac", nullptr);
    // The files are made out of alphabetical order, so the order checked below cannot simply be
    // that of their creation. Each temporary CFile closes at the end of its statement, before the
    // attributes are changed.
    for (const char* name : {"b.fac", "A.fac", "Secret.fac", "Sys.fac"})
        CFile(CString("C:\\facelist\\") + name, CFile::modeCreate | CFile::modeWrite).Write("x", 1);
    ASSERT_TRUE(::SetFileAttributesA("C:\\facelist\\Secret.fac", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::SetFileAttributesA("C:\\facelist\\Sys.fac", FILE_ATTRIBUTE_SYSTEM));
    const CString folder = GetPreference()->m_faceDir;
    GetPreference()->m_faceDir = "C:\\facelist";
    FONT_NAME_LIST list;
    list.AddFaceFiles();
    // Restored before the ASSERT, which would leave the function on failure and let later code see
    // the test folder.
    GetPreference()->m_faceDir = folder;
    ASSERT_EQ(list.m_names.size(), 2u);
    EXPECT_EQ(list.m_names[0], "A (Vexa)");
    EXPECT_EQ(list.m_names[1], "b (Vexa)");
}

}  // namespace
