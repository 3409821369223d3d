// The bullet pool (ObjectPoolManager) and the tower bullet (Projectile). The pool makes its
// bullets once, hands them out active and takes them back inactive; a template switch replaces
// the queued bullets at once and the flying ones as they return.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"

namespace Engine {
class SceneObject;
class Collider;
}  // namespace Engine
class PlayerHealth;
class TowerControl;

// A first-in first-out queue on one ring of slots that keeps its storage once grown: bullets pass
// through the pool's queue every frame, and a deque would take and give back blocks as they do.
template <class T>
class RingQueue {
public:
    class const_iterator {
    public:
        const_iterator(const RingQueue* q, std::size_t i) : q_(q), i_(i) {}
        const T& operator*() const { return q_->at(i_); }
        const T* operator->() const { return &q_->at(i_); }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const RingQueue* q_;
        std::size_t i_;
    };

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    T& front() { return slots_[head_]; }
    const T& back() const { return at(count_ - 1); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }
    void clear() {
        while (!empty()) pop_front();
    }
    void pop_front() {
        slots_[head_] = T{};
        head_ = (head_ + 1) % slots_.size();
        --count_;
    }
    template <class... A>
    void emplace_back(A&&... args) {
        if (count_ == slots_.size()) Grow();
        slots_[(head_ + count_) % slots_.size()] = T(std::forward<A>(args)...);
        ++count_;
    }

private:
    const T& at(std::size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
    void Grow() {
        std::vector<T> bigger(slots_.empty() ? 16 : 2 * slots_.size());
        for (std::size_t i = 0; i < count_; ++i)
            bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
        slots_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<T> slots_;
    std::size_t head_ = 0, count_ = 0;
};

class ObjectPoolManager : public Engine::Component {
public:
    Engine::TemplateRef bulletTemplate;
    int poolSize = 20;

    // An active bullet at the given pose; a new one when the queue is empty. Throws
    // std::logic_error when a new one is needed and there is no bullet template.
    Engine::SceneObject& GetBullet(Engine::Vector3 position, Engine::Quaternion rotation);
    void ReturnBullet(Engine::SceneObject& bullet);
    void UpdateBulletTemplate(Engine::TemplateRef newBulletTemplate);

    std::size_t queuedCount() const { return bulletPool.size(); }
    std::size_t activeCount() const { return activeBullets.size(); }
    const RingQueue<Engine::Ref<Engine::SceneObject>>& queue() const { return bulletPool; }

    void Awake() override;

private:
    void InitializePool();
    Engine::SceneObject& MakeInactive();
    void Untrack(Engine::SceneObject& bullet);

    RingQueue<Engine::Ref<Engine::SceneObject>> bulletPool;
    std::vector<Engine::Ref<Engine::SceneObject>> activeBullets;
};

class Projectile : public Engine::Component {
public:
    float speed = 10.0f;
    float lifetime = 5.0f;
    int damage = 1;
    int originalDamage = 0;
    Engine::TemplateRef hitEffectTemplate;
    float hitEffectDuration = 1.0f;
    float lifetimeCounter = 0;

    void Initialize(PlayerHealth* health, TowerControl* tower, ObjectPoolManager* pool);

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    std::span<const std::string_view> ContactTags() const override;

    void ReturnToPool();
    KV_OPERATIONS(Projectile, KV_OP(Projectile, ReturnToPool))

private:
    friend class ObjectPoolManager;
    void TriggerHitEffect();
    Engine::Ref<PlayerHealth> playerHealth;
    Engine::Ref<TowerControl> towerControl;
    Engine::Ref<ObjectPoolManager> poolManager;
    std::size_t activeSlot_ = 0;  // index in the pool's active list + 1; 0 when queued
};
