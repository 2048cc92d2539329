// The frames of the bench's video: every device that sends or takes a picture (the decks, the box,
// the recorder) runs in step with one frame clock, as a studio's devices run on one sync. A signal
// runs at `num` / `den` frames a second (NTSC 30000 / 1001, PAL 25 / 1); its frame k starts at the
// microsecond ceil(k * 1000000 * den / num) of the platform clock and is taken (its picture read
// off a tape, a deck's state looked at) half a millisecond after it starts. A change a command
// makes shows from the first frame taken after it: in which frame it came decides, not the
// microsecond.
#pragma once
#include <cstdint>

namespace devices {

struct VideoRate {
    int64_t num = 30000, den = 1001;
    // The rate of a video standard by its whole frames a second (25: PAL; else NTSC).
    static VideoRate OfFramesPerSecond(int fps) { return fps == 30 ? VideoRate{30000, 1001} : VideoRate{fps, 1}; }
    VideoRate Fields() const { return {2 * num, den}; }
};

inline uint64_t VideoFrameStartUs(uint64_t frame, VideoRate r) {
    const unsigned __int128 n = (unsigned __int128)frame * 1000000u * uint64_t(r.den);
    return uint64_t((n + uint64_t(r.num) - 1) / uint64_t(r.num));
}
// The moment frame `frame` is taken.
inline uint64_t VideoSampleUs(uint64_t frame, VideoRate r) { return VideoFrameStartUs(frame, r) + 500; }
// The frame a moment lies in.
inline uint64_t VideoFrameAtUs(uint64_t us, VideoRate r) {
    return uint64_t((unsigned __int128)us * uint64_t(r.num) / (1000000u * (unsigned __int128)uint64_t(r.den)));
}
// The last frame taken at or before a moment (0 before the first was).
inline uint64_t VideoFrameTakenBy(uint64_t us, VideoRate r) { return us < 500 ? 0 : VideoFrameAtUs(us - 500, r); }

}  // namespace devices
