// Fonts: the `font` command's values (grid snapping, rounding, the face's styles), the three
// equality tests, the stored bytes of each schema, the load report of a missing face, cap-height
// sizes and the letter transform.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_DOC.h"
#include "lang/ARCHIVE.h"
#include "lang/KError.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "render/CANVAS.h"
#include "scene/FONT.h"
#include "scene/SCRIPT_MAPPER.h"
#include "scene/FONT_NAME_LIST.h"
#include "scene/TFCHAR.h"

namespace {

// Runs one command line and returns the object it leaves. A failing command is recorded with its
// message and then thrown on, so the test ends there and no caller goes on with a missing object.
// The KPTR is built before the local KVAL goes away.
KPTR<KOBJ> FontEval(const char* text) {
    KVAL result;
    try {
        kval_copy(eval_command_text(text), &result);
    } catch (CException*) {
        ADD_FAILURE() << text << ": " << k_message_buffer();
        throw;
    }
    return KPTR<KOBJ>(result.Object());
}

// The cast gives null when the command yields some other object, so callers check the result
// before using it. The temporary from FontEval holds the object until the new pointer has taken
// it.
KPTR<FONT> MakeFont(const char* text) { return KPTR<FONT>(dynamic_cast<FONT*>(FontEval(text).Get())); }

// The error text of a command that fails, or empty.
std::string FontFailure(const char* text) {
    try {
        KVAL result;
        kval_copy(eval_command_text(text), &result);
    } catch (CException* e) {
        // The framework throws exceptions by pointer, so the handler that ends one must free it.
        // The message is read from the message buffer, not from the exception, and is copied into
        // the returned string.
        e->Delete();
        return k_message_buffer();
    }
    return {};
}

std::vector<BYTE> FontStore(FONT& font, TARSO_DOC* doc = nullptr) {
    MEMFILE file;
    {
        // A null document is allowed and is what most tests pass. The archive has its own block
        // and is closed there, because it buffers its output and the file's length is only right
        // once that has been flushed.
        ARCHIVE ar(doc, &file, CArchive::store);
        font.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetLength());
    // Writing left the position at the end of the file, so it goes back to the start before the
    // bytes are read.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

KPTR<FONT> FontLoad(const std::vector<BYTE>& bytes, TARSO_DOC* doc = nullptr) {
    MEMFILE file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    // Loading fills a default font. If Serialize throws, the exception goes on to the caller and
    // the KPTR releases the half-read font on the way out.
    KPTR<FONT> font(new FONT);
    ARCHIVE ar(doc, &file, CArchive::load);
    font->Serialize(ar);
    ar.Close();
    return font;
}

// Whether loading fails with the framework's exception (which is freed here).
bool LoadFails(const std::vector<BYTE>& bytes) {
    try {
        FontLoad(bytes);
    } catch (CException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// Little-endian bytes of the stored form, written out by hand.
struct Bytes {
    std::vector<BYTE> b;
    // Keeps the low byte only. Each of these writers returns the record itself, so a chain of
    // calls reads in the order of the stored fields.
    Bytes& u8(int v) {
        b.push_back(static_cast<BYTE>(v));
        return *this;
    }
    // Low byte first: u16(2) appends 02 00.
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& i32(int32_t v) {
        // Shifts an unsigned copy so that negative values split cleanly too. For example, i32(70)
        // appends 46 00 00 00.
        for (int i = 0; i < 4; ++i)
            u8((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f64(double v) {
        BYTE raw[8];
        // Copies the double as it lies in memory, which is already little-endian on Windows
        // machines.
        std::memcpy(raw, &v, 8);
        b.insert(b.end(), raw, raw + 8);
        return *this;
    }
    // One length byte, then the characters without a terminator, so an empty string is a single
    // zero byte. This holds for strings shorter than 255 characters; the framework's form for
    // longer ones starts differently.
    Bytes& str(const char* s) {
        u8(static_cast<int>(std::strlen(s)));
        b.insert(b.end(), s, s + std::strlen(s));
        return *this;
    }
};

// Fixes the canvas at 10 units high, since expected sizes depend on it: the default size is 10 / 6
// and the largest size is 20. Canvas and cap-height preference are global, so both are put back
// after each test, even one that stopped at a failed assertion.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        CANVAS& canvas = CANVAS::Current();
        // Must be a copy, since the reference leads to the live canvas that the next line changes.
        saved_ = canvas;
        canvas.Set(10, 4.0 / 3.0);
    }
    void TearDown() override {
        CANVAS::Current() = saved_;
        // Sets the field directly. SetCapSize would also rescale the fonts that exist, as
        // CapHeightPreferenceKeepsLetterHeights shows.
        GetPreference()->m_capSize = 0;
        k_unwind_frames(3);
    }
    CANVAS saved_;
};

TEST_F(Fonts, CommandDefaults) {
    GetPreference()->m_characterList = "ABC";
    KPTR<FONT> f = MakeFont("font");
    // Cleared before the first assertion that can leave the test, so the list does not become the
    // default of fonts in later tests.
    GetPreference()->m_characterList = "";
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_typeface, "Arial");
    // The size is a length: its default of 1 is a sixth of the canvas (10 units here), and 1 on
    // the default canvas of 6.
    EXPECT_DOUBLE_EQ(f->m_size, 1.667);
    // Only fonts made from here on see the new canvas; f keeps its size and is still checked
    // below. On a height of 480 the default size is 480 / 6 = 80.
    CANVAS::Current().Set(6, 4.0 / 3.0);
    EXPECT_NEAR(MakeFont("font")->m_size, 1.0, 1e-3);
    CANVAS::Current().Set(480, 4.0 / 3.0);
    EXPECT_NEAR(MakeFont("font")->m_size, 80.0, 0.05);
    EXPECT_DOUBLE_EQ(f->m_width, 100.0);
    EXPECT_EQ(f->m_filter, 1);
    EXPECT_EQ(f->m_filtertype, 3);
    EXPECT_EQ(f->m_filterscale, 50);
    EXPECT_EQ(f->m_orientation, 1);
    EXPECT_EQ(f->m_xresolution, 1);
    EXPECT_EQ(f->m_charlist, "ABC");
    EXPECT_EQ(f->m_keyboard, current_keyboard_name());
    EXPECT_FALSE(f->m_keyboard.IsEmpty());
    ASSERT_TRUE(f->GetFace());
    EXPECT_FALSE(f->GetFace()->m_isSubstitute);
    // Compares pointers: the font uses the listed typeface itself, not one of its own.
    EXPECT_EQ(f->GetFace(), FindExistingTypeface("Arial", 0, 0));
}

TEST_F(Fonts, SnappingRoundingAndLimits) {
    // Sizes are rounded to thousandths (1.23456 gives 1.235, 0.0004 gives 0). Width, kerning and
    // leading are rounded to hundredths with halves away from zero, so -0.125 gives -0.13. A size
    // of 25 is cut to 20, twice the canvas height. Unlike the default, a size given in the command
    // is not multiplied by a sixth of the canvas.
    struct Case {
        const char* text;
        double size, width, kerning, leading;
    } cases[] = {
        {"font size=1.23456 width=99.996", 1.235, 100.0, 0, 0},
        {"font size=1.2344 kerning=0.125 leading=-0.125", 1.234, 100.0, 0.13, -0.13},
        {"font size=25", 20.0, 100.0, 0, 0},
        {"font size=0.0004", 0.0, 100.0, 0, 0},
        {"font size=1 width=50.004", 1.0, 50.0, 0, 0},
    };
    for (const Case& c : cases) {
        KPTR<FONT> f = MakeFont(c.text);
        ASSERT_TRUE(f) << c.text;
        EXPECT_NEAR(f->m_size, c.size, 1e-12) << c.text;
        EXPECT_DOUBLE_EQ(f->m_width, c.width) << c.text;
        EXPECT_DOUBLE_EQ(f->m_kerning, c.kerning) << c.text;
        EXPECT_DOUBLE_EQ(f->m_leading, c.leading) << c.text;
    }
    // A resolution of 0 is raised to 1 without an error, while a filterscale outside 1 to 250
    // makes the command fail. Here 250 is the largest value accepted.
    KPTR<FONT> zero = MakeFont("font xresolution=0 yresolution=0 filterscale=250");
    EXPECT_EQ(zero->m_xresolution, 1);
    EXPECT_EQ(zero->m_yresolution, 1);
    EXPECT_EQ(zero->m_filterscale, 250);
    for (const char* bad : {"font filterscale=0", "font filterscale=251", "font typeface=\"   \""})
        EXPECT_FALSE(FontFailure(bad).empty()) << bad;
    // A name of blanks alone counts as no name.
    EXPECT_EQ(FontFailure("font typeface=\"  \""), "No file name supplied");
    // Gives the variable an object that is not a transform, so the next command fails on the type
    // of its argument and not on a missing variable.
    FontEval("$notTransform = root");
    EXPECT_EQ(FontFailure("font xform=$notTransform"), "TFORM required");
}

TEST_F(Fonts, TransformOfTheCommandAddsRotationAndSkew) {
    FontEval("$t = xform rz=10 kxy=5 s=3");
    // Rotation adds up to 10 + 5 = 15 and skew to 5 + 1 = 6. The transform's scale of 3 is not
    // taken over: the vertical scale is the size, 2, and the horizontal one is 2 * 50 / 100 = 1.
    KPTR<FONT> f = MakeFont("font xform=$t rotate=5 skew=1 size=2 width=50");
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->m_rotate, 15);
    EXPECT_DOUBLE_EQ(f->m_skew, 6);
    const XFORM_DATA& t = f->GetTransform();
    EXPECT_DOUBLE_EQ(t.rz, 15);
    EXPECT_DOUBLE_EQ(t.kxy, 6);
    EXPECT_DOUBLE_EQ(f->GetYScale(), 2);
    EXPECT_DOUBLE_EQ(f->GetXScale(), 1);
    EXPECT_DOUBLE_EQ(t.sz, 1);
    // An edit gives a fresh stamp, so the transform follows.
    f->SetSize(4);
    EXPECT_DOUBLE_EQ(f->GetYScale(), 4);
    // The horizontal scale is now 4 * 50 / 100 = 2, and the space advance is the face's own space
    // width times that.
    EXPECT_DOUBLE_EQ(f->GetSpaceAdvance(), 2 * f->GetFace()->GetSpaceWidth());
}

TEST_F(Fonts, StylesFollowWhatTheFamilyHas) {
    KPTR<FONT> boldArial = MakeFont("font typeface=\"Arial\" bold=1 italic=1");
    EXPECT_EQ(boldArial->m_bold, 1);
    EXPECT_EQ(boldArial->m_italic, 1);
    // Families of this machine that lack a bold or a regular style, when there are any.
    int checked = 0;
    // Families with both styles prove nothing here, and a substitute would show the styles of
    // another face, so both are passed over.
    for (const CString& name : GetFontNameList().m_names) {
        KPTR<TYPEFACE> face = FindTypeface(name, 0, 0);
        if (!face || face->m_isSubstitute || (face->m_hasBoldStyle && face->m_hasRegularStyle))
            continue;
        // Asks for the weight the family lacks: regular where it has a bold style, bold where it
        // has none. The font must come back with the weight that exists, so a family with bold
        // only gives m_bold 1 although 0 was asked for.
        KPTR<FONT> asked(new FONT(name, 1, 100, 0, 0, 0, 0, 0, 1, 1, 1, "", 0, "", 3, 50,
                                  face->m_hasBoldStyle ? 0 : 1, 0, 0, 0, "", 1));
        EXPECT_EQ(asked->m_bold, face->m_hasBoldStyle ? 1 : 0) << static_cast<const char*>(name);
        ++checked;
    }
    // Without a suitable family the loop has checked nothing, so the test is reported as skipped
    // rather than passed.
    if (!checked)
        GTEST_SKIP() << "every installed family has both bold and regular styles";
}

TEST_F(Fonts, ThreeEqualityTests) {
    // The fonts differ from a in one value each, which shows what each test looks at. EqualValues
    // passes over kerning but compares the typeface name with its case; IsEqual compares kerning
    // as well; Equals also needs equal looks.
    KPTR<FONT> a = MakeFont("font size=2 kerning=3");
    KPTR<FONT> b = MakeFont("font size=2 kerning=3");
    KPTR<FONT> kerned = MakeFont("font size=2 kerning=4");
    KPTR<FONT> cased = MakeFont("font typeface=\"arial\" size=2 kerning=3");
    KPTR<FONT> kernel = MakeFont("font size=2 kerning=3 filtertype=5");
    EXPECT_TRUE(a->EqualValues(b));
    EXPECT_TRUE(a->IsEqual(b));
    // Equal values but no looks: equal, yet not the same key of stored glyphs.
    EXPECT_FALSE(a->Equals(b));
    // A font equals itself even without a look.
    EXPECT_TRUE(a->Equals(a));
    EXPECT_TRUE(a->EqualValues(kerned));
    EXPECT_FALSE(a->IsEqual(kerned));
    EXPECT_FALSE(a->EqualValues(cased));
    EXPECT_FALSE(a->EqualValues(nullptr));
    // The custom filter's kernel is stored, so fonts that differ in it stay apart.
    EXPECT_FALSE(a->IsEqual(kernel));
    // With equal looks the glyph manager's test holds; the copy carries a copy of the look.
    a->m_look = FontEval("xform rz=1").Get();
    // The two looks are separate objects with the same rotation, so the test that follows holds
    // only if looks are compared by value.
    b->m_look = FontEval("xform rz=1").Get();
    EXPECT_TRUE(a->Equals(b));
    EXPECT_TRUE(a->IsSameDiskObject(b));
    KPTR<FONT> copy(static_cast<FONT*>(a->Dup()));
    EXPECT_TRUE(copy->IsEqual(a));
    EXPECT_NE(copy->m_look.Get(), a->m_look.Get());
    EXPECT_TRUE(copy->Equals(a));
    // Only the look changes here, and that alone is enough to part the two fonts.
    b->m_look = FontEval("xform rz=2").Get();
    EXPECT_FALSE(a->Equals(b));
}

TEST_F(Fonts, ActionRecreatesAnEqualFont) {
    // Nearly every argument differs from its default, so a value dropped from the action text
    // would come back as the default and fail IsEqual.
    KPTR<FONT> f = MakeFont(
        "font typeface=\"Liberation Serif\" size=1.5 width=80 kerning=2 leading=3 spacing=digits "
        "ligature=1 filter=custom filtertype=gauss_narrow filterscale=70 charlist=\"xyz\" accent=1 "
        "italic=1 rotate=4 skew=2 keyboard=\"0000040D\" orientation=right_to_left");
    ASSERT_TRUE(f);
    CString text;
    try {
        text = kobj_action_text(f, 0);
    } catch (CException*) {
        ADD_FAILURE() << k_message_buffer();
        throw;
    }
    ASSERT_FALSE(text.IsEmpty());
    KPTR<FONT> again = MakeFont(text);
    ASSERT_TRUE(again) << static_cast<const char*>(text);
    EXPECT_TRUE(again->IsEqual(f)) << static_cast<const char*>(text);
    // The action text may give these as words or numbers, and IsEqual would accept the same wrong
    // number on both sides. So the numbers behind gauss_narrow and right_to_left are checked on
    // their own.
    EXPECT_EQ(again->m_filtertype, 7);
    EXPECT_EQ(again->m_orientation, 2);
}

TEST_F(Fonts, EditTakesTheNewValuesIntoTheSameFont) {
    KPTR<FONT> f = MakeFont("$edited = font size=1 typeface=\"Liberation Serif\" bold=1");
    ASSERT_TRUE(f);
    const double before = f->GetXScale();
    // The edit works on the object behind the variable, which f also holds, so the new values show
    // through f. Arguments left out, here the typeface and bold, keep their values.
    FontEval("edit object=$edited size=3 kerning=7");
    EXPECT_DOUBLE_EQ(f->m_size, 3);
    EXPECT_DOUBLE_EQ(f->m_kerning, 7);
    EXPECT_EQ(f->m_bold, 1);
    EXPECT_EQ(f->m_typeface, "Liberation Serif");
    // The width stays the same, so the horizontal scale grows with the size alone, from 1 to 3.
    EXPECT_DOUBLE_EQ(f->GetXScale(), 3 * before);
    EXPECT_EQ(f->GetFace(), FindExistingTypeface("Liberation Serif", 1, 0));
}

TEST_F(Fonts, StoredBytesOfEachSchema) {
    KPTR<FONT> f = MakeFont(
        "font size=1.5 width=80 kerning=2 leading=3 spacing=monospace ligature=1 filter=soft "
        "filterscale=70 charlist=\"ab\" accent=1 bold=1 rotate=4 skew=2 keyboard=\"00000409\" "
        "xresolution=2 yresolution=3");
    ASSERT_TRUE(f);
    // Set past the command to leave blanks around the name. The bytes expected below hold it
    // without them, so storing trims it.
    f->m_typeface = "  Arial ";
    Bytes expected;
    // Schema, typeface, style file name, rotation, skew and character list.
    expected.u16(2).str("Arial").str("").f64(4).f64(2).str("ab");
    // Size, kerning, leading, the two resolutions and the width.
    expected.f64(1.5).f64(2).f64(3).i32(2).i32(3).f64(80);
    // Accent, bold, italic, the reserved byte, small_cap, spacing, ligature, filter and
    // filtertype, one byte each, then filterscale as four bytes.
    expected.u8(1).u8(1).u8(0).u8(0).u8(0).u8(1).u8(1).u8(2).u8(3).i32(70);
    expected.str("00000409").u8(1);
    EXPECT_EQ(FontStore(*f), expected.b);

    // A face scale makes it schema 3 with the scale last.
    f->m_typeface = "Arial";
    f->m_faceScale = 0.5;
    std::vector<BYTE> three = FontStore(*f);
    EXPECT_EQ(three[0], 3);
    // The scale adds one double and nothing else, so the file grows by exactly 8 bytes.
    ASSERT_EQ(three.size(), expected.b.size() + 8);
    double scale;
    std::memcpy(&scale, three.data() + three.size() - 8, 8);
    EXPECT_EQ(scale, 0.5);
    KPTR<FONT> back = FontLoad(three);
    EXPECT_TRUE(back->IsEqual(f));
    EXPECT_EQ(back->m_faceScale, 0.5);

    // Schema 1 has no keyboard and no orientation; the reserved byte is not read.
    Bytes one;
    one.u16(1).str("Arial").str("").f64(0).f64(0).str("");
    one.f64(1).f64(0).f64(0).i32(1).i32(1).f64(100);
    // The fourth byte is the reserved one. It is given a value other than 0 to show that it has no
    // effect on loading and is written back as 0.
    one.u8(0).u8(0).u8(0).u8(0x5A).u8(0).u8(0).u8(0).u8(1).u8(3).i32(50);
    KPTR<FONT> old = FontLoad(one.b);
    // Fields that schema 1 lacks are filled in: the current keyboard, orientation 1 and no face
    // scale.
    EXPECT_EQ(old->m_keyboard, current_keyboard_name());
    EXPECT_EQ(old->m_orientation, 1);
    EXPECT_EQ(old->m_faceScale, 0);
    old->m_bold = 1;
    old->m_smallCap = 1;
    std::vector<BYTE> rewritten = FontStore(*old);
    // Old fonts are written in the newer form. It is schema 2 and not 3, because the face scale is
    // 0.
    EXPECT_EQ(rewritten[0], 2);
    // Behind the reserved byte: small_cap, spacing, ligature, filter, filtertype, filterscale,
    // keyboard and orientation.
    const size_t reserved = rewritten.size() - 1 - (1 + old->m_keyboard.GetLength()) - 4 - 5 - 1;
    // The position is counted from the end, since the strings in front vary in length. With a
    // keyboard name of 8 characters it is 1 + 9 + 4 + 5 + 1 = 20 bytes before the end.
    EXPECT_EQ(rewritten[reserved], 0);
    EXPECT_EQ(rewritten[reserved + 1], 1);  // small_cap
    EXPECT_EQ(rewritten[reserved - 2], 1);  // bold

    // Schema 4 is not read.
    std::vector<BYTE> newer = expected.b;
    // Changes the low byte of the schema only; everything behind it is still a valid schema 2
    // record.
    newer[0] = 4;
    EXPECT_TRUE(LoadFails(newer));
}

TEST_F(Fonts, OutOfRangeStoredValuesAreBadInput) {
    KPTR<FONT> f = MakeFont("font");
    std::vector<BYTE> good = FontStore(*f);
    // filterscale is the last int32 before the keyboard string and orientation.
    std::vector<BYTE> bad = good;
    const size_t filterscale = bad.size() - 1 - (1 + f->m_keyboard.GetLength()) - 4;
    // The default of 50 fits in the low byte, so clearing that byte makes the whole value 0, just
    // below the allowed range.
    bad[filterscale] = 0;
    EXPECT_TRUE(LoadFails(bad));
    bad = good;
    bad.back() = 9;  // orientation
    EXPECT_TRUE(LoadFails(bad));
    // The unchanged bytes still load, so the two failures above come from the changed values.
    EXPECT_FALSE(LoadFails(good));
}

TEST_F(Fonts, FileArchivesHoldRotationAndSkewInATransform) {
    KPTR<FONT> f = MakeFont("font rotate=30 skew=-7");
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    CString path = CString(folder) + "font_store.bin";
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        ARCHIVE ar(nullptr, &file, CArchive::store);
        f->Serialize(ar);
        ar.Close();
    }
    KPTR<FONT> back(new FONT);
    {
        CFile file(path, CFile::modeRead);
        std::vector<char> raw(static_cast<size_t>(file.GetLength()));
        file.Read(raw.data(), static_cast<UINT>(raw.size()));
        // The archive names the class of an object it stores, so finding the name shows that a
        // transform object was written. In a memory file the two angles are plain doubles instead,
        // as StoredBytesOfEachSchema shows.
        EXPECT_NE(std::string(raw.begin(), raw.end()).find("TFORM"), std::string::npos);
        // Reading the raw bytes moved the position to the end, so the archive would find nothing
        // without this.
        file.SeekToBegin();
        ARCHIVE ar(nullptr, &file, CArchive::load);
        back->Serialize(ar);
        ar.Close();
    }
    DeleteFileA(path);
    EXPECT_DOUBLE_EQ(back->m_rotate, 30);
    EXPECT_DOUBLE_EQ(back->m_skew, -7);
    EXPECT_TRUE(back->IsEqual(f));
}

TEST_F(Fonts, AMissingFaceLoadsAndIsReported) {
    TARSO_DOC doc;
    KPTR<FONT> f = MakeFont("font typeface=\"Gone Face\" size=1 bold=1 italic=1");
    ASSERT_TRUE(f->GetFace());
    EXPECT_TRUE(f->GetFace()->m_isSubstitute);
    std::vector<BYTE> bytes = FontStore(*f);
    // The same missing face is loaded twice into one document, and a font with an installed face
    // once. One entry is expected in the report, so repeats are not added and found faces are not
    // listed.
    KPTR<FONT> a = FontLoad(bytes, &doc);
    KPTR<FONT> b = FontLoad(bytes, &doc);
    KPTR<FONT> plain = FontLoad(FontStore(*MakeFont("font")), &doc);
    ASSERT_TRUE(a->GetFace());
    // The substitute goes by the name that was asked for, so the font does not lose it.
    EXPECT_EQ(a->GetFace()->GetName(), "Gone Face");
    EXPECT_GE(a->DumpText().Find("Typeface: Gone Face   (ARIAL substituted)   Size: 1.000000  "), 0)
        << static_cast<const char*>(a->DumpText());
    ASSERT_EQ(doc.m_missingObjects.m_missingTypefaces.GetCount(), 1);
    EXPECT_EQ(doc.m_missingObjects.m_missingTypefaces[0], "Gone Face - Bold - Italic");
    // Without a document nothing is reported anywhere.
    EXPECT_NO_THROW(FontLoad(bytes));
}

TEST_F(Fonts, StyleFileNamesAreStoredRelativeAndFoundAgain) {
    // The folders stay behind after the test, so one that already exists is accepted.
    ASSERT_TRUE(CreateDirectoryA("C:\\TITLES", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA("C:\\TITLES\\STYLES", nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    {
        // The style file must really exist, because loading only puts back a full path for a file
        // it finds.
        CFile style("C:\\TITLES\\STYLES\\a.sty", CFile::modeCreate | CFile::modeWrite);
        style.Write("x", 1);
    }
    // Writes to a real file, since the style name is stored relative to the folder of the file
    // being written.
    auto storeIn = [](FONT& font, TARSO_DOC& doc, const char* path) {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        ARCHIVE ar(&doc, &file, CArchive::store);
        font.Serialize(ar);
        ar.Close();
    };
    auto loadFrom = [](TARSO_DOC& doc, const char* path) {
        KPTR<FONT> font(new FONT);
        CFile file(path, CFile::modeRead);
        ARCHIVE ar(&doc, &file, CArchive::load);
        font->Serialize(ar);
        ar.Close();
        return font;
    };
    TARSO_DOC doc;
    // The blanks around the name are there on purpose; neither the stored name nor the one read
    // back has them.
    KPTR<FONT> f = MakeFont("font name=\" C:\\TITLES\\STYLES\\a.sty \"");
    storeIn(*f, doc, "C:\\TITLES\\doc.ttl");
    {
        CFile file("C:\\TITLES\\doc.ttl", CFile::modeRead);
        std::string raw(static_cast<size_t>(file.GetLength()), '\0');
        file.Read(raw.data(), static_cast<UINT>(raw.size()));
        // The first byte is the string's length, 12. Looking for it together with the name shows
        // that the stored string starts at STYLES and has no folder in front.
        EXPECT_NE(raw.find(std::string("\x0C") + "STYLES\\a.sty"), std::string::npos);
    }
    KPTR<FONT> back = loadFrom(doc, "C:\\TITLES\\doc.ttl");
    EXPECT_EQ(back->m_name, "C:\\TITLES\\STYLES\\a.sty");
    // Putting back the full path changes what was read, so the document counts as modified and
    // records the old and new names as a pair.
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.m_missingObjects.m_replacedNames.GetCount(), 1);
    EXPECT_EQ(doc.m_missingObjects.m_replacedNames[0], "STYLES\\a.sty");
    EXPECT_EQ(doc.m_missingObjects.m_replacementNames[0], "C:\\TITLES\\STYLES\\a.sty");

    // A style file that is gone, or one on another machine, keeps the name read and is not
    // looked for.
    TARSO_DOC other;
    // The first name lies in the document's own folder and so is stored as the bare file name; the
    // second is on a network share and is stored whole.
    struct Case {
        const char* name;
        const char* read;
    } cases[] = {{"C:\\TITLES\\gone.sty", "gone.sty"},
                 {"\\\\server\\share\\b.sty", "\\\\server\\share\\b.sty"}};
    for (const Case& c : cases) {
        KPTR<FONT> g(new FONT(*f));
        g->m_name = c.name;
        storeIn(*g, other, "C:\\TITLES\\other.ttl");
        EXPECT_EQ(loadFrom(other, "C:\\TITLES\\other.ttl")->m_name, c.read);
    }
    EXPECT_FALSE(other.IsModified());
    EXPECT_EQ(other.m_missingObjects.m_replacedNames.GetCount(), 0);

    // A style file that moved is found by its name in the style documents' folder.
    if (!GetDocManager()->GetTemplate(3))
        new DOC_TEMPLATE(0, RUNTIME_CLASS(TARSO_DOC), nullptr, nullptr, 3, 0, 0, "\nStyle\nStyle\n");
    {
        ASSERT_TRUE(CreateDirectoryA("C:\\STYLEDIR", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        {
            CFile style("C:\\STYLEDIR\\moved.sty", CFile::modeCreate | CFile::modeWrite);
            style.Write("x", 1);
        }
        GetPreference()->SetDocDirectory(3, "C:\\STYLEDIR");
        TARSO_DOC third;
        KPTR<FONT> g(new FONT(*f));
        // The old folder is not the document's, and the file is now only in the style folder, so
        // just the last part of the name can lead to it.
        g->m_name = "C:\\OLD\\moved.sty";
        storeIn(*g, third, "C:\\TITLES\\third.ttl");
        EXPECT_EQ(loadFrom(third, "C:\\TITLES\\third.ttl")->m_name, "C:\\STYLEDIR\\moved.sty");
        EXPECT_TRUE(third.IsModified());
        // The folder is a global preference, so it is cleared again for later tests.
        GetPreference()->SetDocDirectory(3, "");
        DeleteFileA("C:\\TITLES\\third.ttl");
        DeleteFileA("C:\\STYLEDIR\\moved.sty");
    }
    DeleteFileA("C:\\TITLES\\doc.ttl");
    DeleteFileA("C:\\TITLES\\other.ttl");
    DeleteFileA("C:\\TITLES\\STYLES\\a.sty");
}

TEST_F(Fonts, CapHeightPreferenceKeepsLetterHeights) {
    KPTR<FONT> f = MakeFont("font size=2");
    const double cap = f->GetTypefaceCapHeight();
    ASSERT_GT(cap, 0.1);
    // Without the preference the size measures the em, and the cap height is the size times the
    // face's own cap height.
    EXPECT_DOUBLE_EQ(f->GetCapHeightUnits(), 2 * cap);
    const double height = f->GetYScale() * cap;
    GetPreference()->SetCapSize(1);
    // Switching the preference converts fonts that already exist. With a face cap height of 0.7, a
    // size of 2 becomes 1.4, while the vertical scale stays 2 and the letters keep their height.
    EXPECT_DOUBLE_EQ(f->m_size, 2 * cap);
    EXPECT_DOUBLE_EQ(f->GetCapHeightUnits(), 2 * cap);
    EXPECT_NEAR(f->GetYScale() * cap, height, 1e-12);
    GetPreference()->SetCapSize(0);
    EXPECT_NEAR(f->m_size, 2, 1e-12);
    // Canvas scale changes rescale sizes, limited to twice the canvas height.
    NotifyResolutionScale(100);
    // Scaling by 100 would give 200, so the limit of 20 applies.
    EXPECT_DOUBLE_EQ(f->m_size, 20);
}

// Sends the tilde to 0xFFFF, for which the test expects no character to be found, and leaves every
// other code as it is.
unsigned NoTilde(int, unsigned code) { return code == '~' ? 0xFFFF : code; }

TEST_F(Fonts, MissingCharacterMessage) {
    KPTR<FONT> f = MakeFont("font typeface=\"Liberation Mono\" italic=1");
    // Drops any tilde the face already holds, which could otherwise be found without asking the
    // mapper.
    f->GetFace()->RemoveCharacter('~');
    SetTypefaceCodeMapper(NoTilde);
    EXPECT_FALSE(f->HasCharacter('~'));
    // The mapper is not tied to one face, so it is removed before other characters are looked up.
    // The error text is still there afterwards.
    SetTypefaceCodeMapper(nullptr);
    EXPECT_STREQ(FONT::GetLastCharacterError(),
                 "Character '~' (126) not found in 'Liberation Mono'");
    EXPECT_TRUE(f->HasCharacter('A'));
    ASSERT_TRUE(f->GetTfchar('a'));
    EXPECT_EQ(f->GetTfchar('a')->m_variant, 0);
    f->SetSmallCap(1);
    // With small caps on, a lower-case letter is fetched as variant 1, a different character from
    // the plain one.
    EXPECT_EQ(f->GetTfchar('a')->m_variant, 1);
}

}  // namespace

namespace {

// The key map follows the face's character set, and the keyboard name for face-file faces.
TEST_F(Fonts, KeyMapByCharacterSetOrKeyboardName) {
    KPTR<FONT> f = MakeFont("font keyboard=\"0000040D\"");
    TYPEFACE* face = f->GetFace();
    ASSERT_TRUE(face);
    // The typeface is shared through the global list, so its character set is saved here and put
    // back at the end for the other fonts that use it.
    const int charset = face->m_charset;
    EXPECT_EQ(f->GetKeyboardLayout(), GetMapperForCharset(charset));
    // With character set 1 the keyboard name decides, and 0000040D gives the Hebrew map. With the
    // face's own set, above, the name was not looked at.
    face->m_charset = 1;
    EXPECT_EQ(f->GetKeyboardLayout(), GetHebrewMapper());
    face->m_charset = charset;
}

}  // namespace
