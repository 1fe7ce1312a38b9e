// The render-item container every scene object carries for the host's display
// driver: the items the object hands the driver in UpdateDisplay (for a mesh, the
// items Mesh::GenerateRenderItems makes). The viewport layer defines the items;
// the container only holds them.
//
//   obj->renderItems.ClearAllRenderItems();
//   size_t n = obj->renderItems.GetNumberOfRenderItems();
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class GraphicsWindow;
class Material;

namespace Graphics {

// One thing the display driver draws for an object, in the object's space.
class RenderItem {
  public:
    virtual ~RenderItem() = default;
    // Draws the item through gw with gw's transform, render limits and line colour,
    // shading faces with the given viewport materials.
    virtual void Display(GraphicsWindow* gw, Material* mtls, int numMtls) const = 0;
};

using RenderItemHandle = std::shared_ptr<const RenderItem>;

class RenderItemHandleArray {
  public:
    void AddRenderItem(RenderItemHandle item) {
        if (item) items_.push_back(std::move(item));
    }
    void ClearAllRenderItems() { items_.clear(); }
    size_t GetNumberOfRenderItems() const { return items_.size(); }
    // Null for an index out of range.
    RenderItemHandle GetRenderItem(size_t i) const {
        return i < items_.size() ? items_[i] : nullptr;
    }

  private:
    std::vector<RenderItemHandle> items_;
};

} // namespace Graphics
