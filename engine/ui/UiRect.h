#pragma once
// The rectangle of a UI object, laid out in its parent's rectangle. The object's transform is
// the truth for where the rectangle's pivot is: the layout writes AnchoredPosition and Rotation
// into the local position and rotation, and when code moves the transform itself (a joystick
// knob set to a pixel position) the layout adopts that move into the fields. On a screen-space
// canvas world units are screen pixels (origin bottom-left), so object().position() is the
// pivot's pixel position.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <optional>

namespace strat {

struct Rect {
    Vec2 min{0};
    Vec2 size{0};
    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

class UiRect final : public Component {
public:
    Vec2 AnchorMin{0.5f, 0.5f}; // in the parent's rectangle, 0..1 from its bottom-left
    Vec2 AnchorMax{0.5f, 0.5f};
    Vec2 AnchoredPosition{0, 0}; // pivot from the anchors' reference point, parent units
    Vec2 Size{100, 100};         // per axis: the size, or with stretched anchors what is added
                                 // to the span between them (0 fills it exactly)
    Vec2 Pivot{0.5f, 0.5f};      // 0..1 inside this rectangle
    float Rotation = 0;          // degrees about the screen normal, counter-clockwise

    void Reflect(Reflector& r) override {
        r("AnchorMin", AnchorMin)("AnchorMax", AnchorMax)("AnchoredPosition", AnchoredPosition)("Size", Size);
        r("Pivot", Pivot)("Rotation", Rotation);
    }

    // The laid-out size and the rectangle in local units around the pivot.
    Vec2 size() const;
    float width() const { return size().x; }
    float height() const { return size().y; }
    Rect rect() const;

    // Setters that lay the object out at once, so its transform reads right in the same frame.
    void SetAnchoredPosition(Vec2 p);
    void SetSize(Vec2 s);
    // Bottom-left, bottom-right, top-right, top-left in world units.
    void GetWorldCorners(Vec3 out[4]) const;

    // Writes the fields into the transform, or adopts a move made to the transform by code
    // (fields changed since the last layout win over a moved transform). The UI system calls it
    // top-down every frame; anyone may call it sooner.
    void Apply();
    // Apply with the parent's layout rectangle already known (the UI system's top-down pass
    // hands each level's rectangle down instead of walking up for every rect), for an object
    // without a canvas.
    void ApplyIn(const std::optional<Rect>& parentRect);
    // rect() for an object without a screen-space canvas, given its parent's layout rectangle.
    Rect RectIn(const std::optional<Rect>& parentRect) const;

    void OnEnabled() override { Apply(); }

private:
    bool applied_ = false;
    uint64_t appliedVersion_ = 0;
    Vec2 appliedPosition_{0};
    float appliedRotation_ = 0;
    float z_ = 0;
};

// The rectangle children of this object are laid out in (local units), or nothing when the
// object is not part of a UI: a screen-space canvas gives the screen, a rect gives its rect.
std::optional<Rect> LayoutRectOf(const SceneObject& o);

} // namespace strat
