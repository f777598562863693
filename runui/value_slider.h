#pragma once
// ValueSlider: a labelled slider over one tuning value kept in the local
// preferences under `id`. It shows the range's ends and the current value,
// stores every change, and OnReset puts it back to the value it was set up
// with. Whole-number sliders keep an integer preference, the others a float.
#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace Mewlark {

class ValueSlider : public platform::Component {
public:
    ValueSlider() = default;
    ValueSlider(const ValueSlider&) = default;

    platform::ui::Slider* slider = nullptr;
    platform::ui::Text* minValText = nullptr;
    platform::ui::Text* nowValText = nullptr;
    platform::ui::Text* maxValText = nullptr;
    platform::ui::Text* explainText = nullptr;

    bool isInt = false;
    int baseValInt = 0;
    float baseValFloat = 0;
    std::string id;  // the preference key
    bool isInit = false;

    void Init(const std::string& key, const std::string& label, int min, int max, int base);
    void Init(const std::string& key, const std::string& label, float min, float max, float base);
    // Bound to the slider's change event.
    void OnSlideChanged(float val);
    void OnReset();

    // "{0}" of a value: whole numbers plain, others with up to two decimals.
    static std::string ValueText(float v, bool whole);

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
