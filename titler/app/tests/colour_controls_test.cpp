// The colour controls: the swatch, the custom colour dialog's place and opacity slider, the
// eyedropper's sources (a window of the program that answers the colour request, one that does
// not, another program's window), the palettes' markers and picks, and the ramp's corners.
#include <afxwin.h>
#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <kavlo/TempRoot.h>

#include "app/COLOR_CONTROLS.h"
#include "app/MOUSE_CURSOR.h"
#include "app/CUST_CLR_DLG.h"
#include "controls_kit.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "render/HSVA.h"
#include "render/RAMP.h"

namespace {

namespace dialogs = plat::dialogs;

using Colours = ControlsTest;

uint32_t Packed(const KCOLOR* colour) { return colour ? colour->GetPacked() & 0xFFFFFF : 0xDEADBEEF; }

TEST_F(Colours, SwatchShowsItsColourAndOnlyTheFaceWhenDisabled) {
    AddButton(1001, "", 30, 20);
    COLOR_BUTTON swatch;
    ASSERT_TRUE(swatch.Create(1001, &host, 0, nullptr));
    const auto middle = [&](UINT state) {
        const Drawn drawn = Draw(swatch, state);
        return drawn.At(drawn.width / 2, drawn.height / 2);
    };
    EXPECT_EQ(middle(0), RGB(255, 255, 255));
    EXPECT_EQ(swatch.GetColorRef(), RGB(255, 255, 255));
    swatch.SetColorRef(0x0000FF);
    EXPECT_EQ(middle(0), RGB(255, 0, 0));
    EXPECT_EQ(swatch.GetColor()->GetPacked(), 0xFFFF0000u);
    EXPECT_EQ(middle(ODS_DISABLED), kFace);
    // The colour rings the inner rectangle with one pixel of face.
    const Drawn drawn = Draw(swatch, 0);
    const RECT content = swatch.GetContentRect();
    EXPECT_EQ(drawn.At(content.left, content.top + 5), kFace);
    EXPECT_EQ(drawn.At(content.left + 1, content.top + 5), RGB(255, 0, 0));
    // An equal colour is not taken; another one is copied.
    KCOLOR* shown = swatch.GetColor();
    KPTR<KCOLOR> same(new KCOLOR(*shown));
    swatch.SetColor(same);
    EXPECT_EQ(swatch.GetColor(), shown);
    KPTR<KCOLOR> green(cmd_rgb(0, 100, 0, 100, 0));
    swatch.SetColor(green);
    EXPECT_NE(swatch.GetColor(), green.Get());
    EXPECT_EQ(Packed(swatch.GetColor()), 0x00FF00u);
    // It answers the colour request with its colour wherever the point is.
    EXPECT_EQ(reinterpret_cast<KCOLOR*>(swatch.SendMessage(WM_TARSO_COLOR_AT, 0, PackColorPoint(500, 500))),
              swatch.GetColor());
}

// The dialog opened at a point stands with its bottom-left corner there; the slider shows and
// sets the opacity.
TEST_F(Colours, CustomColourDialogBottomAtTheAskedPlace) {
    dialogs::ResetDialogTesting();
    const POINT at = {60, 420};
    CUST_CLR_DLG dialog(RGB(0, 128, 255), 40, &at, 0, &host);
    RECT placed{};
    std::string valueText;
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::ColorDialog;
    answer.action = [&](HWND window) {
        plat::user::PumpUntilIdle();
        ::GetWindowRect(window, &placed);
        HWND slider = ::GetDlgItem(window, CUST_CLR_DLG::IDC_OPACITY);
        ASSERT_TRUE(slider);
        EXPECT_EQ(::SendMessageA(slider, TBM_GETPOS, 0, 0), 40);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, COLOR_MIX)));
        ::SendMessageA(slider, TBM_SETPOS, TRUE, 70);
        ::SendMessageA(window, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 70), reinterpret_cast<LPARAM>(slider));
        char text[16] = {};
        ::GetWindowTextA(::GetDlgItem(window, CUST_CLR_DLG::IDC_OPACITY_VALUE), text, sizeof text);
        valueText = text;
        plat::user::PumpUntilIdle();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_color_dialog"), &placed));
    };
    dialogs::PushAnswer(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(placed.left, at.x);
    EXPECT_EQ(placed.bottom, at.y);
    EXPECT_EQ(valueText, "70%");
    EXPECT_EQ(dialog.GetOpacity(), 70);
    EXPECT_EQ(dialog.GetColor(), RGB(0, 128, 255));
    dialogs::ResetDialogTesting();
}

// A window of the program that answers the colour request with its own colour, recording the
// point it was asked for.
class AnsweringView : public CWnd {
public:
    KPTR<KCOLOR> colour;
    int asked = 0;
    POINT point = {-1, -1};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TARSO_COLOR_AT) {
            asked++;
            point = UnpackColorPoint(lParam);
            return reinterpret_cast<LRESULT>(colour.Get());
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(Colours, EyedropperAsksOwnWindowsAndReadsTheScreenElsewhere) {
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = ::CreateSolidBrush(RGB(0, 0, 255));
    AnsweringView view;
    view.colour = cmd_rgb(0, 100, 0, 50, 0);
    ASSERT_TRUE(view.CreateEx(0, AfxRegisterWndClass(0, nullptr, blue), "view", WS_CHILD | WS_VISIBLE,
                              CRect(100, 10, 200, 110), &host, 2001));
    CWnd silent;
    ASSERT_TRUE(silent.CreateEx(0, AfxRegisterWndClass(0, nullptr, red), "silent", WS_CHILD | WS_VISIBLE,
                                CRect(220, 10, 320, 110), &host, 2002));
    AddItem("BUTTON", "EYEDROP", BS_OWNERDRAW, 1001, 10, 10, 30, 30);
    EYEBUT eye;
    ASSERT_EQ(eye.Create(1001, &host), 1);
    host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    plat::user::PumpUntilIdle();

    // Over the view: its answer, asked at the point in its client coordinates.
    POINT overView = {30, 20};
    view.ClientToScreen(&overView);
    EXPECT_EQ(EYEBUT::TargetAt(overView), view.m_hWnd);
    host.commands.clear();
    eye.PickAt(overView);
    EXPECT_EQ(eye.GetPickedColor(), view.colour.Get());
    EXPECT_EQ(view.asked, 1);
    EXPECT_EQ(view.point.x, 30);
    EXPECT_EQ(view.point.y, 20);
    EXPECT_EQ(host.commands, (std::vector<WPARAM>{MAKEWPARAM(1001, 0x200)}));

    // Over a window that answers nothing: the pixel there, opaque.
    POINT overSilent = {50, 50};
    silent.ClientToScreen(&overSilent);
    eye.PickAt(overSilent);
    ASSERT_TRUE(eye.GetPickedColor());
    EXPECT_EQ(eye.GetPickedColor()->GetPacked(), 0xFFFF0000u);

    // Another program's window is never asked: the screen pixel under the point (the view's blue
    // here) is taken.
    const HWND foreign = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7F3A0011));
    KPTR<KCOLOR> picked(EYEBUT::ColorFromWindow(foreign, overView));
    EXPECT_EQ(view.asked, 1);
    EXPECT_EQ(Packed(picked), 0x0000FFu);

    // A release inside the button itself picks nothing. While pressed the pointer is the
    // program's eyedropper, afterwards the arrow again.
    eye.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(MOUSE_CURSOR::GetCurrent(), &g_cursorPicker);
    EXPECT_TRUE(g_cursorPicker.GetHandle()) << "cursor 2014 of the library";
    eye.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(MOUSE_CURSOR::GetCurrent(), &g_cursorArrow);
    EXPECT_EQ(view.asked, 1);
    silent.DestroyWindow();
    view.DestroyWindow();
    ::DeleteObject(red);
    ::DeleteObject(blue);
}

// Red 0 puts the 1-D red palette's marker bar on its last two rows (inverted over the picture).
TEST_F(Colours, OneDimensionalMarkerAtTheBottomForRedZero) {
    AddButton(1001, "", 27, 60);
    PALETTE1D_BUTTON palette;
    ASSERT_TRUE(palette.Create(1001, &host, 0, nullptr));
    KPTR<KCOLOR> colour(cmd_rgb(0, 50, 100, 100, 0));
    palette.SetColor(colour, KC_RED, KCOLOR_RGB);
    EXPECT_EQ(palette.GetMarker(), 0);
    const Drawn drawn = Draw(palette, 0);
    const RECT c = palette.GetContentRect();
    const FBUF* picture = palette.GetPicture();
    ASSERT_TRUE(picture);
    const int x = (c.left + c.right) / 2;
    const auto pictureAt = [&](int y) {
        const RGBA p = RGBA::FromValue(picture->GetPixel(x - c.left, y - c.top));
        return RGB(p.red, p.green, p.blue);
    };
    const auto inverted = [](COLORREF v) { return RGB(255 - GetRValue(v), 255 - GetGValue(v), 255 - GetBValue(v)); };
    EXPECT_EQ(drawn.At(x, c.bottom - 3), pictureAt(c.bottom - 3));
    EXPECT_EQ(drawn.At(x, c.bottom - 2), inverted(pictureAt(c.bottom - 2)));
    EXPECT_EQ(drawn.At(x, c.bottom - 1), inverted(pictureAt(c.bottom - 1)));
    // The picture runs from red 0 at the bottom to red 255 at the top, the rest as the colour.
    EXPECT_LE(GetRValue(pictureAt(c.bottom - 1)), 3);
    EXPECT_GE(GetRValue(pictureAt(c.top)), 250);
    EXPECT_NEAR(GetBValue(pictureAt(c.top + 20)), 254, 2);
    // A press at the top picks full red, the other values kept.
    KCOLOR* top = palette.GetColorAt(0, PackColorPoint(x, c.top));
    ASSERT_TRUE(top);
    EXPECT_DOUBLE_EQ(top->GetComponent(KC_RED, KCOLOR_RGB), 100);
    EXPECT_NEAR(top->GetComponent(KC_GREEN, KCOLOR_RGB), 50, 1e-9);
    EXPECT_EQ(palette.GetColorAt(0, PackColorPoint(0, 0)), nullptr);  // on the frame
}

// The 2-D hue palette: value across, saturation up; a pick keeps the hue.
TEST_F(Colours, TwoDimensionalHuePalettePicks) {
    AddButton(1001, "", 47, 47);
    PALETTE2D_BUTTON palette;
    ASSERT_TRUE(palette.Create(1001, &host, 0, nullptr));
    KPTR<KCOLOR> colour(cmd_hsv(120, 50, 50, 100, KCOLOR_HSV, 0));
    palette.SetColor(colour, KC_HUE, KCOLOR_HSV);
    EXPECT_EQ(palette.GetHorizontalMarker(), 512);
    EXPECT_EQ(palette.GetVerticalMarker(), 512);
    Draw(palette, 0);
    const RECT c = palette.GetContentRect();
    const FBUF* picture = palette.GetPicture();
    ASSERT_TRUE(picture);
    // The bottom-left corner is black (value 0), the top-right full green.
    const RGBA corner = RGBA::FromValue(picture->GetPixel(0, picture->Height() - 1));
    EXPECT_EQ(corner.red + corner.green + corner.blue, 0);
    const RGBA top = RGBA::FromValue(picture->GetPixel(picture->Width() - 1, 0));
    EXPECT_GT(top.green, 240);
    EXPECT_LT(top.red + top.blue, 20);
    KCOLOR* picked = palette.GetColorAt(0, PackColorPoint(c.right - 1, c.top));
    ASSERT_TRUE(picked);
    EXPECT_NEAR(picked->GetComponent(KC_HUE, KCOLOR_HSV), 120, 1e-6);
    EXPECT_NEAR(picked->GetComponent(KC_SATURATION, KCOLOR_HSV), 100, 1e-6);
}

// A colour of hue, saturation and value in 1024ths (out-of-range values held within a turn and
// within their steps) as 8-bit channels, worked out in the record's own integer steps.
struct Channels {
    int red, green, blue, alpha;
};
Channels HsvInSteps(int hue, int saturation, int value, int alpha) {
    const auto eight = [](int v) { return std::clamp(v, 0, 1024) * 255 / 1024; };
    if (saturation == 0)
        return {eight(value), eight(value), eight(value), alpha & 0xFF};
    const int h = (hue % 1024 + 1024) % 1024;
    const int c = std::clamp(value, 0, 1024), a = std::clamp(saturation, 0, 1024) * c / 1024;
    const int f = h * 6 % 1024 * a / 1024;
    const int top = eight(c), falling = eight(c - f), rising = eight(c + f - a), bottom = eight(c - a);
    switch (h * 6 / 1024) {
    case 0: return {top, rising, bottom, 255};
    case 1: return {falling, top, bottom, 255};
    case 2: return {bottom, top, rising, 255};
    case 3: return {bottom, falling, top, 255};
    case 4: return {rising, bottom, top, 255};
    default: return {top, bottom, falling, 255};
    }
}
// The same from fractions of a turn and of full saturation and value, as real numbers.
Channels HsvAsReals(double hue, double saturation, double value) {
    const double h = (hue - std::floor(hue)) * 6, s = std::clamp(saturation, 0.0, 1.0), v = std::clamp(value, 0.0, 1.0);
    const double chroma = v * s, x = chroma * (1 - std::fabs(std::fmod(h, 2) - 1)), m = v - chroma;
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    return {int(255 * (r + m)), int(255 * (g + m)), int(255 * (b + m)), 255};
}

// The picture is each pixel's colour in hue, saturation and value: the row value from the bottom up
// and the column value rightwards, each growing by 0x4000000 / size in 16.16 fixed point per step and
// held at 1024; greys keep the colour's alpha.
TEST_F(Colours, TwoDimensionalPicturesAreHsvaColours) {
    const HSVA bases[] = {{700, 300, 900, 255}, {0, 0, 512, 128}, {1000, 1024, 0, 255}, {-5, 2000, -3, 7}};
    const int width = 37, height = 23;
    // The axis values, step by step from the bottom row and from the left column.
    std::vector<int> up(height), across(width);
    for (int k = 0, v = 0; k < height; k++, v += 0x4000000 / height)
        up[size_t(height - 1 - k)] = std::min(v >> 16, 1024);
    for (int k = 0, v = 0; k < width; k++, v += 0x4000000 / width)
        across[size_t(k)] = std::min(v >> 16, 1024);
    for (const HSVA& base : bases)
        for (int component : {KC_HUE, KC_SATURATION, KC_VALUE}) {
            KPTR<FBUF> picture(new FBUF(width, height));
            PALETTE2D_BUTTON::PaintPicture(picture, base, component);
            int mismatches = 0, farOff = 0;
            for (int row = 0; row < height; row++)
                for (int column = 0; column < width; column++) {
                    int hue = base.hue, saturation = base.saturation, value = base.value;
                    const int vertical = up[size_t(row)], horizontal = across[size_t(column)];
                    // The same as fractions: the distance from the bottom row and from the left column.
                    double realHue = base.hue / 1024.0, realSaturation = base.saturation / 1024.0,
                           realValue = base.value / 1024.0;
                    const double upward = double(height - 1 - row) / height, rightward = double(column) / width;
                    if (component == KC_HUE) {
                        saturation = vertical, value = horizontal;
                        realSaturation = upward, realValue = rightward;
                    } else if (component == KC_SATURATION) {
                        hue = vertical, value = horizontal;
                        realHue = upward, realValue = rightward;
                    } else {
                        hue = vertical, saturation = horizontal;
                        realHue = upward, realSaturation = rightward;
                    }
                    const RGBA got = RGBA::FromValue(picture->GetPixel(column, row));
                    const Channels exact = HsvInSteps(hue, saturation, value, base.alpha);
                    mismatches += got.red != exact.red || got.green != exact.green || got.blue != exact.blue ||
                                  got.alpha != exact.alpha;
                    // Within the steps' truncation of the colour the fractions give.
                    const Channels real = HsvAsReals(realHue, realSaturation, realValue);
                    farOff += std::abs(got.red - real.red) > 3 || std::abs(got.green - real.green) > 3 ||
                              std::abs(got.blue - real.blue) > 3;
                }
            EXPECT_EQ(mismatches, 0) << base.hue << " " << base.saturation << " component " << component;
            EXPECT_EQ(farOff, 0) << base.hue << " " << base.saturation << " component " << component;
        }
}

TEST_F(Colours, RampCornersAndInterpolation) {
    AddButton(1001, "", 47, 27);
    RAMP_BUTTON button;
    ASSERT_TRUE(button.Create(1001, &host, 0, nullptr));
    KPTR<KCOLOR> tl(cmd_rgb(100, 0, 0, 100, 0)), tr(cmd_rgb(0, 100, 0, 100, 0)), bl(cmd_rgb(0, 0, 100, 100, 0)),
        br(cmd_rgb(100, 100, 100, 100, 0));
    KPTR<RAMP> ramp(new RAMP(tl, tr, bl, br, 100, 1, 1, 0, 0, 0, 0, 0, nullptr, 0));
    button.SetRamp(ramp);
    const Drawn drawn = Draw(button, 0);
    const RECT c = button.GetContentRect();
    const int w = c.right - c.left, h = c.bottom - c.top;
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 20);
    // The picture's corners show the corner colours (blended a little across the corner pixel).
    const auto close = [](COLORREF got, COLORREF want) {
        return std::abs(GetRValue(got) - GetRValue(want)) < 16 && std::abs(GetGValue(got) - GetGValue(want)) < 16 &&
               std::abs(GetBValue(got) - GetBValue(want)) < 16;
    };
    EXPECT_TRUE(close(drawn.At(c.left, c.top), RGB(255, 0, 0))) << std::hex << drawn.At(c.left, c.top);
    EXPECT_TRUE(close(drawn.At(c.right - 1, c.bottom - 1), RGB(255, 255, 255)));
    const struct {
        POINT press;
        int corner;
        const KCOLOR* colour;
        double red;  // interpolated red channel (top-left 255, bottom-right 255)
    } cases[] = {{{0, 0}, 0, tl, 255},      {{40, 0}, 1, tr, 0},   {{0, 20}, 2, bl, 0},
                 {{40, 20}, 3, br, 255},    {{20, 10}, 0, tl, 127.5}, {{21, 11}, 3, br, 255 * (19.0 * 9 + 21 * 11) / 800}};
    for (const auto& k : cases) {
        button.SetPressPoint(k.press);
        EXPECT_EQ(button.GetCorner(), k.corner) << k.press.x << "," << k.press.y;
        EXPECT_EQ(button.GetCornerColor(), k.colour) << k.press.x << "," << k.press.y;
        EXPECT_NEAR(button.InterpolateChannel(255, 0, 0, 255), k.red, 1e-9) << k.press.x << "," << k.press.y;
    }
    // A click inside sends the control id to the main window; on the frame nothing.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.left + 1, c.top + 1));
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    EXPECT_EQ(main.commands, (std::vector<WPARAM>{1001}));
    KPTR<KCOLOR> under(button.GetColorAt(0, PackColorPoint(c.left, c.top)));
    ASSERT_TRUE(under);
    EXPECT_TRUE(close(RGB(under->GetRgba().red, under->GetRgba().green, under->GetRgba().blue), RGB(255, 0, 0)));
    EXPECT_EQ(button.GetColorAt(0, PackColorPoint(0, 0)), nullptr);
}

// The window-colour swatch never shows a check, whatever it is told, and a click inside goes to
// its own window as a command; a release outside only restores the idle prompt.
TEST_F(Colours, WindowColourSwatchIsNeverCheckedAndReportsToItsWindow) {
    AddButton(1001, "", 30, 20);
    WINDOW_COLOR_BUTTON swatch;
    ASSERT_TRUE(swatch.Create(1001, &host, OWNERDRAW_BUTTON::ODB_CHECK_STATE, nullptr));
    swatch.SetColorRef(RGB(0, 0, 255));
    const Drawn plain = Draw(swatch, 0);
    EXPECT_EQ(swatch.SendMessage(BM_SETCHECK, 1), 0);
    EXPECT_EQ(swatch.SendMessage(BM_GETCHECK), 0);
    EXPECT_EQ(swatch.GetState(0, 0), 0);
    EXPECT_EQ(Draw(swatch, 0).pixels, plain.pixels);

    host.commands.clear();
    main.prompts.clear();
    swatch.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    swatch.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0], MAKEWPARAM(1001, 0));
    EXPECT_EQ(::GetCapture(), nullptr);

    host.commands.clear();
    main.prompts.clear();
    swatch.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    swatch.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    EXPECT_TRUE(host.commands.empty());
    ASSERT_FALSE(main.prompts.empty());
    EXPECT_EQ(main.prompts.back(), 0xE001u);
}

}  // namespace

// A disabled swatch shows only the face whatever its check state: the draw request's own state
// decides, not the state the check style makes of it.
TEST_F(Colours, ADisabledCheckedSwatchShowsTheFace) {
    AddButton(1001, "", 30, 20);
    COLOR_BUTTON swatch;
    ASSERT_TRUE(swatch.Create(1001, &host, OWNERDRAW_BUTTON::ODB_CHECK_STATE, nullptr));
    swatch.SetColorRef(0x0000FF);
    for (int state : {1, 2}) {
        swatch.SetState(state, 0);
        const Drawn drawn = Draw(swatch, ODS_DISABLED);
        EXPECT_EQ(drawn.At(drawn.width / 2, drawn.height / 2), kFace) << "check state " << state;
    }
    swatch.SetState(0, 0);
    const Drawn shown = Draw(swatch, 0);
    EXPECT_EQ(shown.At(shown.width / 2, shown.height / 2), RGB(255, 0, 0));
}

// Reset clears the markers with the press point, space and component.
TEST_F(Colours, ResetClearsThePalettesMarkers) {
    KPTR<KCOLOR> colour(cmd_rgb(40, 50, 100, 100, 0));
    AddButton(1001, "", 27, 60);
    PALETTE1D_BUTTON bar;
    ASSERT_TRUE(bar.Create(1001, &host, 0, nullptr));
    bar.SetColor(colour, KC_BLUE, KCOLOR_RGB);
    EXPECT_EQ(bar.GetMarker(), 255);
    bar.Reset();
    EXPECT_EQ(bar.GetMarker(), 0);
    AddButton(1002, "", 47, 47);
    PALETTE2D_BUTTON square;
    ASSERT_TRUE(square.Create(1002, &host, 0, nullptr));
    square.SetColor(colour, KC_RED, KCOLOR_RGB);
    EXPECT_NE(square.GetHorizontalMarker() | square.GetVerticalMarker(), 0);
    static_cast<PALETTE_BUTTON&>(square).Reset();
    EXPECT_EQ(square.GetHorizontalMarker(), 0);
    EXPECT_EQ(square.GetVerticalMarker(), 0);
}
