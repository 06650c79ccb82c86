#include "options.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>

#include "input/backends.h"
#include "input/key_bindings.h"
#include "lesson/lesson_options.h"
#include "program_end.h"
#include "video.h"
#include "video/backends.h"

#ifndef VANTREL_VERSION
#define VANTREL_VERSION "unknown"
#endif

namespace vantrel {

namespace {

std::string footer() {
    return "Keys in the window (the keyboard is Remote #1, the mouse the pen seen by Remote "
           "#2):\n" +
           keyHelp() + "Closing the window ends the program like HOME.\n";
}

std::string inputHelp() {
    std::string help =
        "Who plays the Remotes: auto (the default) takes the first of these that "
        "is ready, or else the first that waits for its devices:";
    for (const InputBackend* b : inputBackends())
        help += std::string("\n  ") + b->name + ": " + b->description;
    return help;
}

}  // namespace

int parseOptions(int argc, char** argv, Options* options) {
    *options = Options{};
    std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "vantrel";
    program = program.substr(program.find_last_of('/') + 1);
    CLI::App app{"Vantrel: an interactive whiteboard from a TV, two Wii Remotes and an IR pen.",
                 program};
    app.set_version_flag("--version", program + " " VANTREL_VERSION);
    app.add_flag("--headless", options->headless,
                 "No window: a script runs as fast as it can, real Remotes at the TV's pace");
    app.add_option("--screenshot", options->screenshot,
                   "When the program ends, write the picture shown last as a PNG")
        ->option_text("FILE");
    app.add_option("--frames-dir", options->framesDir,
                   "Write every presented picture as DIR/frame-NNNNNN.png")
        ->option_text("DIR");
    app.add_option("--record", options->record, "Write the session as a script that replays it")
        ->option_text("FILE");
    std::string tvText;
    app.add_option("--tv", tvText,
                   "The TV standard: ntsc (60 Hz, the default), pal (50 Hz) or pal-m (60 Hz)")
        ->option_text("ntsc|pal|pal-m");
    std::vector<std::string> inputNames{"auto"};
    for (const InputBackend* b : inputBackends()) inputNames.push_back(b->name);
    app.add_option("--input", options->input, inputHelp())
        ->option_text("NAME")
        ->check(CLI::IsMember(inputNames));

    for (const InputBackend* b : inputBackends())
        if (b->addOptions != nullptr) b->addOptions(app);
    for (const PresenterBackend* b : presenterBackends())
        if (b->addOptions != nullptr) b->addOptions(app);
    addLessonOptions(app);
    app.footer(footer());

    const auto usage = [&program](const std::string& message) {
        std::cerr << program << ": " << message << "\n"
                  << "Run with --help for the options.\n";
        return static_cast<int>(kExitUsage);
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }

    if (!tvText.empty()) {
        const std::map<std::string, u32> standards{
            {"ntsc", VI_NTSC}, {"pal", VI_PAL}, {"pal-m", VI_MPAL}};
        const auto it = standards.find(tvText);
        if (it == standards.end())
            return usage("--tv: '" + tvText + "' is not one of ntsc, pal, pal-m");
        options->tvStandard = it->second;
    }
    if (options->input == "auto") options->input.clear();
    const CommonChoices chosen{options->headless, options->input};
    for (const InputBackend* b : inputBackends()) {
        if (b->checkOptions == nullptr) continue;
        const std::string error = b->checkOptions(chosen);
        if (!error.empty()) return usage(error);
    }
    return -1;
}

}  // namespace vantrel
