// A HUD-like canvas (rows of texts in layout groups, an icon, a button row)
// allocates nothing in frames where nothing changes, nor when a counter or a
// distance is rewritten; a text laid out again into its kept layout gives
// the same lines as a fresh layout, however long the text was before.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/alloc_counter.h"
#include "platform/ui/layout.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui::testing {
namespace {

class QuietFramesTest : public UiTest {
protected:
    // Runs after the UiTest constructor, so the harness is up and the screen is already 720x1280
    // when the canvas is made.
    void SetUp() override {
        Canvas* canvas = CreateCanvas("HUD");
        // Top-left: the distance over the best-score row.
        GameObject* panel = CreateUIObject("Score", canvas->transform());
        RectTransform::Of(panel)->SetSizeDelta({340, 160});
        auto* column = panel->AddComponent<VerticalLayoutGroup>();
        column->spacing = 8;
        meter_ = CreateText(panel->transform(), "Meter", "0m", 64);
        GameObject* best = CreateUIObject("Best", panel->transform());
        auto* row = best->AddComponent<HorizontalLayoutGroup>();
        row->childForceExpandWidth = false;
        CreateImage(best->transform(), "Star", nullptr, Palette::White, {40, 40});
        best_ = CreateText(best->transform(), "BestText", "1,234m", 36);
        // Top-right: the two counters, each an icon and a number.
        GameObject* counters = CreateUIObject("Counters", canvas->transform());
        RectTransform::Of(counters)->SetSizeDelta({220, 200});
        counters->AddComponent<VerticalLayoutGroup>();
        for (const char* name : {"Fish", "GoldFish"}) {
            GameObject* c = CreateUIObject(name, counters->transform());
            c->AddComponent<HorizontalLayoutGroup>();
            CreateImage(c->transform(), "Icon", nullptr, Palette::White, {60, 60});
            // The index follows the order of the names: counts_[0] is Fish and counts_[1] is
            // GoldFish.
            counts_.push_back(CreateText(c->transform(), "Count", "0", 48));
        }
        // Bottom: the steering buttons in a row.
        GameObject* buttons = CreateUIObject("Buttons", canvas->transform());
        RectTransform::Of(buttons)->SetSizeDelta({680, 200});
        auto* br = buttons->AddComponent<HorizontalLayoutGroup>();
        br->spacing = 40;
        for (const char* label : {"<", "점프", ">"}) CreateButton(buttons->transform(), label, label);
    }
    // Returns how many heap allocations happen while the frames run. The change itself is inside
    // the counted stretch, so a callback must not allocate either. Canvases are updated in every
    // round, so that the layout work a change causes is counted in the same round and not left for
    // later.
    long long AllocationsOver(int frames, const std::function<void(int)>& each) {
        const long long a0 = HeapAllocationCount();
        for (int i = 0; i < frames; ++i) {
            each(i);
            h.Frame();
            Canvas::ForceUpdateCanvases();
        }
        return HeapAllocationCount() - a0;
    }
    Text* meter_ = nullptr;
    Text* best_ = nullptr;
    // Plain pointers into the scene, which the tests use to rewrite the numbers.
    std::vector<Text*> counts_;
};

TEST_F(QuietFramesTest, FramesThatChangeNothingOrRewriteANumberAllocateNothing) {
    // Without a counter a difference of zero would prove nothing, so the test stops here.
    ASSERT_NE(HeapAllocationCounter(), nullptr);  // this program counts
    // Warm-up: the buffers grow to the longest texts of the run once.
    meter_->SetText("88,888m");
    counts_[0]->SetText("8888");
    // Runs the same loop as the measured one and drops the result, so one-time growth is over
    // before counting starts.
    AllocationsOver(5, [](int) {});
    struct Case {
        const char* what;
        std::function<void(int)> change;
    };
    // The table is built before any counting, so the storage of the std::function objects is not
    // measured. The rewrites use assign, which reuses the string's capacity, and the best score
    // alternates between two texts so that it differs in each frame.
    const Case cases[] = {
        {"nothing changes", [](int) {}},
        {"the distance grows a metre a frame",
         [&](int i) {
             char buf[16];
             // For i from 0 to 29 this gives "12,100m" to "12,129m": 7 characters and the
             // terminator, well within the 16 bytes.
             std::snprintf(buf, sizeof buf, "%d,%03dm", 12, 100 + i);
             meter_->text.assign(buf);
         }},
        {"a fish counter rises", [&](int i) { counts_[0]->text.assign(std::to_string(100 + i)); }},
        {"the best score is rewritten", [&](int i) { best_->text.assign(i % 2 ? "2,345m" : "2,346m"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The total over 30 frames must be zero, so a single allocation in one of them fails the
        // case.
        EXPECT_EQ(AllocationsOver(30, c.change), 0);
    }
}

TEST_F(QuietFramesTest, ALayoutDoneAgainInPlaceMatchesAFreshOne) {
    const char* texts[] = {
        "a long line that wraps over several lines of the box when it is narrow",
        "short",
        "",
        "two\nlines",
        "<color=#ff0000>red</color> and <b>bold</b> words that wrap",
        "물고기가 부족합니다.",
    };
    // Lives outside both loops, so it also carries what earlier pairs left in it. The 6 by 6 pairs
    // include a long text before the empty one and each text after itself.
    TextLayout kept;
    for (const char* first : texts)
        for (const char* second : texts) {
            SCOPED_TRACE(std::string(first) + " | " + second);
            // This pass only fills the layout with old lines and runs; the next one, with the same
            // settings as the fresh layout, is the one compared.
            TextMetrics::LayoutInto(kept, first, 30, false, 200, 1, true);
            TextMetrics::LayoutInto(kept, second, 30, false, 200, 1, true);
            TextLayout fresh = TextMetrics::Layout(second, 30, false, 200, 1, true);
            // Has to stop the test on a mismatch, because the loop indexes both line lists by the
            // fresh count. It also catches lines left over when a short text follows a long one.
            ASSERT_EQ(kept.lines.size(), fresh.lines.size());
            EXPECT_FLOAT_EQ(kept.width, fresh.width);
            EXPECT_FLOAT_EQ(kept.height, fresh.height);
            for (size_t i = 0; i < fresh.lines.size(); ++i) {
                EXPECT_EQ(kept.lines[i].text, fresh.lines[i].text);
                EXPECT_FLOAT_EQ(kept.lines[i].width, fresh.lines[i].width);
                // Guards the index k in the same way, for texts whose tags split a line into
                // several runs.
                ASSERT_EQ(kept.lines[i].runs.size(), fresh.lines[i].runs.size());
                for (size_t k = 0; k < fresh.lines[i].runs.size(); ++k) {
                    EXPECT_EQ(kept.lines[i].runs[k].text, fresh.lines[i].runs[k].text);
                    // Style flags are what a reused run could keep by mistake: "short" after the
                    // tagged text must not come out bold or coloured.
                    EXPECT_EQ(kept.lines[i].runs[k].bold, fresh.lines[i].runs[k].bold);
                    EXPECT_EQ(kept.lines[i].runs[k].hasColor, fresh.lines[i].runs[k].hasColor);
                }
            }
        }
}

}  // namespace
}  // namespace platform::ui::testing
