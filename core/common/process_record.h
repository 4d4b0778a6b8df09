#pragma once

#include "common/json.h"

#include <QString>

namespace zorvik::process_record {

// The members that name one process of one boot in a record of ours (the
// tunnel core's, the latency test's): "pid", "start_time", "boot" and,
// once the process is known to be the core itself, "executable" (read
// now). A core started through a launcher that hands over to it (the
// development stand-in is a script) is another program until it answers.
void describe(Json &record, qint64 pid, bool withExecutable);

// Whether the record still names a live process: the same id, start time
// and boot, and the same executable when the record has one. A record
// written before boots were recorded has no "boot": its id and start time
// decide, as they did then.
bool stillLive(const Json &record);

} // namespace zorvik::process_record
