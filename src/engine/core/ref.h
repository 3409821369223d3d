// Object base and Ref<T>, a weak handle to a scene object or component.
// A Ref reads as empty once the engine has destroyed what it points to, so
// statics and fields may keep Refs without clearing them on destruction.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/object_storage.h"

namespace Engine {

// Shared flag that outlives the object it describes; cleared on destruction.
struct LifeToken {
    bool alive = true;
};

// Base of everything the engine owns and hands out through Ref<T>. Its storage comes from the
// runtime's object storage, so that objects made over and over reuse it.
class Object {
public:
    Object() : life_(NewLifeToken()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->alive = false; }

    bool IsAlive() const { return life_->alive; }
    const std::shared_ptr<LifeToken>& Life() const { return life_; }

    static void* operator new(std::size_t bytes) { return ObjectStorage::Allocate(bytes); }
    static void* operator new(std::size_t, void* at) noexcept { return at; }
    static void operator delete(void* p, std::size_t bytes) noexcept {
        ObjectStorage::Free(p, bytes);
    }

protected:
    // Marks the object as destroyed for every Ref, before its memory goes away.
    void MarkDead() { life_->alive = false; }
    // A fresh identity for storage taken up again: Refs to what was there stay empty.
    void Renew() { life_ = NewLifeToken(); }

private:
    static std::shared_ptr<LifeToken> NewLifeToken() {
        return std::allocate_shared<LifeToken>(ObjectStorage::Allocator<LifeToken>{});
    }

    std::shared_ptr<LifeToken> life_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit by design, like a plain pointer
        if (p) {
            life_ = static_cast<const Object*>(p)->Life();
            ptr_ = p;
        }
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : life_(o.life_), ptr_(o.ptr_) {}

    // The object, or nullptr once it has been destroyed (or was never set).
    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    // Only for a live target: checked in debug builds, where a dead or unset Ref stops with
    // this message instead of reading through a null pointer.
    T& operator*() const {
        T* p = get();
        assert(p != nullptr && "Ref<T>::operator* on a destroyed or unset object");
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    bool IsSet() const { return ptr_ != nullptr; }
    void reset() {
        life_.reset();
        ptr_ = nullptr;
    }

    // Identity comparison of live targets; two empty Refs compare equal.
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    template <class U>
    friend class Ref;
    std::shared_ptr<LifeToken> life_;
    T* ptr_ = nullptr;
};

}  // namespace Engine
