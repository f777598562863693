/*
 * Builds the mission popup's object tree in code and sets up the mission manager with its
 * completion banner. WireProgression is the way in: it registers the popup's builder, makes the
 * manager, then gives the session hooks that look the manager up again whenever they run.
 * BuildMissionPopup runs on a root handed to it; it adds the MissionPopup component first, then
 * stores the tabs, prize, list and entry widgets in that component's fields as it makes them. No
 * mission data is read here, so texts that depend on it start empty and result marks start hidden.
 */
#include "scenes/progression/mission_templates.h"

#include "community/badge_manager.h"
#include "community/ui_badge.h"
#include "online/backend_server_behaviour.h"
#include "platform/core/resources.h"
#include "platform/ui/icons.h"
#include "progression/mission_completed_alert.h"
#include "progression/mission_manager.h"
#include "progression/mission_popup.h"
#include "scenes/popups/popup_look.h"

namespace Mewlark::Scenes {

using namespace platform::ui;
using platform::Color;
using platform::GameObject;
using platform::Vector2;

namespace {

// Sizes both the name table and the tab loop. Raising it without adding a name leaves a null
// pointer at the end of the table. Five tabs of 112 with four gaps of 10 take 600, the full width
// of the tab strip, so a sixth would not fit at this size.
constexpr int kTabs = 5;
constexpr float kPanelW = 660, kPanelH = 1040;
const Color kRowDone = Color::FromRGB(0xFFF0D6);
constexpr Color kGold = Color::FromRGB(0xF2B632);

// A red dot for unread items, at the top-right corner of its parent.
GameObject* BadgeDot(platform::Transform* parent, float size = 26) {
    Image* dot = CreateImage(parent, "Badge", Sprite::Circle(), Color::FromRGB(0xF2545B), {size, size});
    // The offset grows with the dot, so its place relative to the corner stays the same at any
    // size: 26 gives -9.1 on both axes.
    RectTransform::Of(dot->gameObject())->Place({1, 1}, {-size * 0.35f, -size * 0.35f}, {size, size});
    dot->raycastTarget = false;
    auto* sh = dot->gameObject()->AddComponent<Shadow>();
    sh->effectDistance = {0, -2};
    return dot->gameObject();
}

// Makes one mission row and returns its MissionPopupItem, whose fields point at pieces inside the
// same object. Description, progress and count are left empty for the item to fill. A new piece
// that must change with a mission needs a field set here as well.
MissionPopupItem* BuildRow(platform::Transform* parent) {
    Image* bg = CreatePanel(parent, "MissionItem", {600, 128}, Palette::White, 28);
    GameObject* go = bg->gameObject();
    auto* le = go->AddComponent<LayoutElement>();
    // Repeats the panel's 600 by 128 as the preferred size a parent layout reads, so the two must
    // be changed together.
    le->preferredHeight = 128;
    le->preferredWidth = 600;
    auto* item = go->AddComponent<MissionPopupItem>();
    item->background = bg;
    item->normalColor = Palette::White;
    item->completeColor = kRowDone;

    Text* des = CreateText(go->transform(), "Description", "", 28, Palette::Ink, TextAlignment::Left, {360, 44});
    des->bold = true;
    // A long description shrinks to fit its 360 by 44 box, but not below size 20, so it doesn't
    // run under the reward on the right.
    des->autoSize = true;
    des->fontSizeMin = 20;
    RectTransform::Of(des->gameObject())->Place({0, 0.5f}, {30, 20}, {360, 44});
    item->missionDescription = des;
    Text* prog = CreateText(go->transform(), "Progress", "", 24, Palette::InkSoft, TextAlignment::Left, {360, 36});
    RectTransform::Of(prog->gameObject())->Place({0, 0.5f}, {30, -24}, {360, 36});
    item->missionProgress = prog;

    // The reward: its icon and count over the claim button.
    Image* icon = CreateImage(go->transform(), "RewardIcon", Sprite::Icon("fish"), Palette::Sky, {40, 40});
    RectTransform::Of(icon->gameObject())->Place({1, 0.5f}, {-150, 30}, {40, 40});
    icon->raycastTarget = false;
    item->rewardIcon = icon;
    // The sprite and colour lists run in the same order, so entry 1 is the goldfish with kGold. A
    // new reward kind needs an entry at the same index in both. Entry 0 matches the picture the
    // icon starts with.
    item->rewardSprites = {Sprite::Icon("fish"), Sprite::Icon("goldfish"), Sprite::Icon("gift")};
    item->rewardColors = {Palette::Sky, kGold, Palette::Pink};
    Text* count = CreateText(go->transform(), "RewardCount", "", 26, Palette::Ink, TextAlignment::Left, {110, 40});
    count->bold = true;
    RectTransform::Of(count->gameObject())->Place({1, 0.5f}, {-34, 30}, {106, 40});
    item->rewardCount = count;

    Button* claim = CreateButton(go->transform(), "RewardButton", "받기", {170, 60}, Palette::Secondary,
                                 Palette::White);
    RectTransform::Of(claim->gameObject())->Place({1, 0.5f}, {-24, -26}, {170, 60});
    if (Text* l = LabelOf(claim)) {
        l->fontSize = 28;
        l->outlineColor = Color::FromRGB(0x2E8B73);
        l->outlineWidth = 2;
    }
    // The press goes to this row's own component, so the handler needs no index to know which
    // mission it belongs to.
    claim->onClick.AddBound(item, &MissionPopupItem::OnClickReward);
    item->rewardButton = claim;

    // Takes the same anchor, offset and size as the claim button, so hiding one and showing the
    // other swaps them in place. Move both together. It starts hidden while the button starts
    // shown.
    GameObject* doneMark = CreateUIObject("Completed", go->transform());
    RectTransform::Of(doneMark)->Place({1, 0.5f}, {-24, -26}, {170, 60});
    Image* check = CreateImage(doneMark->transform(), "Check", Sprite::Icon("check"), Palette::Secondary, {44, 44});
    RectTransform::Of(check->gameObject())->Place({0, 0.5f}, {22, 0}, {44, 44});
    Text* got = CreateText(doneMark->transform(), "Label", "받음", 28, Palette::Secondary, TextAlignment::Left,
                           {110, 50});
    got->bold = true;
    RectTransform::Of(got->gameObject())->Place({0, 0.5f}, {76, 0}, {90, 50});
    doneMark->SetActive(false);
    item->completedIcon = doneMark;
    return item;
}

// Makes tab i, which must be 0 to kTabs - 1 because the name table is indexed without a check.
// Names are counted from 1: Tab0 shows "1단계". The lock and the focus bar are both left active, and
// the returned component holds them so that it can show or hide each.
MissionDifficultyButton* BuildTab(platform::Transform* parent, int i) {
    static const char* kNames[kTabs] = {"1단계", "2단계", "3단계", "4단계", "5단계"};
    Button* b = CreateButton(parent, std::string("Tab") + std::to_string(i), kNames[i], {112, 70},
                             Palette::Primary, Palette::White);
    if (Text* l = LabelOf(b)) {
        l->fontSize = 26;
        l->outlineColor = Color::FromRGB(0xC7601F);
        l->outlineWidth = 2;
    }
    auto* tab = b->gameObject()->AddComponent<MissionDifficultyButton>();
    tab->button = b;
    Image* lock = CreateImage(b->transform(), "Lock", Sprite::Icon("lock"), Palette::White, {28, 28});
    RectTransform::Of(lock->gameObject())->Place({0, 1}, {14, -14}, {28, 28});
    lock->raycastTarget = false;
    tab->lockIcon = lock->gameObject();
    Image* focus = CreateImage(b->transform(), "Focus", Sprite::RoundedRect(4), Palette::Ink, {80, 8});
    RectTransform::Of(focus->gameObject())->Place({0.5f, 0}, {0, -12}, {80, 8});
    focus->raycastTarget = false;
    tab->focus = focus->gameObject();
    auto* badge = b->gameObject()->AddComponent<UIBadge>();
    // Every tab gets the same badge type, and nothing set here tells a badge which tab it sits on.
    badge->badgeType = BadgeType::MISSION;
    badge->badgeObject = BadgeDot(b->transform());
    tab->badge = badge;
    return tab;
}

}  // namespace

// Fills the given root as a mission popup. The component has to exist before the frame and the
// buttons, since BuildPopupFrame takes it and the handlers are bound to it.
void BuildMissionPopup(GameObject* root) {
    auto* popup = root->AddComponent<MissionPopup>();
    PopupFrame f = BuildPopupFrame(root, popup, {kPanelW, kPanelH}, "미션");
    platform::Transform* panel = f.panel->transform();

    Button* close = CreateButton(panel, "Close", "", {76, 76}, Palette::Neutral, Palette::White);
    RectTransform::Of(close->gameObject())->Place({1, 1}, {-26, -26}, {76, 76});
    Image* x = CreateImage(close->transform(), "X", Sprite::Icon("close"), Palette::White, {38, 38});
    x->raycastTarget = false;
    close->onClick.AddBound(popup, [](MissionPopup* p) { p->Close(); });

    // Group tabs.
    GameObject* tabs = CreateUIObject("Tabs", panel);
    RectTransform::Of(tabs)->Place({0.5f, 1}, {0, -104}, {600, 84});
    auto* row = tabs->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 10;
    row->childAlignment = TextAnchor::MiddleCenter;
    for (int i = 0; i < kTabs; ++i) {
        MissionDifficultyButton* t = BuildTab(tabs->transform(), i);
        auto* le = t->gameObject()->AddComponent<LayoutElement>();
        le->preferredWidth = 112;
        le->preferredHeight = 70;
        // The index is captured by value because the handler runs long after the loop variable is
        // gone. Tabs are pushed in loop order, so position i in missionDifficultyButtons is the
        // tab that reports i.
        t->button->onClick.AddBound(popup, [i](MissionPopup* p) { p->OnClickDifficulty(i); });
        popup->missionDifficultyButtons.push_back(t);
    }

    // The group's prize.
    Image* prize = CreatePanel(panel, "Prize", {600, 170}, Color::FromRGB(0xFFF0D6), 30);
    RectTransform::Of(prize->gameObject())->Place({0.5f, 1}, {0, -206}, {600, 170});
    GameObject* placeholder = CreateUIObject("Placeholder", prize->transform());
    RectTransform::Of(placeholder)->Stretch();
    Image* gift = CreateImage(placeholder->transform(), "Gift", Sprite::Icon("gift"), Palette::Pink, {110, 110});
    RectTransform::Of(gift->gameObject())->Place({0, 0.5f}, {44, 0}, {110, 110});
    gift->raycastTarget = false;
    Text* prizeText = CreateText(placeholder->transform(), "Text", "단계를 모두 완료하면\n이벤트에 응모할 수 있어요!",
                                 28, Palette::Ink, TextAlignment::Left, {380, 120});
    prizeText->lineSpacing = 1.1f;
    RectTransform::Of(prizeText->gameObject())->Place({0, 0.5f}, {180, 0}, {390, 120});
    popup->prizePlaceholder = placeholder;
    // Starts inactive and with no sprite, so the placeholder is what the prize panel shows at
    // first. The 580 by 150 box leaves 10 on each side of the 600 by 170 panel, and preserveAspect
    // keeps a picture of another shape from being stretched to it.
    Image* picture = CreateImage(prize->transform(), "Picture", nullptr, Palette::White, {580, 150});
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    picture->gameObject()->SetActive(false);
    popup->downloadTexture = picture;

    // The missions.
    ScrollRect* list = CreateScrollView(panel, "List", {620, 470}, 12);
    // The blocks are stacked by hand from the panel's top: tabs end at 104 + 84 = 188, the prize
    // runs from 206 to 376, the list from 396 to 866. Making one taller means moving those below
    // it.
    RectTransform::Of(list->gameObject())->Place({0.5f, 1}, {0, -396}, {620, 470});
    popup->scrollRect = list;
    MissionPopupItem* item = BuildRow(list->content->transform());
    // The row is a pattern, not a mission, so it stays inactive inside the list's content and is
    // handed over as itemTemplate.
    item->gameObject()->SetActive(false);
    popup->itemTemplate = item;

    // Event entry.
    Button* join = CreateButton(panel, "JoinEvent", "이벤트 응모", {360, 92}, Palette::Primary, Palette::White);
    RectTransform::Of(join->gameObject())->Place({0.5f, 0}, {0, 44}, {360, 92});
    if (Text* l = LabelOf(join)) {
        l->outlineColor = Color::FromRGB(0xC7601F);
        l->outlineWidth = 2;
    }
    join->onClick.AddBound(popup, &MissionPopup::OnClickEventJoin);
    popup->joinEvent = join;
    // Occupies the join button's exact rectangle, so the two can be swapped without the layout
    // moving. Only the button is visible at first.
    GameObject* entered = CreateUIObject("JoinEventComplete", panel);
    RectTransform::Of(entered)->Place({0.5f, 0}, {0, 44}, {360, 92});
    Image* mark = CreateImage(entered->transform(), "Check", Sprite::Icon("check"), Palette::Secondary, {50, 50});
    RectTransform::Of(mark->gameObject())->Place({0, 0.5f}, {70, 0}, {50, 50});
    Text* enteredText = CreateText(entered->transform(), "Label", "응모 완료", 34, Palette::Secondary,
                                   TextAlignment::Left, {220, 60});
    enteredText->bold = true;
    RectTransform::Of(enteredText->gameObject())->Place({0, 0.5f}, {132, 0}, {200, 60});
    entered->SetActive(false);
    popup->joinEventComplete = entered;

    Image* busy = CreateImage(panel, "Indicator", Sprite::Icon("spinner"), Palette::Primary, {80, 80});
    RectTransform::Of(busy->gameObject())->Place({0.5f, 0.5f}, {0, -100}, {80, 80});
    // Hidden until the popup shows it through its indicator field, which holds the object rather
    // than the image.
    busy->gameObject()->SetActive(false);
    popup->indicator = busy->gameObject();
}

// Returns the manager that Instance already reports, so a repeated call does not build a second
// canvas. Otherwise it builds the banner first and adds the manager to the same canvas root, which
// ties the lifetimes of the two together.
MissionManager* CreateMissionManager() {
    if (MissionManager* m = MissionManager::Instance()) return m;
    Canvas* canvas = CreateCanvas("MissionManager", 900);
    GameObject* root = canvas->gameObject();
    // The banner, hidden above the top edge between alerts.
    GameObject* alertObj = CreateUIObject("MissionCompletedAlert", root->transform());
    RectTransform::Of(alertObj)->Stretch();
    Image* banner = CreatePanel(alertObj->transform(), "Banner", {640, 150}, Color::FromRGB(0xFFE2B8), 40);
    RectTransform::Of(banner->gameObject())->Place({0.5f, 1}, {0, -150}, {640, 150});
    // The banner and its pictures take no presses, so an alert doesn't get in the way of what is
    // underneath.
    banner->raycastTarget = false;
    Image* inner = CreateImage(banner->transform(), "Inner", Sprite::RoundedRect(34), Palette::Panel, {624, 134});
    inner->raycastTarget = false;
    Image* trophy = CreateImage(banner->transform(), "Trophy", Sprite::Icon("trophy"), kGold, {84, 84});
    RectTransform::Of(trophy->gameObject())->Place({0, 0.5f}, {36, 0}, {84, 84});
    trophy->raycastTarget = false;
    Text* title = CreateText(banner->transform(), "Title", "미션 완료!", 32, Color::FromRGB(0xC7601F),
                             TextAlignment::Left, {480, 46});
    title->bold = true;
    RectTransform::Of(title->gameObject())->Place({0, 0.5f}, {144, 26}, {470, 46});
    Text* msg = CreateText(banner->transform(), "Message", "", 28, Palette::Ink, TextAlignment::Left, {480, 44});
    msg->autoSize = true;
    msg->fontSizeMin = 20;
    RectTransform::Of(msg->gameObject())->Place({0, 0.5f}, {144, -24}, {470, 44});
    auto* alert = alertObj->AddComponent<MissionCompletedAlert>();
    alert->title = title;
    alert->completedMessage = msg;
    // The alert is given the banner's rect, not its own stretched one, so the banner can be moved
    // while its holder stays put.
    alert->banner = RectTransform::Of(banner->gameObject());

    auto* m = root->AddComponent<MissionManager>();
    m->missionCompletedAlert = alert;
    return m;
}

// Stores the builder under its path and builds nothing yet. The path must match the one used to
// open the popup.
void RegisterMissionTemplates() {
    platform::Resources::RegisterTemplate("Popup/MissionPopup", BuildMissionPopup);
}

void WireProgression() {
    using Session = Quillon::BackendServerBehaviour;
    RegisterMissionTemplates();
    CreateMissionManager();
    BadgeManager::RegisterAtStartup();
    // The hooks look the manager up when called and do nothing if there is none, instead of
    // keeping a pointer that could outlive it. They are assigned, not appended, so setting them
    // again replaces them.
    Session::missionInitialize = [] {
        if (MissionManager* m = MissionManager::Instance()) m->Initialize();
    };
    Session::missionInitializeWithClearCache = [] {
        if (MissionManager* m = MissionManager::Instance()) m->InitializeWithClearCache();
    };
    Session::badgeClearCacheWithBroadcasting = [] { BadgeManager::ClearCacheWithBroadcasting(); };
}

}  // namespace Mewlark::Scenes
