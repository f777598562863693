/*
 * Takes a typed nickname through to the server. Text events keep nickName current, and both the
 * end of editing and the OK button lead into OnClickOK, which trims, validates, checks for a
 * duplicate and creates in that order, stopping at the first failure with the popup still open.
 * Only a created name reaches Close from there.
 */
#include "lobby/nick_name_popup.h"

#include "lobby/ask_popup.h"
#include "lobby/nickname_rule.h"
#include "online/backend_server_behaviour.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace Mewlark {
using platform::Log;

void NickNamePopup::Open() {
    PopupBase::Open();
    Warn("");
}

void NickNamePopup::Warn(const std::string& text) {
    if (warningText) warningText->SetText(text);
}

void NickNamePopup::OnChangedNickNameValue(const std::string& text) {
    nickName = text;
    // The warning stays when the text becomes shorter again.
    if (platform::ui::Utf8Length(text) > static_cast<size_t>(kMaxLength)) Warn(kTooLong);
}

void NickNamePopup::OnEndEditNickName(const std::string& text) {
    nickName = text;
    OnClickOK();
}

bool NickNamePopup::ValidateString(const std::string& text) { return MatchesNicknameRule(text); }

void NickNamePopup::OnClickOK() {
    // A closed popup (hidden until it is destroyed) takes no more requests.
    if (!gameObject()->activeInHierarchy()) return;
    // Outer spaces are forgiven, inner ones are not: " cat " is sent as "cat", while "my cat"
    // fails the rule, as does text that is empty after trimming.
    nickName = platform::Trim(nickName);
    if (!ValidateString(nickName)) {
        Warn(kBadCharacters);
        return;
    }
    Quillon::BackendServerBehaviour* session = Quillon::BackendServerBehaviour::Instance();
    platform::Backend* backend = session ? session->backend() : nullptr;
    if (!backend) {
        Log::Warning("NickNamePopup: no server session");
        return;
    }
    platform::BackendResult check = backend->CheckNicknameDuplication(nickName);
    Log::Info("CheckNicknameDuplication : " + check.GetStatusCode());
    // Tested before IsSuccess, whose early return shows no warning.
    if (check.GetStatusCode() == "409") {
        Warn(kTaken);
        return;
    }
    if (!check.IsSuccess()) return;
    platform::BackendResult created = backend->CreateNickname(nickName);
    if (!created.IsSuccess()) {
        AskPopup::ShowMessage(kCreateFailed + created.GetStatusCode());
        return;
    }
    Close();
}

void NickNamePopup::Close() {
    PopupBase::Close();
    // Emptying the member before the call means a callback that closes the popup again finds
    // nothing to run.
    if (auto done = std::move(onCompleted)) {
        onCompleted = nullptr;
        done();
    }
}

void NickNamePopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(inputField);
    m.Remap(warningText);
}

}  // namespace Mewlark
