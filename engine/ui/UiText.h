#pragma once
// A text in its rectangle (UTF-8; DejaVu Sans, Cyrillic included).
#include "engine/ui/Font.h"
#include "engine/ui/UiElement.h"

#include <string>

namespace strat {

class UiText final : public UiElement {
public:
    UiText() { RaycastTarget = false; } // labels do not catch presses unless asked to
    std::string Text;
    float FontSize = 24; // pixels (canvas units) per line height of the font's em
    strat::Color Color{1, 1, 1, 1};
    TextAlign Alignment = TextAlign::MiddleCenter;
    bool Wrap = true; // break lines at spaces to stay inside the width
    float LineSpacing = 1;

    void Reflect(Reflector& r) override {
        r("Text", Text)("FontSize", FontSize)("Color", Color)("Alignment", Alignment)("Wrap", Wrap);
        r("LineSpacing", LineSpacing)("RaycastTarget", RaycastTarget);
    }
    void SetText(std::string t) { Text = std::move(t); }
    // Size of the text on one line per '\n', in canvas units.
    Vec2 preferredSize() const;
    void Populate(UiDrawContext& ctx) override;
};

} // namespace strat
