/*
 * Shows two rankings, distance and rescue, in a scrolling list that is loaded page by page.
 * UpdateRankingInfo selects a ranking and starts Refresh, which clears the list, shows the
 * player's own place and then starts the first page. Page appends the reply to entries_, and Bind
 * lays a small pool of rows over the entries in view. pageRequest_ is set while a page is under
 * way, and both Refresh and the scroll handler check it before starting another.
 */
#include "community/ranking_popup.h"

#include <algorithm>
#include <cmath>

#include "lobby/popup_manager.h"
#include "online/backend_server_behaviour.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/time.h"
#include "platform/ui/rect_transform.h"

namespace Mewlark {
using Quillon::BackendServerBehaviour;
using Quillon::RankingData;

// ---- a row ----

void RankingPopupItem::RemapReferences(const platform::Remapper& m) {
    m.Remap(rank);
    m.Remap(nickName);
    m.Remap(score);
    m.Remap(medalIcon);
    m.Remap(rankBackDeco);
}

// Fills a row for one entry. Every "#" is taken out of the name, so "Mew#12" shows as "Mew12".
void RankingPopupItem::Init(const std::string& name, int r, int s, const std::string& unit) {
    SetRank(r);
    std::string shown = name;
    std::erase(shown, '#');
    SetNickName(shown);
    if (score) score->SetText(platform::FormatN0(s) + " " + unit);
}

// Places 1 to 3 show a medal instead of the number; place 2 uses entry 1 of the medal lists. A
// list too short for the index leaves that sprite or colour unchanged.
void RankingPopupItem::SetRank(int r) {
    const bool medal = r >= 1 && r <= 3;
    if (medalIcon) {
        medalIcon->gameObject()->SetActive(medal);
        if (medal && static_cast<size_t>(r - 1) < medalIconSprites.size())
            medalIcon->SetSprite(medalIconSprites[static_cast<size_t>(r - 1)]);
        if (medal && static_cast<size_t>(r - 1) < medalColors.size()) medalIcon->color = medalColors[static_cast<size_t>(r - 1)];
    }
    if (rank) {
        rank->gameObject()->SetActive(!medal);
        // No place yet (the service has no score of the player): a dash.
        rank->SetText(r >= 1 ? std::to_string(r) : "-");
    }
    if (rankBackDeco) {
        // The background lists hold the three medal looks first, and index 3 serves all other
        // places.
        size_t i = medal ? static_cast<size_t>(r - 1) : 3;
        if (i < rankBackDecoSprites.size()) rankBackDeco->SetSprite(rankBackDecoSprites[i]);
        if (i < rankBackDecoColors.size()) rankBackDeco->color = rankBackDecoColors[i];
    }
}

// Reads the place back from the text. SetRank writes that text for medal places too, where it is
// hidden, so this works for them as well. Text that does not parse gives 0.
int RankingPopupItem::Rank() const {
    if (!rank) return 0;
    auto v = platform::ParseInt(rank->text);
    return v ? static_cast<int>(*v) : 0;
}

std::string RankingPopupItem::NickName() const { return nickName ? nickName->text : ""; }
void RankingPopupItem::SetNickName(const std::string& n) {
    if (nickName) nickName->SetText(n);
}

// ---- the popup ----

void RankingPopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(itemTemplate);
    m.Remap(scrollRect);
    m.Remap(myRanking);
    m.Remap(indicator);
    for (auto*& g : distanceTab) m.Remap(g);
    for (auto*& g : rescueTab) m.Remap(g);
}

// Starts on the distance ranking. A player whose nickname is empty or begins with "#" is also
// asked for one, while the list loads regardless.
void RankingPopup::Open() {
    PopupBase::Open();
    if (indicator) indicator->SetActive(false);
    if (itemTemplate) itemTemplate->gameObject()->SetActive(false);
    BackendServerBehaviour* s = BackendServerBehaviour::Instance();
    std::string nick = s && s->backend() ? s->backend()->GetNickname() : "";
    if (nick.empty() || nick[0] == '#') {
        platform::Weak<RankingPopup> self(this);
        // Loads the list again after the nickname step, so that a new name can appear in it. The
        // reference is weak because the popup may be gone by then.
        auto done = [self] {
            if (RankingPopup* p = self.get()) p->UpdateRankingInfo("distance");
        };
        // Just the first way passes the callback on; opening the popup through the manager brings
        // no reload here.
        if (openNickNamePopup) openNickNamePopup(done);
        else if (PopupManager* pm = PopupManager::GetInstance()) pm->OpenPopup("NickNamePopup");
    }
    UpdateRankingInfo("distance");
}

void RankingPopup::OnClickTapRankingType1() { UpdateRankingInfo("distance"); }
void RankingPopup::OnClickTapRankingType2() { UpdateRankingInfo("rescue"); }

void RankingPopup::SetTabLook() {
    const bool distance = rankingName == "distance";
    if (distanceTab.size() == 2 && rescueTab.size() == 2) {
        if (distanceTab[0]) distanceTab[0]->SetActive(distance);
        if (distanceTab[1]) distanceTab[1]->SetActive(!distance);
        if (rescueTab[0]) rescueTab[0]->SetActive(!distance);
        if (rescueTab[1]) rescueTab[1]->SetActive(distance);
    }
}

// Resets paging to ranks 1 to 10 and scrolls to the top. The name and unit are set before Refresh
// starts, because the routines read them from the members. A name other than the two known ones
// would keep the previous unit.
void RankingPopup::UpdateRankingInfo(const std::string& name) {
    if (name == "distance") scoreUnit = "M";
    else if (name == "rescue") scoreUnit = "마리";
    rankingName = name;
    startRank = 1;
    updateRankCount = 10;
    SetTabLook();
    if (scrollRect) scrollRect->SetVerticalNormalizedPosition(1);
    // A refresh still running for an earlier choice is stopped, so two of them do not fill the
    // same list.
    if (refresh_) StopRoutine(refresh_);
    refresh_ = StartRoutine(Refresh());
}

void RankingPopup::ClearRankingList() {
    entries_.clear();
    // The forced pass finds no entries and hides all pooled rows, which stay available for the
    // next list.
    Bind(true);
}

platform::Routine RankingPopup::Refresh() {
    ClearRankingList();
    co_await platform::NextFrame();
    BackendServerBehaviour* s = BackendServerBehaviour::Instance();
    if (s && myRanking) {
        RankingData mine = s->GetMyRankingData(rankingName);
        // A missing nickname shows as a dash, as does a place below 1.
        myRanking->Init(mine.nickname.value_or("-"), mine.rank, mine.score, scoreUnit);
    }
    while (pageRequest_) co_await platform::NextFrame();
    // Reached after any earlier page has finished, so there is one page request at a time.
    StartPage();
    // Zero means there is no routine left to stop.
    refresh_ = 0;
}

void RankingPopup::StartPage() {
    // Set before the routine starts, so that no second page can begin while this one is still
    // waiting to send its request.
    pageRequest_ = true;
    StartRoutine(Page(startRank, updateRankCount));
}

// Requests count entries from rank start and adds them when the reply comes. Each way out that
// leaves the popup alive clears the flag and hides the indicator, otherwise no further page could
// start.
platform::Routine RankingPopup::Page(int start, int count) {
    if (indicator) indicator->SetActive(true);
    // Keeps requests at least a second apart. The wait is a full second however much has already
    // passed: after 0.3 s it still waits 1 s.
    if (platform::Time::realtimeSinceStartup - lastCallTime < 1.0) co_await platform::WaitRealSeconds(1.f);
    lastCallTime = platform::Time::realtimeSinceStartup;
    BackendServerBehaviour* s = BackendServerBehaviour::Instance();
    if (!s) {
        pageRequest_ = false;
        if (indicator) indicator->SetActive(false);
        co_return;
    }
    platform::Weak<RankingPopup> self(this);
    // The callback keeps its own copy of the name to compare with the ranking selected when the
    // reply arrives.
    const std::string name = rankingName;
    s->GetRankingDataList(name, start, count, [self, count, name](std::optional<std::vector<RankingData>> list) {
        RankingPopup* p = self.get();
        if (!p) return;
        p->pageRequest_ = false;
        if (p->indicator) p->indicator->SetActive(false);
        // A failed request leaves startRank alone, so the next attempt asks for the same ranks. A
        // reply for a ranking that is no longer selected is dropped.
        if (!list || name != p->rankingName) return;
        // Entries with a score of 0 are left out of the list.
        for (const RankingData& e : *list)
            if (e.score != 0) p->entries_.push_back(e);
        // Moves on by the number asked for, not the number kept: if 8 of ranks 1 to 10 have a
        // score, the next page still starts at 11.
        p->startRank += count;
        p->Bind(true);
    });
}

// Loads the next page when the list is pulled past its lower end. The limit shrinks as the list
// grows, -0.2 for 10 entries and -0.05 for 40, and an empty list counts as one row to avoid
// dividing by zero.
void RankingPopup::OnScrollRectValueChanged(platform::Vector2 value) {
    platform::Log::Info(platform::Format("OnScrollRectValueChanged {0}", value.y));
    const float rows = static_cast<float>(std::max<size_t>(entries_.size(), 1));
    if (value.y < -2.f / rows && indicator && !indicator->activeSelf() && !pageRequest_) StartPage();
}

// Returns the rows in use in display order. The pool is not in that order, because Bind assigns
// entries by remainder, so the rows are sorted by entry index.
std::vector<RankingPopupItem*> RankingPopup::VisibleRows() const {
    std::vector<std::pair<int, RankingPopupItem*>> shown;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (bound_[i] >= 0) shown.emplace_back(bound_[i], rows_[i]);
    std::sort(shown.begin(), shown.end());
    std::vector<RankingPopupItem*> out;
    for (auto& [idx, r] : shown) out.push_back(r);
    return out;
}

// Follows the scrolling every frame; Bind returns early while the first entry and the entry count
// are unchanged.
void RankingPopup::LateUpdate() { Bind(false); }

// Places the rows that fit the view over the entries they show; a row
// keeps its entry while it stays in view, so scrolling only moves rows.
void RankingPopup::Bind(bool force) {
    if (!scrollRect || !scrollRect->content || !itemTemplate) return;
    platform::ui::RectTransform* content = scrollRect->content;
    const int n = static_cast<int>(entries_.size());
    // The content is as high as all entries together, although just a few rows exist, so the
    // scroll range matches the full list.
    content->SetSizeDelta({content->sizeDelta().x, static_cast<float>(n) * kRowStep});
    platform::ui::RectTransform* view = scrollRect->viewport ? scrollRect->viewport
                                                             : platform::ui::RectTransform::Of(scrollRect->gameObject());
    const float viewH = view ? view->rect().height : 600.f;
    const float scrolled = std::max(0.f, content->anchoredPosition().y);
    // The upper bound is kept at 0 for an empty list, since clamp needs a range that is not
    // reversed.
    const int first = std::clamp(static_cast<int>(std::floor(scrolled / kRowStep)), 0, std::max(n - 1, 0));
    // Two more rows than fit the view, because a scrolled list cuts rows at both edges. If the
    // step were 100, a view of 600 would need 8 rows.
    const size_t need = static_cast<size_t>(std::ceil(viewH / kRowStep)) + 2;
    if (!force && first == firstShown_ && shownCount_ == static_cast<size_t>(n)) return;
    firstShown_ = first;
    shownCount_ = static_cast<size_t>(n);
    // The pool grows when needed and never shrinks. rows_ and bound_ grow together, and -1 in
    // bound_ marks a row without an entry.
    while (rows_.size() < std::min<size_t>(need, static_cast<size_t>(n))) {
        platform::GameObject* go = platform::Instantiate(itemTemplate->gameObject(), content->transform());
        rows_.push_back(go->GetComponent<RankingPopupItem>());
        bound_.push_back(-1);
    }
    for (size_t k = 0; k < rows_.size(); ++k) {
        // Each row keeps the slot (first + k) modulo the pool, so rows that
        // stay in view keep their entry.
        int idx = -1;
        // With 8 rows and first 2, row 0 takes entry 8, row 1 entry 9 and row 2 entry 2. At first
        // 3 just row 2 changes, to entry 10. An entry past the end of the list leaves its row
        // without one.
        for (int i = first; i < first + static_cast<int>(rows_.size()) && i < n; ++i)
            if (static_cast<size_t>(i) % rows_.size() == k) idx = i;
        RankingPopupItem* row = rows_[k];
        if (idx < 0) {
            if (row->gameObject()->activeSelf()) row->gameObject()->SetActive(false);
            bound_[k] = -1;
            continue;
        }
        if (!row->gameObject()->activeSelf()) row->gameObject()->SetActive(true);
        // A forced pass fills the row even when its index is the same, since the entry behind that
        // index may have changed.
        if (bound_[k] != idx || force) {
            const RankingData& e = entries_[static_cast<size_t>(idx)];
            row->Init(e.nickname.value_or("-"), e.rank, e.score, scoreUnit);
            bound_[k] = idx;
        }
        auto* rt = platform::ui::RectTransform::Of(row->gameObject());
        // Entries run downward from the top, so entry 3 sits three steps below it.
        rt->SetAnchoredPosition({0, -static_cast<float>(idx) * kRowStep});
    }
}

}  // namespace Mewlark
