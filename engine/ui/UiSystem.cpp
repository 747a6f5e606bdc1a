#include "engine/ui/UiSystem.h"

#include "engine/core/SceneObject.h"
#include "engine/input/InputTap.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"

#include <algorithm>
#include <cmath>

namespace strat {

void UiSystem::Add(Canvas* c) {
    if (c->listIndex_ >= 0) return;
    c->listIndex_ = int(canvases_.size());
    canvases_.push_back(c);
}

void UiSystem::Remove(Canvas* c) {
    const int i = c->listIndex_;
    if (i < 0) return;
    canvases_[size_t(i)] = canvases_.back();
    canvases_[size_t(i)]->listIndex_ = i;
    canvases_.pop_back();
    c->listIndex_ = -1;
}

void UiSystem::InjectPointer(int id, Vec2 screenPosition, bool down) {
    if (InputTap* tap = world().input().tap()) tap->OnPointer(id, screenPosition, down);
    queue_.push_back({id, screenPosition, down});
}

const UiSystem::PointerState* UiSystem::pointer(int id) const {
    for (const PointerState& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

void UiSystem::CollectRoots() {
    // World-space canvases draw inside the 3D view, before every overlay. The order is total
    // (instance ids break ties), so a plain sort does: a stable one takes a heap buffer each call.
    // The list itself is kept sorted, so a frame where nothing changed only checks it.
    auto before = [](const Canvas* a, const Canvas* b) {
        if (a->screenSpace() != b->screenSpace()) return !a->screenSpace();
        if (a->SortOrder != b->SortOrder) return a->SortOrder < b->SortOrder;
        return a->object().instanceId() < b->object().instanceId();
    };
    if (!std::is_sorted(canvases_.begin(), canvases_.end(), before)) {
        std::sort(canvases_.begin(), canvases_.end(), before);
        for (size_t i = 0; i < canvases_.size(); ++i) canvases_[i]->listIndex_ = int(i);
    }
    roots_.clear();
    for (Canvas* c : canvases_) {
        // Whether a canvas above nests this one changes only with the shape of the tree it is
        // in, which moves the stamp of that tree's top.
        const SceneObject* top = &c->object();
        while (top->parent()) top = top->parent();
        if (top != c->nestTop_ || top->treeStamp() != c->nestStamp_) {
            const SceneObject* parent = c->object().parent();
            c->nested_ = parent && parent->GetComponentInParent<Canvas>();
            c->nestTop_ = top;
            c->nestStamp_ = top->treeStamp();
        }
        if (!c->nested_) roots_.push_back(c); // nested: part of its parent's tree
    }
}

void UiSystem::Plan(Canvas& c) {
    SceneObject& o = c.object();
    if (c.planStamp_ == o.treeStamp()) return;
    c.layoutNodes_.clear();
    c.syncs_.clear();
    c.layoutNodes_.push_back({o.GetComponent<UiRect>(), o.GetComponent<Canvas>(), -1});
    const bool syncing = o.activeInTree() && !o.destroyQueued();
    if (syncing)
        for (const auto& comp : o.components())
            if (!comp->destroyQueued() && comp->enabled())
                if (IUiSync* sync = detail::Cast<IUiSync>(comp.get())) c.syncs_.push_back(sync);
    PlanBelow(c, o, 0, syncing);
    c.planStamp_ = o.treeStamp();
}

// The walks the layout and the sync pass made over the objects every frame, written down: the
// layout visits active children (a destroyed one too, until it goes), the sync pass skips
// objects queued for destruction and disabled components.
void UiSystem::PlanBelow(Canvas& c, SceneObject& o, int32_t parent, bool syncing) {
    for (SceneObject* child : o.children()) {
        if (!child->activeInTree()) continue;
        // Each the first of its class, as GetComponent finds it.
        UiRect* r = nullptr;
        Canvas* canvas = nullptr;
        for (const auto& comp : child->components()) {
            if (comp->destroyQueued()) continue;
            if (!r) r = detail::Cast<UiRect>(comp.get());
            if (!canvas) canvas = detail::Cast<Canvas>(comp.get());
        }
        const auto at = int32_t(c.layoutNodes_.size());
        c.layoutNodes_.push_back({r, canvas, parent});
        const bool childSyncing = syncing && !child->destroyQueued();
        if (childSyncing)
            for (const auto& comp : child->components())
                if (!comp->destroyQueued() && comp->enabled())
                    if (IUiSync* sync = detail::Cast<IUiSync>(comp.get())) c.syncs_.push_back(sync);
        PlanBelow(c, *child, at, childSyncing);
    }
}

void UiSystem::Visit(SceneObject& o, int canvas) {
    if (!o.activeInTree() || o.destroyQueued()) return;
    for (const auto& c : o.components()) {
        Component* comp = c.get();
        if (comp->destroyQueued() || !comp->enabled()) continue;
        // The cast tables answer per class: an index and a compare, no dynamic_cast.
        if (UiElement* e = detail::Cast<UiElement>(comp)) order_.push_back({e, canvas});
    }
    for (SceneObject* child : o.children()) Visit(*child, canvas);
}

void UiSystem::Flatten() {
    order_.clear();
    for (size_t i = 0; i < roots_.size(); ++i) Visit(roots_[i]->object(), int(i));
}

namespace {
// Where the ray crosses the element's plane inside its rectangle, as a distance along the ray.
bool HitElement(const UiElement& e, const Ray& ray, float& distance) {
    const UiRect* r = e.rect();
    if (!r) return false;
    const Mat4 m = e.object().localToWorld();
    if (!(std::abs(glm::determinant(m)) > 1e-20f)) return false; // scaled to nothing
    const Mat4 inv = glm::inverse(m);
    const Vec3 o = Vec3(inv * Vec4(ray.origin, 1));
    const Vec3 d = Vec3(inv * Vec4(ray.direction, 0));
    if (std::abs(d.z) < 1e-12f) return false;
    const float t = -o.z / d.z;
    if (t < 0) return false;
    const Vec3 q = o + d * t;
    if (!r->rect().Contains(Vec2(q))) return false;
    distance = t;
    return true;
}
} // namespace

namespace {
// The rectangle an object hands its children, laid out in `outer`: a screen canvas's own, a
// rect's, a point for a world canvas without one, none otherwise.
std::optional<Rect> InnerRect(const UiRect* rect, const Canvas* canvas, const std::optional<Rect>& outer) {
    if (canvas && canvas->screenSpace()) return Rect{Vec2(0), canvas->size()};
    if (rect) return rect->RectIn(outer);
    if (canvas) return Rect{};
    return std::nullopt;
}
} // namespace

// Top-down, each level's layout rectangle handed to its children (laying a child out never
// changes its parent's rectangle), along the canvas's node list: parents come before children.
void UiSystem::LayoutRoots() {
    for (Canvas* c : roots_) {
        c->Apply();
        Plan(*c);
        const std::vector<Canvas::LayoutNode>& nodes = c->layoutNodes_;
        if (nodeRects_.size() < nodes.size()) nodeRects_.resize(nodes.size());
        // The canvas's own object is not laid out here; what it hands down is LayoutRectOf, with
        // its own two lookups kept in the plan (the parent, outside the tree, is asked each time).
        const Canvas::LayoutNode& top = nodes[0];
        const bool screen = top.canvas && top.canvas->screenSpace();
        const SceneObject* parent = top.rect && !screen ? c->object().parent() : nullptr;
        nodeRects_[0] = InnerRect(top.rect, top.canvas, parent ? LayoutRectOf(*parent) : std::nullopt);
        for (size_t i = 1; i < nodes.size(); ++i) {
            const Canvas::LayoutNode& n = nodes[i];
            const std::optional<Rect>& rect = nodeRects_[size_t(n.parent)];
            if (n.rect && !n.canvas)
                n.rect->ApplyIn(rect); // canvases place themselves or are placed in the world
            nodeRects_[i] = InnerRect(n.rect, n.canvas, rect);
        }
    }
}

void UiSystem::Layout() {
    CollectRoots();
    LayoutRoots();
}

void UiSystem::RaycastAll(Vec2 p, std::vector<UiElement*>& hits) {
    hits.clear();
    worldHits_.clear();
    CollectRoots();
    Flatten();
    Ray cameraRay;
    bool haveCamera = false;
    for (const Entry& en : order_)
        if (!roots_[size_t(en.canvas)]->screenSpace()) {
            if (Camera* cam = Camera::Main(world())) {
                cameraRay = cam->ScreenRay(p);
                haveCamera = true;
            }
            break;
        }
    const Ray screenRay{Vec3(p, -1e4f), Vec3(0, 0, 1)};
    for (size_t i = order_.size(); i-- > 0;) {
        UiElement* e = order_[i].element;
        if (!e->RaycastTarget) continue;
        const bool screen = roots_[size_t(order_[i].canvas)]->screenSpace();
        if (!screen && !haveCamera) continue;
        float t = 0;
        if (!HitElement(*e, screen ? screenRay : cameraRay, t)) continue;
        if (screen)
            hits.push_back(e);
        else
            worldHits_.push_back({e, t});
    }
    std::stable_sort(worldHits_.begin(), worldHits_.end(),
                     [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
    for (const Hit& h : worldHits_) hits.push_back(h.element);
}

UiElement* UiSystem::Raycast(Vec2 p) {
    RaycastAll(p, scratchHits_);
    return scratchHits_.empty() ? nullptr : scratchHits_.front();
}

IPointerHandler* UiSystem::HandlerFor(UiElement* e, Component** owner) {
    for (SceneObject* o = &e->object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (c->activeAndEnabled() && !c->destroyQueued())
                if (auto* h = dynamic_cast<IPointerHandler*>(c.get())) {
                    *owner = c.get();
                    return h;
                }
    return nullptr;
}

void UiSystem::Deliver(const Queued& q) {
    PointerState* s = nullptr;
    for (PointerState& p : pointers_)
        if (p.id == q.id) s = &p;
    if (!s) {
        pointers_.push_back({});
        s = &pointers_.back();
        s->id = q.id;
        s->position = q.position;
    }
    const Vec2 previous = s->position;
    s->position = q.position;
    auto event = [&] {
        PointerEvent e;
        e.pointerId = s->id;
        e.position = q.position;
        e.pressPosition = s->pressPosition;
        e.delta = q.position - previous;
        e.target = s->pressed.get();
        return e;
    };
    auto handler = [&]() -> IPointerHandler* {
        Component* c = s->handler.get();
        return c && c->activeAndEnabled() ? dynamic_cast<IPointerHandler*>(c) : nullptr;
    };
    if (q.down && !s->down) {
        s->down = true;
        s->pressPosition = q.position;
        UiElement* top = Raycast(q.position);
        Component* owner = nullptr;
        IPointerHandler* h = top ? HandlerFor(top, &owner) : nullptr;
        s->pressed = top;
        s->handler = owner;
        if (h) h->OnPointerDown(event());
    } else if (q.down && s->down) {
        if (q.position != previous)
            if (IPointerHandler* h = handler()) h->OnDrag(event());
    } else if (!q.down && s->down) {
        s->down = false;
        IPointerHandler* h = handler();
        const PointerEvent e = event();
        s->handler = nullptr;
        s->pressed = nullptr;
        if (h) h->OnPointerUp(e);
    }
}

void UiSystem::OnInput() {
    Layout();
    // Handlers may inject more pointers (a bot); those wait for the next frame.
    delivering_.swap(queue_);
    for (const Queued& q : delivering_) Deliver(q);
    delivering_.clear();
}

void UiSystem::OnLateUpdate(float) {
    CollectRoots();
    for (Canvas* c : roots_) {
        Plan(*c);
        for (IUiSync* sync : c->syncs_) sync->UiSync();
    }
    // Syncing changes looks only (tints, fills, colours, a slider's handle anchors), never which
    // canvases there are or how they nest: the roots just collected still stand.
    LayoutRoots();
}

void UiSystem::OnAttached() { world().System<RenderSystem>().AddContributor(this); }

void UiSystem::ContributeDraw(SpriteList& list, TextureLibrary& textures, bool drawWorld) {
    BuildDrawList(list, textures, drawWorld);
}

void UiSystem::BuildDrawList(SpriteList& list, TextureLibrary& textures, bool drawWorld) {
    CollectRoots();
    Flatten();
    UiDrawContext ctx;
    ctx.list = &list;
    ctx.textures = &textures;
    for (const Entry& en : order_) {
        const Canvas* c = roots_[size_t(en.canvas)];
        if (!c->screenSpace() && !drawWorld) continue;
        ctx.pass = c->screenSpace() ? SpritePass::Screen : SpritePass::WorldCanvas;
        ctx.toWorld = en.element->object().localToWorld();
        en.element->Populate(ctx);
    }
}

} // namespace strat
