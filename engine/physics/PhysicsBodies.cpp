// Physics bodies: their Bullet rigid bodies, compound shapes, parameters and write-back.
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace strat {

namespace {
using physics::ShapeKind;
using Impl = PhysicsWorld::Impl;

// Linear drag per second as Bullet's damping, which scales velocity by (1 - d)^dt.
float Damping(float drag, float dt) {
    // Written as "not above 0" so that NaN is turned away too; a dt of 0 would divide by zero
    // below.
    if (!(drag > 0) || !(dt > 0)) return 0;
    // Solves (1 - d)^dt = 1 / (1 + drag * dt) for d. Drag 1 at dt 0.02 gives d = 1 - 1.02^-50,
    // about 0.63, and 0.37^0.02 is again about 1 / 1.02 for the step.
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}
} // namespace

// Builds a new compound from the body's solid, non-mesh colliders, placed relative to the object's
// origin and rotation, then swaps it in. The compound only points at its child shapes, so `parts`
// has to own them for as long as it lives.
void Impl::RebuildCompound(BodyEntry& e) {
    const SceneObject& bo = e.body->object();
    const Vec3 bp = bo.position();
    const Quat inv = glm::inverse(bo.rotation());
    auto compound = std::make_unique<btCompoundShape>(false, int(e.colliders.size()));
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    for (uint32_t i : e.colliders) {
        const Proxy& p = proxies[i];
        if (p.trigger || p.desc.kind == ShapeKind::Mesh) continue;
        const SceneObject& co = p.collider->object();
        physics::ShapeGeo g = p.collider->WorldShape(co.position(), co.rotation(), co.worldScale());
        auto shape = MakeBulletShape(g);
        if (!shape) continue;
        physics::ShapeGeo local = g;
        for (Vec3& a : local.axis) a = inv * a;
        // An unrotated body at x = 10 with a collider centred at x = 12 gets its child at x = 2.
        compound->addChildShape(btTransform(BasisOf(local), ToBt(inv * (g.center - bp))), shape.get());
        parts.push_back(std::move(shape));
    }
    const bool wasIn = e.inWorld;
    // Bullet holds bounds and contact pairs made from the old shape, so the body leaves the world
    // for the swap and is added again after it.
    if (wasIn) bt->removeRigidBody(e.rb.get());
    e.rb->setCollisionShape(compound.get());
    e.compound = std::move(compound); // the old compound goes before the parts it points at
    e.parts = std::move(parts);
    e.compoundDirty = false;
    e.mass = -1; // mass properties follow the new shape
    if (wasIn) bt->addRigidBody(e.rb.get());
}

// Brings the body's place in the Bullet world in line with IsKinematic. Entering loads the
// object's pose and the stored velocities; leaving saves the velocities, so a later release
// resumes from them. The rigid body is created once and kept between switches.
void Impl::UpdateBodyMode(BodyEntry& e) {
    PhysicsBody& b = *e.body;
    const bool want = !b.IsKinematic;
    if (want && !e.inWorld) {
        if (!e.rb) {
            e.compound = std::make_unique<btCompoundShape>(false);
            btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, e.compound.get(), btVector3(1, 1, 1));
            e.rb = std::make_unique<btRigidBody>(ci);
            // Without this flag each addRigidBody would overwrite the body's gravity with the
            // world's, undoing what SyncBody sets from UseGravity.
            e.rb->setFlags(e.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        }
        if (e.compoundDirty) RebuildCompound(e);
        const SceneObject& o = b.object();
        const btTransform t(ToBt(o.rotation()), ToBt(o.position()));
        e.rb->setWorldTransform(t);
        e.rb->setInterpolationWorldTransform(t);
        e.rb->setLinearVelocity(ToBt(b.velocity_));
        e.rb->setAngularVelocity(ToBt(b.angularVelocity_));
        e.layer = o.layer();
        e.rb->setUserIndex2(e.layer);
        // Marks outside the valid settings: SyncBody sees a difference and hands Bullet the real
        // values, replacing the placeholder mass and inertia above.
        e.mass = e.drag = e.angularDrag = -1;
        e.freeze = -1;
        // NaN equals nothing, so SyncBody's !(g == e.gravity) holds even when the wanted gravity
        // is zero.
        e.gravity = Vec3(std::nanf(""));
        e.lastHash = PoseStamp(o);
        e.lastScale = o.worldScale();
        bt->addRigidBody(e.rb.get());
        e.rb->activate(true);
        e.inWorld = true;
        e.kick = true;
        ++dynamicCount;
    } else if (!want && e.inWorld) {
        b.velocity_ = FromBt(e.rb->getLinearVelocity());
        b.angularVelocity_ = FromBt(e.rb->getAngularVelocity());
        bt->removeRigidBody(e.rb.get());
        e.inWorld = false;
        --dynamicCount;
    }
    for (uint32_t i : e.colliders) SetMover(i, e.inWorld ? Mover::Body : Mover::Code);
}

// Hands Bullet what changed on the component or object since the last call. The order matters:
// mode first, then shape, then the mass properties computed from that shape, and the waiting
// pushes last.
void Impl::SyncBody(BodyEntry& e, float dt) {
    PhysicsBody& b = *e.body;
    // Equal flags mean a mismatch: kinematic but still in the world, or dynamic but not yet in it.
    if (b.IsKinematic == e.inWorld) UpdateBodyMode(e);
    if (!e.inWorld) {
        e.hasPending = false;
        e.pending = {};
        return;
    }
    btRigidBody& rb = *e.rb;
    const SceneObject& o = b.object();
    if (o.layer() != e.layer) {
        e.layer = o.layer();
        rb.setUserIndex2(e.layer);
        // Leaving and re-entering the world discards the pairs Bullet formed under the old layer.
        bt->removeRigidBody(&rb);
        bt->addRigidBody(&rb);
    }
    const Vec3 scale = o.worldScale();
    if (scale != e.lastScale) {
        e.lastScale = scale;
        e.compoundDirty = true;
    }
    if (e.compoundDirty) RebuildCompound(e);
    if (b.Mass != e.mass) {
        if (!(b.Mass > 0) && e.mass < 0) log::Error("\"{}\": PhysicsBody.Mass must be above 0", o.Path());
        e.mass = b.Mass;
        // Bullet treats mass 0 as a static body, so a mass that is not above 0 runs as one gram
        // instead.
        const float m = b.Mass > 0 ? b.Mass : 1e-3f;
        btVector3 inertia(0, 0, 0);
        // With no child shapes there is no extent to derive inertia from; a 2 kg body then gets
        // 0.2 about each axis.
        if (e.compound->getNumChildShapes() > 0)
            e.compound->calculateLocalInertia(m, inertia);
        else
            inertia.setValue(0.1f * m, 0.1f * m, 0.1f * m);
        rb.setMassProps(m, inertia);
        rb.updateInertiaTensor();
    }
    const Vec3 g = b.UseGravity ? gravity : Vec3(0);
    if (!(g == e.gravity)) {
        e.gravity = g;
        rb.setGravity(ToBt(g));
        rb.activate(true);
    }
    // The damping is derived from dt, so a changed step length needs new values even when both
    // drags are the same.
    if (b.Drag != e.drag || b.AngularDrag != e.angularDrag || dt != e.dampingDt) {
        e.drag = b.Drag;
        e.angularDrag = b.AngularDrag;
        e.dampingDt = dt;
        rb.setDamping(Damping(b.Drag, dt), Damping(b.AngularDrag, dt));
    }
    if (int(b.FreezeRotation) != e.freeze) {
        e.freeze = b.FreezeRotation;
        rb.setAngularFactor(b.FreezeRotation ? 0 : 1);
        // A zero angular factor only stops new turning; spin the body already has must be cleared
        // separately.
        if (b.FreezeRotation) rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (const uint64_t h = PoseStamp(o); h != e.lastHash) {
        // Moved by code since the last write-back: a teleport that keeps the velocity.
        e.lastHash = h;
        const btTransform t(ToBt(o.rotation()), ToBt(o.position()));
        rb.setWorldTransform(t);
        rb.setInterpolationWorldTransform(t);
        rb.activate(true);
    }
    if (e.hasPending) {
        // Mass and shape are set by now, so impulses and accelerations come out right.
        e.hasPending = false;
        // The index is the ForceMode value. The body is in the world by now, so AddForce acts on
        // it directly and does not queue the push again.
        for (size_t m = 0; m < e.pending.size(); ++m)
            if (e.pending[m] != Vec3(0)) b.AddForce(e.pending[m], static_cast<ForceMode>(m));
        e.pending = {};
    }
}

void Impl::WriteBack() {
    for (BodyEntry& e : bodies) {
        // Sleeping bodies have not moved, so their objects are left untouched.
        if (!e.body || !e.inWorld || !e.rb->isActive()) continue;
        const btTransform& t = e.rb->getWorldTransform();
        SceneObject& o = e.body->object();
        o.SetPositionAndRotation(FromBt(t.getOrigin()), glm::normalize(FromBt(t.getRotation())));
        // Stamped after the write, so that SyncBody does not take the simulation's own move for a
        // teleport.
        e.lastHash = PoseStamp(o);
    }
}

void PhysicsWorld::Register(PhysicsBody& b) {
    if (b.entry_ >= 0) return;
    Impl& m = *impl_;
    uint32_t idx;
    if (!m.freeBodies.empty()) {
        idx = m.freeBodies.back();
        m.freeBodies.pop_back();
    } else {
        idx = uint32_t(m.bodies.size());
        m.bodies.emplace_back();
    }
    Impl::BodyEntry& e = m.bodies[idx];
    e = Impl::BodyEntry{};
    e.body = &b;
    b.entry_ = int32_t(idx);
    b.physics_ = this;
    // Colliders already tracked below the body now move with it.
    std::vector<Collider*> colliders;
    b.object().GetComponentsInChildren(colliders);
    for (Collider* c : colliders)
        if (c->proxy_ >= 0) m.Attach(uint32_t(c->proxy_));
    m.UpdateBodyMode(m.bodies[idx]);
}

void PhysicsWorld::Unregister(PhysicsBody& b) {
    if (b.entry_ < 0) return;
    Impl& m = *impl_;
    const uint32_t idx = uint32_t(b.entry_);
    Impl::BodyEntry& e = m.bodies[idx];
    if (e.inWorld) {
        b.velocity_ = FromBt(e.rb->getLinearVelocity());
        b.angularVelocity_ = FromBt(e.rb->getAngularVelocity());
        m.bt->removeRigidBody(e.rb.get());
        e.inWorld = false;
        --m.dynamicCount;
    }
    b.entry_ = -1;
    // Taken out of the entry first, so the loop does not walk the entry's own list while Attach
    // finds each collider its new place.
    const std::vector<uint32_t> attached = std::move(e.colliders);
    e.colliders.clear();
    for (uint32_t i : attached) {
        m.proxies[i].body = -1;
        m.Attach(i);
    }
    Impl::BodyEntry& again = m.bodies[idx];
    // Destroys the rigid body, which must have left the world above; only then is the slot offered
    // for reuse.
    again = Impl::BodyEntry{};
    m.freeBodies.push_back(idx);
}

void PhysicsWorld::Register(ConstantForce& f) {
    // A second registration is ignored, so a force is not listed twice.
    if (std::find(impl_->forces.begin(), impl_->forces.end(), &f) == impl_->forces.end())
        impl_->forces.push_back(&f);
}
void PhysicsWorld::Unregister(ConstantForce& f) { std::erase(impl_->forces, &f); }

} // namespace strat
