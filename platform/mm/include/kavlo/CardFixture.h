// What the sound card's own mix (its analog lines) sent to the clock-paced sink, for tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plat/SoundCard.h"
#include "plat/SoundOut.h"

namespace kavlo::test {

// The left channel from card frame `first` on, silence where the card played nothing.
inline std::vector<int16_t> CardHeard(uint64_t first, size_t frames) {
    std::vector<int16_t> out(frames, 0);
    for (const plat::PlayedSound& s : plat::PlayedSounds()) {
        if (!s.card)
            continue;
        const uint64_t at = s.firstFrame;
        for (size_t i = 0; i + 3 < s.data.size(); i += 4) {
            const uint64_t f = at + i / 4;
            if (f >= first && f - first < frames)
                out[size_t(f - first)] = int16_t(s.data[i] | s.data[i + 1] << 8);
        }
    }
    return out;
}

// The loudest sample between two frames of what was heard.
inline int Loudest(const std::vector<int16_t>& heard, size_t from, size_t to) {
    int m = 0;
    for (size_t i = from; i < std::min(to, heard.size()); ++i)
        m = std::max(m, std::abs(int(heard[i])));
    return m;
}

// A reference time (the platform clock in 100-ns units) as a frame of the card's time line.
inline uint64_t CardFrameOfReference(int64_t t) {
    const auto u = uint64_t(std::max<int64_t>(t, 0));
    return u / 100000 * 441 + u % 100000 * 441 / 100000;
}

}  // namespace kavlo::test
