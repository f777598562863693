#pragma once
// A fresh temporary folder of its own (mkdtemp), removed with everything in it
// when the object goes. Tests that run side by side never share one.
#include <string>
#include <string_view>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "mewlark-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // `name` inside the folder (not created).
    std::string File(std::string_view name) const;
    // Writes `bytes` to `name` inside the folder (making its parent folders);
    // returns the file's path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
};

}  // namespace testsupport
