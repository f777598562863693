/*
 * Builds the skill upgrade popup's object tree in code and hands the builder over as a template.
 * BuildUpgradePopup puts the popup component on the root it is given, adds the frame, the fish
 * counter and a box with one skill row, and fills the components' pointers as the widgets are
 * made. Clicks run the other way: the buttons call OnUpgrade on the row's item or Close on the
 * popup. The cards and the coloured stars are drawn on the CPU by Paint, from small shape and
 * colour functions.
 */
#include "scenes/upgrade/upgrade_popup_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/resources.h"
#include "progression/upgrade_fish_counter.h"
#include "progression/upgrade_popup.h"
#include "progression/upgrade_skill_item.h"
#include "scenes/popups/popup_look.h"
#include "scenes/popups/settings_popup_widgets.h"
#include "scenes/runui/hud_icons.h"

namespace Mewlark::Scenes {

using namespace platform::ui;
using platform::Color;
using platform::GameObject;
using platform::Transform;
using platform::Vector2;

namespace {

// Serves both as the card's size in the layout and as the pixel size of its picture; the skill
// box's height is worked out from it too.
constexpr Vector2 kItemSize{616, 214};
constexpr Color kFishBtn = Color::FromRGB(0x74C3F0);
constexpr Color kGoldBtn = Color::FromRGB(0xFFC23D);
constexpr Color kSuperBtn = Color::FromRGB(0xB07CF0);

// A picture painted with 4x4 samples a pixel from an inside test and a
// colour function on the unit rectangle (y up).
SpritePtr Paint(int w, int h, const std::function<bool(float, float)>& inside,
                const std::function<Color(float, float)>& color, const std::string& name) {
    // Starts as all zeros, so the pixels skipped below stay fully transparent.
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    constexpr int k = 4;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            int hits = 0;
            for (int sy = 0; sy < k; ++sy)
                for (int sx = 0; sx < k; ++sx) {
                    // Samples sit at the centres of a 4x4 grid in the pixel: the first is (0 +
                    // 0.5) / 4 = 0.125 of a pixel from its left side.
                    float x = (static_cast<float>(col) + (static_cast<float>(sx) + 0.5f) / k) / static_cast<float>(w);
                    // Row 0 is the top of the picture while y grows upwards, hence the 1 minus.
                    float y = 1.f - (static_cast<float>(row) + (static_cast<float>(sy) + 0.5f) / k) / static_cast<float>(h);
                    hits += inside(x, y) ? 1 : 0;
                }
            if (!hits) continue;
            float x = (static_cast<float>(col) + 0.5f) / static_cast<float>(w);
            float y = 1.f - (static_cast<float>(row) + 0.5f) / static_cast<float>(h);
            // The colour is taken once, at the pixel's centre, which on an edge pixel may lie just
            // outside the shape; a colour function has to cope with that.
            Color c = color(x, y);
            std::uint8_t* p = &px[(static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(c.b * 255));
            // Coverage goes into alpha alone and leaves the colour as it is: an opaque pixel with
            // 8 of 16 samples inside gets 255 * 8 / 16 = 127.5, rounded to 128. Channels must lie
            // within 0 and 1 to fit a byte.
            p[3] = static_cast<std::uint8_t>(std::lround(c.a * 255 * static_cast<float>(hits) / (k * k)));
        }
    return Sprite::FromRGBA(w, h, std::move(px), name);
}

bool InStar(float x, float y) {
    // Five points: inside when the point is within the star's radius at its angle.
    float dx = x - 0.5f, dy = y - 0.47f;
    float r = std::sqrt(dx * dx + dy * dy);
    // Taking off a quarter turn puts angle 0 straight up, so one point is at the top. The star is
    // the same left and right, which lets fabs below fold the negative angles over.
    float a = std::atan2(dy, dx) - 1.5707963f;
    float seg = 2.f * 3.1415927f / 5.f;
    float t = std::fmod(std::fabs(a), seg) / seg;  // 0 at a point, 0.5 between points
    // The radius falls evenly with the angle, from 0.47 at a point to 0.21 midway between two. At
    // t = 0.25 it is 0.47 - 0.26 * 0.5 = 0.34.
    float edge = 0.47f - (0.47f - 0.21f) * (1.f - std::fabs(1.f - 2.f * t));
    return r < edge;
}

// t 0 gives a and t 1 gives b, alpha included. t is not clamped; the gradients here pass a pixel's
// y, which stays between 0 and 1.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

SpritePtr StarSprite(Color top, Color bottom, const std::string& name) {
    return Paint(56, 56, InStar, [=](float, float y) { return Mix(bottom, top, y); }, name);
}

// A skill's card, drawn at the row's own size so its corners stay round: a
// soft gradient with a rim of its own colour.
SpritePtr CardBackground(Color top, Color bottom, Color rim, float rimWidth, const std::string& name) {
    // One pixel for each layout unit, so the corner radius and the rim width are in layout units
    // as well.
    const int w = static_cast<int>(kItemSize.x), h = static_cast<int>(kItemSize.y);
    const float r = 30.f;
    auto inside = [=](float x, float y) {
        float px = x * static_cast<float>(w), py = y * static_cast<float>(h);
        // (cx, cy) is the nearest point of the card shrunk by r on each side, and a sample is
        // inside when it is within r of it. At (10, 10) that point is (30, 30), and 400 + 400 =
        // 800 is under 900: inside. At (5, 5) the sum is 1250: outside. The card must measure at
        // least 2 * r each way, or clamp gets crossed bounds.
        float cx = std::clamp(px, r, static_cast<float>(w) - r), cy = std::clamp(py, r, static_cast<float>(h) - r);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    };
    auto color = [=](float x, float y) {
        float px = x * static_cast<float>(w), py = y * static_cast<float>(h);
        float cx = std::clamp(px, r, static_cast<float>(w) - r), cy = std::clamp(py, r, static_cast<float>(h) - r);
        float fromEdge = r - std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
        // Away from the corners the nearer straight side gives the distance. The two sides left
        // out are more than r away, so this holds for rims no wider than r.
        if (px > r && px < static_cast<float>(w) - r) fromEdge = std::min(py, static_cast<float>(h) - py);
        else if (py > r && py < static_cast<float>(h) - r) fromEdge = std::min(px, static_cast<float>(w) - px);
        // An edge pixel whose centre is just outside the arc has a negative distance and so still
        // gets the rim's colour.
        if (fromEdge < rimWidth) return rim;
        return Mix(bottom, top, y);
    };
    return Paint(w, h, inside, color, name);
}

// A price button: a currency icon and the price (the price text is returned).
Button* PriceButton(Transform* parent, const std::string& name, Color color, const std::string& icon,
                    const std::string& caption, Vector2 size, Text*& price) {
    Button* b = CreateButton(parent, name, "", size, color, Palette::White);
    // The price gets a text of its own below, so the button's built-in label is switched off.
    if (Text* l = LabelOf(b)) l->gameObject()->SetActive(false);
    Image* disc = CreateImage(b->transform(), "IconDisc", Sprite::Circle(), Palette::White, {58, 58});
    disc->raycastTarget = false;
    // With a caption, the icon and the price sit a little lower to leave it room at the top edge.
    RT(disc)->Place({0, 0.5f}, {12, caption.empty() ? 0.f : -10.f}, {58, 58});
    Icon(disc->transform(), "Icon", icon, {46, 46});
    if (!caption.empty()) {
        Text* c = Label(b->transform(), "Caption", caption, 22, Palette::White, TextAlignment::Center,
                        {size.x, 30}, true);
        c->outlineColor = Color{0.3f, 0.15f, 0.4f, 0.6f};
        c->outlineWidth = 1.5f;
        RT(c)->Place({0.5f, 1}, {0, -4}, {size.x, 30});
    }
    price = Label(b->transform(), "Price", "0", 34, Palette::White, TextAlignment::Center, {size.x - 70, 50}, true);
    price->outlineColor = Color{0.25f, 0.16f, 0.1f, 0.55f};
    price->outlineWidth = 2;
    price->wordWrap = false;
    // The disc ends at 12 + 58 = 70 from the left. The price is size.x - 80 wide and ends 10 from
    // the right, so it starts at 70 too, whatever the button's width.
    RT(price)->Place({1, 0.5f}, {-10, caption.empty() ? 0.f : -12.f}, {size.x - 80, 50});
    return b;
}

UpgradeSkillItem* BuildItem(Transform* parent) {
    // Static because one card takes 616 * 214 * 16, about 2.1 million, inside tests: both are
    // painted on the first call and shared by later rows.
    static const SpritePtr normalBg =
        CardBackground(Color::FromRGB(0xFFF7EC), Color::FromRGB(0xFFEBD3), kCardLine, 3, "upgrade_card_bg");
    static const SpritePtr fullBg = CardBackground(Color::FromRGB(0xFFF3C4), Color::FromRGB(0xFFDB7A),
                                                   Color::FromRGB(0xF5B83A), 6, "upgrade_full_bg");
    Image* bg = CreateImage(parent, "SkillItem", normalBg, Palette::White, kItemSize);
    bg->raycastTarget = false;
    auto* item = bg->gameObject()->AddComponent<UpgradeSkillItem>();
    Transform* t = bg->transform();
    item->bgImg = bg;
    item->notFullUpBgSprite = normalBg;
    item->fullUpBgSprite = fullBg;

    Image* disc = CreateImage(t, "IconDisc", Sprite::Circle(), Palette::White, {132, 132});
    disc->raycastTarget = false;
    RT(disc)->Place({0, 0.5f}, {22, 0}, {132, 132});
    Image* icon = Icon(disc->transform(), "SkillIcon", "star", {100, 100});
    item->skillIcon = icon;
    item->skillIconList = SkillSprites();

    Text* desc = Label(t, "SkillDesc", "", 28, Palette::Ink, TextAlignment::Left, {430, 44}, true);
    desc->wordWrap = false;
    desc->autoSize = true;
    desc->fontSizeMin = 20;
    RT(desc)->Place({0, 1}, {172, -20}, {430, 44});
    item->skillDesc = desc;

    GameObject* stars = CreateUIObject("StarList", t);
    RT(stars)->Place({0, 1}, {172, -72}, {420, 42});
    auto* row = stars->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 0;
    row->childAlignment = TextAnchor::MiddleLeft;
    // The layout only places the stars, and they keep their 40x40 size. Ten of them take 400 of
    // the row's 420 units; an eleventh would overrun it.
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    item->noStar = Sprite::Icon("star_empty");
    item->normalStar = StarSprite(Color::FromRGB(0xFFD65C), Color::FromRGB(0xF39A1E), "star_normal");
    item->superStar = StarSprite(Color::FromRGB(0xF29CFF), Color::FromRGB(0x8E5BEA), "star_super");
    for (int i = 0; i < UpgradeSkillItem::kStarCount; ++i) {
        Image* s = CreateImage(stars->transform(), "Star" + std::to_string(i), item->noStar, Color::white(), {40, 40});
        s->raycastTarget = false;
        s->preserveAspect = true;
    }
    // The item is given only the parent, so the children's order is the order of the stars.
    item->starList = stars->transform();

    // Normal upgrade: fish or gold fish.
    GameObject* normal = CreateUIObject("NormalUpBtn", t);
    // Two 200 wide buttons pinned to the left and right ends leave a gap of 20 between them.
    RT(normal)->Place({1, 0}, {-20, 18}, {420, 84});
    Button* fish = PriceButton(normal->transform(), "FishButton", kFishBtn, "fish", "", {200, 84},
                               item->normalUpPriceFish);
    RT(fish)->Place({0, 0.5f}, {0, 0}, {200, 84});
    // The item is handed to AddBound instead of being captured: a captured pointer would still
    // name this row after the row is cloned. The flag is false for paying with fish, true for gold
    // fish.
    fish->onClick.AddBound(item, [](UpgradeSkillItem* i) { i->OnUpgrade(false); });
    Button* gold = PriceButton(normal->transform(), "GoldButton", kGoldBtn, "goldfish", "", {200, 84},
                               item->normalUpPriceGold);
    RT(gold)->Place({1, 0.5f}, {0, 0}, {200, 84});
    gold->onClick.AddBound(item, [](UpgradeSkillItem* i) { i->OnUpgrade(true); });
    item->normalUpBtn = normal;

    // Super upgrade: gold fish only.
    Button* super = PriceButton(t, "SuperUpBtn", kSuperBtn, "goldfish", "슈퍼 강화", {260, 84},
                                item->superUpPriceGold);
    RT(super)->Place({1, 0}, {-20, 18}, {260, 84});
    // Passes the same flag as the gold button, so the call itself does not tell a super upgrade
    // from a normal one.
    super->onClick.AddBound(item, [](UpgradeSkillItem* i) { i->OnUpgrade(true); });
    item->superUpBtn = super->gameObject();
    super->gameObject()->SetActive(false);

    // The maximum level.
    Image* max = CreateImage(t, "FullUp", Sprite::RoundedRect(30), Color::FromRGB(0xF08A24), {220, 72});
    max->raycastTarget = false;
    RT(max)->Place({1, 0}, {-20, 24}, {220, 72});
    Image* crown = Icon(max->transform(), "Star", "star", {44, 44});
    RT(crown)->Place({0, 0.5f}, {18, 0}, {44, 44});
    Text* maxText = Label(max->transform(), "Label", "MAX", 38, Palette::White, TextAlignment::Center, {140, 60}, true);
    maxText->outlineColor = Color::FromRGB(0xB4541C);
    maxText->outlineWidth = 2;
    RT(maxText)->Place({1, 0.5f}, {-14, 0}, {140, 60});
    item->fullUpObj = max->gameObject();
    // The normal pair, the super button and this badge share the bottom right corner and would
    // overlap, so a new row starts with just the normal pair showing.
    max->gameObject()->SetActive(false);
    return item;
}

// One currency pill of the counter.
Text* CurrencyPill(Transform* parent, const std::string& name, const std::string& icon, float x) {
    Image* pill = CreateImage(parent, name, Sprite::RoundedRect(34), Palette::White, {270, 68});
    pill->raycastTarget = false;
    RT(pill)->Place({0.5f, 0.5f}, {x, 0}, {270, 68});
    Image* ic = Icon(pill->transform(), "Icon", icon, {64, 64});
    RT(ic)->Place({0, 0.5f}, {6, 0}, {64, 64});
    Text* count = Label(pill->transform(), "Count", "0", 36, Palette::Ink, TextAlignment::Right, {180, 60}, true);
    count->wordWrap = false;
    RT(count)->Place({1, 0.5f}, {-22, 0}, {180, 60});
    return count;
}

}  // namespace

void BuildUpgradePopup(GameObject* root) {
    auto* popup = root->AddComponent<UpgradePopup>();
    const Vector2 panelSize{668, 1190};
    PopupFrame f = BuildPopupFrame(root, popup, panelSize, "스킬 강화");
    Transform* panel = f.panel->transform();
    Button* close = CloseButton(panel);
    close->onClick.AddBound(popup, [](UpgradePopup* p) { p->Close(); });

    GameObject* bar = CreateUIObject("FishCounter", panel);
    RT(bar)->Place({0.5f, 1}, {0, -96}, {600, 72});
    auto* counter = bar->AddComponent<UpgradeFishCounter>();
    // At 146 either side of the middle, the 270 wide pills leave 2 * (146 - 135) = 22 between
    // them.
    counter->fishCountText = CurrencyPill(bar->transform(), "Fish", "fish", -146);
    counter->goldFishCountText = CurrencyPill(bar->transform(), "GoldFish", "goldfish", 146);
    popup->fishCounter = counter;

    GameObject* box = CreateUIObject("SkillBox", panel);
    RectTransform* brt = RT(box);
    brt->SetAnchors({0.5f, 1}, {0.5f, 1});
    brt->SetPivot({0.5f, 1});
    // Room for four rows and three gaps: 4 * 214 + 3 * 20 = 916. Starting 188 below the panel's
    // top, the box ends at 1104 of 1190. More rows or a taller card need a new panel size.
    brt->SetSizeDelta({kItemSize.x, 4 * kItemSize.y + 3 * 20});
    brt->SetAnchoredPosition({0, -188});
    auto* col = box->AddComponent<VerticalLayoutGroup>();
    col->spacing = 20;
    col->childAlignment = TextAnchor::UpperCenter;
    col->childControlWidth = false;
    col->childControlHeight = false;
    col->childForceExpandWidth = false;
    col->childForceExpandHeight = false;
    // The returned item is not kept: the popup gets only the box, with this row as its single
    // child.
    BuildItem(box->transform());
    popup->skillBoxParent = box->transform();
}

void RegisterUpgradePopupTemplate() {
    platform::Resources::RegisterTemplate("Popup/UpgradePopup", BuildUpgradePopup);
}

}  // namespace Mewlark::Scenes
