/*
 * Builds the message dialog and the loading cover as object trees in code. Each builder adds its
 * main component to the root it is given, hangs the visible parts below it and stores pointers to
 * the ones that component works with later. RegisterPopupTemplates ties both builders to resource
 * names, so it has to run before either name is asked for.
 */
#include "scenes/popups/popup_templates.h"

#include "lobby/ask_popup.h"
#include "lobby/loading_ui.h"
#include "platform/core/resources.h"
#include "scenes/popups/loading_spinner.h"
#include "scenes/popups/popup_look.h"

namespace Mewlark::Scenes {

using namespace platform::ui;
using platform::GameObject;
using platform::Color;

// Holds two button sets in the same place at the panel's foot, Yes/No and a single OK. OK starts
// inactive, so a fresh dialog is a question until okObj and yesNoObj are switched over.
void BuildAskPopup(GameObject* root) {
    AskPopup* popup = root->AddComponent<AskPopup>();
    PopupFrame f = BuildPopupFrame(root, popup, {600, 470}, "알림");
    platform::Transform* panel = f.panel->transform();

    Text* text = CreateText(panel, "Text", "", 34, Palette::Ink, TextAlignment::Center);
    RectTransform* trt = RectTransform::Of(text->gameObject());
    trt->Stretch();
    // The 150 at the bottom clears the buttons, which reach up to 44 + 96 = 140. In the 600 x 470
    // panel this leaves the text 512 x 250.
    trt->SetOffsetMin({44, 150});
    trt->SetOffsetMax({-44, -70});
    text->lineSpacing = 1.1f;
    text->autoSize = true;
    text->fontSizeMin = 22;
    popup->text = text;

    // Yes / no.
    GameObject* yesNo = CreateUIObject("YesNo", panel);
    RectTransform::Of(yesNo)->Place({0.5f, 0}, {0, 44}, {520, 96});
    Button* no = SecondaryButton(yesNo->transform(), "No", "아니오");
    RectTransform::Of(no->gameObject())->Place({0, 0.5f}, {0, 0}, {240, 96});
    Button* yes = PrimaryButton(yesNo->transform(), "Yes", "예");
    RectTransform::Of(yes->gameObject())->Place({1, 0.5f}, {0, 0}, {240, 96});
    yes->onClick.AddBound(popup, &AskPopup::OnYesClicked);
    // No and OK both just close the popup; Yes alone has a handler of its own.
    no->onClick.AddBound(popup, [](AskPopup* p) { p->Close(); });
    popup->yesNoObj = yesNo;

    // A single OK.
    GameObject* ok = CreateUIObject("Ok", panel);
    RectTransform::Of(ok)->Place({0.5f, 0}, {0, 44}, {300, 96});
    Button* okBtn = PrimaryButton(ok->transform(), "OkButton", "확인", {300, 96});
    RectTransform::Of(okBtn->gameObject())->Stretch();
    okBtn->onClick.AddBound(popup, [](AskPopup* p) { p->Close(); });
    popup->okObj = ok;
    ok->SetActive(false);
}

void BuildLoadingUI(GameObject* root) {
    root->AddComponent<RectTransform>();
    Canvas* canvas = root->AddComponent<Canvas>();
    // A high order keeps the cover above canvases with a lower one, such as ordinary popups.
    canvas->sortingOrder = 1000;
    LoadingUI* loading = root->AddComponent<LoadingUI>();
    loading->cg = root->AddComponent<CanvasGroup>();

    Image* bg = CreateImage(root->transform(), "Background", nullptr, Palette::Cream);
    RectTransform::Of(bg->gameObject())->Stretch();
    // A few soft paw prints on the backdrop.
    const struct {
        float x, y, size, angle;
    } paws[] = {{-230, 430, 150, -20}, {210, 250, 110, 15}, {-180, -320, 120, 25}, {240, -470, 160, -10}};
    // Positions count from the backdrop's centre, and the angle turns the paw about z.
    for (auto& p : paws) {
        Image* paw = CreateImage(bg->transform(), "Paw", Sprite::Icon("paw"), Color{1, 1, 1, 0.22f}, {p.size, p.size});
        RectTransform::Of(paw->gameObject())->Place({0.5f, 0.5f}, {p.x, p.y}, {p.size, p.size});
        paw->transform()->SetLocalEulerAngles({0, 0, p.angle});
        paw->raycastTarget = false;
    }

    Image* badge = CreateImage(root->transform(), "Badge", Sprite::Circle(), Color::FromRGB(0xFFE2B8), {230, 230});
    RectTransform::Of(badge->gameObject())->Place({0.5f, 0.5f}, {0, 60}, {230, 230});
    badge->raycastTarget = false;
    Image* sg = CreateImage(root->transform(), "Spinner", Sprite::Icon("paw"), Color::white(), {150, 150});
    RectTransform::Of(sg->gameObject())->Place({0.5f, 0.5f}, {0, 40}, {150, 150});
    sg->raycastTarget = false;
    loading->sg = sg;

    Text* tmp = CreateText(root->transform(), "Text", "로딩 중", 40, Palette::Ink, TextAlignment::Center, {500, 70});
    tmp->bold = true;
    RectTransform::Of(tmp->gameObject())->Place({0.5f, 0.5f}, {0, -140}, {500, 70});
    loading->tmp = tmp;

    // The spinner gets its own copy of the base text, so change it together with the label's text
    // above.
    LoadingSpinner* spin = sg->gameObject()->AddComponent<LoadingSpinner>();
    spin->label = tmp;
    spin->baseText = "로딩 중";

    // Switched off last, so the cover stays hidden until something activates it.
    root->SetActive(false);
}

void RegisterPopupTemplates() {
    platform::Resources::RegisterTemplate("Popup/AskPopup", BuildAskPopup);
    platform::Resources::RegisterTemplate(LoadingUI::kTemplate, BuildLoadingUI);
}

}  // namespace Mewlark::Scenes
