/*
 * Reads dotted text into three numbers, filling from the patch end when parts are lacking, and
 * orders versions by the first part that differs.
 */
#include "online/version_parser.h"

#include <climits>

#include "platform/base/strings.h"

namespace Quillon {
namespace {
int Part(const std::string& text) {
    auto v = platform::ParseInt(text);
    // The range check comes before the cast, so a value too big for int reads 0 instead of
    // wrapping.
    if (!v || *v < INT_MIN || *v > INT_MAX) return 0;
    return static_cast<int>(*v);
}
}  // namespace

VersionParser::VersionParser(std::string_view verText) {
    std::vector<std::string> parts = platform::Split(verText, '.');
    size_t k = parts.size();
    if (k >= 3) {
        major = Part(parts[0]);
        minor = Part(parts[1]);
        patch = Part(parts[2]);
    } else if (k == 2) {
        minor = Part(parts[0]);
        patch = Part(parts[1]);
    } else if (k == 1) {
        patch = Part(parts[0]);
    }
    // Rebuilt from the numbers, not copied: "1.x.3" becomes "1.0.3".
    versionText = platform::Format("{0}.{1}.{2}", major, minor, patch);
}

int VersionParser::CompareTo(const VersionParser& o) const {
    if (major != o.major) return major < o.major ? -1 : 1;
    if (minor != o.minor) return minor < o.minor ? -1 : 1;
    if (patch != o.patch) return patch < o.patch ? -1 : 1;
    return 0;
}

}  // namespace Quillon
