/*
 * Fills the popup's two tabs from the lists NoticeManager holds and reacts to clicks in them.
 * NoticePopup::Init sorts the lists before a tab is filled, because thumbnails and rows refer to
 * their items by position. A tab takes one reusable child per item through GetObj, and the child's
 * Init copies the item, sets its texts and asks for its picture. A picture can arrive later, so a
 * part that shows one keeps its wait and drops it before taking another item. Opening a body goes
 * through BadgeManager with the same badge id that the item's dot uses.
 */
#include "community/notice_popup.h"

#include <algorithm>

#include "community/badge_manager.h"
#include "community/ui_badge.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "playerdata/date_time.h"
#include "playerdata/player_data.h"

namespace Mewlark {
using platform::GameObject;
using platform::ui::SpritePtr;

namespace {
// "2024-05-01T10:20:30.1234567Z" as "24.05.01".
std::string ShortDate(const std::string& inDate) {
    // Text shorter than ten characters, or without dashes at positions 4 and 7, is returned
    // unchanged, so the substr calls below stay in range.
    if (inDate.size() < 10 || inDate[4] != '-' || inDate[7] != '-') return inDate;
    return inDate.substr(2, 2) + "." + inDate.substr(5, 2) + "." + inDate.substr(8, 2);
}
// Lays the object out at once rather than at the next layout pass, so changed texts and pictures
// get their sizes right away.
void Rebuild(platform::Component* c) {
    if (!c) return;
    if (auto* rt = platform::ui::RectTransform::Of(c->gameObject()))
        platform::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}
}  // namespace

// ---- link button ----

void LinkOpener::SetURL(const std::string& btnName, const std::string& openURL, bool setActivaByURL) {
    // An item without a button name gets a default label.
    if (linkText) linkText->SetText(btnName.empty() ? "바로 가기" : btnName);
    url = openURL;
    // With the flag set, an item without a link hides the whole button, and a later item with one
    // brings it back.
    if (setActivaByURL) gameObject()->SetActive(!url.empty());
}

void LinkOpener::OpenURL() {
    if (url.empty()) return;
    if (!platform::App::OpenURL(url)) platform::Log::Warning("link not opened: " + url);
}

// ---- notice body ----

void NoticeMoreInfo::RemapReferences(const platform::Remapper& m) {
    m.Remap(contentImage);
    m.Remap(contentText);
    m.Remap(URLOpener);
}

// Runs again whenever the row is given another notice. The old wait is reset first, so a late
// picture of the former notice cannot land in this one.
void NoticeMoreInfo::Init(const NoticeData& data) {
    thisData = data;
    imageSub_.Reset();
    if (contentImage) {
        // A notice without a picture hides the image object, which also hides the sprite a former
        // notice left there.
        contentImage->gameObject()->SetActive(!data.imageKey.empty());
        if (!data.imageKey.empty())
            NoticeManager::ShowImage(data.imageKey, imageSub_, [this](const SpritePtr& img) { return OnImgLoaded(img); });
    }
    if (contentText) contentText->SetText(data.content);
    if (URLOpener) URLOpener->SetURL(data.linkButtonName, data.linkUrl, true);
    Rebuild(this);
}

// Sizes the picture from its own dimensions, then gives the resulting height to the layout so that
// the text below it moves accordingly.
void NoticeMoreInfo::SetImage(const SpritePtr& img) {
    if (!contentImage) return;
    contentImage->SetSprite(img);
    contentImage->SetNativeSize();
    // Pictures wider than the body are scaled down to its width.
    if (auto* rt = contentImage->rectTransform()) {
        platform::Vector2 s = rt->sizeDelta();
        const float maxW = 560;
        // Width and height shrink by the same factor: a 1120 x 800 picture becomes 560 x 400,
        // while one 500 wide keeps its size.
        if (s.x > maxW) rt->SetSizeDelta({maxW, s.y * maxW / s.x});
        if (auto* le = contentImage->gameObject()->GetComponent<platform::ui::LayoutElement>())
            le->preferredHeight = rt->sizeDelta().y;
    }
    Rebuild(this);
}

// The result answers NoticeManager::ShowImage: true ends the wait, false means the picture was not
// taken.
bool NoticeMoreInfo::OnImgLoaded(const SpritePtr& image) {
    if (!gameObject()->activeInHierarchy()) return false;
    SetImage(image);
    return true;
}

// ---- notice row ----

void NoticeListItem::RemapReferences(const platform::Remapper& m) {
    m.Remap(titleText);
    m.Remap(dateText);
    m.Remap(contentArea);
    m.Remap(moreInfo);
    m.Remap(layoutElement);
    m.Remap(openInfoBtn);
    m.Remap(closeInfoBtn);
    m.Remap(notiObj);
}

// Prepares a new or reused row. The badge gets its id before it refreshes, and the row ends closed
// whatever state its former notice left it in.
void NoticeListItem::Init(const NoticeData& data) {
    thisData = data;
    if (titleText) titleText->SetText(data.GetRealTitle());
    if (dateText) dateText->SetText(ShortDate(data.postingDate));
    if (notiObj) {
        notiObj->SetTargetId(data.BadgeId());
        notiObj->Refresh();
    }
    if (moreInfo) moreInfo->Init(data);
    OnClickOpen(false);
}

// Sets the row's height for the open or closed state. Opening marks the notice read first, so the
// badge refresh at the end already sees the new state.
void NoticeListItem::OnClickOpen(bool isOpen) {
    isOpened = isOpen;
    if (isOpen) BadgeManager::ReadBadge(BadgeType::NOTICE, thisData.BadgeId());
    if (moreInfo) moreInfo->gameObject()->SetActive(isOpen);
    float body = 0;
    if (isOpen && moreInfo) {
        // The body is activated above and laid out here before it is measured, so the height comes
        // from its present text and picture.
        auto* rt = platform::ui::RectTransform::Of(moreInfo->gameObject());
        platform::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
        body = std::clamp(platform::ui::LayoutUtility::GetPreferredSize(rt, 1), 0.f, kMaxBody);
    }
    // A body of 300 makes the row 470 high, one of 1000 is cut to 700 and makes it 870, and a
    // closed row is 170.
    const float h = body + kClosedHeight;
    if (contentArea) contentArea->SetSizeDelta({contentArea->sizeDelta().x, h});
    if (layoutElement) layoutElement->preferredHeight = h;
    if (openInfoBtn) openInfoBtn->SetActive(!isOpen);
    if (closeInfoBtn) closeInfoBtn->SetActive(isOpen);
    if (notiObj) notiObj->Refresh();
}

// ---- event body ----

void EventInfoArea::RemapReferences(const platform::Remapper& m) {
    m.Remap(contentArea);
    m.Remap(contentScrollRect);
    m.Remap(contentImage);
    m.Remap(contentText);
    m.Remap(URLOpener);
    m.Remap(openInfoBtn);
    m.Remap(closeInfoBtn);
}

// One area serves all events, so the wait for the previously selected event's picture has to end
// before the new one starts. The area ends closed, which leaves the event unread until the player
// opens it.
void EventInfoArea::Init(const EventData& data) {
    thisData = data;
    imageSub_.Reset();
    if (contentImage) {
        contentImage->gameObject()->SetActive(!data.contentImageKey.empty());
        if (!data.contentImageKey.empty())
            NoticeManager::ShowImage(data.contentImageKey, imageSub_,
                                     [this](const SpritePtr& img) { return OnImgLoaded(img); });
    }
    if (contentText) contentText->SetText(data.content);
    if (URLOpener) URLOpener->SetURL(data.linkButtonName, data.linkUrl, true);
    Rebuild(this);
    OnEventInfoClicked(false);
}

// Unlike the notice body, this keeps the image object's size and changes just the sprite.
void EventInfoArea::SetImage(const SpritePtr& img) {
    if (contentImage) contentImage->SetSprite(img);
    Rebuild(this);
}

bool EventInfoArea::OnImgLoaded(const SpritePtr& image) {
    if (!gameObject()->activeInHierarchy()) return false;
    SetImage(image);
    return true;
}

// Switches between the short preview and the full body. Closing scrolls back to the top, so the
// preview shows the beginning of the text again.
void EventInfoArea::OnEventInfoClicked(bool isOpen) {
    isOpened = isOpen;
    if (isOpen) BadgeManager::ReadBadge(BadgeType::EVENT, thisData.BadgeId());
    else if (contentScrollRect) contentScrollRect->SetVerticalNormalizedPosition(1);
    // The lower edge sits at 10 when open and 350 when closed, which makes the open area 340 units
    // taller.
    if (contentArea) contentArea->SetOffsetMin({contentArea->offsetMin().x, isOpen ? 10.f : 350.f});
    if (contentScrollRect) contentScrollRect->vertical = isOpen;
    if (openInfoBtn) openInfoBtn->SetActive(!isOpen);
    if (closeInfoBtn) closeInfoBtn->SetActive(isOpen);
}

// ---- event thumbnail ----

void EventThumbnailObj::RemapReferences(const platform::Remapper& m) {
    m.Remap(thumbnailImage);
    m.Remap(selectObj);
    m.Remap(notiObj);
    m.Remap(titleText);
}

// Binds the thumbnail to the event at position idx, which OnClick later hands back to the popup.
// The picture callback returns true in every case, so a thumbnail takes its picture even while it
// is hidden.
void EventThumbnailObj::Init(const EventData& e, int idx, std::function<void(int)> onClicked) {
    index = idx;
    onClickCallback = std::move(onClicked);
    imgKey = e.popUpImageKey;
    imageSub_.Reset();
    if (titleText) titleText->SetText(e.GetRealTitle());
    if (thumbnailImage) {
        thumbnailImage->gameObject()->SetActive(!imgKey.empty());
        if (!imgKey.empty())
            NoticeManager::ShowImage(imgKey, imageSub_, [this](const SpritePtr& img) {
                SetEventImage(img);
                return true;
            });
    }
    if (notiObj) {
        notiObj->SetTargetId(e.BadgeId());
        notiObj->Refresh();
    }
}

void EventThumbnailObj::SetEventImage(const SpritePtr& img) {
    if (thumbnailImage) thumbnailImage->SetSprite(img);
}

void EventThumbnailObj::IsSelected(bool to) {
    if (selectObj) selectObj->SetActive(to);
}

void EventThumbnailObj::OnClick() {
    if (onClickCallback) onClickCallback(index);
}

// ---- the popup ----

void NoticePopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    // The loop variable is a reference to the pointer, so Remap can change the entry in the vector
    // and not a copy of it.
    for (auto*& g : eventTab) m.Remap(g);
    for (auto*& g : noticeTab) m.Remap(g);
    m.Remap(eventPanel);
    m.Remap(noticePanel);
    m.Remap(eventInfoArea);
    m.Remap(eventListParent);
    m.Remap(noticeListParent);
    m.Remap(noticeScroll);
    m.Remap(noExistUI);
    m.Remap(noExistUIText);
    m.Remap(setNoShowOption);
}

// Opened by the button, the popup starts on events even if there are none; opened by itself, it
// starts on notices when there is no event. The no-show toggle appears just in the second case.
void NoticePopup::Init(bool isOpenByButton) {
    NoticeManager::SortList();
    if (isOpenByButton || NoticeManager::EventCount() > 0) OnTabEventUI();
    else OnTabNoticeUI();
    if (setNoShowOption) {
        setNoShowOption->gameObject()->SetActive(!isOpenByButton);
        Rebuild(setNoShowOption);
    }
}

// Each tab has a selected and an unselected look, and exactly one of the two is shown. Without two
// entries in both vectors the looks stay as they are, but the panels still switch.
void NoticePopup::SetUI(bool isEventTab) {
    if (eventPanel) eventPanel->SetActive(isEventTab);
    if (noticePanel) noticePanel->SetActive(!isEventTab);
    if (eventTab.size() == 2 && noticeTab.size() == 2) {
        if (eventTab[0]) eventTab[0]->SetActive(isEventTab);
        if (eventTab[1]) eventTab[1]->SetActive(!isEventTab);
        if (noticeTab[0]) noticeTab[0]->SetActive(!isEventTab);
        if (noticeTab[1]) noticeTab[1]->SetActive(isEventTab);
    }
}

// Must run after SetUI, because for an empty list it hides the panel that SetUI has just shown.
// The message tells a failed load from a list that is really empty.
void NoticePopup::CheckExistUI(bool isEvent) {
    const int n = isEvent ? NoticeManager::EventCount() : NoticeManager::NoticeCount();
    const bool empty = n <= 0;
    if (noExistUI) noExistUI->SetActive(empty);
    if (!empty) return;
    if (eventPanel) eventPanel->SetActive(false);
    if (noticePanel) noticePanel->SetActive(false);
    const bool failed = isEvent ? NoticeManager::IsEventLoadFailed : NoticeManager::IsNoticeLoadFailed;
    if (noExistUIText)
        noExistUIText->SetText(failed ? "목록을 불러오는 중 오류가 발생했습니다."
                                      : isEvent ? "등록된 이벤트가 없습니다." : "등록된 공지사항이 없습니다.");
}

// Returns child idx, cloning the first child until there are enough: with one child and idx 3 it
// makes three clones. The parent therefore needs at least one child to copy, otherwise the result
// is null. idx must not be negative.
GameObject* NoticePopup::GetObj(platform::Transform* parent, int idx) {
    if (!parent || parent->children().empty()) return nullptr;
    while (static_cast<int>(parent->children().size()) <= idx)
        platform::Instantiate(parent->children().front()->gameObject(), parent);
    GameObject* g = parent->children()[static_cast<size_t>(idx)]->gameObject();
    if (!g->activeSelf()) g->SetActive(true);
    return g;
}

// Hides the children from idx on but keeps them, so GetObj can use them again for a longer list.
void NoticePopup::DeactiveObj(platform::Transform* parent, int idx) {
    if (!parent) return;
    const auto& ch = parent->children();
    for (size_t i = static_cast<size_t>(std::max(idx, 0)); i < ch.size(); ++i) ch[i]->gameObject()->SetActive(false);
}

void NoticePopup::OnTabEventUI() {
    SetUI(true);
    CheckExistUI(true);
    const int n = NoticeManager::EventCount();
    if (n <= 0) return;
    // The thumbnails store this callback, so it holds a weak reference and does nothing once the
    // popup is gone.
    platform::Weak<NoticePopup> self(this);
    for (int i = 0; i < n; ++i) {
        GameObject* g = GetObj(eventListParent, i);
        if (!g) break;
        if (auto* t = g->GetComponent<EventThumbnailObj>())
            t->Init(*NoticeManager::GetEvent(i), i, [self](int idx) {
                if (NoticePopup* p = self.get()) p->OnEventClicked(idx);
            });
    }
    DeactiveObj(eventListParent, n);
    OnEventClicked(0);
}

// Also called by OnTabEventUI to select the first event. The old mark is cleared before the new
// one is set, so clicking the selected event again leaves it marked.
void NoticePopup::OnEventClicked(int idx) {
    // Finds a thumbnail by position and gives null for one out of range, such as an old selection
    // beyond the present children.
    auto thumb = [&](int i) -> EventThumbnailObj* {
        if (!eventListParent || i < 0 || i >= static_cast<int>(eventListParent->children().size())) return nullptr;
        return eventListParent->children()[static_cast<size_t>(i)]->gameObject()->GetComponent<EventThumbnailObj>();
    };
    if (nowSelectEventIndex != -1)
        if (EventThumbnailObj* t = thumb(nowSelectEventIndex)) t->IsSelected(false);
    if (EventThumbnailObj* t = thumb(idx)) t->IsSelected(true);
    nowSelectEventIndex = idx;
    if (eventInfoArea)
        if (const EventData* e = NoticeManager::GetEvent(idx)) eventInfoArea->Init(*e);
}

void NoticePopup::OnTabNoticeUI() {
    SetUI(false);
    CheckExistUI(false);
    nowSelectEventIndex = -1;
    const int n = NoticeManager::NoticeCount();
    if (n <= 0) return;
    AppendNotice();
    // AppendNotice hides the surplus rows itself except when it has nothing to add and returns
    // early; this call covers that case.
    DeactiveObj(noticeListParent, n);
}

// Fills the next rows, at most ten: with 23 notices, successive calls fill rows 0-9, 10-19 and
// 20-22.
void NoticePopup::AppendNotice() {
    const int total = NoticeManager::NoticeCount();
    const int n = std::min(10, total - loadedNoticeIndex);
    if (n <= 0) {
        // Also brings the count back down if the list is now shorter than the number of rows
        // filled before.
        loadedNoticeIndex = total;
        return;
    }
    for (int i = loadedNoticeIndex; i < loadedNoticeIndex + n; ++i) {
        GameObject* g = GetObj(noticeListParent, i);
        if (!g) break;
        if (auto* row = g->GetComponent<NoticeListItem>()) row->Init(*NoticeManager::GetNotice(i));
    }
    loadedNoticeIndex += n;
    // Rows past the filled ones stay hidden until they are filled.
    DeactiveObj(noticeListParent, loadedNoticeIndex);
}

void NoticePopup::OnScrollRectValueChanged(platform::Vector2 value) {
    platform::Log::Info(platform::Format("OnScrollRectValueChanged {0}", value.y));
    if (value.y > 1 && noticePanel && noticePanel->activeInHierarchy() &&
        loadedNoticeIndex < NoticeManager::NoticeCount())
        AppendNotice();
}

void NoticePopup::On24HourNoShowClicked(bool to) {
    PlayerData::SetNotice24HourNoShow(to);
    // The time is stored just when the option is switched on; switching it off leaves the earlier
    // time in place.
    if (to) PlayerData::SetNotice24HourNoShowCheckTime(DateTime::Now());
}

}  // namespace Mewlark
