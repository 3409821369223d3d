#include "window/ui_layout.h"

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

}  // namespace Window
