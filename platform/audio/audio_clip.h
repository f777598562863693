#pragma once
// A sound clip: a WAV file of the shipped data folder. Only the header is
// read here (format and length); an audio device reads the samples when it
// first plays the clip.
#include <iosfwd>
#include <memory>
#include <string>

namespace platform {

class AudioClip {
public:
    // A clip by resource path: "Sound/Jumping" reads <resources>/Sound/Jumping.wav
    // (the ".wav" may be given). Paths that leave the resources folder (an
    // absolute path, a ".." part) are refused. Loaded clips are shared: the
    // same path gives the same clip. Null, and an error in the log, if the
    // file is missing or is not a WAV file this engine plays.
    static std::shared_ptr<AudioClip> Load(const std::string& resourcePath);
    // A clip from a file path (tests, tools). Not cached.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& filePath);
    static void ClearCache();

    const std::string& name() const { return name_; }  // file name without ".wav"
    const std::string& path() const { return path_; }  // the file
    float length() const { return length_; }           // seconds
    int frequency() const { return frequency_; }       // samples per second
    int channels() const { return channels_; }
    int bitsPerSample() const { return bits_; }
    bool isFloat() const { return float_; }
    long long samples() const { return frames_; }  // per channel

    // Header parsing of a whole file's bytes; the reason on failure. Exposed
    // for tests.
    static std::shared_ptr<AudioClip> FromWavBytes(const std::string& bytes, const std::string& path,
                                                   std::string* error);

private:
    static std::shared_ptr<AudioClip> FromStream(std::istream& in, unsigned long long size, const std::string& path,
                                                 std::string* error);
    std::string name_, path_;
    float length_ = 0;
    int frequency_ = 0, channels_ = 0, bits_ = 0;
    bool float_ = false;
    long long frames_ = 0;
};

}  // namespace platform
