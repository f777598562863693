/*
 * Reuses the run's cat model for the lobby by swapping its controller and pose driver. The shared
 * controller decides which state a cat is in; the driver reads that state and its normalized time
 * and writes the transforms of body, head, legs and tail. Poses are computed from time alone, with
 * no stored motion, and each branch sets every part, so nothing of the previous pose lingers after
 * a state change.
 */
#include "scenes/lobby/lobby_cat.h"

#include <cmath>
#include <string>

#include "lobby/main_scene_char_controller.h"
#include "progression/cat_ani_setter.h"
#include "scenes/game/cat_decorations.h"
#include "scenes/game/cat_model.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {

// Searches direct children only. The count goes up only on a name match, so nth 2 with "Leg"
// returns the third leg whatever lies between; too few matches give null.
Transform* Child(Transform* t, const std::string& name, int nth = 0) {
    int seen = 0;
    for (Transform* c : t->children())
        if (c->gameObject()->name == name && seen++ == nth) return c;
    return nullptr;
}

// Wraps a looping state's time, which keeps growing, to the range 0 up to but not including 1:
// 2.25 becomes 0.25.
float Frac(float t) { return t - std::floor(t); }

// Poses the parts of a lobby cat for the lobby animator's states.
class LobbyCatPoseDriver : public CatRigDriver {
public:
    void Legs(float fl, float fr, float bl, float br) {
        const float a[4] = {fl, fr, bl, br};
        for (int i = 0; i < 4; ++i)
            if (legs[i]) legs[i]->SetLocalEulerAngles({a[i], 0, 0});
    }
    // Nothing is posed without a body, while a missing head, tail or leg is simply skipped.
    void OnAnimatorPose(Animator& a) override {
        if (!body) return;
        AnimatorStateInfo s = a.GetCurrentAnimatorStateInfo(0);
        float t = s.normalizedTime;
        float ph = Frac(t) * 6.2831853f;
        if (s.IsName("Walk")) {
            // The absolute value gives two rises per cycle, one for each step.
            float bob = std::fabs(std::sin(ph)) * 0.04f;
            body->SetLocalPosition({0, 0.45f + bob, 0});
            body->SetLocalEulerAngles({std::sin(ph) * 2.f, 0, std::sin(ph) * 3.f});
            float sw = 28.f * std::sin(ph);
            // Diagonal pairs swing together: front left with back right, front right with back
            // left.
            Legs(sw, -sw, -sw, sw);
            if (head) head->SetLocalEulerAngles({std::sin(ph * 2) * 3.f, 0, 0});
            if (tail) tail->SetLocalEulerAngles({-55.f, std::sin(ph) * 18.f, 0});
            return;
        }
        if (s.IsName("Hi")) {
            // Sits up and waves a front paw.
            float k = std::min(1.f, t * 5.f) * std::min(1.f, (1.f - t) * 5.f);
            // k fades the gesture in over the first fifth and out over the last: t 0.1 gives 0.5,
            // t 0.5 gives 1, t 0.9 gives 0.5. It uses the unwrapped time because this state plays
            // once.
            body->SetLocalPosition({0, 0.45f + 0.08f * k, -0.05f * k});
            body->SetLocalEulerAngles({-28.f * k, 0, 0});
            // Three swings per play, between -135 and -85 degrees while k is 1.
            float wave = -110.f * k + std::sin(t * 6.2831853f * 3.f) * 25.f * k;
            Legs(0, wave, 28.f * k, 28.f * k);
            if (head) head->SetLocalEulerAngles({22.f * k, 0, std::sin(t * 12.f) * 8.f * k});
            if (tail) tail->SetLocalEulerAngles({-70.f, std::sin(t * 25.f) * 30.f, 0});
            return;
        }
        if (s.IsName("RandomIdle 0") || s.IsName("RandomIdle 1")) {
            int which = s.IsName("RandomIdle 0") ? 0 : 1;
            // Truncated, then wrapped to three variations: 4.0 gives 1, the loaf.
            int v = static_cast<int>(a.GetFloat(which == 0 ? "RandomIdleTitle 0" : "RandomIdleTitle 1")) % 3;
            float breath = std::sin(ph) * 0.012f;
            if (v == 0) {  // sitting, looking around
                body->SetLocalPosition({0, 0.5f + breath, -0.1f});
                body->SetLocalEulerAngles({-22, 0, 0});
                Legs(22, 22, 40, 40);
                if (head) head->SetLocalEulerAngles({25, std::sin(ph) * 25.f, 0});
            } else if (v == 1) {  // loafing, eyes on the fire
                body->SetLocalPosition({0, 0.3f + breath, 0});
                body->SetLocalEulerAngles({0, 0, 0});
                Legs(0, 0, 0, 0);
                // Half the phase keeps the sine at zero at both ends of the loop, so the head
                // turns to one side and back without a jump at the wrap.
                if (head) head->SetLocalEulerAngles({8, std::sin(ph * 0.5f) * 6.f, std::sin(ph) * 4.f});
            } else {  // a long stretch
                // Eases from 0 to 1 at mid-loop and back to 0, so the stretch repeats without a
                // jerk.
                float k = 0.5f - 0.5f * std::cos(ph);
                body->SetLocalPosition({0, 0.4f - 0.06f * k, 0});
                body->SetLocalEulerAngles({12.f * k, 0, 0});
                Legs(-35.f * k, -35.f * k, 10.f * k, 10.f * k);
                if (head) head->SetLocalEulerAngles({-10.f * k, 0, 0});
            }
            if (tail) tail->SetLocalEulerAngles({-20.f, std::sin(ph) * 35.f, 0});
            return;
        }
        // Standing on the main screen: breathing, a head tilt by the chosen idle.
        int v = static_cast<int>(a.GetFloat("RandomIdleMain"));
        float breath = std::sin(ph) * 0.015f;
        body->SetLocalPosition({0, 0.45f + breath, 0});
        body->SetLocalEulerAngles({0, 0, 0});
        Legs(0, 0, 0, 0);
        // Choice 1 pitches the head by 10 degrees, choice 2 rolls it by 12, and other values keep
        // it level while it turns.
        if (head) head->SetLocalEulerAngles({v == 1 ? 10.f : 0.f, std::sin(ph * 0.5f) * 10.f, v == 2 ? 12.f : 0.f});
        if (tail) tail->SetLocalEulerAngles({-50.f, std::sin(ph) * 28.f, 0});
    }
};

}  // namespace

std::shared_ptr<const AnimatorController> LobbyCatAnimatorController() {
    // Built once on first use and then shared by all lobby cats, hence const.
    static std::shared_ptr<const AnimatorController> shared = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "LobbyCat";
        c->AddBool("Idle", true).AddTrigger("Hi").AddTrigger("Walk").AddFloat("RandomIdleMain", 0);
        c->AddFloat("RandomIdleTitle 0", 0).AddFloat("RandomIdleTitle 1", 0);
        AnimatorLayer& base = c->AddLayer("Base");
        base.AddState("RandomIdle 0", 2.4f, true);
        base.AddState("RandomIdle 1", 2.8f, true);
        base.AddState("Main", 1.8f, true);
        base.AddState("Walk", 0.55f, true);
        base.AddState("Hi", 1.2f, false);
        base.defaultState = "RandomIdle 0";
        // Exit times count in loops of the state, so the two title idles trade places after two
        // loops each while "Idle" is true.
        base.AddTransition("RandomIdle 0", "RandomIdle 1").ExitTime(2.f).When("Idle");
        base.AddTransition("RandomIdle 1", "RandomIdle 0").ExitTime(2.f).When("Idle");
        base.AddAnyStateTransition("Walk").When("Walk");
        base.AddAnyStateTransition("Hi").When("Hi");
        base.AddTransition("Walk", "Main").ExitTime(3.f);
        base.AddTransition("Hi", "Main").ExitTime(1.f);
        // "Idle" starts true, so a cat that finishes walking or waving passes through Main into
        // the title idles unless the flag has been cleared. Clearing it sends either title idle
        // back to Main.
        base.AddTransition("Main", "RandomIdle 0").When("Idle");
        base.AddTransition("RandomIdle 0", "Main").When("Idle", AnimatorConditionMode::IfNot);
        base.AddTransition("RandomIdle 1", "Main").When("Idle", AnimatorConditionMode::IfNot);
        return std::shared_ptr<const AnimatorController>(c);
    }();
    return shared;
}

GameObject* BuildLobbyCat(Transform* parent, int variant, int groundMask) {
    GameObject* model = BuildCatModel(parent, variant);
    model->name = "LobbyCat";
    model->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    AttachDecorations(model);
    Transform* body = Child(model->transform(), "Body");
    // Both drivers would write the same transforms, so the run's driver is disabled. This must
    // happen before the lobby driver is added, because the lookup goes by the common base class.
    if (body)
        if (auto* old = body->gameObject()->GetComponent<AnimatorDriver>()) old->SetEnabled(false);
    auto* animator = model->GetComponent<Animator>();
    animator->SetController(LobbyCatAnimatorController());
    if (body) {
        auto* d = body->gameObject()->AddComponent<LobbyCatPoseDriver>();
        d->animator = animator;
        d->body = body;
        // Parts are found by name, so renaming one in the model leaves a null here and that part
        // stops moving.
        d->head = Child(body, "Head");
        d->tail = Child(body, "Tail");
        // All four legs share one name, so their order under the body decides which is which. It
        // must be front left, front right, back left, back right to suit Legs().
        for (int i = 0; i < 4; ++i) d->legs[i] = Child(body, "Leg", i);
    }
    model->AddComponent<CatAniSetter>();
    model->AddComponent<CatWorldPositionSetter>()->layerMask = groundMask;
    return model;
}

}  // namespace Mewlark::Scenes
