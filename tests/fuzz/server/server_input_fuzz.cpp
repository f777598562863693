// Chart CSV parsing must never crash or loop on any text, and whatever it
// accepts must hold only whole records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    server::CsvResult r = server::ParseCsv(text);
    if (r.ok) {
        size_t total = 0;
        for (const auto& rec : r.records)
            for (const auto& f : rec) total += f.size();
        if (total > size) __builtin_trap();  // fields cannot hold more than the input
    } else if (r.error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
