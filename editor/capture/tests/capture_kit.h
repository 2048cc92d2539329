// What the capture tests share: the deck tests' bench (the sample tape in the LANC source deck on
// COM1, the box on LPT1) on the held clock, with the hardware manager, a working folder, the
// message log's traces and its chain traces, and scripted answers that keep the texts shown.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../model/tests/log_kit.h"
#include "../../output/tests/deck_kit.h"
#include "../../shell/tests/settings_kit.h"
#include "capture/HardwareManager.h"
#include "media/FilterWrappers.h"
#include "model/AssetManager.h"
#include "plat/Dialogs.h"
#include "shell/XDC.h"

namespace capture_kit {

inline const char kDeviceName[] = "Velmora Kavlo 400 mixer";

class CaptureTest : public deck_kit::DeckTest {
protected:
    CaptureTest() {
        CoInitialize(nullptr);
        app.m_pHardwareManager = &hardware;
        ::CreateDirectoryA("C:\\Video", NULL);
        assets = std::make_unique<AssetManager>(CString("C:\\Work\\"));
        app.m_pAssetManager = assets.get();
        settings->SetCapturedVideoFile("C:\\Video\\tape.avi");
        settings->SetVideoStandard(1);
        ForgetCaptureWarning();
    }
    ~CaptureTest() override {
        ReleaseVideoCapturer();
        hardware.DisconnectDecks();
        app.m_pHardwareManager = NULL;
        app.m_pAssetManager = NULL;
        assets.reset();
        CoUninitialize();
    }
    std::string Traces() {
        std::string out;
        for (char c : log_kit::TracesAfterHeader("C:\\deck.log"))
            if (c != '\r')
                out += c;
        return out;
    }
    bool Traced(const std::string& line) { return Traces().find(line) != std::string::npos; }
    // The names of the filters of the last traced chain after a heading, in order.
    std::vector<std::string> Chain(const std::string& heading) {
        const std::string log = Traces();
        std::vector<std::string> names;
        size_t at = log.rfind(heading);
        if (at == std::string::npos)
            return names;
        at = log.find("Chain: \n", at);
        for (size_t line = log.find('\n', at) + 1; line < log.size();) {
            const size_t end = log.find('\n', line);
            const std::string text = log.substr(line, end - line);
            const bool marked = text.compare(0, 4, " ** ") == 0;
            if (text.size() < 4 || (!marked && text.compare(0, 4, "    ") != 0))
                break;
            const size_t stop = text.find(marked ? " ** " : "    ", 4);
            names.push_back(text.substr(4, stop - 4));
            line = end + 1;
        }
        return names;
    }
    // Answers the next box with a button and keeps the texts shown in it.
    void Answer(int button) { settings_kit::AnswerKeepingTexts(button, &shown); }
    bool Shown(const std::string& text) const {
        for (const std::string& s : shown)
            if (s.find(text) != std::string::npos)
                return true;
        return false;
    }

    HardwareManager hardware;
    std::unique_ptr<AssetManager> assets;
    std::vector<std::string> shown;
};

}  // namespace capture_kit
