#include "shell/ScreenLayout.h"

#include <optional>

#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "shell/ResourceLibraries.h"
#include "shell/ZandorApp.h"

ScreenLayout::ScreenLayout()
    : m_computed(0),
      m_caliperRect1{0, 0, 0, 0},
      m_playerProgressSmoothing(0),
      m_timeEditColor1(0),
      m_camcorderColor1(0),
      m_audioToolColor2(0),
      m_caliperColor1(0),
      m_audioToolColor3(0) {}

void ScreenLayout::Calculate(BOOL) {
    ResourceLibraries* libraries = GetResourceLibraries();
    BOOL narrow = libraries && libraries->GetScreenSize().cx <= 800;
    // The caliper's track inside "TOOL_CALIPER_BGD" of each skin.
    m_caliperRect1 = narrow ? RECT{10, 16, 230, 28} : RECT{12, 20, 292, 34};
    m_playerProgressSmoothing = 38;
    m_computed = 1;
}

void ScreenLayout::LoadColors() {
    static const struct {
        COLORREF ScreenLayout::*member;
        BYTE r, g, b;
    } nominal[] = {
        {&ScreenLayout::m_timeEditColor1, 128, 128, 128}, {&ScreenLayout::m_camcorderColor1, 255, 0, 0},
        {&ScreenLayout::m_audioToolColor2, 170, 218, 190}, {&ScreenLayout::m_caliperColor1, 235, 230, 237},
        {&ScreenLayout::m_audioToolColor3, 255, 178, 184},
    };
    DibSection palette;
    std::optional<DibSectionDC> dc;
    if (palette.LoadResource("PALETTE"))
        dc.emplace(palette);
    for (const auto& n : nominal) {
        // Without the palette bitmap the nominal colours stand.
        COLORREF wanted = PALETTERGB(n.r, n.g, n.b);
        this->*n.member = dc ? (dc->GetNearestColor(wanted) | 0x02000000) : wanted;
    }
}
