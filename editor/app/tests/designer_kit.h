// The title designer program as the editor's tests meet it on their private X server: the link's
// status, the designer's own screen (a window of the server), keys and clicks as a user gives them
// there, and where a picture of its resources shows on that screen.
#pragma once
#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../content/tests/standin_setting.h"
#include "VexaLink.h"
#include "window_kit.h"
#include "kavlo/TempRoot.h"
#include "plat/DisplayTesting.h"

namespace designer_kit {

// The link's status as the designer left it; 0 while there is no link block.
inline int32_t LinkStatus() {
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, vexalink::kMappingName);
    HANDLE mutex = ::OpenMutexA(SYNCHRONIZE, FALSE, vexalink::kMutexName);
    int32_t status = 0;
    if (mapping && mutex) {
        if (auto* block = static_cast<const uint8_t*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))) {
            ::WaitForSingleObject(mutex, INFINITE);
            status = vexalink::GetInt32(block, vexalink::kStatus);
            ::ReleaseMutex(mutex);
            ::UnmapViewOfFile(block);
        }
    }
    if (mutex)
        ::CloseHandle(mutex);
    if (mapping)
        ::CloseHandle(mapping);
    return status;
}

// A text field of the link's block (the reason an open was refused, say); empty while there is no
// link block.
inline std::string LinkText(size_t at, size_t width) {
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, vexalink::kMappingName);
    HANDLE mutex = ::OpenMutexA(SYNCHRONIZE, FALSE, vexalink::kMutexName);
    std::string text;
    if (mapping && mutex) {
        if (auto* block = static_cast<const uint8_t*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))) {
            ::WaitForSingleObject(mutex, INFINITE);
            text.assign(reinterpret_cast<const char*>(block) + at, vexalink::TextLength(block, at, width));
            ::ReleaseMutex(mutex);
            ::UnmapViewOfFile(block);
        }
    }
    if (mutex)
        ::CloseHandle(mutex);
    if (mapping)
        ::CloseHandle(mapping);
    return text;
}

// The designer's window on the server once its frame covers the middle of its screen, two
// captures in a row agree (it has drawn what it shows) and, when given, it differs from an
// earlier picture. A picture to look at: a busy machine only makes it later.
inline std::shared_ptr<plat::gdi::Surface> SteadyDesignerScreen(const plat::gdi::Surface* unlike = nullptr) {
    const unsigned long window = plat::display::FindServerWindow("TitleVexa");
    std::shared_ptr<plat::gdi::Surface> last;
    for (int i = 0; window && i < 100; i++) {
        auto now = plat::display::CaptureServerWindow(window);
        const bool shown = now && now->GetPixel(now->Width() / 2, now->Height() / 2) != now->GetPixel(0, 0);
        const bool changed = !unlike || (now && !plat::display::DescribeDifference(*now, *unlike).empty());
        if (shown && changed && last && plat::display::DescribeDifference(*now, *last).empty())
            break;
        if (now)
            last = now;
        Sleep(100);
    }
    return last;
}

// A key's press or release on the designer's window. A window that does not show for a moment (it
// redraws its frame) takes it a moment later: a Shift let go of that was lost would stay held for
// every key after it. False when it never took it (a key let go after the designer hid, as its
// last key may end what it shows, is no loss).
inline bool KeyOnDesigner(unsigned long window, const std::string& key, bool down) {
    for (int tries = 0; tries < 50; tries++) {
        if (plat::display::SendServerKeyTo(window, key, down))
            return true;
        Sleep(10);
    }
    return false;
}

// A key pressed and let go on the designer's window.
inline void PressOnDesigner(const std::string& key) {
    const unsigned long window = plat::display::FindServerWindow("TitleVexa");
    KeyOnDesigner(window, key, true);
    KeyOnDesigner(window, key, false);
}

// Keys as the user types them on the designer's window ("\n" is Return).
inline void TypeIntoDesigner(const std::string& text) {
    const unsigned long window = plat::display::FindServerWindow("TitleVexa");
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        const std::string key = c == ' '    ? "space"
                                : c == '\n' ? "Return"
                                            : std::string(1, static_cast<char>(upper ? c - 'A' + 'a' : c));
        if (upper)
            KeyOnDesigner(window, "Shift_L", true);
        KeyOnDesigner(window, key, true);
        KeyOnDesigner(window, key, false);
        if (upper)
            KeyOnDesigner(window, "Shift_L", false);
    }
}

// A path typed on the designer's window as the user types it: letters, digits, ':', '\\', '.',
// '_' and blanks.
inline void TypePathIntoDesigner(const std::string& path) {
    const unsigned long window = plat::display::FindServerWindow("TitleVexa");
    for (char c : path) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool shifted = upper || c == ':' || c == '_';
        const std::string key = c == ':'    ? "semicolon"
                                : c == '\\' ? "backslash"
                                : c == '.'  ? "period"
                                : c == '_'  ? "minus"
                                : c == ' '  ? "space"
                                            : std::string(1, static_cast<char>(upper ? c - 'A' + 'a' : c));
        if (shifted)
            KeyOnDesigner(window, "Shift_L", true);
        KeyOnDesigner(window, key, true);
        KeyOnDesigner(window, key, false);
        if (shifted)
            KeyOnDesigner(window, "Shift_L", false);
    }
}

// A click of the left button on the designer's window.
inline void ClickDesigner(unsigned long window, CPoint at) {
    plat::display::SendServerMouseButtonTo(window, 0, true, at.x, at.y);
    plat::display::SendServerMouseButtonTo(window, 0, false, at.x, at.y);
}

// Where a picture of the designer's resources shows on its screen: the middle of the first place
// whose pixels match every pixel of the picture that differs from its top-left one (its
// background, which the screen may paint otherwise); (-1, -1) when it shows nowhere. The picture
// is a bitmap of the designer's language library, by number or name; image is the index of a
// strip of square images of 16 pixels (-1: the whole bitmap).
inline CPoint FindDesignerPicture(const plat::gdi::Surface& screen, LPCSTR bitmap, int image = -1) {
    HMODULE library = ::LoadLibraryA("C:\\PROGRAM FILES\\KAVLO 400\\V400ResUs.dll");
    HBITMAP picture = library ? ::LoadBitmapA(library, bitmap) : nullptr;
    BITMAP info{};
    if (!picture || !::GetObjectA(picture, sizeof info, &info))
        return CPoint(-1, -1);
    const int height = info.bmHeight;
    const int width = image >= 0 ? 16 : info.bmWidth;
    const int left = image >= 0 ? image * 16 : 0;
    std::vector<uint32_t> bits(static_cast<size_t>(info.bmWidth) * height);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = info.bmWidth;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, picture, 0, height, bits.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(picture);
    auto at = [&](int x, int y) {
        const uint32_t v = bits[static_cast<size_t>(y) * info.bmWidth + left + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    struct Ink {
        int x, y;
        COLORREF colour;
    };
    std::vector<Ink> ink;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (at(x, y) != at(0, 0))
                ink.push_back({x, y, at(x, y)});
    if (ink.empty())
        return CPoint(-1, -1);
    for (int y = 0; y + height <= screen.Height(); y++)
        for (int x = 0; x + width <= screen.Width(); x++) {
            bool same = true;
            for (const Ink& p : ink)
                if ((screen.GetPixel(x + p.x, y + p.y) & 0xFFFFFF) != p.colour) {
                    same = false;
                    break;
                }
            if (same)
                return CPoint(x + width / 2, y + height / 2);
        }
    return CPoint(-1, -1);
}

// The box of the pixels that differ between two pictures of the same size (empty when none), in
// the area when one is given.
inline CRect Changed(const plat::gdi::Surface& a, const plat::gdi::Surface& b,
                     CRect area = CRect(0, 0, INT_MAX, INT_MAX)) {
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = std::max<int>(area.top, 0); y < std::min<int>({a.Height(), b.Height(), area.bottom}); y++)
        for (int x = std::max<int>(area.left, 0); x < std::min<int>({a.Width(), b.Width(), area.right}); x++)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box.left > box.right ? CRect() : box;
}

// The designer's frame on its screen: what differs from the desktop around it.
inline CRect FrameBox(const plat::gdi::Surface& screen) {
    CRect window(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    const uint32_t desktop = screen.GetPixel(0, 0);
    for (int y = 0; y < screen.Height(); y++)
        for (int x = 0; x < screen.Width(); x++)
            if (screen.GetPixel(x, y) != desktop) {
                window.left = std::min<LONG>(window.left, x);
                window.top = std::min<LONG>(window.top, y);
                window.right = std::max<LONG>(window.right, x + 1);
                window.bottom = std::max<LONG>(window.bottom, y + 1);
            }
    return window.left > window.right ? CRect() : window;
}

// A picture of the designer's screen kept with the test's screenshots.
inline void Keep(const std::shared_ptr<plat::gdi::Surface>& screen, const std::string& name) {
    if (screen)
        plat::display::SaveSurfacePng(*screen, kavlo::test::ScreenshotPath(name));
}

// A window test with the real title designer: the one the editor started ends with it (the test
// main's limit ends one that does not).
class DesignerWindowTest : public app_kit::WindowTest {
protected:
    void BeforeStart() override { titler_kit::UseStandInDesigner(false); }
    void TearDown() override {
        WindowTest::TearDown();
        while (::FindWindowA(vexalink::kMainWindowClass, NULL))
            Sleep(10);
    }
};

}  // namespace designer_kit
