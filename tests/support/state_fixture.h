#pragma once

#include "app_state/app_state.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>

// An AppState on a settings file of its own, talking to the given origins
// and trusting the given CA.
struct StateFixture {
    QTemporaryDir dir;
    std::unique_ptr<zorvik::AppState> state;

    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

    void start(QStringList origins, QString caFile = QString(),
               const std::function<void(zorvik::SettingsStore &)> &prepare = {})
    {
        using namespace zorvik;
        if (prepare) {
            auto store = SettingsStore::openFile(settingsPath());
            prepare(*store);
            store->flush();
        }
        AppStateEnvironment env;
        env.api.origins = std::move(origins);
        env.api.extraCaFile = std::move(caFile);
        const QString path = settingsPath();
        env.openSettings = [path] { return SettingsStore::openFile(path); };
        env.secretService = QStringLiteral("Zorvik VPN test %1").arg(QCoreApplication::applicationPid());
        env.machineId = [] { return std::optional<std::string>("{00000000-0000-4000-8000-000000000001}"); };
        env.computerName = [] { return std::optional<std::string>("TEST-PC"); };
        env.productVersion = [] { return std::optional<std::string>("1.0.20+21"); };
        state = std::make_unique<AppState>(std::move(env));
        QCoro::waitFor(state->init());
    }

    std::unique_ptr<zorvik::SettingsStore> reopenSettings() const
    {
        return zorvik::SettingsStore::openFile(settingsPath());
    }
};
