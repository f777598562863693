#pragma once
// NickNamePopup: the player chooses a nickname. The text is checked while
// typing (at most 20 characters), trimmed and matched against the nickname
// rule (nickname_rule.h), asked of the server (taken or free) and then
// created; onCompleted runs when the popup closes either way (created, or
// closed with the back key).
#include <functional>
#include <string>

#include "lobby/popup_base.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace Mewlark {

class NickNamePopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(NickNamePopup)

    NickNamePopup() = default;
    NickNamePopup(const NickNamePopup&) = default;

    static constexpr int kMaxLength = 20;  // characters
    static constexpr const char* kTooLong = "닉네임은 20자까지 허용됩니다.";
    static constexpr const char* kBadCharacters = "특수문자, 띄어쓰기는 닉네임에 포함 될 수 없습니다.";
    static constexpr const char* kTaken = "이미 존재하는 닉네임입니다.";
    static constexpr const char* kCreateFailed = "닉네임 생성 실패\n";

    platform::ui::InputField* inputField = nullptr;
    platform::ui::Text* warningText = nullptr;
    std::string nickName;
    std::function<void()> onCompleted;

    void Open() override;
    void OnChangedNickNameValue(const std::string& text);
    void OnEndEditNickName(const std::string& text);
    static bool ValidateString(const std::string& text);
    void OnClickOK();
    void Close() override;

    void RemapReferences(const platform::Remapper& m) override;

private:
    void Warn(const std::string& text);
};

}  // namespace Mewlark
