// The textures veda2scene wrote for a scene: FILE.tex beside FILE.32d holds
// one line an object, in the scene file's order, naming its BMP (relative to
// the list's folder) or "-" for none, then the object's name.
#pragma once

#include <string>
#include <vector>

namespace sceneview {

// One texture file an object of `scene`, an empty name where the list gives
// none; an empty vector when the scene has no list. `note` tells the user
// which list was taken.
std::vector<std::string> listed_textures(const std::string& scene, std::string& note);

} // namespace sceneview
