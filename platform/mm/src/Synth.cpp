// The card's General MIDI synthesiser over FluidSynth with the installed sound bank.
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "plat/Clock.h"
#include "plat/Midi.h"

namespace plat {
namespace {

void Quiet(int, const char*, void*) {}

void SendTo(fluid_synth_t* synth, const MidiEvent& e) {
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, e.data1); break;
    case 0x90: fluid_synth_noteon(synth, channel, e.data1, e.data2); break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, e.data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7); break;
    default: break;
    }
}

// Float samples rounded without dither: what is silent stays exactly silent.
void ToShorts(const float* in, size_t count, int16_t* out) {
    for (size_t i = 0; i < count; ++i)
        out[i] = int16_t(std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
}

std::string SoundBank() {
    const char* env = std::getenv("KAVLO_SOUNDFONT");
    const char* candidates[] = {env, "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
    struct stat st {};
    for (const char* c : candidates)
        if (c && *c && stat(c, &st) == 0)
            return c;
    return {};
}

// A synthesiser at the card's rate with the sound bank loaded; null when there is none.
fluid_synth_t* NewSynth(fluid_settings_t** settings) {
    const std::string bank = SoundBank();
    if (bank.empty())
        return nullptr;
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, Quiet, nullptr);
    *settings = new_fluid_settings();
    fluid_settings_setnum(*settings, "synth.sample-rate", double(kCardRate));
    fluid_settings_setnum(*settings, "synth.gain", 0.6);
    fluid_synth_t* synth = new_fluid_synth(*settings);
    if (synth && fluid_synth_sfload(synth, bank.c_str(), 1) != FLUID_FAILED)
        return synth;
    if (synth)
        delete_fluid_synth(synth);
    delete_fluid_settings(*settings);
    *settings = nullptr;
    return nullptr;
}

class FluidSynth final : public Synth {
public:
    static std::shared_ptr<FluidSynth> Make() {
        auto s = std::shared_ptr<FluidSynth>(new FluidSynth);
        s->synth_ = NewSynth(&s->settings_);
        return s->synth_ ? s : nullptr;
    }
    ~FluidSynth() override {
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
    }

    void Schedule(uint64_t frame, const MidiEvent& event, const void* owner) override {
        std::lock_guard guard(lock_);
        pending_.insert({frame, {event, owner}});
    }

    void Cancel(const void* owner) override {
        if (auto card = CurrentSoundCard())
            card->CatchUp();
        std::lock_guard guard(lock_);
        for (auto it = pending_.begin(); it != pending_.end();)
            it = it->second.owner == owner ? pending_.erase(it) : std::next(it);
        for (int channel = 0; channel < 16; ++channel)
            fluid_synth_all_notes_off(synth_, channel);
    }

    void SetGain(double gain) override {
        const float level = float(std::clamp(gain, 0.0, 1.0) * 0.6);
        // Heard from now on, not over what the card has still to work out. The change waits on
        // the card's time line rather than making the card work out everything up to now: a
        // renderer whose thread runs behind the clock may still schedule notes before this moment.
        auto card = CurrentSoundCard();
        std::lock_guard guard(lock_);
        if (!card) {
            fluid_synth_set_gain(synth_, level);
            return;
        }
        gains_.insert({CardFrameAt(Clock::PeekMs()), level});
    }

    bool Render(uint64_t first, size_t frames, int16_t* stereo) override {
        std::lock_guard guard(lock_);
        const uint64_t last = first + frames;
        if (pending_.empty() && fluid_synth_get_active_voice_count(synth_) == 0) {
            ApplyGainsBefore(last);
            return false;
        }
        uint64_t at = first;
        while (at < last) {
            // Messages and gain changes due by now take effect, then the sound up to the next.
            ApplyGainsBefore(at + 1);
            while (!pending_.empty() && pending_.begin()->first <= at) {
                Send(pending_.begin()->second.event);
                pending_.erase(pending_.begin());
            }
            uint64_t next = last;
            if (!pending_.empty())
                next = std::min(next, pending_.begin()->first);
            if (!gains_.empty())
                next = std::min(next, gains_.begin()->first);
            const uint64_t until = std::max(next, at + 1);
            const size_t n = size_t(until - at);
            if (scratch_.size() < n * 2)
                scratch_.resize(n * 2);
            fluid_synth_write_float(synth_, int(n), scratch_.data(), 0, 2, scratch_.data(), 1, 2);
            ToShorts(scratch_.data(), n * 2, stereo + (at - first) * 2);
            at = until;
        }
        return true;
    }

    // A new machine's card starts from silence: nothing left pending, and what the last machine
    // left sounding dies away unheard (notes in their release cannot be cut short).
    void Reset() {
        std::lock_guard guard(lock_);
        pending_.clear();
        ApplyGainsBefore(UINT64_MAX);
        fluid_synth_all_sounds_off(synth_, -1);
        std::vector<int16_t> scratch(2 * 4096);
        for (int i = 0; i < 200 && fluid_synth_get_active_voice_count(synth_) > 0; ++i)
            fluid_synth_write_s16(synth_, 4096, scratch.data(), 0, 2, scratch.data(), 1, 2);
        fluid_synth_system_reset(synth_);  // the reverberation and the channels too
        fluid_synth_write_s16(synth_, 4096, scratch.data(), 0, 2, scratch.data(), 1, 2);
    }

private:
    FluidSynth() = default;
    // Under the lock: the gain changes before a frame, in their order.
    void ApplyGainsBefore(uint64_t frame) {
        while (!gains_.empty() && gains_.begin()->first < frame) {
            fluid_synth_set_gain(synth_, gains_.begin()->second);
            gains_.erase(gains_.begin());
        }
    }
    void Send(const MidiEvent& e) { SendTo(synth_, e); }

    struct Pending {
        MidiEvent event;
        const void* owner;
    };
    std::mutex lock_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::multimap<uint64_t, Pending> pending_;
    std::multimap<uint64_t, float> gains_;  // by the card frame they are heard from
    std::vector<float> scratch_;
};

class FluidOfflineSynth final : public OfflineSynth {
public:
    ~FluidOfflineSynth() override {
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
    }
    bool Start() { return (synth_ = NewSynth(&settings_)) != nullptr; }
    void Send(const MidiEvent& event) override { SendTo(synth_, event); }
    void Render(size_t frames, int16_t* stereo) override {
        constexpr size_t kStep = 4096;
        scratch_.resize(kStep * 2);
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min(kStep, frames - done);
            fluid_synth_write_float(synth_, int(n), scratch_.data(), 0, 2, scratch_.data(), 1, 2);
            ToShorts(scratch_.data(), n * 2, stereo + done * 2);
            done += n;
        }
    }

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::vector<float> scratch_;
};

}  // namespace

std::unique_ptr<OfflineSynth> OfflineSynth::Make() {
    auto synth = std::make_unique<FluidOfflineSynth>();
    if (!synth->Start())
        return nullptr;
    return synth;
}

std::shared_ptr<Synth> Synth::Get() {
    static std::mutex lock;
    static std::shared_ptr<FluidSynth> synth;
    static std::weak_ptr<SoundCard> joined;
    std::lock_guard guard(lock);
    if (!synth)
        synth = FluidSynth::Make();
    // The card of each machine root hears it on its MIDI line.
    auto card = CurrentSoundCard();
    if (synth && card && joined.lock() != card) {
        synth->Reset();
        card->Connect(LineKind::Midi, synth);
        joined = card;
    }
    return synth;
}

}  // namespace plat
