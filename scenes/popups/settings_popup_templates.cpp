/*
 * Builds the settings, terms, agreement, account-link and nickname popups as object trees in code.
 * Each public builder adds the popup component to the root, gets the panel from BuildPopupFrame,
 * places the controls on it, binds their events to the popup's methods and stores the controls the
 * popup needs in its fields. The steering section is the largest part: its tiles, extra panels and
 * handlers are tied together by a shared index. RegisterSettingsPopupTemplates makes the builders
 * available by name and gives the server session a way to ask yes/no questions.
 */
#include "scenes/popups/settings_popup_templates.h"

#include <algorithm>

#include "lobby/agreement_popup.h"
#include "lobby/ask_popup.h"
#include "lobby/federation_popup.h"
#include "lobby/nick_name_popup.h"
#include "lobby/option_popup.h"
#include "lobby/terms_popup.h"
#include "online/backend_server_behaviour.h"
#include "platform/core/resources.h"
#include "playerdata/player_settings.h"
#include "scenes/popups/popup_look.h"
#include "scenes/popups/settings_popup_widgets.h"

namespace Mewlark::Scenes {

using namespace platform::ui;
using platform::Color;
using platform::GameObject;
using platform::Transform;
using platform::Vector2;

namespace {

// The preview of the button row: the jump key stands where the setting puts it.
class JumpButtonPreview : public platform::Component {
public:
    // Set by BuildSteering once the arrow_up key exists; until then it is null and Apply does
    // nothing.
    platform::Transform* jumpKey = nullptr;
    // Changes made while the preview was disabled went unheard, because OnDisable drops the
    // subscription. The extra Apply catches up with the current setting.
    void OnEnable() override {
        sub_ = platform::EventSubscription(PlayerSettings::OnInputBtnPosChanged, [this] { Apply(); });
        Apply();
    }
    void OnDisable() override { sub_.Reset(); }
    // Moves the jump key among its siblings and lets the row's layout do the placing. The setting
    // is clamped to the row: with three keys last is 2, so a stored 5 gives 2 and a stored -1
    // gives 0. The key itself is a child of the row, so last is at least 0 and the clamp range is
    // valid.
    void Apply() {
        if (!jumpKey || !jumpKey->parent()) return;
        int last = jumpKey->parent()->childCount() - 1;
        jumpKey->SetSiblingIndex(std::clamp(PlayerSettings::InputButtonPosition(), 0, last));
        // Lays the row out again at once, so the new order shows without waiting for a later
        // layout pass.
        if (RectTransform* rt = RectTransform::Of(jumpKey->parent()->gameObject()))
            LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    }
    // The key is held by raw pointer, so it has to be handed to the remapper; any further object
    // reference added to this class needs the same.
    void RemapReferences(const platform::Remapper& m) override { m.Remap(jumpKey); }

private:
    platform::EventSubscription sub_;
};

// The resting and chosen colours. Pills share kTileOn but rest on white instead of kTileOff.
constexpr Color kTileOff = Color::FromRGB(0xF3E6D6);
constexpr Color kTileOn = Color::FromRGB(0xFFB26B);

// A list row holding a card with a label on the left and room on the right.
Image* SettingRow(Transform* content, const std::string& name, const std::string& label, float height = 110) {
    GameObject* row = ListRow(content, name, height);
    // The empty heading makes SectionCard leave its heading out, as the row has its own label. The
    // card is returned so that the caller can put the row's control on it.
    Image* card = SectionCard(row->transform(), "");
    Text* t = Label(card->transform(), "Label", label, 34, Palette::Ink, TextAlignment::Left, {360, 60}, true);
    RT(t)->Place({0, 0.5f}, {32, 0}, {360, 60});
    return card;
}

// The pictures of the three steering kinds, drawn in a box of `box` units.
void SteeringPicture(Transform* parent, int kind, float box) {
    GameObject* g = CreateUIObject("Picture", parent);
    // Raised by a fifth of the box to leave room for the tile's label below. A 170-high tile
    // passes a box of 85, so the picture sits 17 units above the centre.
    RT(g)->Place({0.5f, 0.5f}, {0, box * 0.2f}, {box, box});
    Transform* t = g->transform();
    // Adds one centred part of the picture. Touches pass through it to the tile, and the callers
    // give sizes as fractions of box so the whole drawing scales together.
    auto shape = [&](const char* name, SpritePtr sprite, Color c, Vector2 pos, Vector2 size, float angle = 0) {
        Image* img = CreateImage(t, name, std::move(sprite), c, size);
        img->raycastTarget = false;
        RT(img)->Place({0.5f, 0.5f}, pos, size);
        if (angle != 0) img->transform()->SetLocalEulerAngles({0, 0, angle});
        return img;
    };
    if (kind == 0) {  // a phone tipped to one side, with arrows both ways
        shape("Phone", Sprite::RoundedRect(10), Palette::Ink, {0, 0}, {box * 0.36f, box * 0.62f}, -18);
        shape("Screen", Sprite::RoundedRect(6), Palette::Sky, {0, 0}, {box * 0.28f, box * 0.5f}, -18);
        Icon(t, "Left", "arrow_left", {box * 0.3f, box * 0.3f}, Palette::Ink);
        // Icon puts its image in the centre, so the arrow is fetched by the name just given and
        // placed again at the phone's side. The right arrow is handled the same way.
        RT(t->Find("Left")->gameObject())->Place({0.5f, 0.5f}, {-box * 0.4f, -box * 0.05f}, {box * 0.3f, box * 0.3f});
        Icon(t, "Right", "arrow_right", {box * 0.3f, box * 0.3f}, Palette::Ink);
        RT(t->Find("Right")->gameObject())->Place({0.5f, 0.5f}, {box * 0.4f, -box * 0.05f}, {box * 0.3f, box * 0.3f});
    } else if (kind == 1) {  // a pad with its knob pushed aside
        shape("Pad", Sprite::Circle(), Color{0.29f, 0.23f, 0.2f, 0.25f}, {0, 0}, {box * 0.8f, box * 0.8f});
        shape("Knob", Sprite::Circle(), Palette::Ink, {box * 0.14f, 0}, {box * 0.38f, box * 0.38f});
    } else {  // two arrow keys
        // The side, -1 or 1, gives both the direction and the offset. Centres lie half a box apart
        // and keys are 0.44 of a box wide, which leaves a gap of 0.06, about 5 units in a box of
        // 85.
        for (int side : {-1, 1}) {
            Image* key = shape(side < 0 ? "LeftKey" : "RightKey", Sprite::RoundedRect(12), Palette::Ink,
                               {static_cast<float>(side) * box * 0.25f, 0}, {box * 0.44f, box * 0.5f});
            Icon(key->transform(), "Icon", side < 0 ? "arrow_left" : "arrow_right", {box * 0.3f, box * 0.3f});
        }
    }
}

// A big square choice tile (steering type): highlighted while on.
Toggle* ChoiceTile(Transform* parent, const std::string& name, int kind, const std::string& label, Vector2 size,
                   ToggleGroup* group) {
    Image* bg = CreateImage(parent, name, Sprite::RoundedRect(30), kTileOff, size);
    Toggle* t = bg->gameObject()->AddComponent<Toggle>();
    t->targetGraphic = bg;
    // The highlight covers the whole tile and belongs to the toggle as its graphic. It is created
    // before the picture and the label so that they come later among the siblings and are not
    // covered by it.
    Image* on = CreateImage(bg->transform(), "On", Sprite::RoundedRect(30), kTileOn, size);
    on->raycastTarget = false;
    RT(on)->Stretch();
    t->graphic = on;
    SteeringPicture(bg->transform(), kind, size.y * 0.5f);
    Text* l = Label(bg->transform(), "Label", label, 30, Palette::Ink, TextAlignment::Center, {size.x, 44}, true);
    RT(l)->Place({0.5f, 0}, {0, 14}, {size.x, 44});
    t->SetGroup(group);
    // Every tile leaves here switched off, and UpdateGraphic brings the highlight in line with
    // that. Choosing the current one is left to the popup.
    t->SetIsOnWithoutNotify(false);
    t->UpdateGraphic();
    return t;
}

// A small pill choice (jump-button place).
Toggle* PillChoice(Transform* parent, const std::string& name, const std::string& label, Vector2 size,
                   ToggleGroup* group) {
    // A corner radius of half the height turns the ends into half circles: 38 for a pill 76 high.
    Image* bg = CreateImage(parent, name, Sprite::RoundedRect(size.y * 0.5f), Palette::White, size);
    Toggle* t = bg->gameObject()->AddComponent<Toggle>();
    t->targetGraphic = bg;
    Image* on = CreateImage(bg->transform(), "On", Sprite::RoundedRect(size.y * 0.5f), kTileOn, size);
    on->raycastTarget = false;
    RT(on)->Stretch();
    t->graphic = on;
    Text* l = Label(bg->transform(), "Label", label, 30, Palette::Ink, TextAlignment::Center, size, true);
    RT(l)->Stretch();
    // The same closing steps as in ChoiceTile: join the group, start switched off, then match the
    // highlight to the state.
    t->SetGroup(group);
    t->SetIsOnWithoutNotify(false);
    t->UpdateGraphic();
    return t;
}

Button* RowButton(Transform* parent, const std::string& name, const std::string& label, bool primary) {
    Button* b = primary ? PrimaryButton(parent, name, label, {220, 78}) : SecondaryButton(parent, name, label, {220, 78});
    // Sits 24 units in from the card's right edge, opposite the label that SettingRow puts on the
    // left.
    RT(b)->Place({1, 0.5f}, {-24, 0}, {220, 78});
    return b;
}

// The steering section: the three kinds and each kind's extras.
void BuildSteering(OptionPopup* popup, Transform* content) {
    // The row starts at the height for the tilt section, which matches the tilt panel being the
    // one left active at the end of this function.
    GameObject* area = ListRow(content, "ControlType", OptionPopup::kTiltSectionHeight);
    popup->controlTypeOptionArea = RT(area);
    Image* card = SectionCard(area->transform(), "조작 방식");
    Transform* ct = card->transform();

    GameObject* tiles = CreateUIObject("Types", ct);
    // Three tiles of 176 at a spacing of 194 leave gaps of 18 and span 3 * 176 + 2 * 18 = 564, the
    // width given here.
    RT(tiles)->Place({0.5f, 1}, {0, -76}, {564, 170});
    auto* group = tiles->AddComponent<ToggleGroup>();
    // The order matters. A kind's index selects its picture, is sent to OnControlChanged and is
    // its place in controlTypeList. The extras panels below have to be made in the same order,
    // tilt, joystick, button, for controlTypeMoreOptionList to match.
    struct Kind {
        const char* name;
        const char* label;
    } kinds[] = {{"Tilt", "기울기"}, {"Joystick", "조이스틱"}, {"Button", "버튼"}};
    for (int i = 0; i < 3; ++i) {
        Toggle* t = ChoiceTile(tiles->transform(), kinds[i].name, i, kinds[i].label, {176, 170}, group);
        // Index 1 lands in the middle: the x offsets are -194, 0 and 194.
        RT(t)->Place({0.5f, 0.5f}, {static_cast<float>(i - 1) * 194.f, 0}, {176, 170});
        // The handler gets the index but not the toggle's new state, so the same call arrives
        // whether the tile went on or off. The index is captured by value because the loop
        // variable is gone by the time of a click.
        t->onValueChanged.AddBound(popup, [i](OptionPopup* p, bool) { p->OnControlChanged(i); });
        popup->controlTypeList.push_back(t);
    }
    // Both states use the same shape, with the corner radius of the tiles; the difference between
    // on and off comes from the highlight colour.
    popup->controlToggleEnableSprite = Sprite::RoundedRect(30);
    popup->controlToggleDisableSprite = Sprite::RoundedRect(30);

    // Makes one panel of extras and appends it to the popup's list, so the order of the calls sets
    // the index. The panels all cover the same area, which is why the joystick and button panels
    // are switched off once filled.
    auto extras = [&](const std::string& name) {
        GameObject* g = CreateUIObject(name, ct);
        RectTransform* r = RT(g);
        r->SetAnchors({0, 0}, {1, 1});
        r->SetOffsetMin({24, 20});
        // The tiles end 76 + 170 = 246 below the card's top, so starting at 262 leaves a gap of
        // 16.
        r->SetOffsetMax({-24, -262});
        popup->controlTypeMoreOptionList.push_back(g);
        return g->transform();
    };
    // Adds a caption with a slider below it. The text and slider parameters are references to the
    // popup's own pointers, so calling this fills those fields directly. The y value is the
    // caption's top, counted from the panel's top; the slider starts 56 lower.
    auto sensitivity = [&](Transform* parent, Text*& text, Slider*& slider, float y,
                           void (OptionPopup::*handler)(float)) {
        text = Label(parent, "SensitivityText", "Sensitivity : 1.0", 30, Palette::InkSoft, TextAlignment::Left,
                     {500, 48}, true);
        RT(text)->Place({0, 1}, {8, y}, {500, 48});
        slider = KeySlider(parent, "SensitivitySlider", OptionPopup::kSensitivityMin, OptionPopup::kSensitivityMax, 5,
                           {540, 56});
        // Steps are whole units; the start value of 5 and the caption are just what the template
        // shows before the popup writes its own values.
        slider->SetWholeNumbers(true);
        RT(slider)->Place({0.5f, 1}, {0, y - 56}, {540, 56});
        // Bound last, so the set-up calls above cannot reach the popup's handler.
        slider->onValueChanged.AddBound(popup, handler);
    };

    // Tilt: sensitivity and the test ball.
    Transform* tilt = extras("TiltOptions");
    sensitivity(tilt, popup->tiltSensitivityText, popup->tiltSensitivitySlider, 0,
                &OptionPopup::OnTiltSensitivityChanged);
    Image* lane = CreateImage(tilt, "TestLane", Sprite::RoundedRect(45), Palette::White, {500, 90});
    lane->raycastTarget = false;
    // With the sensitivity block starting at 0, its slider ends at 56 + 56 = 112 below the top, so
    // the lane clears it by 28.
    RT(lane)->Place({0.5f, 1}, {0, -140}, {500, 90});
    Image* mid = CreateImage(lane->transform(), "Centre", Sprite::RoundedRect(3), kCardLine, {6, 60});
    mid->raycastTarget = false;
    RT(mid)->Place({0.5f, 0.5f}, {0, 0}, {6, 60});
    Image* ball = CreateImage(lane->transform(), "CheckBall", Sprite::Circle(), Palette::Sky, {70, 70});
    ball->raycastTarget = false;
    Shadow* bs = ball->gameObject()->AddComponent<Shadow>();
    bs->effectDistance = {0, -4};
    bs->effectColor = Color{0.1f, 0.3f, 0.5f, 0.35f};
    Icon(ball->transform(), "Paw", "paw", {40, 40});
    RT(ball)->Place({0.5f, 0.5f}, {0, 0}, {70, 70});
    // The popup gets the ball's rect so it can move the ball. The position is relative to the
    // lane's centre: a 70-wide ball in a 500-wide lane stays inside for x from -215 to 215.
    popup->checkBall = RT(ball);
    Text* hint = Label(tilt, "Hint", "기기를 기울이면 공이 움직여요", 26, Palette::InkSoft, TextAlignment::Center,
                       {520, 40});
    RT(hint)->Place({0.5f, 1}, {0, -244}, {520, 40});

    // Joystick: sensitivity and a picture of the pad.
    Transform* joy = extras("JoystickOptions");
    sensitivity(joy, popup->joystickSensitivityText, popup->joystickSensitivitySlider, 0,
                &OptionPopup::OnJoystickSensitivityChanged);
    // The pad and knob are a picture and nothing more: they take no touches, and the popup keeps
    // no pointer to them.
    Image* pad = CreateImage(joy, "Pad", Sprite::Circle(), Color{0.29f, 0.23f, 0.2f, 0.14f}, {150, 150});
    pad->raycastTarget = false;
    RT(pad)->Place({0.5f, 1}, {0, -130}, {150, 150});
    Image* knob = CreateImage(pad->transform(), "Knob", Sprite::Circle(), Palette::Primary, {70, 70});
    knob->raycastTarget = false;
    RT(knob)->Place({0.5f, 0.5f}, {0, 0}, {70, 70});
    // Switched off after its contents are in place, so it does not lie over the tilt panel.
    joy->gameObject()->SetActive(false);

    // Buttons: where the jump button sits in the row.
    Transform* btn = extras("ButtonOptions");
    Text* pos = Label(btn, "Caption", "점프 버튼 위치", 30, Palette::InkSoft, TextAlignment::Left, {500, 48}, true);
    RT(pos)->Place({0, 1}, {8, 0}, {500, 48});
    GameObject* pills = CreateUIObject("Positions", btn);
    RT(pills)->Place({0.5f, 1}, {0, -64}, {540, 80});
    // A group of its own, so that choosing a jump-button place does not clear the steering choice.
    auto* pgroup = pills->AddComponent<ToggleGroup>();
    const char* places[] = {"왼쪽", "가운데", "오른쪽"};
    for (int i = 0; i < 3; ++i) {
        Toggle* t = PillChoice(pills->transform(), std::string("Position") + std::to_string(i), places[i], {168, 76},
                               pgroup);
        RT(t)->Place({0.5f, 0.5f}, {static_cast<float>(i - 1) * 184.f, 0}, {168, 76});
        // Index 0, 1 or 2 means left, middle or right, the same order as the sibling indexes that
        // JumpButtonPreview works with. As with the tiles, the toggle's state is not passed on.
        t->onValueChanged.AddBound(popup, [i](OptionPopup* p, bool) { p->OnInputButtonPositionChanged(i); });
        popup->buttonPosList.push_back(t);
    }
    // A preview of the row: left, right and the jump button.
    GameObject* preview = CreateUIObject("Preview", btn);
    RT(preview)->Place({0.5f, 1}, {0, -170}, {420, 100});
    // The layout follows the sibling order, which is how JumpButtonPreview moves the jump key by
    // changing its index. Control and expansion are off, so the keys keep their 110 x 90; three of
    // them with two gaps of 16 take 362 of the 420 units.
    auto* row = preview->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 16;
    row->childAlignment = TextAnchor::MiddleCenter;
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    auto* follow = preview->AddComponent<JumpButtonPreview>();
    // The preview should have no children but these keys, because JumpButtonPreview takes the last
    // child's index as the rightmost place.
    for (const char* icon : {"arrow_left", "arrow_right", "arrow_up"}) {
        bool jump = std::string(icon) == "arrow_up";
        Image* key = CreateImage(preview->transform(), icon, Sprite::RoundedRect(24),
                                 jump ? Palette::Primary : Palette::Sky, {110, 90});
        key->raycastTarget = false;
        Icon(key->transform(), "Icon", icon, {50, 50});
        if (jump) follow->jumpKey = key->transform();
    }
    btn->gameObject()->SetActive(false);
}

}  // namespace

// Builds the settings list. Rows appear in the order they are added to the scroll content, so
// moving a call here moves its row on screen.
void BuildOptionPopup(GameObject* root) {
    auto* popup = root->AddComponent<OptionPopup>();
    const Vector2 panelSize{660, 1160};
    PopupFrame f = BuildPopupFrame(root, popup, panelSize, "설정");
    Transform* panel = f.panel->transform();
    Button* close = CloseButton(panel);
    close->onClick.AddBound(popup, [](OptionPopup* p) { p->Close(); });

    ScrollRect* scroll = CreateScrollView(panel, "OptionList", {panelSize.x - 48, panelSize.y - 120}, 16);
    RectTransform* srt = RT(scroll);
    srt->Stretch();
    // Stretching with these offsets gives the same size as the one passed above: 660 - 48 = 612
    // wide and 1160 - 28 - 92 = 1040 high. If the panel size or an offset changes, change both.
    srt->SetOffsetMin({24, 28});
    srt->SetOffsetMax({-24, -92});
    // Relies on CreateScrollView having put a vertical layout group on the content, since the
    // result is used without a check.
    auto* vlg = scroll->content->gameObject()->GetComponent<VerticalLayoutGroup>();
    vlg->padding = {0, 0, 8, 16};
    Transform* content = scroll->content->transform();
    popup->optionListArea = scroll->content;

    BuildSteering(popup, content);

    // Adds a row with an on/off switch and returns its slider for the popup to keep. The handlers
    // take a float because the switch is a slider that runs from 0 to 1.
    auto switchRow = [&](const std::string& name, const std::string& label, void (OptionPopup::*h)(float)) {
        Image* card = SettingRow(content, name, label);
        Slider* s = SwitchSlider(card->transform(), "Switch");
        RT(s)->Place({1, 0.5f}, {-28, 0}, {124, 62});
        s->onValueChanged.AddBound(popup, h);
        return s;
    };
    popup->musicSet = switchRow("Music", "배경음악", &OptionPopup::OnMusicToggled);
    popup->fxSet = switchRow("Effects", "효과음", &OptionPopup::OnFxToggled);
    popup->pushSet = switchRow("Push", "푸시 알림", &OptionPopup::OnPushToggled);

    Image* account = SettingRow(content, "Account", "계정 연동");
    Button* fed = RowButton(account->transform(), "FederationButton", "연동하기", true);
    fed->onClick.AddBound(popup, &OptionPopup::OnClickFederation);
    // Kept by the popup, unlike the buttons of the rows below, which need nothing beyond their
    // click handlers.
    popup->federation = fed;

    Image* terms = SettingRow(content, "Terms", "이용약관");
    RowButton(terms->transform(), "TermsButton", "보기", false)
        ->onClick.AddBound(popup, &OptionPopup::ShowAgreementPopup);
    Image* cs = SettingRow(content, "Support", "고객센터");
    RowButton(cs->transform(), "SupportButton", "문의하기", false)->onClick.AddBound(popup, &OptionPopup::OnClickCS);
    Image* intro = SettingRow(content, "Intro", "인트로");
    RowButton(intro->transform(), "IntroButton", "다시 보기", false)->onClick.AddBound(popup, &OptionPopup::ShowIntro);

    GameObject* verRow = ListRow(content, "Version", 60);
    Text* ver = Label(verRow->transform(), "VersionText", "Ver", 26, Palette::InkSoft, TextAlignment::Center,
                      {400, 50});
    RT(ver)->Stretch();
    // The text here is a bare "Ver"; the popup holds the label so that it can fill in the rest.
    popup->versionText = ver;
}

// Builds the consent popup. It gets no close button, so the panel itself offers two ways on: agree
// to everything, or start with the items ticked.
void BuildTermsPopup(GameObject* root) {
    auto* popup = root->AddComponent<TermsPopup>();
    const Vector2 panelSize{660, 1070};
    PopupFrame f = BuildPopupFrame(root, popup, panelSize, "약관 동의");
    Transform* panel = f.panel->transform();

    Image* hero = Icon(panel, "Cat", "cat", {130, 130}, Palette::Primary);
    RT(hero)->Place({0.5f, 1}, {0, -92}, {130, 130});
    Text* intro = Label(panel, "Intro", "고양이 구조대에 오신 것을 환영해요!\n게임을 시작하려면 약관에 동의해 주세요.", 30,
                        Palette::Ink, TextAlignment::Center, {580, 100});
    RT(intro)->Place({0.5f, 1}, {0, -232}, {580, 100});

    // "Agree to all" on a card of its own.
    Button* all = PrimaryButton(panel, "AllAgreement", "전체 동의하고 시작하기", {580, 100});
    RT(all)->Place({0.5f, 1}, {0, -350}, {580, 100});
    all->onClick.AddBound(popup, &TermsPopup::OnClickAllAgreement);

    // Describes the four consent rows. The order has to match targets below, and the loop's count
    // of 4 has to follow if a row is added. The page number is what OnClickTerms receives.
    struct Item {
        const char* name;
        const char* label;
        bool required;
        int page;  // -1: no page
    } items[] = {{"TermsService", "이용약관 동의", true, 0},
                 {"TermsPrivacy", "개인정보 수집 및 이용 동의", true, 1},
                 {"TermsAD", "광고성 정보 수신 동의", false, -1},
                 {"TermsNightAD", "야간 광고성 정보 수신 동의", false, -1}};
    // Addresses of the popup's toggle fields, so the loop can store each new toggle in its own
    // field.
    Toggle** targets[] = {&popup->termsService, &popup->termsPrivacy, &popup->termsAD, &popup->termsNightAD};
    // The first row starts below the "agree to all" button, which ends at 350 + 100 = 450. Rows
    // are 84 high and 96 apart, so the tops are at -486, -582, -678 and -774.
    float y = -486;
    for (int i = 0; i < 4; ++i) {
        Image* row = CreateImage(panel, items[i].name, Sprite::RoundedRect(24), kCard, {580, 84});
        row->raycastTarget = false;
        RT(row)->Place({0.5f, 1}, {0, y}, {580, 84});
        Toggle* t = CreateToggle(row->transform(), "Toggle", "", false, {60, 60});
        RT(t)->Place({0, 0.5f}, {18, 0}, {60, 60});
        Text* tag = Label(row->transform(), "Tag", items[i].required ? "[필수]" : "[선택]", 26,
                          items[i].required ? Palette::Primary : Palette::InkSoft, TextAlignment::Left, {90, 40}, true);
        RT(tag)->Place({0, 0.5f}, {92, 0}, {90, 40});
        Text* l = Label(row->transform(), "Label", items[i].label, 28, Palette::Ink, TextAlignment::Left, {330, 44});
        l->wordWrap = false;
        // The label stays on one line and shrinks to a size of 20 at the least, instead of
        // wrapping out of the row.
        l->autoSize = true;
        l->fontSizeMin = 20;
        // Rows with a View button get the narrower label: it ends at 178 + 290 = 468, just short
        // of the button's left edge at 580 - 14 - 96 = 470.
        RT(l)->Place({0, 0.5f}, {178, 0}, {items[i].page >= 0 ? 290.f : 380.f, 44});
        if (items[i].page >= 0) {
            Button* view = SecondaryButton(row->transform(), "View", "보기", {96, 56});
            RT(view)->Place({1, 0.5f}, {-14, 0}, {96, 56});
            // Copied to a local so that the handler holds the number itself; the items array no
            // longer exists when the button is pressed.
            int page = items[i].page;
            view->onClick.AddBound(popup, [page](TermsPopup* p) { p->OnClickTerms(page); });
        }
        *targets[i] = t;
        y -= 96;
    }
    Button* start = SecondaryButton(panel, "Start", "선택한 항목으로 시작하기", {580, 96});
    RT(start)->Place({0.5f, 0}, {0, 40}, {580, 96});
    start->onClick.AddBound(popup, &TermsPopup::OnClickStart);
}

void BuildAgreementPopup(GameObject* root) {
    auto* popup = root->AddComponent<AgreementPopup>();
    const Vector2 panelSize{660, 1120};
    PopupFrame f = BuildPopupFrame(root, popup, panelSize, "약관");
    // The popup uses the ribbon's text as its page title. BuildPopupFrame leaves the title null
    // when given none, so the frame needs a non-empty title here.
    popup->pageTitle = f.title;
    Transform* panel = f.panel->transform();
    Button* close = CloseButton(panel);
    close->onClick.AddBound(popup, [](AgreementPopup* p) { p->Close(); });

    Image* paper = CreateImage(panel, "Paper", Sprite::RoundedRect(26), Palette::White, {600, 900});
    paper->raycastTarget = false;
    RectTransform* prt = RT(paper);
    prt->Stretch();
    // The 150 at the bottom keeps the paper above the buttons, which reach up to 40 + 84 = 124.
    prt->SetOffsetMin({28, 150});
    prt->SetOffsetMax({-28, -92});
    ScrollRect* scroll = CreateScrollView(paper->transform(), "Page", {560, 860}, 0);
    RectTransform* srt = RT(scroll);
    srt->Stretch();
    srt->SetOffsetMin({20, 16});
    srt->SetOffsetMax({-20, -16});
    // The text grows to its lines; the list's content grows with it.
    Text* body = Label(scroll->content->transform(), "Text", "", 26, Palette::Ink, TextAlignment::TopLeft, {540, 100});
    body->lineSpacing = 1.15f;
    auto* fit = body->gameObject()->AddComponent<ContentSizeFitter>();
    // The fitter sets the text's height from its preferred size, so the 100 given above is a
    // starting value. Without it a long page would not make the list scroll.
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    popup->pageText = body;
    popup->pageScroll = scroll;

    Button* web = SecondaryButton(panel, "OpenBrowser", "브라우저에서 보기", {300, 84});
    RT(web)->Place({0, 0}, {34, 40}, {300, 84});
    web->onClick.AddBound(popup, &AgreementPopup::OnClickOpenBrowser);
    // The popup stores the game object and not the button, which lets it show or hide the whole
    // control.
    popup->openBrowserButton = web->gameObject();
    Button* ok = PrimaryButton(panel, "Ok", "확인", {240, 84});
    RT(ok)->Place({1, 0}, {-34, 40}, {240, 84});
    ok->onClick.AddBound(popup, [](AgreementPopup* p) { p->Close(); });
}

void BuildFederationPopup(GameObject* root) {
    auto* popup = root->AddComponent<FederationPopup>();
    const Vector2 panelSize{620, 690};
    PopupFrame f = BuildPopupFrame(root, popup, panelSize, "계정 연동");
    Transform* panel = f.panel->transform();
    Button* close = CloseButton(panel);
    close->onClick.AddBound(popup, [](FederationPopup* p) { p->Close(); });
    // The close button is bound but starts hidden. The popup keeps a pointer to it and has to
    // activate it before the player can close the popup that way.
    close->gameObject()->SetActive(false);
    popup->closeButton = close;

    Image* hero = Icon(panel, "Cat", "cat", {120, 120}, Palette::Primary);
    RT(hero)->Place({0.5f, 1}, {0, -90}, {120, 120});
    Text* text = Label(panel, "Text",
                       "게스트 계정은 기기를 바꾸거나 앱을 지우면\n데이터가 사라질 수 있어요.\n계정을 연동해 고양이들을 지켜 주세요!",
                       28, Palette::Ink, TextAlignment::Center, {560, 140});
    RT(text)->Place({0.5f, 1}, {0, -218}, {560, 140});

    GameObject* list = CreateUIObject("Buttons", panel);
    RT(list)->Place({0.5f, 1}, {0, -384}, {520, 340});
    // Stacks the provider buttons from the top in the order they are created; with control and
    // expansion off, they keep their own size.
    auto* col = list->AddComponent<VerticalLayoutGroup>();
    col->spacing = 22;
    col->childAlignment = TextAnchor::UpperCenter;
    col->childControlWidth = false;
    col->childControlHeight = false;
    col->childForceExpandWidth = false;
    col->childForceExpandHeight = false;
    // A provider button: its mark (a letter on a disc) and its label.
    auto provider = [&](const std::string& name, const std::string& label, Color color, Color ink,
                        const std::string& mark, Color markDisc, Color markInk) {
        Button* b = CreateButton(list->transform(), name, label, {520, 104}, color, ink);
        // The left margin of 90 keeps the label clear of the disc, which ends at 26 + 62 = 88. A
        // button without a label is left as it is.
        if (Text* l = LabelOf(b)) l->margin = {90, 4, 16, 4};
        Image* disc = CreateImage(b->transform(), "Mark", Sprite::Circle(), markDisc, {62, 62});
        disc->raycastTarget = false;
        RT(disc)->Place({0, 0.5f}, {26, 0}, {62, 62});
        Text* m = Label(disc->transform(), "Letter", mark, 40, markInk, TextAlignment::Center, {62, 62}, true);
        RT(m)->Stretch();
        return b;
    };
    popup->googlePlayGameService = provider("Google", "Google 계정으로 연동", Palette::White, Palette::Ink, "G",
                                            Color::FromRGB(0xF1F3F4), Color::FromRGB(0x4285F4));
    // Bound outside the helper, as each provider has its own method on the popup.
    popup->googlePlayGameService->onClick.AddBound(popup, &FederationPopup::OnClickGooglePlayGameService);
    popup->appleGameCenter = provider("Apple", "Apple로 연동", Color::FromRGB(0x2B2B2B), Palette::White, "A",
                                      Palette::White, Color::FromRGB(0x2B2B2B));
    popup->appleGameCenter->onClick.AddBound(popup, &FederationPopup::OnClickAppleGameCenter);
    popup->facebook = provider("Facebook", "Facebook으로 연동", Color::FromRGB(0x4A72C9), Palette::White, "f",
                               Palette::White, Color::FromRGB(0x4A72C9));
    popup->facebook->onClick.AddBound(popup, &FederationPopup::OnClickFacebook);
}

void BuildNickNamePopup(GameObject* root) {
    auto* popup = root->AddComponent<NickNamePopup>();
    const Vector2 panelSize{620, 600};
    PopupFrame f = BuildPopupFrame(root, popup, panelSize, "닉네임 설정");
    Transform* panel = f.panel->transform();
    Button* close = CloseButton(panel);
    close->onClick.AddBound(popup, [](NickNamePopup* p) { p->Close(); });

    Text* text = Label(panel, "Text", "랭킹에 표시될 닉네임을 정해 주세요.", 30, Palette::Ink, TextAlignment::Center,
                       {560, 60});
    RT(text)->Place({0.5f, 1}, {0, -104}, {560, 60});
    // The limit of 20 is display text; this builder sets no limit on the input field, so the
    // wording has to be changed by hand if the rule changes.
    Text* rule = Label(panel, "Rule", "한글, 영문, 숫자 20자 이내", 26, Palette::InkSoft, TextAlignment::Center,
                       {560, 44});
    RT(rule)->Place({0.5f, 1}, {0, -160}, {560, 44});

    InputField* input = CreateInputField(panel, "InputField", "닉네임 입력", {520, 96});
    RT(input)->Place({0.5f, 1}, {0, -222}, {520, 96});
    // The popup hears about both moments: each change while typing, and the end of editing.
    input->onValueChanged.AddBound(popup, &NickNamePopup::OnChangedNickNameValue);
    input->onEndEdit.AddBound(popup, &NickNamePopup::OnEndEditNickName);
    popup->inputField = input;

    // Starts empty and takes up its place below the input field from the start, so showing a
    // warning moves nothing else.
    Text* warn = Label(panel, "WarningText", "", 26, Color::FromRGB(0xE0533D), TextAlignment::Center, {560, 70}, true);
    RT(warn)->Place({0.5f, 1}, {0, -330}, {560, 70});
    popup->warningText = warn;

    Button* ok = PrimaryButton(panel, "Ok", "확인", {300, 96});
    RT(ok)->Place({0.5f, 0}, {0, 44}, {300, 96});
    // OK goes to the popup's own method and does not close it from here, so a name can be turned
    // down with the popup still open.
    ok->onClick.AddBound(popup, &NickNamePopup::OnClickOK);
}

// Call before any of these names is opened. The names have to match the ones used to open the
// popups.
void RegisterSettingsPopupTemplates() {
    using platform::Resources;
    Resources::RegisterTemplate("Popup/OptionPopup", BuildOptionPopup);
    Resources::RegisterTemplate("Popup/TermsPopup", BuildTermsPopup);
    Resources::RegisterTemplate("Popup/AgreementPopup", BuildAgreementPopup);
    Resources::RegisterTemplate("Popup/FederationPopup", BuildFederationPopup);
    Resources::RegisterTemplate("Popup/NickNamePopup", BuildNickNamePopup);
    using Session = Quillon::BackendServerBehaviour;
    // A question handler set earlier is kept, so code that wants its own has to set it before this
    // call, or overwrite it afterwards.
    if (!Session::askPopup)
        Session::askPopup = [](const std::string& message, Session::Action yes, Session::Action no) {
            // If the question cannot be shown, the refusal is run instead, so the session is not
            // left waiting for an answer. An empty no is skipped, as calling it would fail.
            if (!AskPopup::ShowQuestion(message, yes, no) && no) no();
        };
}

}  // namespace Mewlark::Scenes
