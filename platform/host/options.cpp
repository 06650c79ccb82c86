#include "options.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>

#include "program_end.h"
#include "video.h"

#ifndef VANTREL_VERSION
#define VANTREL_VERSION "unknown"
#endif

namespace vantrel {

namespace {

const char kKeys[] =
    "Keys in the window (the keyboard is Remote #1, the mouse the pen seen by Remote #2):\n"
    "  A or Enter          A\n"
    "  B or Backspace      B\n"
    "  H or Home           HOME (quit)\n"
    "  + or = (keypad +)   +  (swap the Remotes' roles)\n"
    "  - (keypad -)        -  (swap the Remotes' roles)\n"
    "  Escape              Start on the GameCube pad (quit); so is a game controller's Start\n"
    "  left mouse button   the pen, lit where the pointer is on the canvas\n"
    "  F1, F2              switch Remote #1, Remote #2 off and on\n"
    "  F11                 full screen on and off\n"
    "Closing the window ends the program like HOME.\n";

std::string joinPositions(const std::vector<CameraDot>& dots) {
    std::string s;
    for (const CameraDot& d : dots)
        s += (s.empty() ? "" : " ") + std::to_string(d.x) + "," + std::to_string(d.y);
    return s;
}

}  // namespace

int parseOptions(int argc, char** argv, Options* options, const std::vector<InputChoice>& inputs) {
    std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "vantrel";
    program = program.substr(program.find_last_of('/') + 1);
    CLI::App app{"Vantrel: an interactive whiteboard from a TV, two Wii Remotes and an IR pen.",
                 program};
    app.set_version_flag("--version", program + " " VANTREL_VERSION);
    app.add_flag("--headless", options->headless,
                 "No window: a script runs as fast as it can, real Remotes at the TV's pace");
    app.add_option("--script", options->script,
                   "Play the Remotes and the pad from FILE (see the README for the format); "
                   "in a window too, to watch a session")
        ->option_text("FILE");
    app.add_option("--screenshot", options->screenshot,
                   "When the program ends, write the picture shown last as a PNG")
        ->option_text("FILE");
    app.add_option("--frames-dir", options->framesDir,
                   "Write every presented picture as DIR/frame-NNNNNN.png")
        ->option_text("DIR");
    app.add_option("--record", options->record, "Write the session as a script that replays it")
        ->option_text("FILE");

    app.add_flag("--fullscreen", options->fullscreen,
                 "Start in full screen on the current display (F11 switches)");
    app.add_option("--scale", options->scale,
                   "Start the window at 640 x 480 times N, shrunk to fit the display")
        ->option_text("N (1..8, default 2)")
        ->check(CLI::Range(1, 8));
    std::string tvText;
    app.add_option("--tv", tvText,
                   "The TV standard: ntsc (60 Hz, the default), pal (50 Hz) or pal-m (60 Hz)")
        ->option_text("ntsc|pal|pal-m");

    std::string inputHelp = "Who plays the Remotes when no script does:";
    std::vector<std::string> inputNames;
    for (const InputChoice& c : inputs) {
        inputHelp += "\n  " + c.name + ": " + c.description;
        inputNames.push_back(c.name);
    }
    if (!inputs.empty()) inputHelp += "\n(default " + inputs.front().name + ")";
    auto* input = app.add_option("--input", options->input, inputHelp)->option_text("NAME");
    input->check(CLI::IsMember(inputNames));

    const SimSettings defaults;
    std::string viewText;
    app.add_option("--sim-view", viewText,
                   "Simulated camera: where it sees the canvas's corners top-left, top-right, "
                   "bottom-left, bottom-right (default 300,200,700,210,290,560,720,580)")
        ->option_text("X0,Y0,X1,Y1,X2,Y2,X3,Y3");
    std::vector<std::string> lightTexts;
    app.add_option("--sim-light", lightTexts,
                   "Simulated camera: a fixed light it sees, repeatable up to " +
                       std::to_string(kMaxSimLights) + " times, or none (default " +
                       joinPositions(defaults.lights) + ")")
        ->option_text("X,Y|none");
    app.add_flag("--list-remotes", options->listRemotes,
                 "List the Wii Remotes connected now, with their device paths, and exit");
    addPairOptions(app, &options->pairing, &options->pair);
    app.add_flag("--check-display", options->checkDisplay,
                 "Say whether a window can be opened here, and exit: 0 if it can, 1 if not");
    app.footer(kKeys);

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
    std::string error;
    if (!viewText.empty() && !parseSimView(viewText, &options->sim.view, &error))
        return usage("--sim-view: " + error);
    if (!lightTexts.empty()) {
        options->sim.lights.clear();
        const bool none = lightTexts.size() == 1 && lightTexts[0] == "none";
        for (size_t i = 0; !none && i < lightTexts.size(); i++) {
            if (lightTexts[i] == "none") return usage("--sim-light none cannot go with lights");
            CameraDot light{};
            if (!parseSimLight(lightTexts[i], &light, &error))
                return usage("--sim-light: " + error);
            options->sim.lights.push_back(light);
        }
        if (options->sim.lights.size() > static_cast<size_t>(kMaxSimLights))
            return usage("--sim-light: at most " + std::to_string(kMaxSimLights) +
                         " lights, since the camera reports four dots and one is the pen");
    }
    if (!options->script.empty() && !options->input.empty())
        return usage("--script and --input both say who plays the Remotes; give one of them");
    for (const InputChoice& c : inputs)
        if (options->headless && c.needsWindow && options->input == c.name)
            return usage("--input " + c.name +
                         " needs the window; with --headless the Remotes come from --script");
    return -1;
}

}  // namespace vantrel
