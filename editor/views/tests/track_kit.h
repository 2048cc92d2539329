// Shared set-up of the track row tests: the command fixture with settings, the drag formats and
// the screen layout.
#pragma once
#include <memory>

#include "../../model/tests/command_kit.h"
#include "content/Library.h"
#include "model/Movie.h"
#include "shell/ScreenLayout.h"

namespace model_kit {

class TrackRowsTest : public CommandTest {
protected:
    TrackRowsTest() : CommandTest(true) {}

    // Registers the drag formats and lays the screen out; after the screen's size is chosen.
    void StartRows() {
        // The two drag formats keep the numbers they were first given; the desktop's format table
        // starts afresh with each test, so both names are registered again in that order.
        Movie::GetClipboardFormat();
        GetLibraryClipboardFormat();
        ::RegisterClipboardFormatA("ZandorMovieClipList");
        ::RegisterClipboardFormatA("ZandorLibraryClipList");
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
    }

    std::unique_ptr<ScreenLayout> layout;
};

}  // namespace model_kit
