#pragma once
// A text label placed in the world and drawn facing the camera (the level
// editor's row numbers, debug names). `size` is the height of a line of text
// in world units; the label is centred on its object's position.
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/render_list.h"

namespace platform {

class TextLabel3D : public Component {
public:
    TextLabel3D();
    explicit TextLabel3D(std::string t, Color c = Color::white(), float s = 1.f);
    TextLabel3D(const TextLabel3D& o) = default;
    ~TextLabel3D() override;

    std::string text;  // UTF-8
    Color color = Color::white();
    float size = 1.f;
    bool drawOnTop = false;  // ignore the depth of the scene

    static const std::vector<TextLabel3D*>& All() { return RenderList<TextLabel3D>::All(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderList<TextLabel3D>;
    RenderListLink renderLink_;
};

}  // namespace platform
