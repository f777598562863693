/*
 * Collects the four agreement toggles, writes them to PlayerData and closes the popup after a
 * delay. Both OnClickStart and OnClickAllAgreement end in SaveTerms, which schedules GoClose; that
 * runs the sequence's close and with it the `next` callback.
 */
#include "lobby/terms_popup.h"

#include "lobby/agreement_popup.h"
#include "lobby/ask_popup.h"
#include "lobby/popup_manager.h"
#include "playerdata/player_data.h"

namespace Mewlark {

void TermsPopup::OnClickTerms(int index) {
    AgreementPopup* page = PopupManager::GetInstance()->OpenPopup<AgreementPopup>();
    if (!page) return;
    if (index == 0) page->SetURL(AgreementPopup::PageURL(AgreementPopup::kTermsPath));
    else if (index == 1) page->SetURL(AgreementPopup::PageURL(AgreementPopup::kPrivacyPath));
}

// A required toggle that is not set counts as not agreed, so both must exist and be on.
bool TermsPopup::CheckRequirmentTerms() const {
    return termsService && termsService->isOn() && termsPrivacy && termsPrivacy->isOn();
}

void TermsPopup::OnClickStart() {
    if (CheckRequirmentTerms()) SaveTerms();
    else AskPopup::ShowMessage(kRequired);
}

void TermsPopup::OnClickAllAgreement() {
    for (platform::ui::Toggle* t : {termsService, termsPrivacy, termsAD, termsNightAD}) {
        if (!t) continue;
        t->SetIsOn(true);
        // Locked so that the choices on screen cannot drift from the stored ones during the close
        // delay.
        t->interactable = false;
    }
    SaveTerms();
}

void TermsPopup::SaveTerms() {
    // A second press while the close is pending stores nothing new.
    if (saving_) return;
    // Not reset afterwards: a popup instance saves once.
    saving_ = true;
    auto on = [](platform::ui::Toggle* t) { return t && t->isOn(); };
    PlayerData::SetTermsService(on(termsService));
    PlayerData::SetTermsPrivacy(on(termsPrivacy));
    PlayerData::SetTermsAD(on(termsAD));
    PlayerData::SetTermsNightAD(on(termsNightAD));
    // Real time: the lobby may open it over a paused game.
    InvokeRealtime(kCloseDelay, [this] { GoClose(); });
}

// The qualified call bypasses this class's empty Close(); a plain Close() would leave the popup
// open.
void TermsPopup::GoClose() { BasePopupSequence::Close(); }

void TermsPopup::RemapReferences(const platform::Remapper& m) {
    BasePopupSequence::RemapReferences(m);
    m.Remap(termsService);
    m.Remap(termsPrivacy);
    m.Remap(termsAD);
    m.Remap(termsNightAD);
}

}  // namespace Mewlark
