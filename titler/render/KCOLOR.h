// KCOLOR: the plain colour shader. One colour with an opacity, kept in the form the user gave it
// (rgb fractions, hue/saturation/value, video YUV) beside its 8-bit packed equivalent, which is
// what every painter uses. Made by the commands rgb, hsv and yuv, read back by component, and
// offered as twelve named colours.
#pragma once
class ACTION;
#include "imaging/RGBA.h"
#include "render/SHADER.h"

// Forms of a colour.
#define KCOLOR_RGB 1
#define KCOLOR_HSV 2
#define KCOLOR_HSL 3
#define KCOLOR_YUV 4
#define KCOLOR_NTSC 5

// Components that `component` reads.
enum KCOLOR_COMPONENT { KC_Y, KC_U, KC_V, KC_RED, KC_GREEN, KC_BLUE, KC_HUE, KC_SATURATION, KC_VALUE, KC_ALPHA };

class KCOLOR : public SHADER {
    DECLARE_SERIAL(KCOLOR)
    DECLARE_KCLASS(KCOLOR)
public:
    KCOLOR();
    // From form and values, as the commands make it.
    KCOLOR(int form, double first, double second, double third, double opacity);
    // Unpremultiplied, then the rgb form with each channel and the alpha x 100 / 255.
    explicit KCOLOR(const RGBA& colour);
    KCOLOR(const KCOLOR& other);

    // Stores form and opacity and the values in the form's units (rgb and hsv as fractions, yuv
    // and ntsc as given), then the packed colour with its alpha, shaped when the preference asks
    // for it. A form outside 1..5 keeps only form and opacity, its colour channels 0.
    void Set(int form, double first, double second, double third, double opacity);
    // The opaque packed colour of form and values.
    uint32_t ToRgba() const;
    RGBA GetRgba() const { return RGBA::FromValue(m_packed); }
    uint32_t GetPacked() const { return m_packed; }
    // A component in the user's units; space 0 is the colour's own form.
    double GetComponent(int component, int space) const;

    // Schema 1: packed colour, the three values, opacity, form; the packed colour is taken as read.
    void Serialize(CArchive& ar) override;
    KOBJ* Dup() const override;
    // edit: the values the creating command gives, from the object it made.
    void TakeContents(KOBJ* source) override;
    // rgb for form 1, yuv for 4 and 5, hsv with its space for 2 and 3; clip set for the recorder
    // and channel echoes, and the recorder's echo of any form but rgb is the rgb of its packed
    // colour.
    ACTION* MakeAction() override;
    BOOL IsShareable(TARSO_DOC* document) const override { return TRUE; }

    uint32_t m_packed = 0;
    double m_first = 0;
    double m_second = 0;
    double m_third = 0;
    double m_opacity = 0;
    BYTE m_form = 0;

protected:
    // The values, opacity and form; the packed colour takes no part.
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The command bodies. Without clip a value outside its range is an error of its parameter; with
// clip it is clamped.
KCOLOR* cmd_rgb(double red, double green, double blue, double opacity, int clip);
ACTION* action_rgb(double red, double green, double blue, double opacity, int clip);
ACTION* action_yuv(double y, double u, double v, double opacity, int clip);
ACTION* action_hsv(double hue, double saturation, double value, double opacity, int space, int clip);
// The spaces yuv and ntsc have no hue, saturation or value of their own: there the command makes
// the same hsv colour as space hsv.
KCOLOR* cmd_hsv(double hue, double saturation, double value, double opacity, int space, int clip);
// A colour that leaves the RGB gamut is made all the same, with message 2321 on the status bar.
KCOLOR* cmd_yuv(double y, double u, double v, double opacity, int clip);
// `alpha` answers the opacity in percent.
double cmd_component(KCOLOR* colour, int component, int space);

// Plugs rgb, hsv, yuv and component.
void register_colour_commands();

// Gives the twelve named colours (@black, @white, @blue ...) their default objects.
void register_named_colours();
