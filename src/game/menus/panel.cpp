/*
 * Opens and closes menu panels and finds them by id. The static PanelManager calls go through
 * Singleton, which picks or creates the registry for the current engine and lets it discover the
 * panels once; Open and Close then act on the Panel found. Panels added after that discovery are
 * not registered.
 */
#include "game/menus/panel.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace {
struct PanelManagerStatics {
    Engine::Ref<PanelManager> singleton;
};
PanelManagerStatics& Statics() {
    return Engine::Engine::Current().Static<PanelManagerStatics>();
}
}  // namespace

// ---- Panel -------------------------------------------------------------------------------

void Panel::Initialize() {
    if (initialized) return;
    // Set before Close, which calls EnsureInitialized and would otherwise recurse back here
    // without end.
    initialized = true;
    Close();
}

void Panel::Open() {
    // If Awake has not run yet, initialising now keeps a later Awake from closing the panel just
    // opened.
    EnsureInitialized();
    transform().SetAsLastSibling();
    if (Engine::RectTransform* c = container.get()) c->gameObject().SetActive(true);
    // Set even when there is no container, so IsOpen tells the last call made, not what is
    // visible.
    isOpen = true;
}

void Panel::Close() {
    EnsureInitialized();
    if (Engine::RectTransform* c = container.get()) c->gameObject().SetActive(false);
    isOpen = false;
}

// ---- PanelManager ------------------------------------------------------------------------

PanelManager& PanelManager::Singleton() {
    PanelManagerStatics& s = Statics();
    // A registry queued for destruction still exists but is on its way out, so it is replaced at
    // once.
    if (!s.singleton || s.singleton->gameObject().IsDestroyQueued()) {
        Engine::Engine& engine = Engine::Engine::Current();
        PanelManager* found = nullptr;
        for (PanelManager* m : engine.FindObjectsOfType<PanelManager>(false)) {
            if (!m->gameObject().IsDestroyQueued()) {
                found = m;
                break;
            }
        }
        if (!found) found = &engine.CreateObject("PanelManager").AddComponent<PanelManager>();
        s.singleton = found;
    }
    PanelManager& registry = *s.singleton;
    registry.Initialize();
    return registry;
}

void PanelManager::Initialize() {
    if (initialized) return;
    // Set before the walk, so a nested Singleton call does not clear the lists and start again.
    initialized = true;
    panels.clear();
    canvas.clear();
    for (Engine::Canvas* c : Engine::Engine::Current().FindObjectsOfType<Engine::Canvas>(true))
        canvas.emplace_back(c);
    for (const Engine::Ref<Engine::Canvas>& c : canvas) {
        if (!c) continue;
        for (Panel* panel : c->gameObject().GetComponentsInChildren<Panel>(true)) {
            // A panel under nested canvases may turn up more than once; the first canvas walked
            // keeps it.
            if (panel->ID().empty() || panels.contains(panel->ID())) continue;
            panel->Initialize();
            panel->SetCanvas(c.get());
            panels.emplace(panel->ID(), Engine::Ref<Panel>(panel));
        }
    }
}

Panel* PanelManager::Find(std::string_view id) const {
    auto it = panels.find(id);
    // The result is also null when the registered panel has since been destroyed.
    return it == panels.end() ? nullptr : it->second.get();
}

Panel* PanelManager::GetSingleton(std::string_view id) {
    return Singleton().Find(id);
}

void PanelManager::Open(std::string_view id) {
    if (Panel* p = GetSingleton(id)) p->Open();
}

void PanelManager::Close(std::string_view id) {
    if (Panel* p = GetSingleton(id)) p->Close();
}

bool PanelManager::IsOpen(std::string_view id) {
    Panel* p = GetSingleton(id);
    return p && p->IsOpen();
}

void PanelManager::CloseAll() {
    PanelManager& registry = Singleton();
    // Copy: a panel's Close may not change the map, but keep the walk independent of it.
    std::vector<Engine::Ref<Panel>> all;
    for (const auto& [id, panel] : registry.panels) all.push_back(panel);
    for (const auto& panel : all)
        if (Panel* p = panel.get()) p->Close();
}

void PanelManager::OnDestroy() {
    PanelManagerStatics& s = Statics();
    // A successor may already be held, and this one must not clear it.
    if (s.singleton.get() == this) s.singleton.reset();
}

std::vector<Engine::Canvas*> PanelManager::Canvases() const {
    std::vector<Engine::Canvas*> out;
    for (const auto& c : canvas)
        if (c) out.push_back(c.get());
    return out;
}
