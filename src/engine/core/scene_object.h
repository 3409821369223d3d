// SceneObject: a named, tagged node of a scene with a transform, ordered children and
// components. Owned by the engine (inside a scene or the "kept across loads" set);
// everyone else holds Ref<SceneObject>.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace Engine {

class SceneObject;
struct SceneRecord;

// Position, rotation and scale relative to the parent, with world-space views.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    SceneObject& gameObject() const { return owner_; }
    Transform* parent() const;
    // Re-parents; with worldPositionStays the world pose is kept. nullptr makes a root.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(int index);
    // Child by name, or a "/"-separated path of names below this transform.
    Transform* Find(std::string_view path) const;
    Transform& root();

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    void SetPositionAndRotation(Vector3 p, Quaternion q) {
        SetPosition(p);
        SetRotation(q);
    }
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 lossyScale() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    void LookAt(Vector3 worldTarget, Vector3 up = Vector3::up());
    void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(Vector3 eulerDegrees);

    const std::vector<SceneObject*>& children() const { return children_; }

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject& owner_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
};

class SceneObject : public Object {
public:
    // Use Engine::CreateObject or Instantiate; objects are owned by the engine.
    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t);
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs OnEnable/OnDisable (and first-time Awake) for the affected components;
    // deactivation ends their routines.
    void SetActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    // The name of the scene this object belongs to ("DontDestroyOnLoad" when kept).
    const std::string& sceneName() const;
    bool IsKeptAcrossLoads() const;
    bool IsDestroyQueued() const { return destroyQueued_; }

    // Adds a component; on a live, active object its Awake and OnEnable run inside the call.
    template <class T, class... A>
    T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        AttachComponent(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) out.push_back(t);
        return out;
    }
    // Depth first: this object, then its children in order. Inactive children (and an
    // inactive self) are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitTree(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitTree(includeInactive, [&](const SceneObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->transform_.parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the named operation on every component that has it; false when none had it.
    bool SendMessage(std::string_view operation);

    // Visits this object and its descendants depth first while fn returns true.
    template <class Fn>
    bool VisitTree(bool includeInactive, Fn&& fn) const {
        if (!includeInactive && !activeInHierarchy_) return true;
        if (!fn(*this)) return false;
        for (SceneObject* c : transform_.children_)
            if (!c->destroyQueued_ && !c->VisitTree(includeInactive, fn)) return false;
        return true;
    }

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    void MarkDeadPublic() { MarkDead(); }
    // Keeping a destroyed object's storage for a later one: drops its components, children and
    // tag; Reuse() then makes it a new, empty object named `name` + `suffix`.
    void ClearForReuse();
    void Reuse(std::string_view name, std::string_view suffix);
    void AttachComponent(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy(bool parentActive);
    void SetSceneOfTree(SceneRecord* scene);

    Engine& engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    bool live_ = false;  // hooks may run (scene build finished)
    bool flushSeen_ = false;  // taken by the running destruction pass
    SceneRecord* scene_ = nullptr;  // its root's scene (the record lives while the root does)
    std::size_t index_ = 0;    // slot in the engine's object list
    std::size_t tagSlot_ = 0;  // place in the engine's list of objects with this tag
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace Engine
