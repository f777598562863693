/*
 * Reads just enough of a WAV file to describe it: format, rate, channels and length, never the
 * samples. The load functions all end in FromStream, which walks the chunks with ParseWav, lets
 * Check reject what is out of range, and only then fills a clip, so a clip made here has passed
 * both. Load adds the path rules and a process-wide cache in front of LoadFile. Failures come back
 * as null with a reason, which the file-loading paths write to the log.
 */
#include "platform/audio/audio_clip.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <sstream>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace platform {
namespace {

// Builds the value byte by byte, lowest first, so it depends on neither the host's byte order nor
// alignment: 44 AC 00 00 (hex) gives 0xAC44, which is 44100.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

struct Header {
    std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    std::uint64_t dataBytes = 0;
};

// Walks the RIFF chunks up to "data", reading "fmt " on the way. size is the
// number of bytes the stream holds.
bool ParseWav(std::istream& in, std::uint64_t size, Header& h, std::string& error) {
    unsigned char riff[12];
    if (size < 12 || !in.read(reinterpret_cast<char*>(riff), 12)) {
        error = "too short for a WAV file";
        return false;
    }
    if (std::string(reinterpret_cast<char*>(riff), 4) != "RIFF" ||
        std::string(reinterpret_cast<char*>(riff + 8), 4) != "WAVE") {
        error = "not a RIFF WAVE file";
        return false;
    }
    std::uint64_t at = 12;
    bool haveFmt = false;
    // Chunk lengths are 32-bit but the position is 64-bit, so adding even the largest length
    // cannot wrap round and send the walk backwards.
    while (at + 8 <= size) {
        unsigned char ch[8];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(ch), 8)) break;
        std::string id(reinterpret_cast<char*>(ch), 4);
        std::uint64_t len = U32(ch + 4);
        std::uint64_t body = at + 8;
        if (id == "fmt ") {
            if (len < 16 || body + len > size) {
                error = "bad \"fmt \" chunk";
                return false;
            }
            unsigned char f[40] = {};
            // Reads at most 40 bytes, which reaches past the sub-format field used below; a longer
            // chunk is accepted and its rest skipped by the next seek.
            std::uint64_t n = std::min<std::uint64_t>(len, sizeof f);
            if (!in.read(reinterpret_cast<char*>(f), static_cast<std::streamsize>(n))) {
                error = "bad \"fmt \" chunk";
                return false;
            }
            h.format = U16(f);
            h.channels = U16(f + 2);
            h.rate = U32(f + 4);
            h.blockAlign = U16(f + 12);
            h.bits = U16(f + 14);
            if (h.format == kExtensible) {
                if (len < 40) {
                    error = "bad extensible \"fmt \" chunk";
                    return false;
                }
                h.format = U16(f + 24);  // first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt) {
                error = "\"data\" before \"fmt \"";
                return false;
            }
            // A writer that could not seek back leaves the size unknown
            // (0 or 0xFFFFFFFF): take what the file holds.
            std::uint64_t left = size - body;
            if (len > left) len = left;
            h.dataBytes = len;
            return true;
        }
        // A 5-byte chunk at 36 has its body at 44, and the next header is looked for at 44 + 5 + 1
        // = 50.
        at = body + len + (len & 1);  // chunks are padded to even sizes
    }
    error = haveFmt ? "no \"data\" chunk" : "no \"fmt \" chunk";
    return false;
}

// Passing means at least one channel, a rate of 1000 or more and a block of at least one byte, so
// FromStream can divide by the rate and the block size. Two channels of 16 bits need a block size
// of 2 * (16 / 8) = 4.
bool Check(const Header& h, std::string& error) {
    if (h.format != kPcm && h.format != kFloat) {
        error = Format("sample format {0} is not PCM or float", h.format);
        return false;
    }
    if (h.channels < 1 || h.channels > 8) {
        error = Format("{0} channels", h.channels);
        return false;
    }
    if (h.rate < 1000 || h.rate > 384000) {
        error = Format("sample rate {0}", h.rate);
        return false;
    }
    bool bitsOk = h.format == kPcm ? (h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32)
                                   : (h.bits == 32 || h.bits == 64);
    if (!bitsOk) {
        error = Format("{0} bits per sample", h.bits);
        return false;
    }
    if (h.blockAlign != h.channels * (h.bits / 8)) {
        error = Format("block size {0} does not match {1} channels of {2} bits", h.blockAlign, h.channels, h.bits);
        return false;
    }
    return true;
}

std::map<std::string, std::shared_ptr<AudioClip>>& Cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>> c;
    return c;
}

// Only a whole part equal to ".." is refused, so "a..b" passes. Backslashes are refused anywhere
// because some platforms read them as separators, and a NUL because it would cut the path short in
// C file calls.
bool SafeRelative(const std::string& p) {
    if (p.empty() || p[0] == '/' || p[0] == '\\') return false;
    for (const std::string& part : Split(p, '/'))
        if (part == ".." || part.find('\\') != std::string::npos) return false;
    return p.find('\0') == std::string::npos;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromStream(std::istream& in, unsigned long long size, const std::string& path,
                                                 std::string* error) {
    Header h;
    std::string why;
    if (!ParseWav(in, size, h, why) || !Check(h, why)) {
        if (error) *error = why;
        return nullptr;
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->path_ = path;
    clip->name_ = std::filesystem::path(path).stem().string();
    clip->frequency_ = static_cast<int>(h.rate);
    clip->channels_ = h.channels;
    clip->bits_ = h.bits;
    clip->float_ = h.format == kFloat;
    // Whole frames only: 10 data bytes with a block size of 4 make 2 frames, and the last 2 bytes
    // do not count.
    clip->frames_ = static_cast<long long>(h.dataBytes / h.blockAlign);
    clip->length_ = static_cast<float>(static_cast<double>(clip->frames_) / h.rate);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(const std::string& bytes, const std::string& path,
                                                   std::string* error) {
    std::istringstream in(bytes);
    return FromStream(in, bytes.size(), path, error);
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& filePath) {
    std::error_code ec;
    auto size = std::filesystem::file_size(filePath, ec);
    std::ifstream in(filePath, std::ios::binary);
    if (ec || !in) {
        Log::Error("audio clip: cannot read " + filePath);
        return nullptr;
    }
    std::string why;
    auto clip = FromStream(in, size, filePath, &why);
    if (!clip) Log::Error("audio clip: " + filePath + ": " + why);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& resourcePath) {
    if (!SafeRelative(resourcePath)) {
        Log::Error("audio clip: refused path \"" + resourcePath + "\" (must stay inside the resources folder)");
        return nullptr;
    }
    // Both spellings must end in one name, or the cache would hold two clips for one file.
    std::string rel = EndsWith(resourcePath, ".wav") ? resourcePath : resourcePath + ".wav";
    std::string file = ResourceDir() + "/" + rel;
    auto& cache = Cache();
    if (auto it = cache.find(file); it != cache.end()) return it->second;
    auto clip = LoadFile(file);
    // Failures are not cached, so a file that appears later can still load.
    if (clip) cache[file] = clip;
    return clip;
}

// Clips still held elsewhere live on, but the next Load of the same path makes a new object.
void AudioClip::ClearCache() { Cache().clear(); }

}  // namespace platform
