#include "render/KCOLOR.h"

#include "app/TarsoSerializeSchema.h"
#include <cmath>

#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"

IMPLEMENT_SERIAL(KCOLOR, SHADER, 1)
IMPLEMENT_KCLASS(KCOLOR, "colr")

KCOLOR::KCOLOR() : SHADER(KCLASS_RECORD(KCOLOR)) {}

KCOLOR::KCOLOR(const RGBA& colour) : SHADER(KCLASS_RECORD(KCOLOR)) {
    RGBA c = colour;
    c.Unpremultiply();
    Set(1, c.red * 100.0 / 255, c.green * 100.0 / 255, c.blue * 100.0 / 255, c.alpha * 100.0 / 255);
}

KCOLOR::KCOLOR(const KCOLOR& other)
    : SHADER(KCLASS_RECORD(KCOLOR)),
      m_first(other.m_first),
      m_second(other.m_second),
      m_third(other.m_third),
      m_opacity(other.m_opacity),
      m_form(other.m_form) {
    m_color = other.m_color;
}

void KCOLOR::Set(int form, double first, double second, double third, double opacity) {
    m_form = static_cast<BYTE>(form);
    m_opacity = opacity;
    RGBA packed;
    if (form == 1) {
        m_first = first * 0.01;
        m_second = second * 0.01;
        m_third = third * 0.01;
        auto channel = [](double fraction) {
            double v = fraction * 255;
            return static_cast<uint8_t>(v >= 255 ? 255 : v <= 0 ? 0 : static_cast<int>(v));
        };
        packed.red = channel(m_first);
        packed.green = channel(m_second);
        packed.blue = channel(m_third);
    }
    const int alpha = static_cast<int>((255 * opacity + 50) / 100);
    packed.alpha = static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
    // Frame buffers hold shaped colours.
    if (packed.alpha != 255)
        packed.Premultiply();
    m_color = packed.Value();
}

void KCOLOR::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring())
        ar << m_color << m_first << m_second << m_third << m_opacity << m_form;
    else
        ar >> m_color >> m_first >> m_second >> m_third >> m_opacity >> m_form;
}

KOBJ* KCOLOR::Dup() const { return new KCOLOR(*this); }

BOOL KCOLOR::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KCOLOR&>(other);
    return KOBJ::IsEqualData(other) && m_first == o.m_first && m_second == o.m_second &&
           m_third == o.m_third && m_opacity == o.m_opacity && m_form == o.m_form;
}

ACTION* KCOLOR::MakeAction() {
    if (m_form != 1)
        return nullptr;
    auto percent = [](double fraction) { return std::floor(fraction * 10000 + 0.5) / 100; };
    const double opacity = m_opacity != 0 ? m_opacity : GetRgba().alpha * 100.0 / 255;
    KVAL args[5];
    kval_set_double(percent(m_first), &args[0]);
    kval_set_double(percent(m_second), &args[1]);
    kval_set_double(percent(m_third), &args[2]);
    kval_set_double(opacity, &args[3]);
    kval_set_int(0, &args[4]);
    return make_action(reinterpret_cast<const void*>(&cmd_rgb), args, 5);
}

KCOLOR* cmd_rgb(double red, double green, double blue, double opacity, int clip) {
    double values[4] = {red, green, blue, opacity};
    for (int i = 0; i < 4; i++) {
        if (values[i] >= 0 && values[i] <= 100)
            continue;
        if (!clip)
            k_param_error(reinterpret_cast<const void*>(&cmd_rgb), i, "must be between 0 and 100");
        values[i] = values[i] < 0 ? 0 : 100;
    }
    auto* colour = new KCOLOR;
    colour->Set(1, values[0], values[1], values[2], values[3]);
    return colour;
}

namespace {
int cmd_rgb_wrapper(KVAL* a, int) {
    kval_set_object(cmd_rgb(kval_double(&a[0]), kval_double(&a[1]), kval_double(&a[2]),
                            kval_double(&a[3]), kval_int(&a[4])),
                    &a[0]);
    return 0;
}
const K_BINDING kColourBindings[] = {
    {"rgb", cmd_rgb_wrapper, reinterpret_cast<const void*>(&cmd_rgb), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};
}  // namespace

void register_colour_commands() { k_plug_commands(kColourBindings); }

namespace {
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
    k_plug_sysvar("red", nullptr, nullptr, MakeNamed<&rgba_red_75>);
    k_plug_sysvar("green", nullptr, nullptr, MakeNamed<&rgba_green_75>);
    k_plug_sysvar("blue", nullptr, nullptr, MakeNamed<&rgba_blue_75>);
    k_plug_sysvar("yellow", nullptr, nullptr, MakeNamed<&rgba_yellow_75>);
    k_plug_sysvar("cyan", nullptr, nullptr, MakeNamed<&rgba_cyan_75>);
    k_plug_sysvar("magenta", nullptr, nullptr, MakeNamed<&rgba_magenta_75>);
}
