// LETTER_BUTTON: an owner-drawn button showing sample letters in a font and look. This form keeps
// the sample's font, look, codes, colour and scale and draws the letters in the font's face on the
// window colour; rendering the letters through the title renderer joins with the renderer.
#pragma once
#include "app/OWNERDRAW_BUTTON.h"
#include "lang/KPTR.h"

class FONT;
class LOOK;

class LETTER_BUTTON : public OWNERDRAW_BUTTON {
    DECLARE_DYNAMIC(LETTER_BUTTON)
public:
    LETTER_BUTTON();
    ~LETTER_BUTTON() override;

    // 1 when something changed and the button will show the new sample; 0 otherwise (also when the
    // font or the look is missing, which clears the sample).
    int SetLetter(int first, int second, FONT* font, LOOK* look, uint32_t background, double scale);
    // Nothing is rendered here: 0.
    int NeedsRender() const { return 0; }
    int RenderSlice(int) { return 0; }
    virtual void OnSampleBuilt() {}

    void BeginPaint(LPDRAWITEMSTRUCT item) override;
    void EndPaint() override;

    int m_first = 0;
    int m_second = 0;
    KPTR<FONT> m_font;
    KPTR<LOOK> m_look;
    uint32_t m_background = 0;
    double m_scale = 1.0;

private:
    HBITMAP m_picture = nullptr;
    HGDIOBJ m_pictureOld = nullptr;
};
