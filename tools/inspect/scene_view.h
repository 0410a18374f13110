// A .32d scene and its camera track drawn by the engine the way the scene
// playback loop draws it: clear, camera from the track frame, every object
// with draw mode 5 (10 when double-sided) and every omnilight with its flare
// sprite, sort, draw, lens flares. Without a track an automatic camera looks
// at the whole scene from the front left and above; a scene without lights
// gets a white light at the camera, reaching all of it, so that it shows at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings.h"
#include "inspect/pictures.h"

namespace sceneview {

struct SceneOptions {
    float scale = 8.0f;                // scenescale while the files are read
    std::vector<std::string> textures; // BMP files, object i drawn with texture i mod count; none or "": the checker
    bool headlight = false;            // a light at the camera even when the scene has lights
};

class SceneView {
public:
    // Loads the files at the render size in DisplayState (the engine stops the
    // program on a bad file). `track` may be empty.
    SceneView(const std::string& scene, const std::string& track, const SceneOptions& options);
    ~SceneView();
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    // Track frames (the header's count), 1 for the automatic camera.
    int32_t frames() const { return frames_; }
    bool automatic_camera() const { return automatic_; }
    // The omnilight riding with the camera, -1 when there is none.
    int32_t headlight() const { return headlight_; }

    // Draws frame `index` (0 to frames() - 1) into `frame`, which holds
    // DisplayState.width x height pixels.
    void draw(int32_t index, Image32 frame);

private:
    void place_automatic_camera();
    // The distance from the farthest camera position to the farthest point.
    float farthest_reach() const;

    std::vector<Picture> textures_;
    std::vector<Image32> images_; // textures_ as the engine takes them
    Picture sprite_, large_, small_;
    int32_t frames_ = 1;
    bool automatic_ = false;
    int32_t headlight_ = -1;
};

} // namespace sceneview
