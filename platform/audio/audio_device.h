#pragma once
// The sound output behind AudioSource. The default is a silent device that
// keeps time like a real one (headless runs, CI, no sound card): a clip played
// once reports playing for its length in real time; a looped one until it is
// stopped. The windowed game installs the SDL device (platform_audio_sdl)
// when one opens.
#include <memory>

namespace platform {

class AudioClip;

class AudioDevice {
public:
    using Voice = unsigned long long;  // 0: none

    virtual ~AudioDevice() = default;
    virtual const char* name() const = 0;
    // Starts the clip; 0 if it cannot play.
    virtual Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) = 0;
    virtual void Stop(Voice v) = 0;
    virtual bool IsPlaying(Voice v) const = 0;
    virtual void SetVolume(Voice v, float volume) = 0;  // 0..1
    virtual void StopAll() = 0;
    // How many voices are playing now.
    virtual int PlayingCount() const = 0;
};

class Audio {
public:
    // The device in use (the silent one unless another was set).
    static AudioDevice& device();
    // Replaces the device; what the old one played stops. Null: silent again.
    static void SetDevice(std::unique_ptr<AudioDevice> d);
    // Bumped by SetDevice: voices of an older device are no longer playing.
    static unsigned generation();
};

// Silent output that keeps real time (Time::realtimeSinceStartup).
std::unique_ptr<AudioDevice> MakeSilentAudioDevice();

}  // namespace platform
