#pragma once
// AskPopup: the one message dialog of the game: a text with either a single
// OK button (with an optional callback) or yes/no buttons.
//
// callback1 runs when the popup closes without yes (the "no" or "OK"
// callback, and the back key, which closes the top popup); callback2 runs on
// yes. Each runs at most once, and "no" never after "yes".
#include <functional>
#include <string>

#include "lobby/popup_base.h"
#include "platform/ui/text.h"

namespace Mewlark {

class AskPopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(AskPopup)

    AskPopup() = default;
    AskPopup(const AskPopup&) = default;

    platform::ui::Text* text = nullptr;
    platform::GameObject* yesNoObj = nullptr;
    platform::GameObject* okObj = nullptr;
    std::function<void()> callback1;  // no / OK
    std::function<void()> callback2;  // yes

    void InitText(const std::string& desc);
    // Yes/no form.
    void Init(const std::string& desc, std::function<void()> yesCallback, std::function<void()> noCallback);
    // Single-button form.
    void Init(const std::string& desc, std::function<void()> callback);

    void OnYesClicked();
    void Close() override;

    // Opens the popup through the manager and fills it; null (and nothing
    // shown) if the popup cannot be opened.
    static AskPopup* ShowMessage(const std::string& desc, std::function<void()> callback = {});
    static AskPopup* ShowQuestion(const std::string& desc, std::function<void()> yesCallback,
                                  std::function<void()> noCallback = {});

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
