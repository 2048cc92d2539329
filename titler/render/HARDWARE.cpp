/*
 * Keeps the video hardware settings in one object, the current one, and carries a change of them
 * through to the raster, the canvas, the title, the windows and dvr.ini. The hardware command
 * turns a row of integers into a HARDWARE object; giving that object to @hardware runs Select,
 * which applies it and then stores it as current. Three places hold settings: the @hardware
 * variable, a stand-by pointer used until that variable has storage, and a copy of what was last
 * applied. Most steps compare new settings with the current or applied ones, so the new object
 * must be stored after those comparisons, not before. Two orders of the fields exist, the object's
 * and the command's, and ParamFields translates between them.
 */
#include "render/HARDWARE.h"

#include <afxapp.h>
#include <windows.h>

#include <cstring>

#include "app/CHANNEL_MANAGER.h"
#include "app/LAYOUT_LIST.h"
#include "app/TARSO_FRAME.h"
#include "app/PREFERENCE.h"
#include "lang/ACTION.h"
#include "lang/CHOICE_DESC.h"
#include "lang/KBindings.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValidators.h"
#include "lang/PARAM_DESC.h"
#include "lang/SYSVAR_DESC.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_FRAME.h"
#include "render/RASTER.h"
#include "render/RESOLUTION_LISTENER.h"

IMPLEMENT_DYNAMIC(HARDWARE, KOBJ)
IMPLEMENT_KCLASS(HARDWARE, "hard")

void (*HARDWARE::s_resetLayoutHook)() = nullptr;

namespace {

// The address of the C++ routine identifies the command. The binding table and MakeAction both
// pass ROUTINE(cmd_hardware), so an action made from an object names the same routine as the typed
// command.
#define ROUTINE(f) reinterpret_cast<const void*>(&(f))
// Carries a small integer, negative ones included, in a pointer-sized default slot. GetHardware
// casts it back the same way when it reads the literal defaults.
#define LIT(v) reinterpret_cast<const void*>(static_cast<intptr_t>(v))

// ---- the standards --------------------------------------------------------------------------------

struct Standard {
    int width, height, aspectX, aspectY;
};
// Indexed by the video_standard number, so the rows must stay in the order of the numbers in
// kc_video_standard: 7 gives 720 x 480 at 4:3, for instance. Row 0 is empty because custom takes
// its size from the custom fields.
const Standard kStandards[11] = {{0, 0, 0, 0},       {640, 480, 4, 3},  {720, 486, 4, 3}, {720, 576, 4, 3},
                                 {768, 576, 4, 3},   {720, 486, 16, 9}, {720, 576, 16, 9}, {720, 480, 4, 3},
                                 {720, 572, 4, 3},   {720, 572, 16, 9}, {720, 480, 16, 9}};

// Is50 and Is60 split the standards 1 to 10 between them. Custom (0) is in neither, so a false
// answer from one does not mean that the other is true.
bool Is50(int standard) { return standard == 3 || standard == 4 || standard == 6 || standard == 8 || standard == 9; }
bool Is60(int standard) { return standard == 1 || standard == 2 || standard == 5 || standard == 7 || standard == 10; }

// ---- the current and applied settings ---------------------------------------------------------

KPTR<HARDWARE> g_applied;
// Before the language runs there is no @hardware to hold the settings.
KPTR<HARDWARE> g_early;

// Looked up by name on each call, not cached, because the variable is missing until
// register_hardware_commands has run.
SYSVAR_DESC* HardwareRow() { return find_named_value("hardware", 0); }

// The object in @hardware wins; the stand-by pointer answers while the variable is missing, has no
// storage or is empty. May return null, and unlike GetHardware it creates nothing. The cast is
// unchecked, so @hardware must hold no other class; HardwareSet turns such values away.
HARDWARE* Current() {
    SYSVAR_DESC* row = HardwareRow();
    if (row && row->storage)
        if (KOBJ* held = *static_cast<KOBJ**>(row->storage))
            return static_cast<HARDWARE*>(held);
    return g_early;
}

// Puts the object in exactly one of the two places. The hold keeps it alive when it was g_early
// that owned it, since g_early is cleared once the variable has taken over.
void StoreCurrent(HARDWARE* hardware) {
    KPTR<HARDWARE> hold(hardware);
    SYSVAR_DESC* row = HardwareRow();
    if (row && row->storage) {
        KVAL value;
        kval_set_object(hardware, &value);
        sysvar_object_set(&value, row);
        g_early = nullptr;
    } else {
        g_early = hardware;
    }
}

// ---- the command's parameters -------------------------------------------------------------------

const CHOICE_DESC kc_video_standard[] = {
    {"custom", 0, "Custom resolution and aspect", 0x1000},
    {"vga", 1, "640 x 480, 4:3", 0x1000},
    {"ntsc", 2, "NTSC 720 x 486, 4:3", 0},
    {"rp125", 2, "NTSC 720 x 486, 4:3", 0x1000},
    {"pal", 3, "PAL 720 x 576, 4:3", 0},
    {"palvga", 4, "PAL 768 x 576, 4:3", 0x1000},
    {"ntsc_16x9", 5, "NTSC 720 x 486, 16:9", 0},
    {"pal_16x9", 6, "PAL 720 x 576, 16:9", 0},
    {"ntsc480", 7, "NTSC 720 x 480, 4:3", 0x1000},
    {"pal572", 8, "PAL 720 x 572, 4:3", 0x1000},
    {"pal572_16x9", 9, "PAL 720 x 572, 16:9", 0x1000},
    {"ntsc480_16x9", 10, "NTSC 720 x 480, 16:9", 0x1000 | CHOICE_LAST}};
// These numbers also select the fields in KeyGainField, KeyDelayField, PositionField and
// InputGainField, so renumbering a source means changing all four.
const CHOICE_DESC kc_input_source[] = {
    {"composite", 0, "Composite input", 0}, {"svideo", 1, "S-Video input", 0}, {"rgb", 2, "RGB input", 0},
    {"yuv", 3, "YUV input", 0},             {"d1", 4, "D1 input", 0},          {"beta", 5, "Beta input", 0},
    {"mii", 6, "MII input", CHOICE_LAST}};
const CHOICE_DESC kc_field_dominance[] = {{"odd", 0, "Odd field first", 0},
                                          {"even", 1, "Even field first", CHOICE_LAST}};
const CHOICE_DESC kc_signal_type[] = {{"vcr", 0, "Signal from a VCR", 0},
                                      {"tv", 1, "Signal from a camera or TV source", CHOICE_LAST}};
// The number is a position in the list, not a frequency: the composite default 0 is 4.1 MHz and
// the S-Video default 4 switches the filter off.
const CHOICE_DESC kc_bandpass_frequency[] = {{"4.1", 0, "4.1 MHz", 0},
                                             {"3.8", 1, "3.8 MHz", 0},
                                             {"2.9", 2, "2.9 MHz", 0},
                                             {"2.6", 3, "2.6 MHz", 0},
                                             {"off", 4, "No aperture filter", CHOICE_LAST}};
// Again a position, not the factor: the composite default 1 means 0.25.
const CHOICE_DESC kc_bandpass_factor[] = {
    {"0.00", 0, "Factor 0", 0}, {"0.25", 1, "Factor 0.25", 0}, {"0.50", 2, "Factor 0.5", 0},
    {"1.00", 3, "Factor 1", CHOICE_LAST}};
const CHOICE_DESC kc_time_constant[] = {
    {"slow", 0, "Slow", 0}, {"medium", 1, "Medium", 0}, {"fast", 2, "Fast", CHOICE_LAST}};
const CHOICE_DESC kc_color_control[] = {{"automatic", 0, "Colour killer automatic", 0},
                                        {"forced_on", 1, "Colour forced on", CHOICE_LAST}};
const CHOICE_DESC kc_decoder_mode[] = {{"adaptive_comb", 0, "Adaptive comb filter", 0},
                                       {"bandsplit", 1, "Band split", 0},
                                       {"non_adaptive_comb", 2, "Non-adaptive comb filter", 0},
                                       {"notched_luma", 3, "Notched luminance", CHOICE_LAST}};
const CHOICE_DESC kc_blanking_width[] = {{"normal", 0, "Normal blanking", 0},
                                         {"narrow", 1, "Narrow blanking", CHOICE_LAST}};
// The numbers run against the order of the names: 1 stands for gamma 1.0 and 0 for 2.2. The
// default 1 in the rows below is therefore gamma 1.0; the PAL list does the same with 2.8.
const CHOICE_DESC kc_ntsc_gamma[] = {{"1.0", 1, "Gamma 1.0", 0}, {"2.2", 0, "Gamma 2.2", CHOICE_LAST}};
const CHOICE_DESC kc_pal_gamma[] = {{"1.0", 1, "Gamma 1.0", 0}, {"2.8", 0, "Gamma 2.8", CHOICE_LAST}};

// Defaults that follow the settings in force.
int DefaultStandard(KVAL* v, KPARAM*) {
    // Asks Current and not GetHardware: GetHardware evaluates the hardware command when there are
    // no settings yet, which would ask for this default again without end. With no settings the
    // answer is 7, NTSC 720 x 480.
    HARDWARE* current = Current();
    kval_set_int(current ? current->video_standard : 7, v);
    return 1;
}
int DefaultSource(KVAL* v, KPARAM*) {
    HARDWARE* current = Current();
    kval_set_int(current ? current->input_source : 0, v);
    return 1;
}
int DefaultCombFilter(KVAL* v, KPARAM*) {
    HARDWARE* current = Current();
    // With no settings the filter is on. A 50-field standard turns the default off whatever the
    // current value is; otherwise, custom included, the current value carries over.
    kval_set_int(!current ? 1 : Is50(current->video_standard) ? 0 : current->in_comb_filter, v);
    return 1;
}

}  // namespace

// The macros differ in how a row gets its value when the user leaves it out. This one has a
// literal default and no validator or choice list.
#define HW_INT(name, def) {#name, nullptr, 0x800, nullptr, nullptr, nullptr, LIT(def), 0, nullptr, nullptr}
#define HW_RANGE(name, valid, def) {#name, nullptr, 0x800, valid, nullptr, nullptr, LIT(def), 0, nullptr, nullptr}
// The default comes from a routine that gives the unset value, which cmd_hardware skips when it
// fills the object. The literal slot stays null.
#define HW_UNSET(name, valid) {#name, nullptr, PARAM_OPTIONAL, valid, nullptr, default_noval_int, nullptr, 0, nullptr, nullptr}
#define HW_SWITCH(name, def) {#name, nullptr, 0xC00, nullptr, nullptr, nullptr, LIT(def), 0, nullptr, nullptr}
#define HW_CHOICE(name, choices, def) {#name, nullptr, 0x803, nullptr, choices, nullptr, LIT(def), 0, nullptr, nullptr}
// Makes seven rows, one for each input source, with d1 last, although d1 is number 4 among the
// sources. Rows are matched to fields by position, so this order must agree with that of
// HARDWARE_FIELDS.
#define HW_POSITIONS(prefix, kind, valid)                                                                  \
    HW_RANGE(prefix##_in_composite_##kind##_position, valid, 0),                                           \
        HW_RANGE(prefix##_in_svideo_##kind##_position, valid, 0),                                          \
        HW_RANGE(prefix##_in_rgb_##kind##_position, valid, 0), HW_RANGE(prefix##_in_yuv_##kind##_position, valid, 0), \
        HW_RANGE(prefix##_in_beta_##kind##_position, valid, 0), HW_RANGE(prefix##_in_mii_##kind##_position, valid, 0), \
        HW_RANGE(prefix##_in_d1_##kind##_position, valid, 0)

// The rows of the hardware command, in parameter order (referred to by the command table).
extern const PARAM_DESC kp_hardware[HARDWARE::kValueCount] = {
    HW_INT(outputs, 1),
    {"video_standard", nullptr, 0x003, nullptr, kc_video_standard, DefaultStandard, nullptr, 0, nullptr, nullptr},
    {"input_source", nullptr, 0x003, nullptr, kc_input_source, DefaultSource, nullptr, 0, nullptr, nullptr},
    HW_CHOICE(field_dominance, kc_field_dominance, 0),
    HW_INT(custom_xres, 0), HW_INT(custom_yres, 0), HW_INT(custom_xaspect, 0), HW_INT(custom_yaspect, 0),
    HW_SWITCH(in_alpha, 0), HW_SWITCH(in_shaped, 0),
    HW_UNSET(in_composite_key_gain, valid_int_0_63_or_noval), HW_UNSET(in_svideo_key_gain, valid_int_0_63_or_noval),
    HW_UNSET(in_rgb_key_gain, valid_int_0_63_or_noval), HW_UNSET(in_yuv_key_gain, valid_int_0_63_or_noval),
    HW_UNSET(in_beta_key_gain, valid_int_0_63_or_noval), HW_UNSET(in_mii_key_gain, valid_int_0_63_or_noval),
    HW_RANGE(in_composite_key_delay, valid_int_0_255, 0), HW_RANGE(in_svideo_key_delay, valid_int_0_255, 0),
    HW_RANGE(in_rgb_key_delay, valid_int_0_255, 0), HW_RANGE(in_yuv_key_delay, valid_int_0_255, 0),
    HW_RANGE(in_beta_key_delay, valid_int_0_255, 0), HW_RANGE(in_mii_key_delay, valid_int_0_255, 0),
    HW_SWITCH(in_sync_on_green, 1),
    HW_UNSET(in_red_gain, valid_int_0_63_or_noval), HW_UNSET(in_green_gain, valid_int_0_63_or_noval),
    HW_UNSET(in_blue_gain, valid_int_0_63_or_noval), HW_UNSET(in_y_gain, valid_int_0_63_or_noval),
    HW_UNSET(in_u_gain, valid_int_0_63_or_noval), HW_UNSET(in_v_gain, valid_int_0_63_or_noval),
    HW_UNSET(in_beta_y_gain, valid_int_0_63_or_noval), HW_UNSET(in_beta_rmy_gain, valid_int_0_63_or_noval),
    HW_UNSET(in_beta_bmy_gain, valid_int_0_63_or_noval), HW_UNSET(in_mii_y_gain, valid_int_0_63_or_noval),
    HW_UNSET(in_mii_rmy_gain, valid_int_0_63_or_noval), HW_UNSET(in_mii_bmy_gain, valid_int_0_63_or_noval),
    HW_CHOICE(in_signal_type, kc_signal_type, 1),
    HW_SWITCH(genlock, 0), HW_SWITCH(out_unshaped, 0), HW_SWITCH(out_widefill, 0),
    HW_UNSET(out_key_gain, valid_int_0_63_or_noval),
    HW_RANGE(out_key_delay, valid_int_0_225, 0), HW_RANGE(out_key_fine_delay, valid_int_0_3, 0),
    HW_UNSET(out_encoder_gain, valid_int_0_63_or_noval), HW_UNSET(out_rgb_gain, valid_int_0_63_or_noval),
    HW_SWITCH(out_vits, 0), HW_SWITCH(out_encoder_pedestal, 1),
    HW_RANGE(out_horiz_phase, valid_int_m54_54, 0), HW_RANGE(out_horiz_fine_phase, valid_int_m16_15, 0),
    HW_CHOICE(in_composite_aperture_bandpass_frequency, kc_bandpass_frequency, 0),
    HW_CHOICE(in_svideo_aperture_bandpass_frequency, kc_bandpass_frequency, 4),
    HW_CHOICE(in_composite_aperture_bandpass_factor, kc_bandpass_factor, 1),
    HW_CHOICE(in_svideo_aperture_bandpass_factor, kc_bandpass_factor, 0),
    HW_RANGE(in_luminance_delay_factor, valid_int_m8_7, 1),
    HW_SWITCH(in_composite_pre_emphasis_filter, 0),
    HW_CHOICE(in_chroma_gain_time_constant, kc_time_constant, 0),
    HW_RANGE(in_chrominance_gain, valid_chroma_gain, 3),
    HW_RANGE(in_svideo_chrominance_gain, valid_int_0_63_or_noval, 25),
    HW_RANGE(in_color_killer_threshold, valid_int_m30_m18, -18),
    HW_CHOICE(in_color_control, kc_color_control, 1),
    HW_SWITCH(in_coring, 1),
    {"in_comb_filter", nullptr, 0x000, nullptr, nullptr, DefaultCombFilter, nullptr, 0, nullptr, nullptr},
    HW_SWITCH(in_d1_dither, 1),
    HW_UNSET(in_decoder_y_gain, valid_int_0_1023_or_noval), HW_UNSET(in_decoder_u_gain, valid_int_0_2047_or_noval),
    HW_UNSET(in_decoder_v_gain, valid_int_0_1023_or_noval),
    HW_CHOICE(in_decoder_mode, kc_decoder_mode, 0),
    HW_RANGE(in_pedestal, valid_int_0_255, 0),
    HW_POSITIONS(ntsc, horiz, valid_int_m32_32), HW_POSITIONS(ntsc, vert, valid_int_m8_8),
    HW_RANGE(ntsc_in_hue, valid_int_m180_179, 0),
    HW_RANGE(ntsc_out_subcarrier_phase, valid_int_m182_181, 0),
    HW_CHOICE(ntsc_out_blanking_width, kc_blanking_width, 0),
    HW_CHOICE(ntsc_in_component_gamma, kc_ntsc_gamma, 1), HW_CHOICE(ntsc_in_composite_gamma, kc_ntsc_gamma, 1),
    HW_CHOICE(ntsc_out_component_gamma, kc_ntsc_gamma, 1), HW_CHOICE(ntsc_out_composite_gamma, kc_ntsc_gamma, 1),
    HW_POSITIONS(pal, horiz, valid_int_m32_32), HW_POSITIONS(pal, vert, valid_int_m8_8),
    HW_RANGE(pal_in_switch_sensitivity, valid_int_0_255, 127),
    HW_RANGE(pal_out_subcarrier_phase, valid_int_m182_181, 0),
    HW_CHOICE(pal_out_blanking_width, kc_blanking_width, 0),
    HW_CHOICE(pal_in_component_gamma, kc_pal_gamma, 1), HW_CHOICE(pal_in_composite_gamma, kc_pal_gamma, 1),
    HW_CHOICE(pal_out_component_gamma, kc_pal_gamma, 1), HW_CHOICE(pal_out_composite_gamma, kc_pal_gamma, 1),
    HW_SWITCH(out2_genlock, 0), HW_SWITCH(out2_unshaped, 0), HW_SWITCH(out2_widefill, 0),
    HW_UNSET(out2_key_gain, valid_int_0_63_or_noval),
    HW_RANGE(out2_key_delay, valid_int_0_225, 0), HW_RANGE(out2_key_fine_delay, valid_int_0_3, 0),
    HW_UNSET(out2_encoder_gain, valid_int_0_63_or_noval), HW_UNSET(out2_rgb_gain, valid_int_0_63_or_noval),
    HW_SWITCH(out2_vits, 0), HW_SWITCH(out2_encoder_pedestal, 1),
    HW_RANGE(out2_horiz_phase, valid_int_m54_54, 0), HW_RANGE(out2_horiz_fine_phase, valid_int_m16_15, 0),
    HW_RANGE(ntsc_out2_subcarrier_phase, valid_int_m182_181, 0),
    HW_CHOICE(ntsc_out2_blanking_width, kc_blanking_width, 0),
    HW_CHOICE(ntsc_out2_component_gamma, kc_ntsc_gamma, 1), HW_CHOICE(ntsc_out2_composite_gamma, kc_ntsc_gamma, 1),
    HW_RANGE(pal_out2_subcarrier_phase, valid_int_m182_181, 0),
    HW_CHOICE(pal_out2_blanking_width, kc_blanking_width, 0),
    HW_CHOICE(pal_out2_component_gamma, kc_pal_gamma, 1),
    {"pal_out2_composite_gamma", nullptr, 0x903, nullptr, kc_pal_gamma, nullptr, LIT(1), 0, nullptr, nullptr}};

#undef HW_INT
#undef HW_RANGE
#undef HW_UNSET
#undef HW_SWITCH
#undef HW_CHOICE
#undef HW_POSITIONS

namespace {

// The object's field of each parameter, in parameter order.
int32_t HARDWARE::* const* ParamFields() {
    // Built once, on the first call. Apart from the swap below, the rows of kp_hardware and the
    // entries of HARDWARE_FIELDS must run in the same order, since nothing compares their names; a
    // row inserted in one alone would shift every later value into the wrong field.
    static int32_t HARDWARE::* fields[HARDWARE::kValueCount];
    static bool made = false;
    if (!made) {
        int32_t HARDWARE::* const objectOrder[] = {
#define HARDWARE_MEMBER(name) &HARDWARE::name,
            HARDWARE_FIELDS(HARDWARE_MEMBER)
#undef HARDWARE_MEMBER
        };
        // Parameters 5-8 (the custom values) and 9-10 (in_alpha, in_shaped) trade places.
        for (int i = 0; i < HARDWARE::kValueCount; i++)
            fields[i] = objectOrder[i];
        // Counting from 0, parameters 4 to 7 take the object's entries 6 to 9, and parameters 8
        // and 9 take entries 4 and 5. Parameter 4, custom_xres, thus lands on entry 6.
        for (int i = 0; i < 4; i++)
            fields[4 + i] = objectOrder[6 + i];
        fields[8] = objectOrder[4];
        fields[9] = objectOrder[5];
        made = true;
    }
    return fields;
}

// Reads all kValueCount arguments without looking at the count passed in, so the caller must
// supply the full row. The result replaces a[0], which is why every argument is copied out first.
int cmd_hardware_wrapper(KVAL* a, int) {
    int32_t values[HARDWARE::kValueCount];
    for (int i = 0; i < HARDWARE::kValueCount; i++)
        values[i] = kval_number(&a[i]);  // unset gains stay unset
    kval_set_object(cmd_hardware(values), &a[0]);
    return 0;
}

// Refuses a value that is not a HARDWARE with 0 and leaves the settings alone. Otherwise Select
// both applies the object and stores it.
int HardwareSet(KVAL* value, SYSVAR_DESC*) {
    auto* hardware = dynamic_cast<HARDWARE*>(k_object(value));
    if (!hardware)
        return 0;
    hardware->Select();
    return 1;
}

// Creates the settings on first use, through GetHardware, so a HARDWARE object is given even when
// none has been set.
int HardwareDefault(KVAL* value, SYSVAR_DESC*) {
    kval_set_object(GetHardware(), value);
    return 1;
}

// The row of nulls ends the table; k_plug_commands is given no count.
const K_BINDING kHardwareBindings[] = {{"hardware", cmd_hardware_wrapper, ROUTINE(cmd_hardware), nullptr},
                                       {nullptr, nullptr, nullptr, nullptr}};

// The output raster and canvas from the settings; the field rate follows the line count.
void SetRasterFrom(const HARDWARE& h) {
    ComputeOutputRaster(h.GetWidth(), h.GetHeight(), h.GetAspect());
    SetFieldRate(FieldRateForLines(h.GetHeight()));
}

// Compares the resolved sizes, not the standard numbers: custom 720 x 486 at 4:3 equals standard
// 2. The aspect is compared term by term, so 8:6 and 4:3 count as different.
bool SameSize(const HARDWARE& a, const HARDWARE& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetAspectX() == b.GetAspectX() &&
           a.GetAspectY() == b.GetAspectY();
}

bool SameStandard(const HARDWARE& a, const HARDWARE& b) {
    if (a.video_standard != b.video_standard)
        return false;
    // Custom (0) names no size by itself, so two custom settings must also agree in custom_xres
    // and custom_yres.
    return a.video_standard != 0 || (a.custom_xres == b.custom_xres && a.custom_yres == b.custom_yres);
}

}  // namespace

// ---- the object ----------------------------------------------------------------------------------

HARDWARE::HARDWARE() : KOBJ(KCLASS_RECORD(HARDWARE)) {}

// The base is built anew and assignment copies just the setting values, so nothing of the other
// object's base state comes along. Dup relies on this.
HARDWARE::HARDWARE(const HARDWARE& other) : KOBJ(KCLASS_RECORD(HARDWARE)) { *this = other; }

HARDWARE& HARDWARE::operator=(const HARDWARE& other) {
    for (int i = 0; i < kValueCount; i++)
        Value(i) = other.Value(i);
    return *this;
}

// Index in the object's own order, which differs from the command's at 4 to 9; use ParamFields for
// parameter positions. The index is not checked, so it must lie in 0 to kValueCount - 1.
int32_t& HARDWARE::Value(int index) {
    static int32_t HARDWARE::* const fields[] = {
#define HARDWARE_MEMBER(name) &HARDWARE::name,
        HARDWARE_FIELDS(HARDWARE_MEMBER)
#undef HARDWARE_MEMBER
    };
    // A field added to HARDWARE_FIELDS without raising kValueCount stops the build here.
    // ParamFields loops over the same list and count without a check of its own.
    static_assert(sizeof(fields) / sizeof(fields[0]) == kValueCount);
    return this->*fields[index];
}

KOBJ* HARDWARE::Dup() const { return new HARDWARE(*this); }

// A source that is null or of another class leaves the values as they were.
void HARDWARE::TakeContents(KOBJ* source) {
    if (auto* other = dynamic_cast<HARDWARE*>(source))
        *this = *other;
}

// The cast is unchecked: the caller must have made sure that the other object is a HARDWARE.
BOOL HARDWARE::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const HARDWARE&>(other);
    for (int i = 0; i < kValueCount; i++)
        if (Value(i) != o.Value(i))
            return FALSE;
    return TRUE;
}

// Writes the values in parameter order, because cmd_hardware_wrapper reads them back by position.
// Going through Value would exchange the custom sizes with in_alpha and in_shaped on replay.
ACTION* HARDWARE::MakeAction() {
    KVAL args[kValueCount];
    int32_t HARDWARE::* const* fields = ParamFields();
    for (int i = 0; i < kValueCount; i++)
        kval_set_int(this->*fields[i], &args[i]);
    return make_action(ROUTINE(cmd_hardware), args, kValueCount);
}

// Takes an edit of the settings in force. A replacement of another class, or a call on an object
// that is not the current one, does nothing here.
void HARDWARE::Apply(KOBJ* replacement) {
    auto* next = dynamic_cast<HARDWARE*>(replacement);
    if (!next || this != Current())
        return;
    // The edited values take effect as a selection; this object stays the one @hardware holds
    // and receives them right after. Only refreshing the raster here would measure this object
    // before it takes the edited values: it would find nothing changed, and an edited standard
    // would leave the raster, the board and the layouts at the old one while @hardware names
    // the new one.
    KPTR<HARDWARE> hold(this);
    // Select stores the replacement in @hardware and so lets go of this object; the hold above
    // keeps it alive until it is stored again. The replacement must be selected first, while this
    // object still has the old values to compare with.
    next->Select();
    StoreCurrent(this);
}

// Custom (0) reads the object's own fields; any other number goes to the table. A number outside 1
// to 10 gives 0 from all four lookups.
int HARDWARE::GetWidth() const { return video_standard == 0 ? custom_xres : GetStandardWidth(video_standard); }
int HARDWARE::GetHeight() const { return video_standard == 0 ? custom_yres : GetStandardHeight(video_standard); }
int HARDWARE::GetAspectX() const { return video_standard == 0 ? custom_xaspect : GetStandardAspectX(video_standard); }
int HARDWARE::GetAspectY() const { return video_standard == 0 ? custom_yaspect : GetStandardAspectY(video_standard); }

double HARDWARE::GetAspect() const {
    const int y = GetAspectY();
    // custom_yaspect defaults to 0, so an unfilled custom setting gives 0.0 here and not a
    // division by zero. 16:9 gives about 1.78.
    return y ? double(GetAspectX()) / double(y) : 0.0;
}

void HARDWARE::GetRaster(RASTER& raster) const { raster.SetSize(GetWidth(), GetHeight(), GetAspect()); }

// Judged by the standard's number and not by its line count, so both answers are false for custom,
// even though SetRasterFrom still picks a field rate for it.
BOOL HARDWARE::Is60Field() const { return Is60(video_standard); }
BOOL HARDWARE::Is50Field() const { return Is50(video_standard); }

namespace {
int32_t HARDWARE::* KeyGainField(int source) {
    switch (source) {
    case 1: return &HARDWARE::in_svideo_key_gain;
    case 2: return &HARDWARE::in_rgb_key_gain;
    case 3: return &HARDWARE::in_yuv_key_gain;
    case 5: return &HARDWARE::in_beta_key_gain;
    case 6: return &HARDWARE::in_mii_key_gain;
    // D1 (4) has no key gain of its own and lands here with composite and unknown sources. Reading
    // it gives the composite gain; SetKeyGain keeps it from being written.
    default: return &HARDWARE::in_composite_key_gain;
    }
}
int32_t HARDWARE::* KeyDelayField(int source) {
    switch (source) {
    case 1: return &HARDWARE::in_svideo_key_delay;
    case 2: return &HARDWARE::in_rgb_key_delay;
    case 3: return &HARDWARE::in_yuv_key_delay;
    case 5: return &HARDWARE::in_beta_key_delay;
    case 6: return &HARDWARE::in_mii_key_delay;
    // As with the gain, D1 reads the composite delay.
    default: return &HARDWARE::in_composite_key_delay;
    }
}
// The position fields by input source (composite, svideo, rgb, yuv, d1, beta, mii).
int32_t HARDWARE::* PositionField(bool pal, bool vertical, int source) {
    using H = HARDWARE;
    // Indexed by PAL or NTSC, then vertical or horizontal, then source: the vertical S-Video
    // position under PAL is [1][1][1].
    static int32_t H::* const fields[2][2][7] = {
        {{&H::ntsc_in_composite_horiz_position, &H::ntsc_in_svideo_horiz_position, &H::ntsc_in_rgb_horiz_position,
          &H::ntsc_in_yuv_horiz_position, &H::ntsc_in_d1_horiz_position, &H::ntsc_in_beta_horiz_position,
          &H::ntsc_in_mii_horiz_position},
         {&H::ntsc_in_composite_vert_position, &H::ntsc_in_svideo_vert_position, &H::ntsc_in_rgb_vert_position,
          &H::ntsc_in_yuv_vert_position, &H::ntsc_in_d1_vert_position, &H::ntsc_in_beta_vert_position,
          &H::ntsc_in_mii_vert_position}},
        {{&H::pal_in_composite_horiz_position, &H::pal_in_svideo_horiz_position, &H::pal_in_rgb_horiz_position,
          &H::pal_in_yuv_horiz_position, &H::pal_in_d1_horiz_position, &H::pal_in_beta_horiz_position,
          &H::pal_in_mii_horiz_position},
         {&H::pal_in_composite_vert_position, &H::pal_in_svideo_vert_position, &H::pal_in_rgb_vert_position,
          &H::pal_in_yuv_vert_position, &H::pal_in_d1_vert_position, &H::pal_in_beta_vert_position,
          &H::pal_in_mii_vert_position}}};
    // A source outside 0 to 6 falls back to composite, which keeps the index inside the table.
    return fields[pal][vertical][source >= 0 && source < 7 ? source : 0];
}
}  // namespace

int HARDWARE::GetKeyGain() const { return this->*KeyGainField(input_source); }
void HARDWARE::SetKeyGain(int value) {
    // Without this test, setting a gain under D1 would overwrite the composite input's gain,
    // because both share one field.
    if (input_source != 4)
        this->*KeyGainField(input_source) = value;
}
int HARDWARE::GetKeyDelay() const { return this->*KeyDelayField(input_source); }
void HARDWARE::SetKeyDelay(int value) {
    if (input_source != 4)
        this->*KeyDelayField(input_source) = value;
}
// A standard that is not 50-field uses the NTSC positions, and that includes custom.
int HARDWARE::GetHorizPosition() const { return this->*PositionField(Is50Field(), false, input_source); }
int HARDWARE::GetVertPosition() const { return this->*PositionField(Is50Field(), true, input_source); }

namespace {
// The three gains of the inputs that have them: rgb, yuv, beta and mii.
int32_t HARDWARE::* InputGainField(int source, int which) {
    using H = HARDWARE;
    // The rows are rgb, yuv, beta and mii, so the sources 2, 3, 5 and 6 become rows 0 to 3 in the
    // switch below. Composite, S-Video and D1 have no row and give null.
    static int32_t H::* const fields[4][3] = {
        {&H::in_red_gain, &H::in_green_gain, &H::in_blue_gain},
        {&H::in_y_gain, &H::in_u_gain, &H::in_v_gain},
        {&H::in_beta_y_gain, &H::in_beta_rmy_gain, &H::in_beta_bmy_gain},
        {&H::in_mii_y_gain, &H::in_mii_rmy_gain, &H::in_mii_bmy_gain}};
    if (which < 0 || which > 2)
        return nullptr;
    switch (source) {
    case 2: return fields[0][which];
    case 3: return fields[1][which];
    case 5: return fields[2][which];
    case 6: return fields[3][which];
    default: return nullptr;
    }
}
}  // namespace

int HARDWARE::GetInputGain(int which) const {
    int32_t HARDWARE::* field = InputGainField(input_source, which);
    // An input without separate gains, or an index outside 0 to 2, reads as unset; SetInputGain
    // ignores the same cases.
    return field ? this->*field : K_NOVAL_INT;
}
void HARDWARE::SetInputGain(int which, int value) {
    if (int32_t HARDWARE::* field = InputGainField(input_source, which))
        this->*field = value;
}

// Gives 3 or 4 for the 386 and 486, 5 to 9 from the Pentium on, and 0 for any other processor
// type. The Pentium type is also reported for later processors, so the steps below look for a
// finer answer.
int HARDWARE::GetProcessorLevel() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    switch (info.dwProcessorType) {
    case PROCESSOR_INTEL_386: return 3;
    case PROCESSOR_INTEL_486: return 4;
    case PROCESSOR_INTEL_PENTIUM: break;
    default: return 0;
    }
    // The Windows 95 family names no later level than the Pentium.
    OSVERSIONINFOA version{};
    // GetVersionExA fails unless the structure's size is set beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return 5;
    char level[8] = {};
    // A return of 1 means exactly one character was stored. "6" gives 6, while "15", a missing
    // variable and one too long for the buffer all give 5.
    if (GetEnvironmentVariableA("PROCESSOR_LEVEL", level, sizeof level) == 1 && level[0] >= '5' && level[0] <= '9')
        return level[0] - '0';
    return 5;
}

KPTR<HARDWARE> HARDWARE::MakeDefault(BOOL likeApplied) {
    KPTR<HARDWARE> made;
    // With no arguments every row takes its default, so the standard and source follow the current
    // settings here. An evaluation that gives no HARDWARE leaves the result null.
    if (KVAL* result = eval_command_text("hardware"))
        made = dynamic_cast<HARDWARE*>(result->Object());
    // The applied settings can differ from the current ones, since MakeCurrent changes the current
    // object alone; the caller chooses which of them the new object resembles.
    if (made && likeApplied && g_applied) {
        made->video_standard = g_applied->video_standard;
        made->input_source = g_applied->input_source;
    }
    return made;
}

// ---- selection -------------------------------------------------------------------------------------

void HARDWARE::Select() {
    // The hold keeps this object alive through the calls below, before StoreCurrent has taken it.
    // GetHardware makes the current settings if there are none, so there is something to compare
    // with.
    KPTR<HARDWARE> hold(this);
    KPTR<HARDWARE> current = GetHardware();
    // On the first selection the settings in force count as applied. A copy is kept because later
    // edits of the current object would otherwise change the applied values too, and the
    // comparison below would find no difference.
    if (!g_applied)
        g_applied = static_cast<HARDWARE*>(current->Dup());
    // The canvas, title and windows are redone when the standard really changes. A change of gain
    // or phase, say, skips this.
    if (current != this && !SameStandard(*this, *current))
        ApplySettings(current, FALSE);
    // Must come before StoreCurrent: UpdateRaster compares this object with the current one, and
    // once stored they would be the same object and nothing would be recomputed.
    UpdateRaster();
    StoreCurrent(this);
    if (IsEqual(g_applied))
        return;
    CWaitCursor wait;
    // Worked out before g_applied is replaced, since both the write to dvr.ini and the layout hook
    // depend on it.
    const bool sameStandard = SameStandard(*this, *g_applied);
    if (!sameStandard)
        WriteDvrIni();
    // The hook runs after the copy is taken, so GetAppliedHardware already gives the new settings
    // inside it.
    g_applied = static_cast<HARDWARE*>(Dup());
    if (!sameStandard && s_resetLayoutHook)
        s_resetLayoutHook();
}

// Makes the object current with no more than the output raster following. The canvas, the windows,
// dvr.ini and the applied copy stay as they are, so a later Select can still find a difference.
// The raster goes first for the same reason as in Select.
void HARDWARE::MakeCurrent() {
    KPTR<HARDWARE> hold(this);
    UpdateRaster();
    StoreCurrent(this);
}

// Moves the canvas, the title and the windows to this object's standard; storing it as current is
// left to the caller. previous supplies the old line count and may be null, which leaves the
// resolution alone, as keepResolution does.
void HARDWARE::ApplySettings(HARDWARE* previous, BOOL keepResolution) {
    KPTR<HARDWARE> hold(this);
    CHANNEL_MANAGER* channels = GetChannelManager();
    const int usage = channels->GetChannelUsage();
    // The channels are taken out of use while the raster changes and get their former usage back
    // below.
    if (usage)
        channels->SetChannelUsage(0);
    CANVAS& canvas = CANVAS::Current();
    // A canvas counted in the old standard's lines is counted in the new one's.
    if (!keepResolution && previous && canvas.Height() == previous->GetHeight())
        SetResolution(GetHeight());
    // The shared raster is filled first, because the canvas aspect and the document's raster are
    // both read from it.
    GetRaster(RASTER::Current());
    canvas.SetAspect(RASTER::Current().aspect);
    GetPreference()->UpdateSafeTitleBox();
    NotifyResolutionScale(1.0);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (doc) {
        doc->SetRaster(RASTER::Current(), 0);
        doc->SetRedrawLevel(3);
        KGEN_DOC::AddChangedBox(doc, canvas);
    }
    // Restored before the window steps, since the return for a missing main window would otherwise
    // leave the channels at 0.
    if (usage)
        channels->SetChannelUsage(usage);
    // The windows follow the new aspect: the layout again, and the title's frame fitted as if
    // restored to its nominal size. Nothing to arrange without the main window.
    TARSO_FRAME* main = GetMainFrame();
    if (!main || !main->GetSafeHwnd())
        return;
    GetLayoutList()->ApplyCurrentLayout();
    if (auto* frame = doc ? dynamic_cast<KGEN_FRAME*>(doc->GetFrame()) : nullptr)
        if (frame->GetSafeHwnd())
            frame->OnSize(SIZE_RESTORED, 648, 486);
}

// Recomputes without the checks of UpdateRaster, so it also works while the shared raster still
// has height 0. It changes the object as well: outputs becomes 0.
void HARDWARE::ComputeRaster() {
    outputs = 0;
    SetRasterFrom(*this);
}

void HARDWARE::ApplyIfCurrent() {
    if (this == Current())
        UpdateRaster();
}

void HARDWARE::UpdateRaster() {
    // A height of 0 means no raster has been set up, so there is nothing to update.
    if (RASTER::Current().Height() == 0)
        return;
    HARDWARE* current = Current();
    // An equal size and aspect need no new raster, even under another standard number. The
    // comparison is with the stored object, so callers run this before StoreCurrent.
    if (current && SameSize(*current, *this))
        return;
    SetRasterFrom(*this);
}

void HARDWARE::WriteDvrIni() const {
    const char* first = nullptr;
    const char* second = nullptr;
    // Standards 1 and 4 write the first output and leave the second section as it was; 2, 3, 5 and
    // 6 write both. The rest, custom included, leave the file untouched.
    switch (video_standard) {
    case 1: first = "CENCMP.MOD"; break;
    case 2: case 5: first = second = "VXENCRGB.MOD"; break;
    case 3: case 6: first = second = "VXEPCRGB.MOD"; break;
    case 4: first = "CEPCMP.MOD"; break;
    default: return;
    }
    // With no path in the name, Windows keeps the file in its own directory.
    WritePrivateProfileStringA("VideoOutput 1", "Mode", first, "dvr.ini");
    WritePrivateProfileStringA("VideoOutput 1", "MODSET", first, "dvr.ini");
    if (second) {
        WritePrivateProfileStringA("VideoOutput 2", "Mode", second, "dvr.ini");
        WritePrivateProfileStringA("VideoOutput 2", "MODSET", second, "dvr.ini");
    }
}

// Overrides the standard from the machine's registry. Returns 1 when a value was taken; in every
// other case it returns 0 and video_standard keeps its value. Key and value names come from the
// string resources.
int HARDWARE::ReadRegistryStandard() {
    CString keyName, valueName;
    load_string(keyName, 2447);
    load_string(valueName, 2448);
    HKEY key = nullptr;
    // An empty name would open the root key itself, so a missing string resource ends the search
    // here.
    if (keyName.IsEmpty() || RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    // Room for one digit and its terminating null. A longer text such as "12" comes back as
    // ERROR_MORE_DATA and ends at the last message.
    char buffer[2] = {0, 0};
    DWORD type = 0, size = sizeof(buffer);
    const LONG status =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // A missing value is an ordinary case and is not reported; other failures reach the debug
    // output.
    if (status == ERROR_FILE_NOT_FOUND)
        return 0;
    // A value longer than the buffer still tells its type.
    if ((status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && type != REG_SZ) {
        debug_output("Unexpected registry value type for video standard\n");
        return 0;
    }
    // Registry text need not be stored with its null, so the second byte is tested too. "0"
    // selects standard 7 (NTSC, 480 lines) and "1" selects 8 (PAL, 572 lines).
    if (status == ERROR_SUCCESS && buffer[1] == 0 && (buffer[0] == '0' || buffer[0] == '1')) {
        video_standard = buffer[0] == '0' ? 7 : 8;
        return 1;
    }
    debug_output("Unexpected registry value for video standard\n");
    return 0;
}

// ---- lookups and globals ----------------------------------------------------------------------------

int GetStandardWidth(int n) { return n >= 1 && n <= 10 ? kStandards[n].width : 0; }
int GetStandardHeight(int n) { return n >= 1 && n <= 10 ? kStandards[n].height : 0; }
int GetStandardAspectX(int n) { return n >= 1 && n <= 10 ? kStandards[n].aspectX : 0; }
int GetStandardAspectY(int n) { return n >= 1 && n <= 10 ? kStandards[n].aspectY : 0; }
// The limit lies between the line counts of the two families: 480 and 486 give 60, 572 and 576
// give 50. A custom height is judged in the same way.
int FieldRateForLines(int lines) { return lines <= 500 ? 60 : 50; }

// Expects kValueCount values in parameter order and returns a new object for the caller to hold.
// It does not make the object current; that happens when it is selected.
HARDWARE* cmd_hardware(const int32_t* values) {
    auto* h = new HARDWARE;
    int32_t HARDWARE::* const* fields = ParamFields();
    for (int i = 0; i < HARDWARE::kValueCount; i++) {
        // An unset value leaves the field as made.
        if (values[i] != K_NOVAL_INT)
            h->*fields[i] = values[i];
    }
    // 44, the one gain beyond 15 that the parameter takes, stands for the gain 3.
    if (h->in_chrominance_gain == 44)
        h->in_chrominance_gain = 3;
    return h;
}

// Returns the current settings, making them on first use by evaluating the command, or from its
// table when no commands are registered or the evaluation gives no HARDWARE.
HARDWARE* GetHardware() {
    if (HARDWARE* current = Current())
        return current;
    KPTR<HARDWARE> made;
    if (command_registry_count() > 0)
        if (KVAL* result = eval_command_text("hardware"))
            made = dynamic_cast<HARDWARE*>(result->Object());
    if (!made) {
        // Before the language runs: the command's literal defaults.
        int32_t values[HARDWARE::kValueCount];
        for (int i = 0; i < HARDWARE::kValueCount; i++)
            values[i] = static_cast<int32_t>(reinterpret_cast<intptr_t>(kp_hardware[i].defaultValue));
        // Rows 1 and 60, video_standard and in_comb_filter, have a default routine and an empty
        // literal slot, so they are filled by hand with what those routines give when there are no
        // settings. input_source needs no such line, as its answer is 0 already. Both indices must
        // follow any row inserted before them.
        values[1] = 7;
        values[60] = 1;
        made = cmd_hardware(values);
    }
    // Runs after either way of making the object, so a registry value wins over the default 7.
    // Settings that already exist never get here.
    made->ReadRegistryStandard();
    // Storing gives the object a lasting holder, so the plain pointer returned stays valid after
    // made goes out of scope.
    StoreCurrent(made);
    return made;
}

// Null until the first Select, and again after ResetHardware.
HARDWARE* GetAppliedHardware() { return g_applied; }

// Clears all three holders, because Current falls back from the variable to g_early. The next
// GetHardware then starts afresh and reads the registry again.
void ResetHardware() {
    g_applied = nullptr;
    g_early = nullptr;
    SYSVAR_DESC* row = HardwareRow();
    if (row && row->storage)
        KOBJ::SetPtr(static_cast<KOBJ**>(row->storage), static_cast<KOBJ*>(nullptr));
}

// Settings made before this call stay reachable through g_early; the next StoreCurrent that finds
// storage for the variable clears that pointer.
void register_hardware_commands() {
    k_plug_commands(kHardwareBindings);
    k_plug_sysvar("hardware", nullptr, HardwareSet, HardwareDefault);
}
