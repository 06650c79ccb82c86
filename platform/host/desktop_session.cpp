/*
 * Runs the desktop mode from set-up to its last output file. Set-up claims the output files,
 * places the screen, then builds the pointer, the input source, the recorder and the mode, each
 * step using what came before. An exception from set-up or from the running mode is turned into an
 * exit status. Once set-up is complete, the pointer log, screenshot and recording are attempted at
 * the end even if the mode failed, and all three steps share that status.
 */
#include "desktop_session.h"

#include <iostream>
#include <memory>

#include "desktop/calibration_keys.h"
#include "desktop/calibration_window.h"
#include "desktop/desktop_mode.h"
#include "desktop/desktop_options.h"
#include "files/file_claims.h"
#include "files/user_dirs.h"
#include "host/controllers.h"
#include "input_choice.h"
#include "lesson/calibration_store.h"
#include "lesson/lesson_options.h"
#include "pointer/backends.h"
#include "program_end.h"
#include "recorder.h"
#include "session_end.h"
#include "signals.h"

namespace vantrel {

namespace {

// Each claim is tried only while error is empty, so the first refusal is the one reported. It ends
// the session as a usage error before a window or pointer is created.
void claimOutputs(const Options& options, FileClaims* files) {
    std::string error;
    const CommandLine& line = options.line;
    if (!options.screenshot.empty()) error = files->output("--screenshot", options.screenshot);
    if (error.empty() && !options.record.empty()) error = files->output("--record", options.record);
    if (const std::optional<std::string> log = line.text("--pointer-log"); error.empty() && log)
        error = files->output("--pointer-log", *log);
    // This is only a file named on the command line; the default path is worked out later, in
    // findCalibration, and is not claimed here.
    const std::string calibration = lessonSettings(line).calibrationFile;
    if (error.empty() && !calibration.empty()) error = claimCalibrationFile(calibration, files);
    if (!error.empty()) throw ProgramEnd{kExitUsage, error};
}

// A width above 0 means the geometry was given. The window may be null only in that case, since
// otherwise it is asked for the screen under the pointer.
ScreenPlace placeScreen(const ScreenGeometry& g, const CalibrationWindow* window) {
    if (g.width > 0) {
        if (window != nullptr) return window->placeGiven(g.width, g.height, g.x, g.y);
        // With no window to ask, the first two values are the screen's own far edges: 1920 x 1080
        // at (1280, 0) gives 3200 and 1080.
        return {g.x + g.width, g.y + g.height, g.x, g.y, g.width, g.height};
    }
    return window->screenUnderPointer();
}

// Leaves the context with either a calibration path or the reason there is none. A named file
// wins; the state folder is tried only with a window, and only that path is marked as the default.
void findCalibration(const CommandLine& line, const ScreenPlace& place, bool window,
                     DesktopContext* context) {
    std::string error;
    const std::string given = lessonSettings(line).calibrationFile;
    if (!given.empty()) {
        context->calibrationPath = given;
    } else if (!window) {
        context->whyNoCalibration =
            "There is no kept calibration: without a window, one is kept only with "
            "--calibration FILE";
    } else if (const std::optional<std::string> state = stateFolder(&error)) {
        context->calibrationPath = *state + "/vantrel/" + screenCalibrationName(place);
        context->calibrationPathIsDefault = true;
    } else {
        // The failed stateFolder call in the condition above has already filled in error.
        context->whyNoCalibration =
            "There is no kept calibration: " + error + "; name a file with --calibration FILE";
    }
}

}  // namespace

int runDesktopSession(const Options& options) {
    // Declared in this order so that each is gone before what it reads.
    std::unique_ptr<CalibrationWindow> window;
    std::unique_ptr<Pointer> pointer;
    std::unique_ptr<InputSource> source;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<DesktopMode> mode;
    // Tells the closing steps that the pointer and the mode exist, as they use both without
    // testing for null.
    bool started = false;
    int status = kExitOk;
    try {
        FileClaims files;
        claimOutputs(options, &files);
        const DesktopOptions desktop = desktopOptions(options.line);
        if (!options.line.headless) window = CalibrationWindow::create();
        const ScreenPlace place = placeScreen(desktop.screen, window.get());
        // The pointer before the input: the device is there before a script is read, so that
        // whatever reads it can open it before the first event.
        bool movesPointer = false;
        pointer =
            choosePointer(desktop.pointer, {options.line, place, std::cerr, false}, &movesPointer);
        // A script's screenshots are of the calibration screen, and go into the recording.
        source = chooseInput(options, nullptr, &files, [&mode, &recorder](const std::string& path) {
                     if (mode) mode->writePicture(path);
                     if (recorder) recorder->screenshot(path);
                 }).source;
        // Asked before the source is wrapped, so this is the chosen input's own answer.
        const bool live = source->live();
        CalibrationKeys* keys = nullptr;
        if (window) {
            auto withKeys = std::make_unique<CalibrationKeys>(std::move(source), window.get());
            // The wrapper is about to be owned through a plain InputSource pointer, so its own
            // type is kept here for the context.
            keys = withKeys.get();
            source = std::move(withKeys);
        }
        if (!options.record.empty()) recorder = std::make_unique<Recorder>(options.record);
        // Attached only after the wrapping, because the controllers keep a raw pointer: attaching
        // earlier would bypass the calibration keys.
        controllers().attach(source.get(), [&recorder](const Sample& sample, bool atStartup) {
            if (recorder) recorder->tap(sample, atStartup);
        });
        DesktopContext context;
        context.place = place;
        context.pointer = pointer.get();
        context.window = window.get();
        context.keys = keys;
        // A script that moves a real pointer keeps the mode's pace, so that what receives it
        // sees the times it was recorded with (a double click stays one).
        context.paced = live || movesPointer;
        // The context must be filled in completely before it is moved into the mode.
        findCalibration(options.line, place, window != nullptr, &context);
        context.messages = &std::cerr;
        context.endOfFrame = endIfSignalled;
        mode = std::make_unique<DesktopMode>(desktop.settings, std::move(context));
        catchEndingSignals(!live);
        // Set before run, so that a mode ending by exception still reaches the closing steps.
        started = true;
        mode->run();
    } catch (...) {
        const ProgramEnd end = endFor(std::current_exception());
        status = end.status;
        reportEnd(end);
    }
    if (!started) return status;
    // The pointer log, the calibration screen shown last, and the recording are written
    // however the mode ended.
    writeAtEnd(
        [&] {
            // finish reports failure by its return value, so it is turned into a ProgramEnd here,
            // the form the other failures in this session take.
            std::string error;
            if (!pointer->finish(&error)) throw ProgramEnd{kExitFailure, error};
        },
        &status);
    writeAtEnd(
        [&] {
            if (!options.screenshot.empty()) mode->writePicture(options.screenshot);
        },
        &status);
    writeAtEnd(
        [&] {
            if (recorder) recorder->finish();
        },
        &status);
    return status;
}

}  // namespace vantrel
