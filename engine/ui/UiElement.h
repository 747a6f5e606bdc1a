#pragma once
// Visible UI elements (images, texts) and the pointer events the UI delivers.
// A press goes to the element under the pointer; its handler is the first live component
// implementing IPointerHandler on that element's object or its parents. The drag and the
// release of that pointer go to the same handler, wherever the pointer is by then.
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/render/DrawList.h"
#include "engine/ui/UiRect.h"

namespace strat {

class Canvas;
class UiElement;
class TextureLibrary;

struct PointerEvent {
    int pointerId = 0;           // 0 the mouse, touches from 1
    Vec2 position{0};            // screen pixels, origin bottom-left
    Vec2 pressPosition{0};       // where this pointer went down
    Vec2 delta{0};               // moved since the previous event of this pointer
    UiElement* target = nullptr; // the element pressed by this pointer; null once it is gone
};

class IPointerHandler {
public:
    virtual ~IPointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
};

// Components refreshed by the UI once per frame after gameplay, before drawing (button tints,
// slider fills, gradients). Called while the UI walks its trees: must not query the UI system.
class IUiSync {
public:
    virtual ~IUiSync() = default;
    virtual void UiSync() = 0;
};

// Where an element emits its quads.
struct UiDrawContext {
    SpriteList* list = nullptr;
    SpritePass pass = SpritePass::Screen;
    TextureLibrary* textures = nullptr;
    Mat4 toWorld{1}; // the element's local-to-world transform
    // Local corners (bottom-left first, counter-clockwise) to world, into the list.
    void Quad(const Vec2 corners[4], const Vec2 uv[4], const Color& color, const Texture* texture);
};

class UiElement : public Component {
public:
    bool RaycastTarget = true; // found by pointer queries and presses

    UiRect* rect() const {
        UiRect* r = rect_.get();
        if (!r || &r->object() != &object()) rect_ = r = object().GetComponent<UiRect>();
        return r;
    }
    // A colour multiplied into the element (a button's pressed tint); not a designer field.
    void SetTint(const Color& c) { tint_ = c; }
    const Color& tint() const { return tint_; }

    virtual void Populate(UiDrawContext& ctx) = 0;

protected:
    Color tint_{1, 1, 1, 1};
    mutable Ref<UiRect> rect_;
};

// Channel-wise product.
inline Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

} // namespace strat
