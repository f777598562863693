/*
 * Hands the run its services: Get returns the installed implementation, or a static in-memory one
 * that keeps its values between calls while none is installed.
 */
#include "run/run_services.h"

#include "platform/base/log.h"

namespace Mewlark {
namespace {
std::shared_ptr<RunServices>& Installed() {
    static std::shared_ptr<RunServices> s;
    return s;
}
MemoryRunServices& Fallback() {
    static MemoryRunServices m;
    return m;
}
}  // namespace

RunServices& RunServices::Get() {
    if (auto& s = Installed()) return *s;
    return Fallback();
}
void RunServices::Install(std::shared_ptr<RunServices> services) { Installed() = std::move(services); }

int MemoryRunServices::PreloadedUpgradeLevel(int s) {
    auto it = preloaded.find(s);
    // A skill type missing from the snapshot is logged and read as level 0.
    if (it == preloaded.end()) {
        platform::Log::Error("skill levels read before they were preloaded");
        return 0;
    }
    return it->second;
}

}  // namespace Mewlark
