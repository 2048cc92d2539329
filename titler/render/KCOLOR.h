// KCOLOR: the plain colour shader. So far the least form that the details of a look and the
// named colours need: the rgb form made from a packed colour, its stored form and its equality.
// The packed colour lives in the shader's colour value.
#pragma once
#include "imaging/RGBA.h"
#include "render/SHADER.h"

class KCOLOR : public SHADER {
    DECLARE_SERIAL(KCOLOR)
    DECLARE_KCLASS(KCOLOR)
public:
    KCOLOR();
    // Unpremultiplied, then the rgb form with each channel and the alpha x 100 / 255.
    explicit KCOLOR(const RGBA& colour);
    KCOLOR(const KCOLOR& other);

    // Stores the form and opacity; the rgb form (1) keeps fractions of the percentages and packs
    // them. Other forms are not made here yet: their colour channels stay 0.
    void Set(int form, double first, double second, double third, double opacity);
    RGBA GetRgba() const { return RGBA::FromValue(m_color); }

    // Schema 1: packed colour, the three values, opacity, form.
    void Serialize(CArchive& ar) override;
    KOBJ* Dup() const override;
    // The rgb command with each percentage rounded to two decimals; the opacity as stored (from
    // the alpha when that is 0). Only the rgb form is made here.
    ACTION* MakeAction() override;
    BOOL IsShareable(TARSO_DOC* document) const override { return TRUE; }

    double m_first = 0;
    double m_second = 0;
    double m_third = 0;
    double m_opacity = 0;
    BYTE m_form = 0;

protected:
    // The values, opacity and form; the packed colour takes no part.
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The rgb command: each value clamped to 0..100; without clip, a value outside is an error of its
// parameter.
KCOLOR* cmd_rgb(double red, double green, double blue, double opacity, int clip);
// Plugs the rgb command.
void register_colour_commands();

// Gives the twelve named colours (@black, @white, @blue ...) their default objects.
void register_named_colours();
