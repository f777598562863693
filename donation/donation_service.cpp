/*
 * Answers the donation service's requests independently of the HTTP front: Handle picks a method
 * by path, and that method builds a ServiceReply. The two /api/ commands check X-Auth, go to the
 * FoodStore and answer in headers through GaugeHeaders, or through Refused on failure. News and
 * Document read JSON from settings_.pagesDir on each request, escape its text and hand the HTML to
 * Page, which sets it into the shared shell. The settings do not change after construction, so
 * concurrent requests meet only in the store, which must do its own locking.
 */
#include "donation/donation_service.h"

#include <strings.h>

#include <fstream>
#include <sstream>

#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/crypto/signed_token.h"
#include "donation/auth_text.h"

namespace donation {
namespace {

std::string ReadFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Covers element content and quoted attributes alike, hence the two quote characters. Apply it
// once per value, since a second pass would escape the ampersands of the first.
std::string EscapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The search resumes behind the inserted text, so a replacement that contains the marker itself is
// not expanded again and the loop ends. The marker must not be empty, since an empty one matches
// everywhere.
void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// A small non-negative decimal integer, nothing else (no sign, no spaces).
std::optional<int> SmallNumber(const std::string& s) {
    // At most six digits keep the value within 999999, so the sum below cannot overflow an int.
    // Leading zeros pass: "007" gives 7.
    if (s.empty() || s.size() > 6) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// Orders header names without regard to case, so the map treats "x-auth" and "X-Auth" as one key.
bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string ServiceRequest::Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string ServiceReply::Header(const std::string& name) const {
    for (auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

DonationService::DonationService(ServiceSettings settings, std::unique_ptr<FoodStore> store, Clock clock)
    : settings_(std::move(settings)), store_(std::move(store)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return platform::crypto::UnixNow(); };
}

// Works in whole hundredths, without floating point: 12345 of 100000 gives 1234, hence "12.34". A
// total beyond the goal goes past 100, so 150000 gives "150". The first test also keeps a goal of
// zero away from the division.
std::string DonationService::PercentText(int64_t amount, int64_t goal) {
    if (goal <= 0 || amount <= 0) return "0";
    // Hundredths of a percent, rounded down; __int128 keeps huge totals exact.
    __int128 hundredths = static_cast<__int128>(amount) * 10000 / goal;
    int64_t h = static_cast<int64_t>(hundredths);
    std::string out = std::to_string(h / 100);
    int64_t frac = h % 100;
    // Both digits matter for small fractions: 1050 of 100000 gives 105 hundredths, so frac is 5
    // and the text becomes "1.05". A zero in the second place is dropped, as in "2.5".
    if (frac != 0) {
        out += '.';
        out += static_cast<char>('0' + frac / 10);
        if (frac % 10) out += static_cast<char>('0' + frac % 10);
    }
    return out;
}

ServiceReply DonationService::Handle(const ServiceRequest& r) {
    const std::string& p = r.path;
    // The commands are matched before the method check, so they take any method. Everything after
    // it is limited to GET and HEAD, and a POST to an unknown path gets 405, not 404.
    if (p == "/api/getFoodAmount") return Gauge(r);
    if (p == "/api/addFoodAmount") return AddFood(r);
    if (r.method != "GET" && r.method != "HEAD") return Refused(405, "method");
    if (p == "/news") return News(r);
    if (p == "/" || p.empty()) return JoinEvent(r);
    if (p == "/terms" || p == "/privacy") return Document(p.substr(1));
    if (p == "/personal") return Document("privacy");  // the address the game's terms popup names
    if (p.rfind("/pictures/", 0) == 0) return Picture(p.substr(10));
    return Page(404, "페이지를 찾을 수 없습니다", "<p class=\"note\">요청한 페이지가 없습니다.</p>");
}

void DonationService::GaugeHeaders(ServiceReply& reply, int64_t total, int64_t added) const {
    reply.headers.push_back({"X-State", "success"});
    reply.headers.push_back({"X-FoodAmount", std::to_string(total)});
    reply.headers.push_back({"X-FoodAddAmount", std::to_string(added)});
    reply.headers.push_back({"X-FoodAchieve", std::to_string(settings_.goal)});
    reply.headers.push_back({"X-FoodAchievePercent", PercentText(total, settings_.goal)});
}

ServiceReply DonationService::Refused(int status, const std::string& reason) const {
    ServiceReply reply;
    reply.status = status;
    reply.headers.push_back({"X-State", "fail"});
    reply.headers.push_back({"X-Reason", reason});
    return reply;
}

ServiceReply DonationService::Gauge(const ServiceRequest& r) {
    AuthCheck auth = CheckAuth(settings_.cipherKey, r.Header("X-Auth"), clock_(), settings_.authWindowSeconds);
    if (!auth.ok()) return Refused(401, AuthErrorName(auth.error));
    std::string err;
    auto total = store_->Total(&err);
    // Storage details go to the log only; the caller sees 503 with the reason "storage".
    if (!total) {
        platform::Log::Error("donation: reading the total failed: " + err);
        return Refused(503, "storage");
    }
    ServiceReply reply;
    GaugeHeaders(reply, *total, 0);
    return reply;
}

ServiceReply DonationService::AddFood(const ServiceRequest& r) {
    // The clock is read once so that the time check, the stored time of use and the cutoff for
    // forgetting agree. With now 10000 and a window of 300 the cutoff is 10000 - 600 - 1 = 9399: a
    // text used at 9399 is kept, one used at 9398 is dropped.
    int64_t now = clock_();
    std::string text = r.Header("X-Auth");
    AuthCheck auth = CheckAuth(settings_.cipherKey, text, now, settings_.authWindowSeconds);
    if (!auth.ok()) {
        platform::Log::Warning(std::string("donation: add refused (") + AuthErrorName(auth.error) + ")");
        return Refused(401, AuthErrorName(auth.error));
    }
    // A text stays unusable as long as its time could still pass the check.
    AddOutcome out = store_->Add(text, settings_.foodPerDonation, now, now - 2 * settings_.authWindowSeconds - 1);
    if (out.kind == AddOutcome::Replayed) {
        platform::Log::Warning("donation: add refused (replayed X-Auth)");
        return Refused(401, AuthErrorName(AuthError::Replayed));
    }
    if (out.kind != AddOutcome::Added) {
        platform::Log::Error("donation: the add failed: " + out.error);
        return Refused(503, "storage");
    }
    ServiceReply reply;
    GaugeHeaders(reply, out.total, settings_.foodPerDonation);
    return reply;
}

// The title is escaped here but bodyHtml goes in as it is, so callers must escape the text they
// put into it. The shell is read for each page, so a changed page.html takes effect without a
// restart.
ServiceReply DonationService::Page(int status, const std::string& title, const std::string& bodyHtml) const {
    ServiceReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    bool ok = false;
    std::string shell = ReadFile(settings_.pagesDir + "/page.html", &ok);
    if (!ok) {
        platform::Log::Error("donation: the page shell " + settings_.pagesDir + "/page.html is missing");
        // The fallback carries the same two markers, so the replacements below work unchanged.
        shell = "<!doctype html><meta charset=\"utf-8\"><title>{{TITLE}}</title>{{CONTENT}}";
    }
    ReplaceAll(shell, "{{TITLE}}", EscapeHtml(title));
    ReplaceAll(shell, "{{CONTENT}}", bodyHtml);
    reply.body = std::move(shell);
    return reply;
}

ServiceReply DonationService::News(const ServiceRequest& r) {
    auto kind = SmallNumber(r.Header("X-NewsKind"));
    auto num = SmallNumber(r.Header("X-NewsNum"));
    bool ok = false;
    std::string text = ReadFile(settings_.pagesDir + "/cards.json", &ok);
    // Parsing without exceptions gives a value that is not an object when the text is broken, so a
    // missing file and a bad one take the same path to the 404 page.
    platform::Json cards = ok ? platform::Json::parse(text, nullptr, false) : platform::Json();
    const platform::Json* card = nullptr;
    if (kind && num && cards.is_object()) {
        // The kind is turned back into text, so a header "01" finds the key "1". The number counts
        // from 0 and cannot be negative, so only the upper bound is tested. card points into
        // cards, which must outlive it.
        auto k = cards.find(std::to_string(*kind));
        if (k != cards.end() && k->is_array() && *num < static_cast<int>(k->size())) card = &(*k)[*num];
    }
    if (!card || !card->is_object()) {
        if (!cards.is_object()) platform::Log::Error("donation: " + settings_.pagesDir + "/cards.json is unreadable");
        return Page(404, "카드뉴스를 찾을 수 없습니다",
                    "<p class=\"note\">카드뉴스를 찾을 수 없습니다.</p>"
                    "<div class=\"buttons\"><button class=\"secondary\" onclick=\"toApp('close')\">닫기</button></div>");
    }
    std::string title = card->value("title", "");
    std::string html = "<article class=\"card kind" + std::to_string(*kind) + "\">";
    std::string picture = card->value("picture", "");
    if (!picture.empty())
        html += "<img class=\"picture\" src=\"/pictures/" + EscapeHtml(picture) + "\" alt=\"\">";
    html += "<h1>" + EscapeHtml(title) + "</h1>";
    if (card->contains("lines") && (*card)["lines"].is_array())
        for (auto& line : (*card)["lines"])
            if (line.is_string()) html += "<p>" + EscapeHtml(line.get<std::string>()) + "</p>";
    html += "</article><div class=\"buttons\">";
    if (*kind == 1)
        html += "<button id=\"donate\" class=\"primary\" onclick=\"donate()\">후원하기</button>";
    html += "<button id=\"close\" class=\"secondary\" onclick=\"toApp('close')\">닫기</button></div>";
    return Page(200, title, html);
}

// Checks X-Auth as the commands do but does not record it in the store, so opening this page does
// not use up the text. Failures come as readable pages with a close button: 401 for the auth, 400
// for an X-Diff that is not one to six digits.
ServiceReply DonationService::JoinEvent(const ServiceRequest& r) {
    AuthCheck auth = CheckAuth(settings_.cipherKey, r.Header("X-Auth"), clock_(), settings_.authWindowSeconds);
    const std::string closeButton =
        "<div class=\"buttons\"><button id=\"close\" class=\"secondary\" onclick=\"toApp('close')\">닫기</button></div>";
    if (!auth.ok())
        return Page(401, "이벤트 참여", "<p class=\"note\">인증에 실패했습니다. 게임에서 다시 열어 주세요.</p>" + closeButton);
    auto diff = SmallNumber(r.Header("X-Diff"));
    if (!diff) return Page(400, "이벤트 참여", "<p class=\"note\">이벤트 정보가 올바르지 않습니다.</p>" + closeButton);
    std::string html =
        "<article class=\"card\"><img class=\"picture\" src=\"/pictures/event.svg\" alt=\"\">"
        "<h1>미션 이벤트 참여</h1>"
        "<p>미션 그룹 " + std::to_string(*diff) + "의 이벤트에 참여할 수 있어요.</p>"
        "<p>참여하기를 누르면 이벤트에 응모됩니다.</p></article>"
        "<p id=\"done\" class=\"note hidden\">참여가 완료되었습니다!</p>"
        "<div class=\"buttons\"><button id=\"join\" class=\"primary\" onclick=\"join()\">참여하기</button>"
        "<button id=\"close\" class=\"secondary\" onclick=\"toApp('close')\">닫기</button></div>";
    return Page(200, "미션 이벤트 참여", html);
}

// name becomes part of a file path without a check here. Handle passes only "terms" or "privacy",
// and a new caller must keep to fixed names as well.
ServiceReply DonationService::Document(const std::string& name) {
    bool ok = false;
    std::string text = ReadFile(settings_.pagesDir + "/" + name + ".json", &ok);
    platform::Json doc = ok ? platform::Json::parse(text, nullptr, false) : platform::Json();
    if (!doc.is_object()) return Page(404, "페이지를 찾을 수 없습니다", "<p class=\"note\">요청한 페이지가 없습니다.</p>");
    std::string html = "<article class=\"card doc\"><h1>" + EscapeHtml(doc.value("title", "")) + "</h1>";
    if (doc.contains("sections") && doc["sections"].is_array()) {
        for (auto& sec : doc["sections"]) {
            // Entries of the wrong shape are left out while the rest of the page is still built.
            if (!sec.is_object()) continue;
            html += "<h2>" + EscapeHtml(sec.value("heading", "")) + "</h2>";
            if (sec.contains("lines") && sec["lines"].is_array())
                for (auto& line : sec["lines"])
                    if (line.is_string()) html += "<p>" + EscapeHtml(line.get<std::string>()) + "</p>";
        }
    }
    html += "</article><div class=\"buttons\"><button id=\"close\" class=\"secondary\" onclick=\"toApp('close')\">닫기</button></div>";
    return Page(200, doc.value("title", ""), html);
}

ServiceReply DonationService::Picture(const std::string& name) {
    // Unlike Document's, this name comes from the request. With no slash and no leading dot
    // allowed, it can only name an entry directly in the pictures folder; upper-case letters are
    // refused too.
    bool safe = !name.empty() && name.size() < 64 && name[0] != '.';
    for (char c : name)
        safe = safe && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.');
    std::string type;
    // The suffix decides the content type. A name with neither suffix leaves type empty and is
    // refused even if the file exists.
    if (safe && name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0) type = "image/svg+xml";
    if (safe && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) type = "image/png";
    if (!safe || type.empty()) return Refused(404, "picture");
    bool ok = false;
    ServiceReply reply;
    reply.body = ReadFile(settings_.pagesDir + "/pictures/" + name, &ok);
    if (!ok) return Refused(404, "picture");
    reply.contentType = type;
    return reply;
}

}  // namespace donation
