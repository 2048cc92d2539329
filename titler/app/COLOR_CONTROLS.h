// The colour controls: a swatch button, an eyedropper that picks a colour from any window of the
// program or from the screen, a one- and a two-dimensional palette picker, and a corner picker
// for ramps. Component and space codes are those of the component command (red 3 ... alpha 9;
// space rgb 1, hsv 2).
#pragma once
#include "app/BITMAP_BUTTON.h"
#include "app/OWNERDRAW_BUTTON.h"
#include "imaging/FBUF.h"
#include "lang/KPTR.h"
#include "render/HSVA.h"
#include "render/KCOLOR.h"

class RAMP;

// A swatch of one colour, never empty (white at first).
class COLOR_BUTTON : public OWNERDRAW_BUTTON {
    DECLARE_DYNAMIC(COLOR_BUTTON)
public:
    COLOR_BUTTON();
    // Takes a copy unless the colour is equal to the one shown.
    void SetColor(KCOLOR* colour);
    KCOLOR* GetColor() const { return m_color; }
    // The Windows colour of the packed value (alpha dropped).
    COLORREF GetColorRef() const;
    // An opaque colour of the Windows colour.
    void SetColorRef(COLORREF colour);
    KCOLOR* GetColorAt(WPARAM, LPARAM) override { return m_color; }
    void DrawFace() override;

private:
    KPTR<KCOLOR> m_color;
};

// The swatch of the window-colour preference: never checked, deaf to mouse moves, and a click
// goes to its dialog (WM_COMMAND with its id) instead of the main window.
class WINDOW_COLOR_BUTTON : public COLOR_BUTTON {
    DECLARE_DYNAMIC(WINDOW_COLOR_BUTTON)
public:
    // The check state stays 0 whatever is asked.
    int SetState(int state, LPARAM unused) override;
    int GetState(WPARAM unused, LPARAM unused2) override;

protected:
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// Picks a colour where the mouse is released: from the window under the pointer when it is a
// window of this program that answers the colour request, else the pixel on the screen. The
// notification window then gets WM_COMMAND (id, 0x200).
class EYEBUT : public BITMAP_BUTTON {
    DECLARE_DYNAMIC(EYEBUT)
public:
    using BITMAP_BUTTON::Create;
    // The dialog item of that id in the window; its text names its picture.
    int Create(int notifyId, CWnd* notifyWindow);
    void SetColor(KCOLOR* colour);
    KCOLOR* GetPickedColor() const { return m_picked; }
    // The pick at a screen point, as a release there does it; the notification is sent.
    void PickAt(POINT screen);
    // The window a release at the screen point picks from: the deepest visible, non-transparent
    // child under it.
    static HWND TargetAt(POINT screen);
    // The colour a window gives for a screen point: its answer to the colour request when it
    // belongs to this process and answers, else the screen pixel there (opaque).
    static KCOLOR* ColorFromWindow(HWND window, POINT screen);

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    KPTR<KCOLOR> m_picked;
    int m_notifyId = 0;
    CWnd* m_notifyWindow = nullptr;
};

// The shared part of the two palettes: a picture of the content size, the colour shown, its
// component and space, and the last press inside the content.
class PALETTE_BUTTON : public OWNERDRAW_BUTTON {
    DECLARE_DYNAMIC(PALETTE_BUTTON)
public:
    // Presses on the frame are ignored.
    // Clears the press point, space and component, and the kinds' markers.
    virtual void Reset();
    KCOLOR* GetColor() const { return m_color; }
    FBUF* GetPicture() const { return m_picture; }
    int GetComponent() const { return m_component; }
    // The colour picked at the stored press point (the button's own colour afterwards).
    KCOLOR* PickAtPress() { return PickAt(m_press); }
    KCOLOR* GetColorAt(WPARAM, LPARAM packedPoint) override;
    // Builds the picture when the colour changed or the content has another size.
    void BuildPictureIfNeeded();
    virtual KCOLOR* PickAt(POINT point) = 0;

protected:
    virtual void BuildPicture() = 0;
    // A new colour of a component and space: the press point cleared, the picture to be built
    // again; the colour's hue, saturation and value and its packed value.
    void TakeColor(KCOLOR* colour, int component, int space, HSVA& hsva, uint32_t& packed);
    // The largest marker value: 255 for alpha or the rgb space, else 1024.
    int MarkerMax() const;
    // The hue, saturation and value form of the colour with components set, converted.
    uint32_t HsvWith(int component, int v, int component2 = -1, int v2 = 0) const;
    // The colour's values in its space and its opacity; then the new colour of them.
    void GetValues(double values[3], double& opacity) const;
    KCOLOR* MakeColor(const double values[3], double opacity);
    void PaintCorners();
    void DrawPicture();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    KPTR<FBUF> m_picture;
    int m_rebuild = 1;
    // Top-left, top-right, bottom-left, bottom-right.
    uint32_t m_corners[4] = {0, 0, 0, 0};
    KPTR<KCOLOR> m_color;
    int m_space = 0;
    int m_component = 0;
    POINT m_press = {0, 0};
};

class PALETTE1D_BUTTON : public PALETTE_BUTTON {
    DECLARE_DYNAMIC(PALETTE1D_BUTTON)
public:
    void SetColor(KCOLOR* colour, int component, int space);
    int GetMarker() const { return m_marker; }
    void Reset() override;
    KCOLOR* PickAt(POINT point) override;
    void DrawFace() override;

protected:
    void BuildPicture() override;

private:
    int m_marker = 0;
};

class PALETTE2D_BUTTON : public PALETTE_BUTTON {
    DECLARE_DYNAMIC(PALETTE2D_BUTTON)
public:
    void SetColor(KCOLOR* colour, int component, int space);
    int GetHorizontalMarker() const { return m_markerX; }
    int GetVerticalMarker() const { return m_markerY; }
    void Reset() override;
    KCOLOR* PickAt(POINT point) override;
    void DrawFace() override;
    // The picture of the content size for the colour and component (also for benchmarks).
    static void PaintPicture(FBUF* picture, const HSVA& base, int component);

protected:
    void BuildPicture() override;

private:
    int m_markerX = 0;
    int m_markerY = 0;
};

// Shows a ramp; a click picks the nearest corner (left button: the control id to the main
// window, right button: the right-click command).
class RAMP_BUTTON : public OWNERDRAW_BUTTON {
    DECLARE_DYNAMIC(RAMP_BUTTON)
public:
    RAMP_BUTTON();
    ~RAMP_BUTTON() override;
    void SetRamp(RAMP* ramp);
    // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right: the quarter of the stored point.
    int GetCorner() const;
    KCOLOR* GetCornerColor();
    // One 8-bit channel blended from the four corners at the stored point.
    double InterpolateChannel(int a, int b, int c, int d) const;
    void SetPressPoint(POINT point) { m_press = point; }
    KCOLOR* GetColorAt(WPARAM, LPARAM packedPoint) override;
    void DrawFace() override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void BuildPicture();
    BOOL Press(CPoint point);
    KPTR<RAMP> m_ramp;
    KPTR<FBUF> m_picture;
    POINT m_press = {0, 0};
    KPTR<KCOLOR> m_selected;
};

// The point of a colour request: y in the low 16 bits, x in the high 16.
inline POINT UnpackColorPoint(LPARAM packed) {
    return POINT{static_cast<int16_t>((packed >> 16) & 0xFFFF), static_cast<int16_t>(packed & 0xFFFF)};
}
inline LPARAM PackColorPoint(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(x & 0xFFFF) << 16) | static_cast<uint32_t>(y & 0xFFFF));
}
