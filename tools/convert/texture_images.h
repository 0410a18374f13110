// A material's texture as the engine's texture: any picture the image
// library reads (a file beside the model or one embedded in it), scaled to
// 256 x 256 pixels of 8-bit RGB, rows top first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct aiScene;

namespace convert {

constexpr int texture_side = 256;

// False with `error` when the picture cannot be found or read. `name` is the
// material's texture path: relative to the model's folder (either slash), or
// "*N" and the like for an embedded one.
bool load_texture_image(const aiScene& scene, const std::filesystem::path& model_folder, const std::string& name,
                        std::vector<uint8_t>& rgb, std::string& error);

} // namespace convert
