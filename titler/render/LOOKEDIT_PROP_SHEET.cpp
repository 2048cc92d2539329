#include "render/LOOKEDIT_PROP_SHEET.h"

#include <algorithm>
#include <cmath>

#include "render/SHADER.h"
#include "scene/DETAIL.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/FONT.h"
#include "scene/SHADOW.h"

namespace {

constexpr uint32_t Tag(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}
constexpr uint32_t kFace = Tag("face");
constexpr uint32_t kEdge = Tag("edg ");
constexpr uint32_t kShadow = Tag("shad");
constexpr uint32_t kFrame = Tag("frm ");

LOOKEDIT_PROP_SHEET* g_sheet = nullptr;

KCOLOR* Rgb(double r, double g, double b) { return new KCOLOR(KCOLOR_RGB, r, g, b, 100); }

bool Paintable(const DETAIL* detail) {
    const SHADER* shader = detail ? detail->GetShader() : nullptr;
    return dynamic_cast<const KCOLOR*>(shader) || dynamic_cast<const RAMP*>(shader);
}

}  // namespace

LOOKEDIT_PAGE::LOOKEDIT_PAGE(UINT templateId, uint32_t kind) : CPropertyPage(templateId), m_kind(kind) {
    if (kind == kEdge)
        m_priority = 30;
}

int LOOKEDIT_PAGE::DirectionIndex(double direction) {
    int index = static_cast<int>(std::trunc(direction / 45));
    if (std::fmod(direction, 45) >= 22)
        index++;
    return ((index % 8) + 8) % 8;
}

void LOOKEDIT_PAGE::SetFromDetail(const DETAIL* detail) {
    m_state = 1;
    if (!detail) {
        m_size = 0;
        return;
    }
    m_priority = detail->m_priority;
    m_blur = static_cast<int>(detail->m_blur);
    m_hide = detail->m_hide;
    m_export = detail->m_export;
    if (auto* edge = dynamic_cast<const EDGE*>(detail)) {
        m_shape = edge->m_shape;
        m_type = edge->m_type;
        m_import = edge->m_import;
        m_size = static_cast<int>(edge->m_size);
    } else if (auto* shadow = dynamic_cast<const SHADOW*>(detail)) {
        m_type = shadow->m_type;
        m_import = shadow->m_import;
        m_size = static_cast<int>(shadow->m_distance);
        m_direction = DirectionIndex(shadow->m_direction);
    }
    if (auto* ramp = dynamic_cast<const RAMP*>(detail->GetShader())) {
        m_mode = 1;
        m_ramp = static_cast<RAMP*>(KOBJ::CallDup(ramp));
        for (int i = 0; i < 4; i++)
            m_corners[i] = ramp->m_corners[i] ? new KCOLOR(*ramp->m_corners[i]) : nullptr;
    } else if (auto* colour = dynamic_cast<const KCOLOR*>(detail->GetShader())) {
        m_mode = 0;
        m_colour = new KCOLOR(*colour);
    }
}

void LOOKEDIT_PAGE::CapValues() {
    m_blur = std::clamp(m_blur, 0, 30);
    m_size = std::clamp(m_size, 0, m_kind == kEdge ? 10 : 30);
    m_direction = ((m_direction % 8) + 8) % 8;
}

BOOL LOOKEDIT_PAGE::IsOn() const { return m_kind == kFace || m_size > 0; }

KPTR<SHADER> LOOKEDIT_PAGE::BuildShader() const {
    if (m_mode == 1) {
        // A page without its colours takes the defaults the buttons show.
        auto corner = [&](int i) -> KCOLOR* {
            if (m_corners[i])
                return new KCOLOR(*m_corners[i]);
            return i < 2 ? Rgb(100, 0, 0) : Rgb(0, 0, 100);
        };
        if (m_ramp)
            return KPTR<SHADER>(new RAMP(corner(0), corner(1), corner(2), corner(3), m_ramp->m_opacity,
                                         m_ramp->m_hscale, m_ramp->m_vscale, m_ramp->m_hilightOn,
                                         m_ramp->m_hilightHoffset, m_ramp->m_hilightVoffset,
                                         m_ramp->m_hilightDirection, m_ramp->m_hilightThickness,
                                         m_ramp->m_hilightColor ? new KCOLOR(*m_ramp->m_hilightColor) : nullptr,
                                         21));
        return KPTR<SHADER>(new RAMP(corner(0), corner(1), corner(2), corner(3), 100, 100, 100, 0, 0, 0, 0, 0,
                                     nullptr, 21));
    }
    return KPTR<SHADER>(m_colour ? new KCOLOR(*m_colour) : Rgb(50, 50, 50));
}

KPTR<DETAIL> LOOKEDIT_PAGE::BuildDetail() const {
    KPTR<SHADER> shader = BuildShader();
    if (m_kind == kFace)
        return KPTR<DETAIL>(new FACE(shader, m_blur, m_hide, m_priority, m_export));
    if (m_kind == kEdge)
        return KPTR<DETAIL>(
            new EDGE(shader, m_blur, m_shape, m_type, m_size, m_hide, m_priority, m_import, m_export));
    return KPTR<DETAIL>(new SHADOW(shader, m_blur, m_type, m_direction * 45.0, m_size, m_hide, m_priority, m_import,
                                   m_export));
}

LOOKEDIT_FACE_PAGE::LOOKEDIT_FACE_PAGE() : LOOKEDIT_PAGE(510, kFace) {}
LOOKEDIT_EDGE_PAGE::LOOKEDIT_EDGE_PAGE() : LOOKEDIT_PAGE(511, kEdge) {}
LOOKEDIT_SHADOW_PAGE::LOOKEDIT_SHADOW_PAGE() : LOOKEDIT_PAGE(504, kShadow) {}

LOOKEDIT_PROP_SHEET::LOOKEDIT_PROP_SHEET(UINT captionId, FONT* font, LOOK* look, UINT startPage, CWnd* parent)
    : CPropertySheet(captionId, parent, startPage) {
    g_sheet = this;
    m_look = look ? static_cast<LOOK*>(KOBJ::CallDup(look)) : new LOOK;
    if (font) {
        m_font = static_cast<FONT*>(KOBJ::CallDup(font));
        m_font->SetSize(80);
    }
    const bool simple = m_look->CountDetails(kFace) <= 1 && m_look->CountDetails(kEdge) <= 1 &&
                        m_look->CountDetails(kShadow) <= 1 && m_look->CountDetails(kFrame) == 0;
    AddPage(&m_facePage);
    AddPage(&m_edgePage);
    AddPage(&m_shadowPage);
    struct {
        LOOKEDIT_PAGE& page;
        int& index;
        bool needsSimple;
    } pages[] = {{m_facePage, m_faceIndex, false}, {m_edgePage, m_edgeIndex, true},
                 {m_shadowPage, m_shadowIndex, true}};
    for (auto& p : pages) {
        DETAIL* detail = m_look->FindDetail(p.page.m_kind);
        p.page.SetFromDetail(detail);
        p.page.m_enabled = Paintable(detail) && (simple || !p.needsSimple);
        if (p.page.m_enabled)
            p.index = m_look->IndexOfDetail(detail);
    }
}

LOOKEDIT_PROP_SHEET::~LOOKEDIT_PROP_SHEET() {
    if (g_sheet == this)
        g_sheet = nullptr;
}

void LOOKEDIT_PROP_SHEET::ApplyPage(LOOKEDIT_PAGE& page, int index) {
    if (!page.m_enabled || page.m_state < 2 || index < 0)
        return;
    page.CapValues();
    KPTR<DETAIL> detail = page.BuildDetail();
    // Off keeps the detail's settings in the look, hidden.
    if (!page.IsOn())
        detail->m_hide = 1;
    m_look->RemoveDetailAt(index);
    m_look->InsertDetail(detail, index);
}

void LOOKEDIT_PROP_SHEET::ApplyPages() {
    ApplyPage(m_facePage, m_faceIndex);
    ApplyPage(m_edgePage, m_edgeIndex);
    ApplyPage(m_shadowPage, m_shadowIndex);
}

LOOKEDIT_PROP_SHEET* GetLookEditSheet() { return g_sheet; }
