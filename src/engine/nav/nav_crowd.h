// Agents walking on a NavMesh, on top of DetourCrowd (path following, local steering, obstacle
// avoidance and separation between agents). A NavMeshAgent component owns one AgentHandle, reads
// its position after each Update and writes it to its object.
//
// Units: world units (metres), seconds of game time. Not thread-safe: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace Engine {

// Names one agent of one NavCrowd; a default handle names nothing. A handle whose agent was
// removed is stale (Contains() is false) and never names another agent.
struct AgentHandle {
    std::uint32_t index = 0;       // crowd slot + 1; 0 = no agent
    std::uint32_t generation = 0;  // bumped each time the slot is freed
    constexpr explicit operator bool() const { return index != 0; }
    constexpr bool operator==(const AgentHandle&) const = default;
};

// Obstacle-avoidance sampling quality (the velocity samples DetourCrowd tries per agent per
// update: None 0, Low about 11, Medium about 22, Good about 45, High about 66).
enum class AvoidanceQuality : std::uint8_t { None, Low, Medium, Good, High };

struct NavCrowdSettings {
    int maxAgents = 2048;         // capacity; AddAgent fails beyond it
    float maxAgentRadius = 1.0f;  // the largest agent radius the crowd will be given
    // Medium is the default: with hundreds of agents heading for one spot the neighbours, not
    // the sampling, decide the outcome, and Medium costs a third of High per agent while still
    // steering cleanly around neighbours.
    AvoidanceQuality defaultAvoidance = AvoidanceQuality::Medium;
};

struct AgentParams {
    float speed = 3.5f;         // top speed, units per second
    float acceleration = 8.0f;  // units per second squared
    float radius = 0.5f;        // at most NavCrowdSettings::maxAgentRadius
    float height = 2.0f;
    float stoppingDistance = 0.0f;  // the agent halts once its remaining distance is within this
    AvoidanceQuality avoidance = AvoidanceQuality::Medium;
};

class NavCrowd {
public:
    // `mesh` must be built and must outlive the crowd (and not be rebuilt while it exists);
    // throws std::invalid_argument otherwise.
    explicit NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings = {});
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Places an agent at the mesh point nearest to `position`. An empty handle when the crowd is
    // full or no mesh lies near the position; std::invalid_argument for parameters out of range.
    [[nodiscard]] AgentHandle AddAgent(Vector3 position, const AgentParams& params = {});
    // Removing an empty or stale handle does nothing.
    void RemoveAgent(AgentHandle h);
    [[nodiscard]] bool Contains(AgentHandle h) const;

    // Heads for the mesh point nearest to `destination`; false (and no change) when there is no
    // mesh near it. While stopped, the destination is kept for Resume(). Calling it every frame
    // with a target that barely moves is cheap: a new path is asked for only when the target
    // moved more than 5 cm from the one last requested.
    bool SetDestination(AgentHandle h, Vector3 destination);
    // Drops the destination and the path; the agent brakes to a halt.
    void ResetPath(AgentHandle h);
    // Stop: the agent stops following its path at once (velocity zero) and keeps its
    // destination. Other agents may still push it aside. Resume: it heads for the kept
    // destination again.
    void Stop(AgentHandle h);
    void Resume(AgentHandle h);
    [[nodiscard]] bool IsStopped(AgentHandle h) const;

    // Moves the agent at once to the mesh point nearest to `position` (for an object that scene
    // logic moved), with zero velocity; an agent under way plans again from there. False (and no
    // change) when no mesh lies near the position.
    bool Warp(AgentHandle h, Vector3 position);

    void SetSpeed(AgentHandle h, float speed);
    void SetStoppingDistance(AgentHandle h, float distance);
    [[nodiscard]] float StoppingDistance(AgentHandle h) const;

    [[nodiscard]] Vector3 Position(AgentHandle h) const;
    [[nodiscard]] Vector3 Velocity(AgentHandle h) const;
    // The destination as placed on the mesh; the agent's position when it has none.
    [[nodiscard]] Vector3 Destination(AgentHandle h) const;
    // Length of the path still ahead (its corners, then a straight line to the destination);
    // 0 without a destination.
    [[nodiscard]] float RemainingDistance(AgentHandle h) const;
    // True while the agent has a destination with a path to it (also once arrived or stopped).
    [[nodiscard]] bool HasPath(AgentHandle h) const;
    // True while the path to a new destination is still being searched.
    [[nodiscard]] bool PathPending(AgentHandle h) const;

    // Moves every agent by `dt` seconds of game time; dt ≤ 0 moves nothing.
    void Update(float dt);

    [[nodiscard]] std::size_t AgentCount() const { return liveCount_; }
    [[nodiscard]] int Capacity() const;

    // Bytes our side keeps per agent (our slot; Detour's own agent record is reported apart).
    [[nodiscard]] static std::size_t BytesPerAgentOurs();
    [[nodiscard]] static std::size_t BytesPerAgentDetour();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::size_t liveCount_ = 0;
};

}  // namespace Engine
