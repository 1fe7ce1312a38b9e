// What the host's display driver hands an object when it asks for render items
// (BaseObject::UpdateDisplay): the display context, the update-display context
// with the time and the streams the materials need, and the context of
// Mesh::GenerateRenderItems made from either.
//
//   Graphics::GenerateMeshRenderItemsContext ctx;
//   ctx.GenerateDefaultContext(updateDisplayContext);
//   mesh.GenerateRenderItems(renderItems, ctx);
#pragma once

#include <vector>

#include "platform/base/MaxTypes.h"

namespace Graphics {

// The vertex streams the viewport materials read: normals and map channels.
class MaterialRequiredStreams {
  public:
    bool normals = true;
    std::vector<int> mapChannels; // in the order asked
    bool operator==(const MaterialRequiredStreams& o) const {
        return normals == o.normals && mapChannels == o.mapChannels;
    }
};

// The display context of the driver (nothing an object of the stand-in reads).
class MaxContext {};

class UpdateDisplayContext {
  public:
    UpdateDisplayContext() = default;
    UpdateDisplayContext(TimeValue t, MaterialRequiredStreams streams)
        : time_(t), streams_(std::move(streams)) {}
    TimeValue GetDisplayTime() const { return time_; }
    const MaterialRequiredStreams& GetRequiredStreams() const { return streams_; }

  private:
    TimeValue time_ = 0;
    MaterialRequiredStreams streams_;
};

class GenerateMeshRenderItemsContext {
  public:
    // Takes the required streams of the update (or the given streams, the form of
    // the first release with a display driver).
    void GenerateDefaultContext(const UpdateDisplayContext& displayContext) {
        RequiredStreams = displayContext.GetRequiredStreams();
    }
    void GenerateDefaultContext(const MaterialRequiredStreams& streams) {
        RequiredStreams = streams;
    }
    MaterialRequiredStreams RequiredStreams;
};

} // namespace Graphics
