#pragma once
// A version number "major.minor.patch". "1.2" reads as 0.1.2 and "2" as
// 0.0.2; parts after the third are ignored; a part that is not a decimal
// integer reads 0. Versions compare numerically, part by part.
#include <string>
#include <string_view>

namespace Quillon {

class VersionParser {
public:
    VersionParser() = default;
    explicit VersionParser(std::string_view verText);

    int major = 0;
    int minor = 0;
    int patch = 0;
    std::string versionText = "0.0.0";

    // -1, 0 or 1.
    int CompareTo(const VersionParser& other) const;
    const std::string& ToString() const { return versionText; }
};

}  // namespace Quillon
