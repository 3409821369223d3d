#include "engine/nav/components.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/render.h"

namespace Engine {

// ---------------------------------------------------------------- surface

void NavMeshSurface::Awake() {
    BuildNavMesh();
}

void NavMeshSurface::OnDestroy() {
    if (NavSystem* s = gameObject().engine().Service<NavSystem>()) s->DropMesh(*this);
}

bool NavMeshSurface::BuildNavMesh() {
    NavMeshGeometry geo = extraGeometry;
    for (ShapeRenderer* r : gameObject().GetComponentsInChildren<ShapeRenderer>(true)) {
        Vector3 p = r->transform().position();
        if (r->shape == Shape::Plane)
            geo.AddGround(p, r->size.x, r->size.z);
        else if (r->shape == Shape::Box)
            geo.AddBox(p, r->size);
    }
    result_ = NavSystem::Of(gameObject().engine()).Build(*this, geo, settings);
    if (!result_.ok) gameObject().engine().console().Error("NavMeshSurface: " + result_.error);
    return result_.ok;
}

// ---------------------------------------------------------------- agent

bool NavMeshAgent::SetDestination(Vector3 target) {
    target_ = target;
    hasTarget_ = true;
    NavSystem& nav = NavSystem::Of(gameObject().engine());
    // Not in the crowd yet: used when it joins; accepted when the mesh has a point near it.
    if (!handle_) return nav.mesh() && nav.mesh()->IsBuilt() && nav.mesh()->NearestPoint(target);
    return nav.crowd()->SetDestination(handle_, target);
}

void NavMeshAgent::SetStopped(bool stopped) {
    if (stopped_ == stopped) return;
    stopped_ = stopped;
    if (!handle_) return;
    NavCrowd* crowd = NavSystem::Of(gameObject().engine()).crowd();
    if (!stopped) {
        crowd->Resume(handle_);
        return;
    }
    crowd->Stop(handle_);
    // It halts where it is seen: the crowd's own position may be up to one step ahead.
    if (crowd->Warp(handle_, transform().position())) from_ = to_ = crowd->Position(handle_);
}

void NavMeshAgent::ResetPath() {
    hasTarget_ = false;
    if (handle_) NavSystem::Of(gameObject().engine()).crowd()->ResetPath(handle_);
}

float NavMeshAgent::remainingDistance() const {
    return handle_ ? NavSystem::Of(gameObject().engine()).crowd()->RemainingDistance(handle_) : 0;
}

Vector3 NavMeshAgent::velocity() const {
    return handle_ ? NavSystem::Of(gameObject().engine()).crowd()->Velocity(handle_) : Vector3{};
}

Vector3 NavMeshAgent::destination() const {
    if (handle_) return NavSystem::Of(gameObject().engine()).crowd()->Destination(handle_);
    return hasTarget_ ? target_ : gameObject().transform().position();
}

bool NavMeshAgent::hasPath() const {
    return handle_ && NavSystem::Of(gameObject().engine()).crowd()->HasPath(handle_);
}

bool NavMeshAgent::pathPending() const {
    return handle_ && NavSystem::Of(gameObject().engine()).crowd()->PathPending(handle_);
}

void NavMeshAgent::OnEnable() {
    NavSystem::Of(gameObject().engine()).Register(*this);
}

void NavMeshAgent::OnDisable() {
    if (slot_ != 0) NavSystem::Of(gameObject().engine()).Unregister(*this);
}

void NavMeshAgent::OnDestroy() {
    OnDisable();
}

// ---------------------------------------------------------------- system

NavSystem& NavSystem::Of(Engine& engine) {
    if (NavSystem* s = engine.Service<NavSystem>()) return *s;
    return engine.SetService(std::make_shared<NavSystem>(engine));
}

NavSystem::NavSystem(Engine& engine) : engine_(engine) {
    hook_ = engine_.AddLateHook([this] { Update(engine_.time().deltaTime); });
    // Half a step out of phase with the physics steps: where a frame lasts at most half a step
    // the two never fall in the same frame, and at longer frames as few frames as can be pay
    // for both.
    pending_ = 0.5 * stepSeconds();
}

NavSystem::~NavSystem() {
    engine_.RemoveHook(hook_);
    crowd_.reset();  // before the mesh it stands on
    mesh_.reset();
}

NavMeshBuildResult NavSystem::Build(NavMeshSurface& surface, const NavMeshGeometry& geometry,
                                    const NavMeshSettings& settings) {
    // The crowd must go before its mesh is rebuilt; agents rejoin the new one.
    for (NavMeshAgent* a : agents_) a->handle_ = {};
    crowd_.reset();
    auto mesh = std::make_unique<NavMesh>();
    NavMeshBuildResult r = mesh->Build(geometry, settings);
    if (r.ok) {
        mesh_ = std::move(mesh);
        surface_ = &surface;
    }
    if (mesh_ && mesh_->IsBuilt()) {
        NavCrowdSettings cs;
        cs.maxAgentRadius = std::max(1.0f, settings.agentRadius);
        crowd_ = std::make_unique<NavCrowd>(*mesh_, cs);
        for (NavMeshAgent* a : agents_) Join(*a);
    }
    return r;
}

void NavSystem::DropMesh(NavMeshSurface& surface) {
    if (surface_ != &surface) return;
    for (NavMeshAgent* a : agents_) a->handle_ = {};
    crowd_.reset();
    mesh_.reset();
    surface_ = nullptr;
}

void NavSystem::Register(NavMeshAgent& a) {
    if (a.slot_ != 0) return;
    agents_.push_back(&a);
    a.slot_ = static_cast<std::uint32_t>(agents_.size());
    // Joins the crowd at the next update, with the fields as they stand then.
}

void NavSystem::Unregister(NavMeshAgent& a) {
    Leave(a);
    std::size_t i = a.slot_ - 1;
    NavMeshAgent* last = agents_.back();
    agents_[i] = last;
    last->slot_ = static_cast<std::uint32_t>(i + 1);
    agents_.pop_back();
    a.slot_ = 0;
}

void NavSystem::Join(NavMeshAgent& a) {
    if (!crowd_ || a.handle_) return;
    AgentParams p;
    p.speed = a.speed;
    p.acceleration = a.acceleration;
    p.radius = std::min(a.radius, 1.0f);
    p.height = a.height;
    p.stoppingDistance = a.stoppingDistance;
    p.avoidance = a.obstacleAvoidance;
    a.handle_ = crowd_->AddAgent(a.transform().position(), p);
    if (!a.handle_) return;  // off the mesh or the crowd is full: tried again next frame
    a.appliedSpeed_ = a.speed;
    a.appliedStopping_ = a.stoppingDistance;
    if (a.hasTarget_) crowd_->SetDestination(a.handle_, a.target_);
    if (a.stopped_) crowd_->Stop(a.handle_);
    a.from_ = a.to_ = crowd_->Position(a.handle_);
    a.turned_ = a.turning_ = false;
}

void NavSystem::Leave(NavMeshAgent& a) {
    if (crowd_ && a.handle_) crowd_->RemoveAgent(a.handle_);
    a.handle_ = {};
}

float NavSystem::stepSeconds() const {
    const float step = engine_.time().fixedDeltaTime;
    return step > 0 ? step : 0.02f;
}

void NavSystem::Update(float dt) {
    if (!crowd_) return;
    for (NavMeshAgent* a : agents_) {
        if (!a->handle_) {
            Join(*a);
            continue;
        }
        if (a->speed != a->appliedSpeed_) {
            crowd_->SetSpeed(a->handle_, a->speed);
            a->appliedSpeed_ = a->speed;
        }
        if (a->stoppingDistance != a->appliedStopping_) {
            crowd_->SetStoppingDistance(a->handle_, a->stoppingDistance);
            a->appliedStopping_ = a->stoppingDistance;
        }
    }
    if (dt <= 0) return;
    const float step = stepSeconds();
    pending_ += dt;
    int due = 0;
    while (pending_ >= step - 1e-7 && due < 16) {
        pending_ -= step;
        ++due;
    }
    if (due == 16) pending_ = std::min<double>(pending_, step);
    const float share = static_cast<float>(std::clamp(pending_ / step, 0.0, 1.0));
    // The last step of the frame writes the poses in the same pass over the agents.
    for (int k = 1; k <= due; ++k) StepCrowd(step, k == due ? &share : nullptr);
    if (due == 0) WritePoses(share);
}

void NavSystem::StepCrowd(float step, const float* writeShare) {
    crowd_->Update(step);
    ++steps_;
    for (NavMeshAgent* a : agents_) {
        if (!a->handle_) continue;
        a->from_ = a->to_;
        a->to_ = crowd_->Position(a->handle_);
        a->fromYaw_ = a->yaw_;
        // The step after the last turn still writes the rotation, so that it ends at the goal.
        const bool turnedBefore = a->turned_;
        a->turned_ = TurnTowardsVelocity(*a, step);
        a->turning_ = a->turned_ || turnedBefore;
        if (writeShare) WritePose(*a, *writeShare);
    }
}

bool NavSystem::TurnTowardsVelocity(NavMeshAgent& a, float step) {
    if (!a.updateRotation || a.angularSpeed <= 0) return false;
    // Turn about the vertical axis toward the walking direction, at most angularSpeed degrees
    // per second; an agent that keeps its heading costs one atan2.
    Vector3 v = crowd_->Velocity(a.handle_);
    if (v.x * v.x + v.z * v.z < 1e-6f) return false;
    float goal = std::atan2(v.x, v.z) * Mathf::Rad2Deg;
    float current = a.yaw_;
    if (!a.yawKnown_) current = a.fromYaw_ = a.transform().rotation().YawDegrees();
    float diff = std::remainder(goal - current, 360.0f);
    if (a.yawKnown_ && std::fabs(diff) < 0.25f) return false;
    float turn = a.angularSpeed * step;
    a.yaw_ = std::fabs(diff) <= turn ? goal : current + (diff > 0 ? turn : -turn);
    a.yawKnown_ = true;
    return true;
}

void NavSystem::WritePoses(float share) {
    for (NavMeshAgent* a : agents_)
        if (a->handle_) WritePose(*a, share);
}

void NavSystem::WritePose(NavMeshAgent& a, float share) {
    Transform& t = a.transform();
    t.SetPosition(a.from_ + (a.to_ - a.from_) * share);
    if (!a.turning_) return;
    float yaw = a.fromYaw_ + std::remainder(a.yaw_ - a.fromYaw_, 360.0f) * share;
    t.SetRotation(Quaternion::AngleAxis(yaw, Vector3::up()));
}

}  // namespace Engine
