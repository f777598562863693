#pragma once
// DonationGauge: the shared food gauge (lobby and rescue popup). The last
// values the service gave are shared by every gauge, so a new one shows
// them at once and then asks the service again.
#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace Mewlark {

class DonationGauge : public platform::Component {
public:
    DonationGauge() = default;
    DonationGauge(const DonationGauge&) = default;

    platform::ui::Slider* gaugeSlider = nullptr;
    platform::ui::Text* gaugePerText = nullptr;
    platform::ui::Text* strText = nullptr;  // optional

    // Grams so far, goal in grams, percent: texts as the service sent them.
    static inline std::string nowVal = "0";
    static inline std::string maxVal = "0";
    static inline std::string perVal = "0";

    void RefreshGauge();
    void UpdateGaugeUI();
    void OnOpenRescuePopup();
    void OnOpenInfo();

    void OnEnable() override;
    void Update() override;
    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
