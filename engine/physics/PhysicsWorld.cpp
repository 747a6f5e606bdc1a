#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/TriggerHooks.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace strat {

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

namespace {
using physics::ShapeKind;
using Impl = PhysicsWorld::Impl;

uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

} // namespace

btMatrix3x3 BasisOf(const physics::ShapeGeo& g) {
    const Vec3 &a = g.axis[0], &b = g.axis[1], &c = g.axis[2];
    return btMatrix3x3(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
}

namespace {
Vec4 DimsOf(const physics::ShapeGeo& g, const Vec3& scale) {
    switch (g.kind) {
    case ShapeKind::Sphere:
        return {g.radius, 0, 0, 0};
    case ShapeKind::Capsule:
        return {g.radius, g.segHalf, 0, 1};
    case ShapeKind::Box:
        return {g.half, 2};
    case ShapeKind::Mesh:
        return {scale, 3};
    }
    return {0, 0, 0, -1};
}
} // namespace

std::unique_ptr<btCollisionShape> MakeBulletShape(const physics::ShapeGeo& g) {
    switch (g.kind) {
    case ShapeKind::Sphere:
        return std::make_unique<btSphereShape>(std::max(g.radius, 1e-4f));
    case ShapeKind::Capsule:
        return std::make_unique<btCapsuleShape>(std::max(g.radius, 1e-4f), std::max(2 * g.segHalf, 0.0f));
    case ShapeKind::Box:
        return std::make_unique<btBoxShape>(ToBt(glm::max(g.half, Vec3(1e-4f))));
    case ShapeKind::Mesh:
        break;
    }
    return nullptr;
}

// ---------------------------------------------------------------- Impl basics

bool Impl::LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    return ((*matrix)[a->getUserIndex2() & 31] >> (b->getUserIndex2() & 31)) & 1u;
}

Impl::Impl(PhysicsWorld& s) : self(s) {
    matrix.fill(~0u);
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    bt = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                   config.get());
    bt->setGravity(ToBt(gravity));
    // Static objects never move by themselves; their boxes are refreshed when code moves them.
    bt->setForceUpdateAllAabbs(false);
    filter.matrix = &matrix;
    bt->getPairCache()->setOverlapFilterCallback(&filter);
}

Impl::~Impl() {
    for (Proxy& p : proxies) RemoveFromBullet(p);
    for (BodyEntry& e : bodies)
        if (e.inWorld) bt->removeRigidBody(e.rb.get());
}

// The one answer to "may this object's world pose have changed since we last looked": the
// object's own world-pose version (bumped by its or any ancestor's move and by re-parenting),
// with who it is. Only compared for equality, so an odd multiplier does where a hash would
// cost a few times more per proxy and tick.
uint64_t Impl::PoseStamp(const SceneObject& o) const {
    return o.worldPoseVersion() * 0x9E3779B97F4A7C15ULL + o.instanceId();
}

bool Impl::PoseChanged(Proxy& p) const {
    const uint64_t stamp = PoseStamp(p.collider->object());
    if (stamp == p.poseHash) return false;
    p.poseHash = stamp;
    return true;
}

// Only walked after a pose change.
uint64_t Impl::AncestryHash(const SceneObject& o) const {
    uint64_t a = 0x51ED270B27D2A2F5ULL;
    for (const SceneObject* s = o.parent(); s; s = s->parent()) a = Mix(a + s->instanceId());
    return a;
}

uint64_t Impl::RelHash(const SceneObject& o, const SceneObject* stop) const {
    uint64_t h = 0x2545F4914F6CDD1DULL;
    for (const SceneObject* s = &o; s && s != stop; s = s->parent()) {
        h = Mix(h + s->instanceId());
        h = Mix(h + s->poseVersion());
    }
    return h;
}

void Impl::MarkDirty(const Proxy& p) { Loosen(uint32_t(&p - proxies.data())); }

bool Impl::Refit(uint32_t i, Proxy& p, uint32_t& escaped) {
    if (!Settled(i, p.serial)) return false;
    const Bounds& g = grownBox[i];
    const Bounds& b = p.box;
    // Written so that a NaN box fails too.
    if (b.min.x >= g.min.x && b.min.y >= g.min.y && b.min.z >= g.min.z && b.max.x <= g.max.x &&
        b.max.y <= g.max.y && b.max.z <= g.max.z) {
        physics::IndexItem& it = *settledItem[i];
        odometer[i] += p.reach;
        it.minX = b.min.x;
        it.minY = b.min.y;
        it.minZ = b.min.z;
        it.maxX = b.max.x;
        it.maxY = b.max.y;
        it.maxZ = b.max.z;
        if (p.geo.kind == ShapeKind::Sphere && it.data.geo.kind == ShapeKind::Sphere) {
            it.data.geo.center = p.geo.center; // the rest of a sphere never changes
            it.data.geo.radius = p.geo.radius;
        } else {
            it.data.geo = p.geo;
        }
        return true;
    }
    settledSerial[i] = 0;
    escaped += p.travel * kLead <= 2 * kMargin; // fast ones are expected to go, and do not count

    return false;
}

btTransform Impl::BulletPose(const Proxy& p) const {
    if (p.desc.kind == ShapeKind::Mesh) return btTransform(ToBt(p.rotation), ToBt(p.position));
    return btTransform(BasisOf(p.geo), ToBt(p.geo.center));
}

void Impl::BuildMesh(Proxy& p) {
    std::vector<Vec3> v;
    std::vector<int> t;
    static_cast<const MeshCollider*>(p.collider)->GetTriangles(v, t);
    p.meshEmpty = t.empty();
    if (p.meshEmpty) return;
    p.mesh = std::make_unique<MeshData>();
    p.mesh->triangles = std::make_unique<btTriangleMesh>();
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        p.mesh->triangles->addTriangle(ToBt(v[size_t(t[i])]), ToBt(v[size_t(t[i + 1])]),
                                       ToBt(v[size_t(t[i + 2])]));
    p.mesh->shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh->triangles.get(), true);
}

bool Impl::EnsureShape(Proxy& p) {
    if (p.desc.kind == ShapeKind::Mesh && p.meshEmpty) return false;
    const Vec4 dims = DimsOf(p.geo, p.scale);
    if (p.shape && dims == p.shapeDims) return true;
    std::unique_ptr<btCollisionShape> shape;
    if (p.desc.kind == ShapeKind::Mesh)
        shape = std::make_unique<btScaledBvhTriangleMeshShape>(p.mesh->shape.get(), ToBt(p.scale));
    else
        shape = MakeBulletShape(p.geo);
    const bool wasIn = p.inBullet;
    if (wasIn) bt->removeRigidBody(p.object.get());
    if (p.object) p.object->setCollisionShape(shape.get());
    p.shape = std::move(shape);
    p.shapeDims = dims;
    if (wasIn) bt->addRigidBody(p.object.get());
    return true;
}

void Impl::AddToBullet(Proxy& p, uint32_t index) {
    if (p.inBullet || !EnsureShape(p)) return;
    const btTransform pose = BulletPose(p);
    if (!p.object) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, p.shape.get());
        p.object = std::make_unique<btRigidBody>(ci);
    }
    btRigidBody& o = *p.object;
    o.setUserIndex(int(index));
    o.setUserIndex2(p.layer);
    int flags = o.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    flags |= p.mover == Mover::Static ? btCollisionObject::CF_STATIC_OBJECT
                                      : btCollisionObject::CF_KINEMATIC_OBJECT;
    o.setCollisionFlags(flags);
    o.forceActivationState(p.mover == Mover::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    o.setLinearVelocity(btVector3(0, 0, 0));
    o.setAngularVelocity(btVector3(0, 0, 0));
    bt->addRigidBody(&o);
    p.inBullet = true;
}

void Impl::RemoveFromBullet(Proxy& p) {
    if (!p.inBullet) return;
    bt->removeRigidBody(p.object.get());
    p.inBullet = false;
}

void Impl::UpdateGeometry(Proxy& p, uint32_t index) {
    const SceneObject& o = p.collider->object();
    const physics::ShapeGeo before = p.geo;
    p.position = o.position();
    p.rotation = o.rotation();
    p.scale = o.worldScale();
    if (p.desc.kind == ShapeKind::Mesh) {
        p.geo = physics::ShapeGeo{};
        p.geo.kind = ShapeKind::Mesh;
        p.geo.center = p.position;
        p.box = Bounds{p.position, p.position};
        if (p.meshEmpty) return;
        EnsureShape(p);
        if (!p.object) {
            // Queries and trigger tests reach meshes through Bullet, in the world or not.
            btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, p.shape.get());
            p.object = std::make_unique<btRigidBody>(ci);
            p.object->setUserIndex(int(index));
            p.object->setUserIndex2(p.layer);
        }
        btVector3 mn, mx;
        p.shape->getAabb(BulletPose(p), mn, mx);
        p.box = Bounds{FromBt(mn), FromBt(mx)};
    } else {
        Collider::WorldShapeInto(p.desc, p.position, p.rotation, p.scale, p.geo);
        p.box = physics::BoundsOf(p.geo);
        if (p.object) EnsureShape(p);
    }
    p.travel = glm::length(p.geo.center - before.center);
    p.reach = physics::MotionBound(before, p.geo, p.travel);
    p.travelTick = tick;
    if (!p.object) return;
    const btTransform pose = BulletPose(p);
    p.object->setWorldTransform(pose);
    if (p.mover == Mover::Static || !p.inBullet) p.object->setInterpolationWorldTransform(pose);
    if (p.inBullet && p.mover == Mover::Static) bt->updateSingleAabb(p.object.get());
}

// ---------------------------------------------------------------- registration

uint32_t Impl::AddProxy(Collider& c) {
    uint32_t i;
    if (!freeProxies.empty()) {
        i = freeProxies.back();
        freeProxies.pop_back();
    } else {
        i = uint32_t(proxies.size());
        proxies.emplace_back();
        listeners.emplace_back();
        slotObjects.push_back(nullptr);
        liveSerial.push_back(0);
        wants.push_back(0);
        settledSerial.push_back(0);
        grownBox.emplace_back();
        settledItem.push_back(nullptr);
    }
    settledSerial[i] = 0;
    looseDirty = true;
    if (occupied.size() * 64 < proxies.size()) occupied.resize((proxies.size() + 63) / 64, 0);
    occupied[i / 64] |= uint64_t(1) << (i % 64);
    slotsChanged = true;
    Proxy& p = proxies[i];
    p = Proxy{};
    Listeners& l = listeners[i];
    l.receivers.clear(); // keeps its capacity for the slot
    p.collider = &c;
    slotObjects[i] = &c.object();
    p.serial = nextSerial++;
    if (nextSerial == 0) nextSerial = 1;
    c.proxy_ = int32_t(i);
    SceneObject& o = c.object();
    p.trigger = c.IsTrigger;
    p.staticFlag = o.isStatic();
    p.layer = o.layer();
    p.dead = o.destroyQueued() || c.destroyQueued();
    liveSerial[i] = p.dead ? 0 : p.serial;
    p.desc = c.Describe();
    if (p.desc.kind == ShapeKind::Capsule && (p.desc.direction < 0 || p.desc.direction > 2))
        log::Error("\"{}\": CapsuleCollider.Direction {} is not 0 (X), 1 (Y) or 2 (Z); using Y", o.Path(),
                   p.desc.direction);
    if (p.desc.kind == ShapeKind::Mesh) {
        const auto& mc = static_cast<const MeshCollider&>(c);
        if (!mc.Mesh.empty() && mc.Mesh != "cube" && mc.Mesh != "plane")
            log::Error("\"{}\": MeshCollider.Mesh \"{}\" is not a built-in mesh (cube, plane)", o.Path(),
                       mc.Mesh);
        else if (mc.Mesh.empty() && (mc.Triangles.size() % 3 != 0 ||
                                     std::any_of(mc.Triangles.begin(), mc.Triangles.end(), [&](int t) {
                                         return t < 0 || size_t(t) >= mc.Vertices.size();
                                     })))
            log::Error(
                "\"{}\": MeshCollider.Triangles has an incomplete triangle or an index outside Vertices",
                o.Path());
        BuildMesh(p);
    }
    p.poseHash = PoseStamp(o);
    p.ancestry = AncestryHash(o);
    UpdateGeometry(p, i);
    p.travel = p.reach = 0;
    Attach(i);
    RefreshReceivers(i);
    p.poll = true;
    if (p.trigger) triggers.push_back({i, p.serial});
    MarkDirty(p);
    return i;
}

void Impl::RemoveProxy(uint32_t i) {
    Proxy& p = proxies[i];
    if (p.body >= 0) {
        BodyEntry& e = bodies[size_t(p.body)];
        std::erase(e.colliders, i);
        e.compoundDirty = true;
    }
    RemoveFromBullet(p);
    MarkDirty(p);
    if (p.trigger) triggerHoles = true;
    // The next report tells the live receivers of its pairs; the slot is free at once.
    Departed& d = departing.Add();
    d.serial = p.serial;
    d.slot = i;
    d.collider = p.collider;
    d.wants = uint8_t(wants[i] & physics::kWantsAll);
    // Copied, not swapped: the slot keeps its capacity for the next collider, and the entry
    // keeps its own.
    d.receivers.assign(listeners[i].receivers.begin(), listeners[i].receivers.end());
    listeners[i].receivers.clear();
    p.collider->proxy_ = -2 - int32_t(departing.count - 1);
    p.collider = nullptr;
    slotObjects[i] = nullptr;
    occupied[i / 64] &= ~(uint64_t(1) << (i % 64));
    slotsChanged = true;
    p.serial = 0;
    liveSerial[i] = 0;
    wants[i] = 0;
    // Bullet objects go at once: nothing may keep pointing at the shape.
    p.object.reset();
    p.shape.reset();
    p.mesh.reset();
    freeProxies.push_back(i);
}

const Impl::Departed* Impl::FindReported(uint32_t serial) const {
    const auto end = reporting.items.begin() + long(reporting.count);
    const auto it = std::lower_bound(reporting.items.begin(), end, serial,
                                     [](const Departed& d, uint32_t s) { return d.serial < s; });
    return it != end && it->serial == serial ? &*it : nullptr;
}

bool Impl::Silent() const { return unloading || self.world().shuttingDown(); }

void Impl::ForgetCollider(Collider& c) {
    // Called as the collider is destroyed: its pending exits go out now, while it can still be
    // named, and no later report may touch it.
    const auto forget = [&](size_t k) {
        if (departing.items[k].collider != &c) return;
        if (!Silent()) FlushDeparted(k);
        departing.items[k].collider = nullptr;
    };
    if (std::find(departedTwice.begin(), departedTwice.end(), &c) != departedTwice.end()) {
        // Left, came back and left again before a report: rare, so a search.
        std::erase(departedTwice, &c);
        for (size_t k = 0; k < departing.count; ++k) forget(k);
    } else if (c.proxy_ < -1) {
        forget(size_t(-2 - c.proxy_));
    }
    // Destroyed while its report is being delivered (a scene load from a handler).
    for (size_t k = 0; k < reporting.count; ++k)
        if (reporting.items[k].collider == &c) reporting.items[k].collider = nullptr;
    if (c.proxy_ < 0) c.proxy_ = -1;
}

void Impl::FlushDeparted(size_t entry) {
    if (pairsBySlotTick != tick) {
        // Counting sort of prev's pair indices by slot, both sides; once per report at most.
        pairsBySlotTick = tick;
        physics::ReserveGrowing(pairsBySlotStart, proxies.size() + 1);
        physics::ReserveGrowing(rankOf, proxies.size() + 1);
        pairsBySlotStart.assign(proxies.size() + 1, 0);
        for (const Pair& q : prev) {
            ++pairsBySlotStart[q.a + 1];
            ++pairsBySlotStart[q.b + 1];
        }
        for (size_t k = 1; k < pairsBySlotStart.size(); ++k) pairsBySlotStart[k] += pairsBySlotStart[k - 1];
        pairsBySlot.resize(prev.size() * 2);
        rankOf.assign(pairsBySlotStart.begin(), pairsBySlotStart.end() - 1); // write cursors
        for (uint32_t k = 0; k < uint32_t(prev.size()); ++k) {
            pairsBySlot[rankOf[prev[k].a]++] = k;
            pairsBySlot[rankOf[prev[k].b]++] = k;
        }
    }
    const uint32_t slot = departing.items[entry].slot, serial = departing.items[entry].serial;
    if (slot + 1 >= pairsBySlotStart.size()) return; // newer than the last report: no pairs
    const int64_t report = tick + 1;
    const int64_t outer = flushing;
    flushing = int64_t(entry);
    for (uint32_t k = pairsBySlotStart[slot]; k < pairsBySlotStart[slot + 1]; ++k) {
        const Pair q = prev[pairsBySlot[k]];
        const uint32_t sa = uint32_t(q.key >> 32), sb = uint32_t(q.key);
        if ((q.a == slot ? sa : sb) != serial) continue; // an earlier collider of the slot
        DeliverSide(q.key, q.a, sa, q.b, sb, Report::Exit, report);
        DeliverSide(q.key, q.b, sb, q.a, sa, Report::Exit, report);
    }
    flushing = outer;
}

int32_t Impl::ResolveBody(const Collider& c) const {
    for (const SceneObject* o = &c.object(); o; o = o->parent())
        for (const auto& comp : o->components())
            if (auto* b = detail::Cast<PhysicsBody>(comp.get()); b && b->entry_ >= 0 && b->physics_ == &self)
                return b->entry_;
    return -1;
}

void Impl::Attach(uint32_t i) {
    Proxy& p = proxies[i];
    const int32_t nb = ResolveBody(*p.collider);
    if (nb != p.body) {
        if (p.body >= 0) {
            BodyEntry& old = bodies[size_t(p.body)];
            std::erase(old.colliders, i);
            old.compoundDirty = true;
        }
        p.body = nb;
        if (nb >= 0) {
            bodies[size_t(nb)].colliders.push_back(i);
            bodies[size_t(nb)].compoundDirty = true;
        }
    }
    SceneObject* owner = nb >= 0 ? &bodies[size_t(nb)].body->object() : &p.collider->object();
    if (owner != p.owner) {
        MarkDirty(p); // indexes carry the owner
        p.owner = owner;
    }
    if (nb >= 0) {
        const BodyEntry& e = bodies[size_t(nb)];
        p.relHash = RelHash(p.collider->object(), p.owner);
        SetMover(i, e.inWorld ? Mover::Body : Mover::Code);
    } else {
        p.relHash = 0;
        SetMover(i, p.staticFlag ? Mover::Static : Mover::Code);
    }
}

void Impl::SetMover(uint32_t i, Mover m) {
    Proxy& p = proxies[i];
    if (p.mover != m) {
        MarkDirty(p);
        RemoveFromBullet(p);
        p.mover = m;
        MarkDirty(p);
        p.poseHash = 0; // refresh the geometry at the next sync
    }
    if (m == Mover::Static && !p.trigger) AddToBullet(p, i);
}

// ---------------------------------------------------------------- per step

void Impl::RefreshReceivers(uint32_t i) {
    // The one place that decides who hears a proxy's reports, looked at each step: the lists
    // are read again only when an object's components version moved. Receivers are held by
    // handle: one that goes between two looks is skipped, never called.
    Proxy& p = proxies[i];
    const SceneObject& o = p.collider->object();
    const SceneObject* owner = p.owner && p.owner != &o ? p.owner : nullptr;
    // Kept in the proxy, which is read anyway: the listeners are only touched on a change.
    const ListMark mo = o.componentsVersion(), mw = owner ? owner->componentsVersion() : 0;
    if (mo == p.marks[0] && mw == p.marks[1] && owner == p.markedOwner) return;
    p.marks[0] = mo;
    p.marks[1] = mw;
    p.markedOwner = owner;
    p.poll = true; // new receivers start their live period at their first poll
    RebuildReceivers(i, o, owner);
}

void Impl::RebuildReceivers(uint32_t i, const SceneObject& o, const SceneObject* owner) {
    Listeners& l = listeners[i];
    receiverScratch.assign(l.receivers.begin(), l.receivers.end());
    l.receivers.clear();
    uint8_t w = 0;
    auto add = [&](const SceneObject& obj) {
        for (const auto& c : obj.components()) {
            const uint8_t hooks = physics::TriggerHooksOf(*c);
            if (!hooks) continue;
            Receiver r;
            r.ref = RefBase(c.get());
            r.hooks = hooks;
            // A receiver that stays keeps its live period; a new one starts at its first poll.
            for (const Receiver& old : receiverScratch)
                if (old.ref == r.ref) {
                    r.live = old.live;
                    r.liveSince = old.liveSince;
                    break;
                }
            l.receivers.push_back(r);
            w |= hooks;
        }
    };
    add(o);
    if (owner) add(*owner);
    wants[i] = uint8_t(w | (wants[i] & kFresh));
}

void Impl::PollReceivers(uint32_t i) {
    // Only asked for after a receiver refresh, a live notice or a fresh period: dormant notices
    // end periods at once, and delivery skips components queued for destruction.
    proxies[i].poll = false;
    if (!(wants[i] & physics::kWantsAll)) return;
    uint8_t f = 0;
    for (Receiver& r : listeners[i].receivers) {
        const auto* c = static_cast<const Component*>(r.ref.object());
        const bool live = c && c->enabled() && !c->destroyQueued();
        if (live && !r.live) r.liveSince = tick;
        r.live = live;
        f |= uint8_t(live && r.liveSince == tick);
    }
    wants[i] = uint8_t((wants[i] & ~kFresh) | (f ? kFresh : 0));
    proxies[i].poll = f != 0; // the fresh mark is cleared at the next report
}

void Impl::SyncProxy(uint32_t i) {
    Proxy& p = proxies[i];
    Collider& c = *p.collider;
    const SceneObject& o = *slotObjects[i]; // c.object(), without waiting for the collider's line
    const bool dead = o.destroyQueued() || c.destroyQueued();
    if (dead != p.dead) {
        MarkDirty(p);
        p.dead = dead;
        liveSerial[i] = dead ? 0 : p.serial;
    }
    if (c.IsTrigger != p.trigger || o.isStatic() != p.staticFlag) {
        pending.push_back(i);
        return;
    }
    if (o.layer() != p.layer) {
        p.layer = o.layer();
        MarkDirty(p);
        if (p.object) p.object->setUserIndex2(p.layer);
        if (p.inBullet) {
            RemoveFromBullet(p);
            AddToBullet(p, i);
        }
    }
    const ShapeDesc d = c.Describe();
    const bool shapeChanged = !(d == p.desc);
    if (shapeChanged) {
        if (d.mesh != p.desc.mesh) {
            // New mesh data: rebuild the Bullet side from scratch.
            RemoveFromBullet(p);
            p.object.reset();
            p.shape.reset();
            p.mesh.reset();
            p.shapeDims = Vec4(-1);
            p.desc = d;
            MarkDirty(p);
            BuildMesh(p);
            UpdateGeometry(p, i);
            if (p.mover == Mover::Static && !p.trigger) AddToBullet(p, i);
        }
        p.desc = d;
    }
    // Bodies' colliders take their stamp after the step; here a change only asks whether the
    // collider moved under another body or within its own.
    const uint64_t stamp = PoseStamp(o);
    RefreshReceivers(i);
    if (p.poll) PollReceivers(i);
    const bool moved = stamp != p.poseHash;
    if (moved) {
        if (const uint64_t anc = AncestryHash(o); anc != p.ancestry) {
            p.ancestry = anc;
            Attach(i);
            RefreshReceivers(i); // the body's object may be another one now
        }
    }
    if (p.mover == Mover::Body) {
        BodyEntry& e = bodies[size_t(p.body)];
        if (shapeChanged) e.compoundDirty = true;
        if (moved && &o != p.owner) {
            const uint64_t r = RelHash(o, p.owner);
            if (r != p.relHash) {
                p.relHash = r;
                e.compoundDirty = true;
            }
        }
        return; // geometry follows the body after the step
    }
    if (moved || shapeChanged || p.poseHash == 0) {
        p.poseHash = stamp;
        if (p.desc.kind == ShapeKind::Mesh || p.object)
            UpdateGeometry(p, i);
        else
            Reshape(p, o); // a primitive that Bullet does not hold: only its shape and box
        if (!Refit(i, p, escapes)) looseDirty = true;
    }
}

void Impl::Reshape(Proxy& p, const SceneObject& o) const {
    if (p.desc.kind == ShapeKind::Sphere && p.geo.kind == ShapeKind::Sphere) {
        // A sphere that stays one (sights, bullets: most of what moves) changes only its centre
        // and radius; the same sums as the general path, without copying the whole shape.
        const Vec3 scale = o.worldScale(), s = glm::abs(scale);
        const Vec3 c = o.position() + o.rotation() * (scale * p.desc.center);
        const float r = std::abs(p.desc.radius) * std::max({s.x, s.y, s.z});
        p.travel = glm::length(c - p.geo.center);
        p.reach = p.travel + std::abs(r - p.geo.radius);
        p.geo.center = c;
        p.geo.radius = r;
        p.box = Bounds::FromCenterExtents(c, Vec3(r));
        p.travelTick = tick;
        return;
    }
    const physics::ShapeGeo before = p.geo; // in cache: about to be written
    Collider::WorldShapeInto(p.desc, o.position(), o.rotation(), o.worldScale(), p.geo);
    p.box = physics::BoundsOf(p.geo);
    p.travel = glm::length(p.geo.center - before.center);
    p.reach = physics::MotionBound(before, p.geo, p.travel);
    p.travelTick = tick;
}

void Impl::ListOccupied() {
    if (!slotsChanged) return;
    slotsChanged = false;
    liveSlots.clear();
    physics::ReserveGrowing(liveSlots, proxies.size());
    for (size_t w = 0; w < occupied.size(); ++w)
        for (uint64_t bits = occupied[w]; bits; bits &= bits - 1)
            liveSlots.push_back(uint32_t(w * 64 + size_t(__builtin_ctzll(bits))));
}

bool Impl::SyncMoved(uint32_t i, SyncPart& part, uint16_t claim) {
    // SyncProxy for a proxy that at most moved or has receivers to poll: a primitive outside
    // Bullet, not on a body, with nothing else changed. Anything else returns false, its proxy
    // untouched. Runs on the workers, so it only reads the collider, writes its own proxy, and
    // cleans poses only below a root its part holds; one below a root another part holds
    // returns false too.
    Proxy& p = proxies[i];
    if (p.mover == Mover::Body || p.object || p.desc.kind == ShapeKind::Mesh) return false;
    const Collider& c = *p.collider;
    const SceneObject& o = *slotObjects[i];
    if ((o.destroyQueued() || c.destroyQueued()) != p.dead || c.IsTrigger != p.trigger ||
        o.isStatic() != p.staticFlag || o.layer() != p.layer)
        return false;
    const SceneObject* owner = p.owner && p.owner != &o ? p.owner : nullptr;
    if (o.componentsVersion() != p.marks[0] || (owner ? owner->componentsVersion() : 0) != p.marks[1] ||
        owner != p.markedOwner)
        return false;
    if (!(c.Describe() == p.desc) || !o.RefreshPoseShared(claim)) return false;
    const uint64_t stamp = PoseStamp(o);
    const bool moved = stamp != p.poseHash;
    if (moved && AncestryHash(o) != p.ancestry) return false;
    // Its receivers' live periods: they read only the handle table and their components, and
    // write the slot's own lists (a fresh bullet's first sync, a sight whose finder woke).
    if (p.poll) PollReceivers(i);
    if (moved || p.poseHash == 0) {
        p.poseHash = stamp;
        Reshape(p, o);
        // Only its own slot is written: the settled mark, or the part's flag and count.
        if (!Refit(i, p, part.escapes)) part.dirty = true;
    }
    return true;
}

namespace {
// What a sync reads of an object (its id, then flags, versions and its world and local pose, up
// to the local scale) and writes when the pose is stale: bytes 16 to 151 of it. The arena
// starts objects on a line (three lines, then), plain new only on 16 bytes (three or four);
// four requests, at most 63 bytes apart, reach every one either way.
[[gnu::always_inline]] inline void PrefetchPose(const SceneObject* o) {
    const char* b = reinterpret_cast<const char*>(o);
    __builtin_prefetch(b + 16);
    __builtin_prefetch(b + 79);
    __builtin_prefetch(b + 142);
    __builtin_prefetch(b + 151);
}
} // namespace

void Impl::SyncProxies() {
    pending.clear();
    ListOccupied();
    const size_t n = liveSlots.size();
    const uint32_t* slots = liveSlots.data();
    // Proxies, colliders and their objects are read once per sync, and in a large scene each is
    // a miss: they are asked for ahead, the proxy furthest (it holds the collider pointer), the
    // object nearest (its pointer sits in a dense list of its own). Asking for everything at one
    // distance, or from a function out of line, measured slower.
    const auto ahead = [&](size_t k, size_t end) __attribute__((always_inline)) {
        constexpr size_t kProxy = 32, kCollider = 16, kObject = 8;
        if (k + kProxy < end) {
            const char* p = reinterpret_cast<const char*>(&proxies[slots[k + kProxy]]);
            __builtin_prefetch(p);
            __builtin_prefetch(p + 64); // its shape's description
        }
        if (k + kCollider < end)
            if (const Collider* c = proxies[slots[k + kCollider]].collider) {
                // Its vtable pointer, then its flag and shape fields (up to 32 bytes from
                // IsTrigger), which may sit in one line or two.
                const char* fields = reinterpret_cast<const char*>(&c->IsTrigger);
                __builtin_prefetch(c);
                __builtin_prefetch(fields);
                __builtin_prefetch(fields + 31);
            }
        if (k + kObject < end) {
            const uint32_t slot = slots[k + kObject];
            if (const SceneObject* o = slotObjects[slot]) PrefetchPose(o);
            // The index item that a settled proxy's move rewrites (a stale pointer of a loose
            // one is harmless: a prefetch never faults).
            if (const char* item = reinterpret_cast<const char*>(settledItem[slot])) {
                __builtin_prefetch(item, 1);
                __builtin_prefetch(item + 64, 1);
            }
        }
    };
    if (workers.threads() > 1 && n >= kWideSync) {
        // Many proxies: most have only moved, and those are synced on the workers, each part
        // cleaning the stale poses it reads. A read may clean ancestors that other proxies share,
        // so a part cleans only below roots it holds (SceneObject::RefreshPoseShared); a proxy
        // below a root another part took, or with any other change, is left to SyncProxy below,
        // in slot order as ever.
        workers.Wake();
        // Small parts, up to four a thread: with no pose pass to wait for, the last part taken
        // sets the time, and parts run slower on the workers than on one core (their lines
        // come from other cores), so a scene of a thousand units wants all four.
        constexpr size_t kPart = 128;
        const size_t parts = workers.PartsFor(n / kPart);
        if (syncParts.size() < parts) syncParts.resize(parts);
        const uint16_t run = uint16_t(++poseRun << 8);
        workers.Run(int(parts), [&](int part) {
            SyncPart& sp = syncParts[size_t(part)];
            sp.rest.clear();
            sp.dirty = false;
            sp.escapes = 0;
            const uint16_t claim = uint16_t(run | part);
            const size_t end = n * size_t(part + 1) / parts;
            for (size_t k = n * size_t(part) / parts; k < end; ++k) {
                ahead(k, end);
                if (!SyncMoved(slots[k], sp, claim)) sp.rest.push_back(slots[k]);
            }
        });
        for (size_t part = 0; part < parts; ++part) {
            const SyncPart& sp = syncParts[part];
            looseDirty |= sp.dirty;
            escapes += sp.escapes;
            for (const uint32_t i : sp.rest) SyncProxy(i);
        }
    } else {
        for (size_t k = 0; k < n; ++k) {
            ahead(k, n);
            if (proxies[slots[k]].collider) SyncProxy(slots[k]);
        }
    }
    // A changed trigger or static flag re-registers: old pairs exit, new ones enter.
    for (uint32_t i : pending)
        if (Collider* c = proxies[i].collider) {
            self.Unregister(*c);
            self.Register(*c);
            if (c->proxy_ >= 0 && proxies[size_t(c->proxy_)].poll) PollReceivers(uint32_t(c->proxy_));
        }
    if (triggerHoles) {
        triggerHoles = false;
        // A live proxy answers from the dense serials; only one going this step (kept until it
        // is gone) reads its record, a miss each.
        std::erase_if(triggers, [&](const TriggerRef& t) {
            return liveSerial[t.slot] != t.serial && proxies[t.slot].serial != t.serial;
        });
    }
}

physics::IndexPayload Impl::Payload(const Proxy& p) {
    physics::IndexPayload d;
    d.serial = p.serial;
    d.layer = uint16_t(p.layer);
    d.flags = uint16_t((p.trigger ? kItemTrigger : 0) | (p.mover == Mover::Static ? kItemStatic : 0));
    d.owner = p.owner;
    d.geo = p.geo;
    return d;
}

void Impl::ActivateKinematicsNearBodies(float dt) {
    // Code-moved solids join Bullet only while a dynamic body is close enough to touch them
    // within the next step or so, and leave again half a second after the last time.
    toAdd.clear();
    for (BodyEntry& e : bodies) {
        if (!e.body || !e.inWorld) continue;
        btVector3 mn, mx;
        e.rb->getAabb(mn, mx);
        Bounds b{FromBt(mn), FromBt(mx)};
        b.Expand(0.5f + e.rb->getLinearVelocity().length() * dt * 2);
        const auto near = [&](const physics::IndexItem& it) {
            Proxy& p = proxies[it.id];
            if (p.trigger || p.dead || p.mover != Mover::Code || !p.box.Intersects(b)) return;
            p.keepUntil = tick + 25;
            if (!p.inBullet) toAdd.push_back(it.id);
        };
        const uint32_t mask = matrix[size_t(e.layer & 31)];
        codeIndex.Query(b, mask, [&](const physics::IndexItem& it) {
            if (Settled(it.id, it.data.serial)) near(it);
        });
        looseIndex.Query(b, mask, near);
    }
    // By slot, so that Bullet is handed them in an order of their own.
    std::sort(toAdd.begin(), toAdd.end());
    for (uint32_t id : toAdd) {
        Proxy& p = proxies[id];
        if (p.inBullet) continue;
        AddToBullet(p, id);
        if (p.inBullet) activeKinematic.push_back(id);
    }
    std::erase_if(activeKinematic, [&](uint32_t id) {
        Proxy& p = proxies[id];
        if (!p.collider || !p.inBullet || p.mover != Mover::Code) return true;
        if (p.keepUntil < tick) {
            RemoveFromBullet(p);
            return true;
        }
        return false;
    });
}

Collider* Impl::ColliderOf(uint32_t slot, uint32_t serial, bool departedToo) const {
    if (Valid(slot, serial)) return proxies[slot].collider;
    if (!departedToo || slot >= proxies.size()) return nullptr;
    if (proxies[slot].serial == serial) return proxies[slot].collider; // its object is queued for destruction
    if (flushing >= 0 && departing.items[size_t(flushing)].serial == serial)
        return departing.items[size_t(flushing)].collider;
    const Departed* d = FindReported(serial);
    return d ? d->collider : nullptr;
}

void Impl::DiffRange(size_t i, size_t prevEnd, size_t j, size_t curEnd, std::vector<Pair>& in,
                     std::vector<uint8_t>& late, std::vector<Pair>& stay, std::vector<Pair>& out,
                     int64_t& stayed) const {
    while (i < prevEnd || j < curEnd) {
        if (j == curEnd || (i < prevEnd && prev[i].key < cur[j].key)) {
            const Pair& p = prev[i++];
            // A pair whose collider went away exits too, while both colliders still exist.
            const uint32_t sa = uint32_t(p.key >> 32), sb = uint32_t(p.key);
            if (ColliderOf(p.a, sa, true) && ColliderOf(p.b, sb, true)) out.push_back(p);
        } else if (i == prevEnd || cur[j].key < prev[i].key) {
            in.push_back(cur[j++]);
            late.push_back(0);
        } else {
            const Pair& p = cur[j];
            ++stayed;
            const uint8_t w = wants[p.a] | wants[p.b];
            if (w & kFresh) {
                // Someone new to the pair hears its enter now.
                in.push_back(p);
                late.push_back(1);
            }
            if (w & physics::kWantsStay) stay.push_back(p);
            ++j;
            ++i;
        }
    }
}

void Impl::Diff() {
    stayCount = 0;
    enters.clear();
    enterLate.clear();
    stays.clear();
    exits.clear();
    // Departures so far are this report's; from now on they are for the next one.
    for (size_t k = 0; k < departing.count; ++k)
        if (Collider* c = departing.items[k].collider; c && c->proxy_ == -2 - int32_t(k)) c->proxy_ = -1;
    std::swap(departing, reporting);
    departing.count = 0;
    departedTwice.clear();
    std::sort(reporting.items.begin(), reporting.items.begin() + long(reporting.count),
              [](const Departed& x, const Departed& y) { return x.serial < y.serial; });
    // Cut by key for the workers when there are many pairs: each part merges its own range of
    // both lists, and the parts' lists are joined in key order.
    constexpr size_t kPairsPerPart = 65536; // below, handing out the parts cost more than they saved
    const size_t parts = std::clamp<size_t>(cur.size() / kPairsPerPart, 1,
                                            size_t(workers.threads() > 1 ? 4 * workers.threads() : 1));
    if (parts == 1) {
        DiffRange(0, prev.size(), 0, cur.size(), enters, enterLate, stays, exits, stayCount);
    } else {
        if (diffParts.size() < parts) diffParts.resize(parts);
        for (size_t k = 0; k < parts; ++k) {
            DiffPart& d = diffParts[k];
            d.curBegin = cur.size() * k / parts;
            d.prevBegin =
                k == 0 ? 0
                       : size_t(std::lower_bound(prev.begin(), prev.end(), cur[d.curBegin].key,
                                                 [](const Pair& x, uint64_t key) { return x.key < key; }) -
                                prev.begin());
        }
        workers.Run(int(parts), [&](int k) {
            DiffPart& d = diffParts[size_t(k)];
            const bool last = size_t(k) + 1 == parts;
            const size_t prevEnd = last ? prev.size() : diffParts[size_t(k) + 1].prevBegin;
            const size_t curEnd = last ? cur.size() : diffParts[size_t(k) + 1].curBegin;
            d.enters.clear();
            d.late.clear();
            d.stays.clear();
            d.exits.clear();
            d.stayCount = 0;
            DiffRange(d.prevBegin, prevEnd, d.curBegin, curEnd, d.enters, d.late, d.stays, d.exits,
                      d.stayCount);
        });
        for (size_t k = 0; k < parts; ++k) {
            const DiffPart& d = diffParts[k];
            enters.insert(enters.end(), d.enters.begin(), d.enters.end());
            enterLate.insert(enterLate.end(), d.late.begin(), d.late.end());
            stays.insert(stays.end(), d.stays.begin(), d.stays.end());
            exits.insert(exits.end(), d.exits.begin(), d.exits.end());
            stayCount += d.stayCount;
        }
    }
    prev.swap(cur);
    pairsBySlotTick = -1; // the index was of the old pairs
}

Impl::Departed* Impl::DepartedNamed(uint32_t serial) {
    if (flushing >= 0 && departing.items[size_t(flushing)].serial == serial)
        return &departing.items[size_t(flushing)];
    return const_cast<Departed*>(FindReported(serial));
}

void Impl::DeliverSide(uint64_t pairKey, uint32_t hearer, uint32_t hearerSerial, uint32_t other,
                       uint32_t otherSerial, Report r, int64_t report) {
    // Each call may disable, destroy or create anything, so every step re-checks by serial that
    // both colliders are still there. Exits also reach the receivers of a collider that left,
    // as long as they are live themselves.
    const bool exit = r == Report::Exit;
    const uint8_t want = r == Report::Stay ? physics::kWantsStay
                         : exit            ? physics::kWantsExit
                                           : physics::kWantsEnter;
    const bool enter = r == Report::Enter || r == Report::LateEnter;
    // The receivers of this side: of its slot while the collider is registered, else what its
    // departure kept. Looked up again after every call.
    const auto receiversOfSelf = [&]() -> ReceiverList* {
        if (hearer < proxies.size() && proxies[hearer].collider && proxies[hearer].serial == hearerSerial)
            return exit || Valid(hearer, hearerSerial) ? &listeners[hearer].receivers : nullptr;
        if (!exit) return nullptr;
        Departed* d = DepartedNamed(hearerSerial);
        return d && d->collider ? &d->receivers : nullptr;
    };
    {
        const bool registered = hearer < proxies.size() && proxies[hearer].serial == hearerSerial;
        const Departed* d = registered ? nullptr : DepartedNamed(hearerSerial);
        for (size_t e = 0; !registered && !d && enter && e < departing.count; ++e) // left during this report
            if (departing.items[e].serial == hearerSerial) d = &departing.items[e];
        if (!((registered ? wants[hearer] : d ? d->wants : 0) & want)) return;
    }
    for (size_t k = 0;; ++k) {
        // Checked before touching anything: a handler may have deleted objects (a scene load).
        Collider* oc = ColliderOf(other, otherSerial, exit);
        ReceiverList* list = receiversOfSelf();
        if (!oc || !list) {
            // Cut short: whoever did not hear this enter must not hear the pair's exit.
            if (enter && hearer < proxies.size() && proxies[hearer].collider &&
                proxies[hearer].serial == hearerSerial)
                for (size_t m = k; m < listeners[hearer].receivers.size(); ++m) {
                    const Receiver& rc = listeners[hearer].receivers[m];
                    if ((rc.hooks & physics::kWantsExit) && (r == Report::Enter || rc.liveSince == report))
                        unheard.push_back({pairKey, rc.ref, tick});
                }
            else if (enter)
                for (size_t e = 0; e < departing.count; ++e) // it left during this report
                    if (const Departed& d = departing.items[e]; d.serial == hearerSerial && d.collider)
                        for (size_t m = k; m < d.receivers.size(); ++m) {
                            const Receiver& rc = d.receivers[m];
                            if ((rc.hooks & physics::kWantsExit) &&
                                (r == Report::Enter || rc.liveSince == report))
                                unheard.push_back({pairKey, rc.ref, tick});
                        }
            return;
        }
        if (k >= list->size()) return;
        Receiver* rc = &(*list)[k];
        if (!(rc->hooks & want) || !rc->live) continue;
        auto* comp = static_cast<Component*>(rc->ref.object());
        if (!comp || !comp->enabled() || comp->destroyQueued()) {
            rc->live = false; // back later: a new live period
            continue;
        }
        const SceneObject& target = comp->object();
        if (target.destroyQueued() || !target.activeInTree()) continue;
        // Stays and exits only for enters heard in this live period; a late enter only for those
        // whose period starts now.
        if (r == Report::LateEnter ? rc->liveSince != report : r != Report::Enter && rc->liveSince >= report)
            continue;
        if (exit && !unheard.empty() && std::any_of(unheard.begin(), unheard.end(), [&](const Unheard& u) {
                return u.key == pairKey && u.who == rc->ref;
            }))
            continue;
        switch (r) {
        case Report::Enter:
        case Report::LateEnter:
            comp->OnTriggerEnter(*oc);
            break;
        case Report::Stay:
            comp->OnTriggerStay(*oc);
            break;
        case Report::Exit:
            comp->OnTriggerExit(*oc);
            break;
        }
    }
}

void Impl::Deliver() {
    const auto pair = [&](const Pair& p, Report r) {
        const uint32_t sa = uint32_t(p.key >> 32), sb = uint32_t(p.key);
        DeliverSide(p.key, p.a, sa, p.b, sb, r, tick);
        DeliverSide(p.key, p.b, sb, p.a, sa, r, tick);
    };
    // Each report reads both proxies, their receiver lists, and the receivers' handle entries
    // and components: scattered, so asked for a few reports ahead, each stage reading only what
    // an earlier one asked for (the lists are looked up again when they are used).
    const auto ahead = [&](const Pair* list, size_t k, size_t count) __attribute__((always_inline)) {
        constexpr size_t kProxies = 8, kLists = 6, kHandles = 4, kComponents = 2, kEach = 2;
        if (k + kProxies < count) {
            const Pair& q = list[k + kProxies];
            __builtin_prefetch(&proxies[q.a]);
            __builtin_prefetch(&proxies[q.b]);
            __builtin_prefetch(&listeners[q.a]);
            __builtin_prefetch(&listeners[q.b]);
        }
        if (k + kLists < count) {
            const Pair& q = list[k + kLists];
            __builtin_prefetch(listeners[q.a].receivers.data());
            __builtin_prefetch(listeners[q.b].receivers.data());
        }
        const auto receivers = [&](uint32_t slot, auto&& ask) __attribute__((always_inline)) {
            const ReceiverList& r = listeners[slot].receivers;
            for (size_t m = 0, e = std::min(r.size(), kEach); m < e; ++m) ask(r[m].ref);
        };
        if (k + kHandles < count) {
            const Pair& q = list[k + kHandles];
            const auto entry = [](const RefBase& ref) { ref.PrefetchEntry(); };
            receivers(q.a, entry);
            receivers(q.b, entry);
        }
        if (k + kComponents < count) {
            const Pair& q = list[k + kComponents];
            const auto target = [](const RefBase& ref) { ref.PrefetchTarget(); };
            receivers(q.a, target);
            receivers(q.b, target);
        }
    };
    for (size_t k = 0; k < exits.size(); ++k) {
        ahead(exits.data(), k, exits.size());
        pair(exits[k], Report::Exit);
    }
    for (size_t k = 0; k < enters.size(); ++k) {
        ahead(enters.data(), k, enters.size());
        pair(enters[k], enterLate[k] ? Report::LateEnter : Report::Enter);
    }
    for (size_t k = 0; k < stays.size(); ++k) {
        ahead(stays.data(), k, stays.size());
        pair(stays[k], Report::Stay);
    }
    for (size_t k = 0; k < reporting.count; ++k) {
        reporting.items[k].collider = nullptr;
        reporting.items[k].receivers.clear();
    }
    reporting.count = 0;
    if (!unheard.empty()) std::erase_if(unheard, [&](const Unheard& u) { return u.tick < tick; });
}

void Impl::Refilter() {
    filterDirty = false;
    for (Proxy& p : proxies)
        if (p.inBullet) {
            bt->removeRigidBody(p.object.get());
            bt->addRigidBody(p.object.get());
        }
    for (BodyEntry& e : bodies)
        if (e.inWorld) {
            bt->removeRigidBody(e.rb.get());
            bt->addRigidBody(e.rb.get());
        }
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Register(Collider& c) {
    if (c.proxy_ >= 0) return;
    // Left and back before a report: the earlier slot is found by search if it is destroyed.
    if (c.proxy_ < -1) impl_->departedTwice.push_back(&c);
    impl_->AddProxy(c);
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c.proxy_ < 0) return;
    impl_->RemoveProxy(uint32_t(c.proxy_)); // leaves proxy_ naming its departure
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const Vec3& g) {
    impl_->gravity = g;
    impl_->bt->setGravity(ToBt(g));
}

void PhysicsWorld::ReserveColliders(size_t count) {
    Impl& m = *impl_;
    // Room for a collider's own receivers and those of the body it belongs to.
    constexpr size_t kReceivers = 4;
    const size_t slots = m.proxies.size() + count;
    m.proxies.reserve(slots);
    m.listeners.reserve(slots);
    m.slotObjects.reserve(slots);
    m.liveSerial.reserve(slots);
    m.wants.reserve(slots);
    m.settledSerial.reserve(slots);
    m.grownBox.reserve(slots);
    m.settledItem.reserve(slots);
    m.freeProxies.reserve(slots);
    m.triggers.reserve(m.triggers.size() + count);
    std::vector<uint32_t> fresh;
    fresh.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        fresh.push_back(uint32_t(m.proxies.size()));
        m.proxies.emplace_back();
        m.listeners.emplace_back().receivers.reserve(kReceivers);
        m.slotObjects.push_back(nullptr);
        m.liveSerial.push_back(0);
        m.wants.push_back(0);
        m.settledSerial.push_back(0);
        m.grownBox.emplace_back();
        m.settledItem.push_back(nullptr);
    }
    // Behind the slots already free, so those are handed out first.
    m.freeProxies.insert(m.freeProxies.begin(), fresh.rbegin(), fresh.rend());
    for (Impl::DepartedList* list : {&m.departing, &m.reporting}) {
        list->items.reserve(list->items.size() + count);
        while (list->items.size() < count) list->items.emplace_back().receivers.reserve(kReceivers);
    }
}

void PhysicsWorld::SetWorkerThreads(int threads) { impl_->workers.SetThreads(threads); }
int PhysicsWorld::workerThreads() const { return impl_->workers.threads(); }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::Error("SetLayerCollision: layers must be 0..31, got {} and {}", a, b);
        return;
    }
    auto& m = impl_->matrix;
    if (collide) {
        m[size_t(a)] |= 1u << b;
        m[size_t(b)] |= 1u << a;
    } else {
        m[size_t(a)] &= ~(1u << b);
        m[size_t(b)] &= ~(1u << a);
    }
    impl_->filterDirty = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (impl_->matrix[size_t(a)] >> b) & 1u;
}

uint32_t PhysicsWorld::CollisionMask(int layer) const {
    return layer >= 0 && layer < 32 ? impl_->matrix[size_t(layer)] : 0u;
}

bool PhysicsWorld::ApplySettings(const Json& settings, std::string_view sceneName) {
    SetGravity({0, -9.81f, 0});
    impl_->matrix = world().content().layers().touches; // layers.json, then the scene's additions
    impl_->filterDirty = true;
    if (!settings.is_object() || !settings.contains("physics")) return true;
    bool ok = true;
    auto fail = [&](const std::string& where, const std::string& what) {
        log::Error("scene \"{}\": settings.physics{}: {}", sceneName, where, what);
        ok = false;
    };
    const Json& ph = settings["physics"];
    if (!ph.is_object()) {
        fail("", "expected an object, got " + ph.dump());
        return false;
    }
    for (auto it = ph.begin(); it != ph.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "gravity") {
            if (v.is_array() && v.size() == 3 && std::all_of(v.begin(), v.end(), [](const Json& x) {
                    return x.is_number() && std::abs(x.get<double>()) <= 1e6;
                }))
                SetGravity({v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
            else
                fail(".gravity", "expected [x, y, z] within ±1e6, got " + v.dump());
        } else if (key == "ignore") {
            ReadLayerPairs(
                v, [&](const std::string& name) { return world().LayerNamed(name); },
                [&](int a, int b) { SetLayerCollision(a, b, false); },
                [&](const std::string& entry, const std::string& message) {
                    fail(".ignore" + entry, message);
                });
        } else {
            fail("", "unknown key \"" + key + "\" (expected gravity, ignore)");
        }
    }
    return ok;
}

void PhysicsWorld::OnBeforeSceneUnload(int /*scene*/) { impl_->unloading = true; }

void PhysicsWorld::OnComponentDormant(Component& c) {
    if (!physics::TriggerHooksOf(c)) return;
    // Its reports come from colliders on its object, or below it when the object is a body.
    std::vector<Collider*>& cols = impl_->colliderScratch;
    cols.clear();
    c.object().GetComponentsInChildren<Collider>(cols, true);
    for (Collider* col : cols) {
        if (col->proxy_ < 0) continue;
        for (Impl::Receiver& r : impl_->listeners[size_t(col->proxy_)].receivers)
            if (r.ref.object() == &c) r.live = false;
    }
}

void PhysicsWorld::OnComponentLive(Component& c) {
    if (!physics::TriggerHooksOf(c)) return;
    // The same colliders as for dormant: their receivers are read at the next sync.
    std::vector<Collider*>& cols = impl_->colliderScratch;
    cols.clear();
    c.object().GetComponentsInChildren<Collider>(cols, true);
    for (Collider* col : cols)
        if (col->proxy_ >= 0) impl_->proxies[size_t(col->proxy_)].poll = true;
}

void PhysicsWorld::Forget(Collider& c) { impl_->ForgetCollider(c); }

void PhysicsWorld::OnSceneLoaded(int /*scene*/) {
    impl_->unloading = false;
    World& w = world();
    ApplySettings(w.content().SceneSettings(w.activeSceneName()), w.activeSceneName());
}

void PhysicsWorld::SyncTransforms() {
    impl_->SyncProxies();
    impl_->BuildIndexes();
}

void PhysicsWorld::OnPhysicsStep(float dt) {
    Impl& m = *impl_;
    ++m.tick;
    m.lastDt = dt;
    // 1: read what code changed. Workers that will find the pairs are woken after it, so that
    // they are running (and still polling) by the time the indexes are built.
    m.SyncProxies();
    if (m.WideStep()) m.workers.Wake();
    for (Impl::BodyEntry& e : m.bodies)
        if (e.body) m.SyncBody(e, dt);
    if (m.filterDirty) m.Refilter();
    m.BuildIndexes();
    // 2, 3: simulate and write back.
    if (m.dynamicCount > 0) {
        for (ConstantForce* f : m.forces) {
            PhysicsBody* b = f->object().GetComponent<PhysicsBody>();
            if (!b || !b->simulated()) continue;
            btRigidBody& rb = *m.bodies[size_t(b->entry_)].rb;
            rb.applyCentralForce(ToBt(f->Force));
            rb.applyTorque(ToBt(f->Torque));
            rb.activate();
        }
        for (Impl::BodyEntry& e : m.bodies) {
            if (!e.body || !e.inWorld || !e.kick) continue;
            // Start the leapfrog half a step back so that positions under constant
            // acceleration come out exact instead of running one step ahead.
            e.kick = false;
            Vec3 a = e.gravity;
            if (auto* f = e.body->GetComponent<ConstantForce>(); f && f->activeAndEnabled())
                a += f->Force / std::max(e.mass, 1e-3f);
            e.rb->setLinearVelocity(e.rb->getLinearVelocity() - ToBt(a * (0.5f * dt)));
        }
        m.ActivateKinematicsNearBodies(dt);
        m.bt->stepSimulation(dt, 0);
        m.WriteBack();
        for (Impl::BodyEntry& e : m.bodies) {
            if (!e.body || !e.inWorld) continue;
            for (uint32_t i : e.colliders) {
                Impl::Proxy& p = m.proxies[i];
                if (!m.PoseChanged(p)) continue;
                m.UpdateGeometry(p, i);
                if (!m.Refit(i, p, m.escapes)) m.looseDirty = true;
            }
        }
        m.BuildIndexes();
    } else if (!m.activeKinematic.empty()) {
        for (uint32_t id : m.activeKinematic) m.RemoveFromBullet(m.proxies[id]);
        m.activeKinematic.clear();
    }
    // 4: triggers.
    m.FindPairs();
    m.Diff();
    stats_.enters = int(m.enters.size());
    stats_.stays = int(m.stayCount);
    stats_.exits = int(m.exits.size());
    stats_.colliders = int(m.proxies.size() - m.freeProxies.size());
    stats_.triggers = m.liveTriggers;
    stats_.bodies = m.dynamicCount;
    stats_.bulletKinematics = int(m.activeKinematic.size());
    m.Deliver();
}

} // namespace strat
