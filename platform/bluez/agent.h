// Our own pairing agent, so that BlueZ pairs the Remotes as a device with no keyboard and no
// display, and never hands the pairing to a desktop's agent that would pop up a question.
//
// Serves:      the pairing command (bluez/pairing.cpp), for as long as it runs.
// Gives:       an org.bluez.Agent1 object registered as NoInputNoOutput. It answers BlueZ
//              alone: a request from any other sender is refused. It lets a Remote that the
//              command is pairing use its services, and refuses every PIN, passkey and
//              confirmation: BlueZ's own Wii Remote support supplies the PIN, and nothing else
//              is paired here.
// Limits:      not made the default agent, so it is asked only about our own pairings.
// Depends on:  bluez/bluez.h.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bluez/bluez.h"

namespace vantrel::bluez {

class Agent {
   public:
    // `isOurs` says whether a device object is a Remote the command is pairing now.
    Agent(Client& client, std::function<bool(const std::string& device)> isOurs);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Registers with BlueZ. Throws sdbus::Error.
    void enable(std::chrono::milliseconds timeout);

   private:
    void checkSender() const;

    Client& client_;
    std::function<bool(const std::string&)> isOurs_;
    std::unique_ptr<sdbus::IObject> object_;
    bool registered_ = false;
};

}  // namespace vantrel::bluez
