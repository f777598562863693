/*
 * Fills the mission dialog for one group at a time and runs the reward claims behind its rows.
 * Open picks a starting group and hands it to UpdateMissionItem, which rebuilds the rows, sets the
 * entry button and starts the picture download; a tab change or an event entry runs it again. A
 * reward click goes from the row into the static claim queue, and an accepted answer leads to
 * MissionManager::RewardRecv and a redraw of the row. The queue and picture cache do not belong to
 * one popup, so late answers reach rows and popups through weak references.
 */
#include "progression/mission_popup.h"

#include <algorithm>
#include <memory>

#include "community/badge_manager.h"
#include "community/ui_badge.h"
#include "lobby/ask_popup.h"
#include "online/backend_server_behaviour.h"
#include "online/picture_fetch.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/backend_user_tables.h"
#include "playerdata/player_data.h"
#include "progression/mission_manager.h"

namespace Mewlark {
using GlobalData::MissionData;
using platform::GameObject;

namespace {
bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
}  // namespace

// Reuses the object's GrayscaleEffect or adds one, so repeated calls do not stack effects. A fade
// starts from the current factor: greying out a control caught at 0.4 runs from 0.4 to 1 with no
// jump.
void GreyOut(GameObject* go, bool grey, float seconds) {
    if (!go) return;
    auto* g = go->GetComponent<platform::ui::GrayscaleEffect>();
    if (!g) g = go->AddComponent<platform::ui::GrayscaleEffect>();
    // The fade below carries the effect as its target key. Stopping the earlier one first keeps
    // two fades from writing opposite values to the same factor.
    platform::Tween::Kill(static_cast<const void*>(g));
    float to = grey ? 1.f : 0.f;
    if (seconds <= 0 || g->effectFactor == to) {
        g->SetGrayscale(to);
        return;
    }
    // The object can be destroyed in mid-fade, so the tween looks the effect up at each step.
    platform::Weak<platform::ui::GrayscaleEffect> w(g);
    platform::Tween::Value<float>(g->effectFactor, to, seconds,
                                  [w](float v) {
                                      if (auto* e = w.get()) e->SetGrayscale(v);
                                  })
        .SetUpdate(true)
        .SetTargetKey(g);
}

// ---- claims ----

void MissionRewardClaims::HookReset() {
    // Claim and IsPending both call this, and the flag keeps it to one subscription. Without the
    // reset hook, an answer that never came would leave inFlight_ set and block later claims.
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    platform::Engine::Get().onReset.Subscribe([] {
        queue_.clear();
        inFlight_ = false;
    });
}

// True from Claim until the answer arrives, because the entry being sent stays at the front of the
// queue until then.
bool MissionRewardClaims::IsPending(int mid) {
    HookReset();
    return std::any_of(queue_.begin(), queue_.end(), [mid](const Pending& p) { return p.mid == mid; });
}

// Does not look for a mid that is already queued: two entries would mean two done calls.
// OnClickReward therefore asks IsPending first.
void MissionRewardClaims::Claim(int mid, Done done) {
    HookReset();
    queue_.push_back({mid, std::move(done)});
    StartNext();
}

void MissionRewardClaims::StartNext() {
    if (inFlight_ || queue_.empty()) return;
    inFlight_ = true;
    // The list is read at sending time, not when the claim was made. With 3 stored and claims for
    // 5 and 7, the first sends 3, 5 and the second 3, 5, 7; if the first fails, the second sends
    // 3, 7.
    std::vector<int> claimed = PlayerData::MissionRewardRecv();
    const int mid = queue_.front().mid;
    if (!Contains(claimed, mid)) claimed.push_back(mid);
    platform::BackendParam p;
    p.Set("MissionRewardRecv", platform::Json(claimed));
    Quillon::BackendUserTables::SetDataEnqueue(
        Quillon::BackendUserTables::TABLE_NAME_USERDATA, p, [claimed](const platform::BackendResult& r) {
            if (queue_.empty()) {  // the engine was reset meanwhile
                inFlight_ = false;
                return;
            }
            // The entry leaves the queue and the flag is cleared before done runs, so IsPending is
            // already false when the row redraws. A Claim made inside done can start at once; the
            // StartNext at the end then finds inFlight_ set and returns.
            Pending done = std::move(queue_.front());
            queue_.pop_front();
            inFlight_ = false;
            bool ok = r.IsSuccess();
            // The local list changes before done is called, so the row's UpdateUI finds the
            // mission among the received ones. After a failure the list stays as it was and the
            // queue still moves on.
            if (ok) PlayerData::SetMissionRewardRecv(claimed);
            else platform::Log::Warning("mission reward claim " + std::to_string(done.mid) + " was not stored\n" +
                                        r.ToString());
            if (done.done) done.done(ok);
            StartNext();
        });
}

// ---- rows ----

void MissionPopupItem::RemapReferences(const platform::Remapper& m) {
    m.Remap(missionDescription);
    m.Remap(missionProgress);
    m.Remap(rewardCount);
    m.Remap(rewardButton);
    m.Remap(rewardIcon);
    m.Remap(completedIcon);
    m.Remap(background);
}

void MissionPopupItem::Init(const MissionData& d) {
    data = d;
    UpdateUI();
}

// Used by UpdateUI and, ahead of the service's answer, by OnClickReward. With no
// completeBackground the old sprite stays and just the tint changes.
void MissionPopupItem::ShowClaimed() {
    if (completedIcon) completedIcon->SetActive(true);
    if (rewardButton) rewardButton->gameObject()->SetActive(false);
    if (background) {
        if (completeBackground) background->SetSprite(completeBackground);
        background->color = completeColor;
    }
}

// Chooses between three looks: claimed, ready to collect, and unfinished. The last two share the
// normal background and differ in whether the button is greyed and clickable.
void MissionPopupItem::UpdateUI() {
    if (missionDescription) missionDescription->SetText(data.des);
    if (missionProgress) missionProgress->SetText("(" + MissionManager::GetMyProgressString(data) + ")");
    if (rewardCount) rewardCount->SetText(platform::FormatN0(data.rewardCount));
    int kind = static_cast<int>(data.rewardID);
    // The reward kind is the index into both lists, and each list is checked against its own
    // length. Kind 2 with three sprites but two colours changes the icon and leaves its tint
    // alone.
    if (rewardIcon && kind >= 0 && kind < static_cast<int>(rewardSprites.size()) && rewardSprites[kind])
        rewardIcon->SetSprite(rewardSprites[static_cast<size_t>(kind)]);
    if (rewardIcon && kind >= 0 && kind < static_cast<int>(rewardColors.size()))
        rewardIcon->color = rewardColors[static_cast<size_t>(kind)];
    // A claim still waiting for its answer counts as claimed, so a popup rebuilt in the meantime
    // does not offer the reward again.
    if (Contains(PlayerData::MissionRewardRecv(), data.mid) || MissionRewardClaims::IsPending(data.mid)) {
        ShowClaimed();
        return;
    }
    bool done = Contains(PlayerData::MissionCompleted(), data.mid);
    if (completedIcon) completedIcon->SetActive(false);
    if (rewardButton) {
        rewardButton->gameObject()->SetActive(true);
        GreyOut(rewardButton->gameObject(), !done);
        rewardButton->interactable = done;
    }
    if (background) {
        if (normalBackground) background->SetSprite(normalBackground);
        background->color = normalColor;
    }
}

// Checks the player data again at the click, as the row may have been drawn before it last
// changed.
void MissionPopupItem::OnClickReward() {
    if (!Contains(PlayerData::MissionCompleted(), data.mid)) return;
    if (Contains(PlayerData::MissionRewardRecv(), data.mid) || MissionRewardClaims::IsPending(data.mid)) return;
    platform::Vector2 from{};
    if (rewardButton) {
        platform::Vector3 p = rewardButton->transform()->position();
        from = {p.x, p.y};
    }
    // Hides the button before the answer arrives, so the player cannot press it twice.
    ShowClaimed();
    platform::Weak<MissionPopupItem> self(this);
    // The callback owns a copy of the mission data: the reward must be paid even if the popup
    // closes and the row is gone by then. Just the redraw depends on the row.
    MissionData d = data;
    MissionRewardClaims::Claim(d.mid, [self, d, from](bool accepted) {
        if (!accepted) return;  // the row keeps its claimed look until the popup is rebuilt
        if (MissionManager* m = MissionManager::Instance()) m->RewardRecv(from, d);
        if (MissionPopupItem* item = self.get()) item->UpdateUI();
    });
}

// ---- tabs ----

void MissionDifficultyButton::RemapReferences(const platform::Remapper& m) {
    m.Remap(button);
    m.Remap(lockIcon);
    m.Remap(badge);
    m.Remap(focus);
}

void MissionDifficultyButton::Lock(bool lock) {
    if (button) {
        button->interactable = !lock;
        GreyOut(button->gameObject(), lock);
    }
    if (lockIcon) lockIcon->SetActive(lock);
}

// Ties the tab's badge to the group and its missions. A group with gid 2 and missions 5 and 6 adds
// "GID2", "5" and "6", the same keys GetOpeningMissionGroupIDX asks about. An absent mission list
// counts as empty.
void MissionDifficultyButton::SetIDX(int idx) {
    MissionManager* m = MissionManager::Instance();
    if (!m || !badge) return;
    auto g = m->GetMissionGroupData(idx);
    if (!g) return;
    badge->AddTargetID("GID" + std::to_string(g->gid));
    for (int mid : g->mids.value_or(std::vector<int>{})) badge->AddTargetID(std::to_string(mid));
    badge->Refresh();
}

void MissionDifficultyButton::SetFocus(bool f) {
    if (focus) focus->SetActive(f);
}

// ---- the popup ----

void MissionPopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(itemTemplate);
    m.Remap(scrollRect);
    m.Remap(indicator);
    for (auto*& b : missionDifficultyButtons) m.Remap(b);
    m.Remap(downloadTexture);
    m.Remap(joinEvent);
    m.Remap(joinEventComplete);
    m.Remap(prizePlaceholder);
}

void MissionPopup::Open() {
    PopupBase::Open();
    if (indicator) indicator->SetActive(false);
    if (itemTemplate) itemTemplate->gameObject()->SetActive(false);
    MissionManager* m = MissionManager::Instance();
    const int groups = m ? static_cast<int>(m->MissionGroupIDs().size()) : 0;
    UpdateMissionItem(GetOpeningMissionGroupIDX());
    const int reached = PlayerData::MissionGroupIDX();
    for (size_t i = 0; i < missionDifficultyButtons.size(); ++i) {
        MissionDifficultyButton* b = missionDifficultyButtons[i];
        if (!b) continue;
        int idx = static_cast<int>(i);
        b->gameObject()->SetActive(idx < groups);
        if (idx >= groups) continue;
        // Tabs up to the group reached are open: with reached at 1 and three groups, tabs 0 and 1
        // can be used and tab 2 is locked.
        b->Lock(reached < idx);
        b->SetIDX(idx);
    }
}

// Returns a position in the clearing order, not a gid. The first group with an enabled badge, its
// own or one of its missions', wins; otherwise it is the player's current group. An id without
// chart data is skipped but still counts: if ids 10, 11 and 12 are in play, 10 is unknown and 11
// has a badge, the result is 1.
int MissionPopup::GetOpeningMissionGroupIDX() {
    MissionManager* m = MissionManager::Instance();
    if (!m) return PlayerData::MissionGroupIDX();
    std::vector<int> ids = m->MissionGroupIDs();
    for (size_t i = 0; i < ids.size(); ++i) {
        auto g = m->GetMissionGroup(ids[i]);
        if (!g) continue;
        if (BadgeManager::IsBadgeEnable(BadgeType::MISSION, "GID" + std::to_string(g->gid))) return static_cast<int>(i);
        for (int mid : g->mids.value_or(std::vector<int>{}))
            if (BadgeManager::IsBadgeEnable(BadgeType::MISSION, std::to_string(mid))) return static_cast<int>(i);
    }
    return PlayerData::MissionGroupIDX();
}

void MissionPopup::SetFocus(int idx) {
    for (size_t i = 0; i < missionDifficultyButtons.size(); ++i)
        if (missionDifficultyButtons[i]) missionDifficultyButtons[i]->SetFocus(static_cast<int>(i) == idx);
}

std::vector<MissionPopupItem*> MissionPopup::Rows() const {
    std::vector<MissionPopupItem*> out;
    if (!scrollRect || !scrollRect->content) return out;
    for (platform::Transform* c : scrollRect->content->transform()->children()) {
        GameObject* go = c->gameObject();
        if (itemTemplate && go == itemTemplate->gameObject()) continue;
        // Leaves out rows that UpdateMissionItem has switched off for destruction but that may
        // still be children of the content.
        if (!go->activeSelf()) continue;
        if (auto* r = go->GetComponent<MissionPopupItem>()) out.push_back(r);
    }
    return out;
}

// Redraws the dialog for the group at this position. If there is no such group the rows are still
// cleared, the entry button is disabled and the empty picture URL ends the download at once.
void MissionPopup::UpdateMissionItem(int idx) {
    SetFocus(idx);
    if (scrollRect && scrollRect->content) {
        for (platform::Transform* c : scrollRect->content->transform()->children()) {
            GameObject* go = c->gameObject();
            if (itemTemplate && go == itemTemplate->gameObject()) continue;
            // Switched off first, so that Rows() skips the old row even if its destruction takes
            // effect later.
            go->SetActive(false);
            platform::Destroy(go);
        }
    }
    currentIDX = idx;
    MissionManager* m = MissionManager::Instance();
    auto group = m ? m->GetMissionGroupData(idx) : std::nullopt;
    // An empty group stands in for a missing one, so the code that reads the gid or URL later
    // needs no check.
    missionGroupData = group.value_or(GlobalData::MissionGroupData{});
    if (group && itemTemplate && scrollRect && scrollRect->content) {
        for (const MissionData& d : m->GetMissionDatas(*group)) {
            GameObject* row = platform::Instantiate(itemTemplate->gameObject(), scrollRect->content->transform());
            // Open switched the template off, so its copy has to be switched on.
            row->SetActive(true);
            if (auto* item = row->GetComponent<MissionPopupItem>()) item->Init(d);
        }
    }
    if (joinEvent && joinEventComplete) {
        // A group already entered shows the completed mark in place of the button. Otherwise the
        // button works once the whole group is complete; m is not null here whenever group holds a
        // value.
        if (group && Quillon::BackendServerBehaviour::IsJoinEvents(group->gid)) {
            joinEventComplete->SetActive(true);
            joinEvent->gameObject()->SetActive(false);
        } else {
            joinEventComplete->SetActive(false);
            joinEvent->gameObject()->SetActive(true);
            bool whole = group && m->CheckMissionGroupComplete(*group);
            joinEvent->interactable = whole;
            GreyOut(joinEvent->gameObject(), !whole);
        }
    }
    // Stops the previous group's routine, or its picture could arrive late and replace the one for
    // the new tab.
    if (download_) StopRoutine(download_);
    download_ = StartRoutine(Download(missionGroupData.rewardTextureURL));
}

void MissionPopup::OnClickDifficulty(int idx) {
    if (idx != currentIDX) UpdateMissionItem(idx);
}

void MissionPopup::OnClickEventJoin() {
    platform::Log::Info("OnClickEventJoin");
    // Disabled while the page is open, so a second press cannot open another; a missing hook or a
    // message without "success" enables it again.
    if (joinEvent) joinEvent->interactable = false;
    if (!showJoinEvent) {
        platform::Log::Warning("mission popup: no web view to open the event page in");
        if (joinEvent) joinEvent->interactable = true;
        return;
    }
    platform::Weak<MissionPopup> self(this);
    hideWebView_ = showJoinEvent(missionGroupData.gid, [self](const std::string& message) {
        if (MissionPopup* p = self.get()) p->OnWebViewCallback(message);
    });
}

// Looks for "success" anywhere in the message. Other messages keep hideWebView_, so a later
// success can still close the page.
void MissionPopup::OnWebViewCallback(const std::string& message) {
    platform::Log::Info("mission event page: " + message);
    if (message.find("success") == std::string::npos) {
        if (joinEvent) joinEvent->interactable = true;
        return;
    }
    // Taken out of the member before the call, so a message that arrives while the page is hiding
    // cannot hide it twice.
    if (auto hide = std::move(hideWebView_)) {
        hideWebView_ = nullptr;
        hide();
    }
    // The gid is fixed now because the player may change tabs before the answer. The badge of the
    // group entered is marked read, while the redraw is for the tab open at that time.
    const int gid = missionGroupData.gid;
    platform::Weak<MissionPopup> self(this);
    Quillon::BackendServerBehaviour::JoinedEvents(gid, [self, gid](const platform::BackendResult&) {
        if (MissionPopup* p = self.get()) p->UpdateMissionItem(p->currentIDX);
        BadgeManager::ReadBadge(BadgeType::MISSION, "GID" + std::to_string(gid));
        AskPopup::ShowMessage("응모가 완료되었습니다.");
    });
}

// Takes the URL by value: the routine outlives the call, and missionGroupData may be replaced
// while it waits.
platform::Routine MissionPopup::Download(std::string url) {
    auto show = [this](const platform::ui::SpritePtr& s) {
        if (downloadTexture) {
            downloadTexture->gameObject()->SetActive(true);
            downloadTexture->SetSprite(s);
            downloadTexture->SetNativeSize();
        }
        if (prizePlaceholder) prizePlaceholder->SetActive(false);
    };
    if (url.empty()) {
        co_return;  // no picture for this group: the placeholder prize stays
    }
    if (auto it = textureCache.find(url); it != textureCache.end()) {
        show(it->second);
        co_return;
    }
    // The answer comes back on the main thread; the routine only reads it here.
    struct Pending {
        bool done = false;
        platform::ui::SpritePtr sprite;
        std::string error;
    };
    // Shared with the fetch callback, so an answer that comes after the routine was stopped still
    // has valid memory to write to.
    auto state = std::make_shared<Pending>();
    FetchPicture(url, "", [state](platform::ui::SpritePtr sprite, const std::string& error) {
        state->sprite = std::move(sprite);
        state->error = error;
        state->done = true;
    });
    // The wait holds a plain pointer: `state` stays alive in this frame, and
    // a temporary in the awaited expression must not own anything.
    const Pending* waiting = state.get();
    co_await platform::WaitUntil([waiting] { return waiting->done; });
    platform::ui::SpritePtr sprite = state->sprite;
    if (!sprite) {
        platform::Log::Error("url : " + url + "\n" + state->error);
        co_return;
    }
    // Just successful pictures are cached, so a failed URL is fetched again the next time its
    // group is shown.
    textureCache[url] = sprite;
    show(sprite);
}

}  // namespace Mewlark
