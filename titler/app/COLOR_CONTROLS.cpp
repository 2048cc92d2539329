/*
 * Draws and runs the colour controls: swatches, an eyedropper, palettes with one or two axes and a
 * four-corner ramp. A palette's SetColor stores colour, component and space and works out markers
 * and corner colours; painting rebuilds the picture when it is stale and inverts the marker over
 * it. PickAt goes the other way, from a point to a new colour, replacing the components on the
 * axes and keeping the rest. The eyedropper asks windows of its own process for a colour before it
 * reads pixels. Packed colours hold alpha, red, green and blue from the top byte down, unlike
 * COLORREF.
 */
#include "app/COLOR_CONTROLS.h"

#include <afxpriv.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/DITHER_RAMP_PAINTER.h"
#include "app/FControls.h"
#include "app/MOUSE_CURSOR.h"
#include "app/TarsoGdi.h"
#include "imaging/RGBA.h"
#include "render/RAMP.h"

IMPLEMENT_DYNAMIC(COLOR_BUTTON, OWNERDRAW_BUTTON)
IMPLEMENT_DYNAMIC(WINDOW_COLOR_BUTTON, COLOR_BUTTON)
IMPLEMENT_DYNAMIC(EYEBUT, BITMAP_BUTTON)
IMPLEMENT_DYNAMIC(PALETTE_BUTTON, OWNERDRAW_BUTTON)
IMPLEMENT_DYNAMIC(PALETTE1D_BUTTON, PALETTE_BUTTON)
IMPLEMENT_DYNAMIC(PALETTE2D_BUTTON, PALETTE_BUTTON)
IMPLEMENT_DYNAMIC(RAMP_BUTTON, OWNERDRAW_BUTTON)

namespace {

constexpr int kSpaceRgb = KCOLOR_RGB;
constexpr int kSpaceHsv = KCOLOR_HSV;
constexpr uint32_t kOpaque = 0xFF000000u;

// A packed colour with one 8-bit channel (red 16, green 8, blue 0) replaced, opaque.
uint32_t WithChannel(uint32_t packed, int shift, int value) {
    return ((packed & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift)) | kOpaque;
}

int ControlChannel(uint32_t packed, int shift) { return static_cast<int>((packed >> shift) & 0xFF); }

KCOLOR* OpaqueColor(uint32_t packed) {
    // The packed value's own alpha is overwritten, so callers may pass 0 in the top byte.
    RGBA c = RGBA::FromValue(packed);
    c.alpha = 255;
    return new KCOLOR(c);
}

// The colour of a pixel of a picture drawn at rect, for a point in the same coordinates.
KCOLOR* PixelColor(const FBUF* picture, const RECT& rect, POINT point) {
    if (!picture || !picture->HasPixels() || !::PtInRect(&rect, point))
        return nullptr;
    // The picture can be smaller than the rectangle it is drawn in, so the point is checked
    // against both. A null result means that there is no pixel to read.
    const int x = point.x - rect.left, y = point.y - rect.top;
    if (x >= picture->Width() || y >= picture->Height())
        return nullptr;
    return new KCOLOR(RGBA::FromValue(picture->GetPixel(x, y)));
}

void InvertBar(HDC dc, int x, int y, int w, int h) {
    // PATINVERT combines the brush with what is already there by exclusive or, so the bar needs no
    // colour of its own chosen against the picture. The old brush goes back before the device
    // context is used again.
    HGDIOBJ old = ::SelectObject(dc, GetBkColorBrush());
    ::PatBlt(dc, x, y, w, h, PATINVERT);
    ::SelectObject(dc, old);
}

}  // namespace

// ---- COLOR_BUTTON ----

COLOR_BUTTON::COLOR_BUTTON() : m_color(new KCOLOR(RGBA{255, 255, 255, 255})) {}

void COLOR_BUTTON::SetColor(KCOLOR* colour) {
    // A null or equal colour changes nothing and causes no repaint. Otherwise the result of Dup is
    // kept, not the caller's pointer.
    if (!colour || m_color->IsEqual(colour))
        return;
    m_color = static_cast<KCOLOR*>(colour->Dup());
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

COLORREF COLOR_BUTTON::GetColorRef() const { return PackedToColorRef(m_color->GetPacked()); }

void COLOR_BUTTON::SetColorRef(COLORREF colour) {
    // This RGBA list starts with blue. A COLORREF of 0x000000FF, pure red, becomes {0, 0, 255,
    // 255}, and the alpha is always full because COLORREF has none.
    KPTR<KCOLOR> made(new KCOLOR(RGBA{GetBValue(colour), GetGValue(colour), GetRValue(colour), 255}));
    SetColor(made);
}

BEGIN_MESSAGE_MAP(WINDOW_COLOR_BUTTON, COLOR_BUTTON)
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(BM_GETCHECK, OnGetCheck)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

int WINDOW_COLOR_BUTTON::SetState(int, LPARAM) {
    // The requested state is ignored: the button cannot be put into a checked state this way and
    // only repaints.
    m_checkState = 0;
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return 0;
}

int WINDOW_COLOR_BUTTON::GetState(WPARAM, LPARAM) { return m_checkState; }

// Left empty so that moving the mouse does not reach the handling of the base class.
void WINDOW_COLOR_BUTTON::OnMouseMove(UINT, CPoint) {}

void WINDOW_COLOR_BUTTON::OnLButtonUp(UINT, CPoint point) {
    // The capture is released before the command is sent, so a window opened by the command's
    // handler gets its mouse input.
    if (GetCapture() == this)
        ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    // Only a release inside the button counts as a click; one outside sends the main window a
    // status message and no command. The command carries m_controlId, or the dialog's control id
    // when that is 0.
    if (client.PtInRect(point)) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(m_controlId ? m_controlId : GetDlgCtrlID(), 0), 0);
    } else {
        SendToMainWindow(WM_SETMESSAGESTRING, 0xE001, 0);
    }
    Invalidate(FALSE);
}

void COLOR_BUTTON::DrawFace() {
    ::FillRect(m_drawDC, &m_contentRect, TarsoBrush(TB_BTNFACE));
    // The request's own state: a disabled swatch shows the face only.
    if (m_itemState == ODS_DISABLED)
        return;
    // One pixel of button face stays visible around the colour.
    RECT inner = m_contentRect;
    ::InflateRect(&inner, -1, -1);
    FBRUSH brush(m_color->GetPacked());
    ::FillRect(m_drawDC, &inner, brush);
}

// ---- EYEBUT ----

BEGIN_MESSAGE_MAP(EYEBUT, BITMAP_BUTTON)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

int EYEBUT::Create(int notifyId, CWnd* notifyWindow) {
    m_notifyId = notifyId;
    m_notifyWindow = notifyWindow;
    // 0x02 has no effect in the owner-drawn buttons; the eyedropper keeps the focus.
    CreateFromText(notifyId, notifyWindow, 0x02 | ODB_KEEP_FOCUS);
    return 1;
}

void EYEBUT::SetColor(KCOLOR* colour) { m_picked = colour ? static_cast<KCOLOR*>(colour->Dup()) : nullptr; }

void EYEBUT::OnLButtonDown(UINT flags, CPoint point) {
    OWNERDRAW_BUTTON::OnLButtonDown(flags, point);
    // The eyedropper cursor of the language library, or a cross without it.
    g_cursorPicker.UpdateCurrent();
    if (!g_cursorPicker.GetHandle())
        ::SetCursor(::LoadCursorA(nullptr, IDC_CROSS));
}

void EYEBUT::OnLButtonUp(UINT flags, CPoint point) {
    OWNERDRAW_BUTTON::OnLButtonUp(flags, point);
    g_cursorArrow.UpdateCurrent();
    CRect client;
    GetClientRect(&client);
    // A release over the button itself picks nothing. For any other place the point is turned into
    // screen coordinates, because the target may be a window anywhere.
    if (client.PtInRect(point))
        return;
    ClientToScreen(&point);
    PickAt(point);
}

HWND EYEBUT::TargetAt(POINT screen) {
    HWND window = ::WindowFromPoint(screen);
    while (window) {
        POINT local = screen;
        ::ScreenToClient(window, &local);
        // ChildWindowFromPointEx looks one level down and expects coordinates of the window it
        // searches, so each round converts the screen point again. Disabled children are not
        // skipped and can be sampled too. The descent ends when no child or the window itself is
        // returned.
        HWND child = ::ChildWindowFromPointEx(window, local, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!child || child == window)
            break;
        window = child;
    }
    return window;
}

// Three sources are tried in turn: the colour the window itself answers with, the pixel in its
// client area, and the pixel on the screen. The last one always yields a colour, so the result is
// not null.
KCOLOR* EYEBUT::ColorFromWindow(HWND window, POINT screen) {
    // Only a window of this process is asked: another program's answer is no pointer of ours.
    DWORD process = 0;
    const bool own = window && ::GetWindowThreadProcessId(window, &process) && process == ::GetCurrentProcessId();
    if (own) {
        POINT local = screen;
        ::ScreenToClient(window, &local);
        if (auto* answer = reinterpret_cast<KCOLOR*>(
                ::SendMessageA(window, WM_TARSO_COLOR_AT, 0, PackColorPoint(local.x, local.y))))
            return answer;
        // Reached when the window gave no answer. A point outside what its device context can
        // show, such as the title bar, gives CLR_INVALID and leads on to the screen.
        HDC dc = ::GetDC(window);
        const COLORREF pixel = ::GetPixel(dc, local.x, local.y);
        ::ReleaseDC(window, dc);
        if (pixel != CLR_INVALID)
            return OpaqueColor(0xFF000000u | (GetRValue(pixel) << 16) | (GetGValue(pixel) << 8) | GetBValue(pixel));
    }
    HDC screenDC = ::GetDC(nullptr);
    const COLORREF pixel = ::GetPixel(screenDC, screen.x, screen.y);
    ::ReleaseDC(nullptr, screenDC);
    // CLR_INVALID has all bits set and would read as white; it is taken as black instead. Red and
    // blue trade places on packing: a COLORREF of 0x00332211 becomes 0xFF112233.
    const COLORREF value = pixel == CLR_INVALID ? 0 : pixel;
    return OpaqueColor((GetRValue(value) << 16) | (GetGValue(value) << 8) | GetBValue(value));
}

void EYEBUT::PickAt(POINT screen) {
    // The pick is stored before the message goes out, since SendMessage returns only after the
    // receiver has handled it and the receiver may fetch the colour meanwhile.
    m_picked = ColorFromWindow(TargetAt(screen), screen);
    if (m_notifyWindow && m_notifyWindow->GetSafeHwnd())
        m_notifyWindow->SendMessage(WM_COMMAND, MAKEWPARAM(m_notifyId, FEDIT_STEPPED),
                                    reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- PALETTE_BUTTON ----

BEGIN_MESSAGE_MAP(PALETTE_BUTTON, OWNERDRAW_BUTTON)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void PALETTE_BUTTON::Reset() {
    // The colour, the corner colours and the picture are left as they are.
    m_press = {0, 0};
    m_space = 0;
    m_component = 0;
}

void PALETTE1D_BUTTON::Reset() {
    PALETTE_BUTTON::Reset();
    m_marker = 0;
}

void PALETTE2D_BUTTON::Reset() {
    PALETTE_BUTTON::Reset();
    m_markerX = 0;
    m_markerY = 0;
}

void PALETTE_BUTTON::TakeColor(KCOLOR* colour, int component, int space, HSVA& hsva, uint32_t& packed) {
    m_press = {0, 0};
    // A new colour or component changes the picture without changing its size, so the size test in
    // BuildPictureIfNeeded would miss it.
    m_rebuild = 1;
    m_component = component;
    m_color = colour;
    m_space = space;
    // Without a colour, hsva and packed keep what the caller put in them; both SetColor methods
    // start packed at 0.
    if (colour) {
        hsva.FromColor(*colour);
        packed = colour->ToRgba();
    }
}

// Markers for red, green, blue and alpha are bytes taken from the packed colour; those for hue,
// saturation and value count in 1024ths. DrawFace must divide by the matching range.
int PALETTE_BUTTON::MarkerMax() const { return (m_component == KC_ALPHA || m_space == kSpaceRgb) ? 255 : 1024; }

void PALETTE_BUTTON::OnLButtonDown(UINT flags, CPoint point) {
    if (!::PtInRect(&m_contentRect, point))
        return;
    // The place is noted before the base handler runs, so anything that handler sets off finds the
    // new press.
    m_press = point;
    OWNERDRAW_BUTTON::OnLButtonDown(flags, point);
}

KCOLOR* PALETTE_BUTTON::GetColorAt(WPARAM, LPARAM packedPoint) {
    const POINT point = UnpackColorPoint(packedPoint);
    if (!::PtInRect(&m_contentRect, point))
        return nullptr;
    return PickAt(point);
}

void PALETTE_BUTTON::BuildPictureIfNeeded() {
    const int w = m_contentRect.right - m_contentRect.left, h = m_contentRect.bottom - m_contentRect.top;
    if (!m_rebuild && m_picture && m_picture->Width() == w && m_picture->Height() == h)
        return;
    // An inverted rectangle would give a negative size; it becomes an empty picture, and the
    // painting code checks HasPixels for that.
    m_picture = new FBUF(std::max(w, 0), std::max(h, 0));
    m_rebuild = 0;
    BuildPicture();
}

void PALETTE_BUTTON::PaintCorners() {
    if (!m_picture->HasPixels())
        return;
    const RECT& r = m_picture->Bounds();
    // The points run bottom left, bottom right, top right, top left, while m_corners is stored as
    // top left, top right, bottom left, bottom right. That is why the colours are passed in the
    // order 2, 3, 1, 0.
    const POINT corners[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
    DITHER_RAMP_PAINTER painter;
    painter.Setup(m_picture, corners, m_corners[2], m_corners[3], m_corners[1], m_corners[0], TRUE);
    painter.Reset();
}

uint32_t PALETTE_BUTTON::HsvWith(int component, int v, int component2, int v2) const {
    HSVA hsva;
    // Starting from the current colour keeps the components that are not replaced. A component
    // outside hue, saturation and value is ignored by the lambda, so one call can replace a single
    // component.
    if (m_color)
        hsva.FromColor(*m_color);
    auto set = [&](int which, int value) {
        value = std::min(value, 1024);
        if (which == KC_HUE)
            hsva.hue = value;
        else if (which == KC_SATURATION)
            hsva.saturation = value;
        else if (which == KC_VALUE)
            hsva.value = value;
    };
    set(component, v);
    set(component2, v2);
    return hsva.ToRgba();
}

void PALETTE_BUTTON::GetValues(double values[3], double& opacity) const {
    const bool hsv = m_space == kSpaceHsv;
    // The loop relies on the three component constants of a space following one another. Any space
    // other than HSV is read as RGB, and a missing colour counts as black at full opacity.
    const int first = hsv ? KC_HUE : KC_RED;
    for (int i = 0; i < 3; i++)
        values[i] = m_color ? m_color->GetComponent(first + i, hsv ? kSpaceHsv : kSpaceRgb) : 0;
    opacity = m_color ? m_color->GetComponent(KC_ALPHA, 0) : 100;
}

KCOLOR* PALETTE_BUTTON::MakeColor(const double values[3], double opacity) {
    // Takes the values in the order and scale GetValues gives them. The result also becomes the
    // stored colour, so the next pick starts from it, while markers and picture wait for SetColor.
    if (m_space == kSpaceHsv)
        m_color = cmd_hsv(values[0], values[1], values[2], opacity, kSpaceHsv, 1);
    else
        m_color = cmd_rgb(values[0], values[1], values[2], opacity, 1);
    return m_color;
}

void PALETTE_BUTTON::DrawPicture() {
    BuildPictureIfNeeded();
    if (m_picture->HasPixels())
        m_picture->SetDIBitsToDevice(m_drawDC, &m_contentRect);
}

namespace {

// The slot of a component among the three values of its space; -1 for alpha or none.
int ValueSlot(int component, int space) {
    // A component that does not belong to the space gets -1, and the PickAt methods then leave the
    // values untouched.
    if (space == KCOLOR_HSV && component >= KC_HUE && component <= KC_VALUE)
        return component - KC_HUE;
    if (space != KCOLOR_HSV && component >= KC_RED && component <= KC_BLUE)
        return component - KC_RED;
    return -1;
}

// Hue runs in degrees, the others in percent: 0.5 gives a hue of 180 but a saturation of 50.
double Scaled(int component, double f) { return component == KC_HUE ? 360.0 * f : 100.0 * f; }

}  // namespace

// ---- PALETTE1D_BUTTON ----

void PALETTE1D_BUTTON::SetColor(KCOLOR* colour, int component, int space) {
    m_marker = 0;
    HSVA hsva;
    uint32_t packed = 0;
    TakeColor(colour, component, space, hsva, packed);
    const int shift = component == KC_RED ? 16 : component == KC_GREEN ? 8 : 0;
    switch (component) {
    case KC_RED:
    case KC_GREEN:
    case KC_BLUE:
        // The upper two corners are equal and so are the lower two, which makes a purely vertical
        // ramp. For green in 0xFF204060 the marker is 64, the top 0xFF20FF60 and the bottom
        // 0xFF200060.
        m_marker = ControlChannel(packed, shift);
        m_corners[0] = m_corners[1] = WithChannel(packed, shift, 255);
        m_corners[2] = m_corners[3] = WithChannel(packed, shift, 0);
        break;
    case KC_HUE:
        m_marker = hsva.hue;
        break;
    case KC_SATURATION:
        m_marker = hsva.saturation;
        break;
    case KC_VALUE:
        m_marker = hsva.value;
        break;
    case KC_ALPHA:
        m_marker = static_cast<int>(packed >> 24);
        // Opacity is shown as a ramp from white, opaque, at the top to black at the bottom,
        // independent of the colour.
        m_corners[0] = m_corners[1] = 0xFFFFFFFFu;
        m_corners[2] = m_corners[3] = kOpaque;
        break;
    default:
        break;
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void PALETTE1D_BUTTON::BuildPicture() {
    if (m_space == kSpaceRgb || m_component == KC_ALPHA) {
        PaintCorners();
        return;
    }
    if (m_component < KC_HUE || m_component > KC_VALUE || !m_picture->HasPixels())
        return;
    const int h = m_picture->Height();
    // v is a fixed-point number with 16 fraction bits, and 0x4000000 is 1024 in that form. With
    // 256 rows the step is 4, so the rows show 0, 4, 8 and so on up to 1020 from the bottom.
    // HasPixels above keeps h from being zero.
    const int step = 0x4000000 / h;
    int v = 0;
    for (int row = h - 1; row >= 0; row--, v += step) {
        const uint32_t colour = HsvWith(m_component, std::min(v >> 16, 1024));
        RECT line = {0, row, m_picture->Width(), row + 1};
        m_picture->Fill(colour, &line);
    }
}

void PALETTE1D_BUTTON::DrawFace() {
    DrawPicture();
    const int top = m_contentRect.top, bottom = m_contentRect.bottom;
    const int max = MarkerMax();
    // The largest marker lies at the top. With a height of 100, a range of 255 and a marker of 51,
    // the bar starts 80 pixels down; the limit keeps its two rows inside at a marker of 0.
    const int y = std::min(top + (bottom - top) * (max - m_marker) / max, bottom - 2);
    InvertBar(m_drawDC, m_contentRect.left, y, m_contentRect.right - m_contentRect.left, 2);
}

KCOLOR* PALETTE1D_BUTTON::PickAt(POINT point) {
    const int top = m_contentRect.top, bottom = m_contentRect.bottom;
    // Without height there is no fraction to compute, so the current colour is the answer.
    if (bottom == top)
        return m_color;
    BuildPictureIfNeeded();
    double values[3], opacity;
    GetValues(values, opacity);
    // The fraction is 1 at the top edge and falls downwards: 25 pixels below the top of a
    // 100-pixel bar gives 0.75, which is a red of 75 or a hue of 270.
    const double f = static_cast<double>(bottom - point.y) / (bottom - top);
    if (m_component == KC_ALPHA)
        opacity = 100.0 * f;
    else if (const int slot = ValueSlot(m_component, m_space); slot >= 0)
        values[slot] = Scaled(m_component, f);
    return MakeColor(values, opacity);
}

// ---- PALETTE2D_BUTTON ----

namespace {

// Horizontal and vertical components of a fixed one.
void Axes(int fixed, int& horizontal, int& vertical) {
    // SetColor places the markers and PickAt reads points by this table, so PaintPicture's cases
    // must keep the same axes. -1 stands for no axis.
    switch (fixed) {
    case KC_RED: horizontal = KC_BLUE, vertical = KC_GREEN; break;
    case KC_GREEN: horizontal = KC_BLUE, vertical = KC_RED; break;
    case KC_BLUE: horizontal = KC_GREEN, vertical = KC_RED; break;
    case KC_HUE: horizontal = KC_VALUE, vertical = KC_SATURATION; break;
    case KC_SATURATION: horizontal = KC_VALUE, vertical = KC_HUE; break;
    case KC_VALUE: horizontal = KC_SATURATION, vertical = KC_HUE; break;
    case KC_ALPHA: horizontal = -1, vertical = KC_ALPHA; break;
    default: horizontal = vertical = -1; break;
    }
}

int ShiftOf(int component) { return component == KC_RED ? 16 : component == KC_GREEN ? 8 : 0; }

int HsvValue(const HSVA& hsva, int component) {
    return component == KC_HUE ? hsva.hue : component == KC_SATURATION ? hsva.saturation : hsva.value;
}

}  // namespace

void PALETTE2D_BUTTON::SetColor(KCOLOR* colour, int component, int space) {
    m_markerX = m_markerY = 0;
    HSVA hsva;
    uint32_t packed = 0;
    TakeColor(colour, component, space, hsva, packed);
    int horizontal, vertical;
    Axes(component, horizontal, vertical);
    if (component >= KC_RED && component <= KC_BLUE) {
        // With red fixed, blue runs across and green up. 0xFF204060 then puts the marker at 96,
        // 64, with 0xFF20FF00 at the top left and 0xFF2000FF at the bottom right.
        const int hs = ShiftOf(horizontal), vs = ShiftOf(vertical);
        m_markerX = ControlChannel(packed, hs);
        m_markerY = ControlChannel(packed, vs);
        // Horizontal 0 left, 255 right; vertical 0 bottom, 255 top.
        m_corners[0] = WithChannel(WithChannel(packed, hs, 0), vs, 255);
        m_corners[1] = WithChannel(WithChannel(packed, hs, 255), vs, 255);
        m_corners[2] = WithChannel(WithChannel(packed, hs, 0), vs, 0);
        m_corners[3] = WithChannel(WithChannel(packed, hs, 255), vs, 0);
    } else if (component >= KC_HUE && component <= KC_VALUE) {
        m_markerX = HsvValue(hsva, horizontal);
        m_markerY = HsvValue(hsva, vertical);
    } else if (component == KC_ALPHA) {
        // Only the vertical marker is set, as opacity has one axis; DrawFace centres the cross
        // horizontally.
        m_markerY = static_cast<int>(packed >> 24);
        m_corners[0] = m_corners[1] = 0xFFFFFFFFu;
        m_corners[2] = m_corners[3] = kOpaque;
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

namespace {

// One row of a palette picture: the hue is the same along a row, the saturation and the value
// are either the row's or the column's. The sector of the hue is chosen once so that the loop is
// plain arithmetic (HSVA::ToRgba's rule, pixel for pixel).
template <int Sector, bool SaturationAcross>
inline __attribute__((always_inline)) uint32_t ChromaticPixel(uint32_t fraction, int fixed, int across) {
    const uint32_t c = static_cast<uint32_t>(SaturationAcross ? fixed : across);
    const uint32_t s = static_cast<uint32_t>(SaturationAcross ? across : fixed);
    // a is the spread between the strongest and the weakest channel, and f the part of it the hue
    // has covered in its sector. With both inputs within 0 to 1024, f <= a <= c holds, so the
    // unsigned subtractions below cannot wrap.
    const uint32_t a = s * c >> 10;
    const uint32_t f = fraction * a >> 10;
    // 1024ths to 8 bits, i * 255 / 1024.
    const auto eight = [](uint32_t i) { return ((i << 8) - i) >> 10; };
    // In sector 0 with a fraction of 512 and full saturation and value, a is 1024 and f is 512,
    // giving red 255, green 127 and blue 0: an orange.
    const uint32_t V = eight(c), falling = eight(c - f), rising = eight(c + f - a), bottom = eight(c - a);
    uint32_t r, g, b;
    if constexpr (Sector == 0)
        r = V, g = rising, b = bottom;
    else if constexpr (Sector == 1)
        r = falling, g = V, b = bottom;
    else if constexpr (Sector == 2)
        r = bottom, g = V, b = rising;
    else if constexpr (Sector == 3)
        r = bottom, g = falling, b = V;
    else if constexpr (Sector == 4)
        r = rising, g = bottom, b = V;
    else
        r = V, g = bottom, b = falling;
    return b | g << 8 | r << 16 | 0xFF000000u;
}

template <int Sector, bool SaturationAcross>
inline __attribute__((always_inline)) void ChromaticRow(uint32_t* __restrict out, int w, int hue, int fixed, const int* __restrict across) {
    // The hue circle has six sectors of 1024 steps once multiplied by 6. A hue of 256 becomes
    // 1536, which is sector 1 with a fraction of 512.
    const uint32_t fraction = static_cast<uint32_t>((hue * 6) % 1024);
    int x = 0;
    // Blocks of a fixed length, which the compiler turns into vector arithmetic.
    for (; x + 8 <= w; x += 8)
        for (int k = 0; k < 8; k++)
            out[x + k] = ChromaticPixel<Sector, SaturationAcross>(fraction, fixed, across[x + k]);
    // Takes up where the blocks stopped: of 20 pixels, 16 are done in blocks and 4 here.
    for (; x < w; x++)
        out[x] = ChromaticPixel<Sector, SaturationAcross>(fraction, fixed, across[x]);
}

// One row in the hue's sector; where the processor has wider vector units a second copy of the
// loops uses them.
__attribute__((target_clones("avx2", "default"))) void PaintChromaticRow(uint32_t* out, int w, int hue,
                                                                         int fixed, const int* across,
                                                                         bool saturationAcross) {
    // The hue must lie within 0 to 1023. A hue of 1024 would give 6 and select the first case of
    // the other axis arrangement instead of wrapping to sector 0.
    switch ((saturationAcross ? 6 : 0) + hue * 6 / 1024) {
    case 0: ChromaticRow<0, false>(out, w, hue, fixed, across); break;
    case 1: ChromaticRow<1, false>(out, w, hue, fixed, across); break;
    case 2: ChromaticRow<2, false>(out, w, hue, fixed, across); break;
    case 3: ChromaticRow<3, false>(out, w, hue, fixed, across); break;
    case 4: ChromaticRow<4, false>(out, w, hue, fixed, across); break;
    case 5: ChromaticRow<5, false>(out, w, hue, fixed, across); break;
    case 6: ChromaticRow<0, true>(out, w, hue, fixed, across); break;
    case 7: ChromaticRow<1, true>(out, w, hue, fixed, across); break;
    case 8: ChromaticRow<2, true>(out, w, hue, fixed, across); break;
    case 9: ChromaticRow<3, true>(out, w, hue, fixed, across); break;
    case 10: ChromaticRow<4, true>(out, w, hue, fixed, across); break;
    default: ChromaticRow<5, true>(out, w, hue, fixed, across); break;
    }
}

}  // namespace

void PALETTE2D_BUTTON::PaintPicture(FBUF* picture, const HSVA& base, int component) {
    const int w = picture->Width(), h = picture->Height();
    if (!w || !h || component < KC_HUE || component > KC_VALUE)
        return;
    // The axis values in 1024ths: from the left column rightwards and from the bottom row up.
    std::vector<int> across(static_cast<size_t>(w)), up(static_cast<size_t>(h));
    // Same fixed-point steps as in PALETTE1D_BUTTON::BuildPicture: four columns give 0, 256, 512
    // and 768. The early return above rules out a division by zero.
    for (int i = 0, v = 0; i < w; i++, v += 0x4000000 / w)
        across[static_cast<size_t>(i)] = std::min(v >> 16, 1024);
    for (int i = 0, v = 0; i < h; i++, v += 0x4000000 / h)
        up[static_cast<size_t>(h - 1 - i)] = std::min(v >> 16, 1024);
    // As HSVA::ToRgba: a saturation of 0 is a grey with the colour's alpha; hues wrap within a
    // turn, saturations and values are held within their steps.
    const uint32_t alpha = static_cast<uint32_t>(base.alpha & 0xFF) << 24;
    // ChromaticPixel depends on these limits, as values outside them would break its unsigned
    // arithmetic.
    const int fixedSaturation = std::clamp(base.saturation, 0, 1024), fixedValue = std::clamp(base.value, 0, 1024);
    // Adding a full turn after the first remainder handles negative hues: -1 becomes 1023, and
    // 1024 becomes 0.
    const auto wrap = [](int hue) { return (hue % 1024 + 1024) % 1024; };
    for (int row = 0; row < h; row++) {
        uint32_t* out = reinterpret_cast<uint32_t*>(picture->Row(row));
        const int vertical = up[static_cast<size_t>(row)];
        const int hue = wrap(component == KC_HUE ? base.hue : vertical);
        switch (component) {
        case KC_HUE:  // value across, saturation up
            // Saturation climbs from the bottom, so this is true for the bottom row and, in
            // pictures taller than 1024 rows, for more than one.
            if (vertical == 0)
                for (int x = 0; x < w; x++) {
                    const uint32_t grey = static_cast<uint32_t>(across[static_cast<size_t>(x)] * 255 / 1024);
                    out[x] = grey | grey << 8 | grey << 16 | alpha;
                }
            else
                PaintChromaticRow(out, w, hue, vertical, across.data(), false);
            break;
        case KC_SATURATION:  // value across, hue up
            if (base.saturation == 0)
                for (int x = 0; x < w; x++) {
                    const uint32_t grey = static_cast<uint32_t>(across[static_cast<size_t>(x)] * 255 / 1024);
                    out[x] = grey | grey << 8 | grey << 16 | alpha;
                }
            else
                PaintChromaticRow(out, w, hue, fixedSaturation, across.data(), false);
            break;
        default:  // saturation across, hue up
            // The whole row is painted first and its grey start then overwritten, so the order
            // matters. Saturation does not fall from left to right, so the second loop may stop at
            // the first non-zero column; at a width of 2048 it covers two columns.
            PaintChromaticRow(out, w, hue, fixedValue, across.data(), true);
            // The first columns may have no saturation: greys.
            for (int x = 0; x < w && across[static_cast<size_t>(x)] == 0; x++) {
                const uint32_t grey = static_cast<uint32_t>(fixedValue * 255 / 1024);
                out[x] = grey | grey << 8 | grey << 16 | alpha;
            }
            break;
        }
    }
}

void PALETTE2D_BUTTON::BuildPicture() {
    if (m_space == kSpaceRgb || m_component == KC_ALPHA) {
        PaintCorners();
        return;
    }
    if (m_component < KC_HUE || m_component > KC_VALUE || !m_picture->HasPixels())
        return;
    HSVA base;
    // Without a colour the picture is painted from a default HSVA.
    if (m_color)
        base.FromColor(*m_color);
    PaintPicture(m_picture, base, m_component);
}

void PALETTE2D_BUTTON::DrawFace() {
    DrawPicture();
    const RECT& c = m_contentRect;
    const int max = MarkerMax();
    int x = m_component == KC_ALPHA ? (c.left + c.right) / 2 : c.left + (c.right - c.left) * m_markerX / max;
    int y = c.top + (c.bottom - c.top) * (max - m_markerY) / max;
    // Only the centre is held inside the content area, leaving room for the two-pixel thickness of
    // the bars.
    x = std::min(x, static_cast<int>(c.right) - 2);
    y = std::min(y, static_cast<int>(c.bottom) - 2);
    // Four bars form a cross with an open middle, so the marked colour itself stays visible: the
    // left one ends at x - 3 and the right one starts at x + 4.
    InvertBar(m_drawDC, x - 6, y, 4, 2);
    InvertBar(m_drawDC, x + 4, y, 4, 2);
    InvertBar(m_drawDC, x, y - 6, 2, 4);
    InvertBar(m_drawDC, x, y + 4, 2, 4);
}

KCOLOR* PALETTE2D_BUTTON::PickAt(POINT point) {
    const RECT& c = m_contentRect;
    const int w = c.right - c.left, h = c.bottom - c.top;
    if (w <= 0 || h <= 0)
        return m_color;
    BuildPictureIfNeeded();
    const double fx = static_cast<double>(point.x - c.left) / w;
    // Measured from the bottom, so the top edge gives 1, matching the upward axis of the picture.
    const double fy = static_cast<double>(h - (point.y - c.top)) / h;
    double values[3], opacity;
    GetValues(values, opacity);
    int horizontal, vertical;
    Axes(m_component, horizontal, vertical);
    if (m_component == KC_ALPHA) {
        opacity = 100.0 * fy;
    } else {
        if (const int slot = ValueSlot(vertical, m_space); slot >= 0)
            values[slot] = Scaled(vertical, fy);
        // Plain percent is enough here because Axes never puts hue on the horizontal axis; the
        // vertical one may be hue and goes through Scaled.
        if (const int slot = ValueSlot(horizontal, m_space); slot >= 0)
            values[slot] = 100.0 * fx;
    }
    return MakeColor(values, opacity);
}

// ---- RAMP_BUTTON ----

BEGIN_MESSAGE_MAP(RAMP_BUTTON, OWNERDRAW_BUTTON)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

RAMP_BUTTON::RAMP_BUTTON() = default;
RAMP_BUTTON::~RAMP_BUTTON() = default;

void RAMP_BUTTON::SetRamp(RAMP* ramp) {
    // BuildPicture compares sizes only, so the old picture has to be dropped here. A ramp changed
    // in place also needs SetRamp to show.
    m_picture = nullptr;
    m_ramp = ramp;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

BOOL RAMP_BUTTON::Press(CPoint point) {
    if (!::PtInRect(&m_contentRect, point))
        return FALSE;
    // Stored relative to the content area, as GetCorner and InterpolateChannel expect.
    m_press = {point.x - m_contentRect.left, point.y - m_contentRect.top};
    return TRUE;
}

void RAMP_BUTTON::OnLButtonDown(UINT, CPoint point) {
    // The command goes out on the press, not on the release, and m_press is already set when its
    // handler runs. The base handler is not called.
    if (Press(point))
        SendToMainWindow(WM_COMMAND, static_cast<WPARAM>(m_controlId), 0);
}

void RAMP_BUTTON::OnRButtonDown(UINT, CPoint point) {
    if (Press(point))
        SendToMainWindow(WM_COMMAND, static_cast<WPARAM>(m_rightCommand), 0);
}

int RAMP_BUTTON::GetCorner() const {
    const int w = m_contentRect.right - m_contentRect.left, h = m_contentRect.bottom - m_contentRect.top;
    // Bit 0 means right and bit 1 lower, giving 0 top left, 1 top right, 2 bottom left and 3
    // bottom right. In an area of 100 by 60 a press at 70, 20 gives 1; the exact middle counts as
    // left and top.
    return (m_press.x > w / 2 ? 1 : 0) | (m_press.y > h / 2 ? 2 : 0);
}

KCOLOR* RAMP_BUTTON::GetCornerColor() {
    const bool empty = ::IsRectEmpty(&m_contentRect);
    // An empty area has no meaningful press, so corner 0 is used. Without a ramp the result and
    // m_selected are null.
    const int corner = empty ? 0 : GetCorner();
    m_selected = m_ramp ? m_ramp->m_corners[corner].Get() : nullptr;
    return m_selected;
}

double RAMP_BUTTON::InterpolateChannel(int a, int b, int c, int d) const {
    const double W = m_contentRect.right - m_contentRect.left, H = m_contentRect.bottom - m_contentRect.top;
    const double x = m_press.x, y = m_press.y;
    // Bilinear mix of a top left, b top right, c bottom left and d bottom right. A quarter across
    // and halfway down, with 0, 200, 100 and 100, the left side gives 50, the right 150 and the
    // result is 75. The area must have width and height, as both are divisors.
    return ((W - x) * (y * c + (H - y) * a) / H + x * ((H - y) * b + y * d) / H) / W;
}

void RAMP_BUTTON::BuildPicture() {
    const int w = m_contentRect.right - m_contentRect.left, h = m_contentRect.bottom - m_contentRect.top;
    // Only a missing picture or a new size leads to painting; the same picture serves DrawFace and
    // GetColorAt.
    if (m_picture && m_picture->Width() == w && m_picture->Height() == h)
        return;
    m_picture = new FBUF(std::max(w, 0), std::max(h, 0));
    if (m_ramp)
        m_ramp->Paint(m_picture);
}

KCOLOR* RAMP_BUTTON::GetColorAt(WPARAM, LPARAM packedPoint) {
    BuildPicture();
    // Reads the ramp's own picture and not the screen, so the display's colour depth has no
    // influence. A point outside gives null.
    return PixelColor(m_picture, m_contentRect, UnpackColorPoint(packedPoint));
}

void RAMP_BUTTON::DrawFace() {
    BuildPicture();
    if (m_picture->HasPixels())
        m_picture->SetDIBitsToDevice(m_drawDC, &m_contentRect);
    else
        ::FillRect(m_drawDC, &m_contentRect, TarsoBrush(TB_BTNFACE));
}
