/*
 * Finds the key for a setting in three steps: the configured value, then the text kept in the data
 * folder, then a newly drawn one that is written there. A key from the file or the generator also
 * goes into Config, where the first step looks on later calls. An empty result means failure, so
 * callers must test for it.
 */
#include "platform/crypto/deployment_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/crypto/crypto.h"

namespace platform::crypto {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Byte 247 gives 247 % 62 = 61, the last letter '9'; byte 248 would start a fifth, incomplete
// round at 'A', so it is skipped.
std::string RandomKeyText(std::size_t length) {
    std::string out;
    out.reserve(length);
    // 62 letters: bytes of 248 and above are drawn again, so each is equally likely.
    while (out.size() < length) {
        for (unsigned char b : RandomBytes(length)) {
            if (b >= 248 || out.size() == length) continue;
            out += kAlphabet[b % kAlphabet.size()];
        }
    }
    return out;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Creates the file with the key, readable by its owner only; false when it
// exists already (another process made it first) or cannot be written.
bool CreateKeyFile(const std::string& path, const std::string& key, bool& existed) {
    existed = false;
    // O_EXCL makes the call fail when the file exists, so a key another process already uses is
    // not overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        existed = errno == EEXIST;
        return false;
    }
    bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    // The call stands before "&& ok" so that it runs even after a failed write; the same order
    // below makes sure the descriptor is closed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // A partly written file would be taken for the whole key at the next start.
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}  // namespace

std::string DeploymentKeyPath(const std::string& setting) { return DataDir() + "/keys/" + setting; }

std::string DeploymentKey(const std::string& setting, std::size_t length) {
    if (std::string configured = Config::Get(setting); !configured.empty()) return configured;
    std::string folder = DataDir() + "/keys";
    if (!MakeDirs(folder)) {
        Log::Error("settings: " + setting + " is not set and the folder " + folder + " cannot be made");
        return "";
    }
    ::chmod(folder.c_str(), 0700);
    std::string path = DeploymentKeyPath(setting);
    // The second pass reads the key of a process that created the file between our read and our
    // create.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ok = false;
        std::string kept = Trimmed(ReadTextFile(path, &ok));
        if (ok && !kept.empty()) {
            Config::Set(setting, kept);
            return kept;
        }
        std::string key = RandomKeyText(length);
        bool existed = false;
        if (CreateKeyFile(path, key, existed)) {
            Log::Info("settings: " + setting + " is not set; a key was generated into " + path);
            Config::Set(setting, key);
            return key;
        }
        if (!existed) break;
        if (ok) ::unlink(path.c_str());  // an empty leftover: made again
    }
    Log::Error("settings: " + setting + " is not set and no key could be kept in " + path);
    return "";
}

}  // namespace platform::crypto
