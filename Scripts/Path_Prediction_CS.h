#pragma once
// The predicted path of the selected craft: from its present position and velocity, the
// path it will fly through the summed fields of every planet for the next `Horizon` seconds
// of simulation, drawn as a dashed line that ends in a mark where it meets a planet.
//
// The prediction steps as the physics does: the same fixed step, the same pull of each field
// (once per collider of the craft, as the field pulls), velocity first and then position,
// and the planets moving as their spin and figure-eight components will move them. It stops
// where the craft's hull would reach a planet's surface, at that planet's place at that time,
// or where the craft would leave the play area. Other bodies, the booster and collisions
// with anything but planets are not part of it.
//
// It runs after every frame's updates while General_Settings_CS::Show_Predicted_Path is on,
// a craft is selected and the game is not paused: every frame, because the line starts at
// the craft and a path a few frames old visibly trails it, and one prediction of 1,800 steps
// costs a small part of a frame (bench/path_prediction_bench.cpp). While paused the last
// path stays on screen.

#include <vector>

#include "Scripts/Planet_Gravity_CS.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics.h"
#include "engine/render/line.h"
#include "engine/ui/widgets.h"

// What one prediction found.
struct Predicted_Path {
    enum class End {
        Horizon,    // the whole horizon was flown
        Surface,    // the craft meets a planet
        Play_Area,  // the craft leaves the play area
    };
    std::vector<eng::Vec3> points;  // the craft's position now, then after each step
    End end = End::Horizon;
    eng::Vec3 impact{0.0f};              // on the surface met, when end is Surface
    eng::Ref<Planet_Gravity_CS> planet;  // the planet met, when end is Surface
    float step = 0.0f;                   // the fixed step it was flown with

    int steps() const { return points.empty() ? 0 : static_cast<int>(points.size()) - 1; }
};

class Path_Prediction_CS : public eng::Component {
public:
    float Horizon = 30.0f;  // seconds of simulation time ahead
    eng::Ref<eng::LineRenderer> pathLine;
    eng::Ref<eng::Toggle> pathToggle;  // shown in the state of the setting when the stage starts

    // Shows or hides the path (bound to the HUD toggle's changes).
    void Switch_Path(eng::Toggle* toggle);
    // The path toggle shows the switch as it is, without acting on it.
    void Show_Switch();

    // Predicts the path of `body` from its present state, with the planets where they are
    // now. Used every frame, and by tests and the bench.
    const Predicted_Path& Predict(const eng::RigidBody& body);
    const Predicted_Path& path() const { return predicted; }

    // Most steps one prediction flies, whatever the horizon and the step: bounds the cost
    // of a frame (two minutes ahead at the full-speed step).
    static constexpr int kMaxSteps = 7200;

    void start() override;
    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("Horizon", &Path_Prediction_CS::Horizon);
        d.field("pathLine", &Path_Prediction_CS::pathLine);
        d.field("pathToggle", &Path_Prediction_CS::pathToggle);
        d.op("Switch_Path", &Path_Prediction_CS::Switch_Path);
    }

private:
    // One object on the way from a field's centre up to the scene root, as the prediction
    // moves it: fixed in its parent, turned by a spin (which sets its world angles), or flown
    // along a figure-eight (which sets its local position; its turn to face the path is not
    // followed, so a centre placed off such an object's origin is not predicted exactly).
    struct Level {
        enum class Kind { Fixed, Spin, Eight } kind = Kind::Fixed;
        eng::Vec3 position{0.0f};  // local pose
        eng::Quat rotation = eng::identity_rotation();
        eng::Vec3 scale{1.0f};
        eng::Vec3 angles{0.0f};  // spin: world Euler angles, stepped
        float speed = 0.0f;
        eng::Quat worldRotation = eng::identity_rotation();
        eng::Vec3 worldScale{1.0f};
        float radius = 0.0f;  // figure-eight: its path, and the parameter, stepped
        float countSpeed = 0.0f;
        float count = 0.0f;
    };
    // A pulling planet and the way its centre moves.
    struct Track {
        Planet_Gravity_CS* planet = nullptr;  // valid within one prediction
        std::vector<Level> levels;            // from the centre object up
        bool moving = false;
        eng::Vec3 centre{0.0f};  // where the centre is in the step being flown
        float surface = 0.0f;    // radius of its surface
    };

    void hide();
    void show(const Predicted_Path& p);
    void build_tracks();

    void advance(Track& track, int step, float h) const;

    Predicted_Path predicted;
    std::vector<eng::Ref<Planet_Gravity_CS>> planets;  // every field of the stage
    std::vector<Track> tracks;                         // reused: one per pulling planet
    std::vector<eng::Collider*> colliders;             // reused: the craft's
};
