#pragma once
// LoadingUI: the full-screen loading cover every scene change uses. One per
// process, made from the "LoadingUI" template on first use; it survives scene
// changes.
//
// TurnTo(true, onEnd) fades the cover in: the group over 0.33 s, the animated
// graphic over 0.2 s after 0.1 s (onEnd when it is up), the text over 0.33 s.
// TurnTo(false, onEnd) fades it out: the group over 0.33 s after 0.1 s (then
// onEnd, then the cover hides), the graphic over 0.2 s, the text over 0.33 s
// after 0.1 s. A new TurnTo stops the fades of the previous one. The fades
// run in real time, whatever the time scale.
#include <functional>
#include <memory>

#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace Mewlark {

class LoadingUI : public platform::Component {
public:
    LoadingUI() = default;
    LoadingUI(const LoadingUI&) = default;

    static constexpr const char* kTemplate = "LoadingUI";
    static inline platform::Weak<LoadingUI> instance;

    platform::ui::CanvasGroup* cg = nullptr;
    platform::ui::Graphic* sg = nullptr;
    platform::ui::Text* tmp = nullptr;

    // Null (with an error in the log) if the template is missing.
    static LoadingUI* GetInstance();
    void TurnTo(bool to, std::function<void()> onEnd = {});
    // A scene that opens under the cover (back from a run) fades it out;
    // false when no cover is up.
    static bool RevealIfShown();
    // Fades the cover in (no cover: at once) while scene `index` loads into
    // `op` (started here unless it already is), and lets the scene switch in
    // once both are done. Run it on the object that owns `op`.
    static platform::Routine CoverAndEnter(std::shared_ptr<platform::AsyncOperation>& op, int index);

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
