// Navigation components. NavMeshSurface builds its scene's navigation mesh from the ground
// shapes below it when it is created; NavMeshAgent walks its object on that mesh. All agents of
// an engine share one crowd, advanced in fixed steps of game time (the engine's fixed step, as
// physics) from a late hook (after Update), so nothing moves while the time scale is 0 and the
// crowd costs the same per second of play at any frame rate. Each frame the objects are placed
// between their poses of the last two crowd steps, by the share of the next step already
// elapsed, so movement stays smooth at any frame rate (it trails the crowd by under one step).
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
    float yaw_ = 0;  // heading after the last crowd step, degrees
    bool yawKnown_ = false;
    float fromYaw_ = 0;     // heading after the step before
    bool turned_ = false;   // the heading changed in the last step
    bool turning_ = false;  // it changed in one of the last two: written every frame
    Vector3 from_{};        // crowd position after the step before the last
    Vector3 to_{};          // crowd position after the last step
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
    // Adds `dt` seconds of game time, runs the crowd steps now due and writes every agent's pose
    // (the late hook).
    void Update(float dt);
    // Seconds of game time per crowd step, and the steps run so far.
    float stepSeconds() const;
    std::uint64_t stepCount() const { return steps_; }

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
    void StepCrowd(float step, const float* writeShare);
    bool TurnTowardsVelocity(NavMeshAgent& a, float step);
    void WritePoses(float share);
    void WritePose(NavMeshAgent& a, float share);

    Engine& engine_;
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<NavCrowd> crowd_;
    NavMeshSurface* surface_ = nullptr;
    std::vector<NavMeshAgent*> agents_;  // enabled agents; those without a handle wait for a mesh
    std::uint64_t hook_ = 0;
    double pending_ = 0;  // game time not yet stepped
    std::uint64_t steps_ = 0;
};

}  // namespace Engine
