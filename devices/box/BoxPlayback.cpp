// Field-list playback on the field clock and the output mixing of video and graphic.
#include "devices/Box.h"
#include "devices/VideoGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BoxParts.h"
#include "plat/Clock.h"

namespace devices {

using namespace box_parts;

namespace {

// Where a line word's graphic comes from: the start of its stored line and the pixel shift. An odd
// offset says the library moved the word into the next memory row past that row's inserted byte.
struct LineSource {
    bool present = false;
    size_t start = 0;
    int shift = 0;
};

LineSource DecodeLine(uint32_t word) {
    LineSource src;
    word &= ~kEndMark;
    if (word == 0 || word == 0x401000)
        return src;  // blank lines
    int row = static_cast<int>((word >> 12) & 0x3FF);
    const int bank = static_cast<int>((word >> 22) & 1);
    int offset = static_cast<int>(word & 0x7FF);
    if (offset & 0x400)
        offset -= 0x800;
    if (offset & 1) {
        --row;
        --offset;
    } else if (bank == 0 && offset < -512) {
        ++row;
    }
    if (row < 0)
        return src;
    src.present = true;
    src.start = static_cast<size_t>(row) * 512 + static_cast<size_t>(bank) * 256;
    src.shift = offset;
    return src;
}

int Signed9(int v) {
    v &= 0x1FF;
    return v >= 256 ? v - 512 : v;
}

// graphic and video mixed around the black level: weight is the graphic's share out of
// 128 x 256 x 255, level the picture's level out of 128. The image level is the level of the
// mixed picture, graphic and video both: a fade of "both" takes a still shown on its own to black
// as it takes the video.
uint8_t Mix(int64_t weight, int level, int graphic, int video, int black) {
    constexpr int64_t kFull = 128 * 256 * 255;
    const int64_t num = (weight * (graphic - black) + (kFull - weight) * (video - black)) * level;
    const int64_t den = kFull * 128;
    const int64_t r = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    return static_cast<uint8_t>(std::clamp<int64_t>(black + r, 0, 255));
}

}  // namespace

uint32_t Box::FieldListWord(size_t index) const {
    if (index >= kFieldListPlaneSize)
        return 0;
    return uint32_t(fieldList_[0][index]) | uint32_t(fieldList_[1][index]) << 8 |
           uint32_t(fieldList_[2][index]) << 16;
}

bool Box::IsPal() const { return image_ == 5001 || image_ == 5003; }

uint32_t Box::FieldPeriodUs() const {
    if (fieldPeriodUs_)
        return fieldPeriodUs_;
    return IsPal() ? 20000 : 16683;
}

int Box::FramesPerSecond() const { return IsPal() ? 25 : 30; }

VideoRate Box::Rate() const { return VideoRate::OfFramesPerSecond(FramesPerSecond()); }

// The fields run in step with the bench's frame clock (two to a frame), unless a test set a
// period of its own.
uint64_t Box::FieldAt(uint64_t ms) const {
    if (fieldPeriodUs_)
        return ms * 1000 / fieldPeriodUs_;
    return VideoFrameAtUs(ms * 1000, Rate().Fields());
}

uint64_t Box::FrameAt(uint64_t ms) const { return FieldAt(ms) / 2; }

uint64_t Box::FrameStartMs(uint64_t frame) const {
    if (fieldPeriodUs_)
        return (frame * 2 * uint64_t(fieldPeriodUs_) + 999) / 1000;
    return (VideoFrameStartUs(frame, Rate()) + 999) / 1000;
}

bool Box::PulseHigh() const { return (FieldAt(plat::Clock::PeekMs()) & 1) != 0; }

// ---- field-list playback ------------------------------------------------------------------------------

uint64_t Box::FieldNow() const { return FieldAt(plat::Clock::PeekMs()); }

uint64_t Box::FrameNow() const { return FrameAt(plat::Clock::PeekMs()); }

// Reads the field at start: its shell (register words up to the marked one, and one dummy after
// it), its line words up to the marked one, and the two links. A list that does not parse stops.
bool Box::EnterField(uint32_t start) {
    constexpr uint32_t kMaxShell = 64 + 4, kMaxLines = 1024;
    uint32_t w = start;
    for (;;) {
        if (w >= kFieldListPlaneSize || w - start >= kMaxShell)
            return false;
        if (FieldListWord(w++) & kEndMark)
            break;
    }
    const uint32_t shellEnd = ++w;
    for (;;) {
        if (w >= kFieldListPlaneSize || w - shellEnd >= kMaxLines)
            return false;
        if (FieldListWord(w++) & kEndMark)
            break;
    }
    if (w + 2 > kFieldListPlaneSize)
        return false;
    ApplyShell(start, shellEnd);
    playField_ = start;
    playLines_ = shellEnd;
    playLineCount_ = w - shellEnd;
    playLinks_[0] = FieldListWord(w) & 0xFFFF;
    playLinks_[1] = FieldListWord(w + 1) & 0xFFFF;
    return true;
}

void Box::ApplyShell(uint32_t start, uint32_t end) {
    for (uint32_t w = start; w < end; ++w) {
        const uint32_t word = FieldListWord(w);
        const int reg = static_cast<int>((word >> 8) & 63);
        mixer_[static_cast<size_t>(reg)] = static_cast<uint16_t>(((word >> 6) & 0x300) | (word & 0xFF));
    }
}

void Box::Restart() {
    playing_ = EnterField(0);
    playTick_ = FieldNow();
    fieldsPlayed_ = 0;
    // The list's fields go with the video's: its first field with a frame's first.
    repeatFirstField_ = (playTick_ & 1) != 0;
}

void Box::Tap() {
    if (!tap_ || inTap_)
        return;
    inTap_ = true;
    tap_();
    inTap_ = false;
}

void Box::TakeOutput() {
    std::unique_lock<std::recursive_mutex> use(use_, std::try_to_lock);
    if (use.owns_lock())
        Tap();
}

void Box::CatchUp() {
    Tap();
    CatchUpTo(FieldNow());
}

void Box::CatchUpTo(uint64_t now) {
    if (!playing_)
        return;
    if (now <= playTick_)
        return;
    uint64_t steps = now - playTick_;
    uint64_t clockField = playTick_;
    playTick_ = now;
    auto step = [this, &clockField]() {
        ++clockField;
        const uint32_t next = repeatFirstField_ ? playField_ : playLinks_[displayMode_ == 2 ? 1 : 0];
        repeatFirstField_ = false;
        if (!EnterField(next)) {
            playing_ = false;
            return false;
        }
        ++fieldsPlayed_;
        return true;
    };
    uint64_t done = 0;
    while (done < steps) {
        if (!step())
            return;
        ++done;
        if (done == 1024 && steps - done > 1024) {
            // A long gap: the walk is in a loop by now; play only what is left of whole turns.
            const uint32_t mark = playField_;
            const uint64_t markField = clockField;
            uint64_t length = 0;
            do {
                if (!step())
                    return;
                ++length;
                ++done;
            } while ((playField_ != mark || ((clockField - markField) & 1)) && length < 2048);
            if (playField_ == mark) {
                const uint64_t left = (steps - done) % length;
                fieldsPlayed_ += steps - done - left;
                clockField += steps - done - left;
                done = steps - left;
            }
        }
    }
}

bool Box::Playing() {
    CatchUp();
    return playing_;
}

uint32_t Box::CurrentField() {
    CatchUp();
    return playField_;
}

uint64_t Box::FieldsPlayed() {
    CatchUp();
    return fieldsPlayed_;
}

uint16_t Box::CurrentMixerRegister(int reg) {
    CatchUp();
    return mixer_[reg & 63];
}

// ---- output ------------------------------------------------------------------------------------------

void Box::OutputLine(int line, uint8_t* luma, uint8_t* chroma) {
    CatchUp();
    MixPixels(line, nullptr, 720, luma, chroma);
}

void Box::OutputFrameAt(uint64_t ms, int height, uint8_t* luma, uint8_t* chroma, size_t stride) {
    CatchUpTo(FieldAt(ms));
    const uint64_t frame = FrameAt(ms);
    for (int line = 0; line < height; ++line)
        MixPixels(frame, line, nullptr, 720, luma + size_t(line) * stride, chroma + size_t(line) * stride,
                  CurrentView());
}

void Box::MixPixels(int line, const int* columns, int count, uint8_t* luma, uint8_t* chroma) {
    MixPixels(FrameNow(), line, columns, count, luma, chroma, CurrentView());
}

void Box::MixPixels(uint64_t frame, int line, const int* columns, int count, uint8_t* luma, uint8_t* chroma,
                    const FieldView& view) {
    InputLine(frame, line, 720);
    const auto& m = *view.mixer;
    const bool present = (m[17] >> 7) & 1;
    LineSource src;
    if (view.playing && line >= 0 && static_cast<uint32_t>(line / 2) < view.lineCount)
        src = DecodeLine(FieldListWord(view.lines + static_cast<uint32_t>(line / 2)));

    const int graphicLevel = m[19] & 0xFF;
    const bool constantAlpha = ((m[19] >> 8) & 3) != 0;
    const int imageLevel = m[21] & 0x3FF;
    const int keySource = m[16] & 3;
    const int keyOffset = Signed9(m[5]);
    const int gainHigh = m[7] & 0x3FF;
    int gain = (gainHigh << 8) | (m[6] & 0xFF);
    if (gain < 255)
        gain = 256;
    const bool invert = (m[20] >> 9) & 1;
    const int right = m[8] & 0x3FF, left = m[9] & 0x3FF, bottom = m[10] & 0x3FF, top = m[11] & 0x3FF;
    // The window's soft edge runs outward from it: the key falls from full at the window's edge to
    // none over 0xFF00 / gain pixels, the margin by which the library pulls a slid graphic's window in.
    const int reach = (0xFF00 - 1) / gain;
    const int originX = FrameHeight() == 572 ? 141 : 135, originY = 20;
    const int my = originY + line;

    // The keyer takes over the sources when all three selects name it.
    const bool keyer = ((m[22] >> 4) & 15) == 4 && ((m[23] >> 4) & 15) == 4;
    int c[10];
    for (int i = 0; i < 10; ++i) {
        static constexpr int kLowReg[10] = {45, 45, 45, 45, 46, 46, 46, 46, 45, 46};
        static constexpr int kLowShift[10] = {0, 2, 4, 6, 0, 2, 4, 6, 8, 8};
        const int v = ((m[32 + i] & 0x3FF) << 2) | ((m[kLowReg[i]] >> kLowShift[i]) & 3);
        c[i] = v >= 0x800 ? v - 0x1000 : v;
    }
    const int e2 = m[42] & 15, e1 = (m[42] >> 4) & 15, e0 = (m[42] >> 8) & 3;
    const int k0 = m[43] & 0x3FF, k1 = m[44] & 0x3FF;
    const bool invertKey = (m[47] & 3) != 0, colourMode = (m[47] >> 2) & 1;

    // Plain video: no keyer, the video at its full level and a graphic that weighs nothing at any
    // pixel (its level is 0, or there is none on this line and no constant alpha to key it in).
    // The output is the input, or black without one, whatever the key.
    if (!keyer && imageLevel == 128 && (graphicLevel == 0 || (!src.present && !constantAlpha))) {
        if (!present) {
            std::memset(luma, 16, size_t(count));
            std::memset(chroma, 128, size_t(count));
        } else if (!columns) {
            std::memcpy(luma, lineLuma_.data(), size_t(count));
            std::memcpy(chroma, lineChroma_.data(), size_t(count));
        } else {
            for (int i = 0; i < count; ++i) {
                luma[i] = lineLuma_[size_t(columns[i])];
                chroma[i] = lineChroma_[size_t(columns[i])];
            }
        }
        return;
    }
    // No graphic on the line and one key all along it: every pixel mixes its video value under
    // the same weight, so the mix of each of the 256 values is worked out once.
    if (!src.present && !keyer && !columns &&
        (keySource == 0 || left >= right || top >= bottom || my < top - reach || my >= bottom + reach ||
         originX + count <= left - reach || originX >= right + reach)) {
        int k = keySource == 0 ? 256 - std::clamp((255 + keyOffset) * gainHigh, 0, 256) : 0;
        if (invert)
            k = 256 - k;
        const int64_t weight = int64_t(graphicLevel) * k * (constantAlpha ? 255 : 0);
        PlainMix& t = plainMix_;
        if (!t.valid || t.weight != weight || t.level != imageLevel) {
            for (int v = 0; v < 256; ++v) {
                t.luma[v] = Mix(weight, imageLevel, 16, v, 16);
                t.chroma[v] = Mix(weight, imageLevel, 128, v, 128);
            }
            t.valid = true;
            t.weight = weight;
            t.level = imageLevel;
        }
        const uint8_t* yv = lineLuma_.data();
        const uint8_t* cv = lineChroma_.data();
        for (int i = 0; i < count; ++i) {
            luma[i] = t.luma[present ? yv[i] : 16];
            chroma[i] = t.chroma[present ? cv[i] : 128];
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int p = columns ? columns[i] : i;
        int yv = present ? lineLuma_[size_t(p)] : 16;
        int cv = present ? lineChroma_[size_t(p)] : 128;
        int yg = 16, cg = 128, ag = 0;
        if (src.present) {
            const int g = p + src.shift;
            if (g >= 0 && g < 720) {
                size_t a = src.start + size_t(g);
                if ((src.start % kRowBytes) + size_t(g) >= kRowBytes)
                    ++a;  // past the byte the row change inserts
                if (a < kFramePlaneSize) {
                    yg = frame_[0][a];
                    cg = frame_[1][a];
                    ag = frame_[2][a];
                }
            }
        }

        int k = 0;  // the graphic's key, out of 256
        if (keySource == 0) {
            // The alpha plane holds switching moments: the key passes the graphic from the
            // highest moments down as the offset's threshold falls through them.
            k = 256 - std::clamp((255 - ag + keyOffset) * gainHigh, 0, 256);
        } else {
            const int mx = originX + p;
            const int d = std::max({left - mx, mx - right + 1, top - my, my - bottom + 1, 0});
            if (left < right && top < bottom)
                k = static_cast<int>(std::max<int64_t>(0, 256 - int64_t(d) * gain * 256 / 0xFF00));
        }
        if (invert)
            k = 256 - k;

        if (keyer) {
            const int pair = p & ~1;
            const double cb = (present ? lineChroma_[size_t(pair)] : 128) - 128.0;
            const double cr = (present ? lineChroma_[size_t(pair + 1)] : 128) - 128.0;
            if (!colourMode) {
                // Rotated onto the key hue: inside the cone the along-hue part beats the across part.
                const double along = (c[0] * cb + c[2] * cr) / 2048.0;
                const double across = (c[4] * cb + c[6] * cr) / 2048.0;
                const double value = (along - std::fabs(across) * double(1 << e2)) * double(1 << e1) / 512.0;
                const double key = std::clamp(4 * value - k0, 0.0, double(k1));
                int kk = k1 ? static_cast<int>(key * 256 / 0x3FF) : 0;
                if (invertKey)
                    kk = 256 - kk;
                k = k * kk / 256;
            } else {
                const double scale = double(1 << e0) / 2048.0;
                const double out = (p & 1) ? (c[5] * cb + c[7] * cr + c[9] * 64) * scale
                                           : (c[1] * cb + c[3] * cr + c[8] * 64) * scale;
                cv = std::clamp(static_cast<int>(std::lround(128 + out)), 0, 255);
            }
        }

        const int64_t weight = int64_t(graphicLevel) * k * (constantAlpha ? 255 : ag);
        if (weight == 0 && imageLevel == 128) {
            luma[i] = uint8_t(yv);  // the video alone, at its full level
            chroma[i] = uint8_t(cv);
        } else if (weight == int64_t(128) * 256 * 255 && imageLevel == 128) {
            luma[i] = uint8_t(yg);  // the graphic alone, at its full level
            chroma[i] = uint8_t(cg);
        } else {
            luma[i] = Mix(weight, imageLevel, yg, yv, 16);
            chroma[i] = Mix(weight, imageLevel, cg, cv, 128);
        }
    }
}

}  // namespace devices
