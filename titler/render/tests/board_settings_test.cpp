// The output-board settings as the user gives them in K text: the standards and their rasters and
// field rates, every parameter's range, selecting settings through @hardware with the dvr.ini it
// writes, the registry's standard; the raster's standard lookups and @resolution; the board
// interface and the channel command.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/PREFERENCE.h"
#include "eval_kit.h"
#include "lang/KSysvars.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/HARDWARE.h"
#include "render/RASTER.h"
#include "render/RESOLUTION_LISTENER.h"
#include "render/TV_BOARD.h"

namespace {

// Feeds K text to the evaluator and compares what comes out in process-wide state: the current
// raster and canvas, the field rate, the current HARDWARE, the system variables and dvr.ini.
// Settings objects are made by EvalAs and handed on by Select, while ErrorOf gives a command's
// error as text, empty when the command was accepted. Because that state outlives a test, the
// BoardSettings fixture resets it before and after its tests, and the plain Rasters tests set the
// canvas they need themselves. The last test makes a board by its class name and drives it through
// the channel command.
std::string IniValue(const char* section, const char* key) {
    char buffer[64] = {0};
    // A bare file name sends the profile functions to the Windows directory, not the working
    // directory, so the reads and writes of these tests meet in one file. A missing section or key
    // gives the empty default, and a value of more than 63 characters is cut to fit the buffer.
    GetPrivateProfileStringA(section, key, "", buffer, sizeof(buffer), "dvr.ini");
    return buffer;
}

// Puts a known word in the four places where the output modules go, so that a later read tells a
// value written by a selection from one left alone.
void MarkIni() {
    for (const char* section : {"VideoOutput 1", "VideoOutput 2"})
        for (const char* key : {"Mode", "MODSET"})
            WritePrivateProfileStringA(section, key, "untouched", "dvr.ini");
}

// Callers pass the bare name, since the @ that the lookup takes is added here.
int IntVariable(const char* name) {
    KVAL value;
    get_sysvar_val((std::string("@") + name).c_str(), &value);
    return value.Int();
}

double RealVariable(const char* name) {
    KVAL value;
    get_sysvar_val((std::string("@") + name).c_str(), &value);
    return value.Double();
}

// Each test starts from the NTSC 480-line raster the command's defaults give, without a
// current object, and leaves it that way.
class BoardSettings : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        // Reset has no line for the preference, which an assignment to @resolution changes along
        // with the canvas. The 6 agrees with the canvas height that Reset sets.
        GetPreference()->m_resolution = 6;
    }
    static void Reset() {
        ResetHardware();
        RASTER::Current().SetSize(720, 480, 4.0 / 3.0);
        CANVAS::Current().Set(6, 4.0 / 3.0);
        SetFieldRate(60);
        // After ResetHardware the next GetHardware builds the settings anew, the registry's
        // standard included, which the registry test depends on. This line therefore both makes
        // the fresh object and computes the raster from it, so it stays last.
        GetHardware()->ComputeRaster();
    }
    // A fatal assertion leaves only the function it stands in. Text that makes no object is
    // reported as a failure, but the calling test then goes on with the settings it had before.
    static void Select(const char* text) {
        KPTR<HARDWARE> h = EvalAs<HARDWARE>(text);
        ASSERT_TRUE(h) << text;
        h->Select();
    }
};

TEST(Rasters, StandardsTheirLookupsAndFieldRates) {
    struct Case {
        int n, width, height;
        double aspect;
        int fields;
    } cases[] = {{1, 640, 480, 4.0 / 3, 60},  {2, 720, 486, 4.0 / 3, 60},  {3, 720, 576, 4.0 / 3, 50},
                 {4, 768, 576, 4.0 / 3, 50},  {5, 720, 486, 16.0 / 9, 60}, {6, 720, 576, 16.0 / 9, 50},
                 {7, 720, 480, 4.0 / 3, 60},  {8, 720, 572, 4.0 / 3, 50},  {9, 720, 572, 16.0 / 9, 50},
                 {10, 720, 480, 16.0 / 9, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        RASTER r;
        r.SetFromStandard(c.n);
        EXPECT_EQ(r.Width(), c.width);
        EXPECT_EQ(r.Height(), c.height);
        EXPECT_DOUBLE_EQ(r.aspect, c.aspect);
        EXPECT_EQ(r.GetVideoStandard(), c.n);
        // The rate follows from the height alone: 480 and 486 lines give 60 fields, 572 and 576
        // give 50. The checks at 500 and 501 lines below pin the exact turn.
        EXPECT_EQ(FieldRateForLines(c.height), c.fields);
    }
    RASTER r;
    // Eleven is one past the last standard, and the raster ends up without a width but with the
    // 4:3 aspect.
    r.SetFromStandard(11);
    EXPECT_EQ(r.Width(), 0);
    EXPECT_DOUBLE_EQ(r.aspect, 4.0 / 3);
    // The lookup has two ways to say no: -1 for a raster that was never given a size, and 0 for a
    // real size that matches no standard.
    EXPECT_EQ(RASTER().GetVideoStandard(), -1);
    // This literal is the same double as 16.0 / 9, so the size is found as standard 5. The 1.78
    // below is off by about 0.002 and already matches nothing, and 640 by 480 at 16:9 is a known
    // size with the wrong aspect.
    r.SetSize(720, 486, 1.7777777777777777);
    EXPECT_EQ(r.GetVideoStandard(), 5);
    r.SetSize(720, 486, 1.78);
    EXPECT_EQ(r.GetVideoStandard(), 0);
    r.SetSize(640, 480, 16.0 / 9);
    EXPECT_EQ(r.GetVideoStandard(), 0);
    EXPECT_EQ(FieldRateForLines(500), 60);
    EXPECT_EQ(FieldRateForLines(501), 50);
    // The single-standard tests: width, height and the exact aspect.
    using Test = BOOL (RASTER::*)() const;
    // The array order is the numbering: entry t answers for standard t + 1 and must be false for
    // the other nine. A new standard has to be added at its own number, with both loop bounds
    // raised.
    const Test tests[10] = {&RASTER::IsVga,       &RASTER::IsNtsc,     &RASTER::IsPal,
                            &RASTER::IsPalVga,    &RASTER::IsNtsc16x9, &RASTER::IsPal16x9,
                            &RASTER::IsNtsc480,   &RASTER::IsPal572,   &RASTER::IsPal572_16x9,
                            &RASTER::IsNtsc480_16x9};
    for (int n = 1; n <= 10; n++) {
        r.SetFromStandard(n);
        for (int t = 0; t < 10; t++)
            EXPECT_EQ((r.*tests[t])(), t + 1 == n) << "standard " << n << " test " << t + 1;
    }
    r.SetSize(720, 576, 1.34);
    EXPECT_FALSE(r.IsPal());
    // Zero is the lookup's answer for an unmatched size, not a standard of its own, so no raster
    // may claim to be it.
    EXPECT_FALSE(RASTER().IsStandard(0));
}

// Keeps the factors in the order they arrive, so a test can count the calls as well as check the
// values. Nothing registers it by hand: being constructed is enough to be told, so it must exist
// before the assignment under test.
class Listener : public RESOLUTION_LISTENER {
public:
    void OnScale(double factor) override { factors.push_back(factor); }
    std::vector<double> factors;
};

TEST(Rasters, TheResolutionVariablesTellTheListeners) {
    CANVAS::Current().Set(6, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(RealVariable("res_factor"), 1.0);
    Listener listener;
    EXPECT_EQ(ErrorOf("@resolution = 486"), "");
    ASSERT_EQ(listener.factors.size(), 1u);
    // The canvas goes from 6 to 486 units, so the factor told is 486 / 6 = 81. The variable
    // res_factor, which was 1 at height 6, reaches the same 81.
    EXPECT_DOUBLE_EQ(listener.factors[0], 81);
    EXPECT_DOUBLE_EQ(RealVariable("resolution"), 486);
    EXPECT_DOUBLE_EQ(RealVariable("res_factor"), 81);
    EXPECT_DOUBLE_EQ(GetPreference()->m_resolution, 486);
    // Setting the height already in force is accepted but tells nobody, and neither does the
    // refused 0 after it. The count of one call proves both.
    EXPECT_EQ(ErrorOf("@resolution = 486"), "");
    EXPECT_EQ(listener.factors.size(), 1u);
    EXPECT_NE(ErrorOf("@resolution = 0"), "");
    EXPECT_EQ(listener.factors.size(), 1u);
    EXPECT_EQ(ErrorOf("@resolution = 6"), "");
    RASTER::Current().SetSize(720, 480, 4.0 / 3.0);
    // At 6 units high and 4:3 the canvas is 8 units wide, so the full 720 dots make 8 units, and
    // 240 of the 480 lines make half the height, 3.
    EXPECT_DOUBLE_EQ(DotsToUnits(720), 8);
    EXPECT_DOUBLE_EQ(LinesToUnits(240), 3);
}

// The grid's unit is the power of ten of the canvas height, not the height itself: a size of 80
// set on a 486-unit canvas must come back as 80.
TEST(Rasters, SnapToCanvasGridStepsByTheDecadeOfTheCanvasHeight) {
    // One step is the decade divided by steps, and x moves to trunc(x / step + 0.5) steps. At
    // height 6 with 4 steps, 1.23 is 4.92 steps; adding 0.5 and truncating gives 5, so 1.25. For
    // -1.23 the sum is -4.42, truncated to -4, so the result is -1.0 and not the nearer -1.25.
    const struct {
        double height;
        double x;
        int steps;
        double expected;
    } cases[] = {
        {6, 1.23, 4, 1.25},          // decade 1
        {486, 80, 10000, 80},        // decade 100: whole sizes stay whole
        {486, 80.016, 100, 80},      // a hundredth of a hundred units
        {486, 12.5, 10000, 12.5},
        {480, 0.0001, 10000, 0},     // below half a step
        {6, 0.125, 4, 0.25},         // half a step goes up
        {6, -1.23, 4, -1.0},         // add a half and truncate, as outlines were stored
        {6, -1.4, 4, -1.25},
        {0.5, 0.123, 10, 0.12},      // a canvas below one unit: decade 0.1
        {6, 2.5, 0, 2.5},            // no steps: unchanged
        {6, 3e9, 10, 3e9},           // an index beyond an int: unchanged
    };
    for (const auto& c : cases) {
        CANVAS::Current().Set(c.height, 4.0 / 3.0);
        EXPECT_NEAR(SnapToCanvasGrid(c.x, c.steps), c.expected, 1e-9)
            << "height " << c.height << " x " << c.x << " steps " << c.steps;
    }
    // A height of zero has no decade to take a step from, so x must come back exactly as given,
    // which is why this check has no tolerance.
    CANVAS::Current().Set(0, 4.0 / 3.0);
    EXPECT_EQ(SnapToCanvasGrid(1.23, 4), 1.23);
    // There is no fixture here to restore the canvas, so the test does it itself.
    CANVAS::Current().Set(6, 4.0 / 3.0);
}

TEST_F(BoardSettings, TheCommandsDefaultsAndStoredValues) {
    KPTR<HARDWARE> h = EvalAs<HARDWARE>("hardware");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->outputs, 1);
    EXPECT_EQ(h->video_standard, 7);
    EXPECT_EQ(h->in_chrominance_gain, 3);
    EXPECT_EQ(h->in_svideo_chrominance_gain, 25);
    EXPECT_EQ(h->in_color_killer_threshold, -18);
    EXPECT_EQ(h->pal_in_switch_sensitivity, 127);
    // On at the 60 fields that Reset sets; the end of this test sees the other default.
    EXPECT_EQ(h->in_comb_filter, 1);
    EXPECT_EQ(h->in_composite_key_gain, 0);  // unset leaves the field as made
    EXPECT_EQ(h->ntsc_out_composite_gamma, 1);
    EXPECT_EQ(h->in_svideo_aperture_bandpass_frequency, 4);

    // The custom values come after in_alpha and in_shaped in the object, not in the command.
    h = EvalAs<HARDWARE>("hardware video_standard=custom custom_xres=1024 custom_yres=768 custom_xaspect=4 "
                         "custom_yaspect=3 -in_alpha in_chrominance_gain=44 input_source=svideo "
                         "in_svideo_key_gain=12 field_dominance=even");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Value(4), 1);
    // Value goes by position in the object, so the custom width and height are found at 6 and 7
    // wherever they stood in the command.
    EXPECT_EQ(h->Value(6), 1024);
    EXPECT_EQ(h->Value(7), 768);
    EXPECT_EQ(h->in_chrominance_gain, 3);
    // The key gain follows the input source: with svideo selected it has to be the 12 given as
    // in_svideo_key_gain.
    EXPECT_EQ(h->GetKeyGain(), 12);
    EXPECT_EQ(h->GetFirstField(), 2);
    // Its action makes the same object again.
    std::string text;
    const CString raw = kobj_action_text_simple(h);
    // The pointer runs through raw's own buffer, so raw must outlive the loop. The cast to
    // unsigned keeps bytes of 128 and more, which a signed char would make negative and turn into
    // blanks.
    for (const char* p = raw; *p; p++)
        text += static_cast<unsigned char>(*p) >= 32 ? *p : ' ';  // the printer's layout marks as blanks
    KPTR<HARDWARE> again = EvalAs<HARDWARE>(text.c_str());
    ASSERT_TRUE(again) << text;
    EXPECT_TRUE(again->IsEqual(h));

    // The chrominance gain 44 is taken as the gain 3, and so it reads back: intended, not a slip.
    for (const auto& [given, stored] : {std::pair{44, 3}, {15, 15}, {0, 0}}) {
        // The parentheses make the object first and the :in_chrominance_gain behind them reads the
        // field back, so one line of K text covers both the storing and the reading.
        const std::string line = "(hardware in_chrominance_gain=" + std::to_string(given) + "):in_chrominance_gain";
        KVAL read;
        kval_copy(eval_command_text(line.c_str()), &read);
        EXPECT_EQ(read.type, KV_INT) << line;
        EXPECT_EQ(read.Int(), stored) << line;
    }

    // A 50-field standard in force turns the comb filter's default off.
    Select("hardware video_standard=pal in_comb_filter=1");
    // The object just selected had the filter turned on, so the 0 shows that the default comes
    // from the field rate and is not copied from the current settings.
    EXPECT_EQ(EvalAs<HARDWARE>("hardware")->in_comb_filter, 0);
}

TEST_F(BoardSettings, TheAccessorsWithoutACaller) {
    KPTR<HARDWARE> h = EvalAs<HARDWARE>("hardware input_source=yuv in_y_gain=10 in_u_gain=11 in_v_gain=12 "
                                        "in_red_gain=20 in_mii_bmy_gain=30");
    ASSERT_TRUE(h);
    // The index counts within the gains of the current source: for yuv 0 is in_y_gain, 1 is
    // in_u_gain and 2 is in_v_gain, for rgb 0 is in_red_gain, and for mii 2 is in_mii_bmy_gain.
    EXPECT_EQ(h->GetInputGain(0), 10);
    EXPECT_EQ(h->GetInputGain(2), 12);
    h->SetInputGain(1, 7);
    EXPECT_EQ(h->in_u_gain, 7);
    h->input_source = 2;  // rgb
    EXPECT_EQ(h->GetInputGain(0), 20);
    h->input_source = 6;  // mii
    EXPECT_EQ(h->GetInputGain(2), 30);
    // Composite, svideo and d1 have no such gains.
    h->input_source = 4;
    EXPECT_EQ(h->GetInputGain(0), static_cast<int>(K_NOVAL_INT));
    // Setting a gain on a source that has none is ignored: in_red_gain keeps the 20 from the
    // command.
    h->SetInputGain(0, 5);
    EXPECT_EQ(h->in_red_gain, 20);
    EXPECT_EQ(h->GetInputGain(3), static_cast<int>(K_NOVAL_INT));
    // A Pentium-class processor: the level from the environment, else 5.
    SetEnvironmentVariableA("PROCESSOR_LEVEL", "6");
    EXPECT_EQ(HARDWARE::GetProcessorLevel(), 6);
    SetEnvironmentVariableA("PROCESSOR_LEVEL", "x");
    EXPECT_EQ(HARDWARE::GetProcessorLevel(), 5);
    // A null value removes the variable from this process, so the fallback 5 is checked both for
    // text that is no number and for no variable at all.
    SetEnvironmentVariableA("PROCESSOR_LEVEL", nullptr);
    EXPECT_EQ(HARDWARE::GetProcessorLevel(), 5);
    EXPECT_EQ(HARDWARE::IsPresent(), 1);
    // A default object, alone or with the standard and source last sent to the board.
    Select("hardware video_standard=pal input_source=rgb");
    KPTR<HARDWARE> current = EvalAs<HARDWARE>("hardware video_standard=ntsc input_source=svideo");
    ASSERT_TRUE(current);
    current->MakeCurrent();  // the board keeps what it was sent
    KPTR<HARDWARE> plain = HARDWARE::MakeDefault(FALSE);
    KPTR<HARDWARE> like = HARDWARE::MakeDefault(TRUE);
    ASSERT_TRUE(plain && like);
    EXPECT_EQ(plain->video_standard, 2);
    EXPECT_EQ(plain->input_source, 1);
    // These are the pal and rgb that Select sent, not the ntsc and svideo of the object made
    // current afterwards.
    EXPECT_EQ(like->video_standard, 3);
    EXPECT_EQ(like->input_source, 2);
    EXPECT_EQ(like->in_chrominance_gain, 3);
}

TEST_F(BoardSettings, EveryRangedParameterTakesItsEndsAndRefusesBeyond) {
    // One row serves a blank-separated list of parameters with the same range. The unset flag
    // marks those that also take @noval, which is why in_svideo_chrominance_gain has its own row
    // although its range is the 0 to 63 of the row above. Where the flag is false, @noval is not
    // tried.
    struct Case {
        const char* names;
        int low, high;
        bool unset;
    } cases[] = {
        {"in_composite_key_gain in_svideo_key_gain in_rgb_key_gain in_yuv_key_gain in_beta_key_gain "
         "in_mii_key_gain in_red_gain in_green_gain in_blue_gain in_y_gain in_u_gain in_v_gain in_beta_y_gain "
         "in_beta_rmy_gain in_beta_bmy_gain in_mii_y_gain in_mii_rmy_gain in_mii_bmy_gain out_key_gain "
         "out_encoder_gain out_rgb_gain out2_key_gain out2_encoder_gain out2_rgb_gain",
         0, 63, true},
        {"in_svideo_chrominance_gain", 0, 63, false},
        {"in_composite_key_delay in_svideo_key_delay in_rgb_key_delay in_yuv_key_delay in_beta_key_delay "
         "in_mii_key_delay in_pedestal pal_in_switch_sensitivity",
         0, 255, false},
        {"out_key_delay out2_key_delay", 0, 225, false},
        {"out_key_fine_delay out2_key_fine_delay", 0, 3, false},
        {"out_horiz_phase out2_horiz_phase", -54, 54, false},
        {"out_horiz_fine_phase out2_horiz_fine_phase", -16, 15, false},
        {"in_luminance_delay_factor", -8, 7, false},
        {"in_chrominance_gain", 0, 15, false},
        {"in_color_killer_threshold", -30, -18, false},
        {"in_decoder_y_gain in_decoder_v_gain", 0, 1023, true},
        {"in_decoder_u_gain", 0, 2047, true},
        {"ntsc_in_composite_horiz_position ntsc_in_svideo_horiz_position ntsc_in_rgb_horiz_position "
         "ntsc_in_yuv_horiz_position ntsc_in_beta_horiz_position ntsc_in_mii_horiz_position "
         "ntsc_in_d1_horiz_position pal_in_composite_horiz_position pal_in_d1_horiz_position",
         -32, 32, false},
        {"ntsc_in_composite_vert_position ntsc_in_d1_vert_position pal_in_svideo_vert_position "
         "pal_in_mii_vert_position",
         -8, 8, false},
        {"ntsc_in_hue", -180, 179, false},
        {"ntsc_out_subcarrier_phase pal_out_subcarrier_phase ntsc_out2_subcarrier_phase pal_out2_subcarrier_phase",
         -182, 181, false},
    };
    for (const Case& c : cases) {
        std::string names = c.names;
        size_t start = 0;
        while (start < names.size()) {
            // The last name has no blank after it, so the search fails and the end becomes the
            // size of the list. Start then moves to one past the size, and the loop stops.
            size_t end = names.find(' ', start);
            if (end == std::string::npos)
                end = names.size();
            const std::string name = names.substr(start, end - start);
            start = end + 1;
            SCOPED_TRACE(name);
            auto run = [&](long long v) { return ErrorOf(("hardware " + name + "=" + std::to_string(v)).c_str()); };
            EXPECT_EQ(run(c.low), "");
            EXPECT_EQ(run(c.high), "");
            // One step outside each end. For in_chrominance_gain these are -1 and 16, so its
            // exception at 44 lies beyond this check and gets its own below.
            EXPECT_NE(run(c.low - 1), "");
            EXPECT_NE(run(c.high + 1), "");
            if (c.unset)
                EXPECT_EQ(ErrorOf(("hardware " + name + "=@noval").c_str()), "");
        }
    }
    // 44 is the one chrominance gain beyond 15 that is taken.
    EXPECT_EQ(ErrorOf("hardware in_chrominance_gain=44"), "");
    // The neighbour 43 shows that 44 is a single exception and not part of a second range.
    EXPECT_NE(ErrorOf("hardware in_chrominance_gain=43"), "");
    EXPECT_NE(ErrorOf("hardware video_standard=secam"), "");
}

TEST_F(BoardSettings, SelectingAStandardSetsTheRasterAndWritesTheModules) {
    // Without the marks, module names left in the file by an earlier run would pass for ones
    // written by this selection.
    MarkIni();
    Select("hardware video_standard=pal");
    EXPECT_EQ(RASTER::Current().Width(), 720);
    EXPECT_EQ(RASTER::Current().Height(), 576);
    EXPECT_DOUBLE_EQ(RASTER::Current().aspect, 4.0 / 3);
    EXPECT_EQ(GetFieldRate(), 50);
    EXPECT_EQ(IntVariable("fieldspersec"), 50);
    EXPECT_EQ(GetHardware()->video_standard, 3);
    for (const char* section : {"VideoOutput 1", "VideoOutput 2"})
        for (const char* key : {"Mode", "MODSET"})
            EXPECT_EQ(IniValue(section, key), "VXEPCRGB.MOD") << section << " " << key;

    // Only a gain differs: neither the raster nor the file changes.
    MarkIni();
    // This step leans on the selection above: pal must already be in force, or the standard would
    // count as changed and the modules would be written again.
    Select("hardware video_standard=pal in_composite_key_gain=20");
    EXPECT_EQ(GetHardware()->in_composite_key_gain, 20);
    EXPECT_EQ(RASTER::Current().Height(), 576);
    EXPECT_EQ(IniValue("VideoOutput 1", "Mode"), "untouched");

    // The modules per standard; 0 and 7 to 10 write nothing.
    struct Case {
        // The keyword is selected, then first is expected for output 1 and second for output 2.
        // The vga and palvga standards name a module for output 1 only, so the second mark
        // survives.
        const char* keyword;
        const char* first;
        const char* second;
    } cases[] = {{"vga", "CENCMP.MOD", "untouched"},     {"ntsc", "VXENCRGB.MOD", "VXENCRGB.MOD"},
                 {"palvga", "CEPCMP.MOD", "untouched"},   {"ntsc_16x9", "VXENCRGB.MOD", "VXENCRGB.MOD"},
                 {"pal_16x9", "VXEPCRGB.MOD", "VXEPCRGB.MOD"}, {"ntsc480", "untouched", "untouched"},
                 {"pal572_16x9", "untouched", "untouched"}};
    // No keyword repeats the one before it, because selecting the standard already in force writes
    // nothing and would leave the marks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        MarkIni();
        Select(("hardware video_standard=" + std::string(c.keyword)).c_str());
        // Reading MODSET for one output and Mode for the other touches both keys and both outputs
        // with two reads.
        EXPECT_EQ(IniValue("VideoOutput 1", "MODSET"), c.first);
        EXPECT_EQ(IniValue("VideoOutput 2", "Mode"), c.second);
    }

    // A custom raster of more than 500 lines runs at 50 fields.
    Select("hardware video_standard=custom custom_xres=1024 custom_yres=768 custom_xaspect=4 custom_yaspect=3");
    EXPECT_EQ(RASTER::Current().Width(), 1024);
    EXPECT_EQ(RASTER::Current().Height(), 768);
    EXPECT_EQ(GetFieldRate(), 50);
    // @hardware takes settings objects only.
    EXPECT_NE(ErrorOf("@hardware = (fbox 0 1 1 0)"), "");
    EXPECT_EQ(ErrorOf("@hardware = (hardware video_standard=ntsc480)"), "");
    EXPECT_EQ(RASTER::Current().Height(), 480);
}

TEST_F(BoardSettings, TheRegistryCanNameTheFirstStandard) {
    CString keyName, valueName;
    // The key and value names come from the string table, so the test writes where the settings
    // code reads. The assertion stops the test before an empty key name could be used.
    load_string(keyName, 2447);
    load_string(valueName, 2448);
    ASSERT_FALSE(keyName.IsEmpty());
    HKEY key = nullptr;
    // Writing below HKEY_LOCAL_MACHINE normally takes administrator rights, and without them the
    // test ends here.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string other = "Unexpected registry value for video standard\n";
    const std::string otherType = "Unexpected registry value type for video standard\n";
    struct Case {
        DWORD type;
        const char* value;
        DWORD size;  // 0: the string's own
        int standard;
        // The standard alone cannot tell an accepted "0" from a refused value, since both end as
        // 7. The expected trace text separates them.
        std::string trace;
    } cases[] = {{REG_SZ, "1", 0, 8, ""},
                 {REG_SZ, "0", 0, 7, ""},
                 {REG_SZ, "2", 0, 7, other},
                 {REG_SZ, "11", 0, 7, other},
                 {REG_DWORD, "\1\0\0\0", 4, 7, otherType},
                 {REG_BINARY, "1", 1, 7, otherType},
                 {REG_BINARY, "1234", 4, 7, otherType}};
    std::string traced;
    set_debug_sink([&](const char* text) { traced += text; });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.type));
        // A string is stored with its closing zero, hence the + 1. The REG_DWORD row must give its
        // size, because strlen would stop at the first zero byte and count 1.
        const DWORD size = c.size ? c.size : static_cast<DWORD>(strlen(c.value) + 1);
        RegSetValueExA(key, valueName, 0, c.type, reinterpret_cast<const BYTE*>(c.value), size);
        // Drops the settings so that the next GetHardware reads the registry again. The trace is
        // cleared after the reset, so it holds only what that reading reports.
        ResetHardware();
        traced.clear();
        EXPECT_EQ(GetHardware()->video_standard, c.standard);
        // A value longer than the two bytes read still tells its type.
        EXPECT_EQ(traced, c.trace);
    }
    // The sink refers to the local string traced, so it has to be removed before this function
    // returns.
    set_debug_sink(nullptr);
    RegDeleteValueA(key, valueName);
    RegCloseKey(key);
    // With the value deleted, one more reset keeps the last case from staying in force, and the
    // check below sees the standard without any registry value.
    ResetHardware();
    EXPECT_EQ(GetHardware()->video_standard, 7);
}

// Counts the calls it gets in place of doing any output. The DYNCREATE macros register the class
// with MFC under its name, which is what lets CreateTvBoard make one from the text alone.
class COUNTING_BOARD : public TV_BOARD {
    DECLARE_DYNCREATE(COUNTING_BOARD)
public:
    void StartOutput() override { starts++; }
    void StopOutput() override { stops++; }
    int starts = 0, stops = 0;
};
IMPLEMENT_DYNCREATE(COUNTING_BOARD, TV_BOARD)

TEST(Board, TheChannelCommandStartsAndStopsABoardMadeByName) {
    // CObject is a real class but no TV_BOARD, and the second name belongs to no class. Both must
    // give null.
    EXPECT_FALSE(CreateTvBoard("CObject"));
    EXPECT_FALSE(CreateTvBoard("NO_SUCH_BOARD"));
    auto* board = static_cast<COUNTING_BOARD*>(CreateTvBoard("COUNTING_BOARD"));
    ASSERT_TRUE(board);
    EXPECT_EQ(GetTvBoard(), board);
    EXPECT_EQ(ErrorOf("channel online"), "");
    EXPECT_EQ(board->starts, 1);
    EXPECT_EQ(ErrorOf("channel program_preview"), "");
    // The count goes to 2, so program_preview starts the output again even though the channel is
    // already online.
    EXPECT_EQ(board->starts, 2);
    EXPECT_EQ(ErrorOf("channel offline"), "");
    EXPECT_EQ(board->stops, 1);
    EXPECT_NE(ErrorOf("channel usage=live"), "");

    KPTR<TV_FBUF> fbuf = board->NewFbufRect(720, 486, 0, 0);
    EXPECT_EQ(fbuf->Width(), 720);
    EXPECT_EQ(fbuf->Height(), 486);
    EXPECT_EQ(fbuf->m_boardState, 1);
    KPTR<TV_FBUF> copy = board->NewFbufFrom(fbuf, 0, 0);
    EXPECT_EQ(copy->Width(), 720);
    // COUNTING_BOARD overrides only the start and the stop, so these answers, like the buffers
    // above, are TV_BOARD's own.
    EXPECT_EQ(board->RendersDisplayBuffer(), 0);
    EXPECT_EQ(board->Operation27(9, 4), 9);
    DeleteTvBoard();
    // There is still a board to ask after the deletion. The pointer named board must not be used
    // from here on.
    EXPECT_TRUE(GetTvBoard());
}

}  // namespace
