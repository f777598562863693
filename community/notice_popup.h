/*
 * Declares the popup and the components it is built from. NoticePopup hands an EventData to each
 * thumbnail and to the single event body, and a NoticeData to each notice row, which passes it on
 * to its own body. Both bodies give the link to a LinkOpener. Rows and thumbnails are cloned from
 * a first child, so the classes define what a copy takes over, and RemapReferences passes the
 * copied pointers to the Remapper.
 */
#pragma once
// The notice popup: events and notices on two tabs. The events tab lists
// event thumbnails and shows the selected event's body; the notices tab is a
// list of notices, filled ten at a time, each opening to its body. Opening a
// body marks the item read. When the lobby opens the popup by itself it also
// offers a toggle that stops that for 24 hours.
#include <functional>
#include <string>
#include <vector>

#include "community/notice_manager.h"
#include "lobby/popup_base.h"
#include "platform/core/event.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace Mewlark {

// A forward declaration is enough here, since the classes below hold just pointers to it.
class UIBadge;

// A button that opens a web link. It keeps the address from SetURL until a click calls OpenURL,
// which does nothing while the address is empty.
class LinkOpener : public platform::Component {
public:
    LinkOpener() = default;
    LinkOpener(const LinkOpener&) = default;
    platform::ui::Text* linkText = nullptr;
    std::string url;

    void SetURL(const std::string& btnName, const std::string& openURL, bool setActivaByURL);
    void OpenURL();
    void RemapReferences(const platform::Remapper& m) override { m.Remap(linkText); }
};

// The body of one notice: picture, text and link button. It is filled together with its row,
// before the row is opened.
class NoticeMoreInfo : public platform::Component {
public:
    NoticeMoreInfo() = default;
    // Copies the pointers to the parts but neither the notice nor the picture wait. The wait's
    // callback is tied to the source object, so a clone has to start its own through Init.
    NoticeMoreInfo(const NoticeMoreInfo& o)
        : Component(o), contentImage(o.contentImage), contentText(o.contentText), URLOpener(o.URLOpener) {}
    platform::ui::Image* contentImage = nullptr;
    platform::ui::Text* contentText = nullptr;
    LinkOpener* URLOpener = nullptr;
    // A copy of the notice, so it does not depend on the manager's list staying as it is.
    NoticeData thisData;

    void Init(const NoticeData& data);
    void SetImage(const platform::ui::SpritePtr& img);
    // Shows a picture that arrived; false while hidden (it waits for the next).
    bool OnImgLoaded(const platform::ui::SpritePtr& image);
    void RemapReferences(const platform::Remapper& m) override;

private:
    // The wait for the current picture. Init resets it before it asks for another one.
    platform::EventSubscription imageSub_;
};

// One line of the notice list, with a title, a date and a body that folds out below. Its height is
// set by hand in OnClickOpen, from the two constants and the measured body.
class NoticeListItem : public platform::Component {
public:
    NoticeListItem() = default;
    NoticeListItem(const NoticeListItem&) = default;

    static constexpr float kClosedHeight = 170;
    // A body taller than this is cut off in height, so an open row is at most 870 high.
    static constexpr float kMaxBody = 700;

    platform::ui::Text* titleText = nullptr;
    platform::ui::Text* dateText = nullptr;
    platform::ui::RectTransform* contentArea = nullptr;
    NoticeMoreInfo* moreInfo = nullptr;
    platform::ui::LayoutElement* layoutElement = nullptr;
    platform::GameObject* openInfoBtn = nullptr;
    platform::GameObject* closeInfoBtn = nullptr;
    UIBadge* notiObj = nullptr;
    NoticeData thisData;
    // Written by OnClickOpen and read by OnOpenToggle to choose the opposite state.
    bool isOpened = false;

    void Init(const NoticeData& data);
    void OnClickOpen(bool isOpen);
    void OnOpenToggle() { OnClickOpen(!isOpened); }
    void RemapReferences(const platform::Remapper& m) override;
};

// The large area for the selected event. It shows a preview while closed; opening it enlarges it
// and turns on vertical scrolling.
class EventInfoArea : public platform::Component {
public:
    EventInfoArea() = default;
    // Leaves out the event, the open state and the picture wait, so a clone starts closed and
    // without an event until Init.
    EventInfoArea(const EventInfoArea& o)
        : Component(o), contentArea(o.contentArea), contentScrollRect(o.contentScrollRect),
          contentImage(o.contentImage), contentText(o.contentText), URLOpener(o.URLOpener),
          openInfoBtn(o.openInfoBtn), closeInfoBtn(o.closeInfoBtn) {}
    platform::ui::RectTransform* contentArea = nullptr;
    platform::ui::ScrollRect* contentScrollRect = nullptr;
    platform::ui::Image* contentImage = nullptr;
    platform::ui::Text* contentText = nullptr;
    LinkOpener* URLOpener = nullptr;
    platform::GameObject* openInfoBtn = nullptr;
    platform::GameObject* closeInfoBtn = nullptr;
    EventData thisData;
    bool isOpened = false;

    void Init(const EventData& data);
    void SetImage(const platform::ui::SpritePtr& img);
    void OnEventInfoClicked(bool isOpen);
    // Shows a picture that arrived; false while hidden (it waits for the next).
    bool OnImgLoaded(const platform::ui::SpritePtr& image);
    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::EventSubscription imageSub_;
};

// A small picture in the event list that reports its position when clicked.
class EventThumbnailObj : public platform::Component {
public:
    EventThumbnailObj() = default;
    // The key, position, click callback and picture wait are not copied. A clone therefore ignores
    // clicks until Init gives it a callback.
    EventThumbnailObj(const EventThumbnailObj& o)
        : Component(o), thumbnailImage(o.thumbnailImage), selectObj(o.selectObj), notiObj(o.notiObj),
          titleText(o.titleText) {}
    platform::ui::Image* thumbnailImage = nullptr;
    platform::GameObject* selectObj = nullptr;
    UIBadge* notiObj = nullptr;
    platform::ui::Text* titleText = nullptr;
    std::string imgKey;
    int index = 0;
    // May be empty, in which case OnClick does nothing.
    std::function<void(int)> onClickCallback;

    void Init(const EventData& eventData, int idx, std::function<void(int)> onClicked);
    void SetEventImage(const platform::ui::SpritePtr& img);
    void IsSelected(bool to);
    void OnClick();
    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::EventSubscription imageSub_;
};

class NoticePopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(NoticePopup)

    NoticePopup() = default;
    NoticePopup(const NoticePopup&) = default;

    std::vector<platform::GameObject*> eventTab;   // [0] selected look, [1] not
    // Same order as eventTab: the selected look first, then the other.
    std::vector<platform::GameObject*> noticeTab;
    platform::GameObject* eventPanel = nullptr;
    platform::GameObject* noticePanel = nullptr;
    EventInfoArea* eventInfoArea = nullptr;
    platform::Transform* eventListParent = nullptr;
    platform::Transform* noticeListParent = nullptr;
    platform::ui::ScrollRect* noticeScroll = nullptr;
    platform::GameObject* noExistUI = nullptr;
    platform::ui::Text* noExistUIText = nullptr;
    platform::ui::Toggle* setNoShowOption = nullptr;
    // Position of the marked thumbnail, or -1 for none.
    int nowSelectEventIndex = -1;
    // How many notices have been put into rows, which is also the position of the next one to
    // fill.
    int loadedNoticeIndex = 0;

    void Init(bool isOpenByButton);
    void OnTabEventUI();
    void OnTabNoticeUI();
    void SetUI(bool isEventTab);
    void CheckExistUI(bool isEvent);
    // Static, since it works on the given parent alone; both tabs use it for their own lists.
    static platform::GameObject* GetObj(platform::Transform* parent, int idx);
    static void DeactiveObj(platform::Transform* parent, int idx);
    void OnEventClicked(int idx);
    void AppendNotice();
    void OnScrollRectValueChanged(platform::Vector2 value);
    void On24HourNoShowClicked(bool to);

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
