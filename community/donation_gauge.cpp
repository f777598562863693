/*
 * Shows the shared donation values and refreshes them from the service, and drives the donation
 * badge check while the gauge updates. The values are static, so an answer is kept even when the
 * gauge that asked has gone; only that gauge is redrawn by it.
 */
#include "community/donation_gauge.h"

#include <cstdlib>

#include "community/cat_rescue_popup.h"
#include "community/donation_hooks.h"
#include "community/why_donate_popup.h"
#include "lobby/popup_manager.h"
#include "online/backend_server_behaviour.h"
#include "online/web_connect_manager.h"
#include "platform/base/log.h"

namespace Mewlark {
namespace {

// Parsed as the display does: leading number, 0 for text that is not one.
float ParseFloat(const std::string& s) { return std::strtof(s.c_str(), nullptr); }
long long ParseInt64(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

}  // namespace

void DonationGauge::OnEnable() { RefreshGauge(); }

void DonationGauge::RefreshGauge() {
    // The cached values are drawn first, so the gauge is not blank while the request runs or if it
    // fails.
    UpdateGaugeUI();
    platform::Weak<DonationGauge> self(this);
    WebConnectManager::GetInstance()->Cmd_Donate_Value_Get(
        [self](bool ok, std::string amount, std::string goal, std::string percent) {
            if (!ok) return;  // keep the cached values
            nowVal = amount;
            maxVal = goal;
            perVal = percent;
            if (DonationGauge* g = self.get()) g->UpdateGaugeUI();
        });
}

void DonationGauge::UpdateGaugeUI() {
    // The slider runs from 0 to 1: "42.5" becomes 0.425.
    if (gaugeSlider) gaugeSlider->SetValueWithoutNotify(ParseFloat(perVal) / 100.f);
    if (gaugePerText) gaugePerText->text = perVal + "%";
    // Integer division drops the part below a kilogram: "12999" shows as 12kg.
    if (strText)
        strText->text = std::to_string(ParseInt64(nowVal) / 1000) + "kg/" + std::to_string(ParseInt64(maxVal) / 1000) + "kg";
}

void DonationGauge::Update() {
    // Checked on each update, so the badge can appear as soon as the waiting time ends, but not
    // before the backend is ready.
    if (Quillon::BackendServerBehaviour::IsInit() && DonationHooks::reCalcDonateBadge) DonationHooks::reCalcDonateBadge();
}

void DonationGauge::OnOpenRescuePopup() {
    platform::Log::Info("--------------------OnOpenRescuePopup start");
    if (CatRescuePopup* p = PopupManager::GetInstance()->OpenPopup<CatRescuePopup>()) (void)p;
    platform::Log::Info("--------------------OnOpenRescuePopup end");
}

void DonationGauge::OnOpenInfo() { PopupManager::GetInstance()->OpenPopup(WhyDonatePopup::kClassName); }

void DonationGauge::RemapReferences(const platform::Remapper& m) {
    m.Remap(gaugeSlider);
    m.Remap(gaugePerText);
    m.Remap(strText);
}

}  // namespace Mewlark
