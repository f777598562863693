#pragma once
// PopupManager: opens popups by class name from their templates (resources
// "Popup/<ClassName>"), under the container the current scene supplies, and
// runs the popup queue. One per process; it survives scene changes.
//
// Popups stack as children of the container in creation order, the last one
// drawn on top; CloseAnyPopup closes the top-most open one (scenes call it on
// the back key).
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "lobby/popup_base.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace Mewlark {

struct PopupQueueInfo {
    std::string type;
    std::function<bool()> openCondition;
    std::function<void(BasePopupSequence*)> initializer;
};

class PopupManager : public platform::Component {
public:
    PopupManager() = default;
    PopupManager(const PopupManager&) = default;

    static inline platform::Weak<PopupManager> instance;
    // The class name of each popup just opened.
    static inline platform::Event<const std::string&> onShowPopup;

    std::map<std::string, platform::Weak<platform::GameObject>> popupTemplateList;
    bool isInit = false;
    std::deque<PopupQueueInfo> queueOpenPopup;

    static PopupManager* GetInstance();
    static std::string TemplatePath(const std::string& className) { return "Popup/" + className; }

    // Each scene calls this when it starts; the first call starts the preloading.
    void InitPopupParent(platform::Transform* container);
    platform::Transform* popupParent() const;
    void Init();

    void LoadTemplate(const std::string& className);
    template <typename T>
    void LoadTemplate() {
        LoadTemplate(T::kClassName);
    }
    void LoadTemplateAsync(const std::string& className);
    template <typename T>
    void LoadTemplateAsync() {
        LoadTemplateAsync(T::kClassName);
    }
    bool HasTemplate(const std::string& className) const;

    PopupBase* OpenPopup(const std::string& className);
    // The popup as a T, or null if none opened or it is not a T.
    template <typename T>
    T* OpenPopup() {
        return dynamic_cast<T*>(OpenPopup(T::kClassName));
    }
    bool CloseAnyPopup();

    void EnqueueOpenPopup(const std::string& type, std::function<void(BasePopupSequence*)> initializer = {},
                          std::function<bool()> openCondition = {});
    template <typename T>
    void EnqueueOpenPopup(std::function<void(BasePopupSequence*)> initializer = {},
                          std::function<bool()> openCondition = {}) {
        EnqueueOpenPopup(T::kClassName, std::move(initializer), std::move(openCondition));
    }
    void StartQueuePopup();

    void Awake() override;
    void OnDestroy() override;

private:
    platform::Routine LoadTemplateRoutine(std::string className);
    platform::Weak<platform::GameObject> popupParent_;
};

}  // namespace Mewlark
