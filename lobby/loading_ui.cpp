/*
 * Owns the cover's lifetime, its fades and the handover to a newly loaded scene. GetInstance
 * builds the cover and keeps it in a weak static handle, TurnTo fades it either way, and
 * CoverAndEnter combines a fade-in with an asynchronous load. The scene entered that way is
 * expected to call RevealIfShown, as the cover stays up until then.
 */
#include "lobby/loading_ui.h"

#include "platform/base/log.h"
#include "platform/core/resources.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_tween.h"

namespace Mewlark {

using platform::Tween;
namespace ui = platform::ui;

LoadingUI* LoadingUI::GetInstance() {
    if (LoadingUI* l = instance.get()) return l;
    platform::GameObject* tpl = platform::Resources::Load(kTemplate);
    if (!tpl) {
        platform::Log::Error("LoadingUI: no loading cover template at \"LoadingUI\"");
        return nullptr;
    }
    platform::GameObject* go = platform::Instantiate(tpl, nullptr);
    if (!go) return nullptr;
    platform::DontDestroyOnLoad(go);
    LoadingUI* l = go->GetComponent<LoadingUI>();
    if (!l) {
        platform::Log::Error("LoadingUI: the template has no LoadingUI component");
        platform::Destroy(go);
        return nullptr;
    }
    // Stored only after the component is found, so a failed attempt leaves the handle empty and
    // the next call tries again.
    instance = platform::Weak<LoadingUI>(l);
    return l;
}

void LoadingUI::TurnTo(bool to, std::function<void()> onEnd) {
    for (const platform::Object* o : {static_cast<const platform::Object*>(cg), static_cast<const platform::Object*>(sg),
                                      static_cast<const platform::Object*>(tmp)})
        if (o) Tween::Kill(o);
    float start = to ? 0.f : 1.f, end = to ? 1.f : 0.f;
    if (cg) cg->alpha = start;
    if (sg) sg->SetAlpha(start);
    if (tmp) tmp->SetAlpha(start);
    // Active only after the start values are set, so the cover does not appear at an old opacity.
    gameObject()->SetActive(true);
    platform::Weak<LoadingUI> self(this);
    // In real time: the cover also comes up over a paused run (time scale 0)
    // and keeps its pace under a slowed one.
    if (to) {
        if (cg) ui::Fade(cg, end, 0.33f).SetUpdate(true);
        if (sg)
            ui::Fade(sg, end, 0.2f).SetDelay(0.1f).SetUpdate(true).OnComplete([onEnd] {
                if (onEnd) onEnd();
            });
        else if (onEnd)
            Tween::DelayedCall(0.3f, onEnd).SetUpdate(true);
        if (tmp) ui::Fade(tmp, end, 0.33f).SetUpdate(true);
    } else {
        // onEnd runs first and may destroy the cover, so the weak handle is checked after it.
        auto finish = [self, onEnd] {
            if (onEnd) onEnd();
            if (LoadingUI* l = self.get()) l->gameObject()->SetActive(false);
        };
        if (cg)
            ui::Fade(cg, end, 0.33f).SetDelay(0.1f).SetUpdate(true).OnComplete(finish);
        else
            Tween::DelayedCall(0.43f, finish).SetUpdate(true);
        if (sg) ui::Fade(sg, end, 0.2f).SetUpdate(true);
        if (tmp) ui::Fade(tmp, end, 0.33f).SetDelay(0.1f).SetUpdate(true);
    }
}

bool LoadingUI::RevealIfShown() {
    LoadingUI* l = instance.get();
    // An inactive cover has already finished its fade-out or was never shown, and fading it again
    // would flash it at full opacity.
    if (!l || !l->gameObject()->activeSelf()) return false;
    l->TurnTo(false);
    return true;
}

// op is a reference that is read again after each wait, so its owner must outlive the routine.
platform::Routine LoadingUI::CoverAndEnter(std::shared_ptr<platform::AsyncOperation>& op, int index) {
    // Shared with the cover's callback, which may come after this routine stops.
    auto coverUp = std::make_shared<bool>(false);
    auto up = [coverUp] { *coverUp = true; };
    if (LoadingUI* cover = GetInstance()) cover->TurnTo(true, up);
    else up();
    // A caller may have started the load early with activation held back; then that load is used
    // and no second one begins.
    if (!op) {
        op = platform::SceneManager::LoadSceneAsync(index);
        op->allowSceneActivation = false;
    }
    while (!(op->progress() >= 0.9f && *coverUp)) co_await platform::NextFrame();
    op->allowSceneActivation = true;
}

void LoadingUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(cg);
    m.Remap(sg);
    m.Remap(tmp);
}

}  // namespace Mewlark
