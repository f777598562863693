// Index of this file:
// [SECTION] the service: creation and dispatch
// [SECTION] sessions and tokens
// [SECTION] accounts
// [SECTION] tables
// [SECTION] charts, notices, events
// [SECTION] rankings
// [SECTION] logs, push, version, support
// [SECTION] admin
// [SECTION] seeding

#include "server/service.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/base/utf8.h"
#include "platform/crypto/crypto.h"
#include "platform/crypto/signed_token.h"
#include "server/csv.h"
#include "server/in_date.h"
#include "platform/base/typed_cells.h"
#include "server/row_merge.h"

namespace server {

using platform::ToTypedRow;

// State of one request as its handler sees it. ctx is a reference, so a Call must not outlive the
// CallContext it was built from. accountId stays 0 and sid stays empty until Authenticate fills
// them, which Handle arranges for Access::User operations alone; handlers with another access kind
// must not rely on them.
struct Service::Call {
    Json body;
    const CallContext& ctx;
    int64_t accountId = 0;
    std::string sid;
};

namespace {

namespace crypto = platform::crypto;

// Access tokens and support tokens are signed with the same tokenKey_, so the audience is what
// keeps them apart: Authenticate demands this one, and a token made by SupportAuthorize is refused
// as a sign-in.
const char* kAccessAudience = "mewlark-access";
const char* kSupportAudience = "mewlark-support";
const char* kGuestType = "customSignUp";

// A refused call: thrown by the validation helpers inside a handler and
// turned into the reply by Handle. Nothing has been written at that point.
struct ApiError {
    // ApiError has no std::exception base, so a handler for std::exception does not catch it. Code
    // that runs the throwing helpers outside Handle, as SeedCharts and SeedPosts do, needs its own
    // catch.
    int status;
    std::string code;
    std::string message;
};

Reply Fail(int status, std::string code, std::string message) {
    Reply r;
    r.status = status;
    r.body = Json{{"errorCode", std::move(code)}, {"message", std::move(message)}};
    return r;
}

// Leaves the current handler at once; Handle turns the throw into a 400 reply. Because it is
// noreturn, helpers such as FederationTypeName can end with it instead of a return value.
[[noreturn]] void Bad(const std::string& message) { throw ApiError{400, "BadParameterException", message}; }

// Maps a storage outcome to a reply, with `what` as the noun of the message. Ok gives the default
// Reply, whose status is 200. Handlers that need another meaning for a status, such as NotFound
// for a closed account, must test for it before they fall back to this.
Reply FromStatus(StorageStatus st, const std::string& what) {
    switch (st) {
        case StorageStatus::Ok: return Reply{};
        case StorageStatus::NotFound: return Fail(404, "NotFoundException", what + " not found");
        case StorageStatus::Conflict: return Fail(409, "DuplicatedParameterException", what + " already exists");
        case StorageStatus::LimitReached: return Fail(403, "ForbiddenException", what + ": limit reached");
        case StorageStatus::Rejected: return Fail(400, "BadParameterException", what + " refused");
        case StorageStatus::Failed: break;
    }
    // Reached through Failed, which breaks out of the switch instead of returning. It is the one
    // outcome answered as temporary, with a hint to retry after five seconds.
    Reply r = Fail(503, "ServiceUnavailable", "storage is not available; try again");
    r.retryAfterSeconds = 5;
    return r;
}

// The wait is raised to at least one second, so a limiter that answers 0 does not tell the client
// to retry immediately.
Reply TooMany(std::string message, int retryAfter) {
    Reply r = Fail(429, "TooManyRequestsException", std::move(message));
    r.retryAfterSeconds = std::max(1, retryAfter);
    return r;
}

// Adds `d` to `cur` (both JSON numbers); false when the sum does not fit the
// column's kind: whole numbers stay within -2^63 .. 2^64-1 and never wrap.
bool AddNumber(Json& cur, const Json& d) {
    // Reads a whole number into 128 bits. The unsigned test has to come first: is_number_integer
    // is also true for unsigned values, and reading one above 2^63-1 as int64_t would turn it
    // negative.
    auto whole = [](const Json& j, __int128& out) {
        if (j.is_number_unsigned()) {
            out = static_cast<__int128>(j.get<uint64_t>());
            return true;
        }
        if (j.is_number_integer()) {
            out = j.get<int64_t>();
            return true;
        }
        return false;
    };
    __int128 a = 0, b = 0;
    // Exact arithmetic is used when both sides are whole. For example 9223372036854775807 + 1 fits
    // in 128 bits, is within the upper bound and is stored as the unsigned 9223372036854775808.
    // With one fractional side the sum is made in double below and the column becomes a
    // floating-point number.
    if (whole(cur, a) && whole(d, b)) {
        __int128 sum = a + b;
        if (sum > static_cast<__int128>(UINT64_MAX) || sum < static_cast<__int128>(INT64_MIN)) return false;
        if (sum > static_cast<__int128>(INT64_MAX))
            cur = static_cast<uint64_t>(sum);
        else
            cur = static_cast<int64_t>(sum);
        return true;
    }
    double sum = cur.get<double>() + d.get<double>();
    if (!std::isfinite(sum)) return false;
    cur = sum;
    return true;
}

// Accepts an ASCII letter or underscore followed by letters, digits and underscores, 64 bytes at
// most. The ranges are spelled out so that the result does not depend on the C locale. Column,
// chart and platform names go through it, so "score_1" passes and "1score" or "a.b" does not.
bool IsValidName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// Columns that clients may not write themselves. TypedStoredRow, for instance, sets inDate on the
// reply from the row's own key, which would overwrite a client column of that name.
bool IsReservedColumn(std::string_view s) { return s == "inDate" || s == "owner_inDate" || s == "updatedAt"; }

// Nesting depth of JSON text, counted without parsing (so that deeply nested
// input is refused before the parser sees it).
bool DepthWithin(std::string_view text, int maxDepth) {
    // With maxDepth 2, {"a":[1]} reaches depth 2 and passes, while {"a":[[1]]} reaches 3 and is
    // refused. Unbalanced brackets are not reported here; that text is left for the parser to
    // reject.
    int depth = 0;
    bool inString = false, escape = false;
    for (char c : text) {
        if (inString) {
            // Brackets inside strings must not count, so the scan has to know where a string ends.
            // The character after a backslash is skipped, which keeps an escaped quote from
            // closing the string early.
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// Decodes UTF-8 into code points; false for invalid sequences.
bool DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
    out.clear();
    bool ok = true;
    // Utf8Next moves i forward itself, which is why the loop has no increment. The loop stops at
    // the first bad sequence, so on a false result `out` may hold a partial decoding and must not
    // be used.
    for (size_t i = 0; i < s.size() && ok;) out.push_back(platform::Utf8Next(s, i, &ok));
    return ok;
}

// Latin letters, digits, Korean jamo and syllables, and the "#" that marks
// generated guest names; 1 to 20 characters.
bool IsValidNickname(std::string_view s) {
    // The limit of 20 counts code points, not bytes: twenty Korean syllables take 60 bytes in
    // UTF-8 and still pass. The jamo range ends at U+314E, the last of the consonants, so a vowel
    // standing alone is refused.
    std::vector<uint32_t> cps;
    if (!DecodeUtf8(s, cps) || cps.empty() || cps.size() > 20) return false;
    for (uint32_t c : cps) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#' ||
                  (c >= 0x3131 && c <= 0x314E) || (c >= 0xAC00 && c <= 0xD7A3);
        if (!ok) return false;
    }
    return true;
}

// Space and control characters are refused, and so are bytes from 0x80 up, whether char is signed
// (they are negative) or unsigned (they exceed 0x7e). An empty string passes, so callers that need
// text ask Str for a required value first.
bool IsPrintableAscii(std::string_view s) {
    for (char c : s)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

// Reads a text field. A missing or null field gives "" when it is optional and is refused when
// required; a value of another type is refused in both cases. maxLen counts bytes, so callers with
// a limit in characters check that separately, as the nickname calls do.
std::string Str(const Json& body, const char* key, size_t maxLen, bool required) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        if (required) Bad(std::string("'") + key + "' is required");
        return "";
    }
    if (!it->is_string()) Bad(std::string("'") + key + "' must be text");
    const std::string& s = it->get_ref<const std::string&>();
    if (required && s.empty()) Bad(std::string("'") + key + "' must not be empty");
    if (s.size() > maxLen) Bad(std::string("'") + key + "' is too long");
    return s;
}

// Reads a whole number that may also arrive as text, so 25 and "25" mean the same. The fallback is
// returned without the range check, which lets a caller pass a value outside lo..hi to detect a
// missing field: ChartGet uses 0 with a range starting at 1.
int64_t Int(const Json& body, const char* key, int64_t fallback, int64_t lo, int64_t hi) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return fallback;
    int64_t v = 0;
    if (it->is_number_integer()) {
        v = it->get<int64_t>();
    } else if (it->is_number_unsigned()) {
        Bad(std::string("'") + key + "' is out of range");
    } else if (it->is_string()) {
        auto p = platform::ParseInt(it->get<std::string>());
        if (!p) Bad(std::string("'") + key + "' must be a whole number");
        v = *p;
    } else {
        Bad(std::string("'") + key + "' must be a whole number");
    }
    if (v < lo || v > hi) Bad(std::string("'") + key + "' is out of range");
    return v;
}

// A paging key is the in-date of the last row sent, wrapped in base64url. It holds no server
// state, so a client can continue a listing after a restart or through another process.
std::string EncodePageKey(const std::string& inDate) { return crypto::Base64UrlEncode(inDate); }

// A missing or empty key yields "", which means the first page. Anything else must decode to a
// well-formed in-date before it reaches the storage, so text that did not come from
// EncodePageKey's format is answered with 400.
std::string DecodePageKey(const Json& body, const char* key) {
    std::string text = Str(body, key, 256, false);
    if (text.empty()) return "";
    auto raw = crypto::Base64UrlDecode(text);
    if (!raw || !ParseInDate(*raw)) Bad(std::string("'") + key + "' is not a paging key of this service");
    return *raw;
}

// Builds a random UUID in the version 4 layout. The masks keep the random low bits and fix the
// high ones: 0xAB in byte 6 becomes 0x4B and 0xFF in byte 8 becomes 0xBF. The 32 hex digits are
// then cut into 8-4-4-4-12.
std::string NewUuid() {
    std::string b = crypto::RandomBytes(16);
    b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
    std::string h = crypto::ToHex(b);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// Operator-given dates: "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS[.f...]Z" or with a
// space instead of "T"; normalised to the in-date form.
std::optional<std::string> NormaliseDate(std::string_view s) {
    // Text already in the in-date form is returned untouched. Otherwise the steps below complete
    // it piece by piece: "2024-05-01" gets "T00:00:00Z", and "2024-05-01 09:30:00" first has its
    // space replaced and then gets the "Z".
    if (ParseInDate(s)) return std::string(s);
    std::string t(s);
    if (t.size() == 10) t += "T00:00:00Z";
    if (t.size() >= 19 && t[10] == ' ') t[10] = 'T';
    if (t.size() == 19) t += "Z";
    if (t.size() < 20 || t.back() != 'Z') return std::nullopt;
    std::string frac;
    if (t[19] == '.') {
        // Takes the digits between the dot and the closing Z. For "2024-05-01T09:30:00.5Z" the
        // length is 22, so one character, "5", is taken and later padded to "5000000". The cap of
        // seven digits matches the width of the final form.
        frac = t.substr(20, t.size() - 21);
        if (frac.empty() || frac.size() > 7) return std::nullopt;
    } else if (t.size() != 20) {
        return std::nullopt;
    }
    while (frac.size() < 7) frac += '0';
    std::string full = t.substr(0, 19) + "." + frac + "Z";
    // The steps above look at lengths and separators alone. This final parse is what refuses
    // impossible text such as letters where digits belong.
    if (!ParseInDate(full)) return std::nullopt;
    return full;
}

// Returns the column object of a write after checking its names and count. The result is a
// reference into `body`, or to a shared empty object when an optional field is missing, so `body`
// must stay alive and unchanged while it is used. Handlers meet this by passing call.body.
const Json& ParamObject(const Json& body, const char* key, bool required, int maxColumns) {
    static const Json empty = Json::object();
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        if (required) Bad(std::string("'") + key + "' is required");
        return empty;
    }
    if (!it->is_object()) Bad(std::string("'") + key + "' must be an object of columns");
    if (required && it->empty()) Bad(std::string("'") + key + "' has no columns");
    if (static_cast<int>(it->size()) > maxColumns) Bad(std::string("'") + key + "' has too many columns");
    for (auto c = it->begin(); c != it->end(); ++c) {
        if (!IsValidName(c.key())) Bad("column name '" + c.key().substr(0, 64) + "' is not allowed");
        // Runs for each column, so one reserved or malformed name refuses the whole write before
        // the storage is touched.
        if (IsReservedColumn(c.key())) Bad("column '" + c.key() + "' is kept by the service");
    }
    return *it;
}

// Turns a stored row into the typed form clients read. Data that does not parse to an object is
// treated as having no columns, so one damaged row does not fail the whole page. inDate is added
// last, from the row key and not from the data.
Json TypedStoredRow(const StoredRow& r) {
    Json data = Json::parse(r.data, nullptr, false);
    Json typed = ToTypedRow(data.is_object() ? data : Json::object());
    typed["inDate"] = Json{{"S", r.inDate}};
    return typed;
}

// Accepts a provider as one of the numbers 0 to 2 or as its name in any letter case, and returns
// the lower-case name. That name is used to look up config_.providers and to find and store
// accounts, so it must keep its spelling. Other values fall through to the refusal at the end.
std::string FederationTypeName(const Json& body) {
    auto it = body.find("federationType");
    if (it == body.end()) Bad("'federationType' is required");
    if (it->is_number_integer()) {
        switch (it->get<int64_t>()) {
            case 0: return "google";
            case 1: return "facebook";
            case 2: return "apple";
        }
    } else if (it->is_string()) {
        std::string s = it->get<std::string>();
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        if (s == "google" || s == "facebook" || s == "apple") return s;
    }
    Bad("'federationType' must be google, facebook or apple");
}

}  // namespace

// [SECTION] the service: creation and dispatch

std::unique_ptr<Service> Service::Create(std::unique_ptr<Storage> storage, ServiceConfig config) {
    // Factory that may fail, which a constructor cannot report without throwing. The result is
    // null when there is no storage or when the token key cannot be kept; callers must check for
    // it.
    if (!storage) return nullptr;
    std::unique_ptr<Service> s(new Service(std::move(storage), std::move(config)));
    if (s->config_.tokenKey.empty()) {
        // The key that comes back is used, not the one just generated, so a key kept earlier wins.
        // Tokens signed before a restart, or by another process on the same database, therefore
        // still verify. A key under 32 characters is treated as a failure.
        auto key = s->storage_->PutMetaIfAbsent("token_key", crypto::RandomToken(32));
        if (!key || key->size() < 32) {
            platform::Log::Error("service: cannot keep the token key in the database");
            return nullptr;
        }
        s->tokenKey_ = *key;
    } else {
        s->tokenKey_ = s->config_.tokenKey;
    }
    return s;
}

// The limiters are built from config_, so config_ must be declared before them in the class:
// members initialise in declaration order. The guest lockout is a bucket that refills fully in
// lockoutSeconds. With 5 failures and 300 seconds the rate is 5 * 60 / 300 = 1 per minute. The max
// calls avoid a zero burst and a division by zero.
Service::Service(std::unique_ptr<Storage> storage, ServiceConfig config)
    : storage_(std::move(storage)),
      config_(std::move(config)),
      guestFailures_(std::max(1, config_.lockoutFailures),
                     std::max(1, config_.lockoutFailures) * 60.0 / static_cast<double>(std::max<int64_t>(1, config_.lockoutSeconds))),
      gameLogs_(config_.gameLogBurst, config_.gameLogPerMinute) {
    if (!config_.clock) config_.clock = [] { return crypto::UnixNow(); };
    // Handle picks a limiter by these same three names and dereferences it without a check, so a
    // new kind must be added in both places. A kind with no entry in config_.authLimits gets the
    // general burst and rate.
    for (const char* kind : {"signup", "login", "refresh"}) {
        auto it = config_.authLimits.find(kind);
        auto [burst, perMinute] = it != config_.authLimits.end() ? it->second
                                                                  : std::make_pair(config_.authBurst, config_.authPerMinute);
        authLimiters_[kind] = std::make_unique<RateLimiter>(burst, perMinute);
    }
}

// Returns how many sessions were deleted, or -1 when the storage refused, so 0 means that there
// was nothing to delete.
int64_t Service::PurgeSessions() {
    int64_t deleted = 0;
    if (storage_->PurgeSessions(Now(), deleted) != StorageStatus::Ok) return -1;
    return deleted;
}

// Time in seconds from the configured clock. Token lifetimes, session expiry and the rate limiters
// read it, so replacing the clock moves them together.
int64_t Service::Now() const { return config_.clock(); }

bool Service::Ready() { return storage_->Ping(); }

const std::unordered_map<std::string_view, Service::OpInfo>& Service::Ops() {
    // The table of calls, built once on first use. Its string_view keys point at string literals,
    // which live as long as the program; a key made from a temporary string would dangle. The
    // access kind decides which checks Handle makes before the handler runs, so a wrong kind here
    // opens or closes a call.
    static const std::unordered_map<std::string_view, OpInfo> ops = {
        {"auth/guest/signup", {Access::Login, &Service::GuestSignup}},
        {"auth/guest/login", {Access::Login, &Service::GuestLogin}},
        {"auth/refresh", {Access::Login, &Service::Refresh}},
        {"auth/federation/check", {Access::Login, &Service::FederationCheck}},
        {"auth/federation/login", {Access::Login, &Service::FederationLogin}},
        {"auth/logout", {Access::User, &Service::Logout}},
        {"auth/signout", {Access::User, &Service::SignOut}},
        {"auth/federation/convert", {Access::User, &Service::FederationConvert}},
        {"user/info", {Access::User, &Service::UserInfo}},
        {"user/nickname/check", {Access::User, &Service::NicknameCheck}},
        {"user/nickname/create", {Access::User, &Service::NicknameSet}},
        {"user/nickname/update", {Access::User, &Service::NicknameSet}},
        {"table/mine", {Access::User, &Service::TableMine}},
        {"table/public", {Access::User, &Service::TablePublic}},
        {"table/insert", {Access::User, &Service::TableInsert}},
        {"table/update", {Access::User, &Service::TableUpdate}},
        {"table/calculate", {Access::User, &Service::TableCalculate}},
        {"chart/list", {Access::User, &Service::ChartList}},
        {"chart/get", {Access::User, &Service::ChartGet}},
        {"notice/list", {Access::User, &Service::NoticeList}},
        {"event/list", {Access::User, &Service::EventList}},
        {"rank/update", {Access::User, &Service::RankUpdate}},
        {"rank/my", {Access::User, &Service::RankMy}},
        {"rank/list", {Access::User, &Service::RankList}},
        {"gamelog/insert", {Access::User, &Service::GameLogInsert}},
        {"push/register", {Access::User, &Service::PushRegister}},
        {"push/delete", {Access::User, &Service::PushDelete}},
        {"version/latest", {Access::User, &Service::VersionLatest}},
        {"support/authorize", {Access::User, &Service::SupportAuthorize}},
        {"admin/chart/import", {Access::Admin, &Service::AdminChartImport}},
        {"admin/notice/add", {Access::Admin, &Service::AdminNoticeAdd}},
        {"admin/notice/remove", {Access::Admin, &Service::AdminNoticeRemove}},
        {"admin/event/add", {Access::Admin, &Service::AdminEventAdd}},
        {"admin/event/remove", {Access::Admin, &Service::AdminEventRemove}},
        {"admin/version/set", {Access::Admin, &Service::AdminVersionSet}},
        {"admin/ranking/create", {Access::Admin, &Service::AdminRankingCreate}},
        {"admin/ranking/list", {Access::Admin, &Service::AdminRankingList}},
        {"admin/account/ban", {Access::Admin, &Service::AdminAccountBan}},
        {"admin/account/unban", {Access::Admin, &Service::AdminAccountUnban}},
        {"admin/account/endsessions", {Access::Admin, &Service::AdminAccountEndSessions}},
    };
    return ops;
}

bool Service::KnowsCall(std::string_view op) const { return Ops().count(op) > 0; }

// Runs one call from raw text to reply. The checks go from cheap to costly: known name, admin key,
// size, nesting, parsing, address limit, session, then the handler. An early return therefore
// means that the handler did not run.
Reply Service::Handle(std::string_view op, std::string_view bodyText, const CallContext& ctx) {
    const auto& ops = Ops();
    auto it = ops.find(op);
    if (it == ops.end()) return Fail(404, "NotFoundException", "unknown call");
    const OpInfo& info = it->second;

    // The admin key comes first: a caller without it learns nothing about
    // the body it sent, and no body is parsed for it.
    if (info.access == Access::Admin) {
        Reply refused = CheckAdminKey(ctx);
        if (refused.status != 200) {
            Audit(op, ctx, Json::object(), refused.status);
            return refused;
        }
    }
    // Admin calls get their own limit because they carry whole chart files. The size is checked
    // before the depth scan and the parser, so oversized text costs neither.
    size_t limit = info.access == Access::Admin ? config_.maxAdminBodyBytes : config_.maxBodyBytes;
    if (bodyText.size() > limit) return Fail(413, "PayloadTooLarge", "request body is too large");
    if (!DepthWithin(bodyText, config_.maxJsonDepth)) return Fail(400, "MalformedRequest", "request is nested too deeply");
    // An empty body counts as {}, so calls without parameters need not send one. The parser is
    // told not to throw; bad text comes back as a discarded value, which the next line refuses
    // together with arrays and plain values.
    Json body = bodyText.empty() ? Json::object() : Json::parse(bodyText, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Fail(400, "MalformedRequest", "request body must be a JSON object");

    Call call{std::move(body), ctx, 0, {}};
    // Calls without an address are not limited here, since there is no key to count them under.
    if (info.access == Access::Login && !ctx.address.empty()) {
        // Each kind of sign-in call has its own bucket per address, so that
        // failed logins never stop sign-ups or refreshes.
        const char* kind = op == "auth/guest/signup" ? "signup" : op == "auth/refresh" ? "refresh" : "login";
        RateLimiter& limiter = *authLimiters_[kind];
        double now = static_cast<double>(Now());
        if (!limiter.Allow(ctx.address, now))
            return TooMany("too many sign-in calls from this address; try again later",
                           limiter.RetryAfter(ctx.address, now));
    }
    if (info.access == Access::User) {
        Reply err;
        try {
            // A storage outage during the session check must become 503 and not 401; otherwise
            // clients would drop a session that is still good. Authenticate reports it through
            // err, and a thrown StorageUnavailable is handled just below.
            if (!Authenticate(call, err)) return err;
        } catch (const StorageUnavailable&) {
            return FromStatus(StorageStatus::Failed, "session");
        }
    }
    Reply reply;
    // The storage failure is caught ahead of std::exception, so that it is answered as a temporary
    // 503 and not as an internal 500. The text of an unexpected exception goes to the log, and the
    // caller sees a fixed message.
    try {
        reply = (this->*info.handler)(call);
    } catch (const ApiError& e) {
        reply = Fail(e.status, e.code, e.message);
    } catch (const StorageUnavailable& e) {
        platform::Log::Error(std::string("service: ") + std::string(op) + ": " + e.what());
        reply = FromStatus(StorageStatus::Failed, "storage");
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("service: ") + std::string(op) + " failed: " + e.what());
        reply = Fail(500, "ServerErrorException", "internal error");
    }
    if (info.access == Access::Admin) Audit(op, ctx, call.body, reply.status);
    return reply;
}

// Returns a 200 Reply when the key is right and the refusal otherwise; Handle tests the status. An
// empty configured key disables admin calls, and that test must stay first, because an empty key
// sent by a caller would otherwise equal it.
Reply Service::CheckAdminKey(const CallContext& ctx) {
    if (config_.adminKey.empty()) return Fail(403, "ForbiddenException", "admin commands are disabled");
    // The right key is always taken. Wrong ones are counted per address and,
    // past ten, answered 429 until the bucket refills; the key itself is
    // long and random (mewlark-server refuses to start otherwise), so
    // guessing it is hopeless either way.
    if (crypto::ConstantTimeEquals(ctx.adminKey, config_.adminKey)) return Reply{};
    if (!ctx.address.empty()) {
        double now = static_cast<double>(Now());
        if (!adminFailures_.Allow(ctx.address, now))
            return TooMany("too many wrong admin keys; try again later", adminFailures_.RetryAfter(ctx.address, now));
    }
    return Fail(403, "ForbiddenException", "admin key is wrong");
}

// Writes one JSON line for an admin call to the configured sink, and does nothing when there is
// none. For a refused key Handle passes an empty body, so that line holds the call name, address
// and status without any named fields.
void Service::Audit(std::string_view op, const CallContext& ctx, const Json& body, int status) {
    if (!config_.audit) return;
    Json line{{"time", UtcNowText()}, {"op", op}, {"address", ctx.address.empty() ? "local" : ctx.address},
              {"status", status}};
    // What the command named, never what it carried (chart text, posts).
    for (const char* k : {"inDate", "chartName", "uuid", "version", "table", "column", "title"})
        if (auto it = body.find(k); it != body.end() && it->is_string()) line[k] = it->get<std::string>().substr(0, 200);
    // The copy above cuts values at 200 bytes, which can split a multi-byte character. The replace
    // handler writes a substitute for the broken part; the default strict one would throw and lose
    // the audit line.
    config_.audit(line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// [SECTION] sessions and tokens

std::string Service::AccessToken(int64_t accountId, const std::string& sid) {
    // The token names both the account and the session. The signature alone does not keep a user
    // signed in: Authenticate also looks up sid, so ending the session cuts off tokens that have
    // not yet expired.
    int64_t now = Now();
    Json claims{{"iss", config_.issuer}, {"aud", kAccessAudience},  {"sub", std::to_string(accountId)},
                {"sid", sid},            {"iat", now},              {"exp", now + config_.accessTokenSeconds}};
    return crypto::SignTokenHs256(claims, tokenKey_);
}

// Checks the bearer token and fills accountId and sid in `call`. On false, `error` holds the
// complete reply. The order matters: claims are read after the signature check succeeded, and the
// session is looked up last because it may cost a database query.
bool Service::Authenticate(Call& call, Reply& error) {
    if (call.ctx.bearer.empty()) {
        error = Fail(401, "BadUnauthorizedException", "sign in first");
        return false;
    }
    crypto::TokenRules rules;
    rules.hmacKey = tokenKey_;
    rules.issuer = config_.issuer;
    rules.audience = kAccessAudience;
    rules.leewaySeconds = 0;
    auto check = crypto::VerifyToken(call.ctx.bearer, rules, Now());
    // Expiry has its own error code so that a client can tell it from a bad token and call
    // auth/refresh instead of signing in again.
    if (check.error == crypto::TokenError::Expired) {
        error = Fail(401, "AccessTokenExpired", "access token has expired; refresh it");
        return false;
    }
    // When the check failed, both iterators are set to end() and the condition below stops at
    // check.ok(), so claims of a refused token are not read.
    auto sub = check.ok() ? check.claims.find("sub") : check.claims.end();
    auto sid = check.ok() ? check.claims.find("sid") : check.claims.end();
    if (!check.ok() || sub == check.claims.end() || !sub->is_string() || sid == check.claims.end() ||
        !sid->is_string()) {
        error = Fail(401, "BadUnauthorizedException", "access token is not valid");
        return false;
    }
    auto id = platform::ParseInt(sub->get<std::string>());
    if (!id) {
        error = Fail(401, "BadUnauthorizedException", "access token is not valid");
        return false;
    }
    call.accountId = *id;
    call.sid = sid->get<std::string>();
    // No value means that the storage could not answer, while false means that the session has
    // ended. Mixing them up would sign players out during an outage.
    auto active = SessionActive(call.sid, call.accountId);
    if (!active) {
        error = FromStatus(StorageStatus::Failed, "session");
        return false;
    }
    if (!*active) {
        error = Fail(401, "BadUnauthorizedException", "session has ended; sign in again");
        return false;
    }
    return true;
}

std::optional<bool> Service::SessionActive(const std::string& sid, int64_t accountId) {
    int64_t now = Now();
    // Without a cache (mewlark-server) every call asks the database, so that
    // a session ended by any process on it is refused by every other at once.
    if (config_.sessionCacheSeconds <= 0) return storage_->SessionActive(sid, now);
    {
        // Answers from the cache while they are fresh. With 30 seconds configured, an answer
        // stored at 1000 is used up to 1029, and at 1030 the storage is asked again. Inactive
        // results are cached as well. The lock is released before the storage query, so a slow
        // database does not hold up other callers.
        std::lock_guard<std::mutex> lock(sessionMu_);
        auto it = sessionCache_.find(sid);
        if (it != sessionCache_.end() && now - it->second.checkedAt < config_.sessionCacheSeconds)
            return it->second.active;
    }
    auto active = storage_->SessionActive(sid, now);
    // A failed lookup is not cached, so the next call tries the storage again.
    if (!active) return std::nullopt;
    std::lock_guard<std::mutex> lock(sessionMu_);
    // Bounds the memory of the cache. Dropping it whole is acceptable because it holds copies: the
    // cost is one storage query for each session that returns.
    if (sessionCache_.size() > 200000) sessionCache_.clear();
    sessionCache_[sid] = {*active, now, accountId};
    return *active;
}

void Service::ForgetSession(const std::string& sid) {
    std::lock_guard<std::mutex> lock(sessionMu_);
    sessionCache_.erase(sid);
}

// Walks the entire cache, since it is keyed by session and not by account. erase hands back the
// next iterator, which is needed because the erased one is no longer valid.
void Service::ForgetAccountSessions(int64_t accountId) {
    std::lock_guard<std::mutex> lock(sessionMu_);
    for (auto it = sessionCache_.begin(); it != sessionCache_.end();)
        it = it->second.accountId == accountId ? sessionCache_.erase(it) : std::next(it);
}

// The body sent after sign-up, sign-in and refresh. The refresh token is the session id, a dot and
// the secret; Refresh splits it at the first dot, so the session id must not contain one. A
// missing nickname is sent as null, not as an empty string.
Json Service::TokenReply(const Account& account, const std::string& sid, const std::string& refreshSecret) {
    return Json{{"accessToken", AccessToken(account.id, sid)},
                {"refreshToken", sid + "." + refreshSecret},
                {"expiresIn", config_.accessTokenSeconds},
                {"inDate", account.inDate},
                {"nickname", account.nickname.empty() ? Json(nullptr) : Json(account.nickname)},
                {"subscriptionType", account.subscriptionType}};
}

// Creates a further session for an existing account. The caller receives the refresh secret in the
// reply while the storage gets its SHA-256, so the secret cannot be read back later. `ok` tells
// whether the session exists; CreateSession answering NotFound is taken as a closed account.
Json Service::IssueSession(const Account& account, Reply& error, bool& ok) {
    Session s;
    s.id = crypto::RandomToken(16);
    std::string secret = crypto::RandomToken(32);
    s.accountId = account.id;
    s.refreshHash = crypto::ToHex(crypto::Sha256(secret));
    s.createdAt = Now();
    s.expiresAt = s.createdAt + config_.refreshTokenSeconds;
    auto st = storage_->CreateSession(s);
    ok = st == StorageStatus::Ok;
    if (!ok) {
        error = st == StorageStatus::NotFound ? Fail(401, "BadUnauthorizedException", "account is closed")
                                               : FromStatus(st, "session");
        return Json();
    }
    return TokenReply(account, s.id, secret);
}

// Checks a provider's identity token against the issuer, audience and key configured for that type
// and returns its "sub" claim. The subject must hold 1 to 255 bytes, because it becomes the
// account's lasting federation id. A provider without a configuration entry is a 400, a refused
// token a 401.
bool Service::VerifyProvider(const std::string& type, const std::string& token, std::string& subject, Reply& error) {
    auto it = config_.providers.find(type);
    if (it == config_.providers.end()) {
        error = Fail(400, "BadParameterException", "sign-in with " + type + " is not configured");
        return false;
    }
    crypto::TokenRules rules;
    rules.issuer = it->second.issuer;
    rules.audience = it->second.audience;
    rules.hmacKey = it->second.hmacKey;
    rules.publicKeyPem = it->second.publicKeyPem;
    auto check = crypto::VerifyToken(token, rules, Now());
    auto sub = check.ok() ? check.claims.find("sub") : check.claims.end();
    if (!check.ok() || sub == check.claims.end() || !sub->is_string() || sub->get<std::string>().empty() ||
        sub->get<std::string>().size() > 255) {
        error = Fail(401, "BadUnauthorizedException",
                     std::string(type) + " token refused: " +
                         (check.ok() ? "no subject" : crypto::TokenErrorName(check.error)));
        return false;
    }
    subject = sub->get<std::string>();
    return true;
}

// [SECTION] accounts

Reply Service::GuestSignup(Call&) {
    // Creates a guest account and its first session in one storage call, so a failure does not
    // leave an account that the client has no way into. The guest secret appears in this reply and
    // is stored as a hash, so the client has to keep it.
    Account a;
    a.subscriptionType = kGuestType;
    a.guestId = "g" + crypto::RandomToken(15);
    std::string secret = crypto::RandomToken(32);
    a.guestSecretHash = crypto::HashPassword(secret, config_.guestHashIterations);
    Session s;
    s.id = crypto::RandomToken(16);
    std::string refreshSecret = crypto::RandomToken(32);
    s.refreshHash = crypto::ToHex(crypto::Sha256(refreshSecret));
    s.createdAt = Now();
    s.expiresAt = s.createdAt + config_.refreshTokenSeconds;
    StorageStatus st = StorageStatus::Failed;
    // The in-date identifies the account, so on a conflict a new one is drawn and the call
    // repeated. After three conflicts the last status is reported as 409. TokenReply then reads
    // a.id, which nothing here sets, so CreateAccount has to fill it in.
    for (int attempt = 0; attempt < 3; ++attempt) {
        a.inDate = NextInDate();
        a.createdAt = a.inDate;
        st = storage_->CreateAccount(a, &s);
        if (st != StorageStatus::Conflict) break;
    }
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    Reply r;
    r.body = TokenReply(a, s.id, refreshSecret);
    r.body["guestId"] = a.guestId;
    r.body["guestSecret"] = secret;
    return r;
}

Reply Service::GuestLogin(Call& call) {
    std::string id = Str(call.body, "guestId", 128, true);
    std::string secret = Str(call.body, "guestSecret", 128, true);
    double now = static_cast<double>(Now());
    // Several wrong secrets for one account lock it for a while, whatever
    // address they come from.
    if (guestFailures_.Exhausted(id, now))
        return TooMany("too many wrong secrets for this account; try again later", guestFailures_.RetryAfter(id, now));
    auto account = storage_->FindAccountByGuestId(id);
    // An unknown id and a wrong secret share one reply, so the message does not tell whether an
    // account exists. Both are counted, and under the id as it was sent.
    if (!account || !crypto::VerifyPassword(secret, account->guestSecretHash)) {
        guestFailures_.Allow(id, now);
        return Fail(401, "BadUnauthorizedException", "guest id or secret is wrong");
    }
    // The ban is reported after the secret was verified, so it is visible to the account's holder
    // alone. Reset follows it: a completed secret check on an open account clears earlier
    // failures.
    if (account->banned) return Fail(403, "AccountBanned", "this account is banned");
    guestFailures_.Reset(id);
    Reply r;
    bool ok = false;
    r.body = IssueSession(*account, r, ok);
    return r;
}

// Exchanges a refresh token for a new pair. The secret changes with each success while the session
// id stays, and the session's lifetime starts again from now. A client must therefore store the
// new token before it drops the old one.
Reply Service::Refresh(Call& call) {
    std::string token = Str(call.body, "refreshToken", 256, true);
    size_t dot = token.find('.');
    // Both halves must be non-empty. "abc." has its dot at 3 and length 4, so 3 + 1 >= 4 refuses
    // it, and ".abc" is refused by dot == 0.
    if (dot == std::string::npos || dot == 0 || dot + 1 >= token.size())
        return Fail(401, "BadUnauthorizedException", "refresh token is not valid");
    std::string sid = token.substr(0, dot);
    std::string presented = crypto::ToHex(crypto::Sha256(token.substr(dot + 1)));
    std::string secret = crypto::RandomToken(32);
    int64_t accountId = 0;
    // The storage compares the old hash and puts the new one in place within a single call.
    // Splitting this into a read and a write would let two requests with the same token both
    // succeed.
    auto outcome = storage_->RotateRefresh(sid, presented, crypto::ToHex(crypto::Sha256(secret)),
                                           Now() + config_.refreshTokenSeconds, Now(), accountId);
    switch (outcome) {
        case RefreshOutcome::Rotated: break;
        case RefreshOutcome::Failed: return FromStatus(StorageStatus::Failed, "session");
        // A token that was already exchanged means that two holders have it, and the service
        // cannot tell which is the right one. The session is closed for both, and the cached
        // answer is dropped so that access tokens of that session stop working here too.
        case RefreshOutcome::Reused:
            ForgetSession(sid);
            platform::Log::Warning("service: a rotated refresh token was used again; its session is closed");
            return Fail(401, "RefreshTokenReused", "refresh token was already used; sign in again");
        case RefreshOutcome::Expired:
            ForgetSession(sid);
            return Fail(401, "RefreshTokenExpired", "refresh token has expired; sign in again");
        case RefreshOutcome::Unknown:
        case RefreshOutcome::Revoked:
            return Fail(401, "BadUnauthorizedException", "refresh token is not valid");
    }
    // Rotation looks at the session, not at the account's state, so closed and banned accounts are
    // turned away here, before a new access token is signed.
    auto account = storage_->FindAccount(accountId);
    if (!account || account->withdrawn) return Fail(401, "BadUnauthorizedException", "account is closed");
    if (account->banned) return Fail(403, "AccountBanned", "this account is banned");
    Reply r;
    r.body = TokenReply(*account, sid, secret);
    return r;
}

Reply Service::Logout(Call& call) {
    auto st = storage_->RevokeSession(call.sid);
    // The cache entry is dropped even when the storage call failed; the next request then asks the
    // storage instead of trusting an old answer.
    ForgetSession(call.sid);
    if (st == StorageStatus::Failed) return FromStatus(st, "session");
    return Reply{};
}

Reply Service::SignOut(Call& call) {
    std::string reason = Str(call.body, "reason", 200, false);
    // Names the public tables as those to keep when the account is withdrawn, because their rows
    // are shared with other players.
    std::vector<std::string> keep(config_.publicTables.begin(), config_.publicTables.end());
    auto st = storage_->WithdrawAccount(call.accountId, reason, NextInDate(), keep);
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    // Done after the withdrawal succeeded. Without it, cached answers could keep the closed
    // account's sessions going until they age out.
    ForgetAccountSessions(call.accountId);
    return Reply{};
}

Reply Service::FederationCheck(Call& call) {
    std::string type = FederationTypeName(call.body);
    std::string token = Str(call.body, "federationToken", 8192, true);
    std::string subject;
    Reply err;
    if (!VerifyProvider(type, token, subject, err)) return err;
    // The status carries the answer: 200 when the provider account is known and 204 when it is
    // not. Nothing is created, so a client can ask before it decides between FederationLogin and
    // FederationConvert.
    auto account = storage_->FindAccountByFederation(type, subject);
    Reply r;
    if (!account) r.status = 204;
    return r;
}

Reply Service::FederationLogin(Call& call) {
    std::string type = FederationTypeName(call.body);
    std::string token = Str(call.body, "federationToken", 8192, true);
    std::string subject;
    Reply err;
    if (!VerifyProvider(type, token, subject, err)) return err;
    // Finds the account or creates it. Two first sign-ins can both find nothing; the one that
    // loses gets Conflict from CreateAccount and goes round again, where the lookup finds the
    // other's account. The same retry covers a clash of in-dates, since a new one is drawn each
    // time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto account = storage_->FindAccountByFederation(type, subject)) {
            if (account->banned) return Fail(403, "AccountBanned", "this account is banned");
            Reply r;
            bool ok = false;
            r.body = IssueSession(*account, r, ok);
            if (ok) r.body["isNewAccount"] = false;
            return r;
        }
        Account a;
        a.subscriptionType = type;
        a.federationId = subject;
        a.inDate = NextInDate();
        a.createdAt = a.inDate;
        auto st = storage_->CreateAccount(a, nullptr);
        if (st == StorageStatus::Conflict) continue;  // signed up at the same moment elsewhere
        if (st != StorageStatus::Ok) return FromStatus(st, "account");
        Reply r;
        bool ok = false;
        r.body = IssueSession(a, r, ok);
        if (ok) r.body["isNewAccount"] = true;
        return r;
    }
    return FromStatus(StorageStatus::Failed, "account");
}

Reply Service::FederationConvert(Call& call) {
    std::string type = FederationTypeName(call.body);
    std::string token = Str(call.body, "federationToken", 8192, true);
    std::string subject;
    Reply err;
    if (!VerifyProvider(type, token, subject, err)) return err;
    // This lookup gives an early answer, but another request may link the same provider account
    // right after it. The Conflict result of ConvertToFederation covers that case, so both tests
    // are needed.
    if (storage_->FindAccountByFederation(type, subject))
        return Fail(409, "DuplicatedParameterException", "this " + type + " account is already linked");
    auto st = storage_->ConvertToFederation(call.accountId, type, subject);
    // NotFound here means that the caller's account is not one that can be converted. It must be
    // tested before FromStatus, which would answer 404.
    if (st == StorageStatus::NotFound) return Fail(403, "ForbiddenException", "only a guest account can be linked");
    if (st == StorageStatus::Conflict)
        return Fail(409, "DuplicatedParameterException", "this " + type + " account is already linked");
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    Reply r;
    r.body = Json{{"subscriptionType", type}};
    return r;
}

Reply Service::UserInfo(Call& call) {
    auto a = storage_->FindAccount(call.accountId);
    if (!a || a->withdrawn) return Fail(404, "NotFoundException", "account not found");
    Json row{{"inDate", a->inDate},
             {"nickname", a->nickname.empty() ? Json(nullptr) : Json(a->nickname)},
             {"subscriptionType", a->subscriptionType},
             {"federationId", a->federationId.empty() ? Json(nullptr) : Json(a->federationId)},
             {"emailForFindPassword", nullptr},
             {"countryCode", nullptr}};
    Reply r;
    r.body = Json{{"row", std::move(row)}};
    return r;
}

// Advisory: the name is not reserved, and another player may take it before the next call.
// NicknameSet relies on the storage's Conflict answer instead of on this result.
Reply Service::NicknameCheck(Call& call) {
    std::string nick = Str(call.body, "nickname", 128, true);
    if (!IsValidNickname(nick)) Bad("nickname may hold 1 to 20 letters, digits or Korean characters");
    if (storage_->NicknameTaken(nick)) return Fail(409, "DuplicatedParameterException", "nickname is taken");
    return Reply{};
}

Reply Service::NicknameSet(Call& call) {
    // The 128-byte bound here is a coarse one; IsValidNickname applies the real limit of 20
    // characters. Setting a first nickname and changing one both run through this handler.
    std::string nick = Str(call.body, "nickname", 128, true);
    if (!IsValidNickname(nick)) Bad("nickname may hold 1 to 20 letters, digits or Korean characters");
    auto st = storage_->SetNickname(call.accountId, nick);
    if (st == StorageStatus::Conflict) return Fail(409, "DuplicatedParameterException", "nickname is taken");
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    Reply r;
    r.body = Json{{"nickname", nick}};
    return r;
}

// [SECTION] tables

Reply Service::ListTable(Call& call, bool publicOnly) {
    std::string table = Str(call.body, "table", 64, true);
    bool isPublic = config_.publicTables.count(table) > 0;
    // Public listing accepts public tables alone, and the other listing accepts both kinds. A
    // private table asked for through table/public gets the same 404 as an unknown name, so the
    // reply does not reveal that it exists.
    if (publicOnly ? !isPublic : (!isPublic && !config_.privateTables.count(table)))
        return Fail(404, "NotFoundException", "table '" + table + "' not found");
    int limit = static_cast<int>(Int(call.body, "limit", 10, 1, config_.maxPageLimit));
    std::string after = DecodePageKey(call.body, "offset");
    Page page;
    std::optional<int64_t> owner;
    // With an owner the storage lists that account's rows; without one it lists those of all
    // players. Leaving the owner out for a private table would show other players' data, which the
    // table check above prevents.
    if (!publicOnly) owner = call.accountId;
    auto st = storage_->ListRows(table, owner, after, limit, page);
    if (st != StorageStatus::Ok) return FromStatus(st, "rows");
    Reply r;
    Json rows = Json::array();
    for (auto& row : page.rows) rows.push_back(TypedStoredRow(row));
    r.body = Json{{"rows", std::move(rows)}};
    // The key is sent when more rows remain, and its absence tells the client to stop. It points
    // at the last row delivered, and the next page starts after it.
    if (page.more && !page.rows.empty()) r.body["LastEvaluatedKey"] = EncodePageKey(page.rows.back().inDate);
    return r;
}

Reply Service::TableMine(Call& call) { return ListTable(call, false); }
Reply Service::TablePublic(Call& call) { return ListTable(call, true); }

Reply Service::TableInsert(Call& call) {
    std::string table = Str(call.body, "table", 64, true);
    if (!config_.privateTables.count(table) && !config_.publicTables.count(table))
        return Fail(404, "NotFoundException", "table '" + table + "' not found");
    const Json& param = ParamObject(call.body, "param", false, config_.maxColumnsPerWrite);
    StoredRow row;
    row.ownerId = call.accountId;
    // The limit applies to the serialized text, the same form that is stored, and is checked
    // before a storage call is made.
    row.data = param.dump();
    if (row.data.size() > config_.maxRowBytes) Bad("row is too large");
    StorageStatus st = StorageStatus::Failed;
    // A row is addressed by its in-date, so a clash is solved by drawing a new one, up to three
    // times. The value that finally succeeded is sent back, because the client needs it for later
    // updates.
    for (int attempt = 0; attempt < 3; ++attempt) {
        row.inDate = NextInDate();
        st = storage_->InsertRow(table, row, config_.maxRowsPerOwner);
        if (st != StorageStatus::Conflict) break;
    }
    if (st == StorageStatus::NotFound) return Fail(401, "BadUnauthorizedException", "account is closed");
    if (st != StorageStatus::Ok) return FromStatus(st, "row");
    Reply r;
    r.body = Json{{"inDate", row.inDate}};
    return r;
}

Reply Service::TableUpdate(Call& call) {
    std::string table = Str(call.body, "table", 64, true);
    if (!config_.privateTables.count(table) && !config_.publicTables.count(table))
        return Fail(404, "NotFoundException", "table '" + table + "' not found");
    std::string inDate = Str(call.body, "inDate", 64, true);
    const Json& param = ParamObject(call.body, "param", true, config_.maxColumnsPerWrite);
    // The account id goes along with the in-date, so knowing a row's in-date is not enough to
    // address it for a write. The row limit is passed too, since the size after merging old and
    // new columns is known to the storage step alone.
    auto st = storage_->SetColumns(table, inDate, call.accountId, param.dump(), config_.maxRowBytes);
    if (st == StorageStatus::Rejected) Bad("row would be too large");
    if (st != StorageStatus::Ok) return FromStatus(st, "row");
    return Reply{};
}

// Adds numbers to columns on the server, so that two clients raising one counter do not overwrite
// each other's result as they would by reading and then writing. The values are checked before the
// row is read, and the addition itself runs inside UpdateRow.
Reply Service::TableCalculate(Call& call) {
    std::string table = Str(call.body, "table", 64, true);
    bool isPublic = config_.publicTables.count(table) > 0;
    if (!isPublic && !config_.privateTables.count(table))
        return Fail(404, "NotFoundException", "table '" + table + "' not found");
    std::string inDate = Str(call.body, "inDate", 64, true);
    const Json& add = ParamObject(call.body, "add", true, config_.maxColumnsPerWrite);
    for (auto c = add.begin(); c != add.end(); ++c)
        if (!c.value().is_number() || (c.value().is_number_float() && !std::isfinite(c.value().get<double>())))
            Bad("'add' values must be numbers");
    // Public rows are shared by every player: only the counters the game
    // keeps there, by the steps it takes, may be moved.
    if (isPublic) {
        for (auto c = add.begin(); c != add.end(); ++c) {
            auto allowed = config_.publicAdds.find(table + "." + c.key());
            const Json& v = c.value();
            // Each column needs an entry "table.column" in publicAdds that lists the exact steps.
            // If "stats.plays" allows {1}, adding 1 passes, while 2 and 1.0 are refused, the
            // latter because it is not a whole number. The unsigned test keeps a huge value from
            // wrapping into an allowed negative step.
            bool whole = v.is_number_integer() && (!v.is_number_unsigned() || v.get<uint64_t>() <= INT64_MAX);
            bool ok = allowed != config_.publicAdds.end() && whole && allowed->second.count(v.get<int64_t>()) > 0;
            if (!ok)
                return Fail(403, "ForbiddenException",
                            "adding " + c.value().dump() + " to '" + c.key() + "' of '" + table + "' is not allowed");
        }
    }
    std::string why;
    // Public rows (shared counters) may be added to by every player; private
    // rows only by their owner.
    std::optional<int64_t> owner;
    if (!isPublic) owner = call.accountId;
    // The callback edits the row text in place and returns true to store it. Returning false gives
    // up the whole update, including columns already added, because they were changed in the
    // parsed copy and not in `data`; the reason travels out through `why`.
    auto st = storage_->UpdateRow(table, inDate, owner, call.accountId, [&](std::string& data) {
        Json row = Json::parse(data, nullptr, false);
        if (!row.is_object()) row = Json::object();
        for (auto c = add.begin(); c != add.end(); ++c) {
            // A missing column is created as null by the [] access and then counts as 0, so a
            // counter need not exist beforehand. Text, objects and booleans are refused instead of
            // being replaced.
            Json& cur = row[c.key()];
            if (cur.is_null()) cur = 0;
            if (!cur.is_number()) {
                why = "column '" + c.key() + "' is not a number";
                return false;
            }
            if (!AddNumber(cur, c.value())) {
                why = "column '" + c.key() + "' would overflow";
                return false;
            }
        }
        if (!StoreRow(row, config_.maxRowBytes, data)) {
            why = "row would be too large";
            return false;
        }
        return true;
    });
    if (st == StorageStatus::Rejected) Bad(why);
    if (st != StorageStatus::Ok) return FromStatus(st, "row");
    return Reply{};
}

// [SECTION] charts, notices, events

Reply Service::ChartList(Call&) {
    Json rows = Json::array();
    // File ids are sent as text, like the fileId in ImportChart's reply. ChartGet accepts that
    // form because Int also reads numbers given as strings.
    for (auto& c : storage_->ListCharts())
        rows.push_back(ToTypedRow(Json{{"chartName", c.name},
                                       {"selectedChartFileId", std::to_string(c.fileId)},
                                       {"rowCount", c.rowCount}}));
    Reply r;
    r.body = Json{{"rows", std::move(rows)}};
    return r;
}

Reply Service::ChartGet(Call& call) {
    // The fallback 0 lies outside the allowed range 1 and up, so the next line can tell a missing
    // id from a wrong one.
    int64_t fileId = Int(call.body, "fileId", 0, 1, INT64_MAX);
    if (fileId == 0) Bad("'fileId' is required");
    auto text = storage_->ChartRows(fileId);
    if (!text) return Fail(404, "NotFoundException", "chart file not found");
    Json stored = Json::parse(*text, nullptr, false);
    Json rows = Json::array();
    // Stored text that does not parse to an array gives an empty list, not an error.
    if (stored.is_array())
        for (auto& row : stored) rows.push_back(ToTypedRow(row));
    Reply r;
    r.body = Json{{"rows", std::move(rows)}};
    return r;
}

// Shared by notices and events; `kind` selects the storage list and serves as the noun in error
// messages. Paging works as in ListTable, with the last in-date as the key.
Reply Service::ListPosts(Call& call, const std::string& kind) {
    int limit = static_cast<int>(Int(call.body, "limit", 10, 1, config_.maxPageLimit));
    std::string before = DecodePageKey(call.body, "offset");
    Page page;
    auto st = storage_->ListPosts(kind, before, limit, page);
    if (st != StorageStatus::Ok) return FromStatus(st, kind);
    Json rows = Json::array();
    for (auto& p : page.rows) rows.push_back(TypedStoredRow(p));
    Reply r;
    r.body = Json{{"rows", std::move(rows)}};
    if (page.more && !page.rows.empty()) r.body["LastEvaluatedKey"] = EncodePageKey(page.rows.back().inDate);
    return r;
}

Reply Service::NoticeList(Call& call) { return ListPosts(call, "notice"); }
Reply Service::EventList(Call& call) { return ListPosts(call, "event"); }

// [SECTION] rankings

namespace {
Json RankRow(const RankEntry& e) {
    Json row{{"score", e.score}, {"rank", e.rank}, {"gamerInDate", e.ownerInDate}};
    // The nickname is left out when the player has none, so clients must treat that column as
    // optional.
    if (!e.nickname.empty()) row["nickname"] = e.nickname;
    return ToTypedRow(row);
}
}  // namespace

// Rankings never change once created, so every process may keep them.
std::optional<Ranking> Service::LookupRanking(const std::string& uuid) {
    {
        std::lock_guard<std::mutex> lock(rankingMu_);
        auto it = rankingCache_.find(uuid);
        if (it != rankingCache_.end()) return it->second;
    }
    // The storage is asked without holding the lock; two threads may both ask and store the same
    // value, which does no harm. A missing ranking is not remembered, so one created later is
    // found without a restart.
    auto ranking = storage_->FindRanking(uuid);
    if (ranking) {
        std::lock_guard<std::mutex> lock(rankingMu_);
        rankingCache_[uuid] = *ranking;
    }
    return ranking;
}

// Writes the given columns to the player's row and records the score in one storage step, so the
// row and the ranking cannot disagree. The score is taken from the ranking's own column in
// `param`, not from a separate field.
Reply Service::RankUpdate(Call& call) {
    std::string uuid = Str(call.body, "uuid", 64, true);
    std::string table = Str(call.body, "table", 64, true);
    std::string inDate = Str(call.body, "inDate", 64, true);
    const Json& param = ParamObject(call.body, "param", true, config_.maxColumnsPerWrite);
    auto ranking = LookupRanking(uuid);
    if (!ranking) return Fail(404, "NotFoundException", "ranking not found");
    // A ranking is bound to one table. Without this check a client could post a score from a row
    // of some other table that happens to have the same column.
    if (ranking->table != table) Bad("ranking '" + uuid + "' is kept in table '" + ranking->table + "'");
    auto col = param.find(ranking->column);
    if (col == param.end()) Bad("'param' must hold the score column '" + ranking->column + "'");
    if (!col->is_number_integer()) Bad("score must be a whole number");
    int64_t score = col->get<int64_t>();
    std::string why;
    auto st = storage_->UpdateScore(*ranking, inDate, call.accountId, score, NextSequence(), [&](std::string& data) {
        // Returning false stops the whole update, so a row that would grow too large leaves the
        // score unchanged as well.
        if (MergeColumns(data, param, config_.maxRowBytes)) return true;
        why = "row would be too large";
        return false;
    });
    if (st == StorageStatus::Rejected) Bad(why);
    if (st != StorageStatus::Ok) return FromStatus(st, "row");
    return Reply{};
}

Reply Service::RankMy(Call& call) {
    std::string uuid = Str(call.body, "uuid", 64, true);
    // Separates an unknown ranking from one in which the player has no score yet. Both are 404,
    // but with different messages.
    if (!LookupRanking(uuid)) return Fail(404, "NotFoundException", "ranking not found");
    RankEntry e;
    int64_t total = 0;
    auto st = storage_->MyRank(uuid, call.accountId, e, total);
    if (st == StorageStatus::NotFound) return Fail(404, "NotFoundException", "no score in this ranking yet");
    if (st != StorageStatus::Ok) return FromStatus(st, "rank");
    Reply r;
    r.body = Json{{"rows", Json::array({RankRow(e)})}, {"totalCount", total}};
    return r;
}

Reply Service::RankList(Call& call) {
    std::string uuid = Str(call.body, "uuid", 64, true);
    int limit = static_cast<int>(Int(call.body, "limit", 10, 1, config_.maxPageLimit));
    // Here the offset is a count of entries to skip, unlike the paging keys of tables and posts.
    // It is capped at ten million.
    int64_t offset = Int(call.body, "offset", 0, 0, 10'000'000);
    if (!LookupRanking(uuid)) return Fail(404, "NotFoundException", "ranking not found");
    std::vector<RankEntry> entries;
    int64_t total = 0;
    auto st = storage_->RankPage(uuid, offset, limit, entries, total);
    if (st != StorageStatus::Ok) return FromStatus(st, "rank");
    Json rows = Json::array();
    for (auto& e : entries) rows.push_back(RankRow(e));
    Reply r;
    r.body = Json{{"rows", std::move(rows)}, {"totalCount", total}};
    return r;
}

// [SECTION] logs, push, version, support

Reply Service::GameLogInsert(Call& call) {
    std::string type = Str(call.body, "logType", 64, true);
    if (!IsPrintableAscii(type)) Bad("'logType' must be printable text without spaces");
    auto p = call.body.find("param");
    Json param = p == call.body.end() || p->is_null() ? Json::object() : *p;
    if (!param.is_object()) Bad("'param' must be an object");
    std::string data = param.dump();
    if (data.size() > config_.maxGameLogBytes) Bad("game log is too large");
    std::string who = std::to_string(call.accountId);
    double now = static_cast<double>(Now());
    // The limiter is asked after validation, so a malformed log does not use up the account's
    // allowance. It counts per account and not per address, so players behind one address do not
    // affect each other.
    if (!gameLogs_.Allow(who, now)) return TooMany("too many game logs; try again later", gameLogs_.RetryAfter(who, now));
    std::string inDate = NextInDate();
    auto st = storage_->InsertGameLog(call.accountId, type, data, inDate, config_.maxGameLogsPerOwner);
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    Reply r;
    r.body = Json{{"inDate", inDate}};
    return r;
}

Reply Service::PushRegister(Call& call) {
    std::string token = Str(call.body, "deviceToken", 4096, true);
    std::string platform = Str(call.body, "platform", 32, false);
    // Clients may leave the platform out, in which case the token is taken as an Android one.
    if (platform.empty()) platform = "android";
    if (!IsPrintableAscii(token) || !IsValidName(platform)) Bad("device token or platform is not valid");
    auto st = storage_->PutPushToken(call.accountId, token, platform, NextInDate());
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    return Reply{};
}

Reply Service::PushDelete(Call& call) {
    auto st = storage_->DeletePushToken(call.accountId);
    if (st != StorageStatus::Ok) return FromStatus(st, "push token");
    return Reply{};
}

Reply Service::VersionLatest(Call&) {
    Reply r;
    // No version set by the operators: every installed version is current.
    r.body = Json{{"version", "0.0.0"}, {"type", 1}};
    if (auto text = storage_->GetMeta("latest_version")) {
        Json v = Json::parse(*text, nullptr, false);
        // A stored value that is not an object is ignored and the default above stays in the
        // reply, so clients receive a version and type in either case.
        if (v.is_object()) r.body = v;
    }
    return r;
}

Reply Service::SupportAuthorize(Call& call) {
    auto a = storage_->FindAccount(call.accountId);
    if (!a || a->withdrawn) return Fail(404, "NotFoundException", "account not found");
    int64_t now = Now();
    // Names the player by in-date instead of the internal account id, and is valid for one hour.
    // It carries no sid, so Authenticate would refuse it even if the audience matched.
    Json claims{{"iss", config_.issuer}, {"aud", kSupportAudience}, {"sub", a->inDate}, {"iat", now}, {"exp", now + 3600}};
    Reply r;
    r.body = Json{{"authorize", crypto::SignTokenHs256(claims, tokenKey_)}};
    return r;
}

// [SECTION] admin

Reply Service::ImportChart(const std::string& name, const std::string& csv) {
    // Parses chart text and stores it as a JSON array of rows, with the cell values kept as text.
    // The first record names the columns. Problems with the text are thrown as ApiError, storage
    // failures come back as a Reply, so callers outside Handle have to deal with both.
    if (!IsValidName(name)) Bad("chart name may hold letters, digits and '_'");
    CsvResult parsed = ParseCsv(csv);
    if (!parsed.ok) Bad("chart text: " + parsed.error);
    if (parsed.records.empty()) Bad("chart text has no header line");
    const auto& header = parsed.records[0];
    for (size_t i = 0; i < header.size(); ++i) {
        // Names are trimmed before they are checked and compared, so "hp" and " hp" count as the
        // same column. A duplicate would otherwise silently overwrite the earlier cell, because a
        // row object holds one value per name.
        std::string col = platform::Trim(header[i]);
        if (!IsValidName(col)) Bad("chart column " + std::to_string(i + 1) + " has no usable name");
        for (size_t k = 0; k < i; ++k)
            if (platform::Trim(header[k]) == col) Bad("chart column '" + col + "' appears twice");
    }
    // The ordered type keeps the columns in the sequence of the header; the plain Json object
    // would sort them by name.
    platform::OrderedJson rows = platform::OrderedJson::array();
    for (size_t r = 1; r < parsed.records.size(); ++r) {
        const auto& rec = parsed.records[r];
        bool blank = std::all_of(rec.begin(), rec.end(), [](const std::string& s) { return s.empty(); });
        // Records with nothing but empty cells are skipped before the width check, so a blank line
        // at the end of the text is no error. They are also missing from rowCount.
        if (blank) continue;
        // The number in the message counts the header as record 1, so the first data record, with
        // index 1, is reported as record 2. A short or long record is refused instead of padded,
        // since its cells could belong to the wrong columns.
        if (rec.size() != header.size())
            Bad("chart record " + std::to_string(r + 1) + " has " + std::to_string(rec.size()) + " cells, the header " +
                std::to_string(header.size()));
        platform::OrderedJson row = platform::OrderedJson::object();
        for (size_t i = 0; i < header.size(); ++i) row[platform::Trim(header[i])] = rec[i];
        rows.push_back(std::move(row));
    }
    std::string text;
    try {
        // Serializing is the step that notices invalid UTF-8, because dump throws on it. It is
        // caught here so that the operator gets a 400 with the cause and not a general 500.
        text = rows.dump();
    } catch (const std::exception&) {
        Bad("chart text is not valid UTF-8");
    }
    int64_t fileId = 0;
    auto st = storage_->ImportChart(name, text, static_cast<int64_t>(rows.size()), NextInDate(), fileId);
    if (st != StorageStatus::Ok) return FromStatus(st, "chart");
    Reply r;
    r.body = Json{{"chartName", name}, {"fileId", std::to_string(fileId)}, {"rowCount", rows.size()}};
    return r;
}

Reply Service::AdminChartImport(Call& call) {
    return ImportChart(Str(call.body, "chartName", 64, true), Str(call.body, "csv", config_.maxAdminBodyBytes, true));
}

// Builds and stores a notice or an event; the kind decides which image and date fields exist.
// Handle calls it through the admin operations and SeedPosts calls it directly, so it must not
// rely on an account or a session.
Reply Service::AddPost(Call& call, const std::string& kind) {
    Json post = Json::object();
    post["title"] = Str(call.body, "title", 400, true);
    post["content"] = Str(call.body, "content", 20000, false);
    post["author"] = Str(call.body, "author", 100, false);
    post["linkButtonName"] = Str(call.body, "linkButtonName", 100, false);
    std::string link = Str(call.body, "linkUrl", 2000, false);
    if (!link.empty() && !platform::StartsWith(link, "https://") && !platform::StartsWith(link, "http://"))
        Bad("'linkUrl' must be an http or https address");
    post["linkUrl"] = link;
    post["isPublic"] = "y";  // every stored notice and event is listed
    std::vector<const char*> imageKeys = kind == "notice" ? std::vector<const char*>{"imageKey"}
                                                           : std::vector<const char*>{"contentImageKey", "popUpImageKey"};
    for (const char* k : imageKeys) {
        std::string v = Str(call.body, k, 500, false);
        // Image keys are paths below the image host, so a parent step or a full address is
        // refused. An empty key passes and means that there is no image.
        if (v.find("..") != std::string::npos || v.find("://") != std::string::npos)
            Bad(std::string("'") + k + "' must be a path on the image host");
        post[k] = v;
    }
    std::string inDate = NextInDate();
    std::vector<const char*> dates = kind == "notice" ? std::vector<const char*>{"postingDate"}
                                                       : std::vector<const char*>{"postingDate", "startDate", "endDate"};
    for (const char* k : dates) {
        std::string v = Str(call.body, k, 40, false);
        if (v.empty()) {
            // A date left out becomes the moment of posting. The same inDate value is used for
            // each such field and for the post itself, so they agree exactly.
            post[k] = inDate;
            continue;
        }
        auto norm = NormaliseDate(v);
        if (!norm) Bad(std::string("'") + k + "' must be a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ)");
        post[k] = *norm;
    }
    // Text comparison gives time order here because the dates run from year to fraction with fixed
    // widths. Equal dates pass. An event with a future startDate needs its own endDate, since a
    // missing one is set to the posting time and would lie before the start.
    if (kind == "event" && post["endDate"].get<std::string>() < post["startDate"].get<std::string>())
        Bad("'endDate' is before 'startDate'");
    post["uuid"] = NewUuid();
    auto st = storage_->AddPost(kind, inDate, post.dump());
    if (st != StorageStatus::Ok) return FromStatus(st, kind);
    Reply r;
    r.body = Json{{"inDate", inDate}, {"uuid", post["uuid"]}};
    return r;
}

Reply Service::RemovePost(Call& call, const std::string& kind) {
    std::string inDate = Str(call.body, "inDate", 64, true);
    auto st = storage_->RemovePost(kind, inDate);
    if (st != StorageStatus::Ok) return FromStatus(st, kind);
    return Reply{};
}

Reply Service::AdminNoticeAdd(Call& call) { return AddPost(call, "notice"); }
Reply Service::AdminNoticeRemove(Call& call) { return RemovePost(call, "notice"); }
Reply Service::AdminEventAdd(Call& call) { return AddPost(call, "event"); }
Reply Service::AdminEventRemove(Call& call) { return RemovePost(call, "event"); }

Reply Service::AdminVersionSet(Call& call) {
    std::string version = Str(call.body, "version", 32, true);
    auto parts = platform::Split(version, '.');
    // Between one and four groups of digits are allowed, so "1.2.3" passes. "1..3" fails because
    // the middle part is empty, and "1.2b" because of the letter.
    if (parts.size() > 4) Bad("'version' must be numbers separated by '.'");
    for (auto& p : parts)
        if (p.empty() || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Bad("'version' must be numbers separated by '.'");
    int64_t type = Int(call.body, "type", 1, 1, 2);
    // Stored under the same key and in the same shape that VersionLatest sends to clients
    // unchanged, so a new field here would show up in its reply.
    auto st = storage_->SetMeta("latest_version", Json{{"version", version}, {"type", type}}.dump());
    if (st != StorageStatus::Ok) return FromStatus(st, "version");
    return Reply{};
}

Reply Service::AdminRankingCreate(Call& call) {
    Ranking r;
    r.uuid = Str(call.body, "uuid", 64, false);
    // An operator may choose the uuid, which keeps it stable between installations, or leave it
    // out to get a random one. A given value is restricted to letters, digits and '-', not to the
    // exact UUID layout.
    if (r.uuid.empty()) r.uuid = NewUuid();
    bool uuidOk = std::all_of(r.uuid.begin(), r.uuid.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
    if (!uuidOk) Bad("'uuid' may hold letters, digits and '-'");
    r.table = Str(call.body, "table", 64, true);
    r.column = Str(call.body, "column", 64, true);
    // Scores belong to a player's own row, so shared public tables cannot carry a ranking.
    if (!config_.privateTables.count(r.table)) Bad("'table' must be a per-user table");
    if (!IsValidName(r.column) || IsReservedColumn(r.column)) Bad("'column' is not a usable column name");
    auto st = storage_->CreateRanking(r);
    if (st != StorageStatus::Ok) return FromStatus(st, "ranking");
    Reply reply;
    reply.body = Json{{"uuid", r.uuid}, {"table", r.table}, {"column", r.column}};
    return reply;
}

Reply Service::AdminRankingList(Call&) {
    Json rows = Json::array();
    for (auto& r : storage_->ListRankings()) rows.push_back(Json{{"uuid", r.uuid}, {"table", r.table}, {"column", r.column}});
    Reply reply;
    reply.body = Json{{"rows", std::move(rows)}};
    return reply;
}

// Finds the account that an admin call names by in-date. It throws instead of returning an empty
// result, so callers can use the account without a check, but they must run where ApiError is
// caught.
Account Service::AdminTarget(Call& call) {
    std::string inDate = Str(call.body, "inDate", 64, true);
    auto account = storage_->FindAccountByInDate(inDate);
    if (!account) throw ApiError{404, "NotFoundException", "no player with in-date " + inDate};
    return *account;
}

Reply Service::AdminAccountBan(Call& call) {
    Account a = AdminTarget(call);
    std::string reason = Str(call.body, "reason", 200, false);
    auto st = storage_->SetBanned(a.id, true, reason, NextInDate());
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    // Drops this process's cached session answers so that the ban is not delayed by them.
    // Unbanning has no such step.
    ForgetAccountSessions(a.id);
    Reply r;
    r.body = Json{{"inDate", a.inDate}, {"banned", true}};
    return r;
}

Reply Service::AdminAccountUnban(Call& call) {
    Account a = AdminTarget(call);
    auto st = storage_->SetBanned(a.id, false, "", NextInDate());
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    Reply r;
    r.body = Json{{"inDate", a.inDate}, {"banned", false}};
    return r;
}

Reply Service::AdminAccountEndSessions(Call& call) {
    Account a = AdminTarget(call);
    int64_t ended = 0;
    auto st = storage_->RevokeAllSessions(a.id, ended);
    // The cache is cleared only after the storage has ended the sessions; in the opposite order a
    // request in between could put an active answer back.
    if (st != StorageStatus::Ok) return FromStatus(st, "account");
    ForgetAccountSessions(a.id);
    Reply r;
    r.body = Json{{"inDate", a.inDate}, {"ended", ended}};
    return r;
}

// [SECTION] seeding

int Service::SeedCharts(const std::string& dir) {
    namespace fs = std::filesystem;
    // Imports the .csv files of a directory, each under its file name without the extension. The
    // error code overload makes a missing directory a plain 0 instead of an exception. One bad
    // file is logged and the others still go in.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    // Charts already stored are skipped by name, so starting again does not replace a newer import
    // made by an operator. As a result, changing a file on disk has no effect once its chart
    // exists.
    std::set<std::string> have;
    try {
        for (auto& c : storage_->ListCharts()) have.insert(c.name);
    } catch (const StorageUnavailable&) {
        platform::Log::Error("service: charts not seeded: storage unavailable");
        return 0;
    }
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".csv") files.push_back(e.path());
    // Directory order is unspecified, so sorting makes the order of imports the same on each
    // machine.
    std::sort(files.begin(), files.end());
    int added = 0;
    for (auto& f : files) {
        std::string name = f.stem().string();
        if (have.count(name)) continue;
        bool ok = false;
        std::string text = platform::ReadTextFile(f.string(), &ok);
        if (!ok) continue;
        Reply r;
        try {
            r = ImportChart(name, text);
        } catch (const ApiError& e) {
            r = Fail(e.status, e.code, e.message);
        }
        if (r.status == 200) {
            ++added;
            platform::Log::Info("service: chart " + name + " imported from " + f.filename().string());
        } else {
            platform::Log::Error("service: chart " + f.filename().string() + " refused: " +
                                 r.body.value("message", std::string()));
        }
    }
    return added;
}

// Adds notices and events from a JSON file with the lists "notices" and "events", and returns how
// many were stored. An unreadable file gives 0 without a log line.
int Service::SeedPosts(const std::string& file) {
    bool ok = false;
    std::string text = platform::ReadTextFile(file, &ok);
    if (!ok) return 0;
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        platform::Log::Error("service: " + file + " is not a JSON object; no notices seeded");
        return 0;
    }
    for (const char* kind : {"notice", "event"}) {
        Page page;
        // A single existing notice or event stops the seeding of both kinds, which keeps a restart
        // from adding the posts twice. A storage failure stops it too, because emptiness cannot be
        // confirmed then.
        if (storage_->ListPosts(kind, "", 1, page) != StorageStatus::Ok || !page.rows.empty()) return 0;
    }
    // All or nothing: every body is checked before the first is stored.
    struct Item {
        std::string kind;
        Json body;
    };
    std::vector<Item> items;
    for (const auto& [key, kind] : {std::pair<const char*, const char*>{"notices", "notice"}, {"events", "event"}}) {
        auto it = doc.find(key);
        if (it == doc.end()) continue;
        if (!it->is_array()) {
            platform::Log::Error(std::string("service: ") + file + ": '" + key + "' is not a list; no notices seeded");
            return 0;
        }
        for (const Json& b : *it) {
            if (!b.is_object() || !b.contains("title")) {
                platform::Log::Error("service: " + file + ": every notice and event needs a title; none seeded");
                return 0;
            }
            items.push_back({kind, b});
        }
    }
    int added = 0;
    CallContext ctx;
    for (const Item& item : items) {
        // AddPost expects a Call, so one is built with an empty context and account 0. A post that
        // AddPost refuses is logged and not counted, and the loop goes on with the next.
        Call call{item.body, ctx};
        Reply r;
        try {
            r = AddPost(call, item.kind);
        } catch (const ApiError& e) {
            r = Fail(e.status, e.code, e.message);
        }
        if (r.status == 200) ++added;
        else platform::Log::Error("service: a shipped " + item.kind + " was refused: " + r.body.dump());
    }
    if (added) platform::Log::Info("service: " + std::to_string(added) + " notices and events added from " + file);
    return added;
}

int Service::SeedRankings(const std::vector<SeedRanking>& rankings) {
    int added = 0;
    for (auto& s : rankings) {
        try {
            // Existing rankings are left as they are, which makes the call repeatable. An entry
            // without a uuid is passed over, since a generated one would create another ranking at
            // each start.
            if (s.uuid.empty() || storage_->FindRanking(s.uuid)) continue;
        } catch (const StorageUnavailable&) {
            platform::Log::Error("service: rankings not seeded: storage unavailable");
            return added;
        }
        // The table and column are checked here because CreateRanking is called directly, without
        // the checks of AdminRankingCreate. A bad entry is skipped and the rest are still tried,
        // whereas a storage outage ends the loop with the count so far.
        if (!config_.privateTables.count(s.table) || !IsValidName(s.column)) {
            platform::Log::Error("service: ranking " + s.uuid + " names an unknown table or column");
            continue;
        }
        if (storage_->CreateRanking(Ranking{s.uuid, s.table, s.column}) == StorageStatus::Ok) ++added;
    }
    return added;
}

}  // namespace server
