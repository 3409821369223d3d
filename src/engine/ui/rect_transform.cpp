/*
 * Finds where a UI element lies on its canvas by climbing the parent chain: WorldRect calls itself
 * on the parent until it meets a root canvas, or an element whose direct parent has no
 * RectTransform, and then starts from a rectangle at the origin.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/ui/controls.h"

namespace Engine {

Rect RectTransform::WorldRect() const {
    Rect parentRect;
    const SceneObject& self = gameObject();
    Transform* pt = self.transform().parent();
    const RectTransform* prt = nullptr;
    if (const Canvas* canvas = self.GetComponent<Canvas>(); canvas && canvas->isRootCanvas) {
        return Rect{0, 0, canvas->referenceSize.x, canvas->referenceSize.y};
    }
    if (pt) prt = pt->gameObject().GetComponent<RectTransform>();
    if (prt) {
        parentRect = prt->WorldRect();
    } else {
        parentRect = Rect{0, 0, Canvas::kReferenceWidth, Canvas::kReferenceHeight};
    }
    float ax0 = parentRect.x + parentRect.width * anchorMin.x;
    float ay0 = parentRect.y + parentRect.height * anchorMin.y;
    float ax1 = parentRect.x + parentRect.width * anchorMax.x;
    float ay1 = parentRect.y + parentRect.height * anchorMax.y;
    // With the default anchors, pivot and size in a 1080 x 1920 parent at the origin, w = 0 + 100
    // and refX = 540, so x = 540 - 50 = 490.
    float w = (ax1 - ax0) + sizeDelta.x;
    float h = (ay1 - ay0) + sizeDelta.y;
    float refX = ax0 + (ax1 - ax0) * pivot.x;
    float refY = ay0 + (ay1 - ay0) * pivot.y;
    Vector3 lp = self.transform().localPosition();
    float px = refX + anchoredPosition.x + lp.x;
    float py = refY + anchoredPosition.y + lp.y;
    return Rect{px - w * pivot.x, py - h * pivot.y, w, h};
}

}  // namespace Engine
