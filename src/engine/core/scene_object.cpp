/*
 * Keeps the object tree consistent: parent and child links, poses, active state, scene membership,
 * tags and attached components. Poses are stored relative to the parent, and world values are
 * computed on demand by walking up the parent chain, so moving a parent needs no update below it.
 * Active state and scene are instead cached in each object and pushed down the tree when they
 * change. Engine hooks are called after the cached state is updated, so they see the new tree.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"

namespace Engine {

// ---- Transform

Transform* Transform::parent() const { return parent_ ? &parent_->transform_ : nullptr; }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject* newParent = parent ? &parent->owner_ : nullptr;
    if (newParent == parent_) return;
    // Walks up from the new parent before anything is changed, so a refused call leaves the tree
    // as it was. A cycle would make the upward walks and the recursive updates here run without
    // end.
    for (SceneObject* p = newParent; p; p = p->transform_.parent_)
        if (p == &owner_) throw std::logic_error("SetParent would make an object its own ancestor");
    // The world pose has to be read while the old parent is still linked; after the switch the
    // same local values would mean another place.
    Vector3 wp = position();
    Quaternion wr = rotation();
    if (parent_) {
        auto& sib = parent_->transform_.children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &owner_), sib.end());
    }
    parent_ = newParent;
    if (parent_) {
        parent_->transform_.children_.push_back(&owner_);
        owner_.SetSceneOfTree(parent_->scene_);
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
    }
    bool was = owner_.activeInHierarchy_;
    // A root counts as having an active parent. The engine is told only when the effective state
    // really flipped, for example when an active object moves under an inactive one.
    owner_.UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
    if (owner_.live_ && was != owner_.activeInHierarchy_)
        EngineInternals::ActiveChanged(owner_.engine_, owner_, owner_.activeInHierarchy_);
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) throw std::out_of_range("Transform child index out of range");
    return children_[index]->transform_;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->transform_.children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), &owner_) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->transform_.children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &owner_), sib.end());
    // The limit is taken after the object has left the list, so the index is its final place: with
    // A, B, C, moving A to 2 leaves B, C and then gives B, C, A. Oversized values, such as the one
    // from SetAsLastSibling, land at the end.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, &owner_);
}

void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Follows the first child whose name matches at each level and does not go back: with two children
// named A, "A/B" is looked for only under the first. An empty path returns this transform, and so
// "A/" finds A.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (SceneObject* c : cur->children_)
            if (!c->IsDestroyQueued() && c->name() == part) {
                next = &c->transform_;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = &t->parent_->transform_;
    return *t;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (SceneObject* p = parent_; p; p = p->transform_.parent_)
        s = Vector3::Scale(s, p->transform_.localScale_);
    return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotate, then move, and the parent repeats this on the result. With no rotation,
    // position x 1 and scale 2, local x 3 becomes 1 + 2 * 3 = 7.
    Vector3 p = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
    return parent_ ? parent_->transform_.TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Undoes TransformPoint in reverse: the ancestors first, from the root down, then this
    // object's move, rotation and scale. In the example above, 7 becomes (7 - 1) / 2 = 3.
    Vector3 p = parent_ ? parent_->transform_.InverseTransformPoint(world) : world;
    Vector3 d = localRotation_.Inverse() * (p - localPosition_);
    // An axis scaled to zero has no inverse; it yields 0 rather than an infinity or NaN that would
    // spread into stored positions.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(d.x, localScale_.x), div(d.y, localScale_.y), div(d.z, localScale_.z)};
}

Vector3 Transform::position() const {
    return parent_ ? parent_->transform_.TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->transform_.InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->transform_.rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    localRotation_ = parent_ ? parent_->transform_.rotation().Inverse() * world : world;
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 d = target - position();
    // The limit is on the squared length, so a target closer than about 1e-6 units gives no usable
    // direction and the rotation stays as it is.
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, up));
}

void Transform::Rotate(Vector3 e) { localRotation_ = localRotation_ * Quaternion::Euler(e.x, e.y, e.z); }

// ---- SceneObject

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() {
    EngineInternals::IndexTag(engine_, *this, tag_, {});
    // The base destructor would mark the object dead only after its members are gone. Doing it
    // here makes Refs to this object read as empty while its components are being destroyed.
    MarkDead();
    components_.clear();
}

void SceneObject::ClearForReuse() {
    EngineInternals::IndexTag(engine_, *this, tag_, {});
    tag_ = "Untagged";
    components_.clear();
    transform_.children_.clear();
    transform_.parent_ = nullptr;
}

void SceneObject::Reuse(std::string_view name, std::string_view suffix) {
    // Renew only swaps in a new token and does not clear the old one, so the object must already
    // have been marked dead; otherwise old Refs would still reach the reused storage.
    Renew();
    name_.assign(name);
    name_.append(suffix);
    activeSelf_ = activeInHierarchy_ = true;
    destroyQueued_ = live_ = flushSeen_ = false;
    scene_ = nullptr;
    index_ = tagSlot_ = 0;
    transform_.localPosition_ = {};
    transform_.localRotation_ = {};
    transform_.localScale_ = {1, 1, 1};
}

// An object belongs to the scene of its root, all the way down: a scene is unloaded by
// destroying its roots, and nothing may keep pointing at its record after that.
void SceneObject::SetSceneOfTree(SceneRecord* scene) {
    scene_ = scene;
    for (SceneObject* c : transform_.children_) c->SetSceneOfTree(scene);
}

void SceneObject::SetTag(std::string t) {
    if (t == tag_) return;
    EngineInternals::IndexTag(engine_, *this, tag_, t);
    tag_ = std::move(t);
    // Runs after tag_ has changed, so components read the new tag. Indexing with a fresh size
    // check keeps the loop valid if a callback attaches a component and the vector reallocates.
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->OnContactTagsChanged();
}

const std::string& SceneObject::sceneName() const {
    static const std::string none;
    return scene_ ? scene_->name : none;
}

bool SceneObject::IsKeptAcrossLoads() const { return scene_ && scene_->keptAcrossLoads; }

void SceneObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    bool was = activeInHierarchy_;
    UpdateActiveInHierarchy(transform_.parent_ ? transform_.parent_->activeInHierarchy_ : true);
    // Switching on a child of an inactive parent changes only activeSelf_; the effective state
    // stays false and no hook runs.
    if (live_ && was != activeInHierarchy_)
        EngineInternals::ActiveChanged(engine_, *this, activeInHierarchy_);
}

void SceneObject::UpdateActiveInHierarchy(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (SceneObject* c : transform_.children_) c->UpdateActiveInHierarchy(activeInHierarchy_);
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.object_ = this;
    components_.push_back(std::move(c));
    // The new component is last in the list, and the bound leaves it out: only those already
    // present are told that the set of contact tags may have grown.
    if (!ref.ContactTags().empty())
        for (std::size_t i = 0; i + 1 < components_.size(); ++i)
            components_[i]->OnContactTagsChanged();
    EngineInternals::ComponentAttached(engine_, ref);
}

bool SceneObject::SendMessage(std::string_view operation) {
    bool any = false;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyQueued_) continue;
        if (c->CallOperation(operation)) any = true;
    }
    return any;
}

}  // namespace Engine
