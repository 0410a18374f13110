// Textures read and scaled with stb_image and stb_image_resize.
#include "convert/texture_images.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include <assimp/scene.h>
#include <stb_image.h>
#include <stb_image_resize.h>

namespace convert {

namespace {

// Fetches a texture from inside the model or from a file and leaves it in `rgb` as a square of
// texture_side pixels, three bytes each. load_texture_image picks the source: compressed pictures
// pass through `decoded`, raw texels go straight to scale_to_texture, where both paths meet.
// StbPixels owns what stb_image allocates, and this deleter returns it through the library's own
// function.
struct StbFree {
    void operator()(uint8_t* pixels) const { stbi_image_free(pixels); }
};
using StbPixels = std::unique_ptr<uint8_t, StbFree>;

bool scale_to_texture(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& rgb, std::string& error)
{
    rgb.assign(size_t(texture_side) * texture_side * 3, 0);
    // The zeros are row strides, meaning rows without padding; the 3 is the number of channels.
    if (!stbir_resize_uint8(pixels, width, height, 0, rgb.data(), texture_side, texture_side, 0, 3)) {
        error = "cannot be scaled";
        return false;
    }
    return true;
}

// Takes the pixels over, so they are freed on return whether scaling worked or not. A null pointer
// is how stb_image reports failure.
bool decoded(StbPixels pixels, int width, int height, std::vector<uint8_t>& rgb, std::string& error)
{
    if (!pixels) {
        error = std::string("cannot be read: ") + stbi_failure_reason();
        return false;
    }
    return scale_to_texture(pixels.get(), width, height, rgb, error);
}

// The file the material names: as written, then with backslashes as slashes,
// then by its bare name beside the model (exporters often keep the artist's
// own folders).
std::filesystem::path texture_file(const std::filesystem::path& folder, std::string name)
{
    // Replaced before either candidate is formed, since filename() would not split at a backslash
    // on Linux. For C:\art\wood.bmp the second candidate is then wood.bmp in the model's folder.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::filesystem::path given(name);
    std::error_code error;
    for (const std::filesystem::path& candidate :
         {given.is_absolute() ? given : folder / given, folder / given.filename()})
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    // An empty path means that neither candidate is a file.
    return {};
}

} // namespace

bool load_texture_image(const aiScene& scene, const std::filesystem::path& model_folder, const std::string& name,
                        std::vector<uint8_t>& rgb, std::string& error)
{
    int width = 0, height = 0, channels = 0;
    if (const aiTexture* embedded = scene.GetEmbeddedTexture(name.c_str())) {
        if (embedded->mHeight == 0) { // a compressed picture of mWidth bytes
            // The final 3 asks for RGB whatever the picture holds, matching what the scaler is
            // told.
            StbPixels pixels(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(embedded->pcData),
                                                   int(embedded->mWidth), &width, &height, &channels, 3));
            return decoded(std::move(pixels), width, height, rgb, error);
        }
        std::vector<uint8_t> texels;
        texels.reserve(size_t(embedded->mWidth) * embedded->mHeight * 3);
        // Texels carry an alpha byte and another channel order, so they are repacked as r, g, b.
        for (size_t i = 0; i < size_t(embedded->mWidth) * embedded->mHeight; i++)
            texels.insert(texels.end(), {embedded->pcData[i].r, embedded->pcData[i].g, embedded->pcData[i].b});
        return scale_to_texture(texels.data(), int(embedded->mWidth), int(embedded->mHeight), rgb, error);
    }
    const std::filesystem::path file = texture_file(model_folder, name);
    if (file.empty()) {
        error = "is not there";
        return false;
    }
    StbPixels pixels(stbi_load(file.c_str(), &width, &height, &channels, 3));
    return decoded(std::move(pixels), width, height, rgb, error);
}

} // namespace convert
