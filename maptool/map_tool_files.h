#pragma once
// Where the map tool keeps its files, and how it writes documents.
//
// Saving refuses a text that the game's reader would refuse, copies the file
// it replaces into the backup folder (the last 10 per document name are
// kept), then writes through platform::WriteTextFileAtomic (a temporary file
// beside the target, flushed, renamed over it), so a crash during a save
// leaves the previous file whole.
//
// The tool's folder (<data folder>/maptool) holds:
//   recent.txt            the recent-files list, newest first, one path a line
//   backups/NAME.N.json   the previous versions of saved documents
//   autosave/autosave.json, autosave/source.txt
//                         the last autosave of an open session and the file it belongs to
//   session.lock          the process id of the running editor; found at start
//                         with no such process running, it means the last session crashed
#include <string>
#include <vector>

namespace Mewlark::MapTool {

class MapToolFiles {
public:
    static constexpr int kMaxBackups = 10;
    static constexpr int kMaxRecent = 10;

    // `folder` empty: <data folder>/maptool.
    explicit MapToolFiles(std::string folder = "");

    const std::string& folder() const { return folder_; }
    std::string BackupFolder() const { return folder_ + "/backups"; }
    std::string AutosaveFile() const { return folder_ + "/autosave/autosave.json"; }

    // False, and the reason, when the text does not read as a map list, or
    // the file could not be written (the file on disk is then as it was).
    bool SaveDocument(const std::string& path, const std::string& text, std::string* error) const;
    // The backups of documents named like `path`, oldest first.
    std::vector<std::string> BackupsOf(const std::string& path) const;

    std::vector<std::string> RecentFiles() const;
    void AddRecent(const std::string& path) const;

    // The session marker: Begin writes this process's id; End removes it and the autosave.
    // Begin returns true when the previous session did not end (its process is gone).
    bool BeginSession() const;
    void EndSession() const;
    bool WriteAutosave(const std::string& text, const std::string& sourcePath) const;
    // The autosave left by a crashed session, if there is one.
    bool ReadAutosave(std::string* text, std::string* sourcePath) const;
    void DiscardAutosave() const;

private:
    std::string folder_;
};

// Appends every log message to "DebugLog.txt" in the working directory (its
// full path), for as long as it lives.
class DebugLogFile {
public:
    explicit DebugLogFile(const std::string& path = "");
    ~DebugLogFile();
    DebugLogFile(const DebugLogFile&) = delete;
    DebugLogFile& operator=(const DebugLogFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int handle_ = 0;
};

}  // namespace Mewlark::MapTool
