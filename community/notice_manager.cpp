/*
 * Loads notices and events page by page, announces each row to the badge store, and fetches their
 * pictures. A row's in-date becomes its badge id, which links it to its read state and lets unread
 * rows sort first. Pictures arrive later through `onImageLoaded`; ShowImage serves a loaded one at
 * once or waits for that event. The badge lists should be loaded before LoadAllNoticeAndEvent,
 * since a badge announced earlier is not stored.
 */
#include "community/notice_manager.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "community/badge_manager.h"
#include "online/backend_server_behaviour.h"
#include "online/picture_fetch.h"
#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace Mewlark {
using platform::Json;

// ---- in-dates and titles ----

std::optional<long long> InDateTicks(const std::string& s) {
    // Turns a UTC text such as "2024-01-02T03:04:05.12Z" into units of 100 nanoseconds since
    // 0001-01-01, or nothing when the form does not fit.
    int y, mo, d, h, mi, sec;
    int used = 0;
    // The date and time take exactly 19 characters. The scan alone would accept shorter fields
    // such as "2024-1-2", and the consumed length rules those out.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) != 6 || used != 19)
        return std::nullopt;
    long long frac = 0;
    size_t i = 19;
    if (i < s.size() && s[i] == '.') {
        int digits = 0;
        // The fraction is brought to seven digits: ".12" becomes 1200000, and from ".123456789"
        // only 1234567 is kept.
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
            if (digits < 7) frac = frac * 10 + (s[i] - '0');
        for (; digits < 7; ++digits) frac *= 10;
    }
    // Exactly one character, the "Z", may follow. A text that ends after the seconds or has
    // anything behind the "Z" is refused.
    if (i != s.size() - 1 || s[i] != 'Z') return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60 || y < 1) return std::nullopt;
    // Days since 0001-01-01 of the civil date (proleptic Gregorian).
    auto daysFromCivil = [](long long yy, unsigned m, unsigned dd) {
        // The year is counted from March, which puts the leap day at its end. January and February
        // therefore belong to the year before: 1 March is day 0 and 1 January is day 306.
        yy -= m <= 2;
        const long long era = (yy >= 0 ? yy : yy - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(yy - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<long long>(doe) - 719468;  // days since 1970-01-01
    };
    const long long unixDays = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    const long long epochDays = daysFromCivil(1, 1, 1);
    // Both day counts start at 1970, so their difference is the days since 0001-01-01.
    // "0001-01-01T00:00:01.5Z" gives 1 second plus 5000000, which is 15000000.
    long long seconds = (unixDays - epochDays) * 86400LL + h * 3600LL + mi * 60LL + sec;
    return seconds * 10000000LL + frac;
}

// A title may carry its sort position before the first '#': "3#Spring" gives 3. Without a '#' the
// row gets 9999 and sorts behind smaller numbers; a prefix that is not a usable number gives 0.
int TitleOrderNumber(const std::string& title) {
    size_t hash = title.find('#');
    if (hash == std::string::npos) return 9999;
    auto n = platform::ParseInt(platform::Trim(title.substr(0, hash)));
    if (!n || *n < INT_MIN || *n > INT_MAX) return 0;
    return static_cast<int>(*n);
}

// Only the first '#' separates, so "3# Spring #2" reads "Spring #2". A title without one is
// returned untrimmed.
std::string TitleRealTitle(const std::string& title) {
    size_t hash = title.find('#');
    if (hash == std::string::npos) return title;
    return platform::Trim(title.substr(hash + 1));
}

namespace {
// Using the ticks makes equal times equal ids: a text ending in "05Z" and one ending in "05.000Z"
// match. An in-date that cannot be read serves as the id itself.
std::string BadgeIdOf(const std::string& inDate) {
    auto t = InDateTicks(inDate);
    return t ? std::to_string(*t) : inDate;
}
// Unread goes before read, whatever the numbers: an unread row with 9999 precedes a read one with
// 1. The order number decides only between rows of the same read state.
template <typename T>
int Compare(const T& a, const T& b, BadgeType type) {
    bool ua = BadgeManager::IsBadgeEnable(type, a.BadgeId());
    bool ub = BadgeManager::IsBadgeEnable(type, b.BadgeId());
    if (ua && !ub) return -1;
    if (!ua && ub) return 1;
    return a.GetOrderNumber() - b.GetOrderNumber();
}
// A member as text: typed cells ({"S": "..."}) and plain values alike.
std::string Text(const Json& j, const char* name) {
    // A missing or null member gives an empty text, so optional fields need no special care in the
    // readers below. A number or boolean is kept as its JSON text, for example "true".
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return "";
    const Json* v = &*it;
    if (v->is_object() && v->contains("S")) v = &(*v)["S"];
    if (v->is_string()) return v->get<std::string>();
    if (v->is_null()) return "";
    return v->dump();
}
}  // namespace

std::string NoticeData::GetRealTitle() const { return TitleRealTitle(title); }
int NoticeData::GetOrderNumber() const { return TitleOrderNumber(title); }
std::string NoticeData::BadgeId() const { return BadgeIdOf(inDate); }
int NoticeData::CompareTo(const NoticeData& o) const { return Compare(*this, o, BadgeType::NOTICE); }
std::string EventData::GetRealTitle() const { return TitleRealTitle(title); }
int EventData::GetOrderNumber() const { return TitleOrderNumber(title); }
std::string EventData::BadgeId() const { return BadgeIdOf(inDate); }
int EventData::CompareTo(const EventData& o) const { return Compare(*this, o, BadgeType::EVENT); }

// Absent fields are simply empty; only a row that is not an object throws.
void from_json(const Json& j, NoticeData& d) {
    if (!j.is_object()) throw Json::type_error::create(302, "a notice is not an object", &j);
    d.content = Text(j, "content");
    d.postingDate = Text(j, "postingDate");
    d.imageKey = Text(j, "imageKey");
    d.inDate = Text(j, "inDate");
    d.uuid = Text(j, "uuid");
    d.linkUrl = Text(j, "linkUrl");
    d.isPublic = Text(j, "isPublic");
    d.linkButtonName = Text(j, "linkButtonName");
    d.author = Text(j, "author");
    d.title = Text(j, "title");
}

void from_json(const Json& j, EventData& d) {
    if (!j.is_object()) throw Json::type_error::create(302, "an event is not an object", &j);
    d.uuid = Text(j, "uuid");
    d.content = Text(j, "content");
    d.contentImageKey = Text(j, "contentImageKey");
    d.popUpImageKey = Text(j, "popUpImageKey");
    d.postingDate = Text(j, "postingDate");
    d.endDate = Text(j, "endDate");
    d.inDate = Text(j, "inDate");
    d.startDate = Text(j, "startDate");
    d.linkUrl = Text(j, "linkUrl");
    d.isPublic = Text(j, "isPublic");
    d.linkButtonName = Text(j, "linkButtonName");
    d.author = Text(j, "author");
    d.title = Text(j, "title");
}

// A missing "rows" throws. The paging key is not read here, although LoadAll depends on it.
void from_json(const Json& j, NoticeList& l) { l.rows = j.at("rows").get<std::vector<NoticeData>>(); }
void from_json(const Json& j, EventList& l) { l.rows = j.at("rows").get<std::vector<EventData>>(); }

// ---- loading ----

namespace {
// Follows the paging key until it is empty. `failed` reports the first page alone, including the
// case of no backend instance; when a later page fails, the rows received so far are kept and the
// list counts as loaded.
template <typename TList>
std::optional<TList> LoadAll(bool events, bool& failed) {
    auto* s = Quillon::BackendServerBehaviour::Instance();
    std::optional<TList> list;
    if (s) list = events ? s->GetEventList<TList>(NoticeManager::PageSize)
                         : s->GetNoticeList<TList>(NoticeManager::PageSize);
    failed = !list.has_value();
    while (list && !list->LastEvaluatedKey.empty()) {
        std::optional<TList> page = events ? s->GetEventList<TList>(NoticeManager::PageSize, list->LastEvaluatedKey)
                                           : s->GetNoticeList<TList>(NoticeManager::PageSize, list->LastEvaluatedKey);
        if (!page) break;
        list->rows.insert(list->rows.end(), page->rows.begin(), page->rows.end());
        // The key must move on with the rows, or the loop would ask for the same page again.
        list->LastEvaluatedKey = page->LastEvaluatedKey;
    }
    return list;
}
}  // namespace

void NoticeManager::LoadAllNoticeAndEvent() {
    noticeList = LoadAll<NoticeList>(false, IsNoticeLoadFailed);
    // Rows known from an earlier session keep their read state, so announcing the whole list each
    // time lights only the new ones.
    if (noticeList)
        for (const NoticeData& n : noticeList->rows) BadgeManager::NewBadge(BadgeType::NOTICE, n.BadgeId());
    eventList = LoadAll<EventList>(true, IsEventLoadFailed);
    if (eventList)
        for (const EventData& e : eventList->rows) BadgeManager::NewBadge(BadgeType::EVENT, e.BadgeId());
    std::vector<std::string> images;
    if (noticeList)
        for (const NoticeData& n : noticeList->rows) images.push_back(n.imageKey);
    if (eventList) {
        for (const EventData& e : eventList->rows) images.push_back(e.contentImageKey);
        for (const EventData& e : eventList->rows) images.push_back(e.popUpImageKey);
    }
    std::erase_if(images, [](const std::string& k) { return k.empty(); });
    LoadSpriteList(images);
}

void NoticeManager::SortList() {
    // Rows that compare equal keep the order they were loaded in. Read state is looked up while
    // sorting, so rows read afterwards move only when this is called again.
    if (noticeList)
        std::stable_sort(noticeList->rows.begin(), noticeList->rows.end(),
                         [](const NoticeData& a, const NoticeData& b) { return a.CompareTo(b) < 0; });
    if (eventList)
        std::stable_sort(eventList->rows.begin(), eventList->rows.end(),
                         [](const EventData& a, const EventData& b) { return a.CompareTo(b) < 0; });
}

// The pointer refers into the list itself, so it must not be kept across a reload, and after a
// sort it may show another notice. Any index outside the list gives null.
const NoticeData* NoticeManager::GetNotice(int idx) {
    if (!noticeList || idx < 0 || idx >= NoticeCount()) return nullptr;
    return &noticeList->rows[static_cast<size_t>(idx)];
}

const EventData* NoticeManager::GetEvent(int idx) {
    if (!eventList || idx < 0 || idx >= EventCount()) return nullptr;
    return &eventList->rows[static_cast<size_t>(idx)];
}

// Pictures are fetched once each; a failure is logged and the notice reads
// without its picture.
void NoticeManager::LoadSpriteList(const std::vector<std::string>& imageList) {
    std::string host = platform::Config::Get("backend.image.host");
    std::string caFile = platform::Config::Get("backend.image.ca_file");
    for (const std::string& key : imageList) {
        // A key listed twice, or asked for again while its fetch runs, starts no second one. A
        // failed key is in neither set, so a later call tries it again.
        if (LoadedImage.count(key) || loading_.count(key)) continue;
        if (host.empty()) {  // the pictures stay out; the notices read without them
            platform::Log::Info("notice picture " + key + ": no image host (setting backend.image.host)");
            continue;
        }
        // Marked before the fetch starts, so that an answer arriving before FetchPicture returns
        // still finds the mark to remove.
        loading_.insert(key);
        std::string url = host + key;
        FetchPicture(url, caFile, [key, url](platform::ui::SpritePtr sprite, const std::string& error) {
            loading_.erase(key);
            if (!sprite) {
                platform::Log::Error("notice picture " + url + ": " + error);
                return;
            }
            // Stored before the event is raised, so a listener that calls ShowImage for this key
            // finds the picture.
            LoadedImage[key] = sprite;
            onImageLoaded.Invoke(key, sprite);
        });
    }
}

void NoticeManager::ShowImage(const std::string& key, platform::EventSubscription& wait,
                              std::function<bool(const platform::ui::SpritePtr&)> show) {
    // Ends an earlier wait first, so a component reused for another notice does not receive the
    // former picture.
    wait.Reset();
    if (auto it = LoadedImage.find(key); it != LoadedImage.end()) {
        show(it->second);
        return;
    }
    // `wait` belongs to the caller's component and ends with it, so it
    // outlives every call of this listener.
    wait = platform::EventSubscription(onImageLoaded, [key, &wait, show = std::move(show)](const std::string& url,
                                                                                           platform::ui::SpritePtr img) {
        // `show` returns true when it has taken the picture, which ends the wait; after false the
        // listener stays for a later event with the same key.
        if (url == key && show(img)) wait.Reset();
    });
}

}  // namespace Mewlark
