/*
 * Turns a completed calibration into a record that can be stored, and later turns that record into
 * frames of camera input that lead the system through the same calibration again. planResume runs
 * the checks of resumeRefusal and fills the plan only when they pass. For each step, playedCamera
 * builds the input and stepWentAsPlanned compares the system's state afterwards. Stored positions
 * are whole pixels, and normalized ones are compared exactly, so they have to come from the same
 * division.
 */
#include "lesson/resume.h"

#include <cmath>

#include "dimensions.h"

namespace vantrel {

const char* const kCameraMovedMessage =
    "The camera has moved since the last calibration: press A to calibrate again";

namespace {

// The tracker's own nearness: a dot this close (across plus down) to a light is that light.
constexpr long long kNearPixels = 9;

// The sum is taken in 64 bits, so extreme slot values cannot overflow the subtraction. Dots at
// (100, 100) and (104, 105) are 4 + 5 = 9 apart and count as near; at (105, 105) the sum is 10 and
// they do not.
bool near(const CameraPixel& a, const CameraPixel& b) {
    return std::llabs(static_cast<long long>(a.x) - b.x) +
               std::llabs(static_cast<long long>(a.y) - b.y) <=
           kNearPixels;
}

// Zero in both fields stands for no dot, so a dot at exactly (0, 0) cannot be told from an empty
// slot. completedCalibration refuses a touch there, as it could not be played back.
bool emptySlot(const ir_dot_t& dot) {
    return dot.x == 0 && dot.y == 0;
}

// Slot fields hold 32-bit patterns; as positions they are signed.
CameraPixel pixelOf(const ir_dot_t& dot) {
    return {static_cast<s32>(dot.x), static_cast<s32>(dot.y)};
}

// The system's own normalization of a camera position.
NormPoint normOf(const CameraPixel& p) {
    return {static_cast<double>(p.x) / kCameraWidth, static_cast<double>(p.y) / kCameraHeight};
}

std::optional<CameraPixel> pixelFor(const NormPoint& p) {
    const double x = std::round(p.u * kCameraWidth), y = std::round(p.v * kCameraHeight);
    // Written as a negated test so that NaN, which fails every comparison, is refused too. It must
    // come before the casts, since converting an out-of-range double to int is undefined.
    if (!(x >= 0 && x < kCameraWidth && y >= 0 && y < kCameraHeight)) return std::nullopt;
    const CameraPixel pixel{static_cast<int>(x), static_cast<int>(y)};
    const NormPoint back = normOf(pixel);
    // A position between two pixels is refused rather than rounded: played back, it would give a
    // slightly different capture and so another warp.
    if (back.u != p.u || back.v != p.v) return std::nullopt;
    return pixel;
}

std::string wiimote(int channel) {
    return "Wiimote #" + std::to_string(channel + 1);
}

std::string refused(const std::string& why) {
    return "Cannot go back to the last calibration: " + why;
}

}  // namespace

std::optional<StoredCalibration> completedCalibration(const SystemView& view, std::string* whyNot) {
    StoredCalibration c;
    c.cameraChannel = view.cameraChannel;
    for (int i = 0; i < 4; i++) {
        const std::optional<CameraPixel> capture = pixelFor(view.captures[i]);
        if (!capture || (capture->x == 0 && capture->y == 0)) {
            *whyNot = "touch " + std::to_string(i + 1) + " lies outside the camera's picture";
            return std::nullopt;
        }
        c.captures[i] = *capture;
        c.targets[i] = {view.targets[i].u, view.targets[i].v};
    }
    // Only dots that the system marks as static are kept as lights; resumeRefusal later uses them
    // to tell whether the camera has moved.
    for (int i = 0; i < 4; i++) {
        if (emptySlot(view.cameraDots[i]) || !view.dotIsStatic[i]) continue;
        const CameraPixel light = pixelOf(view.cameraDots[i]);
        // A position no camera reports (a script may give any) is not a light to look for.
        if (light.x >= 0 && light.x < kCameraWidth && light.y >= 0 && light.y < kCameraHeight)
            c.lights.push_back(light);
    }
    return c;
}

std::string resumeRefusal(const StoredCalibration& stored, const SystemView& view,
                          const RemoteState& cameraNow) {
    const int camera = view.cameraChannel;
    const vec3b_t& accel = cameraNow.accel;
    // An accelerometer reading of zero on all three axes counts as not connected, whatever the
    // connected flag says.
    if (!cameraNow.connected || (accel.x == 0 && accel.y == 0 && accel.z == 0))
        return refused(wiimote(camera) + ", the camera, is not connected");
    if (stored.cameraChannel != camera)
        return refused("it was made with " + wiimote(stored.cameraChannel) +
                       " as the camera: swap the Remotes with + or -, or press A to calibrate");
    // Targets are compared exactly, with no tolerance, because the captures only make sense
    // together with the targets they were touched for.
    for (int i = 0; i < 4; i++)
        if (stored.targets[i].u != view.targets[i].u || stored.targets[i].v != view.targets[i].v)
            return refused("it was made for other targets: press A to calibrate");

    std::vector<CameraPixel> lights;
    int freeSlot = -1;
    for (int i = 0; i < 4; i++) {
        if (!emptySlot(cameraNow.dots[i]))
            lights.push_back(pixelOf(cameraNow.dots[i]));
        else if (freeSlot < 0)
            freeSlot = i;
    }
    // Every light in view now is what the calibration taken up learns as background, as the
    // stored ones were when it was made.
    if (!lights.empty()) {
        // One light near a stored one is enough, so lamps may have been added or taken away since.
        // If lights are seen now but none were stored, nothing can match and the camera counts as
        // moved.
        bool seenBefore = false;
        for (const CameraPixel& light : lights)
            for (const CameraPixel& was : stored.lights)
                seenBefore = seenBefore || near(light, was);
        if (!seenBefore) return kCameraMovedMessage;
    }
    if (freeSlot < 0)
        return refused("the camera sees four lights and has no room for the pen: take one away");
    // The tracker would take a dot this close to a light for the light itself, so a touch played
    // there would not stand out as the pen.
    for (const CameraPixel& capture : stored.captures)
        for (const CameraPixel& light : lights)
            if (near(capture, light))
                return refused(
                    "a light the camera sees lies where a touch was: press A to "
                    "calibrate again");
    return {};
}

std::string planResume(const StoredCalibration& stored, const SystemView& view,
                       const RemoteState& cameraNow, ResumePlan* plan) {
    // On a refusal the plan is left untouched.
    if (std::string refusal = resumeRefusal(stored, view, cameraNow); !refusal.empty())
        return refusal;
    const int camera = view.cameraChannel;
    plan->cameraChannel = camera;
    plan->camera = cameraNow;
    plan->calibration = stored;
    plan->steps.clear();
    using Mode = SystemView::Mode;
    // A from the title opens the calibration (leaving a calibration always ends a touch under
    // way, so its pass starts with none); then each touch, lit for a frame and lifted.
    plan->steps.push_back({true, std::nullopt, Mode::kCalibrating, 0});
    // A touch is counted when it is lifted, not when it is lit. For i = 3 the lit frame still
    // expects 3 captures while calibrating, and the dark frame expects 4 and the drawing mode.
    // With the opening A that makes nine steps.
    for (int i = 0; i < 4; i++) {
        plan->steps.push_back({false, stored.captures[i], Mode::kCalibrating, i});
        plan->steps.push_back(
            {false, std::nullopt, i == 3 ? Mode::kDrawing : Mode::kCalibrating, i + 1});
    }
    return {};
}

RemoteState playedCamera(const ResumePlan& plan, size_t step) {
    RemoteState camera = plan.camera;
    const ResumeStep& s = plan.steps[step];
    // Replaces the buttons as a whole, so one really held on the camera Remote when the plan was
    // made does not reach the system.
    camera.buttons = s.pressA ? u32{WPAD_BUTTON_A} : u32{0};
    if (s.pen) {
        // The free slot is there because resumeRefusal turned down a camera with four lights; with
        // none free, the pen would be left out without notice.
        for (ir_dot_t& dot : camera.dots) {
            if (!emptySlot(dot)) continue;
            dot = ir_dot_t{};
            dot.x = static_cast<u32>(s.pen->x);
            dot.y = static_cast<u32>(s.pen->y);
            break;
        }
    }
    return camera;
}

bool stepWentAsPlanned(const ResumePlan& plan, size_t step, const SystemView& after) {
    const ResumeStep& s = plan.steps[step];
    if (after.mode != s.mode || after.cameraChannel != plan.cameraChannel) return false;
    if (s.capturesDone < 0) return true;
    if (after.capturesDone != s.capturesDone) return false;
    // Only captures made so far are checked. Exact comparison works because pixelFor accepted each
    // stored pixel only when normOf gave back the same doubles.
    for (int i = 0; i < s.capturesDone; i++) {
        const NormPoint want = normOf(plan.calibration.captures[i]);
        if (after.captures[i].u != want.u || after.captures[i].v != want.v) return false;
    }
    return true;
}

}  // namespace vantrel
