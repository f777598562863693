#pragma once
// InputField: an editable one-line text. A click focuses it; typed text
// (EventSystem::FeedText), Backspace, Return (ends the edit) and Escape
// (reverts to the text at the start of the edit, then ends it) reach the
// focused field; pressing elsewhere ends the edit too. onValueChanged runs
// on every change, onEndEdit once when an edit ends.
#include <string>
#include <string_view>

#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace platform::ui {

class InputField : public Selectable, public IPointerClickHandler, public IDeselectHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric };

    InputField() = default;
    InputField(const InputField&) = default;

    Text* textComponent = nullptr;
    Graphic* placeholder = nullptr;
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // code points; 0 = none
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Sets the text (cut to the limit, filtered by the content type) and runs
    // onValueChanged if it changed.
    void SetText(std::string_view t);
    void SetTextWithoutNotify(std::string_view t);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    // Editing of the focused field.
    void Append(std::string_view utf8);
    void Backspace();
    void Cancel();

    // User actions from code: focus and type / end the edit; only while
    // interactable. Type returns false if nothing could be typed.
    bool Type(std::string_view utf8);
    bool Submit();

    void OnPointerClick(PointerEventData& e) override;
    void OnDeselect() override;
    void OnDisable() override;
    void LateUpdate() override;
    void RemapReferences(const Remapper& m) override;

    void UpdateLabel();

private:
    std::string Filter(std::string_view in, std::string_view existing) const;
    void Set(std::string t, bool notify);
    std::string text_;
    std::string original_;
    bool focused_ = false;
};

}  // namespace platform::ui
