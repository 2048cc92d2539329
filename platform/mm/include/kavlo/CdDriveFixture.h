// A CD drive for tests and fuzz targets that answers whatever disc it was given: identities that
// are no numbers, odd track types, more tracks than a disc holds. It keeps its position where it
// was sought and plays nothing.
#pragma once
#include <cstdint>

#include "plat/CdDrive.h"

namespace kavlo::test {

class ScriptedCdDrive : public plat::CdDrive {
public:
    char Letter() override { return 'D'; }
    Disc GetDisc() override { return disc; }
    Mode GetMode() override { return disc.present ? Mode::Stopped : Mode::Open; }
    uint32_t Position() override { return position; }
    bool Seek(uint32_t ms) override {
        position = ms;
        return disc.present;
    }
    bool Play(uint32_t, uint32_t) override { return disc.present; }
    bool Pause() override { return disc.present; }
    bool Stop() override { return disc.present; }
    uint64_t PlayEndsAt() override { return 0; }
    uint64_t Generation() override { return 0; }

    Disc disc;
    uint32_t position = 0;
};

}  // namespace kavlo::test
