/*
 * Plays clips through SDL_mixer, which mixes on numbered channels that are reused as sounds end. A
 * voice therefore packs the channel with a per-channel serial, and Stop, IsPlaying and SetVolume
 * act only while that serial is still the channel's latest. Loaded chunks are kept by file path
 * until the device is destroyed. OpenSdlAudioDevice starts the audio subsystem and the mixer, and
 * the destructor shuts both down, with g_open allowing one device at a time.
 */
#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/base/log.h"

namespace platform {
namespace {

bool g_open = false;

class SdlDevice : public AudioDevice {
public:
    SdlDevice() { serial_.assign(static_cast<size_t>(Mix_AllocateChannels(kChannels)), 0); }
    ~SdlDevice() override {
        // Halting comes first because playing channels still use the chunks, and the chunks are
        // freed before the mixer closes.
        Mix_HaltChannel(-1);
        for (auto& [path, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_open = false;
    }
    const char* name() const override { return "sdl"; }

    Voice Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override {
        if (!clip) return 0;
        Mix_Chunk* chunk = Chunk(*clip);
        if (!chunk) return 0;
        // Channel -1 picks the first free one; the loop count -1 repeats for ever and 0 plays
        // once.
        int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0) {
            // Every channel busy: add more (sounds are never refused).
            int n = Mix_AllocateChannels(static_cast<int>(serial_.size()) * 2);
            // The list must grow with the mixer's channels, or the serial lookup below would index
            // past its end.
            serial_.resize(static_cast<size_t>(n), 0);
            ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (ch < 0) {
            Log::Warning(std::string("audio: cannot play ") + clip->name() + ": " + Mix_GetError());
            return 0;
        }
        Mix_Volume(ch, Level(volume));
        // A new serial makes the channel's earlier voices stale. Storing ch + 1 keeps a voice from
        // ever being 0: the first sound on channel 0 gives (1 << 32) | 1.
        std::uint32_t s = ++serial_[static_cast<size_t>(ch)];
        return (static_cast<Voice>(ch + 1) << 32) | s;
    }
    void Stop(Voice v) override {
        int ch = Channel(v);
        if (ch >= 0) Mix_HaltChannel(ch);
    }
    bool IsPlaying(Voice v) const override {
        int ch = Channel(v);
        return ch >= 0 && Mix_Playing(ch) != 0;
    }
    void SetVolume(Voice v, float volume) override {
        int ch = Channel(v);
        if (ch >= 0) Mix_Volume(ch, Level(volume));
    }
    void StopAll() override { Mix_HaltChannel(-1); }
    int PlayingCount() const override { return Mix_Playing(-1); }

private:
    static constexpr int kChannels = 16;
    // With SDL_mixer's maximum of 128, a volume of 0.5 becomes 64.
    static int Level(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }
    // The channel of a voice that still owns it, else -1.
    int Channel(Voice v) const {
        if (v == 0) return -1;
        long long ch = static_cast<long long>(v >> 32) - 1;
        std::uint32_t s = static_cast<std::uint32_t>(v & 0xffffffffu);
        if (ch < 0 || ch >= static_cast<long long>(serial_.size()) || serial_[static_cast<size_t>(ch)] != s) return -1;
        return static_cast<int>(ch);
    }
    Mix_Chunk* Chunk(const AudioClip& clip) {
        auto it = chunks_.find(clip.path());
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* c = Mix_LoadWAV(clip.path().c_str());
        if (!c) Log::Error("audio: cannot load " + clip.path() + ": " + Mix_GetError());
        chunks_[clip.path()] = c;  // a failed load is not retried every time
        return c;
    }
    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<std::uint32_t> serial_;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice(std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<AudioDevice> {
        if (error) *error = why;
        return nullptr;
    };
    if (g_open) return fail("an SDL audio device is already open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("SDL audio: ") + SDL_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::string why = std::string("SDL_mixer: ") + Mix_GetError();
        // Undoes the subsystem start, since no device exists yet whose destructor would do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    g_open = true;
    return std::make_unique<SdlDevice>();
}

}  // namespace platform
