#pragma once

#include "app_state/app_state.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>

// An AppState on a settings file of its own, talking to the given origins
// and trusting the given CA.
struct StateFixture {
    QTemporaryDir dir;
    std::unique_ptr<zorvik::AppState> state;
    QStringList origins;
    QString caFile;
    std::chrono::milliseconds exchangeTimeout{40000};
    // Each fixture keeps its token under a service name of its own.
    QString secretService = QStringLiteral("Zorvik VPN test %1-%2").arg(QCoreApplication::applicationPid()).arg(next());

    static int next()
    {
        static int counter = 0;
        return ++counter;
    }

    ~StateFixture()
    {
        state.reset();
        zorvik::SecretStore secrets(secretService);
        QCoro::waitFor(secrets.remove(QStringLiteral("token")));
    }

    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

    void start(QStringList apiOrigins, QString ca = QString(),
               const std::function<void(zorvik::SettingsStore &)> &prepare = {})
    {
        origins = std::move(apiOrigins);
        caFile = std::move(ca);
        if (prepare) {
            auto store = zorvik::SettingsStore::openFile(settingsPath());
            prepare(*store);
            store->flush();
        }
        restart();
    }

    // A new AppState on the same settings, as after a restart of the client.
    void restart()
    {
        using namespace zorvik;
        state.reset();
        AppStateEnvironment env;
        env.api.origins = origins;
        env.api.extraCaFile = caFile;
        env.api.exchangeTimeout = exchangeTimeout;
        const QString path = settingsPath();
        env.openSettings = [path] { return SettingsStore::openFile(path); };
        env.secretService = secretService;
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
