// Sampling of node animation channels.
#include "convert/node_animation.h"

#include <algorithm>

namespace convert {

namespace {

// Index of the key before `ticks` and the fraction toward the next one.
template <class Key>
void bracket(const Key* keys, unsigned count, double ticks, unsigned& index, double& fraction)
{
    // Index 0 with fraction 0 is the answer for a single key and for times up to the first. A
    // fraction of 0 also tells the callers not to read the key after `index`.
    index = 0;
    fraction = 0;
    if (count < 2 || ticks <= keys[0].mTime)
        return;
    // Past the end the last key holds; the fraction stays 0 because no key follows it.
    if (ticks >= keys[count - 1].mTime) {
        index = count - 1;
        return;
    }
    // Keys at 0, 10 and 30 with ticks 15 stop at index 1, and the fraction is 5 / 20 = 0.25.
    while (index + 1 < count && keys[index + 1].mTime <= ticks)
        index++;
    const double span = keys[index + 1].mTime - keys[index].mTime;
    fraction = span > 0 ? (ticks - keys[index].mTime) / span : 0;
}

aiVector3D sample(const aiVectorKey* keys, unsigned count, double ticks, aiVector3D fallback)
{
    if (count == 0)
        return fallback;
    unsigned i;
    double f;
    bracket(keys, count, ticks, i, f);
    // `i` may be the last key here, so keys[i + 1] is read only for a non-zero fraction.
    if (f == 0)
        return keys[i].mValue;
    return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * static_cast<ai_real>(f);
}

aiQuaternion sample(const aiQuatKey* keys, unsigned count, double ticks, aiQuaternion fallback)
{
    if (count == 0)
        return fallback;
    unsigned i;
    double f;
    bracket(keys, count, ticks, i, f);
    if (f == 0)
        return keys[i].mValue;
    aiQuaternion out;
    aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, static_cast<ai_real>(f));
    return out.Normalize();
}

} // namespace

NodeAnimator::NodeAnimator(const aiScene&, const aiAnimation* animation) : animation_(animation)
{
    if (!animation)
        return;
    // Channels are found by node name; of two with the same name the later one counts. The
    // pointers belong to the scene, which must outlive the animator.
    for (unsigned i = 0; i < animation->mNumChannels; i++)
        channels_[animation->mChannels[i]->mNodeName.C_Str()] = animation->mChannels[i];
}

// A channel replaces the node's own transformation rather than adding to it. The node's matrix is
// split first so that a part without keys keeps its own value.
aiMatrix4x4 NodeAnimator::local(const aiNode* node, double ticks) const
{
    auto it = channels_.find(node->mName.C_Str());
    if (it == channels_.end())
        return node->mTransformation;
    const aiNodeAnim* channel = it->second;
    aiVector3D scaling, position;
    aiQuaternion rotation;
    node->mTransformation.Decompose(scaling, rotation, position);
    scaling = sample(channel->mScalingKeys, channel->mNumScalingKeys, ticks, scaling);
    rotation = sample(channel->mRotationKeys, channel->mNumRotationKeys, ticks, rotation);
    position = sample(channel->mPositionKeys, channel->mNumPositionKeys, ticks, position);
    return aiMatrix4x4(scaling, rotation, position);
}

aiMatrix4x4 NodeAnimator::global(const aiNode* node, double ticks) const
{
    aiMatrix4x4 m = local(node, ticks);
    // Each parent is multiplied on the left, giving root * ... * parent * node.
    for (const aiNode* parent = node->mParent; parent; parent = parent->mParent)
        m = local(parent, ticks) * m;
    return m;
}

bool NodeAnimator::animated(const aiNode* node) const
{
    for (; node; node = node->mParent)
        if (channels_.count(node->mName.C_Str()))
            return true;
    return false;
}

double NodeAnimator::ticks_per_second() const
{
    // Being above 0 in both cases, the result can be divided by: a duration of 50 ticks without a
    // rate lasts 2 seconds.
    return animation_ && animation_->mTicksPerSecond > 0 ? animation_->mTicksPerSecond : 25.0;
}

double NodeAnimator::seconds() const { return animation_ ? animation_->mDuration / ticks_per_second() : 0.0; }

const aiAnimation* animation_of(const aiScene& scene, const aiNode* node)
{
    for (unsigned i = 0; i < scene.mNumAnimations; i++) {
        NodeAnimator animator(scene, scene.mAnimations[i]);
        if (animator.animated(node))
            return scene.mAnimations[i];
    }
    return nullptr;
}

} // namespace convert
