// Clips read from WAV headers, and sources on the silent device: what game
// code sees of playback when there is no sound card.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/core/test_harness.h"
#include "wav_writer.h"
#include "tests/support/temp_folder.h"

using namespace platform;
using mewlark_test::Wav;

namespace {

// The temporary stream is closed at the end of its statement, so the bytes are in the file before
// a clip is loaded from the path.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(AudioClip, LengthAndFormatComeFromTheHeader) {
    std::string list = "LIST";
    // The size of 5 leaves out the padding byte. A reader that skips 5 bytes instead of 6 lands on
    // the padding and misses the data chunk.
    mewlark_test::Put32(list, 5);
    list += "abcde";
    list += '\0';  // padding of an odd-sized chunk
    struct Case {
        const char* what;
        Wav wav;
        // Seconds, which is frames divided by rate: 4000 / 8000 = 0.5 and 12000 / 48000 = 0.25.
        // With the unknown data size, the bytes really present decide: 4410 bytes at 2 bytes a
        // frame are 2205 frames, and 2205 / 22050 = 0.1.
        float length;
        int channels, bits;
        bool isFloat;
    } cases[] = {
        {"16-bit mono", Wav{}, 0.5f, 1, 16, false},
        {"8-bit stereo", Wav{.channels = 2, .rate = 8000, .bits = 8, .frames = 4000}, 0.5f, 2, 8, false},
        {"float stereo", Wav{.format = 3, .channels = 2, .rate = 48000, .bits = 32, .frames = 12000}, 0.25f, 2, 32, true},
        {"extensible 24-bit", Wav{.format = 0xFFFE, .subFormat = 1, .rate = 44100, .bits = 24, .frames = 44100}, 1.f, 1, 24, false},
        {"chunk before data", Wav{.extraChunkBeforeData = list}, 0.5f, 1, 16, false},
        {"unknown data size", Wav{.frames = 2205, .unknownDataSize = true}, 0.1f, 1, 16, false},
    };
    for (const Case& c : cases) {
        std::string why;
        auto clip = AudioClip::FromWavBytes(c.wav.Bytes(), "/x/Get_Fish.wav", &why);
        ASSERT_TRUE(clip) << c.what << ": " << why;
        EXPECT_FLOAT_EQ(clip->length(), c.length) << c.what;
        EXPECT_EQ(clip->channels(), c.channels) << c.what;
        EXPECT_EQ(clip->bitsPerSample(), c.bits) << c.what;
        EXPECT_EQ(clip->isFloat(), c.isFloat) << c.what;
        EXPECT_EQ(clip->name(), "Get_Fish");
    }
}

TEST(AudioClip, FilesThatAreNotPlayableWavAreRefusedWithAReason) {
    std::string good = Wav{}.Bytes();
    std::string notRiff = good;
    notRiff[0] = 'X';
    // 12 bytes of RIFF header, 8 of the fmt chunk's id and size and 16 of its body: the cut at 36
    // falls right before "data". The cut at 24 below leaves only 4 of the 16 body bytes.
    std::string noData = good.substr(0, 12 + 8 + 16);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "too short"},
        {"not RIFF", notRiff, "not a RIFF WAVE"},
        {"no data chunk", noData, "no \"data\""},
        {"header only", good.substr(0, 12), "no \"fmt \""},
        {"cut inside fmt", good.substr(0, 24), "bad \"fmt \""},
        {"data first", Wav{.dataBeforeFmt = true}.Bytes(), "before"},
        {"ADPCM", Wav{.format = 2, .bits = 4}.Bytes(), "not PCM"},
        {"extensible ADPCM", Wav{.format = 0xFFFE, .subFormat = 2}.Bytes(), "not PCM"},
        {"no channels", Wav{.channels = 0}.Bytes(), "0 channels"},
        {"12-bit", Wav{.bits = 12}.Bytes(), "12 bits"},
        {"rate 0", Wav{.rate = 0}.Bytes(), "sample rate"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(AudioClip::FromWavBytes(c.bytes, "x.wav", &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

TEST(AudioClip, LoadsByResourcePathOnlyInsideTheResourcesFolder) {
    testsupport::TempFolder folder("mewlark-audio");
    const std::string& dir = folder.path();
    // The resource folder is process-wide, so it is put back at the end.
    std::string old = ResourceDir();
    SetResourceDir(dir);
    WriteFile(dir + "/Sound/Jumping.wav", Wav{}.Bytes());
    // Carries the RIFF and WAVE marks but no valid chunk behind them, so the file is found and
    // then refused as a clip.
    WriteFile(dir + "/Sound/Broken.wav", "RIFF....WAVEjunk");

    auto a = AudioClip::Load("Sound/Jumping");
    ASSERT_TRUE(a);
    EXPECT_EQ(AudioClip::Load("Sound/Jumping.wav"), a);  // shared
    EXPECT_FLOAT_EQ(a->length(), 0.5f);

    // Covers a missing file, an unreadable one, paths that climb out of the folder, an absolute
    // path and an empty one. Each has to fail with exactly one error in the log.
    for (const char* bad : {"Sound/Missing", "Sound/Broken", "../audio_res/Sound/Jumping", "/etc/passwd",
                            "Sound/../../x", ""}) {
        long errors = Log::Count(LogLevel::Error);
        EXPECT_FALSE(AudioClip::Load(bad)) << bad;
        EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1) << bad;
    }
    // Clips cached here came from the temporary folder, and a later test asking for the same path
    // must not get them.
    AudioClip::ClearCache();
    SetResourceDir(old);
    std::filesystem::remove_all(dir);
}

class SilentSource : public ::testing::Test {
protected:
    void SetUp() override {
        Audio::SetDevice(nullptr);
        clip = AudioClip::FromWavBytes(Wav{}.Bytes(), "half.wav", nullptr);  // 0.5 s
        ASSERT_TRUE(clip);
        src = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        src->SetClip(clip);
        h.Frame();
    }
    // Frames (of 1/60 s) for which the source reported playing, up to max.
    int FramesPlaying(int max = 600) {
        int n = 0;
        // The limit ends the loop for a looped source, which would go on playing.
        while (n < max && src->isPlaying()) {
            h.Frame();
            ++n;
        }
        return n;
    }
    TestHarness h;
    std::shared_ptr<AudioClip> clip;
    AudioSource* src = nullptr;
};

TEST_F(SilentSource, OneShotPlaysForTheClipsLengthInRealTime) {
    for (float scale : {1.f, 0.2f, 0.f}) {
        Time::timeScale = scale;  // sounds are not slowed by the time scale
        src->Play();
        // 0.5 s at 60 frames a second is 30 frames, also at time scale 0.
        EXPECT_EQ(FramesPlaying(), 30) << scale;
        EXPECT_FALSE(src->isPlaying());
    }
    Time::timeScale = 1;
}

TEST_F(SilentSource, PlayingAgainStartsOverAndStopEndsAtOnce) {
    src->Play();
    h.Frames(20);
    src->Play();
    // A full 30 frames again, not the 10 left over from the first start.
    EXPECT_EQ(FramesPlaying(), 30);
    src->Play();
    h.Frames(5);
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(Audio::device().PlayingCount(), 0);
}

TEST_F(SilentSource, LoopedPlaysUntilStoppedDisabledOrDestroyed) {
    src->SetLoop(true);
    src->Play();
    // 600 frames are 10 s, twenty times the length of the clip.
    h.Frames(600);
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_FALSE(src->isPlaying());

    src->Play();
    src->gameObject()->SetActive(false);  // back to the pool
    EXPECT_FALSE(src->isPlaying());
    // Activating the object again does not resume the sound; a pooled speaker stays quiet until
    // the next Play.
    src->gameObject()->SetActive(true);
    EXPECT_FALSE(src->isPlaying());

    src->Play();
    EXPECT_EQ(Audio::device().PlayingCount(), 1);
    Destroy(src->gameObject());
    h.Frame();
    // The device is asked because src points to a destroyed component by now.
    EXPECT_EQ(Audio::device().PlayingCount(), 0);
}

TEST_F(SilentSource, OneShotsCountAsPlayingAndNoClipPlaysNothing) {
    auto longer = AudioClip::FromWavBytes(Wav{.frames = 22050}.Bytes(), "one.wav", nullptr);  // 1 s
    src->PlayOneShot(longer, 0.5f);
    src->Play();
    // isPlaying covers the clip and the one-shots together: the clip ends after 30 frames and the
    // 1 s one-shot after 60.
    EXPECT_EQ(FramesPlaying(), 60);  // the longer one-shot keeps it playing

    src->SetClip(nullptr);
    src->Play();
    EXPECT_FALSE(src->isPlaying());
    src->PlayOneShot(nullptr);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(SilentSource, VolumeIsClampedAndMuteKeepsPlaying) {
    src->SetVolume(1.7f);
    EXPECT_EQ(src->volume(), 1.f);
    src->SetVolume(-1);
    EXPECT_EQ(src->volume(), 0.f);
    src->SetVolume(0.4f);
    src->SetMute(true);
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    // Muting leaves the stored volume alone, so unmuting can return to 0.4.
    EXPECT_EQ(src->volume(), 0.4f);
}

TEST_F(SilentSource, CopiesCarrySettingsNotPlayback) {
    src->SetLoop(true);
    src->SetVolume(0.3f);
    src->Play();
    GameObject* copy = Instantiate(src->gameObject());
    auto* c = copy->GetComponent<AudioSource>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->clip(), clip);
    EXPECT_TRUE(c->loop());
    EXPECT_EQ(c->volume(), 0.3f);
    EXPECT_FALSE(c->isPlaying());
    EXPECT_TRUE(src->isPlaying());
}

TEST_F(SilentSource, ANewDeviceOrAnEngineResetEndsWhatPlayed) {
    src->SetLoop(true);
    src->Play();
    Audio::SetDevice(MakeSilentAudioDevice());
    // What the source started belonged to the old device, so it must not count as playing on the
    // new one; the next Play starts there.
    EXPECT_FALSE(src->isPlaying());
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    Engine::Get().Reset();
    EXPECT_EQ(Audio::device().PlayingCount(), 0);
}

}  // namespace
