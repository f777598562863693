/*
 * Keeps each label in the shared list of active labels from enable to disable, with the destructor
 * as a last guard against a dangling pointer.
 */
#include "platform/render/text_label_3d.h"

#include "platform/render/render_system.h"

namespace platform {

TextLabel3D::TextLabel3D() { RenderSystem::Install(); }
TextLabel3D::TextLabel3D(std::string t, Color c, float s) : text(std::move(t)), color(c), size(s) {
    RenderSystem::Install();
}
TextLabel3D::~TextLabel3D() { RenderList<TextLabel3D>::Remove(this); }

void TextLabel3D::OnEnable() { RenderList<TextLabel3D>::Add(this); }
void TextLabel3D::OnDisable() { RenderList<TextLabel3D>::Remove(this); }

}  // namespace platform
