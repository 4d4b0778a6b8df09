#include "common/process_record.h"

#include "zorvik_platform/process.h"

namespace zorvik::process_record {

void describe(Json &record, qint64 pid, bool withExecutable)
{
    record["pid"] = pid;
    const auto started = platform::processStartTime(pid);
    record["start_time"] = started ? Json(*started) : Json();
    if (withExecutable)
        record["executable"] = platform::processExecutable(pid).value_or(std::string());
    record["boot"] = platform::bootIdentity();
}

bool stillLive(const Json &record)
{
    const qint64 pid = json::wholeNumber(record, "pid", 0);
    const Json *started = json::member(record, "start_time");
    if (pid <= 0 || !started || !started->is_number_unsigned()
        || !platform::sameProcess(pid, started->get<unsigned long long>()))
        return false;
    if (const Json *boot = json::member(record, "boot"); boot && !boot->is_null())
        if (!boot->is_string() || !platform::sameBoot(boot->get<std::string>()))
            return false;
    const QString executable = json::textOr(record, "executable", QString());
    if (!executable.isEmpty() && QString::fromStdString(platform::processExecutable(pid).value_or("")) != executable)
        return false;
    return true;
}

} // namespace zorvik::process_record
