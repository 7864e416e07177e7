// What the host-only options set up for one run of jovaudio-check: the
// library's paths pointed elsewhere (through its internal seam) and the
// simulated phone. Undone when the object goes. Host builds only.
#ifndef JOV_TOOLS_CHECK_HOST_HOST_SETUP_H
#define JOV_TOOLS_CHECK_HOST_HOST_SETUP_H

#include <memory>
#include <string>

#include "host/simulated_phone.h"
#include "options.h"

namespace jovcheck {

class HostSetup {
public:
    explicit HostSetup(const Options& options);
    ~HostSetup();
    HostSetup(const HostSetup&) = delete;
    HostSetup& operator=(const HostSetup&) = delete;

    // Why the set-up could not be made; empty when it was.
    const std::string& error() const { return mError; }

private:
    std::string mError;
    std::string mCardListDir;  // a temporary folder holding the simulated card list
    std::unique_ptr<ProximityResponder> mResponder;
};

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_HOST_HOST_SETUP_H
