#pragma once
// Dropdown: a caption showing the chosen option; a click opens the option
// list over the canvas (with a transparent blocker behind it that closes it),
// a click on an option chooses it.
#include <string>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace platform::ui {

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        SpritePtr image;
    };

    Dropdown() = default;
    Dropdown(const Dropdown&) = default;

    std::vector<OptionData> options;
    Text* captionText = nullptr;
    Image* captionImage = nullptr;
    UIEvent<int> onValueChanged;
    // Look of the option list.
    Color listColor{1, 1, 1, 1};
    Color itemTextColor{0.2f, 0.2f, 0.25f, 1};
    Color itemHighlightColor{1.f, 0.86f, 0.55f, 1};

    int value() const { return value_; }
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return list_.get() != nullptr; }
    // The option list's item objects while expanded (tests click them).
    std::vector<GameObject*> listItems() const;

    // A user choice (from code): only while interactable.
    bool Choose(int index);

    void OnPointerClick(PointerEventData& e) override;
    void OnDisable() override;
    void OnDestroy() override;
    void RemapReferences(const Remapper& m) override;

private:
    void Set(int v, bool notify);
    int value_ = 0;
    Weak<GameObject> list_;
    Weak<GameObject> blocker_;
};

}  // namespace platform::ui
