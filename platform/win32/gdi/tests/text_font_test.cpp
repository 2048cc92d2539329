// Fonts: the face mapping, the height rules, metrics, measuring, glyph outlines, kerning,
// character sets, stock and system fonts, enumeration. Expected values come from the font files
// through FreeType itself (loaded here on its own), never from another platform's numbers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/CodePage.h"
#include "plat/gdi/Fonts.h"
#include "windows.h"

namespace {

using kavlo::test::TempRoot;

// ---- FreeType, independently of the engine --------------------------------------------------
// Only calls whose results come back through plain values, so no FreeType header is needed.
class FreeType {
public:
    // Binds each entry point by name at run time. If the library cannot be opened, nothing is
    // initialised and library_ stays null, which is what Ready() reports.
    FreeType() {
        lib_ = dlopen("libfreetype.so.6", RTLD_NOW);
        if (!lib_) return;
        load(init_, "FT_Init_FreeType");
        load(newFace_, "FT_New_Face");
        load(doneFace_, "FT_Done_Face");
        load(setPixels_, "FT_Set_Pixel_Sizes");
        load(charIndex_, "FT_Get_Char_Index");
        load(advance_, "FT_Get_Advance");
        load(table_, "FT_Load_Sfnt_Table");
        load(property_, "FT_Property_Set");
        load(kerning_, "FT_Get_Kerning");
        if (init_ && init_(&library_) == 0) {
            unsigned version = 40;  // the interpreter the engine fixes
            // Hinted widths depend on the interpreter version, so the reference library has to run
            // the same one as the engine before its advances can serve as expectations.
            property_(library_, "truetype", "interpreter-version", &version);
        }
    }
    bool Ready() const { return library_ != nullptr; }

    // Owns one opened font face and reaches the library through ft, so it must not be used after
    // that FreeType object is gone. Open() fills in both fields.
    struct Face {
        const FreeType* ft;
        void* face = nullptr;
        // The handle is null when FT_New_Face failed: Open() then drops the half-built Face, and
        // there is nothing to release.
        ~Face() {
            if (face) ft->doneFace_(face);
        }
        unsigned Glyph(unsigned long ch) const { return ft->charIndex_(face, ch); }
        void SetPixels(unsigned ppemX, unsigned ppemY) const { ft->setPixels_(face, ppemX, ppemY); }
        // Hinted (monochrome target) advance in whole pixels at the size set.
        long HintedAdvance(unsigned long ch) const {
            // SetPixels() must have been called first, since the hinted advance belongs to the
            // size currently set on the face.
            long adv = 0;
            ft->advance_(face, Glyph(ch), 0x20000 /* FT_LOAD_TARGET_MONO */ | 0x8 /* NO_BITMAP */,
                         &adv);
            // The advance arrives in 16.16 fixed point; adding 0x8000 is adding half a pixel
            // before the fraction is cut. For example 0x78000 (7.5) becomes 0x80000 and gives 8.
            return (adv + 0x8000) >> 16;
        }
        // Returns a copy of one raw font table, or an empty vector when the face lacks it. The
        // readers below index without checking bounds, so callers must ask for tables the font
        // has.
        std::vector<uint8_t> Table(const char* tag) const {
            // Packs the four letters into a big-endian tag, the first letter in the top byte:
            // "head" becomes 0x68656164.
            unsigned long t =
                    static_cast<unsigned long>(tag[0]) << 24 | tag[1] << 16 | tag[2] << 8 | tag[3];
            unsigned long length = 0;
            // With a null buffer the call just reports the table's length; the second call then
            // fills a vector of exactly that size.
            if (ft->table_(face, t, 0, nullptr, &length) != 0) return {};
            std::vector<uint8_t> bytes(length);
            ft->table_(face, t, 0, bytes.data(), &length);
            return bytes;
        }
        // Gives the horizontal adjustment in font units, independent of any size set, negative
        // when the pair moves closer. A pair without kerning leaves zero.
        long Kerning(unsigned long a, unsigned long b) const {
            // Two longs have the layout of FreeType's vector, x first and y second, which lets the
            // result come back without its header.
            long v[2] = {0, 0};
            ft->kerning_(face, Glyph(a), Glyph(b), 2 /* FT_KERNING_UNSCALED */, v);
            return v[0];
        }
    };
    // Opens the first face in the file, or returns null if FreeType rejects it. The returned Face
    // keeps a pointer to this object.
    std::unique_ptr<Face> Open(const std::string& path) const {
        auto f = std::make_unique<Face>();
        f->ft = this;
        if (newFace_(library_, path.c_str(), 0, &f->face) != 0) return nullptr;
        return f;
    }

private:
    // Takes the function type from the pointer it fills, so each field's declaration has to match
    // the library's real signature; nothing here can detect a mismatch. An absent symbol leaves
    // null.
    template <class F>
    void load(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(lib_, name));
    }
    void* lib_ = nullptr;
    void* library_ = nullptr;
    // Library and face handles are plain void pointers here, and the int results are FreeType
    // error codes where zero means success.
    int (*init_)(void**) = nullptr;
    int (*newFace_)(void*, const char*, long, void**) = nullptr;
    int (*doneFace_)(void*) = nullptr;
    int (*setPixels_)(void*, unsigned, unsigned) = nullptr;
    unsigned (*charIndex_)(void*, unsigned long) = nullptr;
    int (*advance_)(void*, unsigned, int32_t, long*) = nullptr;
    int (*table_)(void*, unsigned long, long, unsigned char*, unsigned long*) = nullptr;
    int (*property_)(void*, const char*, const char*, const void*) = nullptr;
    int (*kerning_)(void*, unsigned, unsigned, unsigned, long*) = nullptr;
};

// Built on first use and shared by the whole run, so the library is loaded and its interpreter
// version set just once.
const FreeType& FT() {
    static FreeType ft;
    return ft;
}

// Font files store numbers with the high byte first, whatever the machine's own order: bytes 0x08
// 0x00 read as 2048.
int U16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] << 8 | b[at + 1];
}
// Narrowing to 16 bits brings back the sign: 0xFFF6 is read as 65526 and becomes -10.
int S16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(U16(b, at));
}

// The numbers of a face file the platform's rules are stated in.
struct FaceNumbers {
    // All three are in font units. winDescent is a positive distance below the baseline, so ascent
    // plus descent is the full cell.
    int upem, winAscent, winDescent;
};
// Reads unitsPerEm at byte 18 of 'head', and usWinAscent and usWinDescent at bytes 74 and 76 of
// 'OS/2'.
FaceNumbers Numbers(const FreeType::Face& f) {
    auto head = f.Table("head");
    auto os2 = f.Table("OS/2");
    return {U16(head, 18), U16(os2, 74), U16(os2, 76)};
}

// Rounds to the nearest integer with halves going away from zero; b must be positive. 7/2 gives
// (7+1)/2 = 4 and -7/2 gives -4, so negative kerning rounds like positive kerning.
long RoundDiv(long a, long b) {
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// A simple glyph of the 'glyf' table: points in font units and on-curve flags per contour.
struct GlyfPoint {
    int x, y;
    bool on;
};
// Decodes the glyph's outline straight from the tables: contour ends, then flags, then all x
// deltas, then all y deltas. The glyph must be simple and have at least one contour; a composite
// stores a negative count, and a blank glyph has no contour end to size the arrays with.
std::vector<std::vector<GlyfPoint>> SimpleGlyph(const FreeType::Face& f, unsigned glyph) {
    auto head = f.Table("head");
    auto loca = f.Table("loca");
    auto glyf = f.Table("glyf");
    // The format field at byte 50 of 'head' selects 32-bit offsets, or 16-bit ones stored halved,
    // which is why the short form is multiplied by 2: a stored 300 means byte 600.
    bool longOffsets = S16(head, 50) == 1;
    size_t off = longOffsets
                         ? (static_cast<size_t>(loca[glyph * 4]) << 24 | loca[glyph * 4 + 1] << 16 |
                            loca[glyph * 4 + 2] << 8 | loca[glyph * 4 + 3])
                         : static_cast<size_t>(U16(loca, glyph * 2)) * 2;
    int contours = S16(glyf, off);
    std::vector<int> ends;
    // Skips the 10-byte glyph header: the contour count and four 16-bit bounding box values.
    size_t p = off + 10;
    for (int i = 0; i < contours; ++i, p += 2) ends.push_back(U16(glyf, p));
    p += 2 + U16(glyf, p);  // instructions
    // Contour ends are inclusive point indices that run on through the glyph, so the last one plus
    // one is the total number of points. Ends 3 and 7 mean 8 points.
    int n = ends.back() + 1;
    std::vector<uint8_t> flags;
    // Flags are run-length packed, so the loop counts flags produced and not bytes read.
    while (static_cast<int>(flags.size()) < n) {
        uint8_t fl = glyf[p++];
        flags.push_back(fl);
        // Bit 8 says the next byte holds how many more times this flag applies: flag 9 followed by
        // 3 stands for four points.
        if (fl & 8)
            for (int r = glyf[p++]; r > 0; --r) flags.push_back(fl);
    }
    std::vector<int> xs(n), ys(n);
    // Coordinates are stored as differences from the previous point, so v carries the running
    // position.
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // With bit 2 set the delta is one byte and bit 16 is its sign: flag 0x12 with byte 5 moves
        // +5, flag 0x02 with byte 5 moves -5. With bit 2 clear, bit 16 means no movement and no
        // bytes; otherwise a signed 16-bit delta follows.
        if (flags[i] & 2)
            v += (flags[i] & 16) ? glyf[p++] : -glyf[p++];
        else if (!(flags[i] & 16))
            v += S16(glyf, p), p += 2;
        xs[i] = v;
    }
    // The y deltas start again from zero, while p carries on, because they follow directly after
    // the last x byte.
    v = 0;
    for (int i = 0; i < n; ++i) {
        // Same scheme as for x, with bit 4 for the one-byte form and bit 32 for its sign or for an
        // unchanged y.
        if (flags[i] & 4)
            v += (flags[i] & 32) ? glyf[p++] : -glyf[p++];
        else if (!(flags[i] & 32))
            v += S16(glyf, p), p += 2;
        ys[i] = v;
    }
    std::vector<std::vector<GlyfPoint>> out;
    int first = 0;
    // Cuts the flat point list at the inclusive ends: ends 3 and 7 give points 0 to 3 and 4 to 7.
    for (int e : ends) {
        std::vector<GlyfPoint> c;
        for (int i = first; i <= e; ++i) c.push_back({xs[i], ys[i], (flags[i] & 1) != 0});
        out.push_back(c);
        first = e + 1;
    }
    return out;
}

// ---- a DC to measure and draw in ------------------------------------------------------------

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT here ends SetUp and skips the test body, since without the reference library
        // there would be nothing to compare with.
        ASSERT_TRUE(FT().Ready()) << "FreeType could not be loaded for the expectations";
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 200;
        // A negative height makes the bitmap top-down, with row 0 at the top.
        bi.bmiHeader.biHeight = -100;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap_, nullptr);
        // The DC's original bitmap is kept so that TearDown can put it back before the test's own
        // bitmap is deleted.
        oldBitmap_ = SelectObject(dc_, bitmap_);
    }
    // Undoes the selections before deleting anything: GDI objects should not be deleted while a DC
    // still holds them. The null checks cover a SetUp that stopped early.
    void TearDown() override {
        Select(nullptr);
        if (dc_) {
            SelectObject(dc_, oldBitmap_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
    }

    // Selects a new font (deleting the previous one of the test).
    void Select(HFONT font) {
        if (font) {
            // The new font goes into the DC before the previous one is deleted below, so the DC is
            // not left holding a deleted font.
            HGDIOBJ old = SelectObject(dc_, font);
            // Just the first selection returns the DC's original font; later ones return fonts of
            // this fixture, which must not be remembered because they get deleted.
            if (!oldFont_) oldFont_ = old;
        } else if (oldFont_) {
            SelectObject(dc_, oldFont_);
        }
        if (font_) DeleteObject(font_);
        // The fixture now owns the font, so callers must not delete it, and a stock font should
        // not be passed in. Passing null restores the DC's original font and leaves nothing owned.
        font_ = font;
    }
    // A positive height asks for that cell height, a negative one for that em height. The charset
    // defaults to ANSI_CHARSET, so most callers do not depend on the current ANSI code page.
    void Use(const char* face, int height, int weight = FW_NORMAL, BYTE charset = ANSI_CHARSET,
             BYTE pitch = DEFAULT_PITCH | FF_DONTCARE) {
        Select(CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, charset, OUT_RASTER_PRECIS,
                           CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, pitch, face));
    }
    TEXTMETRICA Metrics() {
        TEXTMETRICA tm{};
        EXPECT_TRUE(GetTextMetricsA(dc_, &tm));
        return tm;
    }
    std::string Face() {
        char name[64] = {};
        GetTextFaceA(dc_, sizeof(name), name);
        return name;
    }
    // The file the engine actually chose for the selected font. Opening that same path in FreeType
    // is what makes the expected numbers belong to the face being measured.
    std::string File() { return plat::gdi::RealizeFontForDC(dc_)->FilePath(); }

    TempRoot root_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    // Null until the first Select(), which is also how Select(nullptr) knows that there is nothing
    // to restore.
    HGDIOBJ oldFont_ = nullptr;
    HFONT font_ = nullptr;
};

// ---- the face mapping -----------------------------------------------------------------------

TEST_F(FontTest, FaceMappingTable) {
    struct Case {
        const char* asked;
        int weight;
        const char* family;  // installed family chosen
        const char* face;    // what GetTextFace answers
        bool boldFile;
    } cases[] = {
            {"Arial", FW_NORMAL, "Liberation Sans", "Arial", false},
            {"arial", FW_BOLD, "Liberation Sans", "Arial", true},
            {"MS Sans Serif", FW_NORMAL, "Liberation Sans", "MS Sans Serif", false},
            {"MS SHELL DLG", FW_NORMAL, "Liberation Sans", "MS Sans Serif", false},
            {"Courier", FW_NORMAL, "Liberation Mono", "Courier", false},
            {"Courier New", FW_BOLD, "Liberation Mono", "Courier New", true},
            {"Times New Roman", FW_NORMAL, "Liberation Serif", "Times New Roman", false},
            {"System", FW_NORMAL, "DejaVu Sans", "System", true},
            {"Arial Black", FW_NORMAL, "DejaVu Sans", "Arial Black", true},
            {"Liberation Serif", FW_NORMAL, "Liberation Serif", "Liberation Serif", false},
            {"dejavu sans mono", FW_NORMAL, "DejaVu Sans Mono", "DejaVu Sans Mono", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Use(c.asked, -12, c.weight);
        // The same request is also put to the resolver directly, because the DC's answers show the
        // reported name and weight but not which installed family was taken.
        LOGFONTW w{};
        w.lfHeight = -12;
        w.lfWeight = c.weight;
        std::u16string name = plat::AnsiToWide(c.asked);
        // Copies no terminator; the zero-initialised structure supplies it, as all the names in
        // the table are shorter than the array.
        std::copy(name.begin(), name.end(), w.lfFaceName);
        plat::gdi::FaceChoice choice = plat::gdi::ResolveFace(w);
        EXPECT_EQ(choice.family, c.family);
        EXPECT_EQ(choice.bold, c.boldFile);
        // Whenever bold is expected it must come from a real bold file, not from thickening a
        // regular one.
        EXPECT_FALSE(choice.synthBold);
        EXPECT_EQ(Face(), c.face);
        // The reported weight follows the file and not the request: "System" is asked for at
        // FW_NORMAL and still reports bold.
        EXPECT_EQ(Metrics().tmWeight >= FW_BOLD, c.boldFile);
    }
}

TEST_F(FontTest, UnknownFaceTakesBestMatchAndSaysSo) {
    Use("No Such Face Anywhere", -12);
    EXPECT_NE(Face(), "No Such Face Anywhere");
    EXPECT_FALSE(Face().empty());
    // A fixed pitch asked of an unknown face gives a fixed-pitch face (TMPF_FIXED_PITCH clear).
    Use("Fixedsys", 14, FW_MEDIUM, ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
    EXPECT_EQ(Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    // The high four bits hold the family, apart from the pitch flags in the low bits.
    EXPECT_EQ(Metrics().tmPitchAndFamily & 0xF0, FF_MODERN);
}

TEST_F(FontTest, VerticalFaceNameKeepsItsSign) {
    LOGFONTA lf{};
    lf.lfHeight = -2048;
    // Angles are in tenths of a degree, so 2700 is 270 degrees.
    lf.lfEscapement = lf.lfOrientation = 2700;
    lf.lfCharSet = DEFAULT_CHARSET;
    strcpy(lf.lfFaceName, "@Arial");
    Select(CreateFontIndirectA(&lf));
    EXPECT_EQ(Face(), "@Arial");
    // The "@" stays in the reported name but does not affect the search for a file: it is the
    // ordinary Arial substitute.
    EXPECT_NE(File().find("LiberationSans-Regular"), std::string::npos);
}

TEST_F(FontTest, SyntheticBoldWhenTheFamilyHasNone) {
    Use("DejaVu Math TeX Gyre", -16);
    int regular = 0;
    GetCharWidth32A(dc_, 'a', 'a', &regular);
    Use("DejaVu Math TeX Gyre", -16, FW_BOLD);
    int bold = 0;
    GetCharWidth32A(dc_, 'a', 'a', &bold);
    // Thickening a regular face makes each advance one pixel wider, so a width of 9 would become
    // 10.
    EXPECT_EQ(bold, regular + 1);
    EXPECT_EQ(Metrics().tmWeight, FW_BOLD);
}

// ---- heights and metrics --------------------------------------------------------------------

TEST_F(FontTest, HeightRulesFollowTheFontFile) {
    struct Case {
        const char* face;
        // The sign picks the rule: positive is the cell height, negative the em height.
        int height;
    } cases[] = {{"Arial", 14},       {"Arial", -14},       {"Arial", 8},
                 {"Arial", -11},      {"Courier New", -10}, {"Courier New", 17},
                 {"Arial Black", 16}, {"Times New Roman", -2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        Use(c.face, c.height);
        auto face = FT().Open(File());
        ASSERT_TRUE(face);
        FaceNumbers n = Numbers(*face);
        TEXTMETRICA tm = Metrics();
        int ppem;
        if (c.height > 0) {
            // The cell is the height asked; the em follows from the face's cell proportions.
            EXPECT_EQ(tm.tmHeight, c.height);
            // With 2048 units per em, ascent 1854 and descent 434, height 14 gives 28672/2288,
            // rounded to an em of 13. The ascent is 25956/2288, rounded to 11, which leaves 3 for
            // the descent.
            ppem = RoundDiv(static_cast<long>(c.height) * n.upem, n.winAscent + n.winDescent);
            EXPECT_EQ(tm.tmAscent, RoundDiv(static_cast<long>(c.height) * n.winAscent,
                                            n.winAscent + n.winDescent));
        } else {
            // Here the em is given and the cell follows, ascent and descent rounded separately.
            // With the same 2048, 1854 and 434, height -14 gives 13 and 3, so the cell is 16
            // pixels.
            ppem = -c.height;
            EXPECT_EQ(tm.tmAscent, RoundDiv(static_cast<long>(n.winAscent) * ppem, n.upem));
            EXPECT_EQ(tm.tmDescent, RoundDiv(static_cast<long>(n.winDescent) * ppem, n.upem));
        }
        EXPECT_EQ(plat::gdi::RealizeFontForDC(dc_)->EmPixels(), ppem);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // Internal leading is the part of the cell beyond the em; 16 pixels of cell over an em of
        // 14 leave 2.
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - ppem);
        EXPECT_GE(tm.tmExternalLeading, 0);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
        EXPECT_EQ(tm.tmOverhang, 0);
    }
}

TEST_F(FontTest, FormerBitmapFacesComeInTheirOldCellSizes) {
    struct Case {
        const char* face;
        int height;
        // The expected tmHeight. The former bitmap names snap to set sizes whatever is asked: "MS
        // Sans Serif" at 17 gives 16, and at 40 gives 37. "Courier New" is the contrast, a
        // scalable face that gives the 18 asked for.
        int cell;
    } cases[] = {{"MS Sans Serif", 8, 13},  {"MS Sans Serif", 10, 13}, {"MS Sans Serif", 16, 16},
                 {"MS Sans Serif", 17, 16}, {"MS Sans Serif", -11, 13}, {"MS Sans Serif", 40, 37},
                 {"Courier", -10, 13},      {"Courier", -9, 13},       {"Courier", 18, 16},
                 {"Courier", 30, 20},       {"System", 10, 16},        {"System", 16, 16},
                 {"system", 24, 16},        {"Courier New", 18, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        Use(c.face, c.height);
        EXPECT_EQ(Metrics().tmHeight, c.cell);
    }
}

TEST_F(FontTest, PitchBitsAndFixedWidths) {
    Use("Courier", -10, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
    TEXTMETRICA tm = Metrics();
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // cleared: fixed pitch
    // One entry per character from 32 to 127 inclusive, so 96.
    int widths[96];
    ASSERT_TRUE(GetCharWidth32A(dc_, 32, 127, widths));
    for (int w : widths) EXPECT_EQ(w, tm.tmAveCharWidth);
    Use("Arial", 14);
    tm = Metrics();
    // The flag's name reads backwards: a set bit means variable pitch.
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
}

// ---- measuring the editor's fonts -----------------------------------------------------------

TEST_F(FontTest, TimecodeMeasuresAsTheFontFileSays) {
    // Ten characters: seven zeros, two colons and one period. The cross-check of single widths
    // further down relies on these counts.
    const char* text = "0:00:00.00";
    struct Case {
        const char* face;
        int height;
        BYTE pitch;
    } cases[] = {{"Courier", -10, FIXED_PITCH | FF_MODERN},
                 {"Courier", -9, FIXED_PITCH | FF_MODERN},
                 {"Courier New", 17, FIXED_PITCH | FF_MODERN},
                 {"MS Sans Serif", 8, DEFAULT_PITCH},
                 {"MS Sans Serif", 10, DEFAULT_PITCH},
                 {"Arial", 14, DEFAULT_PITCH},
                 {"Arial", 16, DEFAULT_PITCH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        Use(c.face, c.height, FW_NORMAL, ANSI_CHARSET, c.pitch);
        auto face = FT().Open(File());
        ASSERT_TRUE(face);
        int ppem = plat::gdi::RealizeFontForDC(dc_)->EmPixels();
        // The reference face is set to the em the engine settled on, so this compares widths
        // alone; how the em follows from the height is checked in HeightRulesFollowTheFontFile.
        face->SetPixels(ppem, ppem);
        long expected = 0;
        for (const char* p = text; *p; ++p)
            expected += face->HintedAdvance(static_cast<unsigned char>(*p));

        // The second pass must repeat the first one's answer, so measuring may not change what a
        // later measurement returns.
        for (int run = 0; run < 2; ++run) {
            RECT r{0, 0, 0, 0};
            // DT_CALCRECT draws nothing: it writes the needed size into r and returns the text
            // height, which for one line is the cell height.
            int height = DrawTextA(dc_, text, -1, &r, DT_CALCRECT);
            EXPECT_EQ(r.right - r.left, expected);
            EXPECT_EQ(r.bottom - r.top, Metrics().tmHeight);
            EXPECT_EQ(height, Metrics().tmHeight);
        }
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(dc_, text, 10, &size));
        EXPECT_EQ(size.cx, expected);
        int widths[3];
        GetCharWidth32A(dc_, '.', '0', widths);  // '.', '/', '0'
        int colon;
        GetCharWidth32A(dc_, ':', ':', &colon);
        // The string's width has to be the plain sum of its characters' widths, with no kerning or
        // rounding added between them.
        EXPECT_EQ(7 * widths[2] + 2 * colon + widths[0], expected);
    }
    // The large-font test of the editor: its 10-pixel fixed font stays within 82 pixels here.
    Use("Courier", -10, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
    RECT r{0, 0, 0, 0};
    DrawTextA(dc_, text, -1, &r, DT_CALCRECT);
    EXPECT_LE(r.right - r.left, 82);
}

TEST_F(FontTest, ExtentsFitsAndPartialExtents) {
    Use("Arial", 16);
    const char* text = "Hello, world";
    int dx[12];
    int fit = -1;
    SIZE size{};
    // The limit of 40 pixels affects just the fit count. All 12 partial widths and the size of the
    // whole string are expected regardless.
    ASSERT_TRUE(GetTextExtentExPointA(dc_, text, 12, 40, &fit, dx, &size));
    int widths[256];
    GetCharWidth32A(dc_, 0, 255, widths);
    int sum = 0, expectFit = 0;
    for (int i = 0; i < 12; ++i) {
        sum += widths[static_cast<unsigned char>(text[i])];
        EXPECT_EQ(dx[i], sum);
        // The sums grow from left to right, so the last index that passes gives the number of
        // characters that fit.
        if (sum <= 40) expectFit = i + 1;
    }
    EXPECT_EQ(size.cx, sum);
    EXPECT_EQ(fit, expectFit);
    // This and the next check make sure that the limit falls inside the string; a fit of 0 or 12
    // would show little about the cut.
    EXPECT_GT(fit, 0);
    EXPECT_LT(fit, 12);
    // Character extra is added after every character; ABC widths add up to the advances.
    SetTextCharacterExtra(dc_, 2);
    SIZE wider{};
    GetTextExtentPoint32A(dc_, text, 12, &wider);
    // Two extra pixels for each of 12 characters make 24, the last character included.
    EXPECT_EQ(wider.cx, sum + 24);
    // The extra is a setting of the DC, so it has to go back to zero before the next widths are
    // measured.
    SetTextCharacterExtra(dc_, 0);
    ABC abc[26];
    ASSERT_TRUE(GetCharABCWidthsA(dc_, 'a', 'z', abc));
    // The A and C spacings can be negative while B is unsigned, hence the cast before adding.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, widths['a' + i]);
    // Justification spreads extra pixels over the break characters.
    SetTextJustification(dc_, 7, 1);
    SIZE justified{};
    GetTextExtentPoint32A(dc_, text, 12, &justified);
    // The string has one space, so that single break takes all 7 pixels.
    EXPECT_EQ(justified.cx, sum + 7);
    SetTextJustification(dc_, 0, 0);
}

// ---- glyph outlines -------------------------------------------------------------------------

struct Record {
    // One run of points of a native outline: lines, quadratic curves or cubic curves. The
    // coordinates stay in raw 16.16 form, so 1 pixel is 65536.
    int type;
    std::vector<std::pair<int32_t, int32_t>> points;
};
struct Polygon {
    // The contour's first point, from which the first record continues. The contour closes by
    // itself from its last point back to here.
    std::pair<int32_t, int32_t> start;
    std::vector<Record> records;
};

// Unpacks a GGO_NATIVE or GGO_BEZIER buffer and checks its structure on the way: headers, records
// and total length have to fit together exactly. An empty buffer gives no polygons.
std::vector<Polygon> ParseNative(const std::vector<uint8_t>& buf) {
    std::vector<Polygon> out;
    size_t at = 0;
    // Reads a FIXED as one 32-bit integer, fraction in the low half and whole part in the high
    // half. The memcpy avoids any demand on the alignment of the byte buffer.
    auto fixed = [&](size_t p) {
        int32_t v;
        std::memcpy(&v, &buf[p], 4);
        return v;
    };
    while (at + sizeof(TTPOLYGONHEADER) <= buf.size()) {
        TTPOLYGONHEADER h;
        std::memcpy(&h, &buf[at], sizeof(h));
        EXPECT_EQ(h.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
        Polygon poly;
        // The start point follows the header's two 4-byte fields, the length and the type, so x is
        // at byte 8 and y at byte 12.
        poly.start = {fixed(at + 8), fixed(at + 12)};
        size_t p = at + sizeof(TTPOLYGONHEADER);
        // cb counts the header too, so the records run from behind the header up to at + cb.
        while (p < at + h.cb) {
            WORD type, count;
            std::memcpy(&type, &buf[p], 2);
            std::memcpy(&count, &buf[p + 2], 2);
            Record r{type, {}};
            for (WORD i = 0; i < count; ++i)
                r.points.push_back({fixed(p + 4 + i * 8), fixed(p + 8 + i * 8)});
            poly.records.push_back(r);
            // A record is two 16-bit words followed by 8 bytes per point: three points take 4 + 24
            // = 28 bytes.
            p += 4 + count * 8;
        }
        EXPECT_EQ(p, at + h.cb);
        out.push_back(poly);
        at += h.cb;
    }
    EXPECT_EQ(at, buf.size());
    return out;
}

TEST_F(FontTest, NativeOutlineOfStraightGlyphsIsTheFontsPoints) {
    Use("Arial", -2048, FW_NORMAL, DEFAULT_CHARSET);
    auto face = FT().Open(File());
    ASSERT_TRUE(face);
    ASSERT_EQ(Numbers(*face).upem, 2048);  // one pixel per font unit at this size
    // Each FIXED is written fraction first, so {0, 1} is 1.0 and the matrix leaves the points as
    // they are.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    for (char ch : {'I', 'L'}) {
        SCOPED_TRACE(ch);
        auto glyph = SimpleGlyph(*face, face->Glyph(ch));
        ASSERT_EQ(glyph.size(), 1u);
        for (const GlyfPoint& p : glyph[0]) ASSERT_TRUE(p.on);  // straight edges only

        GLYPHMETRICS gm{};
        // A null buffer of size 0 asks for the number of bytes needed; the outline is fetched in a
        // second call.
        DWORD size = GetGlyphOutlineA(dc_, ch, GGO_NATIVE, &gm, 0, nullptr, &identity);
        ASSERT_NE(size, GDI_ERROR);
        ASSERT_GT(size, 0u);
        std::vector<uint8_t> buf(size);
        ASSERT_EQ(GetGlyphOutlineA(dc_, ch, GGO_NATIVE, &gm, size, buf.data(), &identity), size);
        auto polys = ParseNative(buf);
        ASSERT_EQ(polys.size(), 1u);
        // The start is the first point; one line record holds the others, in the font's order.
        const auto& pts = glyph[0];
        // One font unit is one pixel here, so shifting by 16 turns the file's number into 16.16: x
        // = 191 becomes 12517376.
        EXPECT_EQ(polys[0].start, std::make_pair(pts[0].x << 16, pts[0].y << 16));
        ASSERT_EQ(polys[0].records.size(), 1u);
        EXPECT_EQ(polys[0].records[0].type, TT_PRIM_LINE);
        // The edge back to the start is implied, so a contour of four points lists three.
        ASSERT_EQ(polys[0].records[0].points.size(), pts.size() - 1);
        for (size_t i = 1; i < pts.size(); ++i)
            EXPECT_EQ(polys[0].records[0].points[i - 1],
                      std::make_pair(pts[i].x << 16, pts[i].y << 16));

        int advance = 0;
        GetCharWidth32A(dc_, ch, ch, &advance);
        EXPECT_EQ(gm.gmCellIncX, advance);
        EXPECT_EQ(gm.gmCellIncY, 0);
        // The glyph origin is the top left corner of the black box: the smallest x and, with y
        // pointing up, the largest y.
        int xmin = INT32_MAX, ymax = INT32_MIN;
        for (const GlyfPoint& p : pts) xmin = std::min(xmin, p.x), ymax = std::max(ymax, p.y);
        EXPECT_EQ(gm.gmptGlyphOrigin.x, xmin);
        EXPECT_EQ(gm.gmptGlyphOrigin.y, ymax);

        // Too small a buffer fails; the transform scales the points.
        std::vector<uint8_t> small(size - 1);
        EXPECT_EQ(GetGlyphOutlineA(dc_, ch, GGO_NATIVE, &gm, size - 1, small.data(), &identity),
                  GDI_ERROR);
        const MAT2 twice{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
        // The size stays the same because the matrix changes coordinates and not the number of
        // points.
        ASSERT_EQ(GetGlyphOutlineA(dc_, ch, GGO_NATIVE, &gm, size, buf.data(), &twice), size);
        // Doubling adds one bit to the shift of 16, hence 17.
        EXPECT_EQ(ParseNative(buf)[0].start, std::make_pair(pts[0].x << 17, pts[0].y << 17));
    }
    // Without a matrix the call fails, even when just the size is asked for.
    EXPECT_EQ(GetGlyphOutlineA(dc_, 'I', GGO_NATIVE, nullptr, 0, nullptr, nullptr), GDI_ERROR);
    // A space has no outline.
    GLYPHMETRICS gm{};
    // Zero is a valid answer here and differs from GDI_ERROR. The black box is still reported as
    // one pixel wide.
    EXPECT_EQ(GetGlyphOutlineA(dc_, ' ', GGO_NATIVE, &gm, 0, nullptr, &identity), 0u);
    EXPECT_EQ(gm.gmBlackBoxX, 1u);
}

TEST_F(FontTest, QuadraticRecordsEndOnTheCurve) {
    Use("Arial", -2048);
    auto face = FT().Open(File());
    ASSERT_TRUE(face);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // Fetches a complete native outline in two calls, the first for the size and the second for
    // the data, so that whole buffers can be compared.
    auto native = [&](char ch) {
        std::vector<uint8_t> bytes(GetGlyphOutlineA(dc_, ch, GGO_NATIVE, nullptr, 0, nullptr, &identity));
        GetGlyphOutlineA(dc_, ch, GGO_NATIVE, nullptr, static_cast<DWORD>(bytes.size()), bytes.data(), &identity);
        return bytes;
    };
    // Taken before any other glyph or format is asked for, as the reference for the comparison at
    // the end.
    const std::vector<uint8_t> firstO = native('O');
    for (char ch : {'O', 'S', 'a', 'e'}) {
        SCOPED_TRACE(ch);
        auto glyph = SimpleGlyph(*face, face->Glyph(ch));
        std::set<std::pair<int32_t, int32_t>> on, off;
        // Counted separately because the set would merge two off-curve points with the same
        // coordinates.
        size_t offCount = 0;
        for (const auto& c : glyph)
            for (const GlyfPoint& p : c) {
                (p.on ? on : off).insert({p.x << 16, p.y << 16});
                offCount += !p.on;
            }
        DWORD size = GetGlyphOutlineA(dc_, ch, GGO_NATIVE, nullptr, 0, nullptr, &identity);
        std::vector<uint8_t> buf(size);
        GetGlyphOutlineA(dc_, ch, GGO_NATIVE, nullptr, size, buf.data(), &identity);
        auto polys = ParseNative(buf);
        EXPECT_EQ(polys.size(), glyph.size());
        size_t controls = 0;
        for (const Polygon& poly : polys) {
            for (const Record& r : poly.records) {
                if (r.type == TT_PRIM_LINE) {
                    for (auto& p : r.points) EXPECT_TRUE(on.count(p));
                } else {
                    ASSERT_EQ(r.type, TT_PRIM_QSPLINE);
                    ASSERT_GE(r.points.size(), 2u);
                    // Controls are the off-curve points, the last point lies on the curve.
                    for (size_t i = 0; i + 1 < r.points.size(); ++i)
                        EXPECT_TRUE(off.count(r.points[i]));
                    // A curve record has to end on a point that the font marks as on the curve, or
                    // on the start point when the curve closes the contour.
                    EXPECT_TRUE(on.count(r.points.back()) || r.points.back() == poly.start);
                    // In a record the last point is the end and the others are controls, so three
                    // points add two.
                    controls += r.points.size() - 1;
                }
            }
        }
        // Together with the membership checks above, this shows that no control point is dropped
        // or repeated.
        EXPECT_EQ(controls, offCount);
        // The cubic form has only cubic and line records, three points per cubic segment.
        size = GetGlyphOutlineA(dc_, ch, GGO_BEZIER, nullptr, 0, nullptr, &identity);
        buf.assign(size, 0);
        GetGlyphOutlineA(dc_, ch, GGO_BEZIER, nullptr, size, buf.data(), &identity);
        for (const Polygon& poly : ParseNative(buf))
            for (const Record& r : poly.records) {
                EXPECT_TRUE(r.type == TT_PRIM_LINE || r.type == TT_PRIM_CSPLINE);
                if (r.type == TT_PRIM_CSPLINE) {
                    // Each cubic segment has two controls and an end point, so two segments take
                    // six points.
                    EXPECT_EQ(r.points.size() % 3, 0u);
                }
            }
    }
    // Outlines of other shapes and the cubic form in between leave nothing behind.
    EXPECT_EQ(native('O'), firstO);
}

TEST_F(FontTest, GlyphBitmapsAndMetrics) {
    Use("Arial", -20);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    DWORD size = GetGlyphOutlineA(dc_, 'H', GGO_BITMAP, &gm, 0, nullptr, &identity);
    ASSERT_NE(size, GDI_ERROR);
    // Monochrome rows are padded to 32 bits: a box 14 pixels wide uses 4 bytes a row, one 33 wide
    // uses 8.
    EXPECT_EQ(size, ((gm.gmBlackBoxX + 31) / 32) * 4 * gm.gmBlackBoxY);
    std::vector<uint8_t> mono(size);
    ASSERT_EQ(GetGlyphOutlineA(dc_, 'H', GGO_BITMAP, &gm, size, mono.data(), &identity), size);
    // The left stem of the H: the first column is inked from top to bottom.
    int stride = ((gm.gmBlackBoxX + 31) / 32) * 4;
    // The leftmost pixel is the highest bit of a row's first byte, hence the mask 0x80.
    for (UINT y = 0; y < gm.gmBlackBoxY; ++y) EXPECT_TRUE(mono[y * stride] & 0x80) << y;
    ABC abc;
    GetCharABCWidthsA(dc_, 'H', 'H', &abc);
    // The two calls have to agree: the A spacing is the distance from the pen to the ink, and B is
    // the width of the ink.
    EXPECT_EQ(gm.gmptGlyphOrigin.x, abc.abcA);
    EXPECT_EQ(gm.gmBlackBoxX, abc.abcB);

    DWORD graySize = GetGlyphOutlineA(dc_, 'H', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
    std::vector<uint8_t> gray(graySize);
    ASSERT_EQ(GetGlyphOutlineA(dc_, 'H', GGO_GRAY8_BITMAP, &gm, graySize, gray.data(), &identity),
              graySize);
    // Gray rows use one byte per pixel padded to a multiple of 4: a width of 14 gives (14 + 3) &
    // ~3 = 16 bytes.
    EXPECT_EQ(graySize, ((gm.gmBlackBoxX + 3) & ~3u) * gm.gmBlackBoxY);
    // GGO_GRAY8_BITMAP has 65 levels, so a fully covered pixel is 64 and not 255.
    EXPECT_EQ(*std::max_element(gray.begin(), gray.end()), 64);
    // Glyph indices are taken as they are.
    int index = static_cast<int>(plat::gdi::RealizeFontForDC(dc_)->GlyphIndex('H'));
    GLYPHMETRICS byIndex{};
    GetGlyphOutlineW(dc_, index, GGO_METRICS | GGO_GLYPH_INDEX, &byIndex, 0, nullptr, &identity);
    // At this point gm holds the metrics from the last gray bitmap call, so the glyph reached by
    // index is compared with the same H reached by character.
    EXPECT_EQ(byIndex.gmCellIncX, gm.gmCellIncX);
    EXPECT_EQ(byIndex.gmBlackBoxX, gm.gmBlackBoxX);
}

// ---- kerning --------------------------------------------------------------------------------

TEST_F(FontTest, KerningPairsComeFromTheKernTable) {
    // At -2048 the em has as many pixels as a 2048-unit font has units, so the kerning comes out
    // unscaled; at -20 it has to be scaled and rounded.
    for (int height : {-2048, -20}) {
        SCOPED_TRACE(height);
        Use("Arial", height, FW_NORMAL, DEFAULT_CHARSET);
        auto face = FT().Open(File());
        ASSERT_TRUE(face);
        long units = face->Kerning('A', 'V');
        // A pair without kerning would make the later comparison meaningless, so the font must
        // have this one.
        ASSERT_NE(units, 0);
        // With 2048 units per em, -152 units at height -20 are -3040/2048, which rounds to -1.
        long expected = RoundDiv(units * -height, Numbers(*face).upem);

        // A null buffer returns the number of pairs, which then sizes the vector.
        DWORD n = GetKerningPairsW(dc_, 0, nullptr);
        ASSERT_GT(n, 0u);
        std::vector<KERNINGPAIR> pairs(n);
        ASSERT_EQ(GetKerningPairsW(dc_, n, pairs.data()), n);
        bool found = false;
        for (const KERNINGPAIR& p : pairs)
            if (p.wFirst == 'A' && p.wSecond == 'V') {
                found = true;
                EXPECT_EQ(p.iKernAmount, expected);
            }
        EXPECT_TRUE(found);
        // The narrow form names the pair by its ANSI codes; a short buffer takes what fits.
        DWORD na = GetKerningPairsA(dc_, 0, nullptr);
        std::vector<KERNINGPAIR> narrow(na);
        GetKerningPairsA(dc_, na, narrow.data());
        found = false;
        for (const KERNINGPAIR& p : narrow)
            found |= p.wFirst == 'A' && p.wSecond == 'V' && p.iKernAmount == expected;
        EXPECT_TRUE(found);
        KERNINGPAIR two[2];
        // The return value is the number of pairs written, not the number available.
        EXPECT_EQ(GetKerningPairsW(dc_, 2, two), 2u);
    }
}

// ---- character sets -------------------------------------------------------------------------

TEST_F(FontTest, HebrewCharsetGoesThroughCodePage1255) {
    Use("Arial", -20, FW_NORMAL, HEBREW_CHARSET);
    EXPECT_EQ(GetTextCharset(dc_), HEBREW_CHARSET);
    EXPECT_EQ(Metrics().tmCharSet, HEBREW_CHARSET);
    // 0xE0 is alef in 1255 (and a-grave in 1252).
    int narrow = 0, alef = 0, agrave = 0;
    // The narrow call turns the byte into a character through the font's charset, while the wide
    // calls below name the character directly.
    ASSERT_TRUE(GetCharWidth32A(dc_, 0xE0, 0xE0, &narrow));
    ASSERT_TRUE(GetCharWidth32W(dc_, 0x05D0, 0x05D0, &alef));
    GetCharWidth32W(dc_, 0x00E0, 0x00E0, &agrave);
    EXPECT_EQ(narrow, alef);
    // If the two letters had the same width, comparing widths could not tell which code page was
    // used.
    ASSERT_NE(alef, agrave);
    SIZE a{}, w{};
    // The bytes are alef, bet and gimel in 1255, the same three letters that the wide call spells
    // in Unicode.
    GetTextExtentPoint32A(dc_, "\xE0\xE1\xE2", 3, &a);
    GetTextExtentPoint32W(dc_, u"\u05D0\u05D1\u05D2", 3, &w);
    EXPECT_EQ(a.cx, w.cx);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS ga{}, gw{};
    // The character code given to the outline function goes through the same translation, so both
    // calls must describe one glyph.
    GetGlyphOutlineA(dc_, 0xE0, GGO_METRICS, &ga, 0, nullptr, &identity);
    GetGlyphOutlineW(dc_, 0x05D0, GGO_METRICS, &gw, 0, nullptr, &identity);
    EXPECT_EQ(ga.gmBlackBoxX, gw.gmBlackBoxX);
    EXPECT_EQ(ga.gmptGlyphOrigin.x, gw.gmptGlyphOrigin.x);

    // DEFAULT_CHARSET follows the ANSI code page.
    plat::SetAnsiCodePage(1255);
    // A new font is created after each change of the code page, as the charset is part of what the
    // font was asked for.
    Use("Arial", -20, FW_NORMAL, DEFAULT_CHARSET);
    EXPECT_EQ(GetTextCharset(dc_), HEBREW_CHARSET);
    GetCharWidth32A(dc_, 0xE0, 0xE0, &narrow);
    EXPECT_EQ(narrow, alef);
    // The setting reaches beyond this fixture, so it has to be undone. The checks since it was
    // changed are all EXPECTs, which do not leave the test early, so this line is reached.
    plat::ResetAnsiCodePage();
    Use("Arial", -20, FW_NORMAL, DEFAULT_CHARSET);
    EXPECT_EQ(GetTextCharset(dc_), ANSI_CHARSET);
    GetCharWidth32A(dc_, 0xE0, 0xE0, &narrow);
    // The same byte now measures as a-grave, which shows that the reset took effect.
    EXPECT_EQ(narrow, agrave);
}

// ---- font objects, stock and system fonts ---------------------------------------------------

TEST_F(FontTest, StockFonts) {
    struct Case {
        int stock;
        const char* face;
        int height;
        int weight;
        bool fixed;
    } cases[] = {
            {SYSTEM_FONT, "System", 16, FW_BOLD, false},
            {DEVICE_DEFAULT_FONT, "System", 16, FW_BOLD, false},
            {DEFAULT_GUI_FONT, "MS Sans Serif", -11, FW_NORMAL, false},
            {ANSI_VAR_FONT, "MS Sans Serif", -11, FW_NORMAL, false},
            {ANSI_FIXED_FONT, "Courier", -13, FW_NORMAL, true},
            {SYSTEM_FIXED_FONT, "Courier", -13, FW_NORMAL, true},
            {OEM_FIXED_FONT, "Courier", -13, FW_NORMAL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        HGDIOBJ font = GetStockObject(c.stock);
        ASSERT_NE(font, nullptr);
        LOGFONTA lf{};
        // GetObjectA returns the number of bytes written, so a full LOGFONTA means success.
        ASSERT_EQ(GetObjectA(font, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        // Selected directly and not through Select(), which would take ownership of a stock object
        // and delete it later.
        HGDIOBJ old = SelectObject(dc_, font);
        EXPECT_EQ(Face(), c.face);
        EXPECT_EQ((Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixed);
        // A positive height is the cell itself and can be compared directly. For the negative ones
        // the cell also includes the internal leading.
        if (c.height > 0) {
            EXPECT_EQ(Metrics().tmHeight, c.height);
        }
        SelectObject(dc_, old);
        EXPECT_TRUE(DeleteObject(font));  // ignored for stock objects
        // The stock font must still be readable after the DeleteObject call.
        LOGFONTA again{};
        EXPECT_EQ(GetObjectA(GetStockObject(c.stock), sizeof(again), &again),
                  static_cast<int>(sizeof(again)));
    }
    EXPECT_EQ(GetTextCharset(dc_), ANSI_CHARSET);  // a fresh DC has the system font
}

TEST_F(FontTest, LogFontRoundTripAndSystemFonts) {
    LOGFONTA lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = HEBREW_CHARSET;
    strcpy(lf.lfFaceName, "Times New Roman");
    HFONT font = CreateFontIndirectA(&lf);
    LOGFONTA back{};
    ASSERT_EQ(GetObjectA(font, sizeof(back), &back), static_cast<int>(sizeof(back)));
    // The bytes behind the name's terminator are compared as well. They match because lf starts
    // out all zero.
    EXPECT_EQ(std::memcmp(&lf, &back, sizeof(lf)), 0);
    // A null buffer asks for the size that the structure needs.
    EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
    DeleteObject(font);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);

    // The caption font fits a 19-pixel caption bar; the others are the GUI font.
    LOGFONTA caption = plat::gdi::SystemLogFontA(plat::gdi::SystemFontKind::Caption);
    EXPECT_STREQ(caption.lfFaceName, "System");
    EXPECT_EQ(caption.lfWeight, FW_BOLD);
    // Select() takes over the font, so it is deleted with the fixture and not here.
    Select(CreateFontIndirectA(&caption));
    EXPECT_LE(Metrics().tmHeight, 18);
    LOGFONTA menu = plat::gdi::SystemLogFontA(plat::gdi::SystemFontKind::Menu);
    EXPECT_STREQ(menu.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(menu.lfHeight, -11);
}

TEST_F(FontTest, OutlineTextMetricsAtTheEmSquare) {
    Use("Arial", -2048, FW_NORMAL, DEFAULT_CHARSET);
    // More than the structure itself is needed, because the name strings are stored behind it in
    // the same buffer.
    UINT needed = GetOutlineTextMetricsA(dc_, 0, nullptr);
    ASSERT_GT(needed, sizeof(OUTLINETEXTMETRICA));
    std::vector<char> buf(needed);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buf.data());
    ASSERT_EQ(GetOutlineTextMetricsA(dc_, needed, otm), needed);
    auto face = FT().Open(File());
    auto post = face->Table("post");
    EXPECT_EQ(otm->otmEMSquare, 2048u);
    // At an em of 2048 pixels one font unit is one pixel, so the values at bytes 8 and 10 of
    // 'post' can be compared without scaling.
    EXPECT_EQ(otm->otmsUnderscorePosition, S16(post, 8));
    EXPECT_EQ(otm->otmsUnderscoreSize, S16(post, 10));
    EXPECT_EQ(otm->otmTextMetrics.tmHeight, Metrics().tmHeight);
    // The name fields hold byte offsets from the start of the buffer, stored in pointer fields, so
    // they have to be added to the buffer's address.
    EXPECT_STREQ(buf.data() + reinterpret_cast<uintptr_t>(otm->otmpFamilyName), "Arial");
    // The title designer reads with a 212-byte buffer: the fields up to the underscore come.
    std::vector<char> part(212, 0);
    EXPECT_EQ(GetOutlineTextMetricsA(dc_, 212, reinterpret_cast<OUTLINETEXTMETRICA*>(part.data())),
              212u);
    // A short buffer is not an error: the call returns the bytes written, and the first 196 must
    // equal those of the full answer.
    EXPECT_EQ(std::memcmp(part.data(), buf.data(), 196), 0);
}

// ---- enumeration ----------------------------------------------------------------------------

struct Seen {
    // What Collect() gathers. The four vectors grow together, so one index describes one reported
    // font in all of them.
    std::vector<std::string> names;
    std::vector<DWORD> types;
    std::vector<LONG> weights;
    std::vector<BYTE> italics;
    // Zero lets the enumeration run to its end; a positive number ends it after that many fonts.
    int stopAfter = 0;
};

// Runs once for each reported font. param carries the address of the caller's Seen, which has to
// stay alive until the enumeration returns.
int CALLBACK Collect(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM param) {
    auto* seen = reinterpret_cast<Seen*>(param);
    seen->names.push_back(lf->lfFaceName);
    seen->types.push_back(type);
    seen->weights.push_back(lf->lfWeight);
    seen->italics.push_back(lf->lfItalic);
    EXPECT_EQ(tm->tmWeight, lf->lfWeight);
    // Returning 0 ends the enumeration. With stopAfter = 1 the first call already has one name and
    // stops.
    return seen->stopAfter && static_cast<int>(seen->names.size()) >= seen->stopAfter ? 0 : 1;
}

TEST_F(FontTest, EnumeratesFamiliesAndStyles) {
    Seen all;
    // The result is the callback's last return value, so 1 means that the enumeration was not
    // stopped.
    EXPECT_EQ(EnumFontFamiliesA(dc_, nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 1);
    // Looks a family up by its exact name; -1 means it was not reported, which is a valid
    // expectation for an alias.
    auto type = [&](const char* name) -> long {
        for (size_t i = 0; i < all.names.size(); ++i)
            if (all.names[i] == name) return all.types[i];
        return -1;
    };
    EXPECT_EQ(type("Arial"), TRUETYPE_FONTTYPE);
    EXPECT_EQ(type("Times New Roman"), TRUETYPE_FONTTYPE);
    EXPECT_EQ(type("Liberation Sans"), TRUETYPE_FONTTYPE);
    EXPECT_EQ(type("MS Sans Serif"), RASTER_FONTTYPE);  // raster fonts on the platform
    EXPECT_EQ(type("MS Shell Dlg"), -1);                // an alias, not a family
    std::set<std::string> unique(all.names.begin(), all.names.end());
    // Without a family name each family must come up once, not once per style.
    EXPECT_EQ(unique.size(), all.names.size());

    Seen styles;
    EnumFontFamiliesA(dc_, "arial", Collect, reinterpret_cast<LPARAM>(&styles));
    // An ASSERT, because the loop below indexes four entries. Naming a family lists its styles,
    // and the lower-case name has to match too.
    ASSERT_EQ(styles.names.size(), 4u);
    bool bold = false, italic = false, regular = false;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(styles.names[i], "Arial");
        bold |= styles.weights[i] >= FW_BOLD;
        // Regular needs both a lighter weight and no italic, while a bold italic style alone would
        // satisfy the other two flags.
        regular |= styles.weights[i] < FW_BOLD && !styles.italics[i];
        italic |= styles.italics[i] != 0;
    }
    EXPECT_TRUE(bold && italic && regular);

    Seen stopped;
    stopped.stopAfter = 1;
    // The callback's 0 comes back as the result, which is how a caller can tell that the
    // enumeration was stopped.
    EXPECT_EQ(EnumFontFamiliesA(dc_, "Arial", Collect, reinterpret_cast<LPARAM>(&stopped)), 0);
    EXPECT_EQ(stopped.names.size(), 1u);

    // By character set: Hebrew families only.
    LOGFONTA want{};
    want.lfCharSet = HEBREW_CHARSET;
    Seen hebrew;
    EnumFontFamiliesExA(dc_, &want, Collect, reinterpret_cast<LPARAM>(&hebrew), 0);
    EXPECT_FALSE(hebrew.names.empty());
    // A smaller count than the full list shows that the charset really filtered families out.
    EXPECT_LT(hebrew.names.size(), all.names.size());
}

}  // namespace
