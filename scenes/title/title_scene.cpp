/*
 * Builds the title screen's widgets in code and runs them through a TitleSceneUI component on the
 * canvas root. BuildTitleScene stores the labels, the start button and the popup parent in that
 * component's fields, which have to be filled before Start reads them. Start writes the saved
 * records into the labels and begins loading the game scene in the background, held back from
 * activation. A click on the start button passes that pending load to the loading cover, and from
 * then on Escape does nothing here.
 */
#include "scenes/title/title_scene.h"

#include "lobby/ask_popup.h"
#include "lobby/loading_ui.h"
#include "lobby/popup_manager.h"
#include "online/ads/ads_manager.h"
#include "platform/ads/desktop_ad_network.h"
#include "platform/core/app.h"
#include "platform/core/resources.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/ui/safe_area.h"
#include "platform/ui/ui_factory.h"
#include "run/run_services.h"
#include "scenes/lobby/title_logo.h"
#include "scenes/popups/popup_look.h"
#include "scenes/popups/popup_templates.h"

namespace Mewlark {
using platform::GameObject;
using platform::SceneManager;

namespace {
constexpr int kTitleScene = 0;
constexpr int kGameScene = 1;
}  // namespace

// Covers the widget pointers that BuildTitleScene fills in; a new widget field needs its own line
// here. The pending load and the starting flag are not widgets and stay out.
void TitleSceneUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(popupParent);
    m.Remap(maxRecord);
    m.Remap(fishText);
    m.Remap(goldFishText);
    m.Remap(startBtn);
}

void TitleSceneUI::Start() {
    // The time scale is global, so a value left by another scene would carry over into the title.
    platform::Time::timeScale = 1;
    platform::App::SetTargetFrameRate(-1);
    // If the game scene is not registered yet, gameScene stays null and OnStartGame passes that
    // null on along with the scene index.
    if (!gameScene && SceneManager::IsRegistered(kGameScene)) {
        gameScene = SceneManager::LoadSceneAsync(kGameScene);
        gameScene->allowSceneActivation = false;
    }
    PopupManager::GetInstance()->InitPopupParent(popupParent);
    AdsManager::Init();
    LoadingUI::RevealIfShown();  // back from a run: the cover fades out over the title

    RunServices& rs = RunServices::Get();
    // The labels are filled once, here; a count that changes while the title is open does not show
    // by itself. The cast drops any fraction of a metre.
    if (maxRecord) maxRecord->SetN0(static_cast<long long>(rs.MaxMoveRecord()), " m");
    if (fishText) fishText->SetInt(rs.FishCount());
    if (goldFishText) goldFishText->SetInt(rs.GoldFishCount());
}

void TitleSceneUI::Update() {
    if (!platform::Input::GetKeyDown(platform::KeyCode::Escape)) return;
    // Escape is swallowed during a full-screen ad or once a start is under way, so no quit
    // question can open over either.
    if (platform::ads::IsFullScreenAdShowing() || starting_) return;
    PopupManager* m = PopupManager::instance.get();
    // An open popup takes the key first: with one open, the first press closes it and the next
    // asks about quitting.
    if (m && m->CloseAnyPopup()) return;
    AskPopup::ShowQuestion(kQuitQuestion, [] { platform::App::Quit(); });
}

void TitleSceneUI::OnStartGame() {
    // A second click would start another routine on the same pending load.
    if (starting_) return;
    starting_ = true;
    StartRoutine(LoadingUI::CoverAndEnter(gameScene, kGameScene));
}

namespace Scenes {
using namespace platform::ui;
using platform::Color;
using platform::Vector2;

void BuildTitleScene() {
    // The question popup's template stands for the whole set: if it is present, nothing is
    // registered.
    if (!platform::Resources::HasTemplate(PopupManager::TemplatePath(AskPopup::kClassName))) RegisterPopupTemplates();

    Canvas* canvas = CreateCanvas("TitleUI");
    GameObject* root = canvas->gameObject();
    auto* title = root->AddComponent<TitleSceneUI>();

    // Sky, soft hills and paw prints.
    Image* sky = CreateImage(root->transform(), "Sky", nullptr, Color::FromRGB(0x9ED8F0));
    // The sky hangs from the canvas root, not the safe area, so it also fills the screen edges
    // that the safe area leaves free.
    RectTransform::Of(sky->gameObject())->Stretch();
    const struct {
        float x, y, w, h;
        Color c;
    } shapes[] = {
        {-260, 420, 260, 120, Color{1, 1, 1, 0.8f}},  {-150, 450, 200, 150, Color{1, 1, 1, 0.8f}},
        {250, 300, 220, 100, Color{1, 1, 1, 0.7f}},   {330, 330, 160, 120, Color{1, 1, 1, 0.7f}},
        {-220, -640, 900, 520, Color::FromRGB(0x9BD77E)}, {300, -600, 800, 460, Color::FromRGB(0x86CB6A)},
    };
    for (const auto& s : shapes) {
        Image* img = CreateImage(sky->transform(), "Shape", Sprite::Circle(), s.c, {s.w, s.h});
        // Decoration must not catch clicks.
        img->raycastTarget = false;
        RectTransform::Of(img->gameObject())->Place({0.5f, 0.5f}, {s.x, s.y}, {s.w, s.h});
    }

    GameObject* safe = CreateUIObject("SafeArea", root->transform());
    RectTransform::Of(safe)->Stretch();
    safe->AddComponent<SafeArea>();
    platform::Transform* st = safe->transform();

    // Fish and gold fish, top right.
    auto counter = [&](const char* icon, float y, Text*& out) {
        Image* pill = CreateImage(st, "Counter", Sprite::RoundedRect(36), Color{1, 1, 1, 0.85f}, {230, 72});
        pill->raycastTarget = false;
        RectTransform::Of(pill->gameObject())->Place({1, 1}, {-24, y}, {230, 72});
        Image* ic = CreateImage(pill->transform(), "Icon", Sprite::Icon(icon), Color::white(), {64, 64});
        ic->raycastTarget = false;
        RectTransform::Of(ic->gameObject())->Place({0, 0.5f}, {6, 0}, {64, 64});
        Text* t = CreateText(pill->transform(), "Count", "0", 40, Palette::Ink, TextAlignment::Right, {140, 64});
        t->bold = true;
        t->wordWrap = false;
        RectTransform::Of(t->gameObject())->Place({1, 0.5f}, {-20, 0}, {140, 64});
        // Writes straight into the component field passed by reference, which is how Start later
        // finds the label.
        out = t;
    };
    counter("fish", -24, title->fishText);
    // One row lower: 24 margin + 72 pill height + 12 gap = 108.
    counter("goldfish", -108, title->goldFishText);

    // The title: the logo.
    Image* logo = Scenes::BuildTitleLogo(st);
    RectTransform::Of(logo->gameObject())->Place({0.5f, 0.5f}, {0, 200}, {600, 330});

    // Best distance.
    Image* card = CreatePanel(st, "Record", {420, 130}, Palette::Panel, 36);
    RectTransform::Of(card->gameObject())->Place({0.5f, 0.5f}, {0, -150}, {420, 130});
    Image* trophy = CreateImage(card->transform(), "Trophy", Sprite::Icon("trophy"), Color::white(), {80, 80});
    trophy->raycastTarget = false;
    RectTransform::Of(trophy->gameObject())->Place({0, 0.5f}, {24, 0}, {80, 80});
    Text* label = CreateText(card->transform(), "Label", "최고 기록", 28, Palette::InkSoft, TextAlignment::Left, {280, 40});
    label->bold = true;
    // The text column starts right of the trophy: 24 inset + 80 width + 18 gap = 122.
    RectTransform::Of(label->gameObject())->Place({0, 1}, {122, -16}, {280, 40});
    Text* best = CreateText(card->transform(), "MaxRecord", "0 m", 50, Palette::Ink, TextAlignment::Left, {280, 64});
    best->bold = true;
    best->wordWrap = false;
    RectTransform::Of(best->gameObject())->Place({0, 0}, {122, 12}, {280, 64});
    title->maxRecord = best;

    // Start, where the thumb is.
    Button* start = Scenes::PrimaryButton(st, "StartButton", "게임 시작", {460, 140});
    RectTransform::Of(start->gameObject())->Place({0.5f, 0}, {0, 220}, {460, 140});
    if (Text* l = LabelOf(start)) l->fontSize = 52;
    start->onClick.AddBound(title, &TitleSceneUI::OnStartGame);
    title->startBtn = start;

    // Created last under the safe area, so popups draw over the counters, the card and the button.
    GameObject* popups = CreateUIObject("PopupParent", st);
    RectTransform::Of(popups)->Stretch();
    title->popupParent = popups->transform();
}

void RegisterTitleScene() {
    SceneManager::RegisterScene(kTitleScene, "Title", [](platform::SceneBuild&) { BuildTitleScene(); });
}

}  // namespace Scenes
}  // namespace Mewlark
