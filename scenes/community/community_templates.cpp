/*
 * Builds the ranking and notice popups in code and connects the community features to the rest of
 * the game. The builders create the widgets, bind their events to the popup's components and hand
 * those components pointers to the parts they drive; they are registered as templates under a
 * resource path. WireCommunity is the entry point: it registers the templates, starts the
 * analytics, subscribes to game events and fills the static hooks through which lobby, mission,
 * option and ranking code reach these features. It has to run before those hooks are used.
 */
#include "scenes/community/community_templates.h"

#include "community/cat_rescue_popup.h"
#include "community/donation_hooks.h"
#include "community/notice_popup.h"
#include "community/web_view_wrapper.h"
#include "community/ranking_popup.h"
#include "community/ui_badge.h"
#include "lobby/agreement_popup.h"
#include "lobby/main_scene_ui.h"
#include "lobby/nick_name_popup.h"
#include "lobby/option_popup.h"
#include "lobby/popup_manager.h"
#include "online/analytics_push_sdk.h"
#include "online/backend_server_behaviour.h"
#include "online/log_analytics_manager.h"
#include "platform/analytics/analytics.h"
#include "platform/core/resources.h"
#include "platform/webview/web_view.h"
#include "progression/mission_manager.h"
#include "progression/mission_popup.h"
#include "runui/fish_counter.h"
#include "runui/game_over_ui.h"
#include "scenes/popups/popup_look.h"

namespace Mewlark::Scenes {

using namespace platform::ui;
using platform::Color;
using platform::GameObject;
using platform::Vector2;

namespace {

// The terms and privacy pages in the embedded web view.
class WebAgreementPageView : public AgreementPageView {
public:
    // The web view is created at the first load and reused for later pages. If none can be created
    // view_ stays null, and loading, showing and hiding do nothing.
    void LoadURL(const std::string& url) override {
        if (!view_) view_ = platform::WebView::Create();
        if (view_) view_->Load(url);
    }
    // The arguments of the interface are ignored here; the view is shown as it is. Before the
    // first LoadURL there is no view, so this has no effect.
    void Show(bool, bool, float) override {
        if (view_) view_->Show();
    }
    void Hide() override {
        if (view_) view_->Hide();
    }

private:
    // Owned by this page view and destroyed with it.
    std::unique_ptr<platform::WebView> view_;
};

constexpr Color kGold = Color::FromRGB(0xF2B632);
constexpr Color kSilver = Color::FromRGB(0xB8C4CE);
constexpr Color kBronze = Color::FromRGB(0xD9935B);
constexpr Color kDarkOrange = Color::FromRGB(0xC7601F);

// Makes a tab from a button with two panels of its own size on top, one for each state, and the
// label above both. The panels let presses through to the button. As built both are active, so the
// owner of looks has to show one and hide the other.
Button* TabButton(platform::Transform* parent, const std::string& name, const std::string& label,
                  std::vector<GameObject*>& looks) {
    Button* b = CreateButton(parent, name, "", {290, 80}, Palette::Neutral, Palette::White);
    Image* on = CreatePanel(b->transform(), "Selected", {290, 80}, Palette::Primary, 30);
    on->raycastTarget = false;
    Image* off = CreatePanel(b->transform(), "Unselected", {290, 80}, Palette::Track, 30);
    off->raycastTarget = false;
    Text* t = CreateText(b->transform(), "Label", label, 32, Palette::Ink, TextAlignment::Center, {290, 80});
    t->bold = true;
    // Replaces whatever the list held. The order counts: index 0 is the selected look, index 1 the
    // unselected one.
    looks = {on->gameObject(), off->gameObject()};
    return b;
}

// Builds one ranking row and gives its item component every part it fills in. The list's template
// and the player's own row both come from here, so a change shows in both. The texts start empty,
// and the caller places the row.
RankingPopupItem* RankingRow(platform::Transform* parent, const std::string& name, Vector2 size) {
    Image* deco = CreatePanel(parent, name, size, Palette::White, 26);
    GameObject* go = deco->gameObject();
    auto* item = go->AddComponent<RankingPopupItem>();
    item->rankBackDeco = deco;
    // Four backgrounds go with three medals: the shapes are alike and only the tints differ, a
    // pale gold, silver and bronze and then plain white. Keep sprites and colours the same length,
    // as they belong together by index.
    item->rankBackDecoSprites = {Sprite::RoundedRect(26), Sprite::RoundedRect(26), Sprite::RoundedRect(26),
                                 Sprite::RoundedRect(26)};
    item->rankBackDecoColors = {Color::FromRGB(0xFFF1C9), Color::FromRGB(0xEEF2F5), Color::FromRGB(0xFBE6D6),
                                Palette::White};
    Image* medal = CreateImage(go->transform(), "Medal", Sprite::Icon("medal"), kGold, {64, 64});
    RectTransform::Of(medal->gameObject())->Place({0, 0.5f}, {38, 0}, {64, 64});
    medal->raycastTarget = false;
    item->medalIcon = medal;
    // The same icon three times; the tints in medalColors below tell the three medals apart.
    item->medalIconSprites = {Sprite::Icon("medal"), Sprite::Icon("medal"), Sprite::Icon("medal")};
    item->medalColors = {kGold, kSilver, kBronze};
    Text* rank = CreateText(go->transform(), "Rank", "", 34, Palette::Ink, TextAlignment::Center, {100, 60});
    rank->bold = true;
    // Shares its centre with the medal: the medal covers 38 to 102 and this box 20 to 120, both
    // centred on 70. Being created later, the number is drawn over the medal.
    RectTransform::Of(rank->gameObject())->Place({0, 0.5f}, {20, 0}, {100, 60});
    item->rank = rank;
    Text* nick = CreateText(go->transform(), "NickName", "", 30, Palette::Ink, TextAlignment::Left, {250, 56});
    // A long name shrinks from size 30 down to 20 at the least to fit its 250 wide box.
    nick->autoSize = true;
    nick->fontSizeMin = 20;
    RectTransform::Of(nick->gameObject())->Place({0, 0.5f}, {136, 0}, {250, 56});
    item->nickName = nick;
    Text* score = CreateText(go->transform(), "Score", "", 30, kDarkOrange, TextAlignment::Right, {200, 56});
    score->bold = true;
    RectTransform::Of(score->gameObject())->Place({1, 0.5f}, {-28, 0}, {200, 56});
    item->score = score;
    return item;
}

}  // namespace

// Fills the given root with the ranking popup. The component is added first because the frame, the
// tabs, the list and the close button are all tied to it. The popup is ready for use only once its
// pointers, from the tab looks down to the indicator, have been set here.
void BuildRankingPopup(GameObject* root) {
    auto* popup = root->AddComponent<RankingPopup>();
    PopupFrame f = BuildPopupFrame(root, popup, {660, 1100}, "랭킹");
    platform::Transform* panel = f.panel->transform();

    Button* close = CreateButton(panel, "Close", "", {76, 76}, Palette::Neutral, Palette::White);
    RectTransform::Of(close->gameObject())->Place({1, 1}, {-26, -26}, {76, 76});
    Image* x = CreateImage(close->transform(), "X", Sprite::Icon("close"), Palette::White, {38, 38});
    // An icon on top of a button must not catch presses, or the button under it would miss them.
    // The same holds for the other icons below.
    x->raycastTarget = false;
    close->onClick.AddBound(popup, [](RankingPopup* p) { p->Close(); });

    Button* t1 = TabButton(panel, "TabDistance", "최고 거리", popup->distanceTab);
    // The tabs are 290 wide and centred 150 to either side, which leaves a gap of 10 between them.
    RectTransform::Of(t1->gameObject())->Place({0.5f, 1}, {-150, -110}, {290, 80});
    t1->onClick.AddBound(popup, &RankingPopup::OnClickTapRankingType1);
    Button* t2 = TabButton(panel, "TabRescue", "구한 고양이", popup->rescueTab);
    RectTransform::Of(t2->gameObject())->Place({0.5f, 1}, {150, -110}, {290, 80});
    t2->onClick.AddBound(popup, &RankingPopup::OnClickTapRankingType2);

    ScrollRect* list = CreateFreeScrollView(panel, "List", {610, 700});
    RectTransform::Of(list->gameObject())->Place({0.5f, 1}, {0, -210}, {610, 700});
    // The popup follows the scroll position through this event, so the list must stay bound to it.
    list->onValueChanged.AddBound(popup, &RankingPopup::OnScrollRectValueChanged);
    popup->scrollRect = list;
    RankingPopupItem* row = RankingRow(list->content->transform(), "RankingItem", {600, 100});
    RectTransform* rrt = RectTransform::Of(row->gameObject());
    // Anchor and pivot are both at the top centre, so a row's y offset is simply the distance of
    // its top edge from the top of the content: -100 puts it one row height down.
    rrt->SetAnchors({0.5f, 1}, {0.5f, 1});
    rrt->SetPivot({0.5f, 1});
    rrt->SetSizeDelta({600, 100});
    // This row is a pattern without a player, so it stays hidden and is passed on as the template.
    row->gameObject()->SetActive(false);
    popup->itemTemplate = row;

    Text* mineLabel = CreateText(panel, "MyRankLabel", "내 순위", 26, Palette::InkSoft, TextAlignment::Left, {300, 40});
    RectTransform::Of(mineLabel->gameObject())->Place({0, 0}, {40, 150}, {300, 40});
    // The border is 16 larger than the row in both directions and starts 8 lower (30 against 38),
    // so an even rim of 8 shows around it. It has to be created before the row to be drawn behind
    // it.
    Image* mineBorder = CreatePanel(panel, "MyRankBorder", {616, 116}, Palette::Primary, 30);
    RectTransform::Of(mineBorder->gameObject())->Place({0.5f, 0}, {0, 30}, {616, 116});
    mineBorder->raycastTarget = false;
    RankingPopupItem* mine = RankingRow(panel, "MyRanking", {600, 100});
    RectTransform::Of(mine->gameObject())->Place({0.5f, 0}, {0, 38}, {600, 100});
    // All four tints are the same, so the player's own row looks alike whichever background index
    // is chosen.
    mine->rankBackDecoColors = {Color::FromRGB(0xFFF6E9), Color::FromRGB(0xFFF6E9), Color::FromRGB(0xFFF6E9),
                                Color::FromRGB(0xFFF6E9)};
    popup->myRanking = mine;

    Image* busy = CreateImage(panel, "Indicator", Sprite::Icon("spinner"), Palette::Primary, {80, 80});
    // The list ends 190 above the panel's bottom (1100 - 210 - 700), so the spinner stands on the
    // list's lowest 80 units. It lets touches through and stays hidden until the popup turns it
    // on.
    RectTransform::Of(busy->gameObject())->Place({0.5f, 0}, {0, 190}, {80, 80});
    busy->raycastTarget = false;
    busy->gameObject()->SetActive(false);
    popup->indicator = busy->gameObject();
}

// Fills the given root with the notice popup: an events page and a notices page laid over the same
// area under two tabs, a shared empty state and the toggle at the bottom. Both pages are left
// active here, so the popup has to choose the one to show.
void BuildNoticePopup(GameObject* root) {
    auto* popup = root->AddComponent<NoticePopup>();
    PopupFrame f = BuildPopupFrame(root, popup, {660, 1120}, "소식");
    platform::Transform* panel = f.panel->transform();

    Button* close = CreateButton(panel, "Close", "", {76, 76}, Palette::Neutral, Palette::White);
    RectTransform::Of(close->gameObject())->Place({1, 1}, {-26, -26}, {76, 76});
    Image* x = CreateImage(close->transform(), "X", Sprite::Icon("close"), Palette::White, {38, 38});
    x->raycastTarget = false;
    close->onClick.AddBound(popup, [](NoticePopup* p) { p->Close(); });

    Button* te = TabButton(panel, "TabEvent", "이벤트", popup->eventTab);
    RectTransform::Of(te->gameObject())->Place({0.5f, 1}, {-150, -110}, {290, 80});
    te->onClick.AddBound(popup, &NoticePopup::OnTabEventUI);
    Button* tn = TabButton(panel, "TabNotice", "공지사항", popup->noticeTab);
    RectTransform::Of(tn->gameObject())->Place({0.5f, 1}, {150, -110}, {290, 80});
    tn->onClick.AddBound(popup, &NoticePopup::OnTabNoticeUI);

    // ---- events: thumbnails across the top, the selected event's body below ----
    GameObject* eventPanel = CreateUIObject("EventPanel", panel);
    // The page ends 110 above the panel's bottom (1120 - 210 - 800), just clear of the toggle,
    // whose top is at 100. Inside it, 150 for the thumbnails and 630 for the body leave a gap of
    // 20.
    RectTransform::Of(eventPanel)->Place({0.5f, 1}, {0, -210}, {610, 800});
    popup->eventPanel = eventPanel;
    GameObject* thumbs = CreateUIObject("EventList", eventPanel->transform());
    RectTransform::Of(thumbs)->Place({0.5f, 1}, {0, 0}, {610, 150});
    auto* row = thumbs->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 12;
    // Thumbnails keep their own size and line up from the left. Three fit the width of 610, as 3 x
    // 190 + 2 x 12 = 594; a fourth would run over.
    row->childForceExpandWidth = false;
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childAlignment = TextAnchor::MiddleLeft;
    {
        // One thumbnail is built as the sample. Unlike the ranking row it stays active, and the
        // popup gets no pointer to it, only the parent it hangs under.
        Button* b = CreateButton(thumbs->transform(), "Thumbnail", "", {190, 140}, Color::FromRGB(0xFFE2B8),
                                 Palette::White);
        auto* le = b->gameObject()->AddComponent<LayoutElement>();
        le->preferredWidth = 190;
        le->preferredHeight = 140;
        auto* t = b->gameObject()->AddComponent<EventThumbnailObj>();
        Text* title = CreateText(b->transform(), "Title", "", 24, Palette::Ink, TextAlignment::Center, {176, 120});
        title->bold = true;
        title->autoSize = true;
        title->fontSizeMin = 16;
        t->titleText = title;
        // Created after the title, so a loaded picture covers it. At 182 x 132 it leaves a rim of
        // 4 of the button visible all round.
        Image* pic = CreateImage(b->transform(), "Picture", nullptr, Palette::White, {182, 132});
        pic->raycastTarget = false;
        pic->preserveAspect = true;
        t->thumbnailImage = pic;
        Image* sel = CreatePanel(b->transform(), "Select", {198, 148}, Color{0, 0, 0, 0}, 30);
        auto* sh = sel->gameObject()->AddComponent<Shadow>();
        sh->effectColor = Palette::Primary;
        // The panel is created fully clear and gets its real colour here. The tint has to stay
        // translucent, because the frame is drawn over the picture.
        sel->color = Color(1.f, 0.6f, 0.3f, 0.35f);
        sel->raycastTarget = false;
        t->selectObj = sel->gameObject();
        // The badge component sits on the button and the dot is a child of its own, so hiding the
        // dot doesn't switch off the component that controls it.
        auto* badge = b->gameObject()->AddComponent<UIBadge>();
        badge->badgeType = BadgeType::EVENT;
        Image* dot = CreateImage(b->transform(), "Badge", Sprite::Circle(), Color::FromRGB(0xF2545B), {26, 26});
        RectTransform::Of(dot->gameObject())->Place({1, 1}, {-6, -6}, {26, 26});
        badge->badgeObject = dot->gameObject();
        t->notiObj = badge;
        b->onClick.AddBound(t, &EventThumbnailObj::OnClick);
    }
    popup->eventListParent = thumbs->transform();

    Image* body = CreatePanel(eventPanel->transform(), "EventInfo", {610, 630}, Palette::White, 28);
    RectTransform::Of(body->gameObject())->Place({0.5f, 0}, {0, 0}, {610, 630});
    auto* info = body->gameObject()->AddComponent<EventInfoArea>();
    ScrollRect* bodyScroll = CreateScrollView(body->transform(), "Scroll", {580, 600}, 16);
    RectTransform* bsr = RectTransform::Of(bodyScroll->gameObject());
    bsr->Stretch();
    // Measured from the body's edges, which replaces the size given at creation: in the 610 x 630
    // body the view is 582 wide and 266 high (630 - 350 - 14), and the lower 350 stay free. The
    // area component gets this rectangle as contentArea.
    bsr->SetOffsetMin({14, 350});
    bsr->SetOffsetMax({-14, -14});
    info->contentArea = bsr;
    info->contentScrollRect = bodyScroll;
    if (auto* v = bodyScroll->content->gameObject()->GetComponent<VerticalLayoutGroup>()) {
        // With the layout in charge of heights, the text can grow with its content, while the
        // picture and the link button need the preferred heights set on them below.
        v->childControlHeight = true;
        v->padding.top = 10;
    }
    Image* ci = CreateImage(bodyScroll->content->transform(), "Image", nullptr, Palette::White, {560, 300});
    ci->preserveAspect = true;
    auto* cile = ci->gameObject()->AddComponent<LayoutElement>();
    cile->preferredHeight = 300;
    info->contentImage = ci;
    Text* ct = CreateText(bodyScroll->content->transform(), "Text", "", 28, Palette::Ink, TextAlignment::Left, {560, 60});
    ct->lineSpacing = 1.15f;
    info->contentText = ct;
    Button* link = CreateButton(bodyScroll->content->transform(), "Link", "바로 가기", {300, 80}, Palette::Secondary,
                                Palette::White);
    auto* lle = link->gameObject()->AddComponent<LayoutElement>();
    lle->preferredHeight = 80;
    auto* opener = link->gameObject()->AddComponent<LinkOpener>();
    // The opener gets the button's own label, so the text on the link can be changed together with
    // its target.
    opener->linkText = LabelOf(link);
    link->onClick.AddBound(opener, &LinkOpener::OpenURL);
    info->URLOpener = opener;
    Button* more = CreateButton(body->transform(), "OpenInfo", "자세히 보기", {260, 72}, Palette::Primary,
                                Palette::White);
    RectTransform::Of(more->gameObject())->Place({0.5f, 0}, {0, 20}, {260, 72});
    // Opening and folding share one handler, told apart by the flag: true here, false on the fold
    // button. Both buttons start active, and the area holds pointers to both.
    more->onClick.AddBound(info, [](EventInfoArea* a) { a->OnEventInfoClicked(true); });
    info->openInfoBtn = more->gameObject();
    Button* fold = CreateButton(body->transform(), "CloseInfo", "", {64, 64}, Palette::Neutral, Palette::White);
    RectTransform::Of(fold->gameObject())->Place({1, 1}, {-12, -12}, {64, 64});
    Image* up = CreateImage(fold->transform(), "Up", Sprite::Icon("arrow_up"), Palette::White, {34, 34});
    up->raycastTarget = false;
    fold->onClick.AddBound(info, [](EventInfoArea* a) { a->OnEventInfoClicked(false); });
    info->closeInfoBtn = fold->gameObject();
    popup->eventInfoArea = info;

    // ---- notices: a list of rows that open to their body ----
    GameObject* noticePanel = CreateUIObject("NoticePanel", panel);
    RectTransform::Of(noticePanel)->Place({0.5f, 1}, {0, -210}, {610, 760});
    popup->noticePanel = noticePanel;
    ScrollRect* nlist = CreateScrollView(noticePanel->transform(), "List", {610, 800}, 12);
    // Takes the page's 610 x 760 in place of the height of 800 given at creation.
    RectTransform::Of(nlist->gameObject())->Stretch();
    nlist->onValueChanged.AddBound(popup, &NoticePopup::OnScrollRectValueChanged);
    popup->noticeScroll = nlist;
    {
        Image* rowBg = CreatePanel(nlist->content->transform(), "NoticeItem", {600, 170}, Palette::White, 26);
        GameObject* rg = rowBg->gameObject();
        auto* item = rg->AddComponent<NoticeListItem>();
        auto* le = rg->AddComponent<LayoutElement>();
        // A row starts at its closed height. The item receives both this element and its own
        // rectangle, the two places where the row's height is kept.
        le->preferredHeight = NoticeListItem::kClosedHeight;
        item->layoutElement = le;
        item->contentArea = RectTransform::Of(rg);
        Text* title = CreateText(rg->transform(), "Title", "", 30, Palette::Ink, TextAlignment::Left, {440, 50});
        title->bold = true;
        title->autoSize = true;
        title->fontSizeMin = 20;
        RectTransform::Of(title->gameObject())->Place({0, 1}, {30, -36}, {440, 50});
        item->titleText = title;
        Text* date = CreateText(rg->transform(), "Date", "", 24, Palette::InkSoft, TextAlignment::Left, {200, 40});
        RectTransform::Of(date->gameObject())->Place({0, 1}, {30, -94}, {200, 40});
        item->dateText = date;
        Button* open = CreateButton(rg->transform(), "Open", "", {70, 70}, Palette::Track, Palette::Ink);
        RectTransform::Of(open->gameObject())->Place({1, 1}, {-24, -50}, {70, 70});
        Image* down = CreateImage(open->transform(), "Down", Sprite::Icon("arrow_down"), Palette::Ink, {34, 34});
        down->raycastTarget = false;
        open->onClick.AddBound(item, &NoticeListItem::OnOpenToggle);
        item->openInfoBtn = open->gameObject();
        Button* shut = CreateButton(rg->transform(), "Close", "", {70, 70}, Palette::Track, Palette::Ink);
        // Both buttons stand on the same spot and call the same toggle, so just one of them should
        // be visible at a time. The item has pointers to both for that.
        RectTransform::Of(shut->gameObject())->Place({1, 1}, {-24, -50}, {70, 70});
        Image* upi = CreateImage(shut->transform(), "Up", Sprite::Icon("arrow_up"), Palette::Ink, {34, 34});
        upi->raycastTarget = false;
        shut->onClick.AddBound(item, &NoticeListItem::OnOpenToggle);
        item->closeInfoBtn = shut->gameObject();
        auto* badge = rg->AddComponent<UIBadge>();
        badge->badgeType = BadgeType::NOTICE;
        Image* dot = CreateImage(rg->transform(), "Badge", Sprite::Circle(), Color::FromRGB(0xF2545B), {24, 24});
        RectTransform::Of(dot->gameObject())->Place({0, 1}, {8, -8}, {24, 24});
        badge->badgeObject = dot->gameObject();
        item->notiObj = badge;

        GameObject* more = CreateUIObject("MoreInfo", rg->transform());
        RectTransform* mrt = RectTransform::Of(more);
        // Anchored along the row's top edge, so the width follows the row: 600 - 40 = 560, a
        // margin of 20 on each side. The body starts 150 down, below title and date.
        mrt->SetAnchors({0, 1}, {1, 1});
        mrt->SetPivot({0.5f, 1});
        mrt->SetAnchoredPosition({0, -150});
        mrt->SetSizeDelta({-40, 100});
        auto* v = more->AddComponent<VerticalLayoutGroup>();
        v->spacing = 14;
        v->childControlHeight = true;
        v->childForceExpandHeight = false;
        auto* fit = more->AddComponent<ContentSizeFitter>();
        // The height of 100 set above is only a start; the fitter replaces it with what picture,
        // text and link need together.
        fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        auto* mi = more->AddComponent<NoticeMoreInfo>();
        Image* pic = CreateImage(more->transform(), "Image", nullptr, Palette::White, {560, 280});
        pic->preserveAspect = true;
        auto* ple = pic->gameObject()->AddComponent<LayoutElement>();
        ple->preferredHeight = 280;
        mi->contentImage = pic;
        Text* text = CreateText(more->transform(), "Text", "", 27, Palette::Ink, TextAlignment::Left, {560, 60});
        text->lineSpacing = 1.15f;
        mi->contentText = text;
        Button* l = CreateButton(more->transform(), "Link", "바로 가기", {300, 76}, Palette::Secondary, Palette::White);
        auto* lle2 = l->gameObject()->AddComponent<LayoutElement>();
        lle2->preferredHeight = 76;
        auto* op = l->gameObject()->AddComponent<LinkOpener>();
        op->linkText = LabelOf(l);
        l->onClick.AddBound(op, &LinkOpener::OpenURL);
        mi->URLOpener = op;
        item->moreInfo = mi;
    }
    popup->noticeListParent = nlist->content->transform();

    // ---- empty state and the 24-hour toggle ----
    GameObject* empty = CreateUIObject("NoExist", panel);
    RectTransform::Of(empty)->Place({0.5f, 0.5f}, {0, -40}, {600, 300});
    Image* paw = CreateImage(empty->transform(), "Paw", Sprite::Icon("paw"), Palette::Neutral, {120, 120});
    RectTransform::Of(paw->gameObject())->Place({0.5f, 0.5f}, {0, 70}, {120, 120});
    Text* et = CreateText(empty->transform(), "Text", "", 30, Palette::InkSoft, TextAlignment::Center, {560, 80});
    RectTransform::Of(et->gameObject())->Place({0.5f, 0.5f}, {0, -50}, {560, 80});
    // Hidden until there is nothing to list. The text is empty here, as the popup sets the message
    // through noExistUIText.
    empty->SetActive(false);
    popup->noExistUI = empty;
    popup->noExistUIText = et;
    Toggle* noShow = CreateToggle(panel, "NoShow24h", "오늘 하루 보지 않기", false, {400, 64});
    RectTransform::Of(noShow->gameObject())->Place({0, 0}, {40, 36}, {400, 64});
    // Bound after the toggle was created with its value off, so building the popup doesn't count
    // as a choice by the player.
    noShow->onValueChanged.AddBound(popup, &NoticePopup::On24HourNoShowClicked);
    popup->setNoShowOption = noShow;
}

// Stores the builder functions under their paths and builds nothing yet. The paths are the keys
// for finding the popups, so they must match those used when opening them.
void RegisterCommunityTemplates() {
    RegisterRescueTemplates();
    platform::Resources::RegisterTemplate("Popup/RankingPopup", BuildRankingPopup);
    platform::Resources::RegisterTemplate("Popup/NoticePopup", BuildNoticePopup);
}

// Sets up everything at once and may be called again: the subscriptions are made only the first
// time, while most hooks are simply assigned anew.
void WireCommunity() {
    using Quillon::LogAnalyticsManager;
    using Session = Quillon::BackendServerBehaviour;
    RegisterCommunityTemplates();
    // Comes before the subscriptions, so that no event reaches the analytics before they are
    // initialized.
    LogAnalyticsManager::Initialize();
    // The rooms above the analytics: their events, connected once per process.
    static bool wired = false;
    if (!wired) {
        wired = true;
        // Static, because a subscription held in a plain local would end when this function
        // returns. The flag above keeps a second call from entering the block.
        static platform::EventSubscription s1(MissionManager::onMissionComplete,
                                              [](int mid) { LogAnalyticsManager::OnMissionComplete(mid); });
        static platform::EventSubscription s2(MissionManager::onMissionGroupComplete,
                                              [](int gid) { LogAnalyticsManager::OnMissionGroupComplete(gid); });
        static platform::EventSubscription s3(GameOverUI::onGameOverMessage,
                                              [](const std::string& m) { LogAnalyticsManager::OnGameOverMessage(m); });
        static platform::EventSubscription s4(GameOverUI::onGameOverRestartCount,
                                              [](int n) { LogAnalyticsManager::OnGameOverRestartCount(n); });
        static platform::EventSubscription s5(OptionPopup::onPlayIntro, [] { LogAnalyticsManager::OnPlayIntro(); });
        static platform::EventSubscription s6(CatRescuePopup::onDonation, [] { LogAnalyticsManager::OnDonation(); });
        static platform::EventSubscription s7(WebViewWrapper::onShowCardNews,
                                              [] { LogAnalyticsManager::OnShowCardNews(); });
    }
    GameObject* sdk = GameObject::Create("AnalyticsPushSDK");
    sdk->AddComponent<Quillon::AnalyticsPushSDK>();
    // The token is read each time the hook is called, not now, so one that arrives later is still
    // found.
    Session::pushDeviceToken = [] { return platform::analytics::Sdk().DeviceToken(); };
    // The mission popup's event-join page, in a web view kept across scenes
    // until the page is done.
    MissionPopup::showJoinEvent = [](int gid, MissionPopup::MessageHandler onMessage) {
        GameObject* holder = GameObject::Create("MissionEventWebView");
        // The page has to outlive a change of scene, so its holder is exempt from the scene's
        // clean-up. It stays until the returned function destroys it.
        platform::DontDestroyOnLoad(holder);
        auto* wrapper = holder->AddComponent<WebViewWrapper>();
        wrapper->ShowJoinEvent(gid, std::move(onMessage));
        platform::Weak<GameObject> keep(holder);
        // The caller gets a function that ends the page. It holds the holder weakly, so calling it
        // after the holder is gone does nothing.
        return std::function<void()>([keep] {
            if (GameObject* g = keep.get()) {
                if (auto* w = g->GetComponent<WebViewWrapper>()) w->Close();
                platform::Destroy(g);
            }
        });
    };
    // A factory that is already set is kept. Otherwise each call of the hook makes a new page
    // view, which creates its own web view at its first load.
    if (!AgreementPopup::makeWebView)
        AgreementPopup::makeWebView = [] { return std::make_shared<WebAgreementPageView>(); };
    // The lobby's notices: loaded on every main-screen entry, opened by the
    // lobby when something is unread; its free gift is an analytics record.
    MainSceneUI::loadNoticesAndBadges = [] { NoticeManager::LoadAllNoticeAndEvent(); };
    // Both kinds go into one query as a combined mask, since they share the one popup.
    MainSceneUI::hasNoticeBadge = [] { return BadgeManager::IsBadgeEnable(BadgeType::NOTICE | BadgeType::EVENT); };
    MainSceneUI::initNoticePopup = [](PopupBase* p, bool isOpenByButton) {
        // The hook receives a general popup pointer; null or a popup of another type is passed
        // over without a call.
        if (auto* n = dynamic_cast<NoticePopup*>(p)) n->Init(isOpenByButton);
    };
    // Outside the guarded block, yet still made once: a static local is initialized only the first
    // time control reaches it.
    static platform::EventSubscription adReward(MainSceneUI::onADReward, [] { LogAnalyticsManager::OnADReward(); });
    // The option popup's intro replay is the lobby's.
    OptionPopup::playIntro = [] {
        // Without a living main screen the request is dropped.
        if (MainSceneUI* ui = MainSceneUI::instance.get()) ui->PlayIntro();
    };
    // A mission reward flies into the lobby's counter, which holds still
    // while it counts up and follows the player data again after.
    MissionManager::playMainCounterAni = [](GlobalData::RewardItemType type, int count, platform::Vector2 start,
                                            std::function<void()> setValue) {
        MainSceneUI* ui = MainSceneUI::instance.get();
        FishCounter* counter = ui ? ui->mainCounter : nullptr;
        // With no counter to animate, the reward is still applied at once. setValue is called on
        // either path, so it must hold a function.
        if (!counter) {
            setValue();
            return;
        }
        // Has to come before setValue: with the refresh still on, the counter could jump to the
        // new total before the fish arrive.
        counter->fishAutoRefresh = false;
        setValue();
        platform::Weak<FishCounter> keep(counter);
        // The number sent to the animation is capped: a reward of 500 passes 20, one of 5 passes
        // 5. The full amount was already applied by setValue.
        ui->PlayMainCounterAni(type == GlobalData::RewardItemType::GOLD_FISH, std::min(count, 20), start, [keep] {
            // The counter may be destroyed during the flight, hence the weak pointer. If it is
            // still there, it follows the player data again and is refreshed at once to catch up
            // with the total.
            if (FishCounter* c = keep.get()) {
                c->fishAutoRefresh = true;
                c->UpdatePlayerData();
            }
        });
    };
    // The donation gauge's dot.
    if (!DonationHooks::reCalcDonateBadge) DonationHooks::reCalcDonateBadge = [] { BadgeManager::ReCalcDonateBadge(); };
    // As with the hook before it, a function that is already set stays in place.
    if (!DonationHooks::readDonateBadge)
        DonationHooks::readDonateBadge = [] { BadgeManager::ReadBadge(BadgeType::DONATE, ""); };
    // A player with a generated guest name is offered the nickname popup
    // from the rankings; the list is shown again once it closes.
    RankingPopup::openNickNamePopup = [](std::function<void()> done) {
        PopupManager* pm = PopupManager::GetInstance();
        // Without a popup manager, or if the popup can't be opened, p is null and done is not
        // called.
        auto* p = pm ? pm->OpenPopup<NickNamePopup>() : nullptr;
        if (p) p->onCompleted = std::move(done);
    };
}

}  // namespace Mewlark::Scenes
