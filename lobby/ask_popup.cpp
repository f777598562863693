/*
 * Fills the message dialog and makes sure its answer is delivered once. Both Init forms store
 * their callbacks, and closing the popup by whatever route ends in Close, which runs callback1 if
 * it is still set. OnYesClicked therefore disarms callback1 before it runs callback2 and closes.
 */
#include "lobby/ask_popup.h"

#include "lobby/popup_manager.h"

namespace Mewlark {

void AskPopup::InitText(const std::string& desc) {
    if (text) text->text = desc;
}

void AskPopup::Init(const std::string& desc, std::function<void()> yesCallback, std::function<void()> noCallback) {
    InitText(desc);
    if (yesNoObj) yesNoObj->SetActive(true);
    if (okObj) okObj->SetActive(false);
    callback1 = std::move(noCallback);
    callback2 = std::move(yesCallback);
}

void AskPopup::Init(const std::string& desc, std::function<void()> callback) {
    InitText(desc);
    if (yesNoObj) yesNoObj->SetActive(false);
    if (okObj) okObj->SetActive(true);
    callback1 = std::move(callback);
}

void AskPopup::OnYesClicked() {
    // Cleared first, or the Close below would run the "no" callback after a "yes".
    callback1 = nullptr;
    if (auto yes = std::move(callback2)) {
        callback2 = nullptr;
        yes();
    }
    Close();
}

void AskPopup::Close() {
    // Taken out of the member before the call, so a callback that closes this popup again finds
    // nothing left to run.
    if (auto no = std::move(callback1)) {
        callback1 = nullptr;
        no();
    }
    PopupBase::Close();
}

// If the popup cannot be opened, the callback is dropped without being run.
AskPopup* AskPopup::ShowMessage(const std::string& desc, std::function<void()> callback) {
    AskPopup* p = PopupManager::GetInstance()->OpenPopup<AskPopup>();
    if (p) p->Init(desc, std::move(callback));
    return p;
}

AskPopup* AskPopup::ShowQuestion(const std::string& desc, std::function<void()> yesCallback,
                                 std::function<void()> noCallback) {
    AskPopup* p = PopupManager::GetInstance()->OpenPopup<AskPopup>();
    if (p) p->Init(desc, std::move(yesCallback), std::move(noCallback));
    return p;
}

void AskPopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(text);
    m.Remap(yesNoObj);
    m.Remap(okObj);
}

}  // namespace Mewlark
