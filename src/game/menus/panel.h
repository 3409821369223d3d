// Menu screens as panels found by a text id, and the registry that finds them.
//
// A Panel shows or hides one UI element (its container). PanelManager discovers every panel
// under every canvas of the loaded scenes the first time it is used (active or not), and opens
// and closes them by id. Ids are exact, case-sensitive text; the first panel found keeps an
// id, later ones with the same id are ignored. The registry holds weak references only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"

class Panel : public Engine::Component {
public:
    // ---- scene data
    std::string id;                                // key under which the registry finds it
    Engine::Ref<Engine::RectTransform> container;  // shown while open, hidden while closed

    const std::string& ID() const { return id; }
    bool IsInitialized() const { return initialized; }
    bool IsOpen() const { return isOpen; }
    Engine::Canvas* Canvas() const { return canvas.get(); }
    void SetCanvas(Engine::Canvas* c) { canvas = c; }

    // Creation hook: the panel initialises itself (and so starts closed).
    void Awake() final { Initialize(); }
    // Once only: marks the panel initialised and closes it. Subclasses add their button
    // listeners before calling this, while IsInitialized() is still false.
    virtual void Initialize();
    // Raises the panel above its siblings and shows its container.
    virtual void Open();
    // Hides the container.
    virtual void Close();

protected:
    bool initialized = false;
    bool isOpen = false;
    Engine::Ref<Engine::Canvas> canvas;

private:
    void EnsureInitialized() {
        if (!initialized) Initialize();
    }
};

class PanelManager : public Engine::Component {
public:
    // The registry in use: the held one, else the first active PanelManager of the loaded
    // scenes, else a new object "PanelManager" in the active scene. Discovery runs once per
    // registry instance.
    static PanelManager& Singleton();
    // The panel registered under the id, or none.
    static Panel* GetSingleton(std::string_view id);
    // Unregistered ids do nothing (Open, Close) or give false (IsOpen).
    static void Open(std::string_view id);
    static void Close(std::string_view id);
    static bool IsOpen(std::string_view id);
    // Closes every registered panel that still exists.
    static void CloseAll();

    void OnDestroy() override;

    // For tests and tools: the canvases discovery walked.
    std::vector<Engine::Canvas*> Canvases() const;

private:
    void Initialize();
    Panel* Find(std::string_view id) const;

    std::map<std::string, Engine::Ref<Panel>, std::less<>> panels;
    bool initialized = false;
    std::vector<Engine::Ref<Engine::Canvas>> canvas;
};
