/*
 * Builds the lobby's story overlay as a UI tree and drives it from one animator clip. BuildIntro
 * creates the shade, bars, texts and buttons, then puts an Animator, a story driver and an
 * IntroAni on one child object. On each pose the driver turns the clip's normalized time into the
 * current caption, its opacity and the opacity of the whole overlay. Nothing here counts time
 * separately, so restarting the clip also restarts the text and fades.
 */
#include "scenes/lobby/lobby_intro.h"

#include <algorithm>
#include <cmath>

#include "lobby/intro_ui.h"
#include "lobby/ui_button_fx.h"
#include "platform/render/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_factory.h"
#include "scenes/popups/popup_look.h"

namespace Mewlark::Scenes {
using namespace platform;
using namespace platform::ui;

namespace {

constexpr const char* kCaptions[] = {
    "어느 겨울밤, 길 잃은 고양이들이\n작은 모닥불 곁에 모였어요.",
    "모두 배가 고팠지만\n먹을 것이 하나도 없었죠.",
    "그때 한 고양이가 일어나 말했어요.\n\"내가 물고기를 구해 올게!\"",
    "달리고, 뛰어오르고, 물고기를 모아\n친구들을 구해 주세요!",
};
// Start points as fractions of the clip, in rising order and one per entry of kCaptions.
// Multiplied by 14.7 s they fall at about 0.29, 3.68, 7.06 and 10.44 s.
constexpr float kCaptionStart[] = {0.02f, 0.25f, 0.48f, 0.71f};

// The controller is built on the first call and shared afterwards. Event times are fractions of
// the clip: the first fires just before the fade-out begins, the second at 0.995, after the
// overlay's alpha has reached zero at 0.99.
std::shared_ptr<const AnimatorController> IntroController() {
    static std::shared_ptr<const AnimatorController> shared = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "Intro";
        AnimatorLayer& l = c->AddLayer("Base");
        l.AddState(IntroAni::kState, kIntroSeconds, false)
            .Event(IntroAni::kStoryEnd - 0.002f, "IntroPlayEnd")
            .Event(0.995f, "AllPlayEnd");
        return std::shared_ptr<const AnimatorController>(c);
    }();
    return shared;
}

// Shows the captions and fades the overlay by the clip's time.
class IntroStoryDriver : public AnimatorDriver {
public:
    Text* caption = nullptr;
    CanvasGroup* group = nullptr;
    std::function<void(int)> onCaption;
    // Both raw pointers lead to other objects of the overlay, so they go through the remapper
    // along with the base class's own references. A new pointer field needs a line here too.
    void RemapReferences(const Remapper& m) override {
        AnimatorDriver::RemapReferences(m);
        m.Remap(caption);
        m.Remap(group);
    }
    void OnAnimatorPose(Animator& a) override {
        AnimatorStateInfo s = a.GetCurrentAnimatorStateInfo(0);
        if (!s.IsName(IntroAni::kState)) return;
        float t = std::clamp(s.normalizedTime, 0.f, 1.f);
        int idx = -1;
        // Keeps the last start already passed, so -1 remains during the first 0.29 s. A long frame
        // can step over a caption, and its callback is then not called.
        for (int i = 0; i < 4; ++i)
            if (t >= kCaptionStart[i]) idx = i;
        if (idx != shown_) {
            shown_ = idx;
            if (caption) caption->text = idx >= 0 ? kCaptions[idx] : "";
            if (idx >= 0 && onCaption) onCaption(idx);
        }
        if (caption && idx >= 0) {
            // Seconds since this caption came up; it reaches full opacity after 0.6 s. At t = 0.27
            // caption 1 has run 0.02 * 14.7 = 0.294 s, giving an alpha of 0.49.
            float since = (t - kCaptionStart[idx]) * kIntroSeconds;
            caption->SetAlpha(std::min(1.f, since / 0.6f));
        }
        // Fade in over the first half second, out after the story.
        float in = std::min(1.f, t * kIntroSeconds / 0.5f);
        float out = t > IntroAni::kStoryEnd ? std::max(0.f, 1.f - (t - IntroAni::kStoryEnd) / (0.99f - IntroAni::kStoryEnd)) : 1.f;
        if (group) group->alpha = std::min(in, out);
    }
    void OnEnable() override {
        AnimatorDriver::OnEnable();
        // -2 matches no result of the search, not even -1, so the first pose after enabling
        // rewrites the text and clears what a previous showing left behind.
        shown_ = -2;
    }

private:
    int shown_ = -2;
};

Button* IntroButton(Transform* parent, const char* name, const char* label, Vector2 size, bool primary) {
    Button* b = primary ? PrimaryButton(parent, name, label, size) : SecondaryButton(parent, name, label, size);
    b->gameObject()->AddComponent<UIButtonFx>();
    return b;
}

}  // namespace

IntroUI* BuildIntro(Transform* parent, std::function<void(int)> onCaption) {
    GameObject* root = CreateUIObject("IntroUI", parent);
    RectTransform::Of(root)->Stretch();
    auto* group = root->AddComponent<CanvasGroup>();
    // A full-screen catcher so that taps during the story do not reach the title.
    Image* shade = CreateImage(root->transform(), "Shade", nullptr, Color{0.05f, 0.04f, 0.08f, 0.42f});
    RectTransform::Of(shade->gameObject())->Stretch();
    for (int top = 0; top < 2; ++top) {
        Image* bar = CreateImage(root->transform(), top ? "BarTop" : "BarBottom", nullptr, Color{0.08f, 0.06f, 0.1f, 0.92f},
                                 {720, 260});
        bar->raycastTarget = false;
        RectTransform::Of(bar->gameObject())->Place({0.5f, top ? 1.f : 0.f}, {0, 0}, {720, 260});
    }
    Text* caption = CreateText(root->transform(), "Caption", "", 40, Palette::White, TextAlignment::Center, {660, 180});
    caption->bold = true;
    caption->lineSpacing = 1.2f;
    RectTransform::Of(caption->gameObject())->Place({0.5f, 0}, {0, 50}, {660, 180});
    Text* title = CreateText(root->transform(), "Chapter", "프롤로그", 34, Color::FromRGB(0xFFD98E), TextAlignment::Center,
                             {400, 60});
    title->bold = true;
    RectTransform::Of(title->gameObject())->Place({0.5f, 1}, {0, -110}, {400, 60});

    auto* intro = root->AddComponent<IntroUI>();
    GameObject* aniObj = CreateUIObject("IntroAni", root->transform());
    auto* animator = aniObj->AddComponent<Animator>();
    animator->SetController(IntroController());
    auto* story = aniObj->AddComponent<IntroStoryDriver>();
    story->animator = animator;
    story->caption = caption;
    story->group = group;
    story->onCaption = std::move(onCaption);
    auto* ani = aniObj->AddComponent<IntroAni>();
    ani->introAni = animator;
    intro->introAni = ani;

    Button* skip = IntroButton(root->transform(), "SkipButton", "건너뛰기", {220, 80}, false);
    RectTransform::Of(skip->gameObject())->Place({1, 1}, {-24, -160}, {220, 80});
    skip->onClick.AddBound(intro, &IntroUI::OnSkipClicked);
    intro->introPlayingBtns.push_back(skip->gameObject());

    Button* replay = IntroButton(root->transform(), "ReplayButton", "다시 보기", {260, 96}, false);
    RectTransform::Of(replay->gameObject())->Place({0.5f, 0}, {-150, 290}, {260, 96});
    replay->onClick.AddBound(intro, &IntroUI::OnReplayClicked);
    Button* close = IntroButton(root->transform(), "CloseButton", "시작하기", {260, 96}, true);
    RectTransform::Of(close->gameObject())->Place({0.5f, 0}, {150, 290}, {260, 96});
    close->onClick.AddBound(intro, &IntroUI::OnCloseClicked);
    // Replay and close start inactive while skip stays active, which is the state the overlay
    // needs while the story runs. The two lists hand both sets to IntroUI.
    intro->introPlayEndBtns = {replay->gameObject(), close->gameObject()};
    replay->gameObject()->SetActive(false);
    close->gameObject()->SetActive(false);
    root->SetActive(false);
    return intro;
}

}  // namespace Mewlark::Scenes
