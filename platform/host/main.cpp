// The process entry: reads the command line, picks who plays the Remotes and who shows the
// picture from the backends' lists, starts the program at __crtmain, and when it ends writes
// what the options ask for.
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "calibration_judge.h"
#include "degenerate_warning.h"
#include "desktop/desktop_options.h"
#include "desktop_session.h"
#include "files/file_claims.h"
#include "files/folder.h"
#include "host/controllers.h"
#include "input/backends.h"
#include "input/pool.h"
#include "input/window_input.h"
#include "input_choice.h"
#include "lesson/calibration_store.h"
#include "lesson/lesson.h"
#include "lesson/lesson_options.h"
#include "options.h"
#include "program_end.h"
#include "recorder.h"
#include "session_end.h"
#include "signals.h"
#include "system.h"
#include "tv_output.h"
#include "video/backends.h"

#undef main

namespace vantrel {
namespace {

// List order is the preference: the first row that makes a presenter is taken, and a choice
// without one is passed over.
PresenterChoice choosePresenter(const PresenterContext& context) {
    for (const PresenterBackend* b : presenterBackends()) {
        PresenterChoice choice = b->create(context);
        if (choice.presenter) return choice;
    }
    throw ProgramEnd{kExitFailure, "nothing here can show the picture"};
}

// Accepts the names that frame writing produces: "frame-", at least six digits, ".png". For
// "frame-000012.png" the size is 16 and the first non-digit from position 6 is at 12, which is 16
// - 4. A seventh digit passes too, with 17 and 13. The size test comes first so that the
// subtractions cannot wrap on a short name.
bool isFrameName(const std::string& name) {
    return name.size() >= 16 && name.rfind("frame-", 0) == 0 &&
           name.compare(name.size() - 4, 4, ".png") == 0 &&
           name.find_first_not_of("0123456789", 6) == name.size() - 4;
}

// The outputs of the command line, before anything runs: none may be another, nor the script.
void claimOutputs(const Options& options, FileClaims* files) {
    // Each claim below runs only while error is empty, so the first refusal is the one reported
    // and nothing after it is claimed.
    const LessonSettings lesson = lessonSettings(options.line);
    std::string error;
    if (!options.screenshot.empty()) error = files->output("--screenshot", options.screenshot);
    if (error.empty() && !options.record.empty()) error = files->output("--record", options.record);
    if (error.empty() && !options.framesDir.empty())
        error = files->outputFolder("--frames-dir", options.framesDir, isFrameName);
    if (error.empty() && !lesson.calibrationFile.empty())
        error = claimCalibrationFile(lesson.calibrationFile, files);
    if (error.empty() && !lesson.saveDir.empty())
        error = files->outputFolder("--save-dir", lesson.saveDir, isSaveName);
    if (!error.empty()) throw ProgramEnd{kExitUsage, error};
}

void makeFramesFolder(const std::string& dir) {
    std::string error;
    if (!makeFolders(dir, 0777, &error))
        throw ProgramEnd{kExitFailure, "cannot write the frames: " + error +
                                           "; give --frames-dir a folder (made if missing)"};
}

int run(const Options& options) {
    // A row's command that returns a status ends the run here, before any output is claimed or any
    // window input or source is made. Input rows are asked before presenter rows.
    for (const InputBackend* b : inputBackends())
        if (b->command != nullptr)
            if (const std::optional<int> status = b->command(options.line)) return *status;
    for (const PresenterBackend* b : presenterBackends())
        if (b->command != nullptr)
            if (const std::optional<int> status = b->command(options.line)) return *status;

    // Declared in this order so that each is gone before what it reads.
    PresenterChoice shown;
    std::unique_ptr<WindowInput> windowInput;
    std::unique_ptr<InputSource> source;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<Lesson> lesson;
    std::unique_ptr<DegenerateCalibrationWarning> warning;
    std::unique_ptr<CalibrationJudge> judge;
    // Set just before the program starts. It tells a failed setup, where lesson may still be null,
    // from a program that ran and has results to write.
    bool started = false;
    int status = kExitOk;
    try {
        FileClaims files;
        claimOutputs(options, &files);
        // Made before the presenter because chooseInput hands its state to the rows; the window
        // itself is attached once a presenter has been chosen. It stays null when headless.
        if (!options.line.headless) windowInput = std::make_unique<WindowInput>();
        // A script's screenshots go into the recording too, so that it replays them.
        ChosenInput input =
            chooseInput(options, windowInput.get(), &files, [&recorder](const std::string& path) {
                // recorder is captured by reference because it is still null here: it is made
                // further down, and pictures asked for after that reach it.
                tvOutput().writePictureOnShow(path);
                if (recorder) recorder->screenshot(path);
            });
        source = std::move(input.source);
        // Read from the chosen source itself, before it is moved into the pool and wrapped by the
        // lesson.
        const bool scripted = !source->live();
        shown = choosePresenter({options.line, source->live(), systemFont()});
        if (windowInput) {
            windowInput->attach(shown.window);
            // Escape and a game controller's Start are the pad's, whoever plays the Remotes.
            std::vector<std::unique_ptr<InputSource>> pool;
            pool.push_back(windowInput->padSource());
            pool.push_back(std::move(source));
            source = std::make_unique<InputPool>(std::move(pool));
        }
        // The status callback holds shown by reference, which works because shown is declared
        // before lesson and so outlives it.
        lesson = std::make_unique<Lesson>(
            lessonSettings(options.line),
            LessonContext{!options.line.headless, windowInput ? &windowInput->state() : nullptr,
                          [] { return tvOutput().pictureOnShow(); },
                          []() -> const Sample& { return controllers().frameSample(); },
                          [&shown](const std::string& text, int seconds) {
                              shown.presenter->showStatus(text, seconds);
                          },
                          &std::cerr, scripted});
        // From here on source is what the lesson returns, and that is what the controllers are
        // attached to, so the lesson must wrap it before that attach.
        source = lesson->wrapInput(std::move(source));
        if (!options.framesDir.empty()) makeFramesFolder(options.framesDir);
        if (!options.record.empty()) recorder = std::make_unique<Recorder>(options.record);
        tvOutput().attach(shown.presenter.get(), options.tvStandard, options.framesDir);
        warning = std::make_unique<DegenerateCalibrationWarning>(std::cerr, shown.presenter.get());
        // Only the source was moved out of input, so its row can still be read. The last argument
        // is true when that row is named "sim".
        judge = std::make_unique<CalibrationJudge>(std::cerr, shown.presenter.get(),
                                                   std::string(input.row->name) == "sim");
        // The lesson goes first, and the system is looked at after it, so the warning and the
        // judge share one view taken once the lesson has handled the frame.
        tvOutput().setAfterRender([&lesson, &warning, &judge] {
            lesson->afterFrame();
            const SystemView view = watchSystem();
            warning->afterFrame(view);
            judge->afterFrame(view);
        });
        controllers().attach(source.get(), [&recorder](const Sample& sample, bool atStartup) {
            if (recorder) recorder->tap(sample, atStartup);
        });
        catchEndingSignals(scripted);
        started = true;
        // If this returns normally, status keeps kExitOk; if it throws, the catch below turns the
        // exception into a status, and the writes at the end follow either way.
        __crtmain();
    } catch (...) {
        const ProgramEnd end = endFor(std::current_exception());
        status = end.status;
        reportEnd(end);
    }
    // A setup failure has been reported by now. Going on would call the lesson through a pointer
    // that may be null.
    if (!started) return status;
    // What the TV showed last, the board, and the recording, are written however the program
    // ended; one that fails is said, and the others are still written.
    writeAtEnd(
        [&] {
            // A board or calibration lost with the program has been said already.
            if (!lesson->atEnd()) throw ProgramEnd{kExitFailure, ""};
        },
        &status);
    writeAtEnd(
        [&] {
            if (!options.screenshot.empty()) tvOutput().writePictureOnShow(options.screenshot);
        },
        &status);
    writeAtEnd(
        [&] {
            // recorder is null when --record was not given, since a started run has passed the
            // place where it is made.
            if (recorder) recorder->finish();
        },
        &status);
    return status;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    try {
        // The catch below takes what run's own handler does not: faults in the option tables,
        // errors from the desktop session, and exceptions from the backends' commands, which run
        // before run's try block.
        vantrel::Options options;
        if (const std::optional<int> status = vantrel::parseOptions(argc, argv, &options))
            return *status;
        if (vantrel::desktopOptions(options.line).on) return vantrel::runDesktopSession(options);
        return vantrel::run(options);
    } catch (...) {
        const vantrel::ProgramEnd end = vantrel::endFor(std::current_exception());
        vantrel::reportEnd(end);
        return end.status;
    }
}
