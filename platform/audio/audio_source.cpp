/*
 * Turns one source's settings into voices on the shared audio device: one voice for its clip and a
 * list for one-shots. Voice numbers are used only while generation_ matches the device's, so the
 * methods that start sounds call Prune first and the others check the generation themselves.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

namespace platform {

// Voice, one-shots and generation keep their defaults, so a copy cannot stop the original's
// sounds.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o), playOnAwake(o.playOnAwake), clip_(o.clip_), loop_(o.loop_), volume_(o.volume_), mute_(o.mute_) {}

bool AudioSource::Current(AudioDevice::Voice v) const { return v != 0 && generation_ == Audio::generation(); }

void AudioSource::Prune() {
    // generation_ starts at 0 and the device's at 1, so a new source also takes this branch on its
    // first play.
    if (generation_ != Audio::generation()) {
        voice_ = 0;
        shots_.clear();
        generation_ = Audio::generation();
        return;
    }
    AudioDevice& d = Audio::device();
    std::erase_if(shots_, [&](const Shot& s) { return !d.IsPlaying(s.voice); });
}

void AudioSource::Play() {
    Prune();
    AudioDevice& d = Audio::device();
    if (voice_) d.Stop(voice_);
    voice_ = clip_ ? d.Play(clip_, loop_, Effective()) : 0;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c) return;
    Prune();
    volumeScale = std::max(0.f, volumeScale);
    // The scale is kept with the voice so later volume changes can respect it: volume 0.5 and
    // scale 0.8 give 0.4.
    if (AudioDevice::Voice v = Audio::device().Play(c, false, Effective(volumeScale)))
        shots_.push_back(Shot{v, volumeScale});
}

void AudioSource::Stop() {
    if (generation_ == Audio::generation()) {
        AudioDevice& d = Audio::device();
        if (voice_) d.Stop(voice_);
        for (const Shot& s : shots_) d.Stop(s.voice);
    }
    voice_ = 0;
    shots_.clear();
}

bool AudioSource::isPlaying() const {
    if (generation_ != Audio::generation()) return false;
    const AudioDevice& d = Audio::device();
    if (Current(voice_) && d.IsPlaying(voice_)) return true;
    return std::any_of(shots_.begin(), shots_.end(), [&](const Shot& s) { return d.IsPlaying(s.voice); });
}

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.f, 1.f);
    if (generation_ != Audio::generation()) return;
    AudioDevice& d = Audio::device();
    if (voice_) d.SetVolume(voice_, Effective());
    for (const Shot& s : shots_) d.SetVolume(s.voice, Effective(s.scale));
}

void AudioSource::SetMute(bool on) {
    mute_ = on;
    // Sends the new effective level to what is playing; volume_ itself stays, so unmuting brings
    // the old level back.
    SetVolume(volume_);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip_) Play();
}
void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace platform
