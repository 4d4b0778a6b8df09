#include "zorvik_platform/session_end.h"

namespace zorvik::platform {

SessionEndHandler::SessionEndHandler(std::string reason, std::function<void()> cleanUp)
    : reason_(std::move(reason))
    , cleanUp_(std::move(cleanUp))
{
}

bool SessionEndHandler::handle(void *nativeWindow, unsigned message, std::uintptr_t wParam, std::intptr_t *result)
{
    switch (sessionEndOf(message, wParam)) {
    case SessionEnd::None: return false;
    case SessionEnd::Asked:
        held_ = holdSessionEnd(nativeWindow, reason_) || held_;
        *result = 1; // never refuse: the user asked for the end
        return true;
    case SessionEnd::Ending:
        if (!cleanedUp_) {
            cleanedUp_ = true;
            if (cleanUp_)
                cleanUp_();
        }
        if (held_)
            releaseSessionEnd(nativeWindow);
        held_ = false;
        *result = 0;
        return true;
    case SessionEnd::CalledOff:
        if (held_)
            releaseSessionEnd(nativeWindow);
        held_ = false;
        *result = 0;
        return true;
    }
    return false;
}

} // namespace zorvik::platform
