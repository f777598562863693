/*
 * Keeps the edited string in text_ and pushes it to the label and placeholder. New text passes
 * through Filter and then Set, which is where text_ changes and onValueChanged is raised. Focus
 * brackets an edit: activation saves original_ for Cancel, and deactivation raises onEndEdit with
 * whatever text_ holds then.
 */
#include "platform/ui/input_field.h"

namespace platform::ui {

// Only in is filtered; existing supplies the length so far and whether a dot is present. With
// IntegerNumber, a limit of 4 and "12" existing, "3a45" yields "34": the letter is skipped without
// using up the limit, and the 5 stops the loop. A minus passes only as the very first character.
std::string InputField::Filter(std::string_view in, std::string_view existing) const {
    std::string out;
    size_t have = Utf8Length(existing);
    bool hasDot = existing.find('.') != std::string_view::npos;
    for (char32_t c : Utf8Decode(in)) {
        if (c == '\n' || c == '\r' || c == '\t' || c < 0x20) continue;
        if (characterLimit > 0 && have >= static_cast<size_t>(characterLimit)) break;
        bool ok = true;
        size_t pos = have;
        switch (contentType) {
            case ContentType::Standard: break;
            case ContentType::IntegerNumber: ok = (c >= '0' && c <= '9') || (c == '-' && pos == 0); break;
            case ContentType::DecimalNumber:
                ok = (c >= '0' && c <= '9') || (c == '-' && pos == 0) || (c == '.' && !hasDot);
                if (c == '.') hasDot = true;
                break;
            case ContentType::Alphanumeric:
                ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                break;
        }
        if (!ok) continue;
        Utf8Append(out, c);
        ++have;
    }
    return out;
}

void InputField::Set(std::string t, bool notify) {
    if (t == text_) {
        // The label is refreshed even for equal text, as textComponent may have been assigned or
        // altered since; no event is raised.
        UpdateLabel();
        return;
    }
    text_ = std::move(t);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string_view t) { Set(Filter(t, ""), true); }
void InputField::SetTextWithoutNotify(std::string_view t) { Set(Filter(t, ""), false); }

void InputField::UpdateLabel() {
    if (textComponent) {
        textComponent->text = text_;
        textComponent->showCaret = focused_;
    }
    if (placeholder) placeholder->visibility = text_.empty() && !focused_ ? 1.f : 0.f;
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable()) return;
    focused_ = true;
    original_ = text_;
    EventSystem::SetSelected(gameObject());
    UpdateLabel();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the selection changes, so an OnDeselect arriving from that call stops at the
    // guard above and onEndEdit runs once.
    focused_ = false;
    if (EventSystem::selected() == gameObject()) EventSystem::SetSelected(nullptr);
    UpdateLabel();
    onEndEdit.Invoke(text_);
}

void InputField::Append(std::string_view utf8) {
    if (!focused_) return;
    std::string add = Filter(utf8, text_);
    if (add.empty()) return;
    Set(text_ + add, true);
}

void InputField::Backspace() {
    if (!focused_ || text_.empty()) return;
    Set(Utf8DropLast(text_), true);
}

void InputField::Cancel() {
    if (!focused_) return;
    // Raises onValueChanged if the edit had changed anything; onEndEdit then receives the restored
    // text.
    Set(original_, true);
    DeactivateInputField();
}

bool InputField::Type(std::string_view utf8) {
    if (!IsInteractable()) return false;
    ActivateInputField();
    std::string before = text_;
    Append(utf8);
    // False when the filter or the limit rejected everything; empty input counts as success.
    return text_ != before || utf8.empty();
}

bool InputField::Submit() {
    // An unfocused field is focused first, so that onEndEdit runs here too.
    if (!focused_) {
        if (!IsInteractable()) return false;
        ActivateInputField();
    }
    DeactivateInputField();
    return true;
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != 0) return;
    ActivateInputField();
}

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    // Losing interactability while editing ends the edit.
    if (focused_ && !IsInteractable()) DeactivateInputField();
}

void InputField::RemapReferences(const Remapper& m) {
    Selectable::RemapReferences(m);
    m.Remap(textComponent);
    m.Remap(placeholder);
    onValueChanged.Remap(m);
    onEndEdit.Remap(m);
    // The defaulted copy constructor copies the flag, so a copy of a focused field would otherwise
    // start in the middle of an edit.
    focused_ = false;
}

}  // namespace platform::ui
