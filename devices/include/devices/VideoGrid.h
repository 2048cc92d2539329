// The frames of the bench's video: every device that sends or takes a picture (the decks, the box,
// the recorder) runs in step with one frame clock, as a studio's devices run on one sync. Frame k
// of a signal of `fps` frames a second starts at microsecond ceil(k * 1000000 / fps) of the
// platform clock, and is taken (its picture read off a tape, a deck's state looked at) half a
// millisecond after it starts. The platform clock counts whole milliseconds, so nothing it times
// (a command, a latency's end) ever falls on a moment a frame is taken: which frame a change first
// shows in depends only on the frame it came in, never on the microsecond.
#pragma once
#include <cstdint>

namespace devices {

inline uint64_t VideoFrameStartUs(uint64_t frame, int fps) {
    return (frame * 1000000 + uint64_t(fps) - 1) / uint64_t(fps);
}
// The moment frame `frame` is taken.
inline uint64_t VideoSampleUs(uint64_t frame, int fps) { return VideoFrameStartUs(frame, fps) + 500; }
// The frame a moment lies in.
inline uint64_t VideoFrameAtUs(uint64_t us, int fps) { return us * uint64_t(fps) / 1000000; }
// The last frame taken at or before a moment (0 before the first was).
inline uint64_t VideoFrameTakenBy(uint64_t us, int fps) { return us < 500 ? 0 : VideoFrameAtUs(us - 500, fps); }

}  // namespace devices
