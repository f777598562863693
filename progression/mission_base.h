#pragma once
// The live missions: one object per unfinished mission of the player's
// current group. Each listens to the run and the player data from its
// creation until Destroy(), and calls onCompleted once when its goal is met.
//
//   MissionRunOnce       goal metres within one run (a continue keeps counting)
//   MissionRunAcc        goal metres in all runs, the total kept in the
//                        "mission" table's "M{mid}" column
//   MissionFish          goal fish caught within one run
//   MissionBuyCat        goal cats owned
//   MissionRescueCat     goal cats rescued (skill boxes opened) in all runs
//                        since it went live, the total kept in "M{mid}"
//   MissionSkillUpgrade  goal levels summed over the four skills
#include <functional>
#include <memory>

#include "platform/core/event.h"
#include "progression/mission_data.h"

namespace Mewlark {

class IMissionBase : public std::enable_shared_from_this<IMissionBase> {
public:
    explicit IMissionBase(GlobalData::MissionData d) : data(std::move(d)) {}
    virtual ~IMissionBase() = default;
    IMissionBase(const IMissionBase&) = delete;
    IMissionBase& operator=(const IMissionBase&) = delete;

    GlobalData::MissionData data;
    std::function<void(IMissionBase*)> onCompleted;

    virtual void Start() {}
    virtual std::string MissionDescription() const { return data.des; }
    virtual std::string RewardText() const { return data.rewardDes; }
    virtual std::string CompletedText() const { return data.completedMsg; }
    // Stops listening.
    virtual void Destroy() { subs_.clear(); }

    bool IsCompleted() const { return completed_; }

    // The object of the mission's type.
    static std::shared_ptr<IMissionBase> Create(const GlobalData::MissionData& d);

protected:
    // Reports the completion once; later calls do nothing.
    void Complete();
    template <typename E, typename F>
    void Listen(E& ev, F fn) {
        subs_.push_back(std::make_unique<platform::EventSubscription>(ev, typename E::Listener(std::move(fn))));
    }

private:
    bool completed_ = false;
    std::vector<std::unique_ptr<platform::EventSubscription>> subs_;
};

class MissionRunOnce : public IMissionBase {
public:
    using IMissionBase::IMissionBase;
    void Start() override;
    bool init = false;
    float start = 0;
};

class MissionRunAcc : public IMissionBase {
public:
    using IMissionBase::IMissionBase;
    void Start() override;
    float accDistance = 0;
};

class MissionFish : public IMissionBase {
public:
    using IMissionBase::IMissionBase;
    void Start() override;
    bool init = false;
    int start = 0;
};

class MissionBuyCat : public IMissionBase {
public:
    using IMissionBase::IMissionBase;
    void Start() override;
    static int MyCharacterCount();

private:
    void Check();
};

class MissionRescueCat : public IMissionBase {
public:
    using IMissionBase::IMissionBase;
    void Start() override;
    int accRescue = 0;

private:
    int lastCount_ = 0;
};

class MissionSkillUpgrade : public IMissionBase {
public:
    using IMissionBase::IMissionBase;
    void Start() override;
    static int GetSumUpgradeCount();

private:
    void Check();
};

}  // namespace Mewlark
