/*
 * Turns text into parts, numbers and display strings, and reads and writes whole text files. The
 * parsers share Trim and report bad input as an empty optional, which placeholder lookup relies on
 * to tell an index from other text. The number formatters round or widen first, then pass bare
 * digits to one grouping helper and put the sign back last. Saving follows links to the real file,
 * fills a temporary file beside it and renames that into place, so each step must succeed before
 * the next.
 */
#include "platform/base/strings.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace detail {
// Makes one pass over the pattern, so braces inside an inserted argument are not expanded again.
// "{{0}}" comes out as "{0}", because each doubled brace is consumed as a pair before any index is
// looked for.
std::string FormatImpl(std::string_view fmt, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c == '{') {
            if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
                out += '{';
                ++i;
                continue;
            }
            size_t close = fmt.find('}', i);
            // An opening brace with no partner ends the scan, and the rest of the text is kept as
            // written.
            if (close == std::string_view::npos) {
                out.append(fmt.substr(i));
                break;
            }
            std::string_view inner = fmt.substr(i + 1, close - i - 1);
            size_t colon = inner.find(':');
            // Without a colon the whole inner text is the index. With one, as in "{0:N2}", the
            // part after it is dropped, since the arguments are already text.
            std::string_view idxText = inner.substr(0, colon);
            auto idx = ParseInt(idxText);
            if (idx && *idx >= 0 && static_cast<size_t>(*idx) < args.size()) {
                out += args[static_cast<size_t>(*idx)];
            } else {
                // A placeholder that is not a valid index, such as "{name}" or "{5}" with two
                // arguments, stays visible in the output.
                out.append(fmt.substr(i, close - i + 1));
            }
            i = close;
        } else if (c == '}' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
            out += '}';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace detail

// Empty parts are kept: "a,,b" gives "a", "" and "b", a trailing separator adds an empty last
// part, and empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            break;
        }
        parts.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return parts;
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
    return std::string(text.substr(b, e - b));
}

bool StartsWith(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }
bool EndsWith(std::string_view t, std::string_view s) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return t.size() >= s.size() && t.substr(t.size() - s.size()) == s;
}

std::optional<long long> ParseInt(std::string_view text) {
    std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    size_t i = 0;
    if (t[0] == '-' || t[0] == '+') i = 1;
    if (i >= t.size()) return std::nullopt;
    // Checking each character here lets strtoll run without a look at its end pointer; "12a" and a
    // lone "-" are already rejected.
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    // strtoll clamps a value that does not fit and sets ERANGE, so errno has to be cleared before
    // the call.
    if (errno == ERANGE) return std::nullopt;
    return v;
}

std::optional<double> ParseDouble(std::string_view text) {
    std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // The end test refuses trailing text such as "1.5x", and the finite test refuses "inf" and
    // "nan", which strtod accepts.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

static std::string GroupThousands(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<size_t>(i)];
        // A comma follows a digit when a multiple of three digits remains. For "1234567" that is
        // after the 1 (six left) and after the 4 (three left).
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
}

std::string FormatN0(long long value) {
    bool neg = value < 0;
    // Negating in unsigned arithmetic also works for the lowest long long, whose magnitude does
    // not fit the signed type.
    unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string s = GroupThousands(std::to_string(mag));
    return neg ? "-" + s : s;
}

std::string FormatN2(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(value));
    std::string s(buf);
    size_t dot = s.find('.');
    std::string grouped = GroupThousands(s.substr(0, dot)) + s.substr(dot);
    // A small negative such as -0.001 rounds to "0.00" and is shown without a minus sign.
    bool neg = value < 0 && grouped != "0.00";
    return neg ? "-" + grouped : grouped;
}

// An unopenable file and an empty one both give empty text; only *ok tells them apart.
std::string ReadTextFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (ok) *ok = false;
        return {};
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ok) *ok = true;
    return text;
}

namespace {
// write may take just part of the text, so the loop goes on from the count done so far. A zero
// result counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a chain of symbolic links ends at (the path itself when it is
// not a link; the named path when a link dangles). Empty for a loop.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // Some file systems report size 0 for a link, hence the fallback of 4096.
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return path;
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target[0] != '/') {
            size_t slash = path.rfind('/');
            // A relative target is resolved from the link's own folder: "/a/b" pointing to "c"
            // becomes "/a/c".
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return "";
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

bool WriteTextFileAtomic(const std::string& path, std::string_view text) {
    std::string target = FollowLinks(path);
    if (target.empty()) return false;
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return false;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO: what it names must stay what it is.
        int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return false;
        bool ok = WriteAll(fd, text);
        return ::close(fd) == 0 && ok;
    }
    // A new file gets 0666 less the umask from the kernel; an existing
    // file's mode is copied over.
    static std::atomic<unsigned> serial{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The process id separates processes and the atomic counter separates threads. O_EXCL then
        // refuses a leftover file of the same name, and the next number is tried.
        tmp = target + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);
        // A replacement for an existing file starts as 0600, so others cannot open it before the
        // old mode is copied.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = true;
    if (exists) {
        // The owner is set before the mode, because changing the owner can clear the set-user-ID
        // and set-group-ID bits.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not allowed to give the file away: it stays ours, with the mode kept.
        }
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, text);
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // By now the new file is in place, so a folder that cannot be opened or synced does not turn
    // the result into a failure.
    int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace platform
