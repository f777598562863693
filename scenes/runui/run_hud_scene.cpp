// Index of this file:
// [SECTION] pieces

#include "scenes/runui/run_hud_scene.h"

#include "lobby/ask_popup.h"
#include "lobby/option_popup.h"
#include "lobby/popup_manager.h"
#include "platform/core/resources.h"
#include "platform/ui/layout.h"
#include "platform/ui/safe_area.h"
#include "platform/ui/ui_factory.h"
#include "run/player_controller.h"
#include "runui/fish_ui_obj.h"
#include "runui/debug_popup.h"
#include "runui/game_over_ui.h"
#include "runui/main_game_ui.h"
#include "runui/new_record_ui.h"
#include "runui/pause_ui.h"
#include "runui/run_controls.h"
#include "runui/skill_show_ui.h"
#include "runui/skill_timer_ui.h"
#include "scenes/popups/popup_look.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/popups/settings_popup_templates.h"
#include "scenes/runui/debug_popup_scene.h"
#include "scenes/runui/hud_icons.h"

namespace Mewlark::Scenes {
using namespace platform::ui;
using platform::Color;
using platform::Component;
using platform::GameObject;
using platform::Transform;
using platform::Vector2;

namespace {

// Colours of the HUD over the 3D view.
constexpr Color kHudInk = Color::FromRGB(0x3A2A20);
// At 0.42 alpha the panels darken the 3D view behind the labels without hiding it.
constexpr Color kHudGlass{0.16f, 0.11f, 0.09f, 0.42f};
constexpr Color kGold = Color::FromRGB(0xFFC83D);
constexpr Color kFishBlue = Color::FromRGB(0x3A8FD0);  // white labels at 3.5:1
constexpr Color kAdGreen = Color::FromRGB(0x2E9A80);   // white labels at 3.5:1

// Local shorthands that need a non-null argument. settings_popup_widgets.h declares two functions
// with the same names and parameters in the enclosing namespace, so including it here would make
// these calls ambiguous.
RectTransform* RT(const GameObject* g) { return RectTransform::Of(g); }
RectTransform* RT(const Component* c) { return RectTransform::Of(c->gameObject()); }

// An empty object stretched over its parent. Children anchored to its corners therefore sit at the
// parent's corners, and a whole layer can be switched on or off through one object.
GameObject* Group(Transform* parent, const std::string& name) {
    GameObject* g = CreateUIObject(name, parent);
    RT(g)->Stretch();
    return g;
}

// A bold label with a dark outline, readable over the moving 3D view.
Text* HudText(Transform* parent, const std::string& name, const std::string& text, float size, Color color,
              TextAlignment align, Vector2 rect, float outline = 3) {
    Text* t = CreateText(parent, name, text, size, color, align, rect);
    t->bold = true;
    // Counters and distances grow while the run goes on; without wrapping they stay on one line
    // instead of breaking inside their box. Callers that want another outline colour set it after
    // this returns.
    t->wordWrap = false;
    t->outlineColor = kHudInk;
    t->outlineWidth = outline;
    return t;
}

Image* Picture(Transform* parent, const std::string& name, SpritePtr sprite, Vector2 size, Color color = Color::white()) {
    Image* img = CreateImage(parent, name, std::move(sprite), color, size);
    // Pictures here are decoration on top of buttons and panels, so they leave presses to whatever
    // lies under them.
    img->raycastTarget = false;
    img->preserveAspect = true;
    return img;
}

Image* Glass(Transform* parent, const std::string& name, Vector2 size, float radius) {
    Image* img = CreateImage(parent, name, Sprite::RoundedRect(radius), kHudGlass, size);
    img->raycastTarget = false;
    return img;
}

// A round button with an icon (the pause and option buttons).
Button* RoundIconButton(Transform* parent, const std::string& name, SpritePtr icon, float size) {
    Image* bg = CreateImage(parent, name, Sprite::Circle(), Palette::White, {size, size});
    Shadow* sh = bg->gameObject()->AddComponent<Shadow>();
    sh->effectColor = Color{0.2f, 0.12f, 0.08f, 0.4f};
    sh->effectDistance = {0, -6};
    Button* b = bg->gameObject()->AddComponent<Button>();
    // The disc is the graphic the button tints and the icon takes no presses, so the whole circle
    // acts as one target. The icon is 56% of the button: 56 on a button of 100.
    b->targetGraphic = bg;
    Image* ic = Picture(bg->transform(), "Icon", std::move(icon), {size * 0.56f, size * 0.56f}, Palette::Ink);
    RT(ic)->Place({0.5f, 0.5f}, {0, 0}, {size * 0.56f, size * 0.56f});
    return b;
}

// A thumb-sized steering control: a round pad with an icon and a caption.
HoldButton* PadButton(Transform* parent, const std::string& name, const std::string& icon, const std::string& caption,
                      Vector2 size, Color color) {
    Image* bg = CreateImage(parent, name, Sprite::RoundedRect(size.y * 0.36f), color, size);
    Shadow* sh = bg->gameObject()->AddComponent<Shadow>();
    // The shadow is a darker shade of the button's own colour, with green and blue cut a little
    // more than red, so a new pad colour needs no matching shadow colour.
    sh->effectColor = Color{color.r * 0.5f, color.g * 0.45f, color.b * 0.4f, 0.6f};
    sh->effectDistance = {0, -8};
    HoldButton* b = bg->gameObject()->AddComponent<HoldButton>();
    b->targetGraphic = bg;
    b->colors.pressedColor = Color{0.82f, 0.82f, 0.82f, 1};
    // Without a caption the icon is larger and centred. With one it shrinks and moves up to leave
    // room below: at a height of 190 that is 106.4 in the middle against 87.4 raised by 19.
    float iconSize = caption.empty() ? size.y * 0.56f : size.y * 0.46f;
    Image* ic = Picture(bg->transform(), "Icon", Sprite::Icon(icon), {iconSize, iconSize});
    RT(ic)->Place({0.5f, 0.5f}, {0, caption.empty() ? 0.f : size.y * 0.1f}, {iconSize, iconSize});
    if (!caption.empty()) {
        Text* t = CreateText(bg->transform(), "Label", caption, 32, Palette::White, TextAlignment::Center,
                             {size.x, 40});
        t->bold = true;
        t->wordWrap = false;
        RT(t)->Place({0.5f, 0}, {0, 16}, {size.x, 40});
    }
    return b;
}

// Keeps the choice between the two button looks in one place, so the pause menu can state with a
// flag which entry is the main one.
Button* MenuButton(Transform* parent, const std::string& name, const std::string& label, bool primary, Vector2 size) {
    return primary ? PrimaryButton(parent, name, label, size) : SecondaryButton(parent, name, label, size);
}

// [SECTION] pieces

void BuildTopBar(MainGameUI* hud, Transform* play) {
    // Distance and best distance, top left.
    Image* meterPanel = Glass(play, "MeterPanel", {340, 150}, 34);
    RT(meterPanel)->Place({0, 1}, {20, -20}, {340, 150});
    Text* meter = HudText(meterPanel->transform(), "MeterText", "0m", 72, Palette::White, TextAlignment::Left,
                          {310, 86}, 4);
    RT(meter)->Place({0, 1}, {24, -6}, {310, 86});
    hud->meterText = meter;

    GameObject* best = CreateUIObject("BestScore", meterPanel->transform());
    RT(best)->Place({0, 0}, {22, 12}, {300, 48});
    auto* row = best->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 8;
    row->childAlignment = TextAnchor::MiddleLeft;
    // The row sets its children's widths, so the distance text can take the width it asks for and
    // the trophy stays right beside it. That is also why the trophy needs a LayoutElement to hold
    // its width of 42.
    row->childControlWidth = true;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    Image* trophy = Picture(best->transform(), "Trophy", Sprite::Icon("trophy"), {42, 42});
    auto* te = trophy->gameObject()->AddComponent<LayoutElement>();
    te->preferredWidth = 42;
    Text* bestText = HudText(best->transform(), "BestScoreText", "0m", 36, kGold, TextAlignment::Left, {200, 48});
    hud->bestScoreObj = best;
    hud->bestScoreText = bestText;

    // Lies over the same bottom strip of the panel as the best-score row, so the two are meant to
    // take turns. Neither is hidden here; MainGameUI gets both objects and has to choose.
    Image* record = CreateImage(meterPanel->transform(), "NewRecord", Sprite::RoundedRect(24), Palette::Primary,
                                {220, 50});
    record->raycastTarget = false;
    RT(record)->Place({0, 0}, {20, 12}, {220, 50});
    Image* star = Picture(record->transform(), "Star", Sprite::Icon("star"), {38, 38});
    RT(star)->Place({0, 0.5f}, {10, 0}, {38, 38});
    Text* recText = HudText(record->transform(), "Label", "신기록!", 32, Palette::White, TextAlignment::Left,
                            {160, 48}, 2);
    RT(recText)->Place({0, 0.5f}, {54, 0}, {160, 48});
    hud->newRecordObj = record->gameObject();

    // Pause and options, top right.
    Button* pause = RoundIconButton(play, "PauseButton", Sprite::Icon("pause"), 100);
    RT(pause)->Place({1, 1}, {-22, -22}, {100, 100});
    pause->onClick.AddBound(hud, &MainGameUI::OnPause);
    Button* option = RoundIconButton(play, "OptionButton", GearSprite(), 100);
    // Placed to the left of the pause button: 22 margin + 100 button + 16 gap = 138.
    RT(option)->Place({1, 1}, {-138, -22}, {100, 100});
    option->onClick.AddBound(hud, &MainGameUI::OpenOptionPopup);

    // Fish and gold fish caught in this run, with their "+N" badges.
    auto counter = [&](const std::string& name, float y, bool gold) {
        // Builds one counter pill and its "+N" badge, then hands the pieces to the normal or the
        // gold set of HUD fields. The badge is a child of play, not of the pill, so it can be
        // moved or hidden without touching the count.
        Image* pill = Glass(play, name, {214, 76}, 38);
        RT(pill)->Place({1, 1}, {-22, y}, {214, 76});
        Image* icon = Picture(pill->transform(), "Icon", Sprite::Icon(gold ? "goldfish" : "fish"), {68, 68});
        RT(icon)->Place({0, 0.5f}, {6, 0}, {68, 68});
        Text* count = HudText(pill->transform(), "Count", "0", 44, Palette::White, TextAlignment::Right, {128, 70});
        RT(count)->Place({1, 0.5f}, {-18, 0}, {128, 70});
        Image* badge = CreateImage(play, name + "Plus", Sprite::RoundedRect(30), gold ? kGold : kFishBlue, {132, 60});
        badge->raycastTarget = false;
        // The pill covers 22 to 236 from the right edge, so 250 leaves a gap of 14. Lowering the
        // badge by 8 centres its 60 against the pill's 76.
        RT(badge)->Place({1, 1}, {-250, y - 8}, {132, 60});
        Text* plus = HudText(badge->transform(), "Text", "+0", 38, Palette::White, TextAlignment::Center, {132, 60});
        RT(plus)->Stretch();
        badge->gameObject()->SetActive(false);
        if (gold) {
            hud->goldFishCountText = count;
            // The icon's transform is recorded as the place where caught gold fish end up, so
            // moving the icon moves that goal with it.
            hud->endGoldFishIconPosition = icon->transform();
            hud->plusGoldFishObj = badge->gameObject();
            hud->plusGoldFishText = plus;
            hud->plusGoldFishPosition = badge->transform();
        } else {
            hud->fishCountText = count;
            hud->endFishIconPosition = icon->transform();
            hud->plusFishObj = badge->gameObject();
            hud->plusFishText = plus;
            hud->plusFishPosition = badge->transform();
        }
    };
    counter("FishCounter", -140, false);
    // The second pill sits 88 below the first: 76 for the pill and a gap of 12.
    counter("GoldFishCounter", -228, true);
}

// The component goes on the holder and the visible parts under a child kept as uiObj. The timer
// can then hide its picture by switching the child off, while its own object stays active.
SkillTimerUI* BuildSkillTimer(Transform* play) {
    GameObject* holder = CreateUIObject("SkillTimer", play);
    // Starts under the distance panel, which ends at 20 + 150 = 170, with a gap of 16.
    RT(holder)->Place({0, 1}, {20, -186}, {260, 108});
    auto* timer = holder->AddComponent<SkillTimerUI>();
    GameObject* ui = CreateUIObject("Timer", holder->transform());
    RT(ui)->Stretch();
    Image* back = Glass(ui->transform(), "Back", {260, 108}, 54);
    RT(back)->Stretch();
    Image* disc = CreateImage(ui->transform(), "Disc", Sprite::Circle(), Palette::White, {96, 96});
    disc->raycastTarget = false;
    RT(disc)->Place({0, 0.5f}, {6, 0}, {96, 96});
    // Entry 0 is only a starting picture; SkillSprites is a fixed list of four, so the index is
    // good.
    Image* icon = Picture(disc->transform(), "Icon", SkillSprites()[0], {70, 70});
    RT(icon)->Place({0.5f, 0.5f}, {0, 0}, {70, 70});
    // The time used sweeps round the disc as a shade.
    Image* sweep = CreateImage(disc->transform(), "Sweep", Sprite::Circle(), Color{0.1f, 0.07f, 0.05f, 0.5f}, {96, 96});
    sweep->raycastTarget = false;
    sweep->type = Image::Type::Filled;
    sweep->fillMethod = FillMethod::Radial360;
    sweep->fillOrigin = Image::Top;
    // An amount of 0 draws nothing, so the icon starts uncovered; the shade then grows from the
    // top as timerImg's amount rises. It is made after the icon because it has to lie over it.
    sweep->fillAmount = 0;
    RT(sweep)->Stretch();
    Text* time = HudText(ui->transform(), "TimeText", "0.00 s", 38, Palette::White, TextAlignment::Left, {150, 60});
    RT(time)->Place({0, 0.5f}, {112, 0}, {150, 60});
    timer->uiObj = ui;
    timer->skillIcon = icon;
    timer->timerImg = sweep;
    timer->timeText = time;
    timer->skillSprite = SkillSprites();
    return timer;
}

void BuildControls(MainGameUI* hud, Transform* play, PlayerController* player) {
    GameObject* controls = CreateUIObject("Controls", play);
    RectTransform* crt = RT(controls);
    // Stretches the strip across the bottom edge, which a fixed-size placement would not do. With
    // the side anchors apart, a size of {0, 300} means the parent's full width and a height of
    // 300.
    crt->SetAnchors({0, 0}, {1, 0});
    crt->SetPivot({0.5f, 0});
    crt->SetSizeDelta({0, 300});
    crt->SetAnchoredPosition({0, 0});

    // Makes a separate jump button for each of the three layouts, all wired alike. The hold event
    // also reports the release, so a jump is triggered only when held is true. With no player the
    // button is still made but does nothing.
    auto jumpButton = [&](Transform* parent, const std::string& name) {
        HoldButton* jump = PadButton(parent, name, "arrow_up", "점프", {200, 190}, Palette::Primary);
        if (player)
            jump->onHold.AddBound(player, [](PlayerController* p, bool held) {
                if (held) p->OnJumpTrigger();
            });
        return jump;
    };

    // 0: tilt. The device steers; a hint and the jump button.
    GameObject* tilt = Group(controls->transform(), "Tilt");
    Image* hint = Glass(tilt->transform(), "Hint", {380, 96}, 48);
    RT(hint)->Place({0, 0}, {24, 60}, {380, 96});
    Image* tiltIcon = Picture(hint->transform(), "Icon", Sprite::Icon("arrow_left"), {48, 48});
    RT(tiltIcon)->Place({0, 0.5f}, {16, 0}, {48, 48});
    Image* tiltIcon2 = Picture(hint->transform(), "Icon2", Sprite::Icon("arrow_right"), {48, 48});
    RT(tiltIcon2)->Place({1, 0.5f}, {-16, 0}, {48, 48});
    Text* hintText = HudText(hint->transform(), "Text", "기울여서 이동", 32, Palette::White, TextAlignment::Center,
                             {260, 60}, 2);
    RT(hintText)->Place({0.5f, 0.5f}, {0, 0}, {260, 60});
    HoldButton* tiltJump = jumpButton(tilt->transform(), "Jump");
    // The same corner, offset and size as the joystick layout's jump button, so a change between
    // these two layouts leaves it where the thumb expects it.
    RT(tiltJump)->Place({1, 0}, {-28, 48}, {200, 190});

    // 1: joystick. A slider under the left thumb that springs back; jump on the right.
    GameObject* joy = Group(controls->transform(), "Joystick");
    GameObject* stickObj = CreateUIObject("Stick", joy->transform());
    RT(stickObj)->Place({0, 0}, {28, 70}, {400, 150});
    Image* track = CreateImage(stickObj->transform(), "Background", Sprite::RoundedRect(50), kHudGlass, {400, 100});
    RT(track)->SetAnchors({0, 0.5f}, {1, 0.5f});
    // The track spans the strip's width but is only 100 of its 150 high, so the round handle
    // stands out above and below it.
    RT(track)->SetSizeDelta({0, 100});
    Image* left = Picture(track->transform(), "Left", Sprite::Icon("arrow_left"), {56, 56});
    RT(left)->Place({0, 0.5f}, {18, 0}, {56, 56});
    Image* right = Picture(track->transform(), "Right", Sprite::Icon("arrow_right"), {56, 56});
    RT(right)->Place({1, 0.5f}, {-18, 0}, {56, 56});
    GameObject* handleArea = CreateUIObject("Handle Slide Area", stickObj->transform());
    RT(handleArea)->Stretch();
    // The handle's centre travels inside this area, so the area is narrower than the strip by one
    // handle width. Of 400 that leaves 250: the centre runs from 75 to 325 and the 150-wide handle
    // never sticks out. Change both 150s together.
    RT(handleArea)->SetSizeDelta({-150, 0});
    Image* handle = CreateImage(handleArea->transform(), "Handle", Sprite::Circle(), Palette::White, {150, 150});
    Shadow* hs = handle->gameObject()->AddComponent<Shadow>();
    hs->effectDistance = {0, -6};
    RectTransform* hrt = RT(handle);
    // Both x anchors sit halfway, which matches the starting value 0 in the middle of -1 to 1. The
    // y anchors span the area, so the handle takes its height from the strip and only its width is
    // given.
    hrt->SetAnchors({0.5f, 0}, {0.5f, 1});
    hrt->SetSizeDelta({150, 0});
    Image* paw = Picture(handle->transform(), "Paw", Sprite::Icon("paw"), {80, 80});
    RT(paw)->Place({0.5f, 0.5f}, {0, 0}, {80, 80});
    auto* stick = stickObj->AddComponent<JoystickSlider>();
    stick->handleRect = hrt;
    stick->targetGraphic = handle;
    stick->SetRange(-1, 1);
    // Centres the stick without raising a change event, and before the player's listener is
    // attached, so building the HUD sends no steering input.
    stick->SetValueWithoutNotify(0);
    // The whole strip takes the thumb.
    Image* hit = stickObj->AddComponent<Image>();
    // Invisible but still a press target, unlike the pictures around it. Turning raycastTarget off
    // here would leave the strip beside the handle dead to the thumb.
    hit->color = Color{1, 1, 1, 0};
    if (player) stick->onValueChanged.AddBound(player, [](PlayerController* p, float v) { p->joystickValue = v; });
    HoldButton* joyJump = jumpButton(joy->transform(), "Jump");
    RT(joyJump)->Place({1, 0}, {-28, 48}, {200, 190});

    // 2: buttons. Left, jump and right in one row; the jump button's place
    // among them is a setting.
    GameObject* buttons = Group(controls->transform(), "Buttons");
    GameObject* rowObj = CreateUIObject("Row", buttons->transform());
    // The width is exactly three buttons and two gaps: 3 * 200 + 2 * 40 = 680.
    RT(rowObj)->Place({0.5f, 0}, {0, 48}, {680, 190});
    auto* row = rowObj->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 40;
    row->childAlignment = TextAnchor::MiddleCenter;
    // The layout leaves the sizes alone and only places the buttons by their order among the
    // children. Moving the jump button to another slot is therefore just a change of that order.
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    HoldButton* l = PadButton(rowObj->transform(), "Left", "arrow_left", "", {200, 190}, kFishBlue);
    HoldButton* j = jumpButton(rowObj->transform(), "Jump");
    HoldButton* r = PadButton(rowObj->transform(), "Right", "arrow_right", "", {200, 190}, kFishBlue);
    if (player) {
        // Bound directly, because these handlers need the release as well as the press, unlike the
        // jump button.
        l->onHold.AddBound(player, &PlayerController::OnPressCheckLeft);
        r->onHold.AddBound(player, &PlayerController::OnPressCheckRight);
    }
    // The index is the control scheme's number: 0 tilt, 1 joystick, 2 buttons. All three groups
    // are still active at this point, so the HUD has to show one and hide the others.
    hud->inputObj = {tilt, joy, buttons};
    // Only the button layout's jump button is handed over, since it is the one whose place can
    // change.
    hud->inputJumpButton = j->gameObject();
}

// Builds the banner that announces a skill. Like the timer, the component sits on a holder and the
// banner below it is the part to hide. The parameter is called canvas, but BuildRunHud passes the
// safe area, so the banner and the screens built the same way stay within it.
SkillShowUI* BuildSkillBanner(Transform* canvas) {
    GameObject* holder = Group(canvas, "SkillShow");
    auto* show = holder->AddComponent<SkillShowUI>();
    Image* banner = CreateImage(holder->transform(), "Banner", Sprite::RoundedRect(40), Palette::Primary, {640, 150});
    banner->raycastTarget = false;
    Shadow* sh = banner->gameObject()->AddComponent<Shadow>();
    sh->effectColor = Color{0.45f, 0.2f, 0.05f, 0.5f};
    sh->effectDistance = {0, -10};
    RT(banner)->Place({0.5f, 0.5f}, {0, 210}, {640, 150});
    Image* edge = CreateImage(banner->transform(), "Edge", Sprite::RoundedRect(34), Color::FromRGB(0xFFD98E), {628, 138});
    edge->raycastTarget = false;
    RT(edge)->Stretch();
    // The insets decide the final size: 6 on each side of 640 by 150 gives 628 by 138, and 12 for
    // the inner plate gives 616 by 126. What shows is a light line between two bands of the main
    // colour. Each plate covers most of the one before, so they must be created in this order.
    RT(edge)->SetOffsetMin({6, 6});
    RT(edge)->SetOffsetMax({-6, -6});
    Image* inner = CreateImage(banner->transform(), "Inner", Sprite::RoundedRect(30), Palette::Primary, {616, 126});
    inner->raycastTarget = false;
    RT(inner)->Stretch();
    RT(inner)->SetOffsetMin({12, 12});
    RT(inner)->SetOffsetMax({-12, -12});
    Image* disc = CreateImage(banner->transform(), "Disc", Sprite::Circle(), Palette::White, {124, 124});
    disc->raycastTarget = false;
    RT(disc)->Place({0, 0.5f}, {22, 0}, {124, 124});
    Image* icon = Picture(disc->transform(), "Icon", SkillSprites()[0], {92, 92});
    RT(icon)->Place({0.5f, 0.5f}, {0, 0}, {92, 92});
    Text* text = HudText(banner->transform(), "Text", "", 62, Palette::White, TextAlignment::Center, {460, 110}, 4);
    // Replaces the dark HUD outline that HudText has just set, so it must come after that call.
    text->outlineColor = Color::FromRGB(0xB4541C);
    RT(text)->Place({1, 0.5f}, {-24, 0}, {460, 110});
    show->uiObj = banner->gameObject();
    show->skillIcon = icon;
    show->skillText = text;
    show->skillSprite = SkillSprites();
    return show;
}

// Makes the picture of a flying fish on a layer of its own. The component sits on the image itself
// and carries both sprites, so one object can stand for either kind. The HUD keeps the result as
// fishAniTemplate.
FishUIObj* BuildFishIconLayer(Transform* canvas) {
    GameObject* layer = Group(canvas, "FishAnimation");
    Image* img = CreateImage(layer->transform(), "FishIcon", Sprite::Icon("fish"), Color::white(), {62, 62});
    img->raycastTarget = false;
    auto* fish = img->gameObject()->AddComponent<FishUIObj>();
    fish->fishImg = img;
    fish->normalFishSprite = Sprite::Icon("fish");
    fish->goldFishSprite = Sprite::Icon("goldfish");
    return fish;
}

// Builds the new-record screen, hidden. The component sits on the root that is switched off at the
// end, so unlike the skill banner the whole screen, component included, is inactive until the root
// is switched on.
NewRecordUI* BuildNewRecord(Transform* canvas) {
    GameObject* root = Group(canvas, "NewRecordUI");
    auto* ui = root->AddComponent<NewRecordUI>();
    Image* dim = CreateImage(root->transform(), "Dim", nullptr, Palette::Dim);
    // The shade has no size of its own and takes the whole layer. It is left as a press target, so
    // presses beside the panel don't reach the controls behind it.
    RT(dim)->Stretch();
    Image* panel = CreatePanel(root->transform(), "Panel", {600, 600}, Color::FromRGB(0xFFE2B8), 48);
    RT(panel)->Place({0.5f, 0.5f}, {0, 40}, {600, 600});
    Image* inner = CreateImage(panel->transform(), "Inner", Sprite::RoundedRect(40), Palette::Panel, {584, 584});
    inner->raycastTarget = false;
    RT(inner)->Stretch();
    RT(inner)->SetOffsetMin({8, 8});
    RT(inner)->SetOffsetMax({-8, -8});
    Image* ribbon = CreatePanel(panel->transform(), "Ribbon", {420, 90}, Palette::Primary, 45);
    RT(ribbon)->Place({0.5f, 1}, {0, 42}, {420, 90});
    Text* title = HudText(ribbon->transform(), "Title", "신기록!", 46, Palette::White, TextAlignment::Center,
                          {420, 90}, 3);
    title->outlineColor = Color::FromRGB(0xD9712B);
    RT(title)->Stretch();
    Image* trophy = Picture(panel->transform(), "Trophy", Sprite::Icon("trophy"), {170, 170});
    RT(trophy)->Place({0.5f, 1}, {0, -70}, {170, 170});
    Text* caption = CreateText(panel->transform(), "Caption", "최고 기록", 34, Palette::InkSoft, TextAlignment::Center,
                               {520, 50});
    caption->bold = true;
    RT(caption)->Place({0.5f, 1}, {0, -244}, {520, 50});
    Text* score = CreateText(panel->transform(), "ScoreText", "", 96, Palette::Primary, TextAlignment::Center,
                             {560, 120});
    score->bold = true;
    score->wordWrap = false;
    score->outlineColor = Color::FromRGB(0xB4541C);
    score->outlineWidth = 2;
    RT(score)->Place({0.5f, 1}, {0, -292}, {560, 120});
    Button* close = PrimaryButton(panel->transform(), "CloseButton", "확인", {300, 100});
    RT(close)->Place({0.5f, 0}, {0, 36}, {300, 100});
    close->onClick.AddBound(ui, &NewRecordUI::Close);
    ui->scoreText = score;
    // Holds the button's object, not the Button, which lets the screen show or hide it as a whole.
    ui->closeBtn = close->gameObject();
    root->SetActive(false);
    return ui;
}

// A continue offer: a tall button with an icon, the price or the way to pay,
// and a caption.
Button* OfferButton(Transform* parent, const std::string& name, const std::string& icon, const std::string& label,
                    const std::string& caption, Color color, Image*& imageOut, Text*& labelOut) {
    Vector2 size{300, 190};
    Image* bg = CreateImage(parent, name, Sprite::RoundedRect(40), color, size);
    Shadow* sh = bg->gameObject()->AddComponent<Shadow>();
    sh->effectColor = Color{color.r * 0.5f, color.g * 0.45f, color.b * 0.4f, 0.6f};
    sh->effectDistance = {0, -8};
    Button* b = bg->gameObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    Image* ic = Picture(bg->transform(), "Icon", Sprite::Icon(icon), {76, 76});
    RT(ic)->Place({0.5f, 1}, {0, -16}, {76, 76});
    Text* t = CreateText(bg->transform(), "Label", label, 46, Palette::White, TextAlignment::Center, {280, 56});
    t->bold = true;
    t->wordWrap = false;
    RT(t)->Place({0.5f, 0}, {0, 52}, {280, 56});
    Text* c = CreateText(bg->transform(), "Caption", caption, 28, Palette::White, TextAlignment::Center, {280, 40});
    c->bold = true;
    c->wordWrap = false;
    RT(c)->Place({0.5f, 0}, {0, 14}, {280, 40});
    // The background and the label go back through references to the caller's pointers, so
    // GameOverUI's fields can be passed straight in. Note that its continueBtn_ fields end up as
    // images; the buttons themselves are stored separately from the return value.
    imageOut = bg;
    labelOut = t;
    return b;
}

// Builds the game-over screen, hidden: the result card, the continue offers, and the restart and
// lobby choice. The component is added before the widgets because the cells and offers write
// directly into its fields.
GameOverUI* BuildGameOver(Transform* canvas) {
    GameObject* root = Group(canvas, "GameOverUI");
    auto* ui = root->AddComponent<GameOverUI>();
    Image* dim = CreateImage(root->transform(), "Dim", nullptr, Color{0.12f, 0.09f, 0.08f, 0.7f});
    RT(dim)->Stretch();

    Image* badge = CreateImage(root->transform(), "GameOverIcon", Sprite::Circle(), Color::FromRGB(0xFFE2B8), {190, 190});
    badge->raycastTarget = false;
    RT(badge)->Place({0.5f, 0.5f}, {0, 400}, {190, 190});
    Image* cat = Picture(badge->transform(), "Cat", Sprite::Icon("cat"), {140, 140});
    RT(cat)->Place({0.5f, 0.5f}, {0, 0}, {140, 140});
    Text* title = HudText(root->transform(), "GameOverText", "게임 오버", 100, Palette::White, TextAlignment::Center,
                          {640, 130}, 5);
    title->outlineColor = Color::FromRGB(0xB4541C);
    RT(title)->Place({0.5f, 0.5f}, {0, 200}, {640, 130});

    // This run's result.
    Image* card = CreatePanel(root->transform(), "Result", {600, 150}, Palette::Panel, 36);
    RT(card)->Place({0.5f, 0.5f}, {0, 40}, {600, 150});
    // Adds one icon-over-value column centred at x and stores its text in the field passed as out.
    // Columns are 190 wide and 196 apart, so three of them span 582 of the card's 600. Large
    // values shrink to size 26 before they would touch a neighbour.
    auto cell = [&](float x, SpritePtr icon, Text*& out) {
        Image* ic = Picture(card->transform(), "Icon", std::move(icon), {62, 62});
        RT(ic)->Place({0.5f, 0.5f}, {x, 28}, {62, 62});
        Text* t = CreateText(card->transform(), "Value", "0", 42, Palette::Ink, TextAlignment::Center, {190, 56});
        t->bold = true;
        t->wordWrap = false;
        t->autoSize = true;
        t->fontSizeMin = 26;
        RT(t)->Place({0.5f, 0.5f}, {x, -34}, {190, 56});
        out = t;
    };
    cell(-196, Sprite::Icon("paw"), ui->resultDistanceText);
    cell(0, Sprite::Icon("fish"), ui->resultFishText);
    cell(196, Sprite::Icon("goldfish"), ui->resultGoldFishText);

    // Continue offers.
    GameObject* cont = CreateUIObject("ContinueUI", root->transform());
    RT(cont)->Place({0.5f, 0.5f}, {0, -250}, {660, 420});
    Text* ask = HudText(cont->transform(), "Question", "이어서 달릴까요?", 44, Palette::White, TextAlignment::Center,
                        {640, 64}, 3);
    RT(ask)->Place({0.5f, 1}, {0, 0}, {640, 64});
    Button* fish = OfferButton(cont->transform(), "ContinueFish", "fish", "2,000", "물고기로 이어하기", kFishBlue,
                               ui->continueBtn_Fish, ui->continueText_Fish);
    // The offers sit 162 either side of the middle. Each is 300 wide, so there are 24 between them
    // and the pair takes 624 of the block's 660.
    RT(fish)->Place({0.5f, 1}, {-162, -84}, {300, 190});
    // Both offers call the same method; true means paying with fish, false means watching an ad.
    fish->onClick.AddBound(ui, [](GameOverUI* g) { g->OnContinueClicked(true); });
    Button* ad = OfferButton(cont->transform(), "ContinueAd", "play", "광고 보기", "광고 보고 이어하기", kAdGreen,
                             ui->continueBtn_Ad, ui->continueText_Ad);
    RT(ad)->Place({0.5f, 1}, {162, -84}, {300, 190});
    ad->onClick.AddBound(ui, [](GameOverUI* g) { g->OnContinueClicked(false); });
    Button* no = SecondaryButton(cont->transform(), "NoContinue", "괜찮아요", {320, 88});
    RT(no)->Place({0.5f, 0}, {0, 20}, {320, 88});
    no->onClick.AddBound(ui, &GameOverUI::OnNoContinueClicked);

    // Restart or lobby.
    GameObject* non = CreateUIObject("NonContinueUI", root->transform());
    // Takes the same rectangle as the continue offers, as the second step of the same dialog. Both
    // blocks are active here, so GameOverUI has to show one at a time through continueUI and
    // nonContinueUI.
    RT(non)->Place({0.5f, 0.5f}, {0, -250}, {660, 420});
    Button* restart = PrimaryButton(non->transform(), "Restart", "다시 하기", {440, 116});
    RT(restart)->Place({0.5f, 1}, {0, -70}, {440, 116});
    restart->onClick.AddBound(ui, &GameOverUI::OnRestartClicked);
    Button* lobby = SecondaryButton(non->transform(), "GotoMain", "로비로", {440, 104});
    RT(lobby)->Place({0.5f, 1}, {0, -220}, {440, 104});
    lobby->onClick.AddBound(ui, &GameOverUI::OnGotoMainClicked);

    ui->grayTint = UIMaterial::Grayscale();
    ui->disableColor = Color::FromRGB(0xEDE6E0);
    ui->fishEnableColor = Palette::White;
    ui->adEnableColor = Palette::White;
    ui->gameOverText = title->transform();
    ui->gameOverIcon = badge->transform();
    ui->continueUI = cont;
    ui->nonContinueUI = non;
    ui->continueWithFishBtn = fish;
    ui->continueWithAdBtn = ad;
    // GameOverUI reports messages through this function, so the choice of AskPopup is made here
    // and not in the screen itself.
    ui->showMessage = [](const std::string& text) { AskPopup::ShowMessage(text); };
    root->SetActive(false);
    return ui;
}

// Builds the pause screen, hidden. Its buttons report to the HUD and not to PauseUI, which is why
// the HUD is passed in; PauseUI only receives the menu and the count text.
PauseUI* BuildPause(MainGameUI* hud, Transform* canvas) {
    GameObject* root = Group(canvas, "PauseUI");
    auto* pause = root->AddComponent<PauseUI>();
    Image* dim = CreateImage(root->transform(), "Dim", nullptr, Palette::Dim);
    RT(dim)->Stretch();

    GameObject* menu = CreateUIObject("Menu", root->transform());
    RT(menu)->Place({0.5f, 0.5f}, {0, 0}, {560, 560});
    Image* panel = CreatePanel(menu->transform(), "Panel", {560, 560}, Color::FromRGB(0xFFE2B8), 48);
    RT(panel)->Stretch();
    Image* inner = CreateImage(panel->transform(), "Inner", Sprite::RoundedRect(40), Palette::Panel, {544, 544});
    inner->raycastTarget = false;
    RT(inner)->Stretch();
    RT(inner)->SetOffsetMin({8, 8});
    RT(inner)->SetOffsetMax({-8, -8});
    Image* ribbon = CreatePanel(panel->transform(), "Ribbon", {400, 88}, Palette::Primary, 44);
    RT(ribbon)->Place({0.5f, 1}, {0, 40}, {400, 88});
    Text* title = HudText(ribbon->transform(), "Title", "일시 정지", 42, Palette::White, TextAlignment::Center,
                          {400, 88}, 2);
    title->outlineColor = Color::FromRGB(0xD9712B);
    RT(title)->Stretch();
    Button* resume = MenuButton(panel->transform(), "Resume", "계속하기", true, {420, 116});
    // Stacked by hand with 36 between the buttons: 110 + 116 = 226, then 262 + 104 = 366, then
    // 402. The last one ends at 506 of the panel's 560.
    RT(resume)->Place({0.5f, 1}, {0, -110}, {420, 116});
    resume->onClick.AddBound(hud, &MainGameUI::OnResume);
    Button* restart = MenuButton(panel->transform(), "Restart", "다시 하기", false, {420, 104});
    RT(restart)->Place({0.5f, 1}, {0, -262}, {420, 104});
    restart->onClick.AddBound(hud, &MainGameUI::OnRestartClicked);
    Button* lobby = MenuButton(panel->transform(), "GotoMain", "로비로", false, {420, 104});
    RT(lobby)->Place({0.5f, 1}, {0, -402}, {420, 104});
    lobby->onClick.AddBound(hud, &MainGameUI::OnGotoMainClicked);

    Text* count = HudText(root->transform(), "PauseText", "3", 240, Palette::White, TextAlignment::Center, {400, 300}, 8);
    count->outlineColor = Color::FromRGB(0xB4541C);
    RT(count)->Place({0.5f, 0.5f}, {0, 60}, {400, 300});
    // The count is a sibling of the menu, not its child, so the menu can be hidden while the
    // number is shown over the same shade.
    count->gameObject()->SetActive(false);

    pause->popup = menu;
    pause->pauseText = count;
    root->SetActive(false);
    return pause;
}

}  // namespace

MainGameUI* BuildRunHud(GameObject* sceneRoot, PlayerController* player) {
    // The player may be left out: it is then looked up under sceneRoot, which serves no other
    // purpose here. If none is found the HUD is still built, but its controls are not wired to
    // anything.
    if (!player && sceneRoot) player = sceneRoot->GetComponentInChildren<PlayerController>(true);
    // One popup stands for its whole set in each of these checks, so a set already registered is
    // not registered again. This comes first because the hooks set below open popups from these
    // templates.
    if (!platform::Resources::HasTemplate(PopupManager::TemplatePath(AskPopup::kClassName))) RegisterPopupTemplates();
    if (!platform::Resources::HasTemplate(PopupManager::TemplatePath(OptionPopup::kClassName)))
        RegisterSettingsPopupTemplates();

    Canvas* canvas = CreateCanvas("MainGameUI");
    GameObject* root = canvas->gameObject();
    auto* hud = root->AddComponent<MainGameUI>();
    GameObject* safe = Group(root->transform(), "SafeArea");
    // Everything built below hangs under this object rather than the canvas, so the whole HUD
    // keeps to the usable part of the screen.
    safe->AddComponent<SafeArea>();
    Transform* st = safe->transform();

    // Where caught fish fly from: about where the cat runs on screen.
    GameObject* catchPos = CreateUIObject("CatchFishPosition", st);
    RT(catchPos)->Place({0.5f, 0.5f}, {0, -300}, {10, 10});
    hud->catchFishPosition = catchPos->transform();

    // Groups the controls, counters and skill timer, so that the HUD can switch the play widgets
    // with one object. The ready text, the banner and the dialogs stay outside it and are not
    // affected.
    GameObject* play = Group(st, "GamePlayUI");
    BuildControls(hud, play->transform(), player);
    BuildTopBar(hud, play->transform());
    hud->skillTimerUI = BuildSkillTimer(play->transform());
    hud->gamePlayUI = play;

    Text* ready = HudText(st, "ReadyText", "Ready", 150, Palette::Primary, TextAlignment::Center, {680, 220}, 7);
    ready->outlineColor = Color::FromRGB(0xB4541C);
    RT(ready)->Place({0.5f, 0.5f}, {0, 160}, {680, 220});
    // A scale of zero hides the text while its object stays active, ready to be scaled up.
    ready->transform()->SetLocalScale({0, 0, 0});
    hud->readyText = ready;

    hud->skillUI = BuildSkillBanner(st);
    hud->fishAniTemplate = BuildFishIconLayer(st);

    // Version label (taps on it open the debug panel, see OnVersionTap) and the debug panel.
    Text* version = CreateText(st, "VersionText", "", 20, Color{1, 1, 1, 0.7f}, TextAlignment::Center, {200, 30});
    // The button has no picture of its own, so the text has to be the press target or taps on the
    // label would never reach it.
    version->raycastTarget = true;
    RT(version)->Place({0.5f, 0}, {0, 4}, {200, 30});
    Button* debugBtn = version->gameObject()->AddComponent<Button>();
    debugBtn->onClick.AddBound(hud, &MainGameUI::OnVersionTap);
    hud->versionText = version;

    // The desktop keys, told once (MainGameUI shows and hides it).
    Image* keys = Glass(st, "KeysHint", {560, 112}, 30);
    RT(keys)->Place({0.5f, 0}, {0, 820}, {560, 112});
    Text* keysText = HudText(keys->transform(), "Text", "← → 또는 A D : 이동\nSpace ↑ W : 점프", 30, Palette::White,
                             TextAlignment::Center, {540, 100}, 2);
    RT(keysText)->Place({0.5f, 0.5f}, {0, 0}, {540, 100});
    keys->gameObject()->SetActive(false);
    hud->keysHint = keys->gameObject();
    DebugPopup* debugPanel = BuildDebugPopup(st);
    hud->DebugPopup = debugPanel->gameObject();
    // The HUD and the debug panel share one text object. BuildDebugPopup has already set the
    // panel's field, so it can be read here.
    hud->debugText = debugPanel->debugText;

    // Siblings made later lie over earlier ones, so the order here is the stacking order: record,
    // game over, pause, and then the popup parent, which lets a popup cover the pause panel.
    hud->newRecordUI = BuildNewRecord(st);
    hud->gameOverUI = BuildGameOver(st);
    hud->pauseUI = BuildPause(hud, st);

    GameObject* popups = Group(st, "PopupParent");
    hud->popupParent = popups->transform();

    // MainGameUI reaches the popup system only through the functions set from here on. They
    // capture nothing, so they hold no pointer that could go stale when the HUD is destroyed.
    hud->initPopupParent = [](Transform* parent) { PopupManager::GetInstance()->InitPopupParent(parent); };
    hud->closeAnyPopup = [] {
        PopupManager* m = PopupManager::instance.get();
        // Reports whether a popup was closed. With no manager there can be none open, so the
        // answer is false.
        return m && m->CloseAnyPopup();
    };
    hud->askQuestion = [](const std::string& text, std::function<void()> onYes) {
        // The callback is moved along, not copied, so the popup ends up with the one passed in.
        AskPopup::ShowQuestion(text, std::move(onYes));
    };
    // The option button opens the option popup over the pause panel; without
    // its template it only pauses.
    hud->openOptionPopup = [] {
        if (!platform::Resources::HasTemplate(PopupManager::TemplatePath("OptionPopup"))) return false;
        // True only if a popup really came up: a missing template or a null result from OpenPopup
        // both give false, which tells the HUD that nothing was opened.
        return PopupManager::GetInstance()->OpenPopup("OptionPopup") != nullptr;
    };
    return hud;
}

}  // namespace Mewlark::Scenes
