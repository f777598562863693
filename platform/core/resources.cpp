/*
 * Finds and reads text files under the resource folder, and builds registered object templates on
 * demand. Load runs a template's builder once and hands out the same object while the weak
 * reference still yields it.
 */
#include "platform/core/resources.h"

#include <filesystem>
#include <map>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"

namespace platform {
namespace {
struct TemplateEntry {
    std::function<void(GameObject*)> builder;
    Weak<GameObject> built;
};
std::map<std::string, TemplateEntry>& Templates() {
    static std::map<std::string, TemplateEntry> t;
    return t;
}
constexpr int kTemplateScene = -2;
}  // namespace

// Refuses a path with ".." anywhere in it, even inside a name such as "a..b".
std::string Resources::ResolveText(const std::string& path) {
    if (path.find("..") != std::string::npos) return {};
    std::string base = ResourceDir() + "/" + path;
    // The first match wins, so a .txt file hides a .json file of the same name.
    for (const char* ext : {".txt", ".json", ".bytes", ""}) {
        std::string p = base + ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return {};
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    std::string p = ResolveText(path);
    if (p.empty()) return std::nullopt;
    bool ok = false;
    std::string text = ReadTextFile(p, &ok);
    if (!ok) return std::nullopt;
    return text;
}

void Resources::RegisterTemplate(const std::string& name, std::function<void(GameObject*)> builder) {
    // Registering a name again also forgets the earlier copy, so the next Load runs the new
    // builder.
    Templates()[name] = TemplateEntry{std::move(builder), {}};
}
bool Resources::HasTemplate(const std::string& name) { return Templates().count(name) > 0; }

GameObject* Resources::Load(const std::string& name) {
    auto it = Templates().find(name);
    if (it == Templates().end()) return nullptr;
    if (GameObject* g = it->second.built.get()) return g;
    Engine& e = Engine::Get();
    e.PushCreateContext(kTemplateScene, true, true);
    // Without a slash, rfind gives npos and adding 1 wraps to 0, which keeps the whole name;
    // "Popup/AskPopup" becomes "AskPopup".
    std::string leaf = name.substr(name.rfind('/') + 1);
    GameObject* root = GameObject::Create(leaf);
    it->second.builder(root);
    e.PopCreateContext();
    it->second.built = Weak<GameObject>(root);
    return root;
}

void Resources::ClearTemplates() {
    for (auto& [n, t] : Templates()) {
        if (GameObject* g = t.built.get()) Engine::Get().DestroyNow(g);
        t.built = Weak<GameObject>();
    }
}

}  // namespace platform
