// The hardware set-up's readers of outside data: a deck driver's notes file, the calibration's
// level search over a sample buffer of any content and shape, a file's version block as the
// version dialog reads it, and the record-deck wizard's reading of the driver's profile names (the
// profile store and a current profile of any content). The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/Calibrator.h"
#include "capture/DeckNotes.h"
#include "fuzz_kit.h"
#include "output/EzRecordWizard.h"
#include "output/IRDeck.h"
#include "output/VersionDlg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 4) {
    case 0: {
        DeckNotes notes(0);
        notes.SetText(CString(reinterpret_cast<const char*>(body), static_cast<int>(length)));
        CString summary, text;
        notes.GetSummary(summary);
        notes.GetText(text);
        break;
    }
    case 1: {
        if (length < 2)
            break;
        // The shape from the first two bytes, the samples from the rest (as many as there are).
        const int samplesPerLine = body[0] % 64 + 1;
        const int lines = static_cast<int>((length - 2) / samplesPerLine);
        Calibrator::FindLevelChange(body + 2, samplesPerLine, lines);
        Calibrator::FindLevelChange(body + 2, samplesPerLine, body[1] % (lines + 1));
        break;
    }
    case 3: {
        fuzz_kit::MakeRoot();
        // The store from the body; the current profile's name from its first line.
        if (!fuzz_kit::WriteInput("C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\irprofiles.ini", body, length))
            break;
        const std::string text(reinterpret_cast<const char*>(body), length);
        CString current(text.substr(0, text.find_first_of("\r\n")).c_str());
        EzRecordWizard wizard;
        wizard.m_irDeck = std::make_unique<IRRecordDeck>();
        for (const CString& entry : EzRecordWizard::ListedProfiles(wizard.m_irDeck.get()))
            wizard.CountCodeSets(entry);
        wizard.CountCodeSets(current);
        EzRecordWizard::ReadTrailingNumber(current);
        wizard.CountCodeSets(current);
        break;
    }
    default: {
        fuzz_kit::MakeRoot();
        if (!fuzz_kit::WriteInput("C:\\fuzz.dll", body, length))
            break;
        VersionDlg::ReadVersion("C:\\fuzz.dll", "ProductVersion");
        VersionDlg::ReadVersion("C:\\fuzz.dll", "FileVersion");
        break;
    }
    }
    return 0;
}
