// HARDWARE: the output board's video settings (K class 'hard'), made by the hardware command with
// its 129 parameters and held by @hardware. The standard (or the custom size) gives the output
// raster, the canvas aspect and the field rate; the rest are the board's keying, gain, timing and
// decoder values, which nothing here acts on. Selecting another object recomputes the raster and,
// when the standard changes, converts the open title and writes the board's module selection into
// dvr.ini.
#pragma once
#include <cstdint>

#include "lang/KOBJ.h"
#include "lang/KPTR.h"

class RASTER;

// The 129 values in the object's order (in_alpha and in_shaped come before the custom values,
// unlike the command's parameters).
#define HARDWARE_FIELDS(X)                                                                                     \
    X(outputs) X(video_standard) X(input_source) X(field_dominance) X(in_alpha) X(in_shaped) X(custom_xres)   \
    X(custom_yres) X(custom_xaspect) X(custom_yaspect) X(in_composite_key_gain) X(in_svideo_key_gain)         \
    X(in_rgb_key_gain) X(in_yuv_key_gain) X(in_beta_key_gain) X(in_mii_key_gain) X(in_composite_key_delay)    \
    X(in_svideo_key_delay) X(in_rgb_key_delay) X(in_yuv_key_delay) X(in_beta_key_delay) X(in_mii_key_delay)   \
    X(in_sync_on_green) X(in_red_gain) X(in_green_gain) X(in_blue_gain) X(in_y_gain) X(in_u_gain) X(in_v_gain) \
    X(in_beta_y_gain) X(in_beta_rmy_gain) X(in_beta_bmy_gain) X(in_mii_y_gain) X(in_mii_rmy_gain)             \
    X(in_mii_bmy_gain) X(in_signal_type) X(genlock) X(out_unshaped) X(out_widefill) X(out_key_gain)           \
    X(out_key_delay) X(out_key_fine_delay) X(out_encoder_gain) X(out_rgb_gain) X(out_vits)                    \
    X(out_encoder_pedestal) X(out_horiz_phase) X(out_horiz_fine_phase)                                        \
    X(in_composite_aperture_bandpass_frequency) X(in_svideo_aperture_bandpass_frequency)                      \
    X(in_composite_aperture_bandpass_factor) X(in_svideo_aperture_bandpass_factor) X(in_luminance_delay_factor) \
    X(in_composite_pre_emphasis_filter) X(in_chroma_gain_time_constant) X(in_chrominance_gain)                \
    X(in_svideo_chrominance_gain) X(in_color_killer_threshold) X(in_color_control) X(in_coring)               \
    X(in_comb_filter) X(in_d1_dither) X(in_decoder_y_gain) X(in_decoder_u_gain) X(in_decoder_v_gain)          \
    X(in_decoder_mode) X(in_pedestal) X(ntsc_in_composite_horiz_position) X(ntsc_in_svideo_horiz_position)    \
    X(ntsc_in_rgb_horiz_position) X(ntsc_in_yuv_horiz_position) X(ntsc_in_beta_horiz_position)                \
    X(ntsc_in_mii_horiz_position) X(ntsc_in_d1_horiz_position) X(ntsc_in_composite_vert_position)             \
    X(ntsc_in_svideo_vert_position) X(ntsc_in_rgb_vert_position) X(ntsc_in_yuv_vert_position)                 \
    X(ntsc_in_beta_vert_position) X(ntsc_in_mii_vert_position) X(ntsc_in_d1_vert_position) X(ntsc_in_hue)     \
    X(ntsc_out_subcarrier_phase) X(ntsc_out_blanking_width) X(ntsc_in_component_gamma)                        \
    X(ntsc_in_composite_gamma) X(ntsc_out_component_gamma) X(ntsc_out_composite_gamma)                        \
    X(pal_in_composite_horiz_position) X(pal_in_svideo_horiz_position) X(pal_in_rgb_horiz_position)           \
    X(pal_in_yuv_horiz_position) X(pal_in_beta_horiz_position) X(pal_in_mii_horiz_position)                   \
    X(pal_in_d1_horiz_position) X(pal_in_composite_vert_position) X(pal_in_svideo_vert_position)              \
    X(pal_in_rgb_vert_position) X(pal_in_yuv_vert_position) X(pal_in_beta_vert_position)                      \
    X(pal_in_mii_vert_position) X(pal_in_d1_vert_position) X(pal_in_switch_sensitivity)                       \
    X(pal_out_subcarrier_phase) X(pal_out_blanking_width) X(pal_in_component_gamma) X(pal_in_composite_gamma) \
    X(pal_out_component_gamma) X(pal_out_composite_gamma) X(out2_genlock) X(out2_unshaped) X(out2_widefill)   \
    X(out2_key_gain) X(out2_key_delay) X(out2_key_fine_delay) X(out2_encoder_gain) X(out2_rgb_gain)           \
    X(out2_vits) X(out2_encoder_pedestal) X(out2_horiz_phase) X(out2_horiz_fine_phase)                        \
    X(ntsc_out2_subcarrier_phase) X(ntsc_out2_blanking_width) X(ntsc_out2_component_gamma)                    \
    X(ntsc_out2_composite_gamma) X(pal_out2_subcarrier_phase) X(pal_out2_blanking_width)                      \
    X(pal_out2_component_gamma) X(pal_out2_composite_gamma)

class HARDWARE : public KOBJ {
    DECLARE_DYNAMIC(HARDWARE)
    DECLARE_KCLASS(HARDWARE)
public:
    static constexpr int kValueCount = 129;

    // Every value 0, but the standard 4 (no output gamma) until the command fills it.
    HARDWARE();
    HARDWARE(const HARDWARE& other);
    HARDWARE& operator=(const HARDWARE& other);

    KOBJ* Dup() const override;
    // The hardware command with all 129 values, in parameter order.
    ACTION* MakeAction() override;
    // Runs when @hardware is edited: the edited copy is selected in this one's place.
    void Apply(KOBJ* replacement) override;
    void TakeContents(KOBJ* source) override;

    // Makes this object current with all consequences (the assignment to @hardware).
    void Select();
    // UpdateRaster, then this object becomes current (the editor link, after ApplySettings).
    void MakeCurrent();
    // Converts to this object's standard: resolution, output raster, canvas, listeners, the
    // current title. keepResolution leaves the canvas height alone (the editor link).
    void ApplySettings(HARDWARE* previous, BOOL keepResolution);
    // outputs 0, then canvas, output raster and field rate from this object (start-up).
    void ComputeRaster();
    // When this object is current: UpdateRaster.
    void ApplyIfCurrent();
    // Nothing before start-up computed the raster, nor when the current object gives the same
    // size and aspect; otherwise canvas aspect, output raster and field rate from this object.
    void UpdateRaster();
    // The board's module selection for this standard into dvr.ini (standards 0 and 7-10 write
    // nothing).
    void WriteDvrIni() const;
    // The registry's video-standard override ("0" standard 7, "1" standard 8); 1 when applied.
    int ReadRegistryStandard();

    // The standard's values, the custom ones for standard 0.
    int GetWidth() const;
    int GetHeight() const;
    int GetAspectX() const;
    int GetAspectY() const;
    double GetAspect() const;
    // Width x height at the aspect.
    void GetRaster(RASTER& raster) const;

    // ---- accessors the board would use (no caller in this system) ----
    // The key gain and delay of the current input source (d1 and unknown sources: composite).
    int GetKeyGain() const;
    void SetKeyGain(int value);
    int GetKeyDelay() const;
    void SetKeyDelay(int value);
    // The input positions of the current source: pal_ fields for 50-field standards, else ntsc_.
    int GetHorizPosition() const;
    int GetVertPosition() const;
    BOOL IsComposite() const { return input_source == 0 || input_source == 1; }
    BOOL Is60Field() const;
    BOOL Is50Field() const;
    // 2 for even dominance, else 1.
    int GetFirstField() const { return field_dominance == 1 ? 2 : 1; }
    // Gain 0, 1 or 2 of an rgb, yuv, beta or mii input (red green blue, y u v, y r-y b-y); other
    // sources have none: unset, and setting changes nothing.
    int GetInputGain(int which) const;
    void SetInputGain(int which, int value);
    // 3 for a 386, 4 for a 486, 5 to 9 for the Pentium family, 0 for others.
    static int GetProcessorLevel();
    static int IsPresent() { return 1; }
    // A new object of the command's defaults; likeApplied takes the standard and source of the
    // settings last sent to the board, when there are any.
    static KPTR<HARDWARE> MakeDefault(BOOL likeApplied);

    // The value in the object's order.
    int32_t& Value(int index);
    int32_t Value(int index) const { return const_cast<HARDWARE*>(this)->Value(index); }

#define HARDWARE_DECLARE_FIELD(name) int32_t name = 0;
    HARDWARE_FIELDS(HARDWARE_DECLARE_FIELD)
#undef HARDWARE_DECLARE_FIELD

    // Set by the window layouts: they are recomputed and reset after a change of standard.
    static void (*s_resetLayoutHook)();

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The standards 1..10: width, height and aspect terms; 0 outside them.
int GetStandardWidth(int standard);
int GetStandardHeight(int standard);
int GetStandardAspectX(int standard);
int GetStandardAspectY(int standard);
// 50 for a raster of more than 500 lines, else 60.
int FieldRateForLines(int lines);

// The settings in force: made from the command's defaults (and the registry's override) on first
// use; before the language runs, an object of the defaults' standard.
HARDWARE* GetHardware();
// The duplicate of the settings last sent to the board (null until a selection).
HARDWARE* GetAppliedHardware();
// Drops the current and the applied settings (tests and exit).
void ResetHardware();
// The hardware command's body: a new object from the values in parameter order.
HARDWARE* cmd_hardware(const int32_t* values);
// The command body and @hardware.
void register_hardware_commands();
