#pragma once
// A component that plays clips: Play() the source's clip once or looped,
// PlayOneShot() extra clips over it, Stop(), volume and mute. isPlaying()
// is true while the source's clip or any of its one-shots still plays (in real
// time: the time scale does not stretch sounds). Disabling or destroying the
// source stops it. A copy (Instantiate) carries the clip and settings, not the
// playback.
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/core/game_object.h"

namespace platform {

class AudioSource : public Component {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& o);

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> c) { clip_ = std::move(c); }
    bool loop() const { return loop_; }
    void SetLoop(bool on) { loop_ = on; }  // read by the next Play
    float volume() const { return volume_; }
    void SetVolume(float v);  // clamped to 0..1; applies to what plays now
    bool mute() const { return mute_; }
    void SetMute(bool on);
    bool playOnAwake = false;

    // Plays the clip from the start (a clip already playing starts again).
    void Play();
    void PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.f);
    void Stop();
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Shot {
        AudioDevice::Voice voice;
        float scale;
    };
    float Effective(float scale = 1.f) const { return mute_ ? 0.f : volume_ * scale; }
    bool Current(AudioDevice::Voice v) const;
    void Prune();

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.f;
    bool mute_ = false;
    AudioDevice::Voice voice_ = 0;
    unsigned generation_ = 0;
    std::vector<Shot> shots_;
};

}  // namespace platform
