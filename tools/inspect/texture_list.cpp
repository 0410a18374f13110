// Reading a scene's texture list.
#include "inspect/texture_list.h"

#include <filesystem>
#include <fstream>

namespace sceneview {

// Swaps the scene's extension for .tex and turns that list, line by line, into paths, leaving
// `note` untouched when the list cannot be opened.
std::vector<std::string> listed_textures(const std::string& scene, std::string& note)
{
    std::filesystem::path list(scene);
    list.replace_extension(".tex");
    std::ifstream in(list);
    if (!in)
        return {};
    std::vector<std::string> files;
    std::string line;
    while (std::getline(in, line)) {
        const std::string file = line.substr(0, line.find(' '));
        // A blank line still adds an entry, so positions in the result stay in step with the
        // list's lines.
        files.push_back(file == "-" || file.empty() ? std::string() : (list.parent_path() / file).string());
    }
    note = "textures from " + list.string();
    return files;
}

} // namespace sceneview
