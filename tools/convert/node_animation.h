// Node transforms of an imported scene at any time of one of its animations:
// channels sampled by linear interpolation (positions, scalings) and
// spherical interpolation (rotations), composed down the node tree.
#pragma once

#include <map>
#include <string>

#include <assimp/scene.h>

namespace convert {

class NodeAnimator {
public:
    // `animation` may be null: every node keeps its own transformation.
    NodeAnimator(const aiScene& scene, const aiAnimation* animation);

    // Transformation from the node's space to the scene's at `ticks`.
    aiMatrix4x4 global(const aiNode* node, double ticks) const;
    // The node or one of its ancestors has a channel.
    bool animated(const aiNode* node) const;

    // Length in seconds and ticks per second (the common 25 when the file gives none).
    double seconds() const;
    double ticks_per_second() const;

private:
    aiMatrix4x4 local(const aiNode* node, double ticks) const;

    const aiAnimation* animation_;
    std::map<std::string, const aiNodeAnim*> channels_;
};

// The first animation that moves `node` (or an ancestor); null when none does.
const aiAnimation* animation_of(const aiScene& scene, const aiNode* node);

} // namespace convert
