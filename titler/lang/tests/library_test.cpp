// Lists, settings objects in the registry, library routines, geometry records, and the release
// of compiled programs.
#include <gtest/gtest.h>

#include <afxcoll.h>
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "app/TarsoRegistry.h"
#include "imaging/D4MATRIX.h"
#include "imaging/DQUAD.h"
#include "lang/ACTION.h"
#include "lang/AFFINE2D.h"
#include "lang/IQUAD.h"
#include "lang/KBOX.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLibrary.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRect.h"
#include "lang/KRegistry.h"
#include "lang/KRegistrySettings.h"
#include "lang/KSysvars.h"
#include "lang/KTemp.h"
#include "lang/KValues.h"
#include "lang/LIST.h"
#include "lang/VAR.h"
#include "lang/KValidators.h"
#include "lang_kit.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"

namespace {

KVAL LibraryEval(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return result;
}

bool LibraryHas(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The actions alive before a release test: the base frame lets go of the last result an earlier
// test of this program left there (the next command would release it), and what nobody took goes.
int LiveActionsAtStart() {
    kval_clear(&kframe_base()->m_result);
    clear_reference_list();
    return KCLASS_RECORD(ACTION)->liveCount;
}

TEST(Release, CompiledLoopIsReleased) {
    int before = LiveActionsAtStart();
    // The continue leaves from inside the if when $n is 2 and still reaches the next turn, so
    // three turns give 3.
    EXPECT_EQ(LibraryEval("$n = 0; loop 3; $n += 1; if $n == 2; continue; end; end; $n").payload.i, 3);
    EXPECT_EQ(LibraryEval("$n = 0; while $n < 5; $n += 1; end; $n").payload.i, 5);
    // Objects nobody took are still alive until this list is cleared, so counting earlier would
    // report them as leaks. A loop leads back to an earlier action; if such links kept each other
    // alive, the count would stay above the starting one.
    clear_reference_list();
    EXPECT_EQ(KCLASS_RECORD(ACTION)->liveCount, before);
}

TEST(Release, BracketChainsAndRedefinedCommands) {
    int before = LiveActionsAtStart();
    int commands = KCLASS_RECORD(KCOMMAND)->liveCount;
    // Whether the bracket chain throws is not checked; the test is only about the actions built
    // for it being gone afterwards.
    Catch([] { LibraryEval("(1; $z = 2)"); });
    // A command whose body calls itself, defined twice: the first one goes.
    LibraryEval("define_command self_caller -global; if 0; self_caller; end; end");
    LibraryEval("define_command self_caller -global; return 1; end");
    // Drops the second definition. The first was replaced by the redefinition, so the KCOMMAND
    // count must return to its starting value.
    LibraryEval("forget self_caller");
    clear_reference_list();
    EXPECT_EQ(KCLASS_RECORD(ACTION)->liveCount, before);
    EXPECT_EQ(KCLASS_RECORD(KCOMMAND)->liveCount, commands);
}

TEST(Release, UnclosedBlockInDefinition) {
    // The text ends inside the if. The command is defined all the same, which is why it can be
    // called and forgotten below.
    Thrown open = Catch([] { LibraryEval("define_command half_done -global; if 1; $q = 1"); });
    EXPECT_TRUE(LibraryHas(open.text, "no corresponding 'end'"));
    // The half-compiled body still runs without touching a released label.
    Catch([] { LibraryEval("half_done"); });
    LibraryEval("forget half_done");
    EXPECT_EQ(kframe_current(), kframe_base());
}

// ---- LIST ---------------------------------------------------------------------------------------

struct ListFrame {
    // list_new takes only counts and a mode; the items come from the current frame. This pushes a
    // frame that carries them, and the destructor pops it before the values member is destroyed,
    // so the array is still there as long as the frame can refer to it.
    explicit ListFrame(std::initializer_list<KVAL> items) : values(items.begin(), items.end()) {
        kframe_push();
        kframe_set_list_values(values.data(), static_cast<int>(values.size()));
    }
    ~ListFrame() { kframe_pop(); }
    std::vector<KVAL> values;
};

KVAL LibraryInt(int i) { KVAL v; kval_set_int(i, &v); return v; }
KVAL Real(double d) { KVAL v; kval_set_double(d, &v); return v; }
KVAL Obj(KOBJ* o) { KVAL v; kval_set_object(o, &v); return v; }

TEST(List, SizesAndUniformity) {
    {
        ListFrame f{LibraryInt(1), LibraryInt(2), LibraryInt(3)};
        // With size 0 the capacity follows the item count, here 3, and m_sized stays 0.
        KPTR<LIST> list(list_new(3, 0, 0));
        EXPECT_EQ(list->m_capacity, 3);
        EXPECT_EQ(list->m_sized, 0);
        EXPECT_EQ(list->m_uniform, 1);
        EXPECT_EQ(list->m_values[2].payload.i, 3);
    }
    {
        ListFrame f{LibraryInt(1), LibraryInt(2), LibraryInt(3)};
        // A size of 5 with three items leaves slots 3 and 4 undefined instead of refusing the
        // call.
        KPTR<LIST> list(list_new(3, 5, 0));
        EXPECT_EQ(list->m_sized, 1);
        EXPECT_EQ(list->m_values[3].type, KV_UNDEF);
        EXPECT_EQ(list->m_values[4].type, KV_UNDEF);
    }
    {
        ListFrame f{LibraryInt(1), Real(2.5)};
        KPTR<LIST> list(list_new(2, 0, 0));
        EXPECT_EQ(list->m_uniform, 0);
    }
    // The frame holds an integer and a real in each case. No items at all, two items for size 1,
    // and mode 1 with mixed types are refused; the same mix passes above with mode 0 and only sets
    // m_uniform to 0.
    struct Bad { int count, size, mode; const char* message; } bad[] = {
        {0, 0, 0, "no list provided?"},
        {2, 1, 0, "more than 'size' items in list"},
        {2, 0, 1, "items in list are not all the same type"},
    };
    for (const Bad& b : bad) {
        ListFrame f{LibraryInt(1), Real(2.5)};
        Thrown t = Catch([&] { list_new(b.count, b.size, b.mode); });
        EXPECT_TRUE(LibraryHas(t.text, b.message)) << t.text;
    }
    KPTR<KBOX> box(new KBOX);
    KPTR<LIST> other(new LIST);
    // Both items are objects, so mode 1 has to look at their classes. The message names the class
    // of the second item, not of the first.
    ListFrame f{Obj(box), Obj(other)};
    Thrown t = Catch([&] { list_new(2, 0, 1); });
    EXPECT_TRUE(LibraryHas(t.text, "items in list are not all LIST K-objects")) << t.text;
}

// ---- settings in the registry -----------------------------------------------------------------

std::string ReadValue(const char* section, const char* name) {
    // The routine returns an open key, not a value, so the handle has to be closed here after the
    // query.
    HKEY key = RegistryQueryValue(HKEY_CURRENT_USER, section);
    if (!key)
        return "<no key>";
    char buffer[256] = {};
    // The size given is one less than the buffer, which starts as zeros. The last byte therefore
    // stays zero and ends the text even if the stored value has no terminator.
    DWORD size = sizeof buffer - 1, type = 0;
    LSTATUS s = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return s == ERROR_SUCCESS ? buffer : "<none>";
}

void WriteValue(const char* section, const char* name, const char* text) {
    HKEY key = CreateUserRegistryKey(HKEY_CURRENT_USER, section);
    // A failed ASSERT in a helper leaves the helper only; the calling test goes on.
    ASSERT_TRUE(key);
    // The size of a REG_SZ value includes the terminator, so "-2" is stored as three bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(key);
}

TEST(Settings, SavedAndRestored) {
    // The arguments run bottom, top, right, left, as the values read back below show. The KBOX
    // constructor uses another order and starts with left.
    KPTR<KBOX> box(cmd_box(10, 0, 20, 5));
    EXPECT_EQ(kobj_registry_save(box, "@boxsettings", "", HKEY_CURRENT_USER), 1);
    EXPECT_EQ(ReadValue("boxsettings", "bottom"), "10");  // "@x" and "x" are one key
    EXPECT_EQ(ReadValue("@boxsettings", "left"), "5");
    KPTR<KBOX> other(new KBOX(4, 1, 6, 2));  // one edit per value: no edge crosses
    ClearBoxes();
    EXPECT_EQ(kobj_registry_read(other, "@boxsettings", HKEY_CURRENT_USER), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(other->m_left, 5);
    EXPECT_EQ(other->m_top, 0);
    EXPECT_EQ(other->m_right, 20);
    EXPECT_EQ(other->m_bottom, 10);
    // A filter stores one parameter only.
    KPTR<KBOX> moved(cmd_box(10, 0, 20, 7));
    // The filter matches without regard to case. The other values stored by the first save remain,
    // so right can still be read.
    EXPECT_EQ(kobj_registry_save(moved, "@boxsettings", "LEFT", HKEY_CURRENT_USER), 1);
    EXPECT_EQ(ReadValue("boxsettings", "left"), "7");
    EXPECT_EQ(ReadValue("boxsettings", "right"), "20");
    // A key that does not exist changes nothing and still succeeds.
    KPTR<KBOX> untouched(new KBOX(1, 2, 3, 4));
    EXPECT_EQ(kobj_registry_read(untouched, "@nosuchsettings", HKEY_CURRENT_USER), 1);
    EXPECT_EQ(untouched->m_left, 1);
    EXPECT_EQ(kframe_current(), kframe_base());
    // A variable that holds a number or a text holds no object to store or load.
    EXPECT_EQ(find_sysvar("@epsilon"), nullptr);
    EXPECT_EQ(find_sysvar("@version"), nullptr);
    EXPECT_EQ(kobj_registry_save_by_name("@epsilon", HKEY_CURRENT_USER), 0);
    EXPECT_EQ(kobj_registry_save_var("@version", "", HKEY_CURRENT_USER), 0);
    EXPECT_EQ(kobj_registry_load("@epsilon", HKEY_CURRENT_USER), 0);
}

TEST(Settings, TamperedValueRefused) {
    KPTR<KBOX> box(cmd_box(10, 0, 20, 5));
    ASSERT_EQ(kobj_registry_save(box, "@tampered", "", HKEY_CURRENT_USER), 1);
    // Overwrites values in the key the save has just made. The semicolon begins a second
    // statement, so the text is no longer one literal value and must not be applied.
    WriteValue("tampered", "left", "3; @tamper_mark = 1");
    WriteValue("tampered", "top", "-2");
    KPTR<KBOX> target(new KBOX(0, 0, 0, 0));
    ClearBoxes();
    kobj_registry_read(target, "@tampered", HKEY_CURRENT_USER);
    // One message for two changed values: left is refused, while -2 is an ordinary signed number
    // and passes.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(LibraryHas(Boxes()[0].text, "Error processing registry key:\nHKEY_CURRENT_USER\\Software\\"));
    EXPECT_TRUE(LibraryHas(Boxes()[0].text, "left=3; @tamper_mark = 1"));
    EXPECT_EQ(target->m_left, 0);   // refused
    EXPECT_EQ(target->m_top, -2);   // the other values still apply
    EXPECT_EQ(target->m_right, 20);
    // Objects are stored as calls of the commands that make such values, and read back as such.
    for (const char* text : {"left=1 2", "left=\"a;b\"", "left=@noval", "left=-2.5", "left=(box 1 2 3 4)",
                             "font1=(font \"Arial\" size=60. -bold -noitalic rotate=-5)",
                             "look1=(look (face (rgb 74.9 0. 0.)) (edge size=0.) (shadow distance=-2))"})
        EXPECT_TRUE(registry_value_is_literal(text)) << text;
    // The counterparts of the accepted texts above. A semicolon counts as text only within quotes,
    // a bracket may hold only commands that make values, however deep it is nested, and variables,
    // operators, line breaks, unbalanced brackets and anything after the closing bracket are
    // refused.
    for (const char* text : {"left=1;edit", "left=$x", "left=1+2", "left=a\nb", "left=1 right=2",
                             "left=(file_util \"x\" exists)", "left=(box 1 2 3 4); shutdown", "left=(box 1",
                             "left=(box (edit @object left=1))", "left=(box $x)", "left=((box 1))",
                             "left=(box left=(shutdown))", "left=(box 1)(box 2)x=", "left=(box -$x)"})
        EXPECT_FALSE(registry_value_is_literal(text)) << text;
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST(Settings, ParamStrings) {
    KPTR<KBOX> box(cmd_box(10, 0, 20, 5));
    CStringArray strings;
    ASSERT_EQ(kobj_param_strings(box, strings, 0), 1);
    ASSERT_EQ(strings.GetSize(), 4);
    EXPECT_EQ(strings[0], "top=0");
    EXPECT_EQ(strings[3], "right=20");
    CString text;
    kobj_registry_save(box, "@paramstrings", "", HKEY_CURRENT_USER);
    kobj_registry_values_text(box, text, "@paramstrings", HKEY_CURRENT_USER);
    // Every pair has a space in front, the first one included, and the order is that of the
    // command's parameters.
    EXPECT_EQ(text, " top=0 bottom=10 left=5 right=20");
}

// ---- library routines ---------------------------------------------------------------------------

TEST(Library, NumbersAndTexts) {
    // Roots that are not whole go up here: 2 (about 1.41) and 3 (about 1.73) both give 2, while 16
    // gives exactly 4.
    EXPECT_EQ(isqrt_round(2), 2);
    EXPECT_EQ(isqrt_round(3), 2);
    EXPECT_EQ(isqrt_round(16), 4);
    // One half in 16.16 fixed point is 65536 / 2 = 32768.
    EXPECT_EQ(scale_to_16_16(1, 2), 32768);
    // The first character goes into the higher byte: 'a' is 0x61 and 'b' is 0x62, giving 0x6162.
    // Two characters fill only the low two bytes, and int_to_fourcc turns them back.
    EXPECT_EQ(fourcc_to_int("ab"), 0x6162);
    EXPECT_STREQ(int_to_fourcc(0x6162), "ab");
    // Positions count from 1, so a start of 0 yields an empty text and 2 starts at the "e". An
    // unsupplied length means up to the end.
    EXPECT_STREQ(substring("hello", 0, 2), "");
    EXPECT_STREQ(substring("hello", 2, 3), "ell");
    EXPECT_STREQ(substring("hello", 4, K_NOVAL_INT), "lo");
    // The answer is a position from 1, which leaves 0 free to mean not found. With a last argument
    // of 1 the later match at 5 is reported instead of the one at 2.
    EXPECT_EQ(string_find("abcabc", "bc", 0), 2);
    EXPECT_EQ(string_find("abcabc", "bc", 1), 5);
    EXPECT_EQ(string_find("abc", "x", 0), 0);
    EXPECT_STREQ(string_upper("aBc"), "ABC");
    EXPECT_EQ(string_to_number("  42")->payload.i, 42);
    EXPECT_DOUBLE_EQ(string_to_number("\t2.5")->payload.d, 2.5);
    KVAL i = LibraryInt(7);
    EXPECT_STREQ(value_type_name(&i), "INT");
    EXPECT_STREQ(value_text(&i), "7");
    KPTR<KBOX> box(new KBOX);
    EXPECT_STREQ(class_name(box, 1), "kbox");
    // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
    // a type of its own and the braced list could not be deduced.
    for (auto* bad : {+[] { fourcc_to_int("abcde"); }, +[] { int_to_fourcc(0); },
                      +[] { string_to_number("x1"); }}) {
        Thrown t = Catch(bad);
        EXPECT_TRUE(t.tarso);
    }
}

// A routine that produces a number leaves it in the running frame's result as well.
TEST(Library, NumbersGoToTheFrameResult) {
    KVAL part = *find_param_value("filename_util", "part");
    KVAL seven = LibraryInt(7), other = LibraryInt(8);
    struct Case {
        std::function<int()> call;
        int value;
    } cases[] = {
        {[] { return string_length("abcd"); }, 4},
        {[] { return string_find("abcabc", "ca", 0); }, 3},
        {[&] { return choice_position(&part, "ext", 0); }, 5},
        {[&] { return choice_flag(&part, 99); }, 0},
        {[&] { return is_choice_param(&part); }, 1},
        {[&] { return is_command_or_param(&part); }, 1},
        {[&] { return value_int(&seven); }, 7},
        {[] { return fourcc_to_int("ab"); }, 0x6162},
        {[] { return is_nonempty("x"); }, 1},
        {[&] { return values_equal(&seven, &other); }, 0},
    };
    for (const Case& c : cases) {
        // A text is put into the result before each call, so an integer found there afterwards can
        // only come from the call under test, not from the case before it.
        kval_set_string("stale", &kframe_current()->m_result);
        EXPECT_EQ(c.call(), c.value);
        EXPECT_EQ(kframe_current()->m_result.type, KV_INT) << c.value;
        EXPECT_EQ(kframe_current()->m_result.payload.i, c.value);
    }
    kval_clear(&kframe_current()->m_result);
}

TEST(Library, ParametersAndChoices) {
    // Parameter names may be shortened as long as they stay unique: "sh" finds one, while "s" fits
    // several and "q" none, and both of those throw below.
    KVAL* p = find_param_value("rectangle", "sh");
    KVAL show = *p;
    ASSERT_EQ(p->type, KV_OBJ);
    EXPECT_TRUE(p->flags & KVF_PARAM_REF);
    EXPECT_EQ(is_command_or_param(p), 1);
    Thrown none = Catch([] { find_param_value("nocommand", "x"); });
    EXPECT_TRUE(LibraryHas(none.text, "Not a command name"));
    Thrown ambiguous = Catch([] { find_param_value("rectangle", "s"); });
    EXPECT_TRUE(LibraryHas(ambiguous.text, "Ambiguous parameter name"));
    Thrown missing = Catch([] { find_param_value("rectangle", "q"); });
    EXPECT_TRUE(LibraryHas(missing.text, "Not a parameter name"));

    // The choices of a parameter by position (from 1), by name and by their noted flag.
    KVAL part = *find_param_value("filename_util", "part");
    EXPECT_EQ(is_choice_param(&part), 1);
    EXPECT_EQ(is_choice_param(&show), 0);
    // The last argument picks the text: 0 for the choice's name, 1 for its description. Positions
    // outside the list, such as 0 and 6, give an empty text instead of an error.
    EXPECT_STREQ(choice_text(&part, 3, 0), "simple");
    EXPECT_STREQ(choice_text(&part, 2, 1), "Drive name");
    EXPECT_STREQ(choice_text(&part, 6, 0), "");
    EXPECT_STREQ(choice_text(&part, 0, 0), "");
    EXPECT_EQ(choice_position(&part, "", 1), 5);
    EXPECT_EQ(choice_position(&part, "ext", 0), 5);
    // Not found is -1 here, unlike string_find, which answers 0.
    EXPECT_EQ(choice_position(&part, "nothing", 0), -1);
    KVAL standard = *find_param_value("hardware", "video_standard");
    EXPECT_EQ(choice_position(&standard, "pal", 0), 5);   // exactly pal, before palvga ...
    EXPECT_EQ(choice_position(&standard, "pal5", 0), -1); // pal572, pal572_16x9
    EXPECT_EQ(choice_flag(&standard, 2), 1);               // vga
    EXPECT_EQ(choice_flag(&standard, 3), 0);               // ntsc
    EXPECT_EQ(choice_flag(&standard, 99), 0);
}

// Parameter validators: their ranges, the unsupplied integer where it is allowed, and percentages
// clamped only while a spline value is evaluated.
TEST(Library, Validators) {
    using Validator = int (*)(KVAL*, KPARAM*);
    // Values are placed at or just past the edges. Chroma gain is not one unbroken range: 15 and
    // 44 pass, 16 does not. NaN must be refused by the range checks, although every ordered
    // comparison with it is false.
    struct Case { Validator check; KVAL value; int accepted; } cases[] = {
        {valid_chroma_gain, LibraryInt(44), 1},       {valid_chroma_gain, LibraryInt(16), 0},
        {valid_chroma_gain, LibraryInt(15), 1},       {valid_int_m30_m18, LibraryInt(-17), 0},
        {valid_int_0_63_or_noval, LibraryInt(K_NOVAL_INT), 1}, {valid_int_0_63_or_noval, LibraryInt(64), 0},
        {valid_nonneg_or_noval, LibraryInt(K_NOVAL_INT), 1},  {valid_nonneg, LibraryInt(-1), 0},
        {valid_real_1_1000, Real(0.5), 0},            {valid_real_1_1000, Real(1000), 1},
        {valid_real_nonneg, Real(std::nan("")), 0},   {valid_real_m200_200, Real(std::nan("")), 0},
        {valid_percent_real, Real(101), 0},           {valid_percent_int, LibraryInt(-1), 0},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.check(&c.value, nullptr) != 0, c.accepted != 0) << kval_chars(&c.value);
    // This switch is global. While it is on, a percentage out of range is changed in place and
    // accepted: 150 becomes 100 and -5 becomes 0. NaN has no nearest limit and is still refused.
    // It must go off again, since the table above expects 101 to fail.
    set_spline_evaluation(1);
    KVAL high = Real(150), low = LibraryInt(-5), nan = Real(std::nan(""));
    EXPECT_EQ(valid_percent_real(&high, nullptr), 1);
    EXPECT_EQ(high.payload.d, 100.0);
    EXPECT_EQ(valid_percent_int(&low, nullptr), 1);
    EXPECT_EQ(low.payload.i, 0);
    EXPECT_EQ(valid_percent_real(&nan, nullptr), 0);
    set_spline_evaluation(0);
}

TEST(Library, Arrays) {
    // The result array is created first, because sorting into an unknown array is an error. It
    // receives positions, not keys: for the keys 3, 1, 3, 2 an ascending sort gives 2, 4, 1, 3.
    // Descending starts with 1, the first of the two equal 3s.
    LibraryEval("$keys[1] = 3; $keys[2] = 1; $keys[3] = 3; $keys[4] = 2; $order[1] = 0");
    ASSERT_EQ(sort_arrays(4, "$order", "$keys", "", "", 1, 0, 0), 1);
    EXPECT_EQ(LibraryEval("$order[1]").payload.i, 2);
    EXPECT_EQ(LibraryEval("$order[2]").payload.i, 4);
    EXPECT_EQ(LibraryEval("$order[3]").payload.i, 1);  // equal keys keep their order
    EXPECT_EQ(LibraryEval("$order[4]").payload.i, 3);
    ASSERT_EQ(sort_arrays(4, "$order", "$keys", "", "", -1, 0, 0), 1);
    EXPECT_EQ(LibraryEval("$order[1]").payload.i, 1);
    Thrown nothing = Catch([] { sort_arrays(0, "$order", "$keys", "", "", 1, 0, 0); });
    EXPECT_TRUE(LibraryHas(nothing.text, "Nothing to sort"));
    Thrown noKey = Catch([] { sort_arrays(2, "$order", "$nokeys", "", "", 1, 0, 0); });
    EXPECT_TRUE(LibraryHas(noKey.text, "Primary key array not found"));
    // Position 1 is still the answer of the descending sort; neither refused call has touched it.
    EXPECT_EQ(LibraryEval("$order[1]").payload.i, 1) << "a refused sort keeps the result array";

    LibraryEval("$parts[1] = 0");
    EXPECT_EQ(split_to_array("a bb\tccc", "$parts", ""), 3);
    EXPECT_STREQ(LibraryEval("$parts[3]").StringChars(), "ccc");
    EXPECT_EQ(split_to_array("x,y", "$parts", ","), 2);
    EXPECT_EQ(LibraryEval("$parts[3]").type, KV_UNDEF);  // emptied first
}

TEST(Library, TableFileAndJoin) {
    const char path[] = "ktable_test.txt";
    const char text[] = "junk\n[start]\nskipped\nred \"light red\" 1\n\ngreen x 2\n[end]\nblue y 3\n";
    {
        // The inner block closes the file through its destructor before the table is read.
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write(text, sizeof text - 1);
    }
    LibraryEval("$rows[1] = 0; $other[1] = 0; $joined[1] = 0");
    // The offset 2 counts from the [start] line and passes over it and "skipped", so "red" is row
    // 1. The quoted text is one field, the blank line makes no row, and "blue" lies beyond [end],
    // which leaves two rows.
    EXPECT_EQ(read_table_file("$rows", path, "[start]", 2, "[end]", 0, "", ""), 2);
    EXPECT_STREQ(LibraryEval("$rows[1][2]").StringChars(), "light red");
    EXPECT_STREQ(LibraryEval("$rows[2][1]").StringChars(), "green");
    // A file that cannot be found gives 0 rows, not an error.
    EXPECT_EQ(read_table_file("$rows", "/nonexistent/table", "", 0, "", 0, "", ""), 0);
    // Without a folder of its own the table is looked up in the macro folder.
    CreateDirectoryA("ktables", nullptr);
    CFile::Rename(path, "ktables/ktable_test.txt");
    k_set_macro_folders({nullptr, nullptr, [] { return CString("ktables"); }});
    EXPECT_EQ(read_table_file("$rows", path, "[start]", 2, "[end]", 0, "", ""), 2);
    // The macro folder is taken away again, so the next read can succeed only through the folder
    // passed as the last argument.
    k_set_macro_folders({nullptr, nullptr, nullptr});
    EXPECT_EQ(read_table_file("$rows", path, "[start]", 2, "[end]", 0, "", "ktables"), 2);
    // The file has to go first: RemoveDirectory removes only an empty folder.
    CFile::Remove("ktables/ktable_test.txt");
    RemoveDirectoryA("ktables");

    LibraryEval("$a[1][1] = 1; $a[1][2] = \"one\"; $a[2][1] = 2; $a[2][2] = \"two\"");
    LibraryEval("$b[1][1] = 2; $b[1][2] = \"deux\"; $b[2][1] = 1; $b[2][2] = \"un\"; $b[3][1] = 1; $b[3][2] = \"eins\"");
    // Each pair is an array number and a column: output column 1 is column 2 of $a, output column
    // 2 is column 2 of $b. The key columns are both 1, so key 1 matches two rows of $b. The result
    // is (one, un), (one, eins), (two, deux).
    std::vector<KVAL> pairs = {LibraryInt(1), LibraryInt(2), LibraryInt(2), LibraryInt(2)};
    kframe_push();
    kframe_set_list_values(pairs.data(), 4);
    EXPECT_EQ(join_arrays("$joined", "$a", "$b", 1, 1, 4, 0), 1);
    kframe_pop();
    EXPECT_STREQ(LibraryEval("$joined[1][2]").StringChars(), "un");
    EXPECT_STREQ(LibraryEval("$joined[2][2]").StringChars(), "eins");
    EXPECT_STREQ(LibraryEval("$joined[3][1]").StringChars(), "two");
    // No list frame is pushed for this call; the odd count alone is enough to refuse it.
    Thrown odd = Catch([] { join_arrays("$joined", "$a", "$b", 1, 1, 3, 0); });
    EXPECT_TRUE(LibraryHas(odd.text, "Must be in pairs"));
    // With first_only a row of the first array takes its first match alone. An array that does
    // not exist has no rows: nothing is joined and the result is emptied.
    struct Join { const char* second; int firstOnly; int answer; const char* row1; const char* row2; } joins[] = {
        {"$b", 1, 1, "un", "deux"},
        {"$missing", 0, 0, nullptr, nullptr},
    };
    for (const Join& j : joins) {
        kframe_push();
        kframe_set_list_values(pairs.data(), 4);
        EXPECT_EQ(join_arrays("$joined", "$a", j.second, 1, 1, 4, j.firstOnly), j.answer) << j.second;
        kframe_pop();
        KVAL second = LibraryEval("$joined[1][2]"), third = LibraryEval("$joined[3][1]");
        // EXPECT_STREQ treats null as equal only to null, so an undefined element is matched by a
        // null in the table and StringChars is called on strings only.
        EXPECT_STREQ(second.type == KV_STRING ? second.StringChars() : nullptr, j.row1) << j.second;
        KVAL other = LibraryEval("$joined[2][2]");
        EXPECT_STREQ(other.type == KV_STRING ? other.StringChars() : nullptr, j.row2) << j.second;
        EXPECT_EQ(third.type, KV_UNDEF) << j.second;
    }
}

// The plugged routine is a plain function and cannot capture, so the call to make is handed over
// through this global before the command runs.
std::function<void()> g_libraryCall;
int CallsTheLibrary(KVAL*, int) {
    g_libraryCall();
    return 0;
}

// Called from the body of a running command, a routine's error names that command's parameter at
// the routine's argument position and points at the parameter's value; outside a command the
// message stands alone.
TEST(Library, ErrorsNameTheArgumentPosition) {
    // These arrays exist so that a case naming them gets past the checks on them and fails at the
    // argument it is meant for.
    LibraryEval("$rows[1] = 0; $keys[1] = 1");
    KPTR<KBOX> box(new KBOX);
    // The argument is a position from 0 in the routine's own list. For join_arrays the odd count 3
    // is the sixth argument, hence 5.
    struct Case {
        std::function<void()> call;
        int argument;
        const char* message;
    } cases[] = {
        {[] { find_param_value("nocommand", "x"); }, 0, "Not a command name"},
        {[] { find_param_value("rectangle", "s"); }, 1, "Ambiguous parameter name"},
        {[] { find_param_value("rectangle", "q"); }, 1, "Not a parameter name"},
        {[] { string_to_number("x1"); }, 0, "String is not a valid number"},
        {[] { fourcc_to_int("abcde"); }, 0, "String longer than 4 bytes"},
        {[] { int_to_fourcc(0); }, 0, "Binary 0 not supported"},
        {[box] { KVAL v = Obj(box); call_command(&v, 0, 0, 0); }, 0, "Command required"},
        {[] { sort_arrays(0, "$rows", "$keys", "", "", 1, 0, 0); }, 0, "Nothing to sort"},
        {[] { sort_arrays(1, "$none", "$keys", "", "", 1, 0, 0); }, 1, "Result array not found"},
        {[] { sort_arrays(1, "$rows", "$none", "", "", 1, 0, 0); }, 2, "Primary key array not found"},
        {[] { sort_arrays(1, "$rows", "$keys", "$none", "", 1, 1, 0); }, 3, "Secondary key array not found"},
        {[] { sort_arrays(1, "$rows", "$keys", "", "$none", 1, 0, 1); }, 4, "Tertiary key array not found"},
        {[] { split_to_array("a b", "$none", ""); }, 1, "Result array not found"},
        {[] { read_table_file("$none", "t.txt", "", 0, "", 0, "", ""); }, 0, "Array not found"},
        {[] { read_table_file("$rows", "t.txt", "", -1, "", 0, "", ""); }, 3, "Parameter has invalid value"},
        {[] { join_arrays("$rows", "$rows", "$rows", 1, 1, 3, 0); }, 5, "Must be in pairs"},
        {[] { join_arrays("$none", "$rows", "$rows", 1, 1, 0, 0); }, 0, "Array not found"},
    };
    // A command of enough parameters, each given by its place.
    const std::string text = "debug_options 1 0 50 1000 0 0";
    // Character positions from 1 of the six values in the text: the name takes 13 characters and a
    // space, so the first value is at 15, and "1000" begins at 22.
    const int positions[] = {15, 17, 19, 22, 27, 29};
    KCOMMAND* command = find_command("debug_options");
    ASSERT_TRUE(command);
    PluggedCommand plug("debug_options", CallsTheLibrary, k_routine(CallsTheLibrary));
    for (const Case& c : cases) {
        g_libraryCall = c.call;
        Thrown t = Catch([&] { LibraryEval(text.c_str()); });
        // The routine's argument position is looked up among the parameters of the running
        // command, so the name in the message belongs to debug_options and not to the routine that
        // failed.
        const std::string expected = "[debug_options:" + std::string(static_cast<LPCSTR>(command->GetParam(c.argument)->GetName())) +
                                     "]  " + c.message;
        EXPECT_EQ(t.text, expected);
        EXPECT_EQ(k_last_error().position, positions[c.argument]) << c.message;
        EXPECT_EQ(kframe_current(), kframe_base()) << c.message;
        // The same call with no command running: the text must be the bare message, without the
        // bracketed prefix.
        Thrown alone = Catch(c.call);
        EXPECT_EQ(alone.text, c.message);
    }
    g_libraryCall = nullptr;
}

int g_fullScreenCalls = 0;
int CountsItsCalls() { return ++g_fullScreenCalls; }

// A call made from C is the next step of a frame of its own, which the player runs once; while
// the recorder is on, a quiet call runs at once instead, and not again.
TEST(Library, CallCommandRunsTheCallOnce) {
    k_unwind_frames(3);
    k_plug_command("full_screen", CountsItsCalls);
    // The last field is the call count straight after call_command, before any tick. Only
    // recording together with quiet gives 1.
    struct Case {
        bool recording;
        int quiet;
        int atOnce;
    } cases[] = {{false, 0, 0}, {false, 1, 0}, {true, 0, 0}, {true, 1, 1}};
    for (const Case& c : cases) {
        g_fullScreenCalls = 0;
        set_macro_recorder(c.recording, [](const char*) {});
        KVAL name;
        kval_set_string("full_screen", &name);
        call_command(&name, 0, 0, c.quiet);
        EXPECT_EQ(g_fullScreenCalls, c.atOnce) << c.recording << c.quiet;
        // Ticks until the pushed frame is gone, with a limit of five so that a frame that never
        // ends fails the check below instead of hanging the test. The total must still be 1, so a
        // call already made at once is not repeated by the player.
        for (int tick = 0; tick < 5 && kframe_current() != kframe_base(); tick++)
            k_play_tick();
        EXPECT_EQ(kframe_current(), kframe_base());
        EXPECT_EQ(g_fullScreenCalls, 1) << c.recording << c.quiet;
    }
    set_macro_recorder(FALSE, nullptr);
    // Takes the counting routine off the command again, so later tests do not reach it.
    k_plug_command("full_screen", nullptr, nullptr);
}

TEST(Library, NodeInfo) {
    KPTR<KNODE> parent(new KNODE);
    KNODE* a = parent->AddLastChild(new KNODE);
    KNODE* b = parent->AddLastChild(new KNODE);
    KNODE* c = b->AddLastChild(new KNODE);
    EXPECT_EQ(node_info(b, 9)->payload.i, 2);
    EXPECT_EQ(node_info(a, 8)->payload.i, 2);
    EXPECT_EQ(node_info(c, 10)->payload.i, 3);
    // The answer is the top of the tree, not the direct parent: c sits under b, and b under
    // parent.
    EXPECT_EQ(node_info(c, 7)->payload.object, parent.Get());
    EXPECT_EQ(node_info(nullptr, 9)->payload.i, 0);
    // Without a scene to ask, no title holds a node.
    EXPECT_EQ(node_info(c, 1)->payload.i, 0);
}

TEST(Defaults, LengthDefaultScalesWithCanvas) {
    KPTR<KPARAM> length(new KPARAM("width", nullptr, PARAM_LITERAL_DEFAULT | PARAM_SCREEN_UNITS | 1));
    // A literal default is kept in the pointer field itself as an integer, not as an address to
    // read from.
    length->GetOwnDesc()->defaultValue = reinterpret_cast<const void*>(static_cast<intptr_t>(1));
    KVAL v;
    kparam_default_value(length, &v);
    EXPECT_DOUBLE_EQ(v.payload.d, 1.0);  // the default canvas of 6 units
    // The current canvas is shared by the whole program, so a copy is kept and put back before the
    // result is checked.
    CANVAS saved = CANVAS::Current();
    CANVAS::Current().Set(720, 4.0 / 3);
    kparam_default_value(length, &v);
    CANVAS::Current() = saved;
    // The default 1 is meant for a canvas 6 units wide; at 720 it becomes 1 * 720 / 6 = 120.
    EXPECT_DOUBLE_EQ(v.payload.d, 120.0);
    EXPECT_TRUE(v.flags & KVF_DEFAULT);
}

// ---- geometry records -----------------------------------------------------------------------------

TEST(Records, Rectangles) {
    RECT empty = {0, 0, 0, 0}, r = {1, 1, 5, 5};
    RECT u = empty;
    EXPECT_TRUE(rect_union(u, r));
    EXPECT_EQ(u.right, 5);
    // The width is zero, so this rectangle counts as empty although it has a height. The union of
    // two empty ones answers false but still takes over the second.
    RECT e2 = {3, 3, 3, 9};
    u = empty;
    EXPECT_FALSE(rect_union(u, e2));
    EXPECT_EQ(u.bottom, 9);  // the second one
    RECT i = {0, 0, 2, 2};
    RECT far2 = {5, 5, 8, 8};
    // Without overlap the answer is false and the first rectangle is left with no width or no
    // height.
    EXPECT_FALSE(rect_intersect(i, far2));
    EXPECT_TRUE(i.bottom == i.top || i.right == i.left);

    WRECT d;
    // Edges move outward to whole numbers: 0.2 goes down to 0 and 9.1 goes up to 10, so the result
    // covers the whole real rectangle.
    d.Set(0.2, 0.2, 9.1, 9.9);
    RECT out;
    rect_from_drect(out, d);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 10);
    EXPECT_EQ(out.bottom, 10);
    RASTER::Current().SetSize(720, 486, 4.0 / 3);
    // Values far beyond the integer range are held back by a margin of twice the raster height, 2
    // * 486 = 972, from either end, not cut at the limit itself.
    d.Set(-1e12, 0, 1e12, 1);
    rect_from_drect(out, d);
    EXPECT_EQ(out.right, 2147483647 - 2 * 486);
    EXPECT_EQ(out.left, -2147483647 - 1 + 2 * 486);

    // The side that is too long is cut and the other kept: 100 by 100 at ratio 2 loses height to
    // 50, and 100 by 40 loses width to 80. A rectangle that already fits answers 0.
    struct Fit { RECT in; double ratio; bool changed; LONG w, h; } fits[] = {
        {{0, 0, 100, 100}, 2.0, true, 100, 50},
        {{0, 0, 100, 40}, 2.0, true, 80, 40},
        {{0, 0, 100, 50}, 2.0, false, 100, 50},
    };
    for (Fit f : fits) {
        EXPECT_EQ(rect_fit_aspect(f.in, f.ratio) != 0, f.changed);
        EXPECT_EQ(f.in.right - f.in.left, f.w);
        EXPECT_EQ(f.in.bottom - f.in.top, f.h);
    }
    RECT s = {0, 0, 10, 10};
    rect_scale(s, 0.5);
    EXPECT_EQ(s.right, 6);
    EXPECT_EQ(s.bottom, 6);
    RECT sq;
    // The corners span 10 by 6. With the last argument TRUE the shorter side, 6, is used for both,
    // measured from the first corner at 10, 10, which puts left and top at 4.
    rect_from_corners(sq, 10, 10, 0, 4, TRUE);
    EXPECT_EQ(sq.left, 4);
    EXPECT_EQ(sq.top, 4);
    EXPECT_EQ(sq.right, 10);
    EXPECT_EQ(sq.bottom, 10);
}

TEST(Records, QuadsAndAffine) {
    RECT r = {1, 2, 5, 7};
    IQUAD q;
    quad_from_rect(q, r);
    EXPECT_TRUE(quad_is_rect(q));
    IQUAD rotated;
    // The same corners, started one point later. The test for a rectangle must not depend on which
    // corner comes first.
    quad_set_points(rotated, q.p1, q.p2, q.p3, q.p0);
    EXPECT_TRUE(quad_is_rect(rotated));
    // Halves go away from zero on both sides; adding 0.5 and taking the floor would give -2 for
    // -2.5.
    EXPECT_EQ(round_half_away(-2.5), -3);
    EXPECT_EQ(round_half_away(2.5), 3);
    // The weighted mean is (0 - 5) / 2 = -2.5, and the fraction is dropped.
    POINT m = ipoint_weighted2(POINT{0, 0}, 1, POINT{-5, 5}, 1);
    EXPECT_EQ(m.x, -2);  // toward zero
    DQUAD dq;
    dq.Set(D2POINT{0.1, 0.1}, D2POINT{9.9, 0.1}, D2POINT{9.9, 4.6}, D2POINT{0.1, 4.6});
    IQUAD snapped;
    quad_snap_to_rect(snapped, dq);
    EXPECT_EQ(snapped.p0.x, 0);
    EXPECT_EQ(snapped.p1.x, 10);
    EXPECT_EQ(snapped.p2.y, 5);

    AFFINE2D a;
    a.Set(3, 90, 0);
    // Points are row vectors: x is multiplied by the first row, y by the second, and the m3x terms
    // are added. A turn of 90 takes (1, 0) to (0, 1); the tolerance is there because a float
    // cosine of 90 degrees is not exactly zero.
    float x = 1 * a.m00 + 0 * a.m10 + a.m30, y = 1 * a.m01 + 0 * a.m11 + a.m31;
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
    AFFINE2D before = a;
    // A first argument of 7 leaves the matrix as it was, so m01 must still hold the value from the
    // rotation.
    a.Set(7, 1, 1);
    EXPECT_EQ(a.m01, before.m01);
    AFFINE2D t, s, p;
    t.SetTranslation(1, 0);
    s.SetScale(2, 2);
    // The left factor is applied first: the shift of 1 is doubled by the scale, giving 2. In the
    // other order it would stay 1.
    AFFINE2D::Product(p, t, s);  // translate, then scale
    EXPECT_EQ(p.m30, 2);
    D4MATRIX matrix;
    p.ToMatrix(matrix);
    // The flat transform has no third axis, so the larger matrix keeps 1 there and the scale of 2
    // does not reach it.
    EXPECT_EQ(matrix.m22, 1);
    EXPECT_EQ(matrix.m30, 2);
    // 16.16 fixed point: the upper half is the floor, the lower half the fraction above it.
    AFFINE2D fixed(1.5f, -0.5f, -1.25f, 2.0f, 0, 0);
    int32_t words[4];
    // A negative number is its floor plus a positive fraction: -0.5 is -1 + 0.5, giving 0xFFFF and
    // 0x8000, and -1.25 is -2 + 0.75, giving 0xFFFE and 0xC000.
    fixed.ToFixedMatrix(words);
    EXPECT_EQ(words[0], 0x00018000);
    EXPECT_EQ(static_cast<uint32_t>(words[1]), 0xFFFF8000u);
    EXPECT_EQ(static_cast<uint32_t>(words[2]), 0xFFFEC000u);
    EXPECT_EQ(words[3], 0x00020000);
}

}  // namespace
