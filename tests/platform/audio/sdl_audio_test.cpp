// The SDL_mixer device, where one opens (SDL_AUDIODRIVER=dummy on CI);
// skipped otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/audio/audio_clip.h"
#include "platform/audio/sdl_audio_device.h"
#include "wav_writer.h"
#include "tests/support/skip.h"

using namespace platform;

namespace {

template <typename F>
bool WaitFor(F cond) {
    for (int i = 0; i < 300; ++i) {  // up to 3 s of wall time
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

TEST(SdlAudioDevice, PlaysStopsAndEndsOneShots) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // keeps a driver chosen by the caller
    std::string why;
    auto dev = OpenSdlAudioDevice(&why);
    if (!dev) MEWLARK_SKIP_OR_FAIL("no audio device: " << why);
    EXPECT_FALSE(OpenSdlAudioDevice(&why));  // one at a time

    auto path = std::filesystem::temp_directory_path() / ("mewlark_sdl_" + std::to_string(::getpid()) + ".wav");
    std::ofstream(path, std::ios::binary) << mewlark_test::Wav{.rate = 44100, .frames = 4410}.Bytes();  // 0.1 s
    auto clip = AudioClip::LoadFile(path.string());
    ASSERT_TRUE(clip);

    AudioDevice::Voice once = dev->Play(clip, false, 0.5f);
    ASSERT_NE(once, 0u);
    AudioDevice::Voice looped = dev->Play(clip, true, 1.f);
    ASSERT_NE(looped, 0u);
    EXPECT_TRUE(dev->IsPlaying(looped));
    EXPECT_TRUE(WaitFor([&] { return !dev->IsPlaying(once); }));
    EXPECT_TRUE(dev->IsPlaying(looped));
    dev->Stop(looped);
    EXPECT_FALSE(dev->IsPlaying(looped));
    EXPECT_FALSE(dev->IsPlaying(0));

    // More sounds than channels: the device grows, none is refused.
    for (int i = 0; i < 40; ++i) EXPECT_NE(dev->Play(clip, true, 0.1f), 0u);
    EXPECT_EQ(dev->PlayingCount(), 40);
    dev->StopAll();
    EXPECT_EQ(dev->PlayingCount(), 0);
    dev.reset();
    std::filesystem::remove(path);
}

}  // namespace
