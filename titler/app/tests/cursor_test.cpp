// The program's cursors: loaded on first use, set once, and the screen area their image covers.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/MOUSE_CURSOR.h"
#include "app_kit.h"

namespace {

class Cursors : public ::testing::Test {
protected:
    void TearDown() override { ResetMouseCursors(); }
};

TEST_F(Cursors, AProgramCursorComesFromTheLibraryAndIsSetOnce) {
    g_cursorMarker.UpdateCurrent();
    ASSERT_NE(g_cursorMarker.GetHandle(), nullptr);
    EXPECT_EQ(::GetCursor(), g_cursorMarker.GetHandle());
    EXPECT_EQ(MOUSE_CURSOR::GetCurrent(), &g_cursorMarker);
    // Another cursor set behind the object's back is no program cursor; setting it again puts it
    // back, while setting it when shown leaves the screen alone.
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(MOUSE_CURSOR::GetCurrent(), nullptr);
    g_cursorMarker.UpdateCurrent();
    EXPECT_EQ(::GetCursor(), g_cursorMarker.GetHandle());
    EXPECT_EQ(g_cursorMarker.GetHotSpot(), CPoint(16, 16));
}

TEST_F(Cursors, AnIdNoModuleHoldsIsThePlatformsCursor) {
    MOUSE_CURSOR arrow(32512);
    arrow.Load();
    EXPECT_EQ(arrow.GetHandle(), ::LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(Cursors, TheScreenAreaOfTheImage) {
    ::SetCursorPos(200, 150);
    const int w = GetSystemMetrics(SM_CXCURSOR), h = GetSystemMetrics(SM_CYCURSOR);
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(MOUSE_CURSOR::GetScreenRect(), CRect(200 - w, 150 - h, 200 + w, 150 + h));
    g_cursorMarker.UpdateCurrent();
    EXPECT_EQ(MOUSE_CURSOR::GetScreenRect(), CRect(CPoint(184, 134), CSize(w, h)));
}

}  // namespace
