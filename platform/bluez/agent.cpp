/*
 * Exports one D-Bus object that answers BlueZ's pairing questions. The constructor attaches the
 * handlers, enable() then tells BlueZ where the object is, and the destructor undoes both in
 * reverse. A handler first runs checkSender(), which compares the caller with the owner name the
 * shared Client has learned, so Client::objects() must have answered before a question can be
 * accepted. Returning normally means yes, throwing means no.
 */
#include "bluez/agent.h"

namespace vantrel::bluez {
namespace {

constexpr char kAgentInterface[] = "org.bluez.Agent1";
constexpr char kAgentPath[] = "/org/vantrel/agent";
constexpr char kRejected[] = "org.bluez.Error.Rejected";

// The thrown error becomes the D-Bus error reply to the caller. Being noreturn, it also lets
// handlers that declare a result end here without a return.
[[noreturn]] void refuse(const char* why) {
    throw sdbus::Error(kRejected, why);
}

}  // namespace

Agent::Agent(Client& client, std::function<bool(const std::string& device)> isOurs)
    : client_(client),
      isOurs_(std::move(isOurs)),
      object_(sdbus::createObject(client.connection(), kAgentPath)) {
    sdbus::IObject& o = *object_;
    o.registerMethod("Release").onInterface(kAgentInterface).implementedAs([this] {
        checkSender();
    });
    o.registerMethod("Cancel").onInterface(kAgentInterface).implementedAs([this] {
        checkSender();
    });
    o.registerMethod("AuthorizeService")
        .onInterface(kAgentInterface)
        .implementedAs([this](const sdbus::ObjectPath& device, const std::string&) {
            checkSender();
            if (!isOurs_(device)) refuse("not a Wii Remote being paired");
        });
    o.registerMethod("RequestAuthorization")
        .onInterface(kAgentInterface)
        .implementedAs([this](const sdbus::ObjectPath& device) {
            checkSender();
            if (!isOurs_(device)) refuse("not a Wii Remote being paired");
        });
    o.registerMethod("RequestPinCode")
        .onInterface(kAgentInterface)
        .implementedAs([this](const sdbus::ObjectPath&) -> std::string {
            checkSender();
            refuse("no PIN to give: a Wii Remote's comes from BlueZ itself");
        });
    o.registerMethod("RequestPasskey")
        .onInterface(kAgentInterface)
        .implementedAs([this](const sdbus::ObjectPath&) -> uint32_t {
            checkSender();
            refuse("no passkey to give");
        });
    o.registerMethod("DisplayPinCode")
        .onInterface(kAgentInterface)
        .implementedAs([this](const sdbus::ObjectPath&, const std::string&) {
            checkSender();
            refuse("no display");
        });
    o.registerMethod("DisplayPasskey")
        .onInterface(kAgentInterface)
        .implementedAs([this](const sdbus::ObjectPath&, uint32_t, uint16_t) {
            checkSender();
            refuse("no display");
        });
    o.registerMethod("RequestConfirmation")
        .onInterface(kAgentInterface)
        .implementedAs([this](const sdbus::ObjectPath&, uint32_t) {
            checkSender();
            refuse("nothing to confirm with");
        });
    // Publishes the methods gathered above, so it has to come after the last of them.
    o.finishRegistration();
}

// Withdraws from BlueZ while the object still exists, then removes the object. D-Bus errors are
// swallowed because one leaving a destructor would end the program.
Agent::~Agent() {
    if (registered_) {
        // BlueZ forgets an agent whose owner leaves the bus, so a failure here costs nothing.
        try {
            client_.call(kAgentManagerPath, kAgentManagerInterface, "UnregisterAgent",
                         std::chrono::seconds(2), sdbus::ObjectPath(kAgentPath));
        } catch (const sdbus::Error&) {
        }
    }
    object_->unregister();
}

void Agent::enable(std::chrono::milliseconds timeout) {
    client_.call(kAgentManagerPath, kAgentManagerInterface, "RegisterAgent", timeout,
                 sdbus::ObjectPath(kAgentPath), std::string("NoInputNoOutput"));
    // Reached only when the call did not throw, so the destructor does not unregister an agent
    // BlueZ never took.
    registered_ = true;
}

void Agent::checkSender() const {
    const sdbus::Message* m = object_->getCurrentlyProcessedMessage();
    // No current message means no D-Bus call is being handled. The empty-owner test keeps everyone
    // out before objects() has answered and after BlueZ has left the bus.
    if (m == nullptr || client_.serviceOwner().empty() || m->getSender() != client_.serviceOwner())
        throw sdbus::Error("org.freedesktop.DBus.Error.AccessDenied",
                           "this agent answers the bluetooth service only");
}

}  // namespace vantrel::bluez
