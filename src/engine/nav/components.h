// Navigation components. NavMeshSurface builds its scene's navigation mesh from the ground
// shapes below it when it is created; NavMeshAgent walks its object on that mesh. All agents of
// an engine share one crowd, moved once per frame in game time from a late hook (after Update),
// so nothing moves while the time scale is 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"

namespace Engine {

class Engine;
class NavMeshAgent;

// Builds the mesh from the ShapeRenderers of its object and children: a Plane is walkable
// ground (its size x and z at the object's position), a Box an obstacle. Geometry added to
// `extraGeometry` before creation is used as well.
class NavMeshSurface : public Component {
public:
    NavMeshSettings settings;
    NavMeshGeometry extraGeometry;

    void Awake() override;
    void OnDestroy() override;
    // Rebuilds from the current shapes; false (and an error line) when the build fails.
    bool BuildNavMesh();
    const NavMeshBuildResult& lastResult() const { return result_; }

private:
    NavMeshBuildResult result_;
};

class NavMeshAgent : public Component {
public:
    // Read when the agent joins the crowd (at the first navigation update after it is enabled);
    // speed and stoppingDistance also follow later changes.
    float speed = 3.5f;         // units per second
    float acceleration = 8.0f;  // units per second squared
    float angularSpeed = 120;   // degrees per second the object turns toward its velocity
    float stoppingDistance = 0;
    float radius = 0.5f;
    float height = 2.0f;
    bool updateRotation = true;
    // Velocity samples per update spent on steering around neighbours (read on joining).
    AvoidanceQuality obstacleAvoidance = AvoidanceQuality::Medium;

    // Heads for the mesh point nearest to `target`; false when no mesh lies near it. Before the
    // agent has joined the crowd the destination is kept and used when it joins.
    bool SetDestination(Vector3 target);
    // Stopped agents keep their destination and stand still until resumed.
    bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped);
    void Stop() { SetStopped(true); }
    void Resume() { SetStopped(false); }
    void ResetPath();
    // Path length still ahead; 0 without a destination or off the mesh.
    float remainingDistance() const;
    Vector3 velocity() const;
    Vector3 destination() const;
    bool hasPath() const;
    bool pathPending() const;
    // True once the agent stands on a mesh.
    bool isOnNavMesh() const { return static_cast<bool>(handle_); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavSystem;
    AgentHandle handle_{};
    std::uint32_t slot_ = 0;  // index in the system's list + 1
    bool stopped_ = false;
    bool hasTarget_ = false;
    Vector3 target_{};
    float appliedSpeed_ = 0;
    float appliedStopping_ = 0;
    float yaw_ = 0;  // heading last written by the crowd pass, degrees
    bool yawKnown_ = false;
};

// The per-engine mesh and crowd behind the components.
class NavSystem {
public:
    static NavSystem& Of(Engine& engine);
    explicit NavSystem(Engine& engine);
    ~NavSystem();
    NavSystem(const NavSystem&) = delete;
    NavSystem& operator=(const NavSystem&) = delete;

    bool hasMesh() const { return crowd_ != nullptr; }
    NavMesh* mesh() { return mesh_.get(); }
    NavCrowd* crowd() { return crowd_.get(); }
    std::size_t agentCount() const { return agents_.size(); }
    // Moves every agent by `dt` seconds of game time and writes their poses (the late hook).
    void Update(float dt);

private:
    friend class NavMeshSurface;
    friend class NavMeshAgent;
    NavMeshBuildResult Build(NavMeshSurface& surface, const NavMeshGeometry& geometry,
                             const NavMeshSettings& settings);
    void DropMesh(NavMeshSurface& surface);
    void Register(NavMeshAgent& a);
    void Unregister(NavMeshAgent& a);
    void Join(NavMeshAgent& a);
    void Leave(NavMeshAgent& a);

    Engine& engine_;
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<NavCrowd> crowd_;
    NavMeshSurface* surface_ = nullptr;
    std::vector<NavMeshAgent*> agents_;  // enabled agents; those without a handle wait for a mesh
    std::uint64_t hook_ = 0;
};

}  // namespace Engine
