// The engine's scenes: the registry of builders by name, load and unload requests (taken up at
// the start of the next frame), building a scene with its creation hooks held back until every
// object exists, and the queries on what is loaded.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/hook_call.h"

namespace Engine {

// Registering a name a second time replaces the earlier builder.
void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    AssertMainThread();
    registry_[std::move(name)] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const {
    return registry_.find(name) != registry_.end();
}

// Only queues the request. The same name may be queued more than once, and each entry builds its
// own scene. An unknown name is reported and dropped here.
void Engine::LoadScene(std::string name, LoadSceneMode mode) {
    AssertMainThread();
    if (!HasScene(name)) {
        console_.Error("Scene '" + name +
                       "' couldn't be loaded because it has not been added to the build settings");
        return;
    }
    loadRequests_.emplace_back(std::move(name), mode);
}

// The returned operation is shared with asyncOps_, so the load goes on even if the caller drops
// the pointer. An unknown name gives null.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string name, LoadSceneMode mode) {
    AssertMainThread();
    if (!HasScene(name)) {
        console_.Error("Scene '" + name +
                       "' couldn't be loaded because it has not been added to the build settings");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = std::move(name);
    op->mode_ = mode;
    asyncOps_.push_back(op);
    return op;
}

// Takes the first loaded scene of that name. Returns null if there is none, if it is the only
// loaded scene, or if its unload is already pending.
std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(std::string_view name) {
    AssertMainThread();
    SceneRecord* rec = nullptr;
    int loaded = 0;
    for (auto& s : scenes_)
        if (s->loaded) {
            ++loaded;
            if (!rec && s->name == name) rec = s.get();
        }
    if (!rec || loaded <= 1) return nullptr;
    // Compares handles rather than names, since two loaded scenes can share a name.
    for (auto& op : asyncOps_)
        if (op->unload_ && op->unloadHandle_ == rec->handle && !op->done_) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    op->unload_ = true;
    op->scene_ = std::string(name);
    op->unloadHandle_ = rec->handle;
    asyncOps_.push_back(op);
    return op;
}

void Engine::ProcessSceneRequests() {
    // A load requested while a scene is being built lands in the emptied list and is taken up in
    // the next round. The limit of 8 stops a scene that keeps requesting a load from holding the
    // frame forever; what is left waits for the next call.
    for (int round = 0; round < 8 && !loadRequests_.empty(); ++round) {
        auto requests = std::move(loadRequests_);
        loadRequests_.clear();
        for (auto& [name, mode] : requests) BuildScene(name, mode);
    }
    // Iterates over a copy because building or unloading can start new operations, which would
    // grow asyncOps_ under the loop. Those are first looked at in the next call.
    auto ops = asyncOps_;
    for (auto& op : ops) {
        if (op->done_) continue;
        if (op->unload_) {
            // The loop must stop after UnloadRecord, which erases from scenes_ and so invalidates
            // the iterators. If the scene has already gone, for example through a Single load, the
            // operation still completes.
            for (auto& s : scenes_)
                if (s->handle == op->unloadHandle_ && s->loaded) {
                    UnloadRecord(s.get());
                    break;
                }
            op->progress = 1;
            op->done_ = true;
            continue;
        }
        // An operation at 0 goes to 0.45, then 0.9, and is built on the third call. It stays at
        // 0.9 for as long as allowSceneActivation is false.
        if (op->progress < 0.9f) {
            op->progress = std::min(0.9f, op->progress + 0.45f);
        } else if (op->allowSceneActivation) {
            BuildScene(op->scene_, op->mode_);
            op->progress = 1;
            op->done_ = true;
        }
    }
    std::erase_if(asyncOps_, [](const std::shared_ptr<AsyncOperation>& o) { return o->done_; });
}

// Queues only the scene's root objects. The record is erased last because the objects' scene_
// pointers refer to it; rec dangles once this returns.
void Engine::UnloadRecord(SceneRecord* rec) {
    for (auto& o : objects_)
        if (o && o->scene_ == rec && !o->transform_.parent_) QueueDestroy(*o);
    FlushDestroyed();
    rec->loaded = false;
    // The active scene falls to the earliest remaining loaded one, or to none.
    if (active_ == rec) {
        active_ = nullptr;
        for (auto& s : scenes_)
            if (s->loaded && s.get() != rec) {
                active_ = s.get();
                break;
            }
    }
    std::erase_if(scenes_, [rec](const std::unique_ptr<SceneRecord>& s) { return s.get() == rec; });
}

void Engine::BuildScene(const std::string& name, LoadSceneMode mode) {
    auto it = registry_.find(name);
    if (it == registry_.end()) return;
    if (mode == LoadSceneMode::Single) {
        std::vector<SceneRecord*> old;
        for (auto& s : scenes_)
            if (s->loaded) old.push_back(s.get());
        // Objects in kept_, and those with no scene, survive a Single load.
        for (auto& o : objects_)
            if (o && o->scene_ && o->scene_ != &kept_ && !o->transform_.parent_) QueueDestroy(*o);
        FlushDestroyed();
        // Marked only after the flush, so code that runs during destruction still finds the old
        // scenes loaded.
        for (SceneRecord* r : old) r->loaded = false;
        std::erase_if(scenes_, [](const std::unique_ptr<SceneRecord>& s) { return !s->loaded; });
        active_ = nullptr;
    }
    auto rec = std::make_unique<SceneRecord>();
    rec->name = name;
    rec->handle = nextSceneHandle_++;
    rec->loaded = true;
    // The record lives on the heap, so this pointer stays valid when scenes_ grows or moves its
    // elements.
    SceneRecord* r = rec.get();
    scenes_.push_back(std::move(rec));
    // An additive load leaves the active scene alone. After a Single load active_ is null, so the
    // new scene takes its place.
    if (!active_) active_ = r;

    // The build state is set aside and put back afterwards, so a build begun inside another one
    // doesn't mix its roots with the outer scene's.
    SceneRecord* savedBuilding = building_;
    std::vector<SceneObject*> savedRoots;
    savedRoots.swap(builtRoots_);
    building_ = r;
    const std::string hook = "Building scene '" + name + "'";
    // A builder that throws is reported, and the roots it had already added to builtRoots_ are
    // still awakened.
    CallHook(nullptr, hook, [&] { it->second(*this); });
    building_ = savedBuilding;
    std::vector<SceneObject*> roots;
    roots.swap(builtRoots_);
    builtRoots_.swap(savedRoots);
    // Awakening one root can destroy another, so each reference is tested just before its turn.
    std::vector<Ref<SceneObject>> refs(roots.begin(), roots.end());
    for (auto& ref : refs)
        if (ref) Awaken(*ref);
    sceneLoaded.Raise(name);
}

SceneRecord* Engine::ActiveRecord() const {
    return active_;
}

Scene Engine::GetActiveScene() const {
    if (!active_) return {};
    return Scene(active_->name, active_->handle, active_->loaded);
}

// Picks the first loaded scene of that name; with no match the active scene stays as it was.
bool Engine::SetActiveScene(std::string_view name) {
    AssertMainThread();
    for (auto& s : scenes_)
        if (s->loaded && s->name == name) {
            active_ = s.get();
            return true;
        }
    return false;
}

Scene Engine::GetSceneByName(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->loaded && s->name == name) return Scene(s->name, s->handle, true);
    return {};
}

int Engine::sceneCount() const {
    int n = 0;
    for (auto& s : scenes_)
        if (s->loaded) ++n;
    return n;
}

std::vector<Scene> Engine::LoadedScenes() const {
    std::vector<Scene> out;
    for (auto& s : scenes_)
        if (s->loaded) out.emplace_back(s->name, s->handle, true);
    return out;
}

}  // namespace Engine
