// The real Remotes' row: --input wiimote, and auto when a Remote is there; their options
// (--list-remotes, and the pairing's), the commands those run, and how the Remotes found are
// offered to the run.
#include "input/wiimote_row.h"

#include <iostream>
#include <vector>

#include "bluez/pairing.h"
#include "input/pool.h"
#include "input/remote_listing.h"
#include "input/sim.h"
#include "input/wiimote.h"

namespace vantrel {

namespace {

const OptionSpec kRemoteOptionList[] = {
    {.name = "--list-remotes",
     .kind = OptionKind::kFlag,
     .help = "List the Wii Remotes connected now, with their device paths, battery levels and "
             "what Bluetooth knows of them (paired, trusted, connected), and exit",
     .does = "lists the Remotes connected now",
     .command = true},
};

std::optional<int> remoteCommands(const CommandLine& line) {
    if (line.has("--pair")) return pairRemotes(pairSettings(line), std::cout, std::cerr);
    if (!line.has("--list-remotes")) return std::nullopt;
    const BluetoothRemotes bluetooth = knownRemotes();
    return listRemotes(*makeXwiimoteBackend(), std::cout, &bluetooth);
}

constexpr int kCameraChannel = 1;

}  // namespace

InputChoice chooseRealRemotes(std::unique_ptr<WiimoteBackend> backend,
                              const InputContext& context) {
    auto remotes = std::make_unique<WiimoteSource>(std::move(backend), context.messages);
    const int found = remotes->probe();
    if (found == 0)
        return InputChoice::waiting(std::move(remotes),
                                    "no Wii Remote is connected yet: the title asks for the "
                                    "camera Remote until one connects",
                                    "no Wii Remote found");
    if (found == 1 && context.window != nullptr) {
        // One Remote is enough: it is the camera, and the keyboard is the Remote in the hand
        // until a second one connects and takes that channel.
        remotes->moveRemote(0, kCameraChannel);
        std::vector<std::unique_ptr<InputSource>> pool;
        pool.push_back(std::move(remotes));
        pool.push_back(makeKeyboardRemote(*context.window));
        return InputChoice::ready(
            std::make_unique<InputPool>(std::move(pool)),
            "one Wii Remote found: it is the camera, Wiimote #2, and the keyboard plays "
            "Wiimote #1's buttons (? in the window shows the keys) until a second Remote "
            "connects");
    }
    return InputChoice::ready(
        std::move(remotes),
        "using the Wii Remotes (" + std::to_string(found) +
            (found == 1 ? " connected; another may connect later)" : " connected)"));
}

namespace {

InputChoice createWiimote(const InputContext& context) {
    return chooseRealRemotes(makeXwiimoteBackend(), context);
}

// Copied at start-up from the pairing's table, which is constant before anything runs.
const OptionGroup kWiimoteOptions[] = {{"Real Wii Remotes", kRemoteOptionList}, kPairOptions};

}  // namespace

const InputBackend kWiimoteInput = {
    .name = "wiimote",
    .description = "real Wii Remotes, through the kernel's hid-wiimote driver",
    .options = kWiimoteOptions,
    .command = remoteCommands,
    .create = createWiimote,
};

}  // namespace vantrel
