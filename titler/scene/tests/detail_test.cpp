// Look details: the commands' defaults and range checks, the empty objects, the exact stored bytes
// and their checks on loading, equality, and the underline and frame polygons and boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/STYLE_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "imaging/POLYDATA.h"
#include "lang/KPlayer.h"
#include "lang/KValidators.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "render/CANVAS.h"
#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/FRAME.h"
#include "scene/SHADOW.h"
#include "scene/UNDERLINE.h"

namespace {

KPTR<KOBJ> DetailEval(const char* text) {
    KVAL result;
    // The value is copied out and its object taken into a KPTR, so the caller holds its own
    // reference after result is gone.
    kval_copy(eval_command_text(text), &result);
    return KPTR<KOBJ>(result.Object());
}

// The text of the error the K text raises; empty when it runs.
std::string DetailErrorOf(const char* text) {
    try {
        DetailEval(text);
    } catch (TARSO_EXCEPTION* e) {
        // The message is copied first, because Delete may free the exception that holds it.
        std::string message = static_cast<LPCSTR>(e->m_text);
        e->Delete();
        return message;
    } catch (CException* e) {
        e->Delete();
        // A fixed text keeps a failure of another type from looking like a run without error,
        // which answers with the empty string.
        return "other exception";
    }
    return "";
}

// Null when the text makes an object of another kind, so callers assert the pointer before they
// use it.
template <class T>
KPTR<T> Made(const char* text) {
    KPTR<KOBJ> object = DetailEval(text);
    return KPTR<T>(dynamic_cast<T*>(object.Get()));
}

std::vector<BYTE> DetailBytes(MEMFILE& file) {
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    // Writing leaves the position at the end of the file; without the seek the read would start
    // there and fetch nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The body of a detail, as its Serialize writes it.
std::vector<BYTE> Body(DETAIL& detail) {
    MEMFILE file;
    CArchive ar(&file, CArchive::store);
    detail.Serialize(ar);
    // Closing flushes the archive's buffer; until then the file may lack the last bytes.
    ar.Close();
    return DetailBytes(file);
}

// Appends the eight bytes of the double as they lie in memory, which is how the archive stores it.
void Put(std::vector<BYTE>& out, double v) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    out.insert(out.end(), p, p + 8);
}

// Reads a body into the detail; the error text when the load fails.
std::string LoadBody(DETAIL& detail, const std::vector<BYTE>& bytes) {
    MEMFILE file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    // The archive is created inside the try, so it is gone before the handler runs. Exceptions of
    // other types are not caught and end the calling test as a failure.
    try {
        CArchive ar(&file, CArchive::load);
        detail.Serialize(ar);
    } catch (TARSO_EXCEPTION* e) {
        std::string message = static_cast<LPCSTR>(e->m_text);
        e->Delete();
        return message;
    }
    return "";
}

// False for a null shader and for one that is not a KCOLOR, as the cast gives null for both.
bool IsWhite(const SHADER* shader) {
    auto* colour = dynamic_cast<const KCOLOR*>(shader);
    return colour && colour->GetRgba().Value() == 0xFFFFFFFFu;
}

// These are the defaults of the command parameters. The default constructors have their own, which
// EmptyObjectsForLoading checks.
TEST(LookDetails, CommandsWithoutArguments) {
    struct Case {
        const char* command;
        double priority;
        int exportCode;
    } cases[] = {{"face", 10, 1}, {"underline", 20, 2}, {"frame", 50, 1}, {"edge", 30, 1}, {"shadow", 40, 2}};
    for (const Case& c : cases) {
        KPTR<DETAIL> d = Made<DETAIL>(c.command);
        ASSERT_TRUE(d) << c.command;
        EXPECT_EQ(d->m_priority, c.priority) << c.command;
        EXPECT_EQ(d->m_export, c.exportCode) << c.command;
    }

    // Each kind's own defaults.
    KPTR<FACE> face = Made<FACE>("face");
    ASSERT_TRUE(face);
    EXPECT_TRUE(IsWhite(face->GetShader()));
    EXPECT_EQ(face->m_blur, 0);
    EXPECT_EQ(face->m_hide, 0);
    EXPECT_EQ(face->m_import, 0);

    KPTR<UNDERLINE> u = Made<UNDERLINE>("underline");
    ASSERT_TRUE(u);
    EXPECT_TRUE(IsWhite(u->GetShader()));  // no style document is open
    EXPECT_EQ(u->m_shape, 1);
    EXPECT_EQ(u->m_height, 100);
    EXPECT_EQ(u->m_spaces, 1);

    KPTR<FRAME> f = Made<FRAME>("frame");
    ASSERT_TRUE(f);
    // The value reads alpha, red, green, blue from the high byte down: opaque, with blue at 0xBF,
    // or 191, three quarters of 255.
    EXPECT_EQ(dynamic_cast<KCOLOR*>(f->GetShader())->GetRgba().Value(), 0xFF0000BFu);
    EXPECT_EQ(f->m_descender, 1);
    EXPECT_EQ(f->m_height, 140);
    EXPECT_EQ(f->m_width, 20);

    KPTR<EDGE> e = Made<EDGE>("edge");
    ASSERT_TRUE(e);
    EXPECT_EQ(dynamic_cast<KCOLOR*>(e->GetShader())->GetRgba().Value(), 0xFF000000u);
    EXPECT_EQ(e->m_type, 1);
    EXPECT_EQ(e->m_shape, 1);
    EXPECT_EQ(e->m_size, 4);

    KPTR<SHADOW> s = Made<SHADOW>("shadow");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->m_type, 1);
    EXPECT_EQ(s->m_direction, 135);
    EXPECT_EQ(s->m_distance, 10);

    // Named arguments and choices reach their fields.
    KPTR<EDGE> named = Made<EDGE>("edge @red size=7 type=inner shape=square import=frame export=merged hide=1");
    ASSERT_TRUE(named);
    // The numbers behind a choice depend on the kind: square is 2 for an edge, but 1 for an
    // underline.
    EXPECT_EQ(named->m_type, 3);
    EXPECT_EQ(named->m_shape, 2);
    EXPECT_EQ(named->m_size, 7);
    EXPECT_EQ(named->m_import, 3);
    EXPECT_EQ(named->m_export, 2);
    EXPECT_EQ(named->m_hide, 1);
    EXPECT_EQ(dynamic_cast<KCOLOR*>(named->GetShader())->GetRgba().Value(), 0xFFBF0000u);
}

TEST(LookDetails, TheUnderlineTakesTheStyleLooksFirstShader) {
    // A STYLE_DOC that exists counts as the open style document, as the assertion below confirms.
    // The underline's default shader depends on it.
    STYLE_DOC style;
    KPTR<LOOK> look = new LOOK;
    look->AddDetail(new FACE(new KCOLOR(rgba_red_75), 0, 0, 10, 1));
    style.SetLook(look);
    ASSERT_EQ(GetStyleDoc(0), &style);

    // The style keeps a copy of its own.
    const SHADER* red = style.GetLook()->GetDetail(0)->GetShader();
    EXPECT_TRUE(red->IsEqual(look->GetDetail(0)->GetShader()));
    KPTR<UNDERLINE> u = Made<UNDERLINE>("underline");
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->GetShader()->IsEqual(red));
    // The default constructor takes the style's shader itself, so the pointers match. The
    // command's shader is compared by value above, because its default comes through a variable
    // that copies.
    UNDERLINE empty;
    EXPECT_EQ(empty.GetShader(), red);
    // The variable hands out a copy.
    KPTR<KOBJ> variable = DetailEval("@underline_shader");
    EXPECT_NE(variable.Get(), red);
    EXPECT_TRUE(red->IsEqual(variable));
}

TEST(LookDetails, DefaultPrioritiesComeFromTheCommands) {
    EXPECT_EQ(GetDetailDefaultPriority(KCLASS_RECORD(FACE)), 10);
    EXPECT_EQ(GetDetailDefaultPriority(KCLASS_RECORD(UNDERLINE)), 20);
    EXPECT_EQ(GetDetailDefaultPriority(KCLASS_RECORD(FRAME)), 50);
    EXPECT_EQ(GetDetailDefaultPriority(KCLASS_RECORD(EDGE)), 30);
    EXPECT_EQ(GetDetailDefaultPriority(KCLASS_RECORD(SHADOW)), 40);
    // Without a class there is no command to ask, and the answer is 0.
    EXPECT_EQ(GetDetailDefaultPriority(nullptr), 0);
}

// Face has 10 in both places; the other four are ten lower than their commands: underline 10
// against 20, edge 20 against 30, shadow 30 against 40, frame 40 against 50.
TEST(LookDetails, EmptyObjectsForLoading) {
    // Their priorities differ from the commands' on purpose.
    FACE face;
    UNDERLINE u;
    FRAME f;
    EDGE e;
    SHADOW s;
    struct Case {
        DETAIL* detail;
        double priority;
        int exportCode;
    } cases[] = {{&face, 10, 1}, {&u, 10, 2}, {&f, 40, 1}, {&e, 20, 1}, {&s, 30, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.detail->m_priority, c.priority) << c.detail->GetClassName();
        EXPECT_EQ(c.detail->m_export, c.exportCode) << c.detail->GetClassName();
        EXPECT_EQ(c.detail->m_import, 0);
        EXPECT_EQ(c.detail->m_hide, 0);
        EXPECT_EQ(c.detail->m_blur, 0);
        EXPECT_TRUE(c.detail->GetShader());
    }
    EXPECT_TRUE(IsWhite(face.GetShader()));
    // White holds because no style document is open here; with one open the constructor would take
    // the shader of its look.
    EXPECT_TRUE(IsWhite(u.GetShader()));
    EXPECT_EQ(f.m_height, 140);
    EXPECT_EQ(e.m_size, 4);
    EXPECT_EQ(s.m_direction, 135);
}

TEST(LookDetails, RangeChecks) {
    // The limits themselves are allowed: blur 100 and priority 1000 pass, 100.5 and 1001 do not. A
    // frame's width may go down to -1000, whereas an underline refuses -1. The last case gives an
    // object of the wrong kind as the shader.
    struct Case {
        const char* text;
        bool refused;
    } cases[] = {
        {"face blur=100", false},          {"face blur=100.5", true},
        {"face blur=-1", true},            {"face priority=1000", false},
        {"face priority=1001", true},      {"shadow priority=-0.5", true},
        {"underline height=1000", false},  {"underline height=1000.5", true},
        {"underline width=-1", true},      {"edge blur=101", true},
        {"frame width=-1000", false},      {"frame priority=1000.1", true},
        {"face shader=(point 1 2)", true},
    };
    for (const Case& c : cases) {
        std::string error = DetailErrorOf(c.text);
        if (c.refused)
            EXPECT_NE(error.find("Parameter has invalid value"), std::string::npos) << c.text << ": " << error;
        else
            EXPECT_EQ(error, "") << c.text;
    }
    // While a spline is evaluated, blur is clamped instead; priority is still refused.
    set_spline_evaluation(1);
    KPTR<FACE> clamped = Made<FACE>("face blur=150");
    std::string priority = DetailErrorOf("face priority=2000");
    // The switch is reset before the assertions: a failing ASSERT_TRUE returns at once and would
    // leave it on for the tests that follow.
    set_spline_evaluation(0);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->m_blur, 100);
    EXPECT_NE(priority.find("Parameter has invalid value"), std::string::npos);
}

TEST(LookDetails, StoredBytesOfAFrame) {
    // Nearly every number differs from its neighbours, so two fields stored in the wrong order
    // show up in the byte comparison.
    FRAME frame(nullptr, 2.5, 2, 0, 120, 30, 5, 7, 0, 1, 45, 2);
    frame.m_usesLineShape = 1;
    // Each pair is a 16-bit number, low byte first; the null shader is written as a zero word.
    std::vector<BYTE> expected = {1, 0, 1, 0, 0, 0};  // kind schema, detail schema, no shader
    // Priority comes before blur in the file, although the constructor takes blur first.
    Put(expected, 45);
    Put(expected, 2.5);
    for (BYTE b : {0, 2, 1, 1})  // import, export, hide, uses_line_shape
        expected.push_back(b);
    for (BYTE b : {2, 0, 0})  // shape, spaces, descender
        expected.push_back(b);
    for (double v : {120.0, 30.0, 7.0, 5.0})  // height, width, vtoffset before hzoffset
        Put(expected, v);
    EXPECT_EQ(Body(frame), expected);

    FRAME read;
    EXPECT_EQ(LoadBody(read, expected), "");
    EXPECT_EQ(read.m_hzoffset, 5);
    EXPECT_EQ(read.m_vtoffset, 7);
    // The stored null replaces the shader that the empty frame started with.
    EXPECT_EQ(read.GetShader(), nullptr);
    EXPECT_TRUE(read.IsEqual(&frame));
    // Checked on its own, because IsEqual passes over this field, as the Equality test shows.
    EXPECT_EQ(read.m_usesLineShape, 1);
}

TEST(LookDetails, StoredBytesOfTheOtherKinds) {
    // Builds the part shared by the kinds: six bytes of header, then priority and blur. The given
    // bytes are import, export, hide and uses_line_shape, followed by the kind's own byte fields;
    // its doubles are appended afterwards.
    auto common = [](double priority, double blur, std::vector<BYTE> bytes) {
        std::vector<BYTE> out = {1, 0, 1, 0, 0, 0};
        Put(out, priority);
        Put(out, blur);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    // A face has no fields of its own to store, so its body ends after the four shared bytes.
    FACE face(nullptr, 1, 0, 10, 1);
    EXPECT_EQ(Body(face), common(10, 1, {0, 1, 0, 0}));

    UNDERLINE u(nullptr, 0, 2, 90, 3, -4, 0, 0, 20, 2);
    std::vector<BYTE> ub = common(20, 0, {0, 2, 0, 0, 2, 0});
    Put(ub, 90);
    Put(ub, 3);
    Put(ub, -4);
    EXPECT_EQ(Body(u), ub);

    EDGE e(nullptr, 0, 2, 4, 6, 0, 30, 1, 1);
    // The edge's shape 2 comes before its type 4, the same order as in the constructor.
    std::vector<BYTE> eb = common(30, 0, {1, 1, 0, 0, 2, 4});
    Put(eb, 6);
    EXPECT_EQ(Body(e), eb);

    SHADOW s(nullptr, 0, 2, 90, 12, 0, 40, 2, 2);
    std::vector<BYTE> sb = common(40, 0, {2, 2, 0, 0, 2});
    Put(sb, 90);
    Put(sb, 12);
    EXPECT_EQ(Body(s), sb);
}

TEST(LookDetails, LoadingChecksImportExportAndSchemas) {
    UNDERLINE source(nullptr, 0, 1, 100, 0, 0, 1, 0, 20, 2);
    std::vector<BYTE> bytes = Body(source);
    // Six header bytes and two doubles of eight put import at 22; export follows at 23 and hide at
    // 24.
    const size_t importAt = 6 + 16;

    struct Case {
        size_t at;
        BYTE value;
        const char* error;
    } cases[] = {
        {importAt, 3, ""},
        {importAt, 4, "Error in input file: bad UNDERLINE"},
        {importAt + 1, 4, "Error in input file: bad UNDERLINE"},
        {importAt + 1, 3, ""},
        {importAt + 2, 200, ""},  // nothing else is checked
    };
    for (const Case& c : cases) {
        // Each case changes one byte of a fresh copy, so an error can come from that byte alone.
        // For import and export, 3 is the highest value accepted.
        std::vector<BYTE> changed = bytes;
        changed[c.at] = c.value;
        UNDERLINE read;
        EXPECT_EQ(LoadBody(read, changed), c.error) << c.at << " " << int(c.value);
    }
    // Offsets 0 and 2 are the low bytes of the two schema numbers. Raising either from 1 to 2 must
    // stop the load; the wording of the error is left open.
    for (size_t at : {size_t(0), size_t(2)}) {
        std::vector<BYTE> newer = bytes;
        newer[at] = 2;
        UNDERLINE read;
        EXPECT_NE(LoadBody(read, newer), "") << at;
    }
}

TEST(LookDetails, ALookStoresItsDetailsAndReadsThemBack) {
    KPTR<LOOK> look = new LOOK;
    look->AddDetail(new FACE(new KCOLOR(rgba_white), 0, 0, 10, 1));
    look->AddDetail(new FRAME(new KCOLOR(rgba_blue_75), 0, 2, 1, 140, 20, 5, 7, 1, 0, 50, 1));
    look->AddDetail(new SHADOW(new KCOLOR(rgba_black), 3, 2, 120, 15, 0, 40, 1, 2));
    MEMFILE file;
    {
        // The inner block ends the archive before the file is rewound and read by the next one.
        CArchive ar(&file, CArchive::store);
        KPTR<LOOK>(look).Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    KPTR<LOOK> read;
    {
        CArchive ar(&file, CArchive::load);
        read.Serialize(ar);
    }
    ASSERT_TRUE(read);
    EXPECT_NE(read.Get(), look.Get());
    ASSERT_EQ(LOOK::GetDetailCount(read), 3);
    EXPECT_TRUE(read->IsEqual(look));
    // The details keep the order in which they were added: the frame stays second although its
    // priority 50 is above the shadow's 40, so neither adding nor loading sorts them.
    EXPECT_TRUE(dynamic_cast<FRAME*>(read->GetDetail(1)));
    EXPECT_EQ(LOOK::GetDetailCount(nullptr), 0);
}

TEST(LookDetails, Equality) {
    KPTR<SHADER> white = new KCOLOR(rgba_white);
    KPTR<SHADER> red = new KCOLOR(rgba_red_75);
    UNDERLINE a(white, 0, 1, 100, 0, 0, 1, 0, 20, 2);
    UNDERLINE b(new KCOLOR(rgba_white), 0, 1, 100, 0, 0, 1, 0, 20, 2);
    // Neither comparison looks at this field, so a and b still count as equal with different
    // values in it.
    b.m_usesLineShape = 1;
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_TRUE(a.IsEqual(&b));

    // Equals passes over hide and the shader, while IsEqual counts both. A difference in an
    // underline's own fields, such as height 101 against 100, already fails Equals.
    UNDERLINE hidden(white, 0, 1, 100, 0, 0, 1, 1, 20, 2);
    EXPECT_TRUE(a.Equals(&hidden));
    EXPECT_FALSE(a.IsEqual(&hidden));
    UNDERLINE coloured(red, 0, 1, 100, 0, 0, 1, 0, 20, 2);
    EXPECT_TRUE(a.Equals(&coloured));
    EXPECT_FALSE(a.IsEqual(&coloured));
    UNDERLINE thicker(white, 0, 1, 101, 0, 0, 1, 0, 20, 2);
    EXPECT_FALSE(a.Equals(&thicker));
    // Same shader, priority and export, but another class, which is enough to be unequal.
    FACE face(white, 0, 0, 20, 2);
    EXPECT_FALSE(a.Equals(&face));

    // A copy has equal values and its own shader.
    KPTR<UNDERLINE> copy = UNDERLINE::Clone(&b);
    EXPECT_TRUE(copy->IsEqual(&b));
    EXPECT_NE(copy->GetShader(), b.GetShader());
    // Equality would not notice if the copy lost this field, so it is read directly.
    EXPECT_EQ(copy->m_usesLineShape, 1);
    EXPECT_EQ(UNDERLINE::Clone(nullptr), nullptr);
    // Cloning through the base class still gives an UNDERLINE, since Dup is virtual.
    KPTR<DETAIL> general = DETAIL::Clone(&a);
    EXPECT_TRUE(dynamic_cast<UNDERLINE*>(general.Get()));
    EXPECT_TRUE(general->IsEqual(&a));
    EXPECT_TRUE(a.IsShareable(nullptr));

    // Each read of @whiteface is a new face, equal to the last.
    KPTR<KOBJ> first = DetailEval("@whiteface");
    KPTR<KOBJ> second = DetailEval("@whiteface");
    ASSERT_TRUE(dynamic_cast<FACE*>(first.Get()));
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_TRUE(first->IsEqual(second));
}

TEST(LookDetails, UnderlinePolygon) {
    // The aspect belongs to the current canvas, not to the underline, so the test sets it instead
    // of relying on what ran before.
    CANVAS::Current().SetAspect(4.0 / 3);
    UNDERLINE u(nullptr, 0, 1, 100, 0, 0, 1, 0, 20, 2);
    D2POINT origin;
    // Thickness 0.05 em is 102 units, half 51; the bar is 1.04 em long and centred on the character.
    KPTR<POLYDATA> path = u.BuildPolygon(0.05, -0.1, 1.0, &origin);
    // The casts must cut towards zero as BuildPolygon does: -204.8 becomes -204 and 2129.92
    // becomes 2129. Rounding would give -205 and 2130 and the points would not match.
    const int c = static_cast<int>(-0.1 * 2048);
    const int L = static_cast<int>(1.04 * 2048);
    // From the top left corner to the right, down and back; the fifth point repeats the first and
    // carries the closing flag.
    const POINT square[] = {{0, c + 51}, {L, c + 51}, {L, c - 51}, {0, c - 51}, {0, c + 51}};
    ASSERT_EQ(path->count, 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(path->points[i].x, square[i].x) << i;
        EXPECT_EQ(path->points[i].y, square[i].y) << i;
    }
    EXPECT_EQ(path->types[0], PT_MOVETO);
    EXPECT_EQ(path->types[4], PT_LINETO | PT_CLOSEFIGURE);
    EXPECT_DOUBLE_EQ(origin.x, (L - 2048) * 0.5);
    EXPECT_EQ(origin.y, 0);

    // Round ends reach 0.8 x the thickness over the canvas aspect: 0.6 at 4:3, 0.45 at 16:9.
    u.m_shape = 2;
    u.m_height = 200;  // 204 units thick
    for (double aspect : {4.0 / 3, 16.0 / 9}) {
        CANVAS::Current().SetAspect(aspect);
        KPTR<POLYDATA> round = u.BuildPolygon(0.05, 0, 1.0, &origin);
        // One move, a line and three Bezier points for the right end, then the same four for the
        // left, make nine.
        ASSERT_EQ(round->count, 9);
        const int e = static_cast<int>(204 * 0.8 / aspect);
        // Points 2 and 6 are the first control points of the right and left ends, where the
        // outline data reaches farthest out.
        EXPECT_EQ(round->points[2].x, L + e);
        EXPECT_EQ(round->points[6].x, -e);
        EXPECT_EQ(round->types[2], PT_BEZIERTO);
        EXPECT_EQ(round->types[8], PT_BEZIERTO | PT_CLOSEFIGURE);
    }
    // Fixed numbers check the expected values apart from the loop: 122.4 is cut to 122 and 91.8 to
    // 91.
    EXPECT_EQ(static_cast<int>(204 * 0.8 / (4.0 / 3)), 122);  // 0.6 x 204
    EXPECT_EQ(static_cast<int>(204 * 0.8 / (16.0 / 9)), 91);  // 0.45 x 204
    // Puts the aspect back, so that 16:9 does not stay on the canvas after this test.
    CANVAS::Current().SetAspect(4.0 / 3);

    // The box is the bar moved back by its origin, in em units.
    u.m_shape = 1;
    // The height is still 200 per cent, so half the thickness is 102 units. The origin of 40.5
    // units puts the left side at about -0.02 em and the right at about 1.02. The tolerance allows
    // for the single precision in PathBox.
    WRECT box = u.PolygonBox(0.05, 0, 1.0);
    EXPECT_NEAR(box.left, -(L - 2048) * 0.5 / 2048, 1e-6);
    EXPECT_NEAR(box.right, box.left + L / 2048.0, 1e-6);
    EXPECT_NEAR(box.top, 102 / 2048.0, 1e-6);
    EXPECT_NEAR(box.bottom, -102 / 2048.0, 1e-6);
}

TEST(LookDetails, FramePolygon) {
    CANVAS::Current().SetAspect(4.0 / 3);
    // Descender 0, height 100, cap height 0.7: from -0.15 to 0.85 em.
    FRAME f(nullptr, 0, 1, 0, 100, 20, 0, 0, 1, 0, 50, 1);
    D2POINT origin;
    KPTR<POLYDATA> path = f.BuildPolygon(1.2, 0.7, -0.2, 1.0, &origin);
    ASSERT_EQ(path->count, 5);
    // One em centred on 0.35, half the cap height, gives 0.85 at the top and -0.15 at the bottom.
    EXPECT_EQ(path->points[0].y, static_cast<int>(0.85 * 2048));
    EXPECT_EQ(path->points[2].y, static_cast<int>(-0.15 * 2048));
    // With the descender it spans the descent to the cap height, shared above and below.
    f.m_descender = 1;
    KPTR<POLYDATA> deep = f.BuildPolygon(1.2, 0.7, -0.2, 1.0, &origin);
    // From -0.2 to 0.7 is 0.9 em; the 0.1 left of one em is split into 0.05 above and 0.05 below.
    EXPECT_EQ(deep->points[0].y, static_cast<int>((0.7 + 0.05) * 2048));
    EXPECT_EQ(deep->points[2].y, static_cast<int>((-0.2 - 0.05) * 2048));

    // The offsets move the origin; the width has no check, and the length never goes negative.
    f.m_hzoffset = 5;
    f.m_vtoffset = 7;
    // The returned path is not needed here; the call is made for the origin it fills in.
    f.BuildPolygon(1.2, 0.7, -0.2, 1.0, &origin);
    const int L = static_cast<int>(1.24 * 2048);
    // The division is between integers: 2539 - 2048 = 491 gives 245, less 102 for the offset makes
    // 143. The origin is subtracted when the path is placed, so a positive offset lowers it and
    // moves the frame right or up.
    EXPECT_EQ(origin.x, (L - 2048) / 2 - static_cast<int>(5 * 20.48));
    EXPECT_EQ(origin.y, -static_cast<int>(7 * 20.48));
    f.m_width = -1000;
    KPTR<POLYDATA> empty = f.BuildPolygon(1.2, 0.7, -0.2, 1.0, &origin);
    // Points 1 and 2 are the right-hand corners; at length 0 they fall on the left edge instead of
    // passing it.
    EXPECT_EQ(empty->points[1].x, 0);
    EXPECT_EQ(empty->points[2].x, 0);

    f.m_width = 20;
    f.m_shape = 2;
    KPTR<POLYDATA> round = f.BuildPolygon(1.2, 0.7, -0.2, 1.0, &origin);
    ASSERT_EQ(round->count, 9);
    // 1638.4 is 0.8 of 2048, the same share of the thickness as for an underline: one em at 4:3
    // gives 1228.
    EXPECT_EQ(round->points[2].x, L + static_cast<int>(1.0 * 1638.4 / (4.0 / 3)));
}

TEST(LookDetails, BoxesOfEdgesAndShadows) {
    WRECT face;
    // The order is left, top, right, bottom, with y growing upward. Values are in em.
    face.Set(0, 0.7, 0.5, 0);
    WRECT detail;
    // A start far outside the face shows whether MeasureBox wrote the box or left it alone.
    detail.Set(-1, 1, 1, -1);

    EDGE outer(nullptr, 0, 1, 2, 4, 0, 30, 0, 1);
    WRECT grown = detail;
    // Size 4 is 0.04 em on every side of the face. The old box is replaced, not joined: its left
    // of -1 becomes -0.04.
    outer.MeasureBox(face, &grown);
    EXPECT_NEAR(grown.left, -0.04, 1e-12);
    EXPECT_NEAR(grown.top, 0.74, 1e-12);
    EXPECT_NEAR(grown.right, 0.54, 1e-12);
    EXPECT_NEAR(grown.bottom, -0.04, 1e-12);
    for (BYTE type : {BYTE(3), BYTE(7)}) {  // inner, or a bad type from a file
        EDGE inner(nullptr, 0, 1, type, 4, 0, 30, 0, 1);
        WRECT kept = detail;
        inner.MeasureBox(face, &kept);
        EXPECT_EQ(kept.left, -1);
        EXPECT_EQ(kept.top, 1);
    }

    SHADOW drop(nullptr, 0, 1, 135, 10, 0, 40, 0, 2);
    WRECT moved;
    // Direction runs clockwise from straight up, so 135 points down to the right: 0.1 em x sin 135
    // is 0.0707 on both axes.
    drop.MeasureBox(face, FALSE, FALSE, &moved);
    EXPECT_NEAR(moved.left, 0.0707107, 1e-6);
    EXPECT_NEAR(moved.top, 0.7 - 0.0707107, 1e-6);
    WRECT still;
    // With the third argument set the distance is not applied, and the box is that of the face.
    drop.MeasureBox(face, FALSE, TRUE, &still);
    EXPECT_NEAR(still.left, 0, 1e-12);
    EXPECT_NEAR(still.top, 0.7, 1e-12);

    WRECT around;
    // With the second argument set the box grows by the full 0.1 em on all four sides, whatever
    // the direction.
    drop.MeasureBox(face, TRUE, FALSE, &around);
    EXPECT_NEAR(around.left, -0.1, 1e-12);
    EXPECT_NEAR(around.right, 0.6, 1e-12);
    EXPECT_NEAR(around.top, 0.8, 1e-12);
    EXPECT_NEAR(around.bottom, -0.1, 1e-12);

    SHADOW deep(nullptr, 0, 2, 90, 10, 0, 40, 0, 2);
    WRECT swept;
    // A deep shadow covers the face and the way to its far end: direction 90 moves the right side
    // to 0.6 while the left stays at 0.
    deep.MeasureBox(face, FALSE, FALSE, &swept);
    EXPECT_NEAR(swept.left, 0, 1e-12);
    EXPECT_NEAR(swept.right, 0.6, 1e-12);
    EXPECT_NEAR(swept.top, 0.7, 1e-12);

    WRECT emBox;
    emBox.Set(0, 0.7, 0.5, 0);
    // The sides above and below follow the last three numbers: 0.8 x 1.2 = 0.96 and -0.2 x 1.2 =
    // -0.24.
    WRECT line = FACE::MeasureBox(emBox, TRUE, 0.8, -0.2, 1.2);
    EXPECT_NEAR(line.top, 0.96, 1e-12);
    EXPECT_NEAR(line.bottom, -0.24, 1e-12);
    WRECT flat;
    flat.Set(0, 0, 0.5, 0);  // no height: not stretched
    EXPECT_EQ(FACE::MeasureBox(flat, TRUE, 0.8, -0.2, 1.2).top, 0);
}

}  // namespace

namespace {
TEST(LookDetails, CommandTextRecreatesTheDetail) {
    // Values at their defaults are left out; the shader here is the default one.
    const char* texts[] = {
        "frame shape=round descender=0 height=120 hzoffset=5 vtoffset=7 spaces=0 priority=45 export=merged",
        "underline blur=3 shape=round height=80 width=10 offset=-5 hide=1",
        "edge type=border shape=square size=9 import=underline priority=35",
        "shadow type=deep direction=200 distance=25 import=face export=this",
        "face blur=12 priority=11 export=previous",
        "face (rgb 50 25 100 opacity=50)",
    };
    for (const char* text : texts) {
        // The text is run once just for its error, so a bad line is reported with its message; the
        // evaluation below would throw out of the test.
        std::string why = DetailErrorOf(text);
        EXPECT_EQ(why, "") << text;
        KPTR<KOBJ> made = DetailEval(text);
        ASSERT_TRUE(made) << text;
        // The round trip goes from object to command text and back. The new text is checked for
        // errors before it is evaluated, and the result must be a separate object with equal
        // values.
        CString again = kobj_action_text(made, 0);
        EXPECT_EQ(DetailErrorOf(again), "") << static_cast<LPCSTR>(again);
        KPTR<KOBJ> remade = DetailEval(again);
        ASSERT_TRUE(remade) << again;
        EXPECT_NE(made.Get(), remade.Get());
        EXPECT_TRUE(made->IsEqual(remade)) << text << " -> " << static_cast<LPCSTR>(again);
    }
    // With every value at its default nothing but the command name is left.
    EXPECT_EQ(kobj_action_text(DetailEval("edge"), 0), "edge");
}

TEST(LookDetails, TheRgbColour) {
    KPTR<KCOLOR> half = Made<KCOLOR>("rgb 50 25 100");
    ASSERT_TRUE(half);
    // Percentages are cut, not rounded: 50 gives 127.5 and so 0x7F, 25 gives 63.75 and so 0x3F.
    EXPECT_EQ(half->GetRgba().Value(), 0xFF7F3FFFu);
    EXPECT_EQ(half->m_form, 1);
    // The component is kept as a fraction of one, not as the byte, so no precision is lost to the
    // cut.
    EXPECT_DOUBLE_EQ(half->m_first, 0.5);
    EXPECT_NE(DetailErrorOf("rgb 150 0 0").find("must be between 0 and 100"), std::string::npos);
    EXPECT_NE(DetailErrorOf("rgb 0 0 0 opacity=-1").find("[rgb:opacity]"), std::string::npos);
    // With clip=1 values out of range are moved to the nearest limit instead of being refused: 150
    // becomes 1.0 and -3 becomes 0.
    KPTR<KCOLOR> clipped = Made<KCOLOR>("rgb 150 -3 20 clip=1");
    ASSERT_TRUE(clipped);
    EXPECT_DOUBLE_EQ(clipped->m_first, 1.0);
    EXPECT_DOUBLE_EQ(clipped->m_second, 0.0);
    // A translucent colour is held shaped.
    KPTR<KCOLOR> translucent = Made<KCOLOR>("rgb 100 100 100 opacity=50");
    EXPECT_EQ(translucent->GetRgba().alpha, 128);
    EXPECT_EQ(translucent->GetRgba().red, 127);  // 255 x 128 >> 8
    // The text gives back 100 and not the 127 of the shaped colour, so running it again does not
    // darken the colour. Opacity is written as the fourth number, without its name.
    EXPECT_EQ(kobj_action_text(translucent, 0), "rgb 100. 100. 100. 50.");
}
}  // namespace
