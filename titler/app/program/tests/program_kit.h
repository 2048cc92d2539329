// Starts the title designer in this process as its program does: a fresh root, the application
// object, the command line and the show command, then start-up; afterwards the frame is closed and
// the exit processing runs. Message boxes are recorded and answered.
#pragma once
#include <gtest/gtest.h>

#include <afxwin.h>

#include <memory>
#include <string>
#include <vector>

#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "kavlo/TempRoot.h"

class FBUF;

namespace program_kit {

// The rectangle of the picture's pixels that differ from its top-left one.
CRect InkBox(FBUF* picture);

struct Box {
    std::string text;
    UINT type;
};
std::vector<Box>& Boxes();
// The answer the next boxes give (IDOK unless set).
void AnswerBoxes(int answer);

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest();
    ~ProgramTest() override;

    // The screen's colours over a rectangle of the screen, row by row.
    static std::vector<COLORREF> ScreenPixels(const CRect& area) {
        HDC screen = ::GetDC(nullptr);
        std::vector<COLORREF> out;
        for (int y = area.top; y < area.bottom; y++)
            for (int x = area.left; x < area.right; x++)
                out.push_back(::GetPixel(screen, x, y));
        ::ReleaseDC(nullptr, screen);
        return out;
    }

    // Runs start-up; the result of InitInstance.
    BOOL Start(const std::string& commandLine = "", int show = SW_SHOWNORMAL);
    // Ends the run as the framework does: the frame goes, then the exit processing.
    void Stop();
    // The messages of the program until none waits.
    void Pump();
    // The application's own loop: the program's message translation first (keys, the bars' menu).
    void PumpAsTheProgram();
    TARSO_FRAME* Frame() const { return GetMainFrame(); }
    // K text run as the user types it; the error text, or empty.
    std::string Run(const char* text);
    // The boxes whose text contains the part.
    int CountBoxes(const std::string& part) const;

    kavlo::test::TempRoot root;
    std::unique_ptr<TARSO_APP> app;
    std::string line;
    BOOL started = FALSE;
};

}  // namespace program_kit
