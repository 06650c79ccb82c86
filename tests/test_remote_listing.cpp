// --list-remotes beyond the device paths: each Remote's Bluetooth address and battery level
// from the backend, and what BlueZ knows of each Remote.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "input/remote_listing.h"
#include "input/wiimote.h"

namespace vantrel {
namespace {

class ListingBackend : public WiimoteBackend {
   public:
    // Keyed by path, so list() gives the Remotes in path order and the expected text can rely on
    // /sys/a coming before /sys/b.
    std::map<std::string, RemoteDetails> remotes;

    std::vector<RemoteInfo> list() override {
        std::vector<RemoteInfo> out;
        for (const auto& [path, details] : remotes) out.push_back({path, "Wii Remote"});
        return out;
    }
    std::vector<RemoteInfo> arrivals() override { return {}; }
    // Refuses every time, so the listings below come out without any Remote having been opened.
    OpenResult open(const RemoteInfo&) const override { return {nullptr, OpenError::kOther, "no"}; }
    // at() throws for a path that is not in the map, so asking about a Remote that list() did not
    // give fails the test.
    RemoteDetails details(const RemoteInfo& remote) override { return remotes.at(remote.path); }
};

TEST(RemoteListing, KernelRemotesWithAddressAndBatteryThenWhatBluetoothKnows) {
    ListingBackend backend;
    backend.remotes["/sys/a"] = {"00:1F:32:AA:BB:01", 62, ""};
    // A battery of -1 prints as unknown with the reason in brackets, and the empty address leaves
    // no gap in the line.
    backend.remotes["/sys/b"] = {"", -1, "Permission denied"};
    BluetoothRemotes bluetooth;
    // The last flag is the connection. It decides the hint: a paired Remote that is not connected
    // wants a button press, an unpaired one wants pairing.
    bluetooth.remotes = {{"00:1F:32:AA:BB:01", "Wii Remote", true, true, true},
                         {"00:1F:32:AA:BB:02", "Wii Remote Plus", true, true, false},
                         {"00:1F:32:AA:BB:03", "Wii Remote", false, false, false}};
    std::ostringstream out;
    EXPECT_EQ(listRemotes(backend, out, &bluetooth), 0);
    EXPECT_EQ(out.str(),
              "/sys/a  Wii Remote  00:1F:32:AA:BB:01  battery 62%\n"
              "/sys/b  Wii Remote  battery unknown (Permission denied)\n"
              "Wii Remotes that Bluetooth knows:\n"
              "  00:1F:32:AA:BB:01  Wii Remote  paired, trusted, connected\n"
              "  00:1F:32:AA:BB:02  Wii Remote Plus  paired, trusted, not connected: press a "
              "button on it to connect it\n"
              "  00:1F:32:AA:BB:03  Wii Remote  not paired, not trusted, not connected: pair it "
              "with: vantrel --pair\n");
}

TEST(RemoteListing, BluetoothThatCannotBeAskedOrKnowsNoRemote) {
    ListingBackend backend;
    BluetoothRemotes unavailable;
    unavailable.unavailable = "the bluetooth service is not running";
    std::ostringstream out;
    // Finding nothing is still a listing that worked, so the status stays 0.
    EXPECT_EQ(listRemotes(backend, out, &unavailable), 0);
    EXPECT_NE(out.str().find("No Wii Remote found"), std::string::npos);
    EXPECT_NE(out.str().find("No word from Bluetooth on the Remotes: the bluetooth service is not "
                             "running\n"),
              std::string::npos);
    // No reason and no Remotes: Bluetooth answered and knows none, which must read differently
    // from not answering.
    const BluetoothRemotes none;
    std::ostringstream empty;
    listRemotes(backend, empty, &none);
    EXPECT_NE(empty.str().find("Bluetooth knows no Wii Remote: pair them with: vantrel --pair\n"),
              std::string::npos);
}

// The real backend reads the address from the HID device's uevent, as the kernel's Bluetooth
// HID support writes it (lower case), and says why a battery cannot be read.
TEST(RemoteListing, RealBackendReadsTheAddressTheKernelGives) {
    // mkdtemp writes the real name over the X's, so this must be a writable array.
    char folder[] = "/tmp/vantrel-hid-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string uevent = std::string(folder) + "/uevent";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // details() reads it.
    std::ofstream(uevent) << "DRIVER=wiimote\nHID_ID=0005:0000057E:00000306\n"
                             "HID_NAME=Nintendo RVL-CNT-01\nHID_PHYS=00:11:22:33:44:55\n"
                             "HID_UNIQ=00:1f:32:aa:bb:cc\n";
    const RemoteDetails details = makeXwiimoteBackend()->details({folder, "Wii Remote"});
    // The address comes from HID_UNIQ, not HID_PHYS, and is turned to upper case.
    EXPECT_EQ(details.address, "00:1F:32:AA:BB:CC");
    EXPECT_EQ(details.batteryPercent, -1);
    EXPECT_FALSE(details.batteryError.empty());
    // rmdir removes only an empty folder, so the file goes first.
    unlink(uevent.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace vantrel
