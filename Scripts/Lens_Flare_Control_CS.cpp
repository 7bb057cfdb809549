/*
 * Casts a line from this object to the camera each drawn frame and moves the flare's intensity
 * towards zero or its starting value.
 */
#include "Scripts/Lens_Flare_Control_CS.h"

#include "Scripts/Layer_Settings_CS.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/render_settings.h"

void Lens_Flare_Control_CS::start() {
    thisTransform = &game_object();
    if (eng::LensFlare* flare = lensFlare.get())
        initialIntensity = flare->intensity;
}

void Lens_Flare_Control_CS::update() {
    // The fade is only ever seen: a world that is not drawn casts no line for it.
    if (!eng::world_is_drawn(world()))
        return;
    eng::LensFlare* flare = lensFlare.get();
    eng::GameObject* camera = cameraTransform.get();
    eng::PhysicsWorld* physics = world().service<eng::PhysicsWorld>();
    if (!flare || !camera || !physics)
        return;
    const bool hidden =
        physics->line_cast(thisTransform->position(), camera->position(),
                           static_cast<uint32_t>(Layer_Settings_CS::Planet_Layer_Mask));
    // The value start read from the flare is the ceiling of the fade.
    const float target = hidden ? 0.0f : initialIntensity;
    // At 4 units per real second, an intensity of 1.0 fades out in 0.25 s.
    flare->intensity =
        eng::move_toward(flare->intensity, target, 4.0f * world().time().unscaled_delta());
}
