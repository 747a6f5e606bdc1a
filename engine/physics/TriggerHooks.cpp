#include "engine/physics/TriggerHooks.h"

namespace strat::physics {

#if defined(__GNUC__) && !defined(__clang__)
// GCC's bound member function extension reads the function a virtual call would reach from the
// object's vtable; compared with the base class's own (empty) hook it tells whether the class
// overrides it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
namespace {
using Hook = void (*)(Component*, Collider&);
const Hook kBaseEnter = (Hook)(&Component::OnTriggerEnter);
const Hook kBaseStay = (Hook)(&Component::OnTriggerStay);
const Hook kBaseExit = (Hook)(&Component::OnTriggerExit);
} // namespace

uint8_t TriggerHooksOf(const Component& cc) {
    Component& c = const_cast<Component&>(cc);
    uint8_t m = 0;
    if ((Hook)(c.*(&Component::OnTriggerEnter)) != kBaseEnter) m |= kWantsEnter;
    if ((Hook)(c.*(&Component::OnTriggerStay)) != kBaseStay) m |= kWantsStay;
    if ((Hook)(c.*(&Component::OnTriggerExit)) != kBaseExit) m |= kWantsExit;
    return m;
}
#pragma GCC diagnostic pop
#else
uint8_t TriggerHooksOf(const Component&) { return kWantsAll; }
#endif

} // namespace strat::physics
