// Child processes that may outlive the program: the tunnel core. Its input
// goes through a pipe (nothing on disk), its output to a log file, and it is
// addressed by process id only, never by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorvik::platform {

// Starts program with arguments; writes input to its standard input and
// closes it; standard output and error go to logPath (created owner-only,
// replaced). The process id, or nothing when it could not start.
std::optional<long long> spawnWithInput(const std::string &program, const std::vector<std::string> &arguments,
                                        const std::string &workingDirectory, const std::string &input,
                                        const std::string &logPath);

// Starts program with arguments as a child that ends with this process,
// however this process ends (killed included): on Linux the child asks for
// SIGKILL at its parent's death before it runs the program; on Windows it
// runs in a job that ends its processes once the last handle to it, held
// by this process, is closed. Standard input is empty; output goes where
// this process's goes. The process id, or nothing when it could not start.
std::optional<long long> spawnTied(const std::string &program, const std::vector<std::string> &arguments,
                                   const std::string &workingDirectory);

// For a child of this process: true once it has ended (and is reaped), with
// its exit code. For any other process: whether it is gone.
bool processEnded(long long pid, int *exitCode = nullptr);
bool processRunning(long long pid);
bool terminateProcess(long long pid);
// The executable a running process was started from, when it can be read.
std::optional<std::string> processExecutable(long long pid);
// When a running process was started, in the system's own units (clock
// ticks since boot on Linux, a FILETIME on Windows). A process id and its
// start time name one process: a later process that reuses the id differs.
std::optional<unsigned long long> processStartTime(long long pid);
// Whether pid still names the process that was recorded with this start time.
bool sameProcess(long long pid, unsigned long long startTime);
// What tells this boot of the system from every other: Linux's boot id; on
// Windows the moment of the boot, in seconds. A process id and start time
// recorded in another boot may name any process of this one.
std::string bootIdentity();
// Whether a recorded boot identity is this boot's (on Windows within a
// minute, as the moment is computed from the clock).
bool sameBoot(const std::string &recorded);

// Who holds a lock file that its owner keeps open while it lives (Qt's lock
// files do: locked with flock on Unix, opened without delete sharing on
// Windows): a live process, nobody (what a crash or a power cut left, whatever
// the file holds), or it cannot be told (no such file, not a regular file, or
// not ours to open).
enum class LockHolder { Alive, Nobody, Unknown };
LockHolder lockFileHolder(const std::string &path);

} // namespace zorvik::platform
