/*
 * Counts a new record up on its panel and holds the close button back until the count is done.
 * Open starts the tween, and Close hides the panel and passes control on through the stored
 * callback.
 */
#include "runui/new_record_ui.h"

#include "platform/base/strings.h"
#include "platform/tween/tween.h"

namespace Mewlark {
using platform::Tween;

void NewRecordUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(scoreText);
    m.Remap(closeBtn);
}

void NewRecordUI::Open(int score, std::function<void()> callback) {
    gameObject()->SetActive(true);
    if (closeBtn) closeBtn->SetActive(false);
    closeCallback = std::move(callback);
    if (scoreText) scoreText->SetText("");
    // Works with SetTarget(this) below: a count left from an earlier Open is found by its target
    // and stopped, so two never write the same text.
    Tween::Kill(static_cast<const platform::Object*>(this));
    platform::Weak<NewRecordUI> self(this);
    Tween::Count(0, score, kCountSeconds,
                 [self](int v) {
                     if (NewRecordUI* u = self.get())
                         if (u->scoreText) u->scoreText->SetText(platform::FormatN0(v) + "m");
                 })
        .SetTarget(this)
        .OnComplete([self] {
            if (NewRecordUI* u = self.get())
                if (u->closeBtn) u->closeBtn->SetActive(true);
        });
}

void NewRecordUI::Close() {
    gameObject()->SetActive(false);
    // Emptied before the call, so a second Close runs nothing and the callback may open the panel
    // again with a new one.
    std::function<void()> cb = std::move(closeCallback);
    closeCallback = nullptr;
    if (cb) cb();
}

}  // namespace Mewlark
