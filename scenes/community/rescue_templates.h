#pragma once
// Templates of the cat-rescue screens: the rescue popup ("Popup/CatRescuePopup"),
// the why-donate popup ("Popup/WhyDonatePopup"), and the gauge widget the
// lobby places.
#include "community/donation_gauge.h"
#include "platform/core/game_object.h"

namespace Mewlark::Scenes {

void BuildCatRescuePopup(platform::GameObject* root);
void BuildWhyDonatePopup(platform::GameObject* root);
// The lobby's gauge: a bar with the percent, the weight and two buttons
// (the rescue popup, why donate). size: its rectangle.
DonationGauge* BuildDonationGauge(platform::Transform* parent, platform::Vector2 size = {560, 150});

void RegisterRescueTemplates();

}  // namespace Mewlark::Scenes
