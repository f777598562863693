/*
 * Builds the run HUD's tuning panel and returns its DebugPopup with the slider and text fields
 * filled in. SliderRow makes one row per tuned value and gives back a ValueSlider, which itself
 * receives the slider's changes and the reset presses. Captions start empty and sliders start at 0
 * in a 0 to 1 range, because the real values are not known here. The panel is switched off as the
 * last step.
 */
#include "scenes/runui/debug_popup_scene.h"

#include "platform/ui/ui_factory.h"
#include "runui/debug_popup.h"
#include "runui/value_slider.h"
#include "scenes/popups/popup_look.h"
#include "scenes/popups/settings_popup_widgets.h"

namespace Mewlark::Scenes {
using namespace platform::ui;
using platform::Color;
using platform::GameObject;
using platform::Transform;

namespace {
constexpr Color kGlass{0.16f, 0.11f, 0.09f, 0.78f};

// y is the row's offset from the parent's top, negative going down. A row is 120 tall and the
// callers step by 128, which leaves 8 between rows.
ValueSlider* SliderRow(Transform* parent, const std::string& name, float y) {
    GameObject* row = CreateUIObject(name, parent);
    RT(row)->Place({0.5f, 1}, {0, y}, {640, 120});
    auto* vs = row->AddComponent<ValueSlider>();
    vs->explainText = Label(row->transform(), "Explain", "", 28, Palette::White, TextAlignment::Left, {300, 44}, true);
    RT(vs->explainText)->Place({0, 1}, {10, 0}, {300, 44});
    vs->nowValText = Label(row->transform(), "Now", "", 28, Color::FromRGB(0xFFC83D), TextAlignment::Right, {200, 44},
                           true);
    RT(vs->nowValText)->Place({1, 1}, {-150, 0}, {200, 44});
    vs->minValText = Label(row->transform(), "Min", "", 22, Color{1, 1, 1, 0.7f}, TextAlignment::Left, {100, 34});
    RT(vs->minValText)->Place({0, 0}, {10, 0}, {100, 34});
    vs->maxValText = Label(row->transform(), "Max", "", 22, Color{1, 1, 1, 0.7f}, TextAlignment::Right, {100, 34});
    RT(vs->maxValText)->Place({1, 0}, {-150, 0}, {100, 34});
    vs->slider = KeySlider(row->transform(), "Slider", 0, 1, 0, {470, 44});
    RT(vs->slider)->Place({0, 0.5f}, {10, -6}, {470, 44});
    // Attached after the slider has its range and value, so that set-up does not reach
    // OnSlideChanged while the row is half built.
    vs->slider->onValueChanged.AddBound(vs, &ValueSlider::OnSlideChanged);
    Button* reset = SecondaryButton(row->transform(), "Reset", "초기화", {130, 64});
    RT(reset)->Place({1, 0.5f}, {0, -6}, {130, 64});
    reset->onClick.AddBound(vs, &ValueSlider::OnReset);
    return vs;
}
}  // namespace

DebugPopup* BuildDebugPopup(Transform* parent) {
    Image* panel = CreateImage(parent, "DebugPopup", Sprite::RoundedRect(28), kGlass, {680, 690});
    RT(panel)->Place({0.5f, 0.5f}, {0, 40}, {680, 690});
    auto* debug = panel->gameObject()->AddComponent<DebugPopup>();
    Transform* t = panel->transform();
    Text* title = Label(t, "Title", "튜닝", 34, Palette::White, TextAlignment::Left, {300, 50}, true);
    RT(title)->Place({0, 1}, {30, -20}, {300, 50});
    debug->leftRightMovePower = SliderRow(t, "LeftRightMovePower", -84);
    debug->speed = SliderRow(t, "Speed", -212);
    debug->jumo = SliderRow(t, "Jump", -340);
    // The last row ends at 468 + 120 = 588 of the panel's 690. The debug text takes the bottom 12
    // + 80 = 92, so 10 remain between them and a fifth row would not fit.
    debug->gravity = SliderRow(t, "Gravity", -468);
    Button* log = SecondaryButton(t, "DebugLogButton", "디버그 로그", {220, 64});
    RT(log)->Place({1, 1}, {-20, -16}, {220, 64});
    log->onClick.AddBound(debug, &DebugPopup::OnToggleDebugLog);
    Text* text = Label(t, "DebugText", "", 22, Palette::White, TextAlignment::TopLeft, {640, 80});
    RT(text)->Place({0.5f, 0}, {0, 12}, {640, 80});
    debug->debugText = text;
    panel->gameObject()->SetActive(false);
    return debug;
}

}  // namespace Mewlark::Scenes
