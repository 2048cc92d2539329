// The deck tests' machine: a fresh root on the held clock whose bench has the deck cable on COM1
// (a LANC source deck with the sample tape, an infrared record deck with a blank one), an
// application object with its settings, resource libraries and message log.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "Vorapi32.h"
#include "capture/HardwareManager.h"
#include "devices/DeckCable.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "model/Timecode.h"
#include "plat/Dialogs.h"
#include "plat/PortIo.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace deck_kit {

class DeckTest : public kavlo::test::HeldClockTest {
protected:
    DeckTest() : DeckTest(plat::LayoutOptions{}) {}
    explicit DeckTest(const plat::LayoutOptions& layout)
        : root(layout), m_fps(Timecode::GetFramesPerSecond()), m_videoRate(Timecode::GetVideoRate()) {
        plat::dialogs::ResetDialogTesting();
        plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::DefaultButton);
        log = std::make_unique<MessageLog>(CString("C:\\deck.log"));
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        libraries = std::make_unique<ResourceLibraries>();
        app.m_pResourceLibraries = libraries.get();
        cable = devices::DeckCable::OnBench("COM1");
    }
    ~DeckTest() override {
        vr32CloseDriver(0);
        vr32CloseDriver(1);
        app.m_pResourceLibraries = NULL;
        libraries.reset();
        app.m_pSettings = NULL;
        settings.reset();
        Timecode::SetFramesPerSecond(m_fps);
        Timecode::SetVideoRate(m_videoRate);
        plat::dialogs::ResetDialogTesting();
    }

    // Another bench (a whole bench.ini text), with its cable made afresh.
    void Bench(const std::string& text) {
        std::ofstream(root.Linux("bench.ini"), std::ios::trunc) << text;
        plat::ResetPortIo();
        cable = devices::DeckCable::OnBench("COM1");
    }
    devices::SimDeck& Sim(int channel) { return *cable->Deck(channel); }
    std::string DriverIni(const char* section, const char* key) {
        char text[128] = {};
        GetPrivateProfileStringA(section, key, "", text, sizeof text,
                                 "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
        return text;
    }
    // The trouble and message boxes that ran, by caption.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& r : plat::dialogs::RecordedDialogs())
            out.push_back(r.caption);
        return out;
    }

    kavlo::test::TempRoot root;
    ZandorApp app;
    std::unique_ptr<MessageLog> log;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ResourceLibraries> libraries;
    std::shared_ptr<devices::DeckCable> cable;

private:
    int m_fps;
    double m_videoRate;
};

// The same with the application's hardware connection manager, which the set-up dialogs and the
// calibration reach through the application; its decks and box go with the test.
class HardwareTest : public DeckTest {
protected:
    HardwareTest() { app.m_pHardwareManager = &hardware; }
    explicit HardwareTest(const plat::LayoutOptions& layout) : DeckTest(layout) { app.m_pHardwareManager = &hardware; }
    ~HardwareTest() override {
        hardware.DisconnectDecks();
        hardware.DeleteKestor();
        app.m_pHardwareManager = NULL;
    }
    HardwareManager hardware;
};

}  // namespace deck_kit
