// Index of this file:
// [SECTION] look
// [SECTION] title
// [SECTION] main screen
// [SECTION] equip screen
// [SECTION] login panel
// [SECTION] scene

#include "scenes/lobby/lobby_scene.h"

#include <cmath>
#include <string>
#include <vector>

#include "community/ui_badge.h"
#include "lobby/ask_popup.h"
#include "lobby/intro_ui.h"
#include "lobby/main_scene_camera_controller.h"
#include "lobby/main_scene_char_controller.h"
#include "lobby/main_scene_ui.h"
#include "lobby/popup_manager.h"
#include "lobby/title_ui.h"
#include "lobby/ui_button_fx.h"
#include "lobby/ui_effect_ext.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/core/resources.h"
#include "platform/core/scene_manager.h"
#include "platform/render/animator.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_factory.h"
#include "playerdata/cat_buy_data.h"
#include "playerdata/player_data.h"
#include "progression/char_equipment.h"
#include "progression/customize_ui.h"
#include "runui/fish_counter.h"
#include "runui/fish_ui_obj.h"
#include "scenes/game/game_scene.h"
#include "scenes/lobby/lobby_cat.h"
#include "scenes/lobby/lobby_intro.h"
#include "scenes/lobby/lobby_world.h"
#include "scenes/lobby/title_logo.h"
#include "scenes/popups/popup_look.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/runui/hud_icons.h"

namespace Mewlark::Scenes {
using namespace platform;
using namespace platform::ui;

namespace {

// [SECTION] look

constexpr Color kInk = Color::FromRGB(0x4A3B32);
// Default outline for Label; callers that need another tint overwrite outlineColor after the call.
constexpr Color kOutline = Color::FromRGB(0x6B4A36);
constexpr Color kGlass{1, 1, 1, 0.88f};
constexpr Color kGold = Color::FromRGB(0xFFC83D);
constexpr Color kMint = Color::FromRGB(0x5DC2A7);
constexpr Color kSky = Color::FromRGB(0x74C3F0);

// Indexed by the cat's position in the line-up. CatNameLabel hard-codes the length of ten in its
// range check, so a longer list needs that check raised as well.
const char* const kCatNames[] = {"치즈", "턱시도", "모찌", "잿빛이", "버터", "라벤더", "코코아", "민트", "체리", "하늘이"};
// The names, glyphs and colors of the decorations are read with the same index, up to
// CharEquipment::Max and without a bounds check. A new decoration therefore needs an entry in each
// table and in LobbyLayout::kDeco.
const char* const kDecoNames[] = {"밀짚모자", "동글안경", "배낭", "나뭇가지", "프라이팬", "포크", "말린 생선"};
// The first letter of each decoration's name, drawn on its swatch.
const char* const kDecoGlyphs[] = {"모", "안", "배", "막", "팬", "포", "생"};
const Color kDecoColors[] = {Color::FromRGB(0xF6D98B), Color::FromRGB(0x9FC3E8), Color::FromRGB(0x7FC4B8),
                             Color::FromRGB(0xC9A27E), Color::FromRGB(0x8D8B99), Color::FromRGB(0xCBD3E0),
                             Color::FromRGB(0xA9C2D4)};

RectTransform* RT(const GameObject* g) { return RectTransform::Of(g); }
RectTransform* RT(const Component* c) { return RectTransform::Of(c->gameObject()); }

// A "new" dot at the top-right of a button, lit while something of the
// types is unread. Built inactive so the dot knows its types when it wakes.
void Badge(platform::Transform* parent, BadgeType type) {
    GameObject* holder = CreateUIObject("Badge", parent);
    holder->SetActive(false);
    RT(holder)->Stretch();
    Image* dot = CreateImage(holder->transform(), "Dot", Sprite::Circle(), Color::FromRGB(0xF2545B), {30, 30});
    RT(dot)->Place({1, 1}, {-4, -4}, {30, 30});
    dot->raycastTarget = false;
    auto* badge = holder->AddComponent<UIBadge>();
    badge->badgeType = type;
    // The component sits on the holder and the dot is a child of it, so the dot can be hidden
    // without deactivating the component that decides about it.
    badge->badgeObject = dot->gameObject();
    holder->SetActive(true);
}

// An empty layer as large as its parent. Children can anchor to the screen edges through it, and a
// UIMove on the group moves them as one unit.
GameObject* Group(Transform* parent, const std::string& name) {
    GameObject* g = CreateUIObject(name, parent);
    RT(g)->Stretch();
    return g;
}

// Single-line bold text. Wrapping is off, so a string wider than rect is not broken into lines and
// the caller must choose a wide enough rect. With outline at 0 the outline fields keep their
// defaults.
Text* Label(Transform* parent, const std::string& name, const std::string& text, float size, Color color,
            TextAlignment align, Vector2 rect, float outline = 0) {
    Text* t = CreateText(parent, name, text, size, color, align, rect);
    t->bold = true;
    t->wordWrap = false;
    if (outline > 0) {
        t->outlineColor = kOutline;
        t->outlineWidth = outline;
    }
    return t;
}

Image* Picture(Transform* parent, const std::string& name, SpritePtr sprite, Vector2 size, Color color = Color::white()) {
    Image* img = CreateImage(parent, name, std::move(sprite), color, size);
    // Pictures are decoration on top of buttons and cards; as raycast targets they would take the
    // tap meant for the graphic behind them.
    img->raycastTarget = false;
    img->preserveAspect = true;
    return img;
}

// Every button of the lobby clicks and reacts to hover and press.
template <typename B>
B* WithFx(B* b, const std::shared_ptr<AudioClip>& click) {
    auto* fx = b->gameObject()->template AddComponent<UIButtonFx>();
    // A missing clip is allowed: the button still gets its hover and press effect, just without an
    // audio source. With a clip, each button has its own source while the clip itself is shared.
    if (click) {
        auto* src = b->gameObject()->template AddComponent<AudioSource>();
        src->SetClip(click);
        fx->audioSource = src;
    }
    return b;
}

// A round white button with an icon and a caption under it.
Button* IconButton(Transform* parent, const std::string& name, SpritePtr icon, const std::string& caption, float size,
                   Color iconColor = Color::white()) {
    Image* bg = CreateImage(parent, name, Sprite::Circle(), Palette::White, {size, size});
    Shadow* sh = bg->gameObject()->AddComponent<Shadow>();
    sh->effectColor = Color{0.3f, 0.2f, 0.12f, 0.35f};
    sh->effectDistance = {0, -6};
    Button* b = bg->gameObject()->AddComponent<Button>();
    // The round background is the graphic the button tints, so the icon keeps its own color during
    // state changes.
    b->targetGraphic = bg;
    // The icon takes 56% of the diameter and moves up by 8% when a caption needs the space below.
    // For a size of 108 that is an icon of about 60 units, raised by about 8.6.
    Image* ic = Picture(bg->transform(), "Icon", std::move(icon), {size * 0.56f, size * 0.56f}, iconColor);
    RT(ic)->Place({0.5f, 0.5f}, {0, caption.empty() ? 0.f : size * 0.08f}, {size * 0.56f, size * 0.56f});
    if (!caption.empty()) {
        Text* t = Label(bg->transform(), "Caption", caption, 24, kInk, TextAlignment::Center, {size + 40, 34});
        RT(t)->Place({0.5f, 0}, {0, 8}, {size + 40, 34});
    }
    return b;
}

// A fish or gold fish total in a white pill.
void CounterPill(Transform* parent, const char* icon, Vector2 at, Transform*& iconOut, Text*& textOut) {
    Image* pill = CreateImage(parent, std::string("Counter_") + icon, Sprite::RoundedRect(32), kGlass, {220, 64});
    pill->raycastTarget = false;
    RT(pill)->Place({1, 1}, at, {220, 64});
    Image* ic = Picture(pill->transform(), "Icon", Sprite::Icon(icon), {62, 62});
    RT(ic)->Place({0, 0.5f}, {4, 0}, {62, 62});
    Text* t = Label(pill->transform(), "Count", "0", 36, kInk, TextAlignment::Right, {136, 60});
    RT(t)->Place({1, 0.5f}, {-20, 0}, {136, 60});
    iconOut = ic->transform();
    textOut = t;
}

FishCounter* BuildCounter(Transform* parent, const std::string& name, float top) {
    GameObject* g = CreateUIObject(name, parent);
    RT(g)->Stretch();
    auto* c = g->AddComponent<FishCounter>();
    CounterPill(g->transform(), "fish", {-20, top}, c->fishCountIcon, c->fishCountText);
    // The pills are 64 high, so a step of 74 leaves a gap of 10. With top at -20 the gold pill
    // starts at -94 and ends at -158, clear of the main screen's reward button at -190.
    CounterPill(g->transform(), "goldfish", {-20, top - 74}, c->goldFishCountIcon, c->goldFishCountText);
    return c;
}

// Shows the shown cat's name under it.
class CatNameLabel : public Component {
public:
    Text* nameText = nullptr;
    Text* stateText = nullptr;
    // The label finds the MainSceneUI through its static instance, so the two texts are the
    // references that need remapping.
    void RemapReferences(const Remapper& m) override {
        m.Remap(nameText);
        m.Remap(stateText);
    }
    void Update() override {
        MainSceneUI* ui = MainSceneUI::instance.get();
        if (!ui) return;
        int i = ui->nowSelectCharIndex;
        // Polled each frame, but the texts are touched only when something changed. Ownership is
        // compared as well as the index, because adopting the shown cat changes its state line
        // while the selection stays the same.
        if (i == shown_ && owned_ == PlayerData::CharHaveList.IsHave(i)) return;
        shown_ = i;
        owned_ = PlayerData::CharHaveList.IsHave(i);
        // An index outside the name table gives an empty name instead of reading past the array.
        // The state line is still written from the ownership result.
        if (nameText) nameText->text = (i >= 0 && i < 10) ? kCatNames[i] : "";
        if (stateText) {
            stateText->text = owned_ ? "함께하는 친구" : "아직 만나지 못한 친구";
            stateText->color = owned_ ? kMint : Color::FromRGB(0xB08F7A);
        }
    }

private:
    int shown_ = -1;
    bool owned_ = false;
};

// [SECTION] title

void BuildTitle(MainSceneUI* ui, Transform* safe, const std::shared_ptr<AudioClip>& click) {
    GameObject* root = Group(safe, "TitleUI");
    auto* title = root->AddComponent<TitleUI>();
    ui->titleUI = title;

    // The whole screen is the tap.
    Image* catcher = CreateImage(root->transform(), "TapCatcher", nullptr, Color{1, 1, 1, 0});
    RT(catcher)->Stretch();
    Button* tap = catcher->gameObject()->AddComponent<Button>();
    tap->targetGraphic = catcher;
    tap->colors.pressedColor = Color{1, 1, 1, 1};
    tap->onClick.AddBound(ui, &MainSceneUI::OnTitleTap);
    // Wired by hand because it differs from WithFx: without a clip the catcher gets no UIButtonFx
    // at all, whereas WithFx adds the effect either way.
    if (click) {
        auto* fx = catcher->gameObject()->AddComponent<UIButtonFx>();
        auto* src = catcher->gameObject()->AddComponent<AudioSource>();
        src->SetClip(click);
        fx->audioSource = src;
    }

    GameObject* top = Group(root->transform(), "LogoGroup");
    auto* topMove = top->AddComponent<UIMove>();
    // The logo leaves upward and the prompt downward. Both movers are collected in title->moveList
    // at the end, so a further sliding group has to be added to that list too.
    topMove->moveDir = UIMove::MoveTo::Up;
    Image* logo = BuildTitleLogo(top->transform());
    RT(logo)->Place({0.5f, 1}, {0, -130}, {600, 330});
    title->titleImg = logo;

    GameObject* bottom = Group(root->transform(), "TouchGroup");
    auto* bottomMove = bottom->AddComponent<UIMove>();
    bottomMove->moveDir = UIMove::MoveTo::Down;
    Image* touch = CreateImage(bottom->transform(), "Touch", Sprite::RoundedRect(45), Color::white(), {460, 90});
    touch->raycastTarget = false;
    RT(touch)->Place({0.5f, 0}, {0, 210}, {460, 90});
    // Dark enough for the white prompt to keep 3:1 at the pulse's brightest.
    Image* touchBg = CreateImage(touch->transform(), "Pill", Sprite::RoundedRect(45), Color{0.3f, 0.2f, 0.14f, 0.72f},
                                 {460, 90});
    touchBg->raycastTarget = false;
    // Stretch replaces the fixed size given at creation, so the pill follows the size of its
    // parent, as the text below does.
    RT(touchBg)->Stretch();
    Text* touchText = Label(touch->transform(), "Text", "화면을 터치해 주세요", 40, Palette::White, TextAlignment::Center,
                            {440, 80});
    RT(touchText)->Stretch();
    title->touchImg = touch;
    Text* ver = Label(bottom->transform(), "Version", "v" + App::version(), 24, Color{1, 1, 1, 0.85f},
                      TextAlignment::Right, {200, 36}, 2);
    RT(ver)->Place({1, 0}, {-20, 20}, {200, 36});
    title->moveList = {topMove, bottomMove};
}

// [SECTION] main screen

void BuildMain(MainSceneUI* ui, Transform* safe, const std::shared_ptr<AudioClip>& click) {
    // The main screen is split into four groups, Top, Side, Arrows and Bottom, each with its own
    // UIMove direction. MainSceneUI receives the movers as one list at the end, and the widgets it
    // updates through separate fields that are filled along the way.
    GameObject* root = Group(safe, "MainUI");
    ui->mainUI = root;

    // Top: best distance, counters, reward button.
    GameObject* top = Group(root->transform(), "Top");
    auto* topMove = top->AddComponent<UIMove>();
    topMove->moveDir = UIMove::MoveTo::Up;
    Image* card = CreatePanel(top->transform(), "Record", {300, 116}, kGlass, 30);
    card->raycastTarget = false;
    RT(card)->Place({0, 1}, {20, -20}, {300, 116});
    Image* trophy = Picture(card->transform(), "Trophy", Sprite::Icon("trophy"), {70, 70});
    RT(trophy)->Place({0, 0.5f}, {16, 0}, {70, 70});
    Text* label = Label(card->transform(), "Label", "최고 기록", 26, Palette::InkSoft, TextAlignment::Left, {200, 36});
    RT(label)->Place({0, 1}, {98, -14}, {200, 36});
    Text* best = Label(card->transform(), "MaxRecord", "0 m", 44, kInk, TextAlignment::Left, {200, 56});
    RT(best)->Place({0, 0}, {98, 12}, {200, 56});
    ui->maxRecord = best;
    ui->mainCounter = BuildCounter(top->transform(), "MainCounter", -20);

    Image* rewardBg = CreateImage(top->transform(), "RewardButton", Sprite::RoundedRect(34), kMint, {230, 100});
    Shadow* rsh = rewardBg->gameObject()->AddComponent<Shadow>();
    rsh->effectColor = Color{0.1f, 0.3f, 0.25f, 0.5f};
    RT(rewardBg)->Place({1, 1}, {-20, -190}, {230, 100});
    Button* reward = rewardBg->gameObject()->AddComponent<Button>();
    // The gift and both text blocks are children of this background, and the tint of the button's
    // states goes to the background alone.
    reward->targetGraphic = rewardBg;
    WithFx(reward, click);
    reward->onClick.AddBound(ui, &MainSceneUI::OnShowRewardAdClicked);
    // The animator sits on this wrapper and rotates it; the icon is a stretched child, so it turns
    // along while its own transform stays untouched.
    GameObject* giftObj = CreateUIObject("Gift", rewardBg->transform());
    RT(giftObj)->Place({0, 0.5f}, {10, 0}, {80, 80});
    Image* gift = Picture(giftObj->transform(), "Icon", Sprite::Icon("gift"), {76, 76});
    RT(gift)->Stretch();
    auto* giftAni = giftObj->AddComponent<Animator>();
    {
        // One controller for all builds of the lobby. Its looping 1.4 s state carries no curves;
        // it serves as a clock, and the rotation is computed in onPose below.
        static std::shared_ptr<const AnimatorController> wobble = [] {
            auto c = std::make_shared<AnimatorController>();
            c->name = "RewardWobble";
            c->AddLayer("Base").AddState("Wobble", 1.4f, true);
            return std::shared_ptr<const AnimatorController>(c);
        }();
        giftAni->SetController(wobble);
        giftAni->onPose = [](Animator& a) {
            float t = a.GetCurrentAnimatorStateInfo(0).normalizedTime;
            // Takes the fractional part, since the normalized time of a looping state keeps
            // counting up: 2.3 becomes 0.3, the position within the current loop.
            float ph = (t - std::floor(t));
            // Two full swings of 14 degrees in the first 40% of the loop (0.56 s), then rest for
            // 0.84 s. At ph = 0.05 the sine has done a quarter turn, so the angle is 14; at 0.2
            // and 0.4 it is back at 0, so the gift stops without a jump.
            float ang = ph < 0.4f ? std::sin(ph / 0.4f * 6.2831853f * 2) * 14.f : 0.f;
            a.transform()->SetLocalEulerAngles({0, 0, ang});
        };
    }
    ui->rewardBtn = reward;
    ui->rewardBtnAni = giftAni;
    GameObject* ready = CreateUIObject("Ready", rewardBg->transform());
    RT(ready)->Place({1, 0.5f}, {-10, 0}, {140, 90});
    Text* readyTop = Label(ready->transform(), "Top", "무료 선물", 28, Palette::White, TextAlignment::Center, {140, 40});
    RT(readyTop)->Place({0.5f, 1}, {0, -4}, {140, 40});
    Text* readyBottom = Label(ready->transform(), "Bottom", "+30", 32, kGold, TextAlignment::Center, {140, 40}, 2);
    RT(readyBottom)->Place({0.5f, 0}, {0, 4}, {140, 40});
    ui->getRewardTextObj = ready;
    // Placed on exactly the same rectangle as Ready, so the two would overlap if both were shown.
    // Neither is hidden here; MainSceneUI gets both objects and picks between them. The time text
    // is a starting value.
    GameObject* timer = CreateUIObject("Timer", rewardBg->transform());
    RT(timer)->Place({1, 0.5f}, {-10, 0}, {140, 90});
    Text* timerTop = Label(timer->transform(), "Top", "다음 선물", 24, Color{1, 1, 1, 0.9f}, TextAlignment::Center, {140, 36});
    RT(timerTop)->Place({0.5f, 1}, {0, -6}, {140, 36});
    Text* timerText = Label(timer->transform(), "Time", "08:00:00", 32, Palette::White, TextAlignment::Center, {140, 44});
    RT(timerText)->Place({0.5f, 0}, {0, 6}, {140, 44});
    ui->rewardTimerObj = timer;
    ui->rewardTimerText = timerText;

    // Left side: missions and the cat rescue.
    GameObject* side = Group(root->transform(), "Side");
    auto* sideMove = side->AddComponent<UIMove>();
    sideMove->moveDir = UIMove::MoveTo::Left;
    Button* mission = WithFx(IconButton(side->transform(), "MissionButton", Sprite::Icon("medal"), "미션", 108), click);
    // The layout constants hold the button's center, while Place is given the lower-left corner
    // here. Subtracting 54, half of 108, converts one to the other; a new button size needs a new
    // offset.
    RT(mission)->Place({0, 0}, {LobbyLayout::kMission.x - 54, LobbyLayout::kMission.y - 54}, {108, 108});
    // The lambda captures nothing and receives the MainSceneUI as its bound argument. The number
    // passed to OpenPopup is what tells this button apart from the rescue button below.
    mission->onClick.AddBound(ui, [](MainSceneUI* u) { u->OpenPopup(0); });
    Badge(mission->transform(), BadgeType::MISSION);
    Button* rescue = WithFx(IconButton(side->transform(), "RescueButton", Sprite::Icon("heart"), "구조", 108), click);
    RT(rescue)->Place({0, 0}, {LobbyLayout::kRescue.x - 54, LobbyLayout::kRescue.y - 54}, {108, 108});
    rescue->onClick.AddBound(ui, [](MainSceneUI* u) { u->OpenPopup(1); });
    Badge(rescue->transform(), BadgeType::DONATE);

    // The browse arrows and the cat's name.
    GameObject* arrows = Group(root->transform(), "Arrows");
    auto* arrowsMove = arrows->AddComponent<UIMove>();
    arrowsMove->moveDir = UIMove::MoveTo::Right;
    auto arrow = [&](const char* name, float x, float flip, int step) {
        Button* b = WithFx(IconButton(arrows->transform(), name, Sprite::Icon("play"), "", 104, kInk), click);
        // Converts a position measured from the lower-left corner of a 720 by 1280 layout into an
        // offset from the center: 360 is half the width, 640 half the height. The arrows end up 60
        // above the middle, and an x of 100 would become -260.
        RT(b)->Place({0.5f, 0.5f}, {x - 360, 700 - 640}, {104, 104});
        // The icon is looked up by the name IconButton gives it. A flip of -1 mirrors the arrow to
        // point left; if the child were renamed, the null check would hide the problem and both
        // arrows would point the same way.
        if (Transform* ic = b->transform()->Find("Icon")) ic->SetLocalScale({flip, 1, 1});
        // Just the sign of step counts: a negative value selects the previous cat and anything
        // else the next one, always by one.
        if (step < 0) b->onClick.AddBound(ui, [](MainSceneUI* u) { u->OnSelectCharChangeBtn(-1); });
        else b->onClick.AddBound(ui, [](MainSceneUI* u) { u->OnSelectCharChangeBtn(1); });
    };
    arrow("PrevCat", LobbyLayout::kPrevCat.x, -1, -1);
    arrow("NextCat", LobbyLayout::kNextCat.x, 1, 1);
    Image* namePlate = CreatePanel(arrows->transform(), "NamePlate", {300, 100}, kGlass, 40);
    namePlate->raycastTarget = false;
    RT(namePlate)->Place({0.5f, 0}, {0, 400}, {300, 100});
    Text* catName = Label(namePlate->transform(), "Name", "", 40, kInk, TextAlignment::Center, {280, 50});
    RT(catName)->Place({0.5f, 1}, {0, -8}, {280, 50});
    Text* catState = Label(namePlate->transform(), "State", "", 24, kMint, TextAlignment::Center, {280, 34});
    RT(catState)->Place({0.5f, 0}, {0, 10}, {280, 34});
    // Both texts start empty and are filled by this component's Update once a MainSceneUI instance
    // exists.
    auto* nameLabel = namePlate->gameObject()->AddComponent<CatNameLabel>();
    nameLabel->nameText = catName;
    nameLabel->stateText = catState;

    // Bottom: start or buy, and the tab bar.
    GameObject* bottom = Group(root->transform(), "Bottom");
    auto* bottomMove = bottom->AddComponent<UIMove>();
    bottomMove->moveDir = UIMove::MoveTo::Down;
    Button* start = WithFx(PrimaryButton(bottom->transform(), "StartButton", "게임 시작", {440, 130}), click);
    // Start and buy share this rectangle, so one of them has to be hidden at a time; MainSceneUI
    // receives both objects. The 65 is half the button height, turning the center from the layout
    // into a bottom edge.
    RT(start)->Place({0.5f, 0}, {0, LobbyLayout::kStartOrBuy.y - 65}, {440, 130});
    if (Text* l = LabelOf(start)) l->fontSize = 52;
    start->onClick.AddBound(ui, &MainSceneUI::OnStartGame);
    ui->startBtn = start->gameObject();

    // Created with an empty label because the price row below takes its place, with an icon and
    // two texts side by side.
    Button* buy = WithFx(CreateButton(bottom->transform(), "BuyButton", "", {440, 130}, kSky), click);
    RT(buy)->Place({0.5f, 0}, {0, LobbyLayout::kStartOrBuy.y - 65}, {440, 130});
    buy->onClick.AddBound(ui, &MainSceneUI::OnBuyChar);
    GameObject* priceRow = CreateUIObject("PriceRow", buy->transform());
    RT(priceRow)->Place({0.5f, 0.5f}, {0, 0}, {400, 80});
    auto* row = priceRow->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 12;
    row->childAlignment = TextAnchor::MiddleCenter;
    // The row sets the widths of its children but leaves their heights alone, and with expansion
    // off they stay packed around the middle. A longer price therefore shifts its neighbors
    // instead of running into them.
    row->childControlWidth = true;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    Image* priceIcon = Picture(priceRow->transform(), "PriceIcon", Sprite::Icon("fish"), {64, 64});
    // The row controls widths, so the 64 from the picture's own size would not hold; the layout
    // element states it as the preferred width.
    priceIcon->gameObject()->AddComponent<LayoutElement>()->preferredWidth = 64;
    Text* price = Label(priceRow->transform(), "Price", "0", 50, Palette::White, TextAlignment::Center, {160, 70}, 3);
    price->outlineColor = Color::FromRGB(0x3D7FA8);
    Text* buyWord = Label(priceRow->transform(), "BuyWord", "입양하기", 44, Palette::White, TextAlignment::Center, {170, 70}, 3);
    buyWord->outlineColor = Color::FromRGB(0x3D7FA8);
    ui->buyBtn = buy->gameObject();
    ui->priceIcon = priceIcon;
    ui->priceText = price;
    // Both currency sprites are handed over so that the price icon can change with the cat's
    // currency; the fish sprite set above is the initial one.
    ui->normalFishSprite = Sprite::Icon("fish");
    ui->goldFishSprite = Sprite::Icon("goldfish");

    Image* bar = CreateImage(bottom->transform(), "TabBar", Sprite::RoundedRect(40), Color{1, 0.98f, 0.94f, 0.96f}, {720, 150});
    RT(bar)->Place({0.5f, 0}, {0, 0}, {720, 150});
    // The order of this table matters: the index also selects the x position in kTabX, the number
    // passed to OnTabClicked, the badge on tab 3 and the customize button on tab 1. The upgrade
    // tab falls back to a plus icon when there are no skill sprites.
    const struct {
        const char* name;
        SpritePtr icon;
        const char* caption;
        Color color;
    } tabs[5] = {{"RankingTab", Sprite::Icon("ranking"), "랭킹", kSky},
                 {"EquipTab", Sprite::Icon("star"), "꾸미기", Palette::Pink},
                 {"UpgradeTab", SkillSprites().empty() ? Sprite::Icon("plus") : SkillSprites()[0], "강화", Palette::Primary},
                 {"NoticeTab", Sprite::Icon("mail"), "공지", kMint},
                 {"OptionTab", GearSprite(), "설정", Palette::Neutral}};
    GameObject* tabRow = CreateUIObject("Tabs", bar->transform());
    RT(tabRow)->Place({0.5f, 1}, {0, 0}, {720, 150});
    auto* tabBar = tabRow->AddComponent<UITap>();
    // No tab is selected at the start, which matches the Active markers being switched off below.
    tabBar->selectIndex = -1;
    for (int i = 0; i < 5; ++i) {
        Image* bg = CreateImage(tabRow->transform(), tabs[i].name, Sprite::RoundedRect(30), Color{1, 1, 1, 0}, {136, 130});
        // kTabX holds tab centers, and 68 is half the tab's width of 136. The background has zero
        // alpha and acts as the touch area, larger than the 84-unit disc seen on it.
        RT(bg)->Place({0, 1}, {LobbyLayout::kTabX[i] - 68, -10}, {136, 130});
        Button* b = bg->gameObject()->AddComponent<Button>();
        b->targetGraphic = bg;
        b->colors.pressedColor = Color{0.9f, 0.9f, 0.9f, 1};
        WithFx(b, click);
        Image* disc = Picture(bg->transform(), "Disc", Sprite::Circle(), {84, 84}, tabs[i].color);
        RT(disc)->Place({0.5f, 1}, {0, -6}, {84, 84});
        b->targetGraphic = disc;  // a tab that cannot be used (decorations of a cat not owned) greys its disc
        Image* ic = Picture(disc->transform(), "Icon", tabs[i].icon, {54, 54}, Palette::White);
        RT(ic)->Place({0.5f, 0.5f}, {0, 0}, {54, 54});
        Text* t = Label(bg->transform(), "Caption", tabs[i].caption, 26, kInk, TextAlignment::Center, {136, 34});
        RT(t)->Place({0.5f, 0}, {0, 6}, {136, 34});
        GameObject* on = CreateUIObject("Active", bg->transform());
        RT(on)->Place({0.5f, 0}, {0, 0}, {60, 6});
        Image* dot = CreateImage(on->transform(), "Dot", Sprite::RoundedRect(3), tabs[i].color, {60, 6});
        dot->raycastTarget = false;
        RT(dot)->Stretch();
        on->SetActive(false);
        // An empty object that shows nothing. It fills the third slot of the tap entry, which
        // pairs an object for the selected state with one for the unselected state.
        GameObject* off = CreateUIObject("Deactive", bg->transform());
        RT(off)->Place({0.5f, 0}, {0, 0}, {1, 1});
        tabBar->taps.push_back({b, on, off});
        // The two flags are combined, so one dot stands for unread notices as well as events. It
        // hangs on the disc rather than the tab's background, which puts it at the corner of the
        // visible circle.
        if (i == 3) Badge(disc->transform(), BadgeType::NOTICE | BadgeType::EVENT);
        // Each tab has two listeners: this one lets the tab bar update its selection, the one from
        // the switch tells MainSceneUI which tab was tapped. The button is captured because UITap
        // identifies the tab by it.
        b->onClick.AddBound(tabBar, [b](UITap* bar2) { bar2->OnClickTap(b); });
        switch (i) {
            case 0: b->onClick.AddBound(ui, [](MainSceneUI* u) { u->OnTabClicked(0); }); break;
            case 1: b->onClick.AddBound(ui, [](MainSceneUI* u) { u->OnTabClicked(1); }); break;
            case 2: b->onClick.AddBound(ui, [](MainSceneUI* u) { u->OnTabClicked(2); }); break;
            case 3: b->onClick.AddBound(ui, [](MainSceneUI* u) { u->OnTabClicked(3); }); break;
            default: b->onClick.AddBound(ui, [](MainSceneUI* u) { u->OnTabClicked(4); }); break;
        }
        if (i == 1) ui->customizeUIEnterButton = b;
    }
    // A group missing from this list would not take part when the main screen slides in or out.
    ui->mainUIMove = {topMove, sideMove, arrowsMove, bottomMove};
}

// [SECTION] equip screen

void BuildEquip(MainSceneUI* ui, Transform* safe, const std::shared_ptr<AudioClip>& click) {
    GameObject* root = Group(safe, "EquipUI");
    ui->equipUI = root;
    auto* custom = root->AddComponent<CustomizeUI>();
    ui->customizeUI = custom;

    // Dragging over the cat turns it.
    Image* dragArea = CreateImage(root->transform(), "DragArea", nullptr, Color{1, 1, 1, 0});
    RT(dragArea)->Place({0.5f, 1}, {0, -150}, {720, 640});
    auto* trigger = dragArea->gameObject()->AddComponent<EventTrigger>();
    trigger->onDrag.AddBound(custom, &CustomizeUI::OnDrag);

    GameObject* top = Group(root->transform(), "Top");
    auto* topMove = top->AddComponent<UIMove>();
    topMove->moveDir = UIMove::MoveTo::Up;
    Button* back = WithFx(IconButton(top->transform(), "BackButton", Sprite::Icon("play"), "", 100, kInk), click);
    RT(back)->Place({0, 1}, {25, -25}, {100, 100});
    // Same mirrored play icon as the previous-cat arrow, found by its child name.
    if (Transform* ic = back->transform()->Find("Icon")) ic->SetLocalScale({-1, 1, 1});
    back->onClick.AddBound(ui, [](MainSceneUI* u) { u->OnEquipPage(false); });
    Text* title = Label(top->transform(), "Title", "꾸미기", 52, Palette::White, TextAlignment::Left, {260, 70}, 4);
    RT(title)->Place({0, 1}, {140, -40}, {260, 70});
    // A second FishCounter with its own icons and texts; it shares no widgets with the main
    // screen's counter, so MainSceneUI keeps a pointer to each.
    ui->equipCounter = BuildCounter(top->transform(), "EquipCounter", -20);

    GameObject* bottom = Group(root->transform(), "Bottom");
    auto* bottomMove = bottom->AddComponent<UIMove>();
    bottomMove->moveDir = UIMove::MoveTo::Down;
    Image* panel = CreatePanel(bottom->transform(), "DecoPanel", {700, 560}, Color{1, 0.99f, 0.96f, 0.97f}, 44);
    RT(panel)->Place({0.5f, 0}, {0, 10}, {700, 560});
    Text* head = Label(panel->transform(), "Head", "장식 고르기", 34, kInk, TextAlignment::Left, {400, 48});
    RT(head)->Place({0, 1}, {36, -22}, {400, 48});
    Text* hint = Label(panel->transform(), "Hint", "손에 드는 장식은 하나만!", 24, Palette::InkSoft, TextAlignment::Right,
                       {330, 40});
    RT(hint)->Place({1, 1}, {-36, -28}, {330, 40});
    for (int i = 0; i < CharEquipment::Max; ++i) {
        Vector2 at = LobbyLayout::kDeco[i];
        Image* cardBg = CreateImage(panel->transform(), std::string("Deco_") + kDecoNames[i], Sprite::RoundedRect(28),
                                    Palette::White, {150, 180});
        Shadow* sh = cardBg->gameObject()->AddComponent<Shadow>();
        sh->effectColor = Color{0.35f, 0.25f, 0.15f, 0.25f};
        sh->effectDistance = {0, -5};
        // Panel bottom-left is screen (10, 10) inside the safe area.
        RT(cardBg)->Place({0, 0}, {at.x - 10 - 75, at.y - 10 - 90}, {150, 180});
        Button* b = cardBg->gameObject()->AddComponent<Button>();
        b->targetGraphic = cardBg;
        WithFx(b, click);
        // Groups the tinted ring and the check mark so that the item can switch both with one
        // object. It is left active here and passed on as SelectUI.
        GameObject* selected = CreateUIObject("Selected", cardBg->transform());
        RT(selected)->Stretch();
        Image* ring = CreateImage(selected->transform(), "Ring", Sprite::RoundedRect(28), Color{0.36f, 0.76f, 0.65f, 0.35f},
                                  {150, 180});
        ring->raycastTarget = false;
        RT(ring)->Stretch();
        Image* check = Picture(selected->transform(), "Check", Sprite::Icon("check"), {44, 44}, kMint);
        RT(check)->Place({1, 1}, {-6, -6}, {44, 44});
        Image* swatch = Picture(cardBg->transform(), "Swatch", Sprite::Circle(), {80, 80}, kDecoColors[i]);
        RT(swatch)->Place({0.5f, 1}, {0, -14}, {80, 80});
        Text* glyph = Label(swatch->transform(), "Glyph", std::string(kDecoGlyphs[i]), 40, Palette::White, TextAlignment::Center,
                            {80, 60}, 2);
        // Replaces the brown default with the swatch color darkened by 35%, so that the white
        // glyph stays readable on the pale swatches.
        glyph->outlineColor = Color::Lerp(kDecoColors[i], Color::black(), 0.35f);
        RT(glyph)->Place({0.5f, 0.5f}, {0, 0}, {80, 60});
        Text* nm = Label(cardBg->transform(), "Name", kDecoNames[i], 24, kInk, TextAlignment::Center, {146, 34});
        RT(nm)->Place({0.5f, 0}, {0, 52}, {146, 34});
        Image* fishIcon = Picture(cardBg->transform(), "FishIcon", Sprite::Icon("fish"), {36, 36});
        RT(fishIcon)->Place({0, 0}, {14, 10}, {36, 36});
        Text* priceText = Label(cardBg->transform(), "Price", "", 28, Color::FromRGB(0xD9712B), TextAlignment::Center,
                                {130, 40});
        RT(priceText)->Place({0.5f, 0}, {0, 8}, {130, 40});
        // The item sits on the card itself and gets the widgets it has to update: the price text,
        // the currency icon with its two sprites, and the selection overlay. The price is left
        // empty until then.
        auto* item = cardBg->gameObject()->AddComponent<CustomizeListItem>();
        item->text = priceText;
        item->fishIcon = fishIcon;
        item->normalFishIconSprite = Sprite::Icon("fish");
        item->goldFishIconSprite = Sprite::Icon("goldfish");
        item->SelectUI = selected;
        b->onClick.AddBound(item, &CustomizeListItem::OnClicked);
        // Appended in loop order, so an item's position in itemList equals its decoration index.
        // Skipping or reordering cards here would break that match.
        custom->itemList.push_back(item);
    }
    ui->equipUIMove = {topMove, bottomMove};
}

// [SECTION] login panel

void BuildLogin(MainSceneUI* ui, Transform* safe, const std::shared_ptr<AudioClip>& click) {
    GameObject* root = Group(safe, "LoginUI");
    // Covers the whole safe area behind the panel. It is left as a raycast target, unlike the
    // purely decorative images, so that taps beside the panel do not fall through to the screen
    // below.
    Image* dim = CreateImage(root->transform(), "Dim", nullptr, Palette::Dim);
    RT(dim)->Stretch();
    Image* panel = CreatePanel(root->transform(), "Panel", {600, 620}, Palette::Panel, 44);
    RT(panel)->Place({0.5f, 0.5f}, {0, 0}, {600, 620});
    Text* title = Label(panel->transform(), "Title", "계정 연동", 46, kInk, TextAlignment::Center, {560, 70});
    RT(title)->Place({0.5f, 1}, {0, -36}, {560, 70});
    Text* desc = CreateText(panel->transform(), "Desc", "계정을 연동하면 기기를 바꿔도\n기록과 고양이들을 이어서 만날 수 있어요.", 28,
                            Palette::InkSoft, TextAlignment::Center, {540, 100});
    RT(desc)->Place({0.5f, 1}, {0, -116}, {540, 100});
    // Creates one provider button; y is the distance from the panel's bottom edge. The calls use
    // steps of 110 for buttons 96 high, which leaves gaps of 14.
    auto provider = [&](const char* name, const char* label, Color color, Color text, float y) {
        Button* b = WithFx(CreateButton(panel->transform(), name, label, {460, 96}, color, text), click);
        RT(b)->Place({0.5f, 0}, {0, y}, {460, 96});
        return b;
    };
    ui->facebookLogin = provider("FacebookLogin", "Facebook으로 계속하기", Color::FromRGB(0x4A78D0), Palette::White, 256);
    ui->appleLogin = provider("AppleLogin", "Apple로 계속하기", Color::FromRGB(0x2E2B33), Palette::White, 146);
    ui->googleLogin = provider("GoogleLogin", "Google로 계속하기", Palette::White, kInk, 36);
    ui->facebookLogin->onClick.AddBound(ui, &MainSceneUI::OnClickFacebook);
    ui->appleLogin->onClick.AddBound(ui, &MainSceneUI::OnClickAppleGameCenter);
    ui->googleLogin->onClick.AddBound(ui, &MainSceneUI::OnClickGooglePlayGameService);
    ui->loginUI = root;
    // Hidden once it is complete; MainSceneUI holds the root through loginUI and can show it on
    // demand.
    root->SetActive(false);
}

}  // namespace

// [SECTION] scene

void BuildLobbyScene() {
    // The template of AskPopup stands in for the whole set: if it is already registered, the
    // registration is skipped, so building the lobby again does not repeat it.
    if (!Resources::HasTemplate(PopupManager::TemplatePath(AskPopup::kClassName))) RegisterPopupTemplates();
    GameObject* root = GameObject::Create("LobbyScene");

    // World, camera and cats.
    LobbyWorld world = BuildLobbyWorld(root->transform());
    GameObject* rig = GameObject::Create("CameraRig", root->transform());
    // The controller lives on the rig and is given the camera as a child object, so the rig and
    // the camera can be moved separately.
    auto* camCtl = rig->AddComponent<MainSceneCameraController>();
    GameObject* camObj = GameObject::Create("Main Camera", rig->transform());
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = MainSceneCameraController::normalFOV;
    cam->nearClipPlane = 0.2f;
    cam->farClipPlane = 150.f;
    // Matching the background to the fog lets distant scenery fade into it without a visible edge.
    // The color is copied once, after the world has been built.
    cam->backgroundColor = RenderSettings::fogColor;
    // A soft key light beside the camera, so that the shown cat's face is lit
    // whichever way the sun falls on its sector.
    GameObject* key = GameObject::Create("KeyLight", camObj->transform());
    // The position is relative to the camera, so the light travels with it and needs no update
    // code. Its range of 7 keeps it to what is near the camera.
    key->transform()->SetLocalPosition({0.8f, 0.6f, 0.4f});
    key->AddComponent<Light>(LightType::Point, Color::FromRGB(0xFFF1E0), 0.8f, 7.f);
    camCtl->cameraObj = camObj->transform();
    camCtl->titleTarget = world.titleTarget;

    GameObject* lineUp = GameObject::Create("CatLineUp", root->transform());
    auto* chars = lineUp->AddComponent<MainSceneCharController>();
    // The purchase data decides how many cats are built, so the line-up follows that list and not
    // the name table above.
    int cats = static_cast<int>(CatBuyData::GetInstance().infoList.size());
    for (int i = 0; i < cats; ++i) {
        GameObject* slot = GameObject::Create("CatSlot", lineUp->transform());
        // Each slot is turned 36 degrees further, so cat 3 faces 108 degrees and ten cats close
        // the circle. An eleventh would land on the first one's place.
        slot->transform()->SetLocalEulerAngles({0, static_cast<float>(i) * 36.f, 0});
        GameObject* cat = BuildLobbyCat(slot->transform(), i, Physics::DefaultRaycastLayers);
        // The offset is applied inside the rotated slot, so the cats stand on a ring with a radius
        // of 3.5 around the line-up's origin. They are appended in order, which keeps the index in
        // catList equal to the cat's index.
        cat->transform()->SetLocalPosition({0, 0, -3.5f});
        chars->catList.push_back(cat);
    }

    // The screens.
    Canvas* canvas = CreateCanvas("LobbyUI");
    GameObject* ui = canvas->gameObject();
    auto* main = ui->AddComponent<MainSceneUI>();
    main->cameraController = camCtl;
    main->mainSceneCharController = chars;
    main->fireParticle = world.campfire;

    // Loaded once and shared by the lobby's buttons. The builders below check it for null, so the
    // screens still work without the sound.
    std::shared_ptr<AudioClip> click = AudioClip::Load("sounds/button_click");
    GameObject* safe = CreateUIObject("SafeArea", ui->transform());
    RT(safe)->Stretch();
    safe->AddComponent<SafeAreaController>();
    BuildTitle(main, safe->transform(), click);
    BuildMain(main, safe->transform(), click);
    BuildEquip(main, safe->transform(), click);

    // Flying fish of the counters' reward animation: the first child is the template.
    GameObject* flying = CreateUIObject("MoveFishPool", ui->transform());
    RT(flying)->Stretch();
    Image* fishImg = CreateImage(flying->transform(), "FlyingFish", Sprite::Icon("goldfish"), Color::white(), {56, 56});
    fishImg->raycastTarget = false;
    auto* fishObj = fishImg->gameObject()->AddComponent<FishUIObj>();
    fishObj->fishImg = fishImg;
    fishObj->normalFishSprite = Sprite::Icon("fish");
    fishObj->goldFishSprite = Sprite::Icon("goldfish");
    main->moveFishPoolParent = flying->transform();

    BuildLogin(main, safe->transform(), click);
    // The callback is stored inside the intro and may run later than this function, so it holds a
    // weak reference and checks it on each call instead of keeping a raw pointer.
    platform::Weak<MainSceneCharController> charsRef(chars);
    main->introUI = BuildIntro(ui->transform(), [charsRef](int caption) {
        // Index 2 is the third caption, in which a cat stands up to speak, about 7 s into the
        // story. Selecting the already selected cat again makes the controller react without
        // changing the player's choice.
        if (caption != 2) return;
        if (MainSceneCharController* c = charsRef.get()) c->SelectCharChange(PlayerData::NowSelectedCharIdx());
    });
    // The last child created under the canvas, after the intro, so that popups come on top of the
    // other screens in sibling order. It lies outside the safe area and spans the full canvas.
    GameObject* popups = CreateUIObject("PopupParent", ui->transform());
    RT(popups)->Stretch();
    main->popupParent = popups->transform();
}

void RegisterLobbyScene() {
    // Stores the builder under the scene's key; nothing is created until the scene manager runs
    // it. The SceneBuild argument is ignored because BuildLobbyScene creates its own root.
    SceneManager::RegisterScene(kLobbyScene, "Lobby", [](SceneBuild&) { BuildLobbyScene(); });
}

}  // namespace Mewlark::Scenes
