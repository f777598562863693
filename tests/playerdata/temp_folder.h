#pragma once
// A temporary folder removed with everything in it at the end of the test.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testsupport {

class TempFolder {
public:
    TempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "mewlark-playerdata-XXXXXX").string();
        path_ = mkdtemp(t.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace testsupport
