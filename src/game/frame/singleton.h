// Singleton<T>: base of a component that exists once per process (per Engine), survives
// scene loads and turns later copies away. Derive as `class CachingManager : public
// Singleton<CachingManager>`. GetInstance() finds the registered one, or the first active T
// in the loaded scenes, or creates an object named after T carrying one.
//
// The registration is weak (a Ref): once the engine destroys the registered object, the
// next GetInstance() finds or creates another. After the application's quit hook has run
// on a T, GetInstance() gives none for the rest of the engine's life.
//
// DontDestroyOnLoad: a component without fields whose object survives scene loads.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "game/frame/type_name.h"

namespace Assets::Scripts {

template <class T>
class Singleton : public Engine::Component {
public:
    // The registered T, found or created on demand; none once quitting. Main thread only.
    static T* GetInstance() {
        Statics& s = statics();
        if (s.applicationIsQuitting) return nullptr;
        Engine::Engine& engine = Engine::Engine::Current();
        if (!s.instance) s.instance = engine.template FindObjectOfType<T>();
        if (!s.instance) {
            Engine::SceneObject& obj = engine.CreateObject(SimpleTypeName<T>());
            // The creation hook runs inside AddComponent and registers the new component.
            s.instance = &obj.AddComponent<T>();
        }
        return s.instance.get();
    }

protected:
    Singleton() = default;

    // Creation hook. A subclass that overrides it calls Singleton<T>::Awake() first; its
    // own steps then run in every case, also on a copy that is about to be destroyed.
    void Awake() override {
        Statics& s = statics();
        Engine::Engine& engine = gameObject().engine();
        T* self = static_cast<T*>(this);
        if (!s.instance) {
            s.instance = self;
            engine.DontDestroyOnLoad(gameObject());
        } else if (s.instance.get() != self) {
            engine.Destroy(gameObject());
        } else {
            // GetInstance found this component before its creation hook ran.
            engine.DontDestroyOnLoad(gameObject());
        }
    }

    // Quit hook: from now on GetInstance() gives none for T. A subclass that overrides it
    // calls Singleton<T>::OnApplicationQuit() too.
    void OnApplicationQuit() override { statics().applicationIsQuitting = true; }

private:
    struct Statics {
        Engine::Ref<T> instance;
        bool applicationIsQuitting = false;
    };
    static Statics& statics() { return Engine::Engine::Current().Static<Statics>(); }
};

}  // namespace Assets::Scripts

// Marks its own object to survive scene loads. No registration, no check for copies.
class DontDestroyOnLoad : public Engine::Component {
protected:
    void Awake() override;
};
