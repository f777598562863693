/*
 * Turns a class name into a live popup: the name gives a resource path, the loaded template is
 * cached by weak reference, and a copy is instantiated under the scene's container and opened. A
 * scene hands over its container through InitPopupParent, and the first such call also starts the
 * preloading. Queued popups form a chain: StartQueuePopup opens one, and closing it calls
 * StartQueuePopup again.
 */
#include "lobby/popup_manager.h"

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/resources.h"

namespace Mewlark {

using platform::GameObject;
using platform::Log;

// Creates the manager on first use, and again if the weak instance has gone null because the
// earlier one was destroyed.
PopupManager* PopupManager::GetInstance() {
    if (PopupManager* m = instance.get()) return m;
    GameObject* go = GameObject::Create("PopupManager");
    platform::DontDestroyOnLoad(go);
    PopupManager* m = go->AddComponent<PopupManager>();
    instance = platform::Weak<PopupManager>(m);
    return m;
}

// A second manager removes its own object, so the registered one keeps its template cache and
// queue.
void PopupManager::Awake() {
    PopupManager* cur = instance.get();
    if (cur && cur != this) {
        platform::Destroy(gameObject());
        return;
    }
    instance = platform::Weak<PopupManager>(this);
}

void PopupManager::OnDestroy() {
    // A duplicate removed by Awake also gets here; the check stops it from unregistering the live
    // manager.
    if (instance.get() == this) instance = platform::Weak<PopupManager>();
}

void PopupManager::InitPopupParent(platform::Transform* container) {
    if (!isInit) Init();
    // Held weakly because the container belongs to a scene: once it is destroyed, popupParent()
    // gives null instead of a dangling pointer.
    popupParent_ = platform::Weak<GameObject>(container ? container->gameObject() : nullptr);
}

platform::Transform* PopupManager::popupParent() const {
    GameObject* g = popupParent_.get();
    return g ? g->transform() : nullptr;
}

void PopupManager::Init() {
    for (const char* name : {"AskPopup", "OptionPopup", "UpgradePopup", "CatRescuePopup", "NickNamePopup",
                             "FederationPopup", "RankingPopup", "MissionPopup"})
        LoadTemplateAsync(name);
    isInit = true;
}

bool PopupManager::HasTemplate(const std::string& className) const {
    auto it = popupTemplateList.find(className);
    // An entry whose template has been destroyed counts as missing, so the next request loads it
    // again.
    return it != popupTemplateList.end() && it->second.get();
}

void PopupManager::LoadTemplate(const std::string& className) {
    if (HasTemplate(className)) return;
    std::string path = TemplatePath(className);
    GameObject* t = platform::Resources::Load(path);
    if (!t) {
        Log::Error(platform::Format("LoadTemplate failed: no popup template at \"{0}\"", path));
        return;
    }
    popupTemplateList[className] = platform::Weak<GameObject>(t);
}

void PopupManager::LoadTemplateAsync(const std::string& className) {
    if (HasTemplate(className)) return;
    StartRoutine(LoadTemplateRoutine(className));
}

// Takes the name by value: the routine resumes after the caller's string may be gone, and a
// reference would then dangle.
platform::Routine PopupManager::LoadTemplateRoutine(std::string className) {
    // The request completes on a later frame, like a streamed resource.
    co_await platform::NextFrame();
    if (HasTemplate(className)) co_return;  // a synchronous load got there first
    std::string path = TemplatePath(className);
    GameObject* t = platform::Resources::Load(path);
    if (!t) {
        Log::Error(platform::Format("LoadTemplate failed: no popup template at \"{0}\"", path));
        co_return;
    }
    if (!HasTemplate(className)) popupTemplateList[className] = platform::Weak<GameObject>(t);
}

PopupBase* PopupManager::OpenPopup(const std::string& className) {
    Log::Info(platform::Format("OpenPopup {0} start", className));
    if (!HasTemplate(className)) LoadTemplate(className);
    // Reached without a template only when the load failed, which LoadTemplate has already logged.
    if (!HasTemplate(className)) return nullptr;
    GameObject* tpl = popupTemplateList[className].get();
    auto componentOf = [&className](GameObject* g) -> PopupBase* {
        std::vector<PopupBase*> found;
        g->GetComponents(found);
        for (PopupBase* p : found)
            if (className == p->ClassName()) return p;
        return nullptr;
    };
    // Checked on the template before anything is created; the copy is then expected to have the
    // same component, which is why its result is used below without a null test.
    if (!componentOf(tpl)) {
        Log::Error(platform::Format("OpenPopup {0}: the template has no {0} component", className));
        return nullptr;
    }
    platform::Transform* parent = popupParent();
    if (!parent) Log::Warning(platform::Format("OpenPopup {0}: no popup parent in this scene", className));
    GameObject* go = platform::Instantiate(tpl, parent);
    if (!go) return nullptr;
    PopupBase* popup = componentOf(go);
    popup->Open();
    Log::Info(platform::Format("OpenPopup {0} end", className));
    // Raised after Open() has run, so listeners find the popup already showing.
    onShowPopup.Invoke(className);
    return popup;
}

bool PopupManager::CloseAnyPopup() {
    platform::Transform* parent = popupParent();
    if (!parent) return false;
    const auto& ch = parent->children();
    // Goes from the last child, drawn on top, down to the first. Inactive children include popups
    // already closed but waiting for their delayed destruction; skipping them lets the next call
    // reach the popup below. A popup whose Close() does nothing still counts as handled, so those
    // under it stay open.
    for (int i = static_cast<int>(ch.size()) - 1; i >= 0; --i) {
        GameObject* g = ch[static_cast<size_t>(i)]->gameObject();
        if (!g->activeSelf()) continue;
        if (PopupBase* p = g->GetComponent<PopupBase>()) {
            p->Close();
            return true;
        }
    }
    return false;
}

void PopupManager::EnqueueOpenPopup(const std::string& type, std::function<void(BasePopupSequence*)> initializer,
                                    std::function<bool()> openCondition) {
    queueOpenPopup.push_back(PopupQueueInfo{type, std::move(openCondition), std::move(initializer)});
}

// Opens the first queued popup whose condition holds. With A (condition false), B and C queued, A
// is dropped, B opens and C waits until B closes. The entry leaves the queue before its popup
// opens, so the next call starts with the following one.
void PopupManager::StartQueuePopup() {
    while (!queueOpenPopup.empty()) {
        PopupQueueInfo info = std::move(queueOpenPopup.front());
        queueOpenPopup.pop_front();
        if (info.openCondition && !info.openCondition()) continue;  // dropped, not retried
        PopupBase* p = OpenPopup(info.type);
        if (auto* seq = dynamic_cast<BasePopupSequence*>(p)) {
            // The callback lives in the popup, which can outlast the manager, hence the weak
            // reference.
            seq->next = [w = platform::Weak<PopupManager>(this)] {
                if (PopupManager* m = w.get()) m->StartQueuePopup();
            };
            // Runs after OpenPopup has called Open(), so an initializer works on a popup that is
            // already active.
            if (info.initializer) info.initializer(seq);
        }
        return;
    }
}

}  // namespace Mewlark
