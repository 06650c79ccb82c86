// The process entry: reads the command line, picks the input source and the presenter,
// starts the program at __crtmain, and when it ends writes what the options ask for.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "controllers.h"
#include "input/script.h"
#include "input/sim.h"
#include "options.h"
#include "presentation.h"
#include "program_end.h"
#include "recorder.h"
#include "system.h"
#include "video/presenter.h"
#include "video/window.h"

#undef main

namespace vantrel {
namespace {

// Who can play the Remotes, chosen by name with --input, in the manner of a driver table: a
// new kind of controller is one more line here.
struct InputDriver {
    const char* name;
    const char* description;
    bool needsWindow;
    std::unique_ptr<InputSource> (*create)(const Options& options, const WindowInput* window);
};

std::unique_ptr<InputSource> createSim(const Options& options, const WindowInput* window) {
    return std::make_unique<SimSource>(options.sim, *window);
}

// The first is the default in a window.
const InputDriver kInputDrivers[] = {
    {"sim", "simulated Remotes: the mouse is the pen, the keyboard is Remote #1", true, createSim},
};

std::vector<InputChoice> inputChoices() {
    std::vector<InputChoice> choices;
    for (const InputDriver& d : kInputDrivers) choices.push_back({d.name, d.description, d.needsWindow});
    return choices;
}

const InputDriver& inputDriver(const std::string& name) {
    for (const InputDriver& d : kInputDrivers)
        if (name == d.name) return d;
    return kInputDrivers[0];
}

void makeDirectory(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    if (mkdir(dir.c_str(), 0777) != 0)
        throw ProgramEnd{kExitFailure, "cannot create the folder " + dir + ": " + std::strerror(errno)};
}

int run(const Options& options) {
    if (options.checkDisplay) {
        std::string detail;
        // The answer to a question, so on standard output either way.
        if (!displayAvailable(&detail)) {
            std::cout << "vantrel: no window can be opened here: " << detail << "\n";
            return kExitFailure;
        }
        std::cout << "vantrel: a window can be opened here (SDL's " << detail << " driver)\n";
        return kExitOk;
    }
    if (options.headless && options.script.empty()) {
        std::cerr << "vantrel: --headless needs --script FILE to play the Remotes from\n";
        return kExitUsage;
    }
    std::unique_ptr<InputSource> source;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<WindowPresenter> window;
    HeadlessPresenter headless;
    bool started = false;
    int status = kExitOk;
    try {
        if (!options.script.empty())
            source = ScriptSource::load(options.script, [](const std::string& path) {
                presentation().writeLastPicture(path);
            });
        if (!options.headless) {
            window = WindowPresenter::create({options.fullscreen, options.scale, true});
            if (!source) source = inputDriver(options.input).create(options, &window->input());
            source = std::make_unique<WindowPadSource>(std::move(source), window->input());
        }
        if (!options.framesDir.empty()) makeDirectory(options.framesDir);
        if (!options.record.empty()) recorder = std::make_unique<Recorder>(options.record);
        Presenter* presenter = window ? static_cast<Presenter*>(window.get()) : &headless;
        presentation().attach(presenter, options.tvStandard, options.framesDir);
        controllers().attach(source.get(), [&recorder](const Sample& sample, bool atStartup) {
            if (recorder) recorder->tap(sample, atStartup);
        });
        started = true;
        __crtmain();
    } catch (const ProgramEnd& end) {
        status = end.status;
        if (!end.message.empty()) std::cerr << "vantrel: " << end.message << "\n";
    }
    if (!started) return status;
    // What the TV showed last, and the recording, are written however the program ended.
    try {
        if (!options.screenshot.empty()) presentation().writeLastPicture(options.screenshot);
    } catch (const ProgramEnd& end) {
        std::cerr << "vantrel: " << end.message << "\n";
        status = kExitFailure;
    }
    try {
        if (recorder) recorder->finish();
    } catch (const ProgramEnd& end) {
        std::cerr << "vantrel: " << end.message << "\n";
        status = kExitFailure;
    }
    return status;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    vantrel::Options options;
    const int parsed = vantrel::parseOptions(argc, argv, &options, vantrel::inputChoices());
    if (parsed >= 0) return parsed;
    return vantrel::run(options);
}
