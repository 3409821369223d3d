/*
 * Finds which control lies under a point and passes clicks to it. Screen points, with y growing
 * upwards, go through ScreenToCanvas into reference units with y growing downwards; RaycastCanvas
 * then searches the list from CollectDrawList from the top down. That list is built anew for each
 * raycast, so it follows the scene's present state. IsPointerOverUI takes screen points, whereas
 * ClickAt expects canvas points.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/input/touch.h"
#include "engine/ui/controls.h"

namespace Engine {

float EventSystem::CanvasScale() const {
    // The smaller ratio lets the whole reference area fit. A 1080 x 2400 screen gives min(1, 1.25)
    // = 1, which leaves a 240 unit band above and below.
    return std::min(screenW_ / Canvas::kReferenceWidth, screenH_ / Canvas::kReferenceHeight);
}

Vector2 EventSystem::ScreenToCanvas(Vector2 screen) const {
    float s = CanvasScale();
    float offX = (screenW_ - Canvas::kReferenceWidth * s) / 2;
    float offY = (screenH_ - Canvas::kReferenceHeight * s) / 2;
    float topDownY = screenH_ - screen.y;
    return {(screen.x - offX) / s, (topDownY - offY) / s};
}

// Undoes the scale and offsets of ScreenToCanvas but not its flip: the result still measures y
// from the top of the screen.
Rect EventSystem::CanvasToScreen(const Rect& r) const {
    float s = CanvasScale();
    float offX = (screenW_ - Canvas::kReferenceWidth * s) / 2;
    float offY = (screenH_ - Canvas::kReferenceHeight * s) / 2;
    return {offX + r.x * s, offY + r.y * s, r.width * s, r.height * s};
}

std::vector<EventSystem::DrawItem> EventSystem::CollectDrawList() const {
    std::vector<DrawItem> out;
    for (SceneObject* root : engine_.Roots()) {
        root->VisitTree(false, [&](const SceneObject& o) {
            const Canvas* c = o.GetComponent<Canvas>();
            if (!c || !c->isActiveAndEnabled()) return true;
            // Walk this canvas's tree (stop at nested root canvases, which are visited on their own).
            struct Walker {
                std::vector<DrawItem>& out;
                int order;
                void Visit(const SceneObject& n, float alpha, bool first) {
                    if (!n.activeInHierarchy()) return;
                    if (!first) {
                        if (auto* nc = n.GetComponent<Canvas>(); nc && nc->isRootCanvas) return;
                    }
                    // alpha is a by-value parameter, so the product reaches this object and its
                    // descendants but not its siblings: 0.5 inside 0.5 gives 0.25.
                    if (auto* g = n.GetComponent<CanvasGroup>()) alpha *= g->alpha;
                    // An object without a RectTransform is left out, but its children are still
                    // visited. Parents are listed before children, so children lie on top.
                    if (auto* rt = n.GetComponent<RectTransform>())
                        out.push_back({const_cast<SceneObject*>(&n), rt->WorldRect(), alpha, order});
                    for (SceneObject* ch : n.transform().children()) Visit(*ch, alpha, false);
                }
            };
            Walker{out, c->sortingOrder}.Visit(o, 1.0f, true);
            return false;  // children belong to this canvas
        });
    }
    // The sort must be stable: canvases with equal order keep their tree order, on which
    // RaycastCanvas relies to find the topmost object.
    std::stable_sort(out.begin(), out.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.order < b.order; });
    return out;
}

SceneObject* EventSystem::RaycastCanvas(Vector2 p) const {
    auto items = CollectDrawList();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        SceneObject* o = it->object;
        if (!it->rect.Contains(p)) continue;
        bool blocked = false;
        // One group with blocksRaycasts off, on the object or anywhere above it, lets the point
        // through to the items beneath.
        for (const Transform* t = &o->transform(); t; t = t->parent())
            if (auto* g = t->gameObject().GetComponent<CanvasGroup>(); g && !g->blocksRaycasts) blocked = true;
        if (blocked) continue;
        const Graphic* gr = o->GetComponent<Graphic>();
        // A Text is no raycast target by default, so a point on a button's label falls through to
        // the button. A Selectable is hit even without a graphic.
        if ((gr && gr->raycastTarget && gr->isActiveAndEnabled()) || o->GetComponent<Selectable>()) return o;
    }
    return nullptr;
}

bool EventSystem::IsPointerOverUI(Vector2 screenPoint) const {
    return RaycastCanvas(ScreenToCanvas(screenPoint)) != nullptr;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
    const TouchInput* in = engine_.Service<TouchInput>();
    if (!in) return false;
    // A negative id stands for the mouse; an id that matches no current touch gives false.
    if (fingerId < 0) return IsPointerOverUI(in->mousePosition);
    for (const Touch& t : in->touches())
        if (t.fingerId == fingerId) return IsPointerOverUI(t.position);
    return false;
}

Selectable* EventSystem::ClickAt(Vector2 p) {
    SceneObject* hit = RaycastCanvas(p);
    if (!hit) return nullptr;
    // The hit may be a child, such as an image inside a button, so the control is looked up
    // through its parents.
    Selectable* s = hit->GetComponentInParent<Selectable>();
    if (!s) return nullptr;
    if (auto* b = dynamic_cast<Button*>(s)) {
        b->Click();
    } else if (auto* t = dynamic_cast<Toggle*>(s)) {
        t->Click();
    } else if (auto* sl = dynamic_cast<Slider*>(s)) {
        // The slider's own rectangle sets the value; a hit on a part of a slider that has
        // no rectangle of its own moves nothing.
        const RectTransform* rt = sl->gameObject().GetComponent<RectTransform>();
        if (sl->IsInteractable() && rt) {
            Rect r = rt->WorldRect();
            // A rectangle at x = 100, 400 wide, hit at 200 gives 0.25; with limits 0 and 10 that
            // asks for 2.5, which SetValue rounds to 3 for whole numbers.
            float f = r.width > 0 ? std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f) : 0;
            sl->SetValue(sl->minValue + f * (sl->maxValue - sl->minValue));
        }
    } else if (auto* in = dynamic_cast<InputField*>(s)) {
        if (in->IsInteractable()) {
            // Focus is cleared first and set afterwards, as the clicked field may itself be among
            // those found.
            for (InputField* other : engine_.FindObjectsOfType<InputField>(false)) other->isFocused = false;
            in->isFocused = true;
        }
    } else if (auto* d = dynamic_cast<Dropdown*>(s)) {
        // A click only opens or closes the list; the selected value stays as it is.
        if (d->IsInteractable()) d->expanded = !d->expanded;
    }
    // The control is returned even when it was not interactable and did nothing, so a non-null
    // result does not mean that the click took effect.
    return s;
}

}  // namespace Engine
