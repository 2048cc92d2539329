// The card's analog side: its lines mixed into the output and the recording destination, and the
// meters that show their levels. Everything is worked out stretch by stretch of the card's time
// line, so what was heard depends on the clock alone, never on how busy the machine is.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "devices/DeckCable.h"
#include "devices/SoundCard.h"
#include "mmsystem.h"
#include "plat/Clock.h"
#include "plat/IniFile.h"
#include "plat/Paths.h"
#include "plat/SoundOut.h"

namespace devices {
namespace {

// Also the longest span one meter reading covers, since each chunk overwrites the meters with its
// own peak.
constexpr size_t kChunk = 4410;  // a tenth of a second
constexpr uint64_t kLongestGap = 60ull * plat::kCardRate;
constexpr int32_t kFull = 65535;

// The recording destination's source of a line, or -1.
int RecordIndex(size_t line) {
    switch (plat::LineKind(line)) {
    case plat::LineKind::Cd: return 0;
    case plat::LineKind::LineIn: return 1;
    case plat::LineKind::Microphone: return 2;
    case plat::LineKind::Midi: return 3;
    default: return -1;
    }
}

// Loud sums stop at the ends of the 16-bit range instead of wrapping round: 30000 + 10000 gives
// 32767.
int16_t Clamp(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// A generated microphone: a tone, or a WAV file of the root played round and round.
class SimulatedMicrophone final : public plat::LineSource {
public:
    // An empty setting or "tone" gives 440 Hz and "tone:1000" gives 1000 Hz; a frequency that is
    // not a positive number falls back to 440. Anything else is a file name. A tone_ above 0 is
    // what tells Render to play the tone and not the samples.
    explicit SimulatedMicrophone(const std::string& setting) {
        if (setting.empty() || setting.rfind("tone", 0) == 0) {
            const size_t colon = setting.find(':');
            tone_ = colon == std::string::npos ? 440.0 : std::strtod(setting.c_str() + colon + 1, nullptr);
            if (tone_ <= 0)
                tone_ = 440.0;
            return;
        }
        std::ifstream in(plat::ToLinuxPath(setting), std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), {});
        // 16-bit PCM only; anything else is heard as the default tone.
        const auto* p = reinterpret_cast<const unsigned char*>(b.data());
        // Walks the RIFF chunks behind the 12-byte file header: four bytes of name, a
        // little-endian size, then the body.
        for (size_t at = 12; at + 8 <= b.size();) {
            const uint32_t size = uint32_t(p[at + 4] | p[at + 5] << 8 | p[at + 6] << 16 | uint32_t(p[at + 7]) << 24);
            // A size that runs past the end of the file is cut to the bytes that are there, which
            // keeps the reads below inside the buffer.
            const size_t have = std::min<size_t>(size, b.size() - at - 8);
            if (!b.compare(at, 4, "fmt ") && have >= 16) {
                // The body starts at at + 8; the channel count lies 2 bytes into it and the bits
                // per sample 14. The data chunk is used only if these were read before it.
                channels_ = p[at + 10];
                bits_ = p[at + 22];
            } else if (!b.compare(at, 4, "data") && bits_ == 16 && (channels_ == 1 || channels_ == 2)) {
                for (size_t i = 0; i + 1 < have; i += 2)
                    samples_.push_back(int16_t(p[at + 8 + i] | p[at + 9 + i] << 8));
            }
            // Chunks are padded to an even length, so a body of 5 bytes moves on by 8 + 5 + 1 =
            // 14.
            at += 8 + size_t(size) + (size & 1);
        }
        // A missing or unsuitable file leaves no samples. Requiring one whole frame here also
        // keeps Render from dividing by zero.
        if (channels_ <= 0 || samples_.size() < size_t(channels_))
            tone_ = 440.0;
    }
    bool Render(uint64_t first, size_t frames, int16_t* stereo) override {
        for (size_t i = 0; i < frames; ++i) {
            const uint64_t f = first + i;
            if (tone_ > 0) {
                // Time comes from the absolute frame number, so chunks join without a click.
                // Wrapping every 1000 seconds keeps the sine's argument small and exact, and a
                // tone of whole hertz completes full cycles by then.
                const double t = double(f % (uint64_t(plat::kCardRate) * 1000)) / plat::kCardRate;
                stereo[i * 2] = stereo[i * 2 + 1] = int16_t(std::lround(6000.0 * std::sin(2.0 * M_PI * tone_ * t)));
            } else {
                const size_t n = samples_.size() / channels_;
                // With 3 stereo frames in the file, frame 7 maps to 7 % 3 = 1 and so to sample 2.
                const size_t k = size_t(f % n) * channels_;
                stereo[i * 2] = samples_[k];
                // For a mono file this is the same sample again; for stereo it is the right one.
                stereo[i * 2 + 1] = samples_[k + (channels_ - 1)];
            }
        }
        return true;
    }

private:
    double tone_ = 0;
    int channels_ = 0, bits_ = 0;
    std::vector<int16_t> samples_;
};

// The machine's own microphone through SDL2: what it captured in real time, in order.
class DeviceMicrophone final : public plat::LineSource {
public:
    // Returns nullptr when SDL has no audio or no capture device, or cannot open one; Microphone
    // then falls back to the tone.
    static std::shared_ptr<DeviceMicrophone> Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || SDL_GetNumAudioDevices(1) <= 0)
            return nullptr;
        SDL_AudioSpec want{}, have{};
        want.freq = int(plat::kCardRate);
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        want.samples = 1024;
        // The second argument asks for a capture device. The final 0 allows no change of format,
        // so SDL converts to the stereo 16-bit layout Render relies on.
        SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (!dev)
            return nullptr;
        auto mic = std::make_shared<DeviceMicrophone>();
        mic->dev_ = dev;
        // SDL opens a device paused; capturing starts here.
        SDL_PauseAudioDevice(dev, 0);
        return mic;
    }
    ~DeviceMicrophone() override { SDL_CloseAudioDevice(dev_); }
    // The frame number is ignored, because captured sound can only be handed out in the order it
    // arrived. A frame is 4 bytes, two 16-bit samples.
    bool Render(uint64_t, size_t frames, int16_t* stereo) override {
        const Uint32 got = SDL_DequeueAudio(dev_, stereo, Uint32(frames * 4));
        // What has not been captured yet is filled with silence: 240 bytes for 100 frames are 120
        // samples, and samples 120 to 199 become zero.
        std::fill(stereo + got / 2, stereo + frames * 2, int16_t(0));
        return true;
    }

private:
    SDL_AudioDeviceID dev_ = 0;
};

// The source deck's audio out on the line input: what the bench's deck cable plays, at the card's
// moment of each frame.
class DeckLineIn final : public plat::LineSource {
public:
    explicit DeckLineIn(std::string port) : port_(std::move(port)) {}
    bool Render(uint64_t first, size_t frames, int16_t* stereo) override {
        // The cable is looked up on each call, not kept. Returning false while there is none
        // leaves the line connected but not sounding.
        std::shared_ptr<DeckCable> cable = DeckCable::OnBench(port_);
        if (!cable)
            return false;
        // Turns the card's frame into microseconds: at 44100 frames a second, frame 22050 is
        // microsecond 500000.
        cable->FillLineIn(first * 1000000 / plat::kCardRate, int(plat::kCardRate), 2, stereo, frames);
        return true;
    }

private:
    std::string port_;
};

}  // namespace

SoundCard::~SoundCard() {
    if (pumping_)
        *pumping_ = false;
}

// The first port set to "deckcable" wins; nullptr means that nothing is plugged into the line
// input.
std::shared_ptr<plat::LineSource> SoundCard::LineIn() {
    for (const std::string& port : plat::BenchKeys("Ports"))
        if (plat::NamesEqual(plat::BenchSetting("Ports", port), "deckcable"))
            return std::make_shared<DeckLineIn>(port);
    return nullptr;
}

std::shared_ptr<plat::LineSource> SoundCard::Microphone() {
    const std::string setting = plat::BenchSetting("Sound card", "Microphone");
    if (plat::NamesEqual(setting, "device"))
        if (auto mic = DeviceMicrophone::Open())
            return mic;
    // A "device" that could not be opened is passed on as an empty setting, which means the
    // default tone; the word itself would be taken for a file name.
    return std::make_shared<SimulatedMicrophone>(plat::NamesEqual(setting, "device") ? std::string() : setting);
}

// The caller holds lock_. A mono control answers with its single value for either side, and an
// unknown id reads as 0.
int32_t SoundCard::Value(uint32_t controlId, size_t channel) {
    const ControlState* c = Storage(controlId);
    if (!c || c->values.empty())
        return 0;
    return c->values[std::min(channel, c->values.size() - 1)];
}

// Tells whether a recording source is heard. With Mutes the third control of the source line
// decides, and 0 means heard; otherwise the third control of the destination is the list, whose
// flags follow the order of sources_[1].
bool SoundCard::RecordSelected(size_t recordSource) {
    const LineState& rec = destinations_[1];
    const LineState& line = sources_[1][recordSource];
    if (options_.recording == Recording::Mutes)
        return Value(line.controlIds[2], 0) == 0;
    const ControlState* list = Storage(rec.controlIds[2]);
    return list && recordSource < list->values.size() && list->values[recordSource] != 0;
}

// Works out one stretch: collects each line's raw sound, keeps it in the history, then applies the
// volumes, sets the meters and plays the mix. Runs with renderLock_ held and takes lock_ only
// after the sources have rendered, so none of them is called under lock_.
void SoundCard::RenderChunk(uint64_t first, size_t frames) {
    std::vector<int16_t> raw[kLines], scratch(frames * 2);
    bool sounding[kLines] = {}, connected[kLines] = {};
    for (size_t k = 0; k < kLines; ++k) {
        raw[k].assign(frames * 2, 0);
        // Leaving connected false here keeps the second loop away from the wave meter, which
        // Played sets.
        if (plat::LineKind(k) == plat::LineKind::Wave)
            continue;
        auto& sources = analog_[k].sources;
        for (auto it = sources.begin(); it != sources.end();) {
            // The card does not own its sources. The lock keeps one alive while it renders, and
            // one that is gone is dropped from the list.
            auto source = it->lock();
            if (!source) {
                it = sources.erase(it);
                continue;
            }
            connected[k] = true;
            std::fill(scratch.begin(), scratch.end(), int16_t(0));
            if (source->Render(first, frames, scratch.data())) {
                sounding[k] = true;
                for (size_t i = 0; i < scratch.size(); ++i)
                    raw[k][i] = Clamp(int32_t(raw[k][i]) + scratch[i]);
            }
            ++it;
        }
        // A ring in which frame f lies at f % kHistory. It holds the sound before any volume,
        // because Record applies the recording volumes itself.
        auto& history = analog_[k].history;
        history.resize(kHistory * 2);
        for (size_t i = 0; i < frames; ++i) {
            const size_t at = size_t((first + i) % kHistory) * 2;
            history[at] = raw[k][i * 2];
            history[at + 1] = raw[k][i * 2 + 1];
        }
    }
    historyEnd_ = first + frames;

    std::lock_guard guard(lock_);
    if (!present_)
        return;
    const LineState& play = destinations_[0];
    std::vector<int16_t> out(frames * 2, 0);
    int32_t mixPeak = 0;
    const bool anySounding = std::any_of(std::begin(sounding), std::end(sounding), [](bool b) { return b; });
    for (size_t k = 0; k < kLines; ++k) {
        // A line that is connected but silent still goes through, so its meters fall to 0.
        if (!connected[k])
            continue;
        const LineState& line = sources_[0][k];
        const bool muted = Value(line.controlIds[1], 0) != 0;
        // kFull passes a sample unchanged: at 0xC000 a sample of 10000 becomes 10000 * 49152 /
        // 65535 = 7500. A mute counts as volume 0.
        const int64_t gain[2] = {muted ? 0 : Value(line.controlIds[0], 0), muted ? 0 : Value(line.controlIds[0], 1)};
        int32_t peak = 0;
        for (size_t i = 0; i < frames * 2; ++i) {
            const int32_t v = int32_t(raw[k][i] * gain[i & 1] / kFull);
            peak = std::max(peak, std::abs(v));
            out[i] = Clamp(int32_t(out[i]) + v);
        }
        std::fill(controls_[line.controlIds[2]].values.begin(), controls_[line.controlIds[2]].values.end(), std::min(peak, 32767));
        // The recording meter follows its own volume whether or not the source is selected, so a
        // level can be seen before recording from it.
        const int r = RecordIndex(k);
        if (r >= 0) {
            const LineState& rec = sources_[1][size_t(r)];
            const int64_t recGain[2] = {Value(rec.controlIds[0], 0), Value(rec.controlIds[0], 1)};
            int32_t recPeak = 0;
            for (size_t i = 0; i < frames * 2; ++i)
                recPeak = std::max(recPeak, std::abs(int32_t(raw[k][i] * recGain[i & 1] / kFull)));
            std::fill(controls_[rec.controlIds[1]].values.begin(), controls_[rec.controlIds[1]].values.end(),
                      std::min(recPeak, 32767));
        }
    }
    if (!anySounding)
        return;
    const bool mainMuted = Value(play.controlIds[1], 0) != 0;
    const int64_t mainGain[2] = {mainMuted ? 0 : Value(play.controlIds[0], 0), mainMuted ? 0 : Value(play.controlIds[0], 1)};
    for (size_t i = 0; i < frames * 2; ++i) {
        // The main volume acts on the sum already clamped, so turning it down does not undo
        // clipping between loud lines.
        out[i] = Clamp(out[i] * mainGain[i & 1] / kFull);
        mixPeak = std::max(mixPeak, std::abs(int32_t(out[i])));
    }
    std::fill(controls_[play.controlIds[2]].values.begin(), controls_[play.controlIds[2]].values.end(), std::min(mixPeak, 32767));
    plat::PlayCardSound(first, out.data(), frames);
}

// Renders up to frame, which is exclusive; the caller holds renderLock_. A frame already passed
// does nothing, so no stretch is worked out twice. While nothing is connected only the position
// moves on.
void SoundCard::RenderTo(uint64_t frame) {
    if (!running_ || frame <= rendered_) {
        if (!running_)
            rendered_ = std::max(rendered_, frame);
        return;
    }
    // After a long quiet spell only the last stretch is worked out.
    if (frame - rendered_ > kLongestGap)
        rendered_ = frame - kHistory;
    while (rendered_ < frame) {
        // 10000 frames are done as 4410, 4410 and 1180.
        const size_t n = size_t(std::min<uint64_t>(kChunk, frame - rendered_));
        RenderChunk(rendered_, n);
        rendered_ += n;
    }
}

// Call it with neither lock held: it takes renderLock_, and RenderChunk takes lock_ inside it.
// Every path that needs both locks must keep that order.
void SoundCard::CatchUp() {
    std::lock_guard guard(renderLock_);
    RenderTo(plat::CardFrameAt(plat::Clock::PeekMs()));
}

void SoundCard::StartPump() {
    // One pump per card at most, and only when the sound goes to a real device; otherwise the card
    // is brought up to date by the calls that read or change it.
    if (pumping_ || !plat::CardSoundOnDevice())
        return;
    // A real device: the card keeps ahead of it on its own.
    pumping_ = std::make_shared<bool>(true);
    std::thread([this, on = pumping_] {
        while (*on) {
            CatchUp();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();
}

// Catching up first keeps the new source out of the time already past. A source connected twice is
// mixed twice, and Disconnect removes both entries.
void SoundCard::Connect(plat::LineKind line, std::weak_ptr<plat::LineSource> source) {
    CatchUp();
    std::lock_guard guard(renderLock_);
    // The first source starts the card's time line at the present with a silent history, so the
    // idle time before it is not rendered.
    if (!running_) {
        rendered_ = plat::CardFrameAt(plat::Clock::PeekMs());
        historyEnd_ = rendered_;
        for (Analog& a : analog_)
            a.history.assign(kHistory * 2, 0);
        running_ = true;
    }
    analog_[size_t(line)].sources.push_back(std::move(source));
    StartPump();
}

void SoundCard::Disconnect(plat::LineKind line, const plat::LineSource* source) {
    // The source is still heard up to this moment; it must be rendered before it leaves the list.
    CatchUp();
    std::lock_guard guard(renderLock_);
    auto& sources = analog_[size_t(line)].sources;
    sources.erase(std::remove_if(sources.begin(), sources.end(),
                                 [&](const std::weak_ptr<plat::LineSource>& w) {
                                     auto s = w.lock();
                                     // Sources that no longer exist are cleared out along the way,
                                     // so they do not keep running_ set.
                                     return !s || s.get() == source;
                                 }),
                  sources.end());
    running_ = std::any_of(std::begin(analog_), std::end(analog_), [](const Analog& a) { return !a.sources.empty(); });
}

uint32_t SoundCard::WaveInCount() {
    std::lock_guard guard(lock_);
    return present_ ? 1 : 0;
}

// Mixes the selected lines out of the history. The buffer is silenced first, so each early return
// and each frame outside the history leaves silence. False means that the card is absent.
bool SoundCard::Record(uint64_t first, size_t frames, int16_t* stereo) {
    std::fill(stereo, stereo + frames * 2, int16_t(0));
    std::lock_guard render(renderLock_);
    // Rendering stops at the present, so frames still to come stay silent. It has to happen before
    // lock_ is taken, since RenderChunk takes that lock.
    RenderTo(std::min(first + frames, plat::CardFrameAt(plat::Clock::PeekMs())));
    std::lock_guard guard(lock_);
    if (!present_)
        return false;
    if (!running_)
        return true;
    const LineState& rec = destinations_[1];
    // The ring holds only the last kHistory frames. Older positions have been overwritten, and
    // reading them would give later sound.
    const uint64_t oldest = historyEnd_ > kHistory ? historyEnd_ - kHistory : 0;
    for (size_t k = 0; k < kLines; ++k) {
        const int r = RecordIndex(k);
        if (r < 0 || !RecordSelected(size_t(r)) || analog_[k].history.empty())
            continue;
        const uint32_t volume = sources_[1][size_t(r)].controlIds[0];
        // The volume set now applies to all frames asked for, even those rendered before it was
        // changed.
        const int64_t gain[2] = {Value(volume, 0), Value(volume, 1)};
        for (size_t i = 0; i < frames; ++i) {
            const uint64_t f = first + i;
            if (f < oldest || f >= historyEnd_)
                continue;
            const size_t at = size_t(f % kHistory) * 2;
            for (size_t c = 0; c < 2; ++c)
                stereo[i * 2 + c] = Clamp(int32_t(stereo[i * 2 + c]) + analog_[k].history[at + c] * gain[c] / kFull);
        }
    }
    int32_t peak = 0;
    // The destination's own volume comes last, on the clamped sum. Its meter is set below from the
    // recorded result, so it moves only when something records.
    const int64_t recGain[2] = {Value(rec.controlIds[0], 0), Value(rec.controlIds[0], 1)};
    for (size_t i = 0; i < frames * 2; ++i) {
        stereo[i] = Clamp(stereo[i] * recGain[i & 1] / kFull);
        peak = std::max(peak, std::abs(int32_t(stereo[i])));
    }
    std::fill(controls_[rec.controlIds[1]].values.begin(), controls_[rec.controlIds[1]].values.end(), std::min(peak, 32767));
    return true;
}

}  // namespace devices
