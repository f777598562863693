#pragma once
// TermsPopup: the agreements asked for at start while a required one is
// missing: the terms of service and the privacy policy (required), the
// advertising and night-time advertising messages (optional). "Start" stores
// the four choices once both required ones are on; "agree to all" switches
// every toggle on and stores them. The popup then closes half a second later
// and the popup queue goes on. The back key does not close it.
#include "lobby/popup_base.h"
#include "platform/ui/toggle.h"

namespace Mewlark {

class TermsPopup : public BasePopupSequence {
public:
    MEWLARK_POPUP_CLASS(TermsPopup)

    TermsPopup() = default;
    TermsPopup(const TermsPopup&) = default;

    static constexpr float kCloseDelay = 0.5f;
    static constexpr const char* kRequired = "필수 항목 동의가 필요합니다.";

    platform::ui::Toggle* termsService = nullptr;  // required
    platform::ui::Toggle* termsPrivacy = nullptr;  // required
    platform::ui::Toggle* termsAD = nullptr;
    platform::ui::Toggle* termsNightAD = nullptr;

    // Opens the agreement page: 0 terms of service, 1 privacy policy.
    void OnClickTerms(int index);
    bool CheckRequirmentTerms() const;
    void OnClickStart();
    void OnClickAllAgreement();
    void SaveTerms();
    void GoClose();
    // The back key: the terms must be answered.
    void Close() override {}

    void RemapReferences(const platform::Remapper& m) override;

private:
    bool saving_ = false;
};

}  // namespace Mewlark
