#pragma once
// CSV text (RFC 4180): fields separated by ",", records by LF or CR LF,
// fields with separators, quotes or line breaks quoted with '"' and quotes
// doubled inside. A UTF-8 byte-order mark at the start is skipped.
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct CsvResult {
    bool ok = false;
    std::vector<std::vector<std::string>> records;
    std::string error;  // with the 1-based line number
};

CsvResult ParseCsv(std::string_view text);

}  // namespace server
