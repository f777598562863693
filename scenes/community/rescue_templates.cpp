/*
 * Builds the cat-rescue popup, the why-donate popup and the lobby's donation gauge in code, and
 * registers the two popups by name. Each popup builder adds its popup component to the given root,
 * hangs the frame and widgets below it, stores the widgets the component works with in its fields,
 * binds the clicks and leaves the root inactive. The lobby bar and the rescue popup share one
 * helper for the gauge's contents. Cat heads and slot tiles are computed pixel by pixel. Apart
 * from the completion badge's pose, run-time behaviour belongs to the components wired here, which
 * depend on those fields being set.
 */
#include "scenes/community/rescue_templates.h"

#include <cmath>

#include "community/cat_rescue_popup.h"
#include "community/cat_rescue_popup_item.h"
#include "community/why_donate_popup.h"
#include "platform/core/resources.h"
#include "platform/render/animator.h"
#include "platform/ui/ui_factory.h"
#include "scenes/popups/popup_look.h"

namespace Mewlark::Scenes {

using namespace platform::ui;
using platform::Color;
using platform::GameObject;
using platform::Vector2;

namespace {

// A cat's head drawn into pixels: a round face with two ears, optionally
// with eyes and a nose (a rescued cat) or as a plain silhouette.
SpritePtr CatHead(Color fur, bool face) {
    const int n = 96;
    // Zeroed bytes mean alpha 0, so every pixel the loop skips stays transparent around the head.
    std::vector<std::uint8_t> px(static_cast<size_t>(n * n * 4), 0);
    auto inTri = [](float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
        auto s = [](float px, float py, float qx, float qy, float rx, float ry) {
            return (px - rx) * (qy - ry) - (qx - rx) * (py - ry);
        };
        // The sign of each value tells on which side of one edge the point lies. Inside the
        // triangle no two signs conflict, whichever way round the corners are listed, so the
        // mirrored right ear needs no reordering. A point exactly on an edge counts as inside.
        float d1 = s(x, y, ax, ay, bx, by), d2 = s(x, y, bx, by, cx, cy), d3 = s(x, y, cx, cy, ax, ay);
        bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Pixel centres mapped to 0..1, so the shape does not depend on n. y grows downwards:
            // the ear tips are at 0.12 and the chin ends near 0.58 + sqrt(0.105), about 0.90.
            float fx = (x + 0.5f) / n, fy = (y + 0.5f) / n;
            float dx = fx - 0.5f, dy = fy - 0.58f;
            bool head = dx * dx / 0.13f + dy * dy / 0.105f < 1;
            bool ears = inTri(fx, fy, 0.16f, 0.5f, 0.22f, 0.12f, 0.44f, 0.32f) ||
                        inTri(fx, fy, 0.84f, 0.5f, 0.78f, 0.12f, 0.56f, 0.32f);
            if (!head && !ears) continue;
            Color c = fur;
            if (face) {
                auto near = [&](float cx, float cy, float r) { return (fx - cx) * (fx - cx) + (fy - cy) * (fy - cy) < r * r; };
                if (near(0.38f, 0.55f, 0.045f) || near(0.62f, 0.55f, 0.045f)) c = Color::FromRGB(0x3B2F2F);
                if (near(0.5f, 0.66f, 0.03f)) c = Color::FromRGB(0xE07A7A);
                // The inner ears are tested last, so their colour would win over an eye or the
                // nose if the shapes were ever moved to overlap.
                if (inTri(fx, fy, 0.22f, 0.42f, 0.25f, 0.2f, 0.37f, 0.32f) ||
                    inTri(fx, fy, 0.78f, 0.42f, 0.75f, 0.2f, 0.63f, 0.32f))
                    c = Color::FromRGB(0xF7B6B6);
            }
            size_t i = static_cast<size_t>((y * n + x) * 4);
            px[i] = static_cast<std::uint8_t>(c.r * 255);
            px[i + 1] = static_cast<std::uint8_t>(c.g * 255);
            px[i + 2] = static_cast<std::uint8_t>(c.b * 255);
            px[i + 3] = 255;
        }
    }
    return Sprite::FromRGBA(n, n, std::move(px), face ? "cat_rescued" : "cat_waiting");
}

// A rounded tile of one colour, as a picture (the slot backgrounds).
SpritePtr Tile(Color c, const char* name) {
    const int n = 64, r = 14;
    std::vector<std::uint8_t> px(static_cast<size_t>(n * n * 4), 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The nearest point of the inner square (14..49 on both axes) is the centre to measure
            // from, which rounds only the corners. Pixel (0, 0) is about 19.8 from (14, 14) and
            // stays transparent; pixel (0, 30) is exactly 14 from (14, 30) and is painted.
            int cx = std::clamp(x, r, n - 1 - r), cy = std::clamp(y, r, n - 1 - r);
            float d = std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy));
            if (d > r) continue;
            size_t i = static_cast<size_t>((y * n + x) * 4);
            px[i] = static_cast<std::uint8_t>(c.r * 255);
            px[i + 1] = static_cast<std::uint8_t>(c.g * 255);
            px[i + 2] = static_cast<std::uint8_t>(c.b * 255);
            px[i + 3] = 255;
        }
    return Sprite::FromRGBA(n, n, std::move(px), name);
}

// Makes one slot with both looks stored on its item, so a change of state only has to swap
// sprites. The four pictures are drawn anew on each call, which is cheap enough for the single
// call made here but would add up if slots were built in a loop.
void BuildSlot(platform::Transform* parent) {
    GameObject* go = CreateUIObject("Slot", parent);
    RectTransform::Of(go)->Place({0.5f, 0.5f}, {0, 0}, {96, 96});
    auto* item = go->AddComponent<CatRescuePopupItem>();
    item->rescueBg = Tile(Color::FromRGB(0xFFD9A8), "slot_rescued");
    item->notRescueBg = Tile(Color::FromRGB(0xEFE7DF), "slot_waiting");
    item->rescueIcon = CatHead(Color::FromRGB(0xF4A259), true);
    item->notRescueIcon = CatHead(Color::FromRGB(0xD6CCC2), false);
    // Both images start with the waiting look, the state of a slot before any cat is assigned to
    // it.
    item->rescueBgImg = CreateImage(go->transform(), "Bg", item->notRescueBg, Color::white(), {96, 96});
    RectTransform::Of(item->rescueBgImg->gameObject())->Stretch();
    item->rescueIconImg = CreateImage(go->transform(), "Icon", item->notRescueIcon, Color::white(), {74, 74});
    RectTransform::Of(item->rescueIconImg->gameObject())->Place({0.5f, 0.5f}, {0, 0}, {74, 74});
    item->rescueIconImg->raycastTarget = false;
    // The gift form (unused by the rescue popup, which shows cats only).
    item->giftIconObj = CreateUIObject("Gift", go->transform());
    RectTransform::Of(item->giftIconObj)->Place({0.5f, 0.5f}, {0, 0}, {70, 70});
    item->giftIconImg = CreateImage(item->giftIconObj->transform(), "GiftIcon", Sprite::Icon("gift"), Color::white(), {70, 70});
    item->getGiftObj = CreateUIObject("GetGift", go->transform());
    RectTransform::Of(item->getGiftObj)->Stretch();
    item->getGiftBtn = CreateButton(item->getGiftObj->transform(), "GetGiftButton", "받기", {90, 40});
    RectTransform::Of(item->getGiftBtn->gameObject())->Place({0.5f, 0}, {0, 6}, {90, 40});
    // Init stays last, when all the pictures, images and gift objects assigned above are in place.
    item->Init(true, false);
}

std::shared_ptr<const platform::AnimatorController> CompleteController() {
    // Built on the first call and then shared: every later call returns the same controller, const
    // so that one user cannot change it for the others.
    static auto c = [] {
        auto ctl = std::make_shared<platform::AnimatorController>();
        ctl->name = "CompleteDonate";
        ctl->AddLayer("Base").AddState("Complete", 1.6f, false);
        return ctl;
    }();
    return c;
}

// Pops the completion badge in and lets it rest, from the animator's time.
struct CompletePose : platform::Component {
    // Both pointers must be set by the builder; until then Update does nothing.
    platform::Animator* animator = nullptr;
    platform::Transform* badge = nullptr;
    CompletePose() = default;
    CompletePose(const CompletePose&) = default;
    void Update() override {
        if (!animator || !badge) return;
        float t = std::min(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.f);
        // Grows from 0.6 to 1.2 over the first fifth of the animation, settles back to 1 by 0.3
        // and stays there. At t = 0.1 the scale is 0.9, at 0.25 it is 1.1. The pieces meet at 1.2
        // and 1, so changing one number means adjusting its neighbour to avoid a visible jump.
        float s = t < 0.2f ? 0.6f + 0.6f * (t / 0.2f) : (t < 0.3f ? 1.2f - 2.f * (t - 0.2f) : 1.f);
        badge->SetLocalScale({s, s, 1});
    }
    // The defaulted copy constructor copies the raw pointers, so a copy would still refer to the
    // source's animator and badge without this. A new pointer field needs its own line here.
    void RemapReferences(const platform::Remapper& m) override {
        m.Remap(animator);
        m.Remap(badge);
    }
};

// The gauge's parts inside a panel of the given size (positions are those of
// each rectangle's anchor point).
DonationGauge* FillGauge(Image* bg, Vector2 size) {
    auto* gauge = bg->gameObject()->AddComponent<DonationGauge>();
    Text* label = CreateText(bg->transform(), "Label", "함께 모은 사료", 28, Palette::Ink, TextAlignment::Left, {300, 44});
    label->bold = true;
    RectTransform::Of(label->gameObject())->Place({0, 1}, {26, -18}, {300, 44});
    // 52 is the 26 margin on both sides; 120 is the 110 wide percent text plus a gap of 10. A 560
    // wide panel gives a bar of 388, a 580 wide one 408. The width is computed once, so size must
    // match the panel's real size.
    const float barWidth = size.x - 52 - 120;
    gauge->gaugeSlider = CreateSlider(bg->transform(), "Gauge", 0, 1, 0, {barWidth, 36});
    gauge->gaugeSlider->interactable = false;
    RectTransform::Of(gauge->gaugeSlider->gameObject())->Place({0, 0.5f}, {26, -4}, {barWidth, 36});
    // A gauge, not a control: no handle.
    if (platform::Transform* handle = gauge->gaugeSlider->transform()->Find("Handle Slide Area"))
        handle->gameObject()->SetActive(false);
    gauge->gaugePerText = CreateText(bg->transform(), "Percent", "0%", 30, Palette::Primary, TextAlignment::Right, {110, 44});
    gauge->gaugePerText->bold = true;
    RectTransform::Of(gauge->gaugePerText->gameObject())->Place({1, 0.5f}, {-26, -4}, {110, 44});
    gauge->strText = CreateText(bg->transform(), "Weight", "0kg/0kg", 24, Palette::InkSoft, TextAlignment::Left, {300, 36});
    RectTransform::Of(gauge->strText->gameObject())->Place({0, 0}, {26, 14}, {300, 36});
    Button* info = CreateButton(bg->transform(), "InfoButton", "?", {52, 52}, Palette::Sky);
    // The button covers 216..268 from the left, within the label's box of 26..326, so a label text
    // wider than 190 would run into it.
    RectTransform::Of(info->gameObject())->Place({0, 1}, {216, -14}, {52, 52});
    info->onClick.AddBound(gauge, &DonationGauge::OnOpenInfo);
    return gauge;
}

}  // namespace

DonationGauge* BuildDonationGauge(platform::Transform* parent, Vector2 size) {
    Image* bg = CreatePanel(parent, "DonationGauge", size, Color::FromRGB(0xFFF1DD), 30);
    DonationGauge* gauge = FillGauge(bg, size);
    // The whole bar opens the rescue popup.
    Button* open = bg->gameObject()->AddComponent<Button>();
    open->targetGraphic = bg;
    open->onClick.AddBound(gauge, &DonationGauge::OnOpenRescuePopup);
    return gauge;
}

void BuildCatRescuePopup(GameObject* root) {
    auto* popup = root->AddComponent<CatRescuePopup>();
    const Vector2 panelSize{660, 1080};
    PopupFrame f = BuildPopupFrame(root, popup, panelSize, "고양이 구조");
    platform::Transform* panel = f.panel->transform();

    Button* close = CreateButton(panel, "CloseButton", "", {72, 72}, Color::FromRGB(0xE9DFD5));
    RectTransform::Of(close->gameObject())->Place({1, 1}, {-40, -40}, {72, 72});
    Image* x = CreateImage(close->transform(), "X", Sprite::Icon("close"), Palette::Ink, {36, 36});
    x->raycastTarget = false;
    // The lambda captures nothing and receives the popup as its argument, so the target stays
    // known to the event instead of being hidden in a closure.
    close->onClick.AddBound(popup, [](CatRescuePopup* p) { p->Close(); });

    // The shared gauge, without its own open button (we are the rescue popup).
    Image* gbg = CreatePanel(panel, "Gauge", {580, 140}, Color::FromRGB(0xFFF1DD), 30);
    // Measured from the top of the 1080 high panel, the gauge takes 100..240, the caption
    // 254..330, the slots 340..860, the timer 876..932 and the buttons 948..1048. The gaps are
    // only 10 to 16, so making one part taller means moving the others.
    RectTransform::Of(gbg->gameObject())->Place({0.5f, 1}, {0, -100}, {580, 140});
    DonationGauge* gauge = FillGauge(gbg, {580, 140});
    popup->gauge = gauge;

    Text* caption = CreateText(panel, "Caption", "구조한 고양이 25마리마다 하루 한 번\n사료를 후원할 수 있어요", 28,
                               Palette::InkSoft, TextAlignment::Center, {580, 76});
    // Replaces the size of 28 passed at creation.
    caption->fontSize = 26;
    RectTransform::Of(caption->gameObject())->Place({0.5f, 1}, {0, -254}, {580, 76});

    GameObject* list = CreateUIObject("CatList", panel);
    RectTransform::Of(list)->Place({0.5f, 1}, {0, -340}, {520, 520});
    auto* grid = list->AddComponent<GridLayoutGroup>();
    grid->cellSize = {96, 96};
    grid->spacing = {10, 10};
    // Five cells of 96 and four gaps of 10 make 520, the list's width; five rows fill its height
    // too, which gives room for the 25 cats the caption speaks of.
    grid->constraintCount = 5;
    // Only one slot is placed here. The popup is handed the list's transform, not the slot, and
    // reaches slots as its children.
    BuildSlot(list->transform());
    popup->catList = list->transform();

    // The countdown to the next donation.
    GameObject* timerObj = CreateUIObject("DonateLimitTimer", panel);
    RectTransform::Of(timerObj)->Place({0.5f, 0}, {0, 148}, {580, 56});
    // A radius of 28 is half the height of 56, which makes the ends fully round.
    Image* tbg = CreateImage(timerObj->transform(), "Bg", Sprite::RoundedRect(28), Color::FromRGB(0xFFF1DD), {420, 56});
    RectTransform::Of(tbg->gameObject())->Place({0.5f, 0.5f}, {0, 0}, {420, 56});
    auto* timer = timerObj->AddComponent<CatRescuePopupTimer>();
    Text* tlabel = CreateText(timerObj->transform(), "Label", "다음 후원까지", 26, Palette::InkSoft, TextAlignment::Right, {220, 50});
    // The label is right-aligned in -170..50 and the time left-aligned in 55..225, both from the
    // centre, so the two texts stay next to each other whatever their lengths.
    RectTransform::Of(tlabel->gameObject())->Place({0.5f, 0.5f}, {-60, 0}, {220, 50});
    timer->donateTimerText = CreateText(timerObj->transform(), "Time", "00:00:00", 30, Palette::Primary, TextAlignment::Left, {170, 50});
    timer->donateTimerText->bold = true;
    RectTransform::Of(timer->donateTimerText->gameObject())->Place({0.5f, 0.5f}, {140, 0}, {170, 50});
    timerObj->SetActive(false);
    popup->donateLimitTimerObj = timer;

    popup->notyetBtn = SecondaryButton(panel, "NotYetButton", "아직 부족해요", {360, 100});
    // Both buttons share this rectangle, so the popup should have just one of them active at a
    // time. Only the donate button gets a click handler here.
    RectTransform::Of(popup->notyetBtn->gameObject())->Place({0.5f, 0}, {0, 32}, {360, 100});
    popup->donateBtn = PrimaryButton(panel, "DonateButton", "사료 후원하기", {360, 100});
    RectTransform::Of(popup->donateBtn->gameObject())->Place({0.5f, 0}, {0, 32}, {360, 100});
    popup->donateBtn->onClick.AddBound(popup, &CatRescuePopup::OnGetReward);
    popup->grayScale = UIMaterial::Grayscale();

    // "Donated" badge over the slots, shown while its animation plays.
    GameObject* done = CreateUIObject("CompleteDonate", panel);
    // A top offset of 450 and a height of 300 put the badge's centre at 600, the middle of the
    // slot area.
    RectTransform::Of(done)->Place({0.5f, 1}, {0, -450}, {460, 300});
    Image* badge = CreatePanel(done->transform(), "Badge", {460, 300}, Color::FromRGB(0xFFFDF9), 40);
    RectTransform::Of(badge->gameObject())->Stretch();
    Image* heart = CreateImage(badge->transform(), "Heart", Sprite::Icon("heart"), Color::white(), {120, 120});
    RectTransform::Of(heart->gameObject())->Place({0.5f, 1}, {0, -24}, {120, 120});
    Text* dt = CreateText(badge->transform(), "Text", "후원 완료!\n고마워요", 40, Palette::Primary, TextAlignment::Center, {420, 120});
    dt->bold = true;
    RectTransform::Of(dt->gameObject())->Place({0.5f, 0}, {0, 30}, {420, 120});
    auto* ani = done->AddComponent<platform::Animator>();
    ani->SetController(CompleteController());
    // The pose sits beside the animator but scales the badge below it, and the heart and text grow
    // along as the badge's children.
    auto* pose = done->AddComponent<CompletePose>();
    pose->animator = ani;
    pose->badge = badge->transform();
    popup->completeDonateObj = done;
    popup->completeDonateObjAni = ani;

    popup->webView = root->AddComponent<WebViewWrapper>();
    // Done last, once everything is wired; the popup stays hidden until it is activated.
    root->SetActive(false);
}

void BuildWhyDonatePopup(GameObject* root) {
    auto* popup = root->AddComponent<WhyDonatePopup>();
    const Vector2 panelSize{620, 760};
    PopupFrame f = BuildPopupFrame(root, popup, panelSize, "왜 후원하나요?");
    platform::Transform* panel = f.panel->transform();
    Image* cat = CreateImage(panel, "Cat", CatHead(Color::FromRGB(0xF4A259), true), Color::white(), {170, 170});
    RectTransform::Of(cat->gameObject())->Place({0.5f, 1}, {0, -90}, {160, 160});
    Text* body = CreateText(panel, "Text",
                            "달리면서 상자를 열 때마다 고양이를 한 마리씩 구조해요.\n\n"
                            "25마리를 구조하면 하루에 한 번 사료를 후원할 수 있고, "
                            "모든 플레이어가 함께 채운 사료는 보호소의 고양이들에게 전달됩니다.",
                            30, Palette::Ink, TextAlignment::Center, {520, 280});
    body->lineSpacing = 1.15f;
    body->autoSize = true;
    RectTransform::Of(body->gameObject())->Place({0.5f, 0.5f}, {0, -40}, {520, 280});
    Button* story = PrimaryButton(panel, "StoryButton", "이야기 보기", {260, 96});
    // Centred at -140 and 140 with a width of 260, the two buttons leave a gap of 20 and together
    // span 540 of the panel's 620.
    RectTransform::Of(story->gameObject())->Place({0.5f, 0}, {-140, 80}, {260, 96});
    story->onClick.AddBound(popup, &WhyDonatePopup::OnOpenStory);
    Button* ok = SecondaryButton(panel, "CloseButton", "닫기", {260, 96});
    RectTransform::Of(ok->gameObject())->Place({0.5f, 0}, {140, 80}, {260, 96});
    ok->onClick.AddBound(popup, [](WhyDonatePopup* p) { p->Close(); });
    popup->webView = root->AddComponent<WebViewWrapper>();
    root->SetActive(false);
}

// The names are lookup keys, so renaming one means changing every place that loads it. The gauge
// is not registered, since BuildDonationGauge is called directly with a parent.
void RegisterRescueTemplates() {
    platform::Resources::RegisterTemplate("Popup/CatRescuePopup", BuildCatRescuePopup);
    platform::Resources::RegisterTemplate("Popup/WhyDonatePopup", BuildWhyDonatePopup);
}

}  // namespace Mewlark::Scenes
