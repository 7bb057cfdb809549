#pragma once
// The predicted path of the selected craft: from its present state, the path it will fly
// through the summed fields of every planet for the next `Horizon` seconds of simulation,
// drawn as a dashed line that ends in a ring where it meets a planet.
//
// The prediction steps as the physics does: the same fixed step, the same pull of each field
// (once per collider of the craft the field finds, as the field pulls), velocity first and
// then position, and the planets moving as their spin and figure-eight components will move
// them. A climbing craft is flown as its own parts fly it: the booster's push along the
// craft's up axis until the boost period ends, the spin that tips it over meanwhile, the
// rocket stage's collider coming on after its first half second and the craft's own collider
// taking over when the stage separates. The path stops in the step where the craft's own
// collision shapes, posed as the craft will be posed, would touch a planet's sphere, with a
// ring where the physics will find that contact (not for a tumbling craft, see End::Tumbles),
// or where the craft would leave the play area.
// Other craft, rocks and pieces are not part of it.
//
// It runs after every frame's updates while General_Settings_CS::Show_Predicted_Path is on,
// a craft is selected and the game is not paused: every frame, because the line starts at
// the craft and a path a few frames old visibly trails it. The planets' places are kept from
// frame to frame (they fly the same course whatever the craft does), so a frame computes
// only the steps the horizon gained, and a course laid anew that is long is laid over two or
// three frames; see bench/path_prediction_bench.cpp for the cost. While paused the last path
// stays on screen.

#include <cmath>
#include <vector>

#include "Scripts/Planet_Gravity_CS.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/io/registry.h"
#include "engine/physics/physics.h"
#include "engine/render/line.h"
#include "engine/ui/widgets.h"

class Debris_ID_CS;

// What one prediction found.
struct Predicted_Path {
    enum class End {
        Horizon,    // the whole horizon was flown
        Surface,    // the craft meets a planet
        Play_Area,  // the craft leaves the play area
        // The craft tumbles, turning in ways the path does not follow, so where it touches a
        // planet is not known: the path ends where the sphere around it would touch the
        // surface, without a ring.
        Tumbles,
    };
    std::vector<eng::Vec3> points;  // the craft's position now, then after each step
    End end = End::Horizon;
    eng::Vec3 impact{0.0f};              // on the surface met, when end is Surface
    eng::Ref<Planet_Gravity_CS> planet;  // the planet met, when end is Surface
    float step = 0.0f;                   // the fixed step it was flown with

    int steps() const { return points.empty() ? 0 : static_cast<int>(points.size()) - 1; }
    // Seconds from now to the physics step that finds the craft touching the planet: the one
    // after the path's last point (the physics tests contact where the last step left the
    // craft, at the start of the next one).
    float impact_in_seconds() const { return static_cast<float>(steps() + 1) * step; }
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

    // Predicts the path of `body` from its present state (its booster, spin and rocket stage
    // with it, when it is still climbing), with the planets where they are now. Used every
    // frame, and by tests and the bench.
    const Predicted_Path& Predict(const eng::RigidBody& body);
    const Predicted_Path& path() const { return predicted; }
    // The next prediction lays the planets' course anew, from where they are then.
    void Forget_Course() { course.clear(); }

    // The path on screen, for the state dump: {"craft", "seconds", "end", "impact",
    // "impact_in_s"}, or null while no path is shown.
    static eng::Json Dump(eng::World& world);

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
        glm::mat3 turnYX{1.0f};  // spin: its world turn about y, then x, and about z
        float cosZ = 1.0f;
        float sinZ = 0.0f;
        void turnZ(float degrees) {
            cosZ = std::cos(degrees * eng::kDeg2Rad);
            sinZ = std::sin(degrees * eng::kDeg2Rad);
        }
        eng::Vec3 worldScale{1.0f};
        float radius = 0.0f;  // figure-eight: its path, and the parameter, stepped
        float countSpeed = 0.0f;
        float count = 0.0f;
    };
    // A pulling planet and the way its centre moves.
    struct Track {
        eng::Ref<Planet_Gravity_CS> ref;
        Planet_Gravity_CS* planet = nullptr;  // valid within one prediction
        std::vector<Level> levels;            // from the centre object up, at the course's end
        bool moving = false;
        bool eights = false;  // moved by a figure-eight, by a spin
        bool spins = false;
        int flown = 0;  // steps the levels were moved on since the course was laid
        // The levels that move are first..last; those below give the point `below` in the
        // first's frame, and those above map the last's point as aboveTurn * p + aboveShift.
        size_t first = 0;
        size_t last = 0;
        eng::Vec3 below{0.0f};
        glm::mat3 aboveTurn{1.0f};
        eng::Vec3 aboveShift{0.0f};
        eng::Vec3 centre{0.0f};  // a fixed planet's centre
        float surface = 0.0f;    // radius of its sphere
    };
    // One collider of the craft, posed in the body's frame, and the steps it takes part in.
    struct Part {
        eng::Collider::Kind kind = eng::Collider::Kind::Sphere;
        eng::Vec3 centre{0.0f};
        eng::Quat rotation = eng::identity_rotation();
        float radius = 0.0f;   // sphere, capsule
        eng::Vec3 half{0.0f};  // box: half extents
        float margin = 0.0f;   // box, hull: the rounding the physics gives its corners
        int axis = 1;          // capsule: its axis, and half its inner segment
        float halfSegment = 0.0f;
        int firstPoint = 0;  // hull: its points in `hullPoints`
        int pointCount = 0;
        float reach = 0.0f;   // how far it reaches from the body's origin
        bool pulled = false;  // the fields find it
        bool touches = true;  // it can touch a planet (a trigger cannot)
        // On all along; on the rocket stage until it separates (the stage's own collider
        // from step `from`, when its no-collide time is up); or on once the stage is gone.
        enum class When { Always, Stage, Body } when = When::Always;
        int from = 1;
    };
    // A climbing craft's booster and spin, as their per-step calls will run them.
    struct Climb {
        bool boosting = false;
        float count = 0.0f;
        float period = 0.0f;
        float push = 0.0f;               // boost force over the body's mass
        eng::Vec3 up{0.0f, 1.0f, 0.0f};  // the push's direction in the body's frame
        bool spinning = false;
        float spinCount = 0.0f;
        float spinPeriod = 0.0f;
        float spinSpeed = 0.0f;
        int stageFrom = 1;  // first step in which the rocket stage's collider is on
    };
    // One step of a moving planet's course: its centre during the step, and where it is
    // seen after the frame of the step (its figure-eights have moved once more by then).
    struct Course_Step {
        eng::Vec3 centre{0.0f};
        eng::Vec3 seen{0.0f};
    };

    void hide();
    void show(const Predicted_Path& p);
    bool tracks_current() const;
    void build_tracks();
    void lay_course(int steps, float h);
    static void advance(Track& track, float h);
    static eng::Vec3 compose(const Track& track);
    eng::Vec3 centre_of(size_t track, int step) const;

    void read_craft(const eng::RigidBody& body, float h);
    static bool part_on(const Part& part, int step, bool separated);
    float gap(const Part& part, const eng::Vec3& x, const eng::Quat& r, const eng::Vec3& p,
              bool contact) const;
    float shell(const Part& part, const eng::Vec3& x, const eng::Quat& r, const eng::Vec3& p,
                bool anyTurn) const;

    Predicted_Path predicted;
    eng::Ref<Debris_ID_CS> shownCraft;                 // whose path is on screen
    std::vector<eng::Ref<Planet_Gravity_CS>> planets;  // every field of the stage
    std::vector<Track> tracks;                         // one per pulling planet

    // The moving planets' centres in the steps ahead, kept from frame to frame: step k of the
    // course (0 now) of track t is course[((courseStart + k) % courseRoom) * tracks + t].
    std::vector<Course_Step> course;
    size_t courseStart = 0;
    size_t courseRoom = 0;
    int courseSteps = 0;  // steps laid after the course's step 0
    float courseStep = 0.0f;
    bool anyMoving = false;

    std::vector<eng::Collider*> colliders;  // reused: the craft's
    std::vector<Part> parts;
    std::vector<eng::Vec3> hullPoints;
    Climb climb;
    float partsReach = 0.0f;
};
