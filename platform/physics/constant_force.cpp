/*
 * Registers the force with the physics world while the component is enabled, and unregisters it
 * afterwards.
 */
#include "platform/physics/constant_force.h"

#include "platform/physics/physics_world.h"

namespace platform {

void ConstantForce::OnEnable() { detail::PhysicsWorld::Get().ForceEnabled(this); }
void ConstantForce::OnDisable() { detail::PhysicsWorld::Get().ForceDisabled(this); }

}  // namespace platform
