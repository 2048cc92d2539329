// The program started for the title window tests: the raster of a PAL board and canvas units of a
// sixth of the canvas height, from the state a fresh process starts in; on a private X server when
// the test looks at the screen.
#pragma once
#include <memory>

#include "plat/DisplayTesting.h"
#include "program_kit.h"

class KGEN_DOC;
class KGEN_VIEW;

namespace program_kit {

class TitleScreenTest : public ProgramTest {
protected:
    // Start-up with the board's raster and the canvas units set.
    void StartTitles(int show);
    // The same on a private 1024 x 768 screen, maximised; skips the test without Xvfb.
    void StartOnScreen();
    // The program title (document 1) and its view into doc and view; a fatal failure without them.
    void FindProgramTitle();
    // On screen with the program title's frame active and its view set up for the board's canvas.
    void ShowProgramTitle();
    // Renders and paints until nothing is left.
    void Settle();
    // A screenshot of the title's frame, saved under the name.
    void Shot(const char* name);
    void TearDown() override;

    KGEN_DOC* doc = nullptr;
    KGEN_VIEW* view = nullptr;

    std::unique_ptr<plat::display::VirtualX> screen;
};

}  // namespace program_kit
