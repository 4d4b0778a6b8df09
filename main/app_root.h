#pragma once

#include "zorvik_app.h"

#include <QQmlEngine>

namespace zorvik {

// The root object as the QML singleton "App" of Zorvik.Screens. C++ owns it;
// QML only reads it.
class AppRoot {
    Q_GADGET
    QML_FOREIGN(zorvik::ZorvikApp)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
public:
    static ZorvikApp *create(QQmlEngine *, QJSEngine *)
    {
        QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
        return instance();
    }
    static void set(ZorvikApp *app) { instance() = app; }
    static ZorvikApp *get() { return instance(); }

private:
    static ZorvikApp *&instance()
    {
        static ZorvikApp *app = nullptr;
        return app;
    }
};

} // namespace zorvik
