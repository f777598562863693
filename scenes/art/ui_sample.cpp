/*
 * Builds a fixed sample screen in code: each widget is created under its parent, then placed by an
 * anchor, an offset and a size, or left to the panel's vertical layout. Nothing is bound to the
 * toggle, slider, drop-down or button, so they change only themselves. The returned canvas has
 * already been laid out.
 */
#include "scenes/art/ui_sample.h"

#include "platform/ui/ui_factory.h"

namespace platform::ui {

Canvas* BuildSampleCanvas() {
    Canvas* canvas = CreateCanvas("Sample Canvas", 0);
    Transform* root = canvas->transform();

    // Title banner at the top.
    Image* banner = CreatePanel(root, "Title", {560, 130}, Palette::PanelHeader, 48);
    RectTransform::Of(banner->gameObject())->Place({0.5f, 1}, {0, -70}, {560, 130});
    Text* title = CreateText(banner->transform(), "Text", "냥냥 런 - 고양이 달리기", 44, Palette::Ink);
    title->bold = true;
    RectTransform::Of(title->gameObject())->Stretch();

    // Fish counter at the top left.
    Image* counter = CreatePanel(root, "FishCounter", {230, 70}, Color{1, 1, 1, 0.92f}, 35);
    RectTransform::Of(counter->gameObject())->Place({0, 1}, {24, -224}, {230, 70});
    Image* fish = CreateImage(counter->transform(), "Icon", Sprite::Icon("fish"), Color::white(), {64, 64});
    RectTransform::Of(fish->gameObject())->Place({0, 0.5f}, {6, 0}, {64, 64});
    Text* count = CreateText(counter->transform(), "Count", "", 34, Palette::Ink, TextAlignment::Right);
    count->SetN0(12345);
    count->bold = true;
    RectTransform* cr = RectTransform::Of(count->gameObject());
    // Stretch fills the counter first and the offsets then inset it. The left inset of 72 clears
    // the icon, which covers 6 to 70; the right one leaves a margin of 20.
    cr->Stretch();
    cr->SetOffsetMin({72, 0});
    cr->SetOffsetMax({-20, 0});

    // Settings panel in the lower half.
    Image* panel = CreatePanel(root, "Panel", {600, 420}, Palette::Panel, 40);
    RectTransform::Of(panel->gameObject())->Place({0.5f, 0}, {0, 230}, {600, 420});
    auto* vlg = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
    vlg->padding = {36, 36, 30, 30};
    vlg->spacing = 22;
    // The children keep the heights they were created with and stack in creation order, 22 apart,
    // so the order of the calls below is the order on screen.
    vlg->childControlHeight = false;
    vlg->childForceExpandHeight = false;
    vlg->childAlignment = TextAnchor::UpperCenter;
    Text* head = CreateText(panel->transform(), "Heading", "설정", 38, Palette::Ink);
    head->bold = true;
    Toggle* music = CreateToggle(panel->transform(), "Music", "배경 음악 켜기", true);
    (void)music;
    Slider* volume = CreateSlider(panel->transform(), "Volume", 0, 10, 7);
    volume->SetWholeNumbers(true);
    Dropdown* control = CreateDropdown(panel->transform(), "Control", {"기울이기", "조이스틱", "버튼"});
    (void)control;
    Text* hint = CreateText(panel->transform(), "Hint", "물고기를 모아 고양이를 구해 주세요!", 28, Palette::InkSoft);
    (void)hint;

    // Start button under the panel.
    Button* start = CreateButton(root, "StartButton", "게임 시작", {340, 110}, Palette::Secondary);
    // The button covers 90 to 200 above the bottom edge, leaving 30 free below the panel, which
    // starts at 230.
    RectTransform::Of(start->gameObject())->Place({0.5f, 0}, {0, 90}, {340, 110});
    Image* star = CreateImage(start->transform(), "Star", Sprite::Icon("star"), Color::white(), {56, 56});
    RectTransform::Of(star->gameObject())->Place({0, 0.5f}, {22, 0}, {56, 56});
    // The star lies over the button and would otherwise take the presses meant for it.
    star->raycastTarget = false;

    // Runs the layout now instead of at the next canvas update, so a caller can render or measure
    // the canvas at once.
    Canvas::ForceUpdateCanvases();
    return canvas;
}

}  // namespace platform::ui
