#pragma once
// Resource loading by path. Texts come from the shipped data folder:
// "Data/SkillData" reads data/Data/SkillData.txt (also .json, .bytes or the
// bare name). Templates are registered by name ("Popup/AskPopup") with a
// builder; the first Load builds the template once (it stays dormant and
// hidden) and later loads return the same object for Instantiate.
#include <functional>
#include <optional>
#include <string>

namespace platform {

class GameObject;

class Resources {
public:
    static std::optional<std::string> LoadText(const std::string& path);
    // The file path that LoadText would read, or "" if none exists.
    static std::string ResolveText(const std::string& path);

    static void RegisterTemplate(const std::string& name, std::function<void(GameObject* root)> builder);
    static bool HasTemplate(const std::string& name);
    // The template object (built on first use), or null if none is registered.
    static GameObject* Load(const std::string& name);
    static void ClearTemplates();  // the built copies; registrations stay
};

}  // namespace platform
