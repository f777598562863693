/*
 * Owns the single audio device in use and supplies a silent one that makes no sound but works out
 * from the real-time clock when each voice ends. The device is made on first access, which also
 * hooks the engine reset. Replacing the device raises a generation number that voice holders
 * compare with their own.
 */
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace platform {
namespace {

class SilentDevice : public AudioDevice {
public:
    const char* name() const override { return "silent"; }
    Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override {
        if (!clip) return 0;
        // Ended voices are dropped here, since the const queries cannot remove them; without this
        // the list would grow with each sound.
        Prune();
        Voice id = next_++;
        voices_.push_back(V{id, Time::realtimeSinceStartup, clip->length(), loop, volume});
        return id;
    }
    void Stop(Voice v) override {
        std::erase_if(voices_, [v](const V& x) { return x.id == v; });
    }
    bool IsPlaying(Voice v) const override {
        for (const V& x : voices_)
            if (x.id == v) return Playing(x);
        return false;
    }
    void SetVolume(Voice v, float volume) override {
        for (V& x : voices_)
            if (x.id == v) x.volume = volume;
    }
    void StopAll() override { voices_.clear(); }
    int PlayingCount() const override {
        return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [this](const V& x) { return Playing(x); }));
    }

private:
    struct V {
        Voice id;
        double start;
        double length;
        bool loop;
        float volume;
    };
    // A 2 s clip started at 10 counts as ended at 12; the small margin keeps rounding from
    // stretching it past its end.
    bool Playing(const V& x) const { return x.loop || Time::realtimeSinceStartup < x.start + x.length - 1e-9; }
    void Prune() {
        std::erase_if(voices_, [this](const V& x) { return !Playing(x); });
    }
    std::vector<V> voices_;
    Voice next_ = 1;
};

struct State {
    std::unique_ptr<AudioDevice> device;
    unsigned generation = 1;
    bool installed = false;
};
State& S() {
    static State s;
    return s;
}
void Install() {
    State& s = S();
    if (s.installed) return;
    s.installed = true;
    // The clock starts again at a reset: what played before has ended.
    Engine::Get().onReset.Subscribe([] {
        if (S().device) S().device->StopAll();
    });
}

}  // namespace

std::unique_ptr<AudioDevice> MakeSilentAudioDevice() { return std::make_unique<SilentDevice>(); }

AudioDevice& Audio::device() {
    Install();
    State& s = S();
    if (!s.device) s.device = MakeSilentAudioDevice();
    return *s.device;
}

// The generation has to change because voice numbers may repeat: each silent device counts from 1,
// so an old number could match a new sound.
void Audio::SetDevice(std::unique_ptr<AudioDevice> d) {
    Install();
    State& s = S();
    if (s.device) s.device->StopAll();
    s.device = d ? std::move(d) : MakeSilentAudioDevice();
    ++s.generation;
}

unsigned Audio::generation() { return S().generation; }

}  // namespace platform
