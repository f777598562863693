#pragma once
// Notices and events: NoticeManager fetches every notice and event (page by
// page), registers each with the badge store so that unread ones carry a
// "new" dot, downloads their pictures once into a shared cache, and orders
// them for display: unread first, then by the order number operators write
// before a "#" at the start of the title ("2#여름 이벤트").
//
// The badge id of an item is the decimal tick count of its in-date (100 ns
// units since 0001-01-01). Pictures come from the image host (setting
// `backend.image.host`, with `backend.image.ca_file` as an extra certificate
// to trust) followed by the item's image key.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/json.h"
#include "platform/core/event.h"
#include "platform/ui/sprite.h"

namespace Mewlark {

// "2024-05-01T10:20:30.1234567Z" (or without fractions) as ticks; absent for other text.
std::optional<long long> InDateTicks(const std::string& text);

struct NoticeData {
    std::string content;
    std::string postingDate;
    std::string imageKey;
    std::string inDate;
    std::string uuid;
    std::string linkUrl;
    std::string isPublic;
    std::string linkButtonName;
    std::string author;
    std::string title;

    std::string GetRealTitle() const;
    int GetOrderNumber() const;
    int CompareTo(const NoticeData& other) const;
    std::string BadgeId() const;
};

struct EventData {
    std::string uuid;
    std::string content;
    std::string contentImageKey;
    std::string popUpImageKey;
    std::string postingDate;
    std::string endDate;
    std::string inDate;
    std::string startDate;
    std::string linkUrl;
    std::string isPublic;
    std::string linkButtonName;
    std::string author;
    std::string title;

    std::string GetRealTitle() const;
    int GetOrderNumber() const;
    int CompareTo(const EventData& other) const;
    std::string BadgeId() const;
};

struct NoticeList {
    std::vector<NoticeData> rows;
    std::string LastEvaluatedKey;
};
struct EventList {
    std::vector<EventData> rows;
    std::string LastEvaluatedKey;
};

void from_json(const platform::Json& j, NoticeData& d);
void from_json(const platform::Json& j, EventData& d);
void from_json(const platform::Json& j, NoticeList& l);
void from_json(const platform::Json& j, EventList& l);

class NoticeManager {
public:
    static inline std::optional<NoticeList> noticeList;
    static inline std::optional<EventList> eventList;
    static inline bool IsNoticeLoadFailed = false;
    static inline bool IsEventLoadFailed = false;
    static inline std::map<std::string, platform::ui::SpritePtr> LoadedImage;
    static inline platform::Event<const std::string&, platform::ui::SpritePtr> onImageLoaded;

    static constexpr int PageSize = 10;

    static void LoadAllNoticeAndEvent();
    static void SortList();
    static int NoticeCount() { return noticeList ? static_cast<int>(noticeList->rows.size()) : 0; }
    static int EventCount() { return eventList ? static_cast<int>(eventList->rows.size()) : 0; }
    static const NoticeData* GetNotice(int idx);
    static const EventData* GetEvent(int idx);
    static void LoadSpriteList(const std::vector<std::string>& imageList);
    // Hands picture `key` to `show` now if it is loaded, else when it
    // arrives (through `wait`, which the caller keeps and which ends once
    // `show` takes the picture by returning true).
    static void ShowImage(const std::string& key, platform::EventSubscription& wait,
                          std::function<bool(const platform::ui::SpritePtr&)> show);
    // Keys whose download is running now.
    static bool IsLoading(const std::string& key) { return loading_.count(key) != 0; }

private:
    static inline std::set<std::string> loading_;
};

// The text before the first "#" as an order (9999 without one, 0 when it is
// not a number), and the title after it.
int TitleOrderNumber(const std::string& title);
std::string TitleRealTitle(const std::string& title);

}  // namespace Mewlark
