#include "render/LETTER_BUTTON.h"

#include "render/LOOK.h"
#include "scene/FONT.h"

IMPLEMENT_DYNAMIC(LETTER_BUTTON, OWNERDRAW_BUTTON)

LETTER_BUTTON::LETTER_BUTTON() = default;

LETTER_BUTTON::~LETTER_BUTTON() {
    if (m_picture)
        ::DeleteObject(m_picture);
}

int LETTER_BUTTON::SetLetter(int first, int second, FONT* font, LOOK* look, uint32_t background, double scale) {
    if (!font || !look) {
        m_font = nullptr;
        m_look = nullptr;
        return 0;
    }
    const BOOL same = m_font && m_look && first == m_first && second == m_second && background == m_background &&
                      scale == m_scale && m_font->IsEqual(font) && m_look->IsEqual(look);
    if (same)
        return 0;
    m_first = first;
    m_second = second;
    m_font = static_cast<FONT*>(font->Dup());
    m_look = static_cast<LOOK*>(look->Dup());
    m_background = background;
    m_scale = scale;
    if (m_hWnd)
        Invalidate();
    return 1;
}

void LETTER_BUTTON::BeginPaint(LPDRAWITEMSTRUCT item) {
    OWNERDRAW_BUTTON::BeginPaint(item);
    const int w = m_pictureSize.cx > 0 ? m_pictureSize.cx : 1;
    const int h = m_pictureSize.cy > 0 ? m_pictureSize.cy : 1;
    m_picture = ::CreateCompatibleBitmap(m_targetDC, w, h);
    m_pictureOld = ::SelectObject(m_pictureDC, m_picture);
    // Packed colours keep blue in the lowest byte.
    const COLORREF ground = RGB((m_background >> 16) & 0xFF, (m_background >> 8) & 0xFF, m_background & 0xFF);
    RECT all = {0, 0, w, h};
    HBRUSH brush = ::CreateSolidBrush(ground);
    ::FillRect(m_pictureDC, &all, brush);
    ::DeleteObject(brush);
    if (!m_font)
        return;
    char text[3] = {};
    int n = 0;
    if (m_first > 0 && m_first < 256)
        text[n++] = static_cast<char>(m_first);
    if (m_second > 0 && m_second < 256)
        text[n++] = static_cast<char>(m_second);
    LOGFONTA description{};
    description.lfHeight = -(h * 3 / 4);
    description.lfWeight = m_font->m_bold ? FW_BOLD : FW_NORMAL;
    description.lfItalic = m_font->m_italic ? 1 : 0;
    lstrcpynA(description.lfFaceName, m_font->m_typeface, LF_FACESIZE);
    HFONT face = ::CreateFontIndirectA(&description);
    HGDIOBJ oldFont = ::SelectObject(m_pictureDC, face);
    ::SetBkMode(m_pictureDC, TRANSPARENT);
    const int lightness = ((ground & 0xFF) + ((ground >> 8) & 0xFF) + ((ground >> 16) & 0xFF)) / 3;
    ::SetTextColor(m_pictureDC, lightness < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    ::DrawTextA(m_pictureDC, text, n, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(m_pictureDC, oldFont);
    ::DeleteObject(face);
}

void LETTER_BUTTON::EndPaint() {
    if (m_pictureDC && m_pictureOld)
        ::SelectObject(m_pictureDC, m_pictureOld);
    m_pictureOld = nullptr;
    OWNERDRAW_BUTTON::EndPaint();
    if (m_picture) {
        ::DeleteObject(m_picture);
        m_picture = nullptr;
    }
}
