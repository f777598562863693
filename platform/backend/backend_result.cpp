/*
 * Turns a status and a JSON body into the BackendResult that callers read. The constructor settles
 * the status text, error code and message once, and the readers then look into the stored body.
 * NotDelivered goes through Refused, which builds an error body for the same constructor, so local
 * failures look like answers from the service.
 */
#include "platform/backend/backend.h"
#include "platform/base/typed_cells.h"

namespace platform {

const char* FederationTypeName(FederationType type) {
    switch (type) {
        case FederationType::Google: return "Google";
        case FederationType::Facebook: return "Facebook";
        case FederationType::Apple: return "Apple";
    }
    return "?";
}

std::vector<std::string> BackendParam::Keys() const {
    std::vector<std::string> out;
    for (auto it = values_.begin(); it != values_.end(); ++it) out.push_back(it.key());
    return out;
}

// A body that is not an object is replaced by {}, so the find() calls here and in the readers
// always have an object to search. An errorCode or message that is not text stays "".
BackendResult::BackendResult(int status, Json body) : status_(status), statusText_(std::to_string(status)) {
    if (!body.is_object()) body = Json::object();
    if (!IsSuccess()) {
        auto code = body.find("errorCode");
        auto msg = body.find("message");
        if (code != body.end() && code->is_string()) errorCode_ = code->get<std::string>();
        if (msg != body.end() && msg->is_string()) message_ = msg->get<std::string>();
    } else {
        message_ = "Success";
    }
    body_ = std::move(body);
}

BackendResult BackendResult::NotDelivered(const std::string& why) {
    return Refused(408, "NetworkError", why);
}

BackendResult BackendResult::Refused(int status, const std::string& errorCode, const std::string& message) {
    return BackendResult(status, Json{{"errorCode", errorCode}, {"message", message}});
}

std::string BackendResult::ToString() const {
    std::string s = "statusCode : " + statusText_ + "\nerrorCode : " + errorCode_ + "\nmessage : " + message_;
    // The body is dumped as it stands, so tokens must be gone before the result is built;
    // ServiceBackend::LoginCall strips them.
    if (IsSuccess() && !body_.empty()) s += "\nreturnValue : " + body_.dump();
    return s;
}

Json BackendResult::GetFlattenJSON() const { return FlattenResult(body_); }

Json BackendResult::FlattenRows() const {
    // Missing or non-array rows give [], so callers can loop without a check.
    auto rows = body_.find("rows");
    Json out = Json::array();
    if (rows == body_.end() || !rows->is_array()) return out;
    for (auto& r : *rows) out.push_back(FlattenRow(r));
    return out;
}

std::string BackendResult::GetInDate() const {
    auto it = body_.find("inDate");
    return it != body_.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string BackendResult::LastEvaluatedKeyString() const {
    auto it = body_.find("LastEvaluatedKey");
    return it != body_.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace platform
