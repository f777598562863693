/*
 * Makes a uniquely named directory under the system's temporary folder, builds paths inside it and
 * deletes the whole tree in the destructor.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

TempFolder::TempFolder(std::string_view prefix) {
    std::string t = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so afterwards `t` holds the folder's real name.
    if (!mkdtemp(t.data())) throw std::runtime_error("cannot make a temporary folder from " + t);
    path_ = t;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::File(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const {
    std::string p = File(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

}  // namespace testsupport
