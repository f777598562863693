/*
 * Keeps the map editor's files under one folder and writes map documents so that the version being
 * replaced survives. A save parses the text, backs up the file on disk, prunes old backups and
 * only then replaces the document, so a failed check or backup leaves it untouched. A session is
 * bracketed by BeginSession and EndSession; an autosave written in between stays on disk when the
 * second call never comes, and ReadAutosave can pick it up at the next start. Separately, a
 * listener object copies log messages to a text file while it lives.
 */
#include "maptool/map_tool_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark::MapTool {
namespace fs = std::filesystem;

MapToolFiles::MapToolFiles(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty()) folder_ = platform::DataDir() + "/maptool";
    std::error_code ec;
    fs::create_directories(folder_, ec);
}

namespace {
std::string Stem(const std::string& path) { return fs::path(path).stem().string(); }

// backups/NAME.N.json -> N, or -1 when the name is not of that form for `stem`.
long BackupNumber(const fs::path& p, const std::string& stem) {
    std::string name = p.filename().string();
    std::string prefix = stem + ".";
    // The length test demands at least one character between the prefix and the five of ".json":
    // for stem "cave", "cave.12.json" gives 12, while "cave.old.json" and "cave..json" give -1.
    if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 5, 5, ".json") != 0)
        return -1;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
    return std::stol(digits);
}
}  // namespace

// Sorts by number, not by name, so that NAME.10 comes after NAME.9; SaveDocument relies on this to
// find the newest at the back and the oldest at the front. A backup folder that does not exist
// sets `ec` and yields an empty list.
std::vector<std::string> MapToolFiles::BackupsOf(const std::string& path) const {
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    std::string stem = Stem(path);
    for (const auto& e : fs::directory_iterator(BackupFolder(), ec)) {
        long n = BackupNumber(e.path(), stem);
        if (n >= 0) found.emplace_back(n, e.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

bool MapToolFiles::SaveDocument(const std::string& path, const std::string& text, std::string* error) const {
    MapDocumentError readError;
    if (!MapListData::Load(text, &readError)) {
        if (error) *error = "the document would not read back: " + readError.ToString();
        return false;
    }
    if (path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    std::error_code ec;
    if (fs::exists(path, ec)) {
        fs::create_directories(BackupFolder(), ec);
        std::vector<std::string> old = BackupsOf(path);
        // Numbers go on from the highest one kept: with 3 to 12 on disk the new backup is 13, and
        // the loop below then removes 3 to come back to ten.
        long next = old.empty() ? 1 : BackupNumber(fs::path(old.back()), Stem(path)) + 1;
        std::string backup = platform::Format("{0}/{1}.{2}.json", BackupFolder(), Stem(path), next);
        bool ok = false;
        std::string previous = platform::ReadTextFile(path, &ok);
        if (!ok || !platform::WriteTextFileAtomic(backup, previous)) {
            if (error) *error = "the backup " + backup + " could not be written; nothing saved";
            return false;
        }
        old.push_back(backup);
        while (static_cast<int>(old.size()) > kMaxBackups) {
            fs::remove(old.front(), ec);
            old.erase(old.begin());
        }
    }
    if (!platform::WriteTextFileAtomic(path, text)) {
        if (error) *error = path + " could not be written; the file is as it was";
        return false;
    }
    AddRecent(path);
    return true;
}

std::vector<std::string> MapToolFiles::RecentFiles() const {
    std::vector<std::string> out;
    std::ifstream in(folder_ + "/recent.txt");
    std::string line;
    while (std::getline(in, line) && static_cast<int>(out.size()) < kMaxRecent)
        if (!line.empty() && std::find(out.begin(), out.end(), line) == out.end()) out.push_back(line);
    return out;
}

void MapToolFiles::AddRecent(const std::string& path) const {
    std::error_code ec;
    // The absolute, normalised form makes "a/../b.json" and "b.json" one entry. Erasing it before
    // the insert moves a known path to the front instead of listing it twice.
    std::string full = fs::absolute(path, ec).lexically_normal().string();
    std::vector<std::string> list = RecentFiles();
    list.erase(std::remove(list.begin(), list.end(), full), list.end());
    list.insert(list.begin(), full);
    if (static_cast<int>(list.size()) > kMaxRecent) list.resize(kMaxRecent);
    std::string text;
    for (auto& l : list) text += l + "\n";
    platform::WriteTextFileAtomic(folder_ + "/recent.txt", text);
}

bool MapToolFiles::BeginSession() const {
    std::string lock = folder_ + "/session.lock";
    bool crashed = false;
    bool ok = false;
    std::string pidText = platform::ReadTextFile(lock, &ok);
    if (ok) {
        // Text that is not a number gives 0 and counts as a crash. Signal 0 sends nothing and only
        // tests for the process; only ESRCH means it is gone, so one that may not be signalled
        // (EPERM) still counts as running.
        long pid = std::atol(pidText.c_str());
        // A lock whose process still runs is another editor's; one whose process is gone was left by a crash.
        crashed = pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    }
    platform::WriteTextFileAtomic(lock, std::to_string(::getpid()));
    return crashed;
}

void MapToolFiles::EndSession() const {
    std::error_code ec;
    fs::remove(folder_ + "/session.lock", ec);
    DiscardAutosave();
}

bool MapToolFiles::WriteAutosave(const std::string& text, const std::string& sourcePath) const {
    std::error_code ec;
    fs::create_directories(folder_ + "/autosave", ec);
    // The document's own path first: the autosave is only offered once its
    // document is written, and by then the path it belongs to is there too.
    return platform::WriteTextFileAtomic(folder_ + "/autosave/source.txt", sourcePath) &&
           platform::WriteTextFileAtomic(AutosaveFile(), text);
}

// `text` is overwritten even when the result is false. A missing source path is tolerated and
// comes back empty, but a document that does not parse makes the whole result false.
bool MapToolFiles::ReadAutosave(std::string* text, std::string* sourcePath) const {
    bool ok = false;
    *text = platform::ReadTextFile(AutosaveFile(), &ok);
    if (!ok) return false;
    bool srcOk = false;
    *sourcePath = platform::ReadTextFile(folder_ + "/autosave/source.txt", &srcOk);
    if (!srcOk) sourcePath->clear();
    return MapListData::Load(*text).has_value();
}

void MapToolFiles::DiscardAutosave() const {
    std::error_code ec;
    fs::remove(AutosaveFile(), ec);
    fs::remove(folder_ + "/autosave/source.txt", ec);
}

namespace {
// Shared by every DebugLogFile, so that lines from different threads do not mix even when two
// objects append to the same path.
std::mutex gDebugLogMutex;
}

DebugLogFile::DebugLogFile(const std::string& path) : path_(path) {
    std::error_code ec;
    if (path_.empty()) path_ = (fs::current_path(ec) / "DebugLog.txt").string();
    // The listener holds a copy of the path, not `this`. It opens and closes the file for each
    // message, so earlier lines are already handed to the system if the program dies.
    std::string file = path_;
    handle_ = platform::Log::AddListener([file](platform::LogLevel level, const std::string& msg) {
        std::lock_guard<std::mutex> lock(gDebugLogMutex);
        std::ofstream out(file, std::ios::app | std::ios::binary);
        out << platform::LogLevelName(level) << ": " << msg << "\n";
    });
}

DebugLogFile::~DebugLogFile() { platform::Log::RemoveListener(handle_); }

}  // namespace Mewlark::MapTool
