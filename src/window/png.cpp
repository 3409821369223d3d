// PNG screenshots: stb_image_write (shipped with Dear ImGui's package) encodes 8-bit RGBA
// rows top to bottom, and the file is replaced through SaveFileAtomically like every other
// file the program saves.
#include <stb_image_write.h>

#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/io/atomic_file.h"
#include "window/presenter.h"

namespace Window {
namespace {

void AppendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

}  // namespace

Pixels::Rgba Pixels::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool WritePng(const std::string& path, const Pixels& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > INT_MAX / 4 ||
        pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4)
        return false;
    std::string png;
    if (stbi_write_png_to_func(&AppendTo, &png, pixels.width, pixels.height, 4, pixels.rgba.data(),
                               pixels.width * 4) == 0)
        return false;

    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    return Engine::SaveFileAtomically(target, png).Ok();
}

}  // namespace Window
