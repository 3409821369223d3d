#include "window/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/ui/controls.h"

namespace Window {

std::vector<Engine::Rect> DropdownOptionRects(const Engine::Dropdown& dropdown,
                                              const Engine::Rect& own) {
    std::vector<Engine::Rect> rows;
    const float h = own.height;
    const float total = h * static_cast<float>(dropdown.options.size());
    const bool upwards =
        own.y + own.height + total > Engine::Canvas::kReferenceHeight && own.y - total >= 0;
    for (std::size_t i = 0; i < dropdown.options.size(); ++i) {
        float y = upwards ? own.y - total + h * static_cast<float>(i)
                          : own.y + own.height + h * static_cast<float>(i);
        rows.push_back({own.x, y, own.width, h});
    }
    return rows;
}

WindowSize FitPortrait(WindowSize available) {
    const long long byWidth =
        static_cast<long long>(available.width) * kAspectHeight / kAspectWidth;
    const int height = static_cast<int>(
        std::max<long long>(kAspectHeight, std::min<long long>(available.height, byWidth)));
    const int width = static_cast<int>(std::lround(height * double(kAspectWidth) / kAspectHeight));
    return {std::max(kAspectWidth, std::min(width, std::max(available.width, kAspectWidth))),
            height};
}

WindowSize KeepPortrait(WindowSize from, WindowSize to, WindowSize limit) {
    auto change = [](int before, int after) {
        return before > 0 ? std::abs(after - before) / static_cast<double>(before) : 1.0;
    };
    WindowSize out;
    if (change(from.width, to.width) >= change(from.height, to.height)) {
        out.width = std::max(kAspectWidth, to.width);
        out.height =
            static_cast<int>(std::lround(out.width * double(kAspectHeight) / kAspectWidth));
    } else {
        out.height = std::max(kAspectHeight, to.height);
        out.width =
            static_cast<int>(std::lround(out.height * double(kAspectWidth) / kAspectHeight));
    }
    if (out.width > limit.width || out.height > limit.height) out = FitPortrait(limit);
    return out;
}

}  // namespace Window
