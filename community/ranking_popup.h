#pragma once
// The ranking popup: the "distance" and "rescue" rankings on two tabs, the
// player's own place, and the ranking's pages loaded ten at a time when the
// list is pulled past its bottom (one request at a time, at least a second
// apart).
//
// The list is virtual: a page of a thousand players still draws only the
// handful of rows that fit the view; those rows are reused as it scrolls.
//
// Hook (unwired: the nickname popup opens by class name without a
// completion): openNickNamePopup(done) opens the nickname popup for a player
// who still has a generated guest name and runs done when it closes.
#include <functional>
#include <string>
#include <vector>

#include "lobby/popup_base.h"
#include "online/ranking_data.h"
#include "platform/core/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace Mewlark {

class RankingPopupItem : public platform::Component {
public:
    RankingPopupItem() = default;
    RankingPopupItem(const RankingPopupItem&) = default;

    platform::ui::Text* rank = nullptr;
    platform::ui::Text* nickName = nullptr;
    platform::ui::Text* score = nullptr;
    platform::ui::Image* medalIcon = nullptr;
    std::vector<platform::ui::SpritePtr> medalIconSprites;
    std::vector<platform::Color> medalColors;
    platform::ui::Image* rankBackDeco = nullptr;
    std::vector<platform::ui::SpritePtr> rankBackDecoSprites;
    std::vector<platform::Color> rankBackDecoColors;

    void Init(const std::string& nickName, int rank, int score, const std::string& unit);
    int Rank() const;
    void SetRank(int r);
    std::string NickName() const;
    void SetNickName(const std::string& n);

    void RemapReferences(const platform::Remapper& m) override;
};

class RankingPopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(RankingPopup)

    RankingPopup() = default;
    RankingPopup(const RankingPopup&) = default;

    static constexpr float kRowStep = 112;  // row height and gap, canvas units

    RankingPopupItem* itemTemplate = nullptr;
    platform::ui::ScrollRect* scrollRect = nullptr;
    RankingPopupItem* myRanking = nullptr;
    platform::GameObject* indicator = nullptr;
    // Tab looks: [0] selected, [1] not, for the distance and the rescue tab.
    std::vector<platform::GameObject*> distanceTab;
    std::vector<platform::GameObject*> rescueTab;

    std::string rankingName = "distance";
    int startRank = 1;
    int updateRankCount = 10;
    std::string scoreUnit;
    double lastCallTime = -1000;

    static inline std::function<void(std::function<void()> done)> openNickNamePopup;

    void Open() override;
    void OnClickTapRankingType1();
    void OnClickTapRankingType2();
    void UpdateRankingInfo(const std::string& name);
    void OnScrollRectValueChanged(platform::Vector2 value);
    void ClearRankingList();
    bool IsPageRequestRunning() const { return pageRequest_; }

    void LateUpdate() override;

    // The entries listed so far, and the rows drawn now (top to bottom).
    const std::vector<Quillon::RankingData>& Entries() const { return entries_; }
    std::vector<RankingPopupItem*> VisibleRows() const;

    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::Routine Refresh();
    platform::Routine Page(int start, int count);
    void StartPage();
    void Bind(bool force);
    void SetTabLook();

    std::vector<Quillon::RankingData> entries_;
    std::vector<RankingPopupItem*> rows_;
    std::vector<int> bound_;  // entry index each row shows (-1: hidden)
    bool pageRequest_ = false;
    platform::RoutineHandle refresh_ = 0;
    int firstShown_ = -1;
    size_t shownCount_ = 0;
};

}  // namespace Mewlark
