#pragma once
// The donation service's answers, apart from the HTTP front:
//   HEAD/GET/POST /api/getFoodAmount   the gauge
//   HEAD/GET/POST /api/addFoodAmount   one donation (a used X-Auth text is refused)
//   GET /news                          a card-news page chosen by X-NewsKind and X-NewsNum
//   GET /                              the event-join page for X-Diff (needs a valid X-Auth)
//   GET /terms, /privacy               the terms of service and the privacy policy
//   GET /pictures/NAME                 the pages' pictures
// The commands answer in headers: X-State ("success" or "fail"),
// X-FoodAmount, X-FoodAddAmount, X-FoodAchieve (grams) and
// X-FoodAchievePercent; a refusal also carries X-Reason.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "donation/food_store.h"

namespace donation {

struct ServiceSettings {
    std::string cipherKey;           // 16 bytes, the game's cipher key
    int64_t foodPerDonation = 1000;  // grams added by one donation
    int64_t goal = 100000;           // grams
    int64_t authWindowSeconds = 300;
    std::string pagesDir;            // the folder of the pages (data/web)
};

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct ServiceRequest {
    std::string method = "GET";
    std::string path;
    std::map<std::string, std::string, CaseLess> headers;
    std::string Header(const std::string& name) const;
};

struct ServiceReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::string Header(const std::string& name) const;
};

class DonationService {
public:
    using Clock = std::function<int64_t()>;  // UTC seconds since 1970
    DonationService(ServiceSettings settings, std::unique_ptr<FoodStore> store, Clock clock = {});

    ServiceReply Handle(const ServiceRequest& request);

    // "2.5" for 2500 of 100000: percent with up to two decimals, rounded down.
    static std::string PercentText(int64_t amount, int64_t goal);

    const ServiceSettings& settings() const { return settings_; }

private:
    ServiceReply Gauge(const ServiceRequest& r);
    ServiceReply AddFood(const ServiceRequest& r);
    ServiceReply News(const ServiceRequest& r);
    ServiceReply JoinEvent(const ServiceRequest& r);
    ServiceReply Document(const std::string& name);
    ServiceReply Picture(const std::string& name);
    ServiceReply Refused(int status, const std::string& reason) const;
    ServiceReply Page(int status, const std::string& title, const std::string& bodyHtml) const;
    void GaugeHeaders(ServiceReply& reply, int64_t total, int64_t added) const;

    ServiceSettings settings_;
    std::unique_ptr<FoodStore> store_;
    Clock clock_;
};

}  // namespace donation
