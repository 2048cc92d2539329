// STYLES: the styles part of the settings kept in the registry (K class 'styl'): the 24 style
// presets (a font and a look each) and the 16 custom colours of the colour dialogs (0x00BBGGRR).
#pragma once
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "render/LOOK.h"
#include "scene/FONT.h"


class STYLES : public KOBJ {
    DECLARE_SERIAL(STYLES)
    DECLARE_KCLASS(STYLES)
public:
    static const int kStyles = 24;
    static const int kColors = 16;

    // No presets and white colours... as the command leaves them; the empty part has zeros.
    STYLES();
    // Copies take new references on the same fonts and looks.
    STYLES(const STYLES& other);

    ACTION* MakeAction() override;
    KOBJ* Dup() const override { return new STYLES(*this); }
    void TakeContents(KOBJ* source) override;

    KPTR<FONT> m_fonts[kStyles];
    KPTR<LOOK> m_looks[kStyles];
    int32_t m_colors[kColors] = {};

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The body of styles: the values in parameter order (font1, look1, ... font24, look24, color1 ...
// color16); fonts and looks of another class are refused.
STYLES* cmd_styles(const KVAL* values);
