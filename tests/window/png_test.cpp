// Screenshots as PNG files: what is written decodes to the same pixels, and a write that
// cannot happen leaves nothing behind. Needs no display.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "window/presenter.h"

namespace fs = std::filesystem;

namespace {

struct PngFiles : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("kv-png-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        return names;
    }
};

// Every byte value in every channel at some pixel, alpha included, in a frame whose rows
// differ, so a swapped channel, a flipped image or a wrong stride shows.
Window::Pixels Pattern(int width, int height) {
    Window::Pixels px{width, height, std::vector<std::uint8_t>(width * height * 4)};
    for (std::size_t i = 0; i < px.rgba.size(); ++i)
        px.rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 4);
    return px;
}

}  // namespace

TEST_F(PngFiles, WrittenFileDecodesToTheSamePixelsAndReplacesTheOldOne) {
    const fs::path file = dir / "shots" / "frame.png";  // folders made on the way
    for (const auto& [w, h] : {std::pair{37, 11}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Window::Pixels px = Pattern(w, h);
        ASSERT_TRUE(Window::WritePng(file.string(), px));
        const std::string bytes = Read(file);
        ASSERT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        int dw = 0, dh = 0, channels = 0;
        stbi_uc* decoded =
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                  static_cast<int>(bytes.size()), &dw, &dh, &channels, 4);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        EXPECT_EQ(channels, 4);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + px.rgba.size()), px.rgba);
        stbi_image_free(decoded);
        EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"frame.png"})
            << "no temporary file stays beside the screenshot";
    }
}

TEST_F(PngFiles, RefusedPixelsAndUnwritablePlacesLeaveNothingBehind) {
    fs::create_directories(dir);
    const std::string file = (dir / "frame.png").string();
    Window::Pixels shortRows = Pattern(4, 4);
    shortRows.rgba.pop_back();
    const Window::Pixels cases[] = {shortRows, Window::Pixels{0, 4, {}}, Window::Pixels{4, 0, {}},
                                    Window::Pixels{-1, -4, std::vector<std::uint8_t>(16)}};
    for (const Window::Pixels& px : cases) EXPECT_FALSE(Window::WritePng(file, px));
    EXPECT_TRUE(Names(dir).empty());

    // The folder would have to be where a file stands.
    std::ofstream(dir / "taken") << "x";
    EXPECT_FALSE(Window::WritePng((dir / "taken" / "frame.png").string(), Pattern(2, 2)));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"taken"});
    EXPECT_EQ(Read(dir / "taken"), "x");
}

TEST(PixelsAt, ReadsRowsTopToBottomAndNothingOutside) {
    // A third row stays in the buffer's spare room, so a read past the last row finds ink.
    Window::Pixels px = Pattern(3, 3);
    px.height = 2;
    px.rgba.resize(3 * 2 * 4);
    auto same = [](Window::Pixels::Rgba a, const std::uint8_t* b) {
        return a.r == b[0] && a.g == b[1] && a.b == b[2] && a.a == b[3];
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_TRUE(same(px.At(x, y), &px.rgba[(y * 3 + x) * 4])) << x << "," << y;
    // Just past each edge, the last row's included (reading past it would leave the buffer).
    for (const auto& [x, y] : {std::pair{3, 0}, std::pair{3, 1}, std::pair{0, 2}, std::pair{-1, 0},
                               std::pair{0, -1}}) {
        const Window::Pixels::Rgba p = px.At(x, y);
        EXPECT_EQ(p.r + p.g + p.b + p.a, 0) << x << "," << y;
    }
}
