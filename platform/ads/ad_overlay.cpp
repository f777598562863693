/*
 * Draws full-screen advertisements and banners on canvases of their own, built when the network
 * calls the presenter methods. For a showing, the widget tree is made once and an AdOverlayView on
 * its root then copies the showing's state into the widgets every frame. The view borrows the
 * showing through a plain pointer, so ShowingEnded has to run before the showing is destroyed.
 * Control goes the other way through the close button, which calls the network's Close(). The
 * overlay itself holds just weak handles to the two roots.
 */
#include "platform/ads/ad_overlay.h"

#include <algorithm>

#include "platform/base/strings.h"
#include "platform/ui/safe_area.h"
#include "platform/ui/ui_factory.h"

namespace platform::ads {

using namespace platform::ui;

namespace {

constexpr Color kBackdrop = Color::FromRGB(0x3B2E4A);
constexpr Color kCard = Color::FromRGB(0xFFF6E9);
constexpr Color kTag = Color::FromRGB(0xFFD98E);
// Opaque tints of the backdrop (a light veil over it).
constexpr Color kTrack = Color::FromRGB(0x665C72);
constexpr Color kDisc = Color::FromRGB(0x5E546B);
constexpr float kBarWidth = 600;
constexpr float kBarHeight = 16;

// Keeps the overlay in step with the showing it draws (after the network's
// step of the frame, before drawing).
class AdOverlayView : public Component {
public:
    // Borrowed, not owned. ShowingEnded sets it to null, after which Refresh does nothing even if
    // the view gets another LateUpdate.
    const AdShowing* showing = nullptr;
    std::weak_ptr<DesktopAdNetwork> network;
    GameObject* countdown = nullptr;
    Text* number = nullptr;
    Image* ring = nullptr;
    Button* close = nullptr;
    Text* status = nullptr;
    Image* bar = nullptr;

    void LateUpdate() override { Refresh(); }

    void Refresh() {
        if (!showing) return;
        const bool offered = showing->closeOffered();
        const bool rewarded = showing->format() == AdShowing::Format::Rewarded;
        const int left = showing->countdown();
        // The countdown and the close button share one corner, so exactly one of them is active at
        // a time.
        countdown->SetActive(!offered);
        close->gameObject()->SetActive(offered);
        number->SetText(std::to_string(left));
        // The ring shows what is left and the bar what is done: at progress 0.25 the ring is three
        // quarters full and the bar 150 of 600 units wide.
        ring->SetFillAmount(1 - showing->progress());
        float width = kBarWidth * showing->progress();
        // A strip narrower than its height could not keep its rounded ends, so it stays hidden
        // until it is 16 units wide. Progress 0.02 gives 12 units and no bar; in a 30 s showing it
        // appears after 0.8 s.
        bar->gameObject()->SetActive(width >= kBarHeight);
        RectTransform::Of(bar->gameObject())->SetSizeDelta({std::max(width, kBarHeight), kBarHeight});
        // The rewarded text ties the reward to pressing close, because AdShowing grants it once
        // Close() has recorded the showing as watched, not when the countdown ends.
        if (rewarded) {
            status->SetText(offered ? "시청 완료! 닫기를 누르면 보상을 받습니다."
                                    : Format("끝까지 시청하면 보상을 받습니다 · {0}초", left));
        } else {
            status->SetText(offered ? "닫기를 눌러 게임으로 돌아가기" : Format("{0}초 후에 닫을 수 있습니다", left));
        }
    }
};

// Accepts null, so the accessors can pass in an empty handle when nothing is on screen.
AdOverlayView* ViewOf(GameObject* root) { return root ? root->GetComponent<AdOverlayView>() : nullptr; }

// Our own advertisement: the card in the middle of the screen.
void BuildCard(Transform* parent) {
    Image* card = CreatePanel(parent, "Card", {600, 760}, kCard, 48);
    RectTransform::Of(card->gameObject())->Place({0.5f, 0.5f}, {0, 20}, {600, 760});
    card->raycastTarget = false;
    Transform* c = card->transform();

    // Anchored to the card's top edge (y = 1), so negative offsets go down from there.
    Image* glow = CreateImage(c, "Glow", Sprite::Circle(), Color::FromRGB(0xFFE3C2), {360, 360});
    RectTransform::Of(glow->gameObject())->Place({0.5f, 1}, {0, -50}, {360, 360});
    glow->raycastTarget = false;
    Image* cat = CreateImage(c, "Cat", Sprite::Icon("cat"), Color::white(), {280, 280});
    RectTransform::Of(cat->gameObject())->Place({0.5f, 1}, {0, -90}, {280, 280});
    cat->raycastTarget = false;
    Image* fish = CreateImage(c, "Fish", Sprite::Icon("fish"), Color::white(), {100, 100});
    RectTransform::Of(fish->gameObject())->Place({0.5f, 1}, {170, -300}, {100, 100});
    fish->raycastTarget = false;

    Text* head = CreateText(c, "Headline", "고양이 친구를 구해 주세요!", 46, Palette::Ink, TextAlignment::Center,
                            {560, 64});
    head->bold = true;
    // Stays on one line: with wrapping off, a headline too wide for the 560-unit box shrinks from
    // 46 towards 30.
    head->wordWrap = false;
    head->autoSize = true;
    head->fontSizeMin = 30;
    RectTransform::Of(head->gameObject())->Place({0.5f, 1}, {0, -440}, {560, 64});
    Text* body = CreateText(c, "Body", "물고기를 모아 상자를 열면\n길 잃은 고양이가 집으로 돌아가요.", 30,
                            Palette::InkSoft, TextAlignment::Center, {560, 90});
    RectTransform::Of(body->gameObject())->Place({0.5f, 1}, {0, -520}, {560, 90});

    // A plain panel that looks like a button: it has no click handler and lets the pointer
    // through.
    Image* play = CreatePanel(c, "Play", {320, 90}, Palette::Secondary, 45);
    RectTransform::Of(play->gameObject())->Place({0.5f, 0}, {0, 40}, {320, 90});
    play->raycastTarget = false;
    Text* playLabel = CreateText(play->transform(), "Label", "지금 함께하기", 36, Palette::White);
    playLabel->bold = true;
    RectTransform::Of(playLabel->gameObject())->Stretch();
}

}  // namespace

std::shared_ptr<AdOverlay> AdOverlay::Install() {
    auto overlay = std::make_shared<AdOverlay>();
    DesktopAdNetwork::SetPresenter(overlay);
    return overlay;
}

void AdOverlay::ShowingStarted(DesktopAdNetwork& network, const AdShowing& showing) {
    // Takes down an overlay that is still up, so there is one at most and the old view lets go of
    // its showing before the new tree is built.
    ShowingEnded();
    Canvas::Install();
    Canvas* canvas = CreateCanvas("AdOverlay", kSortingOrder);
    GameObject* root = canvas->gameObject();
    // Keeps the advertisement up if the game loads another scene meanwhile.
    DontDestroyOnLoad(root);

    // Opaque and a raycast target: nothing below is seen or touched.
    Image* backdrop = CreateImage(root->transform(), "Backdrop", Sprite::Rect(), kBackdrop);
    RectTransform::Of(backdrop->gameObject())->Stretch();

    // The backdrop hangs on the root and covers the whole screen; the other widgets go under this
    // object, so they stay clear of notches and rounded corners.
    GameObject* safe = CreateUIObject("SafeArea", root);
    RectTransform::Of(safe)->Stretch();
    safe->AddComponent<SafeArea>();
    Transform* s = safe->transform();

    Image* tag = CreatePanel(s, "AdTag", {92, 48}, kTag, 14);
    RectTransform::Of(tag->gameObject())->Place({0, 1}, {32, -36}, {92, 48});
    tag->raycastTarget = false;
    Text* tagText = CreateText(tag->transform(), "Label", "AD", 28, Palette::Ink);
    tagText->bold = true;
    RectTransform::Of(tagText->gameObject())->Stretch();

    BuildCard(s);

    auto* view = root->AddComponent<AdOverlayView>();
    view->showing = &showing;
    view->network = network.weak_from_this();

    // Countdown: a ring that empties around the seconds left.
    GameObject* countdown = CreateUIObject("Countdown", s);
    RectTransform::Of(countdown)->Place({1, 1}, {-28, -28}, {104, 104});
    Image* disc = CreateImage(countdown->transform(), "Disc", Sprite::Circle(), kDisc, {104, 104});
    RectTransform::Of(disc->gameObject())->Stretch();
    Image* ring = CreateImage(countdown->transform(), "Ring", Sprite::Circle(), Palette::Primary, {104, 104});
    RectTransform::Of(ring->gameObject())->Stretch();
    // The filled type is what makes SetFillAmount in Refresh cut the circle to a sector, measured
    // from the top.
    ring->type = Image::Type::Filled;
    ring->fillMethod = FillMethod::Radial360;
    ring->fillOrigin = Image::Top;
    // Disc, ring and hole are stacked back to front. The hole has the backdrop's colour and leaves
    // a rim of (104 - 84) / 2 = 10 units of the ring in view.
    Image* hole = CreateImage(countdown->transform(), "Hole", Sprite::Circle(), kBackdrop, {84, 84});
    RectTransform::Of(hole->gameObject())->Place({0.5f, 0.5f}, {0, 0}, {84, 84});
    Text* number = CreateText(countdown->transform(), "Number", "", 44, Palette::White);
    number->bold = true;
    RectTransform::Of(number->gameObject())->Stretch();
    for (Image* i : {disc, ring, hole}) i->raycastTarget = false;

    // Close: offered where the countdown was, once it has run out.
    Button* close = CreateButton(s, "CloseButton", "", {104, 104}, Palette::White, Palette::Ink);
    close->GetComponent<Image>()->sprite = Sprite::Circle();
    RectTransform::Of(close->gameObject())->Place({1, 1}, {-28, -28}, {104, 104});
    Image* x = CreateImage(close->transform(), "Icon", Sprite::Icon("close"), Palette::Ink, {56, 56});
    x->raycastTarget = false;
    // Held weakly so that the button does not keep the network alive; a click after the network is
    // gone does nothing. The network must be owned by a shared_ptr, or this pointer is empty from
    // the start.
    std::weak_ptr<DesktopAdNetwork> weak = network.weak_from_this();
    close->onClick.AddListener([weak] {
        if (auto n = weak.lock()) n->Close();
    });

    Text* status = CreateText(s, "Status", "", 32, Palette::White, TextAlignment::Center, {640, 60});
    RectTransform::Of(status->gameObject())->Place({0.5f, 0}, {0, 130}, {640, 60});

    Image* track = CreateImage(s, "Progress", Sprite::RoundedRect(8), kTrack, {kBarWidth, kBarHeight});
    RectTransform::Of(track->gameObject())->Place({0.5f, 0}, {0, 90}, {kBarWidth, kBarHeight});
    track->raycastTarget = false;
    // The bar grows from the left as a rounded strip of its own.
    Image* bar = CreateImage(track->transform(), "Fill", Sprite::RoundedRect(8), Palette::Primary, {0, 16});
    RectTransform::Of(bar->gameObject())->Place({0, 0.5f}, {0, 0}, {0, 16});
    bar->raycastTarget = false;

    // All the widget pointers must be set before Refresh, which uses them unchecked. Calling it
    // here fills the empty texts and picks countdown or close button without waiting for the first
    // LateUpdate.
    view->countdown = countdown;
    view->number = number;
    view->ring = ring;
    view->close = close;
    view->status = status;
    view->bar = bar;
    view->Refresh();
    fullScreen_ = root;
}

void AdOverlay::ShowingEnded() {
    // With nothing up this just resets the handle, so ShowingStarted can call it every time.
    // Deactivating first takes the overlay off the screen at once, whenever Destroy really frees
    // it.
    if (GameObject* g = fullScreen_.get()) {
        if (AdOverlayView* v = ViewOf(g)) v->showing = nullptr;  // the showing is going away now
        g->SetActive(false);
        Destroy(g);
    }
    fullScreen_ = Weak<GameObject>();
}

void AdOverlay::BannerChanged(const BannerView* banner) {
    // A banner is not updated in place: the old strip goes, and a new one is built unless `banner`
    // is null. The BannerView is read during this call and not kept.
    if (GameObject* g = banner_.get()) {
        g->SetActive(false);
        Destroy(g);
    }
    banner_ = Weak<GameObject>();
    if (!banner) return;

    Canvas::Install();
    // Above the game, below a full-screen advertisement.
    Canvas* canvas = CreateCanvas("AdBanner", kSortingOrder - 1);
    GameObject* root = canvas->gameObject();
    DontDestroyOnLoad(root);
    GameObject* safe = CreateUIObject("SafeArea", root);
    RectTransform::Of(safe)->Stretch();
    safe->AddComponent<SafeArea>();

    // Points to canvas units: the 720-unit width is a 360-point phone.
    AdSize size = banner->size();
    // A banner of 320 by 50 points becomes 640 by 100 units.
    Vector2 box{size.width * 2.f, size.height * 2.f};
    bool top = banner->position() == AdPosition::Top;
    Image* strip = CreatePanel(safe->transform(), "Banner", box, kCard, 18);
    RectTransform::Of(strip->gameObject())->Place({0.5f, top ? 1.f : 0.f}, {0, 0}, box);
    Transform* b = strip->transform();
    Image* cat = CreateImage(b, "Cat", Sprite::Icon("cat"), Color::white(), {80, 80});
    RectTransform::Of(cat->gameObject())->Place({0, 0.5f}, {24, 0}, {80, 80});
    cat->raycastTarget = false;
    Text* line = CreateText(b, "Text", "고양이 친구들이 기다려요!", 30, Palette::Ink, TextAlignment::Left,
                            {box.x - 220, box.y});
    line->bold = true;
    // The text starts 16 units after the cat (24 + 80 + 16 = 120) and leaves 100 at the right, 84
    // for the tag and its margin and 16 as a gap. In a 640-unit strip it is 420 wide and ends at
    // 540, where the tag begins at 556.
    RectTransform::Of(line->gameObject())->Place({0, 0.5f}, {120, 0}, {box.x - 220, box.y});
    Image* tag = CreatePanel(b, "AdTag", {64, 36}, kTag, 10);
    RectTransform::Of(tag->gameObject())->Place({1, 0.5f}, {-20, 0}, {64, 36});
    Text* tagText = CreateText(tag->transform(), "Label", "AD", 22, Palette::Ink);
    tagText->bold = true;
    RectTransform::Of(tagText->gameObject())->Stretch();
    banner_ = root;
}

// Returns the button while it is still hidden too, so a non-null result does not mean that close
// is offered.
Button* AdOverlay::closeButton() const {
    AdOverlayView* v = ViewOf(fullScreen_.get());
    return v ? v->close : nullptr;
}
Text* AdOverlay::countdownText() const {
    AdOverlayView* v = ViewOf(fullScreen_.get());
    return v ? v->number : nullptr;
}
Text* AdOverlay::statusText() const {
    AdOverlayView* v = ViewOf(fullScreen_.get());
    return v ? v->status : nullptr;
}

}  // namespace platform::ads
