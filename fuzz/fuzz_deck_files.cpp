// The decks' files: a tape description, a recorded tape's journal, the deck driver's profile
// store and an infrared remote file. The first byte picks the reader; what reads is used as it
// would be (a journal's frames are rendered, a store is written back and read again).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../outside/deckdriver/src/DriverInternal.h"
#include "devices/Tape.h"
#include "fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        devices::TapeDescription description;
        std::string error;
        if (devices::ParseTapeDescription(text, &description, &error)) {
            devices::Tape tape("t", description, "");
            std::vector<uint8_t> planes(2 * devices::Tape::kPlane);
            for (int position : {-1, 0, description.length / 2, description.length - 1})
                tape.RenderScene(position, planes.data(), planes.data() + devices::Tape::kPlane);
        }
        break;
    }
    case 1: {
        devices::Tape tape("t", {}, "");
        tape.ReadJournal(data + 1, size - 1);
        std::vector<uint8_t> planes(2 * devices::Tape::kPlane);
        devices::TapeFinder finder = [&tape](const std::string& name) -> std::shared_ptr<devices::Tape> {
            return nullptr;
        };
        int rendered = 0;
        for (int position : tape.RecordedPositions()) {
            tape.Render(position, planes.data(), planes.data() + devices::Tape::kPlane, finder);
            if (++rendered == 4)
                break;
        }
        break;
    }
    case 2: {
        const auto store = vr32::ParseProfileStore(text);
        const auto again = vr32::ParseProfileStore(vr32::FormatProfileStore(store));
        if (again.size() != store.size())
            __builtin_trap();
        break;
    }
    default:
        vr32::ParseRemoteFile(text);
        break;
    }
    return 0;
}
