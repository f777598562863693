/*
 * Test double that sits between the player data code and a real backend. The calls that return a
 * Result go through Run, which counts the call under its name and then picks one of three answers:
 * the injected failure, the scripted result or the real call. The plain state queries and the
 * queue controls go straight to the inner backend and leave no trace here. Tests set failures and
 * overrides first, let the code run, then read the counts and the recorded writes; one mutex
 * covers all of this state, since queued calls may arrive while the test looks.
 */
#pragma once
// A backend decorator for tests: forwards every call to a real backend (the
// embedded service), counts the calls by name, records the parameter sets of
// updates and game logs, and can make named calls fail or answer a scripted
// result. Queued calls go through the decorator too.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace testsupport {

class FaultBackend : public platform::Backend {
public:
    using Result = platform::BackendResult;
    using Param = platform::BackendParam;

    // Takes ownership of the wrapped backend. It must not be null, because the forwarding methods
    // dereference it without a check.
    explicit FaultBackend(std::unique_ptr<platform::Backend> inner) : inner_(std::move(inner)) {}

    // Named calls ("GetMyRows", "Insert", ...) answer "not delivered" while failing.
    void Fail(const std::string& op, bool on = true) {
        std::lock_guard<std::mutex> l(mu_);
        // The names form a set, so failing a call twice is still undone by one Fail(op, false). A
        // name has to match the text given to Run exactly; a misspelt one is stored but stops no
        // call.
        if (on) failing_.insert(op); else failing_.erase(op);
    }
    // A call answered by the function instead of the service.
    void Override(const std::string& op, std::function<Result()> fn) {
        std::lock_guard<std::mutex> l(mu_);
        // A second override for the same name replaces the first. An empty function brings the
        // forwarding back, because Run uses an override only if it holds something to call.
        overrides_[op] = std::move(fn);
    }
    int Count(const std::string& op) {
        std::lock_guard<std::mutex> l(mu_);
        // The lookup adds a zero entry for a name that was not called yet, so such a name reads as
        // 0. Failed and overridden calls count too.
        return counts_[op];
    }
    // One Update as it was asked for: the target row and the values taken from the parameters at
    // the time of the call.
    struct Write {
        std::string table, inDate;
        platform::OrderedJson param;
    };
    std::vector<Write> Updates() {
        std::lock_guard<std::mutex> l(mu_);
        // Returned as a copy made under the lock, so the test can walk through it while queued
        // updates still add to the original.
        return updates_;
    }
    std::vector<std::pair<std::string, platform::OrderedJson>> GameLogs() {
        std::lock_guard<std::mutex> l(mu_);
        return logs_;
    }
    // Calls made on this reference bypass Run: they are not counted, recorded or failed, which
    // lets a test reach the service while the same call is failing for the code under test.
    platform::Backend& inner() { return *inner_; }

    Result Initialize() override { return Run("Initialize", [&] { return inner_->Initialize(); }); }
    // The state queries skip Run, so Fail and Override have no effect on them and their count
    // stays 0.
    bool IsInitialized() const override { return inner_->IsInitialized(); }
    std::string GetUserInDate() const override { return inner_->GetUserInDate(); }
    bool HasUser() const override { return inner_->HasUser(); }
    std::string GetNickname() const override { return inner_->GetNickname(); }
    std::string GetSubscriptionType() const override { return inner_->GetSubscriptionType(); }
    bool IsGuest() const override { return inner_->IsGuest(); }

    Result LoginWithStoredToken() override { return Run("LoginWithStoredToken", [&] { return inner_->LoginWithStoredToken(); }); }
    Result GuestLogin(const std::string& r) override { return Run("GuestLogin", [&] { return inner_->GuestLogin(r); }); }
    void DeleteGuestInfo() override { inner_->DeleteGuestInfo(); }
    Result Logout() override { return Run("Logout", [&] { return inner_->Logout(); }); }
    Result SignOut(const std::string& r) override { return Run("SignOut", [&] { return inner_->SignOut(r); }); }
    Result GetUserInfo() override { return Run("GetUserInfo", [&] { return inner_->GetUserInfo(); }); }
    Result CheckNicknameDuplication(const std::string& n) override {
        return Run("CheckNicknameDuplication", [&] { return inner_->CheckNicknameDuplication(n); });
    }
    Result CreateNickname(const std::string& n) override { return Run("CreateNickname", [&] { return inner_->CreateNickname(n); }); }
    Result UpdateNickname(const std::string& n) override { return Run("UpdateNickname", [&] { return inner_->UpdateNickname(n); }); }
    Result CheckUserInBackend(const std::string& t, platform::FederationType f) override {
        return Run("CheckUserInBackend", [&] { return inner_->CheckUserInBackend(t, f); });
    }
    Result AuthorizeFederation(const std::string& t, platform::FederationType f) override {
        return Run("AuthorizeFederation", [&] { return inner_->AuthorizeFederation(t, f); });
    }
    Result ChangeCustomToFederation(const std::string& t, platform::FederationType f) override {
        return Run("ChangeCustomToFederation", [&] { return inner_->ChangeCustomToFederation(t, f); });
    }
    Result GetMyRows(const std::string& t, int limit, const std::string& off) override {
        return Run("GetMyRows", [&] { return inner_->GetMyRows(t, limit, off); });
    }
    Result GetPublicRows(const std::string& t, int limit, const std::string& off) override {
        return Run("GetPublicRows", [&] { return inner_->GetPublicRows(t, limit, off); });
    }
    // Both overloads run under the name "Insert", so they share one count, and failing or
    // overriding that name hits both.
    Result Insert(const std::string& t) override { return Run("Insert", [&] { return inner_->Insert(t); }); }
    Result Insert(const std::string& t, const Param& p) override { return Run("Insert", [&] { return inner_->Insert(t, p); }); }
    Result Update(const std::string& t, const std::string& in, const Param& p) override {
        {
            // The inner scope must end before Run, which locks the same non-recursive mutex and
            // would otherwise deadlock. The write is recorded before its outcome is known, so
            // Updates() also lists updates that were made to fail.
            std::lock_guard<std::mutex> l(mu_);
            updates_.push_back(Write{t, in, p.Values()});
        }
        return Run("Update", [&] { return inner_->Update(t, in, p); });
    }
    Result UpdateWithCalculation(const std::string& t, const std::string& in, const Param& a) override {
        // Counted under its own name and not added to updates_, so Updates() shows plain updates
        // only.
        return Run("UpdateWithCalculation", [&] { return inner_->UpdateWithCalculation(t, in, a); });
    }
    Result GetChartList() override { return Run("GetChartList", [&] { return inner_->GetChartList(); }); }
    Result GetChartContents(const std::string& id) override {
        return Run("GetChartContents", [&] { return inner_->GetChartContents(id); });
    }
    Result GetNoticeList(int limit, const std::string& off) override {
        return Run("GetNoticeList", [&] { return inner_->GetNoticeList(limit, off); });
    }
    Result GetEventList(int limit, const std::string& off) override {
        return Run("GetEventList", [&] { return inner_->GetEventList(limit, off); });
    }
    Result UpdateUserScore(const std::string& u, const std::string& t, const std::string& in, const Param& p) override {
        return Run("UpdateUserScore", [&] { return inner_->UpdateUserScore(u, t, in, p); });
    }
    Result GetMyRank(const std::string& u) override { return Run("GetMyRank", [&] { return inner_->GetMyRank(u); }); }
    Result GetRankList(const std::string& u, int limit, int off) override {
        return Run("GetRankList", [&] { return inner_->GetRankList(u, limit, off); });
    }
    Result InsertGameLog(const std::string& type, const Param& p) override {
        {
            // Same pattern as Update: record under the lock, release it, then run. A log whose
            // sending fails is still listed.
            std::lock_guard<std::mutex> l(mu_);
            logs_.emplace_back(type, p.Values());
        }
        return Run("InsertGameLog", [&] { return inner_->InsertGameLog(type, p); });
    }
    Result PutDeviceToken(const std::string& t) override { return Run("PutDeviceToken", [&] { return inner_->PutDeviceToken(t); }); }
    Result DeleteDeviceToken() override { return Run("DeleteDeviceToken", [&] { return inner_->DeleteDeviceToken(); }); }
    Result GetLatestVersion() override { return Run("GetLatestVersion", [&] { return inner_->GetLatestVersion(); }); }
    Result GetQuestionAuthorize() override {
        return Run("GetQuestionAuthorize", [&] { return inner_->GetQuestionAuthorize(); });
    }

    void Enqueue(Call call, Completion completion) override {
        // The queue hands the wrapped call its own backend, which is ignored in favour of this
        // decorator. Counting and failing therefore happen when the call runs, not when it is
        // queued, so a Fail set in between still applies. The lambda keeps a bare pointer to the
        // decorator, which has to live until the queue is done.
        inner_->Enqueue([this, call = std::move(call)](platform::Backend&) { return call(*this); }, std::move(completion));
    }
    void WaitForQueue() override { inner_->WaitForQueue(); }
    bool WaitForQueueFor(double seconds) override { return inner_->WaitForQueueFor(seconds); }
    size_t AbandonQueue() override { return inner_->AbandonQueue(); }

private:
    // Decides the answer of one named call. The count goes up first, whatever follows; a failure
    // wins over an override, and an override wins over the real call.
    template <typename F>
    Result Run(const std::string& op, F&& f) {
        std::function<Result()> over;
        {
            std::lock_guard<std::mutex> l(mu_);
            ++counts_[op];
            if (failing_.count(op)) return Result::NotDelivered("injected failure of " + op);
            auto it = overrides_.find(op);
            // Copied out so that it can be called after the lock is released. An override may then
            // use Count or make further backend calls without locking the mutex twice, and
            // replacing it meanwhile does not disturb the running one.
            if (it != overrides_.end()) over = it->second;
        }
        if (over) return over();
        return f();
    }

    std::unique_ptr<platform::Backend> inner_;
    // Guards the five containers below. It is not held while the inner backend or an override
    // runs.
    std::mutex mu_;
    std::set<std::string> failing_;
    std::map<std::string, std::function<Result()>> overrides_;
    std::map<std::string, int> counts_;
    std::vector<Write> updates_;
    std::vector<std::pair<std::string, platform::OrderedJson>> logs_;
};

}  // namespace testsupport
