/*
 * Ties a slider to a stored preference and to the texts around it. Init loads the stored value
 * into the slider without raising its change event; from then on OnSlideChanged writes each change
 * back and refreshes the shown number. The isInt flag set by the chosen Init decides between the
 * integer and the float path everywhere else.
 */
#include "runui/value_slider.h"

#include <cmath>
#include <cstdio>

#include "platform/core/prefs.h"

namespace Mewlark {
using platform::Prefs;

std::string ValueSlider::ValueText(float v, bool whole) {
    if (whole) return std::to_string(static_cast<long long>(std::lround(v)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    std::string s = buf;
    // Like the default text form of a number: no trailing zeros.
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The point goes only after the zeros, and it stops their removal: "100.00" becomes "100." and
    // then "100", while "2.50" ends as "2.5". A tiny negative such as -0.001 prints as "-0.00", is
    // cut to "-0" and comes back as "0".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

void ValueSlider::Init(const std::string& key, const std::string& label, int min, int max, int base) {
    // While this is false OnSlideChanged returns early, so a change event raised by setting the
    // range can't overwrite the preference under the key.
    isInit = false;
    isInt = true;
    id = key;
    baseValInt = base;
    if (slider) {
        slider->SetWholeNumbers(true);
        slider->SetRange(static_cast<float>(min), static_cast<float>(max));
        slider->SetValueWithoutNotify(static_cast<float>(Prefs::GetInt(key, base)));
    }
    if (minValText) minValText->SetText(ValueText(static_cast<float>(min), true));
    if (maxValText) maxValText->SetText(ValueText(static_cast<float>(max), true));
    // The value the slider stands at (the stored one, else the base).
    if (nowValText) nowValText->SetText(ValueText(slider ? slider->value() : static_cast<float>(base), true));
    if (explainText) explainText->SetText(label);
    isInit = true;
}

void ValueSlider::Init(const std::string& key, const std::string& label, float min, float max, float base) {
    isInit = false;
    isInt = false;
    id = key;
    baseValFloat = base;
    if (slider) {
        slider->SetWholeNumbers(false);
        slider->SetRange(min, max);
        slider->SetValueWithoutNotify(Prefs::GetFloat(key, base));
    }
    if (minValText) minValText->SetText(ValueText(min, false));
    if (maxValText) maxValText->SetText(ValueText(max, false));
    if (nowValText) nowValText->SetText(ValueText(slider ? slider->value() : base, false));
    if (explainText) explainText->SetText(label);
    isInit = true;
}

void ValueSlider::OnSlideChanged(float val) {
    if (!isInit) return;
    if (nowValText) nowValText->SetText(ValueText(val, isInt));
    if (isInt) Prefs::SetInt(id, static_cast<int>(std::lround(val)));
    else Prefs::SetFloat(id, val);
}

void ValueSlider::OnReset() {
    if (!slider) return;
    // Uses the notifying setter, unlike Init: the change event is what stores and shows the base
    // value.
    slider->SetValue(isInt ? static_cast<float>(baseValInt) : baseValFloat);
}

void ValueSlider::RemapReferences(const platform::Remapper& m) {
    m.Remap(slider);
    m.Remap(minValText);
    m.Remap(nowValText);
    m.Remap(maxValText);
    m.Remap(explainText);
}

}  // namespace Mewlark
