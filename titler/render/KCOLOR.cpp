/*
 * Implements the colour object and the commands that make and query it. A colour keeps the numbers
 * it was given, in the form it was given, beside a packed value that Set derives from them through
 * ToRgba. Script calls reach the cmd_ functions through the wrappers, are range-checked there and
 * end in the constructor; MakeAction goes the other way and turns an object back into a command
 * call. The packed value is refreshed only by Set, so code that writes the components directly
 * must also supply m_packed.
 */
#include "render/KCOLOR.h"

#include <cmath>

#include "app/PREFERENCE.h"
#include "app/TarsoSerializeSchema.h"
#include "app/TarsoStatus.h"
#include "imaging/VideoColor.h"
#include "lang/ACTION.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/HSVA.h"

IMPLEMENT_SERIAL(KCOLOR, SHADER, 1)
IMPLEMENT_KCLASS(KCOLOR, "colr")

namespace {

// A stored value as an integer: truncated, and held within reach of every table so that a
// damaged file cannot overflow the conversion.
int Trunc(double v) {
    if (!(v == v))
        return 0;
    return static_cast<int>(v < -1e6 ? -1e6 : v > 1e6 ? 1e6 : v);
}

int ColorByte(uint32_t v, int i) { return static_cast<int>((v >> (8 * i)) & 0xFF); }
int Signed(uint32_t v, int i) { return static_cast<int8_t>(static_cast<uint8_t>(v >> (8 * i))); }

// The masks keep negative chroma as a two's complement byte, so U -112 becomes 0x90, which Signed
// turns back into -112. The low byte is a full alpha.
uint32_t PackYuv(double y, double u, double v) {
    return 0xFFu | static_cast<uint32_t>(Trunc(y) & 0xFF) << 8 | static_cast<uint32_t>(Trunc(u) & 0xFF) << 16 |
           static_cast<uint32_t>(Trunc(v) & 0xFF) << 24;
}

// Turns stored fractions into 1024ths: a hue of 0.25, which is 90 degrees, becomes 256.
HSVA HsvOf(double first, double second, double third) {
    HSVA h;
    h.Set(Trunc(first * 1024), Trunc(second * 1024), Trunc(third * 1024), 255);
    return h;
}

// Rounds to hundredths of a percent, so 128 / 255 is written as 50.2 and not with a long tail of
// digits.
double Percent(double fraction) { return std::floor(fraction * 10000 + 0.5) / 100; }

// Echo flags: the recorder's text and the channel's.
constexpr int kRecorderText = 0x08;
constexpr int kChannelText = 0x40;

}  // namespace

KCOLOR::KCOLOR() : SHADER(KCLASS_RECORD(KCOLOR)) {}

KCOLOR::KCOLOR(int form, double first, double second, double third, double opacity)
    : SHADER(KCLASS_RECORD(KCOLOR)) {
    Set(form, first, second, third, opacity);
}

KCOLOR::KCOLOR(const RGBA& colour) : SHADER(KCLASS_RECORD(KCOLOR)) {
    // Set expects plain channels and premultiplies by itself when needed, so a premultiplied
    // colour is undone on a copy first; otherwise alpha would be applied twice.
    RGBA c = colour;
    c.Unpremultiply();
    Set(KCOLOR_RGB, c.red * 100.0 / 255, c.green * 100.0 / 255, c.blue * 100.0 / 255, c.alpha * 100.0 / 255);
}

// The packed value is copied, not derived again, so the copy keeps the premultiplication decided
// when the source was set.
KCOLOR::KCOLOR(const KCOLOR& other)
    : SHADER(other),
      m_packed(other.m_packed),
      m_first(other.m_first),
      m_second(other.m_second),
      m_third(other.m_third),
      m_opacity(other.m_opacity),
      m_form(other.m_form) {}

// Derives the colour from the stored components alone and always returns it opaque; Set puts the
// real alpha in afterwards. An unknown form gives opaque black.
uint32_t KCOLOR::ToRgba() const {
    switch (m_form) {
    case KCOLOR_RGB: {
        // Truncates, so 0.5 gives 127, and holds the ends before the cast; NaN becomes 0.
        auto channel = [](double fraction) {
            const double v = fraction * 255;
            return v >= 255 ? 255u : v <= 0 || !(v == v) ? 0u : static_cast<uint32_t>(v);
        };
        return channel(m_third) | channel(m_second) << 8 | channel(m_first) << 16 | 0xFF000000u;
    }
    case KCOLOR_HSV:
        return HsvOf(m_first, m_second, m_third).ToRgba() | 0xFF000000u;
    case KCOLOR_HSL:
        // The same three fractions as hsv, but converted through video luma and chroma, so equal
        // numbers can give another colour than the hsv form.
        return HsvToRgbThroughYuv(HsvOf(m_first, m_second, m_third)) | 0xFF000000u;
    case KCOLOR_YUV:
        return YcbcrToRgb(PackYuv(m_first, m_second, m_third)) | 0xFF000000u;
    case KCOLOR_NTSC:
        return BoardYuvToRgb(PackYuv(m_first, m_second, m_third)) | 0xFF000000u;
    default:
        return 0xFF000000u;
    }
}

// Takes the user's units: percent, degrees for hue, and plain Y, U and V. No range is checked
// here; the commands do that before they construct. The components must be stored before ToRgba is
// called, since it reads them. An unknown form leaves the components as they were.
void KCOLOR::Set(int form, double first, double second, double third, double opacity) {
    m_form = static_cast<BYTE>(form);
    m_opacity = opacity;
    if (form == KCOLOR_RGB || form == KCOLOR_HSV || form == KCOLOR_HSL) {
        m_first = first * (form == KCOLOR_RGB ? 0.01 : 1.0 / 360);
        m_second = second * 0.01;
        m_third = third * 0.01;
    } else if (form == KCOLOR_YUV || form == KCOLOR_NTSC) {
        m_first = first;
        m_second = second;
        m_third = third;
    }
    RGBA packed = RGBA::FromValue(ToRgba());
    // Percent to 0..255 with rounding: 50 gives 12800 / 100 = 128, and 100 gives 255.5, held to
    // 255.
    const double a = (255 * opacity + 50) / 100;
    packed.alpha = static_cast<uint8_t>(a >= 255 ? 255 : a <= 0 || !(a == a) ? 0 : static_cast<int>(a));
    // The preference is read only at this moment, so changing it later does not alter colours
    // already made.
    if (packed.alpha != 255 && GetPreference()->m_shapedVideo)
        packed.Premultiply();
    m_packed = packed.Value();
}

// Where the colour's own form has the component asked for, the stored number is returned, free of
// the rounding in the packed value; the hsl form is the exception and is worked out from the
// packed colour. Space 0 means the colour's own form, and space matters only for hue, saturation
// and value.
double KCOLOR::GetComponent(int component, int space) const {
    if (space == 0)
        space = m_form;
    const uint32_t yuv = RgbToYcbcr(m_packed);
    // Starts from zeros, so a black colour, for which FromRgba leaves hue and saturation alone,
    // reports 0 for both.
    HSVA hsva;
    if (space == KCOLOR_HSL)
        YuvToHsv(yuv, hsva);
    else
        hsva.FromColor(*this);
    switch (component) {
    case KC_Y: return m_form == KCOLOR_YUV ? m_first : ColorByte(yuv, 1);
    case KC_U: return m_form == KCOLOR_YUV ? m_second : Signed(yuv, 2);
    case KC_V: return m_form == KCOLOR_YUV ? m_third : Signed(yuv, 3);
    case KC_RED: return m_form == KCOLOR_RGB ? m_first * 100 : GetRgba().red * 100.0 / 255;
    case KC_GREEN: return m_form == KCOLOR_RGB ? m_second * 100 : GetRgba().green * 100.0 / 255;
    case KC_BLUE: return m_form == KCOLOR_RGB ? m_third * 100 : GetRgba().blue * 100.0 / 255;
    case KC_HUE: return m_form == KCOLOR_HSV ? m_first * 360 : hsva.hue * 360.0 / 1024;
    case KC_SATURATION: return m_form == KCOLOR_HSV ? m_second * 100 : hsva.saturation * 100.0 / 1024;
    // The choice reads "Opacity amount": the opacity the colour was given.
    case KC_ALPHA: return m_opacity;
    default: return m_form == KCOLOR_HSV ? m_third * 100 : hsva.value * 100.0 / 1024;
    }
}

void KCOLOR::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    // Both branches must list the fields in the same order. The packed value is stored too, so a
    // loaded colour is not derived again under the current preference.
    if (ar.IsStoring())
        ar << m_packed << m_first << m_second << m_third << m_opacity << m_form;
    else
        ar >> m_packed >> m_first >> m_second >> m_third >> m_opacity >> m_form;
}

KOBJ* KCOLOR::Dup() const { return new KCOLOR(*this); }

// The cast is unchecked, so the source must be a KCOLOR. The packed value comes along with the
// components, which is why Set need not run.
void KCOLOR::TakeContents(KOBJ* source) {
    auto* o = static_cast<KCOLOR*>(source);
    m_group = o->m_group;
    m_stamp = 0;
    m_packed = o->m_packed;
    m_first = o->m_first;
    m_second = o->m_second;
    m_third = o->m_third;
    m_opacity = o->m_opacity;
    m_form = o->m_form;
}

// Compares what was given, not what it looks like: rgb 100, 0, 0 and hsv 0, 100, 100 are unequal
// because their forms differ. The packed value is left out, so two colours that differ only in
// premultiplication count as equal.
BOOL KCOLOR::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KCOLOR&>(other);
    return KOBJ::IsEqualData(other) && m_first == o.m_first && m_second == o.m_second &&
           m_third == o.m_third && m_opacity == o.m_opacity && m_form == o.m_form;
}

// The colour commands' calls as actions, not run.
ACTION* action_rgb(double red, double green, double blue, double opacity, int clip) {
    // The arguments stand in cmd_rgb's parameter order, and the function's address names the
    // command, as it does in kColourBindings. A changed parameter list has to be followed here, in
    // the wrapper and in the count.
    KVAL args[5];
    kval_set_double(red, &args[0]);
    kval_set_double(green, &args[1]);
    kval_set_double(blue, &args[2]);
    kval_set_double(opacity, &args[3]);
    kval_set_int(clip, &args[4]);
    return make_action(reinterpret_cast<const void*>(&cmd_rgb), args, 5);
}

ACTION* action_yuv(double y, double u, double v, double opacity, int clip) {
    KVAL args[5];
    kval_set_double(y, &args[0]);
    kval_set_double(u, &args[1]);
    kval_set_double(v, &args[2]);
    kval_set_double(opacity, &args[3]);
    kval_set_int(clip, &args[4]);
    return make_action(reinterpret_cast<const void*>(&cmd_yuv), args, 5);
}

ACTION* action_hsv(double hue, double saturation, double value, double opacity, int space, int clip) {
    KVAL args[6];
    kval_set_double(hue, &args[0]);
    kval_set_double(saturation, &args[1]);
    kval_set_double(value, &args[2]);
    kval_set_double(opacity, &args[3]);
    kval_set_int(space, &args[4]);
    kval_set_int(clip, &args[5]);
    return make_action(reinterpret_cast<const void*>(&cmd_hsv), args, 6);
}

ACTION* KCOLOR::MakeAction() {
    const int echo = k_text_flags();
    // Text written for the recorder or the channel asks for clipping, so a value that rounding
    // pushed just outside its range is held at the limit when the command runs, not refused.
    const int clip = (echo & (kRecorderText | kChannelText)) ? 1 : 0;
    // After Set, an opacity of 0 comes with a packed alpha of 0, so the fallback yields 0 again;
    // it makes a difference only when the two fields were filled separately, as from an archive.
    double opacity = m_opacity != 0 ? m_opacity : GetRgba().alpha * 100.0 / 255;
    const int form = m_form;
    const double first = m_first, second = m_second, third = m_third;
    if ((echo & kRecorderText) && form != KCOLOR_RGB) {
        // The recorder's text: rgb of the packed colour's channels.
        const RGBA c = GetRgba();
        return action_rgb(c.red * 100.0 / 255, c.green * 100.0 / 255, c.blue * 100.0 / 255, opacity, clip);
    }
    switch (form) {
    case KCOLOR_RGB:
        return action_rgb(Percent(first), Percent(second), Percent(third), opacity, clip);
    case KCOLOR_YUV:
    case KCOLOR_NTSC:
        return action_yuv(first, second, third, opacity, clip);
    case KCOLOR_HSV:
    case KCOLOR_HSL:
        // Undoes Set's scaling: a stored hue of 0.25 goes out as 90 degrees. The form travels as
        // the space argument, so cmd_hsv can tell hsl from hsv.
        return action_hsv(first * 360, second * 100, third * 100, opacity, form, clip);
    default:
        // A form outside the five known ones has no command, so callers must expect null.
        return nullptr;
    }
}

// ---- commands ---------------------------------------------------------------------------------

namespace {

// Holds the value within lo..hi; without clip a value outside is the error of its parameter.
double ColorInRange(const void* routine, int index, double value, double lo, double hi, int clip, const char* message) {
    // Hue 400 with clip becomes 360. NaN fails this test as well and, with clip, ends as hi,
    // because it is not below lo.
    if (value >= lo && value <= hi)
        return value;
    if (!clip)
        k_param_error(routine, index, "%s", message);
    return value < lo ? lo : hi;
}

}  // namespace

KCOLOR* cmd_rgb(double red, double green, double blue, double opacity, int clip) {
    // The routine's address tells the error which command it belongs to; the index counts its
    // parameters from 0.
    const void* self = reinterpret_cast<const void*>(&cmd_rgb);
    const char* range = "must be between 0 and 100";
    red = ColorInRange(self, 0, red, 0, 100, clip, range);
    green = ColorInRange(self, 1, green, 0, 100, clip, range);
    blue = ColorInRange(self, 2, blue, 0, 100, clip, range);
    opacity = ColorInRange(self, 3, opacity, 0, 100, clip, range);
    return new KCOLOR(KCOLOR_RGB, red, green, blue, opacity);
}

KCOLOR* cmd_hsv(double hue, double saturation, double value, double opacity, int space, int clip) {
    const void* self = reinterpret_cast<const void*>(&cmd_hsv);
    const char* range = "must be between 0 and 100";
    hue = ColorInRange(self, 0, hue, 0, 360, clip, "must be between 0 and 360");
    saturation = ColorInRange(self, 1, saturation, 0, 100, clip, range);
    value = ColorInRange(self, 2, value, 0, 100, clip, range);
    opacity = ColorInRange(self, 3, opacity, 0, 100, clip, range);
    // The video spaces take the three numbers as their own Y, U and V.
    const int form = space == KCOLOR_HSL || space == KCOLOR_YUV || space == KCOLOR_NTSC ? space : KCOLOR_HSV;
    return new KCOLOR(form, hue, saturation, value, opacity);
}

KCOLOR* cmd_yuv(double y, double u, double v, double opacity, int clip) {
    const void* self = reinterpret_cast<const void*>(&cmd_yuv);
    const char* chroma = "must be between -112 and +112";
    y = ColorInRange(self, 0, y, 16, 235, clip, "Y must be in the range 16-235");
    u = ColorInRange(self, 1, u, -112, 112, clip, chroma);
    v = ColorInRange(self, 2, v, -112, 112, clip, chroma);
    opacity = ColorInRange(self, 3, opacity, 0, 100, clip, "must be between 0 and 100");
    // A combination can lie within each range and still have no proper rgb colour. That only shows
    // message 2321 in the status line; the colour is made all the same.
    if (!YcbcrToRgbChecked(PackYuv(y, u, v))) {
        CString text;
        load_string(text, 2321);
        StatusPrintf("%s", static_cast<const char*>(text));
    }
    return new KCOLOR(KCOLOR_YUV, y, u, v, opacity);
}

// A null colour gives 0, so the wrapper can pass on whatever the class check returns.
double cmd_component(KCOLOR* colour, int component, int space) {
    return colour ? colour->GetComponent(component, space) : 0;
}

namespace {
int cmd_rgb_wrapper(KVAL* a, int) {
    // The first slot holds both the first argument and the result. The arguments are all read
    // before the call that overwrites it.
    kval_set_object(cmd_rgb(kval_double(&a[0]), kval_double(&a[1]), kval_double(&a[2]), kval_double(&a[3]),
                            kval_int(&a[4])),
                    &a[0]);
    return 0;
}
int cmd_hsv_wrapper(KVAL* a, int) {
    kval_set_object(cmd_hsv(kval_double(&a[0]), kval_double(&a[1]), kval_double(&a[2]), kval_double(&a[3]),
                            kval_int(&a[4]), kval_int(&a[5])),
                    &a[0]);
    return 0;
}
int cmd_yuv_wrapper(KVAL* a, int) {
    kval_set_object(cmd_yuv(kval_double(&a[0]), kval_double(&a[1]), kval_double(&a[2]), kval_double(&a[3]),
                            kval_int(&a[4])),
                    &a[0]);
    return 0;
}
int cmd_component_wrapper(KVAL* a, int) {
    auto* colour = static_cast<KCOLOR*>(kval_object_of_class(&a[0], RUNTIME_CLASS(KCOLOR)));
    // The component is computed before the result replaces the colour in the first slot.
    kval_set_double(cmd_component(colour, kval_int(&a[1]), kval_int(&a[2])), &a[0]);
    return 0;
}
// Each row ties a script name to its wrapper and to the body's address, the same address the
// actions and range errors use. The row of nulls ends the table.
const K_BINDING kColourBindings[] = {
    {"rgb", cmd_rgb_wrapper, reinterpret_cast<const void*>(&cmd_rgb), nullptr},
    {"hsv", cmd_hsv_wrapper, reinterpret_cast<const void*>(&cmd_hsv), nullptr},
    {"yuv", cmd_yuv_wrapper, reinterpret_cast<const void*>(&cmd_yuv), nullptr},
    {"component", cmd_component_wrapper, reinterpret_cast<const void*>(&cmd_component), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};
}  // namespace

void register_colour_commands() { k_plug_commands(kColourBindings); }

namespace {
// The colour is a template argument because the callback has no parameter for it; each named
// colour gets its own function. Every evaluation makes a new object, so the shaped-video
// preference of that moment applies.
template <const RGBA* colour>
int MakeNamed(KVAL* value, SYSVAR_DESC*) {
    kval_set_object(new KCOLOR(*colour), value);
    return 1;
}
}  // namespace

void register_named_colours() {
    k_plug_sysvar("black", nullptr, nullptr, MakeNamed<&rgba_black>);
    k_plug_sysvar("light_grey", nullptr, nullptr, MakeNamed<&rgba_light_grey>);
    k_plug_sysvar("grey", nullptr, nullptr, MakeNamed<&rgba_grey>);
    k_plug_sysvar("dark_grey", nullptr, nullptr, MakeNamed<&rgba_dark_grey>);
    k_plug_sysvar("clear", nullptr, nullptr, MakeNamed<&rgba_clear>);
    k_plug_sysvar("white", nullptr, nullptr, MakeNamed<&rgba_white>);
    // From here on the names stand for the _75 constants, so @red is not the same colour as rgb
    // 100, 0, 0.
    k_plug_sysvar("red", nullptr, nullptr, MakeNamed<&rgba_red_75>);
    k_plug_sysvar("green", nullptr, nullptr, MakeNamed<&rgba_green_75>);
    k_plug_sysvar("blue", nullptr, nullptr, MakeNamed<&rgba_blue_75>);
    k_plug_sysvar("yellow", nullptr, nullptr, MakeNamed<&rgba_yellow_75>);
    k_plug_sysvar("cyan", nullptr, nullptr, MakeNamed<&rgba_cyan_75>);
    k_plug_sysvar("magenta", nullptr, nullptr, MakeNamed<&rgba_magenta_75>);
}
