// What the program's window does when the user's session ends (log off,
// shut down, restart) while it runs.
#pragma once

#include "zorvik_platform/platform.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zorvik::platform {

// Asked: the end is held with the reason on the shutdown screen and agreed
// to (nothing is torn down yet: another program may still call it off).
// Ending: the clean-up runs to its end before the message is answered, once.
// Called off: the hold is released and the clean-up stays ready for later.
class SessionEndHandler {
public:
    SessionEndHandler(std::string reason, std::function<void()> cleanUp);

    // True when the message was one of the session's end; *result is the
    // window's answer to it.
    bool handle(void *nativeWindow, unsigned message, std::uintptr_t wParam, std::intptr_t *result);

    bool held() const { return held_; }
    bool cleanedUp() const { return cleanedUp_; }

private:
    std::string reason_;
    std::function<void()> cleanUp_;
    bool held_ = false;
    bool cleanedUp_ = false;
};

} // namespace zorvik::platform
