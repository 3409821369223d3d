/*
 * Moves agents over a built navigation mesh through a dtCrowd, and adds stopping, arrival and
 * generation-checked handles in an array that shares the dtCrowd's indices. A destination is
 * snapped to the nearest polygon and requested from Detour; Update then advances the crowd and
 * halts the agents that have arrived. Stopping and arriving drop Detour's own target, so the raw
 * target is kept here and requested again when the agent moves on. The mesh must outlive the
 * crowd, which counts itself on it until destroyed.
 */
#include "engine/nav/nav_crowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/nav/detail/nav_mesh_impl.h"

namespace Engine {

namespace {

struct DtCrowdDeleter {
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

// A new path is requested only when the target moved farther than this from the last request.
constexpr float kRetargetDistance = 0.05f;

// Crowd agents slow down as they near the goal and only approach it; this much short counts.
constexpr float kArriveTolerance = 0.01f;

Vector3 V(const float* p) {
    return {p[0], p[1], p[2]};
}

float Dist(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Avoidance presets, indexed by AvoidanceQuality (DetourCrowd's demo values for Low..High).
dtObstacleAvoidanceParams AvoidanceParams(AvoidanceQuality q) {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    switch (q) {
        // None shares Low's values so that its slot is filled too; AddAgent leaves the avoidance
        // flag off for such agents.
        case AvoidanceQuality::None:
        case AvoidanceQuality::Low:
            p.adaptiveDivs = 5, p.adaptiveRings = 2, p.adaptiveDepth = 1;
            break;
        case AvoidanceQuality::Medium:
            p.adaptiveDivs = 5, p.adaptiveRings = 2, p.adaptiveDepth = 2;
            break;
        case AvoidanceQuality::Good:
            p.adaptiveDivs = 7, p.adaptiveRings = 2, p.adaptiveDepth = 3;
            break;
        case AvoidanceQuality::High:
            p.adaptiveDivs = 7, p.adaptiveRings = 3, p.adaptiveDepth = 3;
            break;
    }
    return p;
}

}  // namespace

struct NavCrowd::Impl {
    struct Agent {
        Vector3 destination{};  // as placed on the mesh
        Vector3 requested{};    // the target of the last path request
        float stoppingDistance = 0;
        std::uint32_t generation = 0;
        bool live = false;
        bool hasDestination = false;
        bool stopped = false;  // Stop(): not following, destination kept
        bool arrived = false;  // within stopping distance: holding, destination kept
    };

    // Not owned; the destructor still writes to it.
    NavMesh::Impl* mesh = nullptr;
    std::unique_ptr<dtCrowd, DtCrowdDeleter> crowd;
    std::vector<Agent> agents;  // indexed like the dtCrowd agents
    // Half sizes of the box searched for the nearest polygon; the constructor replaces x and z,
    // while y stays 4 up and down.
    float halfExtents[3] = {2, 4, 2};
    float maxRadius = 0;

    // Handles hold the slot plus one, so index 0 means no agent. The generation tells apart agents
    // that used the same slot: the first agent in slot 0 gets {1, 0}, removal raises the
    // generation to 1, and the old handle then gives -1 even when the slot is taken again.
    int Index(AgentHandle h) const {
        if (h.index == 0 || h.index > agents.size()) return -1;
        const Agent& a = agents[h.index - 1];
        return (a.live && a.generation == h.generation) ? static_cast<int>(h.index - 1) : -1;
    }
    int Require(AgentHandle h) const {
        int i = Index(h);
        if (i < 0) throw std::invalid_argument("NavCrowd: the agent handle names no agent");
        return i;
    }
    dtCrowdAgent& Dt(int i) { return *crowd->getEditableAgent(i); }
    const dtCrowdAgent& Dt(int i) const { return *crowd->getAgent(i); }

    // Clears the velocities as well as the target, so the agent stands at once instead of braking
    // at its acceleration limit. The flags in Agent are left to the caller.
    void Halt(int i) {
        crowd->resetMoveTarget(i);
        dtCrowdAgent& ag = Dt(i);
        dtVset(ag.vel, 0, 0, 0);
        dtVset(ag.nvel, 0, 0, 0);
        dtVset(ag.dvel, 0, 0, 0);
    }
    bool Request(int i, const Vector3& target) {
        dtPolyRef ref = 0;
        float nearest[3];
        const dtNavMeshQuery* q = crowd->getNavMeshQuery();
        // The query also succeeds when the box holds no polygon, and then leaves ref at 0, so both
        // must be checked. Passing &target.x relies on x, y and z lying next to each other in
        // Vector3.
        if (dtStatusFailed(
                q->findNearestPoly(&target.x, halfExtents, crowd->getFilter(0), &ref, nearest)) ||
            ref == 0)
            return false;
        if (!crowd->requestMoveTarget(i, ref, nearest)) return false;
        // Written only after Detour took the request, so a failure leaves the earlier target and
        // destination as they were. The raw target is kept for comparing and repeating requests,
        // the snapped point for measuring distance.
        agents[i].requested = target;
        agents[i].destination = V(nearest);
        return true;
    }
    float Remaining(int i) const {
        const Agent& a = agents[i];
        if (!a.hasDestination) return 0;
        const dtCrowdAgent& ag = Dt(i);
        // Without a valid path or corners the straight line stands in for the path length. Halted
        // agents belong here because Halt has dropped their target.
        if (a.arrived || a.stopped || ag.targetState != DT_CROWDAGENT_TARGET_VALID ||
            ag.ncorners == 0)
            return Dist(ag.npos, &a.destination.x);
        // Sums the legs from the agent through its corners: from (0,0,0) by (3,0,0) to an end at
        // (3,0,4) it gives 3 + 4 = 7.
        float d = Dist(ag.npos, &ag.cornerVerts[0]);
        for (int c = 1; c < ag.ncorners; ++c)
            d += Dist(&ag.cornerVerts[(c - 1) * 3], &ag.cornerVerts[c * 3]);
        // Detour keeps just the next few corners. When the last one is not the end of the path,
        // the rest is taken as a straight line, so the result can be too short but not too long
        // for that part.
        if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
            d += Dist(&ag.cornerVerts[(ag.ncorners - 1) * 3], &a.destination.x);
        return d;
    }
};

NavCrowd::NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings)
    : impl_(std::make_unique<Impl>()) {
    if (!mesh.IsBuilt()) throw std::invalid_argument("NavCrowd: the navigation mesh is not built");
    if (settings.maxAgents <= 0)
        throw std::invalid_argument("NavCrowd: maxAgents must be positive");
    impl_->mesh = &mesh.Internals();
    ++impl_->mesh->crowds;
    struct Undo {  // keeps the count right if initialisation throws below
        NavMesh::Impl* m;
        bool armed = true;
        ~Undo() {
            if (armed) --m->crowds;
        }
    } undo{impl_->mesh};
    impl_->crowd.reset(dtAllocCrowd());
    if (!impl_->crowd ||
        !impl_->crowd->init(settings.maxAgents, settings.maxAgentRadius, impl_->mesh->mesh.get()))
        throw std::runtime_error("NavCrowd: could not initialise the crowd");
    // Each preset is stored under the number of its quality, the same number AddAgent puts into
    // obstacleAvoidanceType.
    for (int q = 0; q <= static_cast<int>(AvoidanceQuality::High); ++q) {
        dtObstacleAvoidanceParams p = AvoidanceParams(static_cast<AvoidanceQuality>(q));
        impl_->crowd->setObstacleAvoidanceParams(q, &p);
    }
    impl_->agents.resize(static_cast<std::size_t>(settings.maxAgents));
    impl_->maxRadius = settings.maxAgentRadius;
    // Disarmed after the last step that can throw; from here on the destructor lowers the count.
    undo.armed = false;
    // A maximum radius of 1 searches 4 units to each side; anything below 0.5 is treated as 0.5
    // and searches 2.
    const float r = std::max(settings.maxAgentRadius, 0.5f);
    impl_->halfExtents[0] = impl_->halfExtents[2] = r * 4;
}

NavCrowd::~NavCrowd() {
    // The crowd is freed before the count drops, so the mesh never shows zero crowds while one
    // still refers to it.
    impl_->crowd.reset();
    --impl_->mesh->crowds;
}

int NavCrowd::Capacity() const {
    return static_cast<int>(impl_->agents.size());
}

AgentHandle NavCrowd::AddAgent(Vector3 position, const AgentParams& p) {
    Impl& m = *impl_;
    // The comparisons are negated so that NaN fails them too and is rejected with the out-of-range
    // values.
    if (!(p.radius > 0) || p.radius > m.maxRadius || !(p.height > 0) || !(p.speed >= 0) ||
        !(p.acceleration >= 0) || !(p.stoppingDistance >= 0))
        throw std::invalid_argument(
            "NavCrowd::AddAgent: radius must be in (0, maxAgentRadius], height positive, speed, "
            "acceleration and stopping distance not negative");
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(m.crowd->getNavMeshQuery()->findNearestPoly(
            &position.x, m.halfExtents, m.crowd->getFilter(0), &ref, nearest)) ||
        ref == 0)
        return {};
    dtCrowdAgentParams ap{};
    ap.radius = p.radius;
    ap.height = p.height;
    ap.maxAcceleration = p.acceleration;
    ap.maxSpeed = p.speed;
    // Both ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and
    // walls and 15 units ahead for path shortcuts.
    ap.collisionQueryRange = p.radius * 12.0f;
    ap.pathOptimizationRange = p.radius * 30.0f;
    ap.separationWeight = 2.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS |
                     DT_CROWD_OPTIMIZE_TOPO;
    if (p.avoidance != AvoidanceQuality::None) ap.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    ap.obstacleAvoidanceType = static_cast<unsigned char>(p.avoidance);
    int i = m.crowd->addAgent(nearest, &ap);
    // The dtCrowd has no free slot; the caller gets the same empty handle as for a position off
    // the mesh.
    if (i < 0) return {};
    // The slot may have been used before, so its state is set anew, except for the generation,
    // which must carry on to keep old handles invalid.
    Impl::Agent& a = m.agents[static_cast<std::size_t>(i)];
    a.live = true;
    a.hasDestination = a.stopped = a.arrived = false;
    a.stoppingDistance = p.stoppingDistance;
    a.destination = a.requested = V(nearest);
    ++liveCount_;
    return {static_cast<std::uint32_t>(i) + 1, a.generation};
}

// A stale or empty handle is ignored here, so removing twice is harmless, whereas the calls that
// go through Require throw.
void NavCrowd::RemoveAgent(AgentHandle h) {
    int i = impl_->Index(h);
    if (i < 0) return;
    impl_->crowd->removeAgent(i);
    Impl::Agent& a = impl_->agents[static_cast<std::size_t>(i)];
    a.live = false;
    ++a.generation;
    --liveCount_;
}

bool NavCrowd::Contains(AgentHandle h) const {
    return impl_->Index(h) >= 0;
}

bool NavCrowd::SetDestination(AgentHandle h, Vector3 destination) {
    Impl& m = *impl_;
    int i = m.Require(h);
    Impl::Agent& a = m.agents[static_cast<std::size_t>(i)];
    // Spares a new path search when a caller repeats its target every frame. The distance is taken
    // from the last request, not the last call, so slow drift adds up: after a request at x =
    // 1.00, 1.04 is skipped and 1.08 is requested.
    if (a.hasDestination && !a.stopped &&
        (destination - a.requested).Magnitude() <= kRetargetDistance)
        return true;
    if (a.stopped) {
        // Keep the destination for Resume() without starting to move.
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusFailed(m.crowd->getNavMeshQuery()->findNearestPoly(
                &destination.x, m.halfExtents, m.crowd->getFilter(0), &ref, nearest)) ||
            ref == 0)
            return false;
        a.destination = V(nearest);
        a.requested = destination;
        a.hasDestination = true;
        return true;
    }
    if (!m.Request(i, destination)) return false;
    a.hasDestination = true;
    a.arrived = false;
    return true;
}

// Forgets the destination but not a Stop(): a stopped agent stays stopped until Resume. Unlike
// Halt, it does not zero the current velocity itself.
void NavCrowd::ResetPath(AgentHandle h) {
    int i = impl_->Require(h);
    impl_->crowd->resetMoveTarget(i);
    Impl::Agent& a = impl_->agents[static_cast<std::size_t>(i)];
    a.hasDestination = a.arrived = false;
}

void NavCrowd::Stop(AgentHandle h) {
    int i = impl_->Require(h);
    Impl::Agent& a = impl_->agents[static_cast<std::size_t>(i)];
    if (a.stopped) return;
    a.stopped = true;
    impl_->Halt(i);
}

void NavCrowd::Resume(AgentHandle h) {
    int i = impl_->Require(h);
    Impl::Agent& a = impl_->agents[static_cast<std::size_t>(i)];
    if (!a.stopped) return;
    a.stopped = false;
    // Arrival is judged afresh by the next Update, since the destination may have changed while
    // the agent was stopped.
    a.arrived = false;
    // Halt dropped the target in Detour, so it has to be requested again. If that fails the
    // destination is given up, and the agent counts as having none.
    if (a.hasDestination && !impl_->Request(i, a.requested)) a.hasDestination = false;
}

bool NavCrowd::IsStopped(AgentHandle h) const {
    return impl_->agents[static_cast<std::size_t>(impl_->Require(h))].stopped;
}

// Returns false and changes nothing when no polygon lies near the position.
bool NavCrowd::Warp(AgentHandle h, Vector3 position) {
    Impl& m = *impl_;
    const int i = m.Require(h);
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(m.crowd->getNavMeshQuery()->findNearestPoly(
            &position.x, m.halfExtents, m.crowd->getFilter(0), &ref, nearest)) ||
        ref == 0)
        return false;
    // The same fresh state dtCrowd gives an agent it adds, without giving up the slot.
    m.crowd->resetMoveTarget(i);
    dtCrowdAgent& ag = m.Dt(i);
    // The corridor must start on the polygon the agent now stands on; the old one would lead from
    // the place it left.
    ag.corridor.reset(ref, nearest);
    ag.boundary.reset();
    ag.partial = false;
    ag.topologyOptTime = 0;
    ag.targetReplanTime = 0;
    ag.nneis = 0;
    // Corners of the old path would otherwise still be summed by RemainingDistance.
    ag.ncorners = 0;
    dtVset(ag.dvel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.vel, 0, 0, 0);
    dtVcopy(ag.npos, nearest);
    ag.desiredSpeed = 0;
    ag.state = DT_CROWDAGENT_STATE_WALKING;
    Impl::Agent& a = m.agents[static_cast<std::size_t>(i)];
    a.arrived = false;
    // The reset above also dropped the move target, so a walking agent asks for a path from its
    // new place; a stopped one waits for Resume.
    if (a.hasDestination && !a.stopped && !m.Request(i, a.requested)) a.hasDestination = false;
    return true;
}

void NavCrowd::SetSpeed(AgentHandle h, float speed) {
    int i = impl_->Require(h);
    // updateAgentParameters replaces the whole set, so the current values are copied and one is
    // changed.
    dtCrowdAgentParams p = impl_->Dt(i).params;
    p.maxSpeed = speed;
    impl_->crowd->updateAgentParameters(i, &p);
}

// Takes effect in the next Update, also for an agent already holding: one halted 2 units away
// whose distance is cut to 0.5 is beyond 0.55 and sets off again.
void NavCrowd::SetStoppingDistance(AgentHandle h, float distance) {
    impl_->agents[static_cast<std::size_t>(impl_->Require(h))].stoppingDistance = distance;
}

float NavCrowd::StoppingDistance(AgentHandle h) const {
    return impl_->agents[static_cast<std::size_t>(impl_->Require(h))].stoppingDistance;
}

Vector3 NavCrowd::Position(AgentHandle h) const {
    return V(impl_->Dt(impl_->Require(h)).npos);
}
Vector3 NavCrowd::Velocity(AgentHandle h) const {
    return V(impl_->Dt(impl_->Require(h)).vel);
}

Vector3 NavCrowd::Destination(AgentHandle h) const {
    int i = impl_->Require(h);
    const Impl::Agent& a = impl_->agents[static_cast<std::size_t>(i)];
    // Without a destination the agent's own position is returned, so the distance to it reads as
    // zero.
    return a.hasDestination ? a.destination : V(impl_->Dt(i).npos);
}

float NavCrowd::RemainingDistance(AgentHandle h) const {
    return impl_->Remaining(impl_->Require(h));
}

bool NavCrowd::HasPath(AgentHandle h) const {
    int i = impl_->Require(h);
    const Impl::Agent& a = impl_->agents[static_cast<std::size_t>(i)];
    if (!a.hasDestination) return false;
    // Halted agents have no target in Detour, so its state would wrongly say there is no path.
    if (a.stopped || a.arrived) return true;
    const unsigned char s = impl_->Dt(i).targetState;
    // A target still in the REQUESTING state does not count as a path yet, though PathPending
    // reports it.
    return s == DT_CROWDAGENT_TARGET_VALID || s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
}

bool NavCrowd::PathPending(AgentHandle h) const {
    int i = impl_->Require(h);
    const Impl::Agent& a = impl_->agents[static_cast<std::size_t>(i)];
    if (!a.hasDestination || a.stopped || a.arrived) return false;
    const unsigned char s = impl_->Dt(i).targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

void NavCrowd::Update(float dt) {
    // Written this way to turn away NaN as well as zero and negative times.
    if (!(dt > 0)) return;
    Impl& m = *impl_;
    m.crowd->update(dt, nullptr);
    // Arrival: an agent whose remaining path is within its stopping distance halts there and
    // keeps its destination; one pushed back out of range heads for it again.
    const int n = static_cast<int>(m.agents.size());
    for (int i = 0; i < n; ++i) {
        Impl::Agent& a = m.agents[static_cast<std::size_t>(i)];
        if (!a.live || !a.hasDestination || a.stopped) continue;
        if (a.arrived) {
            // Leaving takes a larger distance than arriving, so small pushes do not make the agent
            // flip between the two: with a stopping distance of 1 it halts at 1.01 or less and
            // sets off again beyond 1.05.
            if (Dist(m.Dt(i).npos, &a.destination.x) > a.stoppingDistance + kRetargetDistance) {
                a.arrived = false;
                if (!m.Request(i, a.requested)) a.hasDestination = false;
            }
            continue;
        }
        const dtCrowdAgent& ag = m.Dt(i);
        if (ag.targetState != DT_CROWDAGENT_TARGET_VALID) continue;
        // The path is never shorter than the straight line, so most agents are settled here.
        const float reach = a.stoppingDistance + kArriveTolerance;
        if (dtVdistSqr(ag.npos, &a.destination.x) > reach * reach) continue;
        // The goal can be near in a straight line but far on foot, as behind a wall, so the path
        // length decides.
        if (m.Remaining(i) <= reach) {
            a.arrived = true;
            m.Halt(i);
        }
    }
}

std::size_t NavCrowd::BytesPerAgentOurs() {
    return sizeof(Impl::Agent);
}
std::size_t NavCrowd::BytesPerAgentDetour() {
    // Counts the struct alone, without the path buffer that each agent's corridor allocates
    // separately.
    return sizeof(dtCrowdAgent);
}

}  // namespace Engine
