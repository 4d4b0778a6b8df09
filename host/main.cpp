// zorvik_vpn: the program the user starts.
#include "host_window.h"
#include "zorvik_platform/platform.h"

#include "app_entry.h"

#include <QGuiApplication>

#include <algorithm>

int main(int argc, char **argv)
{
    zorvik::platform::attachConsole();
    if (zorvik::platform::relaunchElevatedIfNeeded())
        return 0; // the elevated copy carries on
    zorvik::platform::ComScope com;
    const std::vector<std::string> arguments = zorvik::platform::commandLineArguments(argc, argv);
    if (std::find(arguments.begin(), arguments.end(), "--recover") != arguments.end()) {
        QCoreApplication app(argc, argv); // no window
        return zorvik::runRecovery();
    }

    QGuiApplication app(argc, argv);
    return zorvik::host::run(app, arguments);
}
