// The process entry: reads the command line, picks the input source and the presenter,
// starts the program at __crtmain, and when it ends writes what the options ask for.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "bluez/known_remotes.h"
#include "bluez/pairing.h"
#include "controllers.h"
#include "input/script.h"
#include "input/sim.h"
#include "input/wiimote.h"
#include "interrupt.h"
#include "options.h"
#include "presentation.h"
#include "program_end.h"
#include "recorder.h"
#include "system.h"
#include "video/frame_clock.h"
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

std::unique_ptr<InputSource> createWiimote(const Options&, const WindowInput*) {
    return std::make_unique<WiimoteSource>(makeXwiimoteBackend(), std::cerr);
}

// Real Remotes when one is connected; otherwise the simulated ones, which need the window.
// Without a window the real ones are kept, and the title asks for them until they connect.
std::unique_ptr<InputSource> createAuto(const Options& options, const WindowInput* window) {
    auto remotes = std::make_unique<WiimoteSource>(makeXwiimoteBackend(), std::cerr);
    const int found = remotes->probe();
    if (found > 0 || window == nullptr) {
        std::cerr << "vantrel: using the Wii Remotes (" << found
                  << (found == 1 ? " connected)\n" : " connected; more may connect later)\n");
        return remotes;
    }
    std::cerr << "vantrel: no Wii Remote found, so the mouse and keyboard play simulated Remotes"
                 " (see --help for the keys; --input wiimote waits for real ones)\n";
    return createSim(options, window);
}

// The first is the default.
const InputDriver kInputDrivers[] = {
    {"auto", "real Wii Remotes when one is connected, simulated ones otherwise", false,
     createAuto},
    {"wiimote", "real Wii Remotes, through the kernel's hid-wiimote driver", false, createWiimote},
    {"sim", "simulated Remotes: the mouse is the pen, the keyboard is Remote #1", true, createSim},
};

std::vector<InputChoice> inputChoices() {
    std::vector<InputChoice> choices;
    for (const InputDriver& d : kInputDrivers)
        choices.push_back({d.name, d.description, d.needsWindow});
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
        throw ProgramEnd{kExitFailure,
                         "cannot create the folder " + dir + ": " + std::strerror(errno)};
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
    if (options.pair) return pairRemotes(options.pairing, std::cout, std::cerr);
    if (options.listRemotes) {
        const BluetoothRemotes bluetooth = knownRemotes();
        return listRemotes(*makeXwiimoteBackend(), std::cout, &bluetooth);
    }
    std::unique_ptr<InputSource> source;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<WindowPresenter> window;
    HeadlessPresenter headless;          // a script runs as fast as it can
    PacedHeadlessPresenter pacedHeadless;  // live Remotes keep the TV's pace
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
        } else if (!source) {
            source = inputDriver(options.input).create(options, nullptr);
        }
        if (options.headless) catchInterrupts();
        if (!options.framesDir.empty()) makeDirectory(options.framesDir);
        if (!options.record.empty()) recorder = std::make_unique<Recorder>(options.record);
        Presenter* presenter = window                     ? static_cast<Presenter*>(window.get())
                               : options.script.empty() ? static_cast<Presenter*>(&pacedHeadless)
                                                        : &headless;
        presentation().attach(presenter, options.tvStandard, options.framesDir);
        controllers().attach(source.get(), [&recorder](const Sample& sample, bool atStartup) {
            if (recorder) recorder->tap(sample, atStartup);
        });
        started = true;
        __crtmain();
    } catch (const ProgramEnd& end) {
        status = end.status;
        // A script's own messages begin with FILE:LINE, as a compiler's do.
        if (!end.message.empty())
            std::cerr << (status == kExitUsage ? "" : "vantrel: ") << end.message << "\n";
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
