// The user's own system proxy around ours: what to remember before our
// setting is written, and what to put back when our connection ends. The
// same rules serve the Windows Internet Settings and GNOME's proxy keys.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zorvik::platform::proxy {

// Value name to value text; nothing for a value that is absent (Windows) or
// at its default (GNOME).
using Values = std::map<std::string, std::optional<std::string>>;

struct Shape {
    std::string switchKey;  // ProxyEnable / mode
    std::string addressKey; // ProxyServer / http.host
    std::string switchOff;  // what "off" reads as: "0" / "'none'"
    Values ours;            // every value our setting writes
};

// Both the switch and the address are ours.
bool isOurs(const Shape &shape, const Values &current);

// The user's values as they stand before ours are written. Values that are
// already ours (left by a run that ended without cleaning up) are not the
// user's: they count as absent, and the switch as off.
Values userValues(const Shape &shape, const Values &current);

// The writes that put the user's values back wherever ours still stand. A
// value the user changed meanwhile is left as it is; the switch goes back
// only while the address is still ours.
Values restoreChanges(const Shape &shape, const Values &current, const Values &user);

} // namespace zorvik::platform::proxy
