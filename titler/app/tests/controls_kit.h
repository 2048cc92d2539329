// Shared set-up of the control tests: a window of their own that holds dialog items for the
// controls to take over, an application object whose main window records what the controls send
// it, and the drawing of an owner-drawn button into a memory picture for pixel checks.
#pragma once
#include <afxwin.h>

#include <vector>

#include "app_kit.h"

class OWNERDRAW_BUTTON;

// The main window: records status prompts (their ids) and commands.
class RecordingMain : public CWnd {
public:
    std::vector<WPARAM> prompts;
    std::vector<WPARAM> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A drawn picture of a button: its pixels as Windows colours.
struct Drawn {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // The first pixel of the colour, scanning rows from the top; {-1, -1} when none.
    POINT Find(COLORREF colour) const;
    // The same within an area.
    POINT FindIn(COLORREF colour, const RECT& area) const;
};

class ControlsTest : public DocsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A child window of the host (a dialog item for the controls to take over).
    HWND AddItem(const char* windowClass, const char* text, DWORD style, int id, int x, int y, int w, int h);
    HWND AddButton(int id, const char* text = "", int w = 30, int h = 30) {
        return AddItem("BUTTON", text, BS_OWNERDRAW | WS_TABSTOP, id, 10, 10, w, h);
    }
    // The button drawn with the item state at its window size.
    static Drawn Draw(OWNERDRAW_BUTTON& button, UINT state);
    static SIZE WindowSize(HWND window);

    CWinApp* app = nullptr;
    RecordingMain main;
    RecordingMain host;
};

inline const COLORREF kFace = RGB(192, 192, 192);
inline const COLORREF kShadow = RGB(128, 128, 128);
inline const COLORREF kHighlight = RGB(255, 255, 255);
