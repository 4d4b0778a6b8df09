#pragma once

#include <QImage>
#include <QtGlobal>

#include <string>
#include <vector>

class QQuickView;

#if defined(ZORVIK_APP_LIBRARY)
#define ZORVIK_APP_EXPORT Q_DECL_EXPORT
#else
#define ZORVIK_APP_EXPORT Q_DECL_IMPORT
#endif

namespace zorvik {

// Entry point of the application module. Loads fonts, sets the right-to-left
// layout, creates the root object and puts the root QML item into the host's
// window. The arguments are accepted and not read. Returns false when the UI
// cannot be created.
ZORVIK_APP_EXPORT bool startApplication(QQuickView &view, const std::vector<std::string> &arguments);

// One client a user. False when the user's client already runs: it was
// asked to bring its window to the front, and this process exits with 0.
// Called before the window is made. A lock file that cannot be read or
// replaced does not end the start: the window says so instead.
ZORVIK_APP_EXPORT bool claimSingleInstance();

// The user's session is ending (log off, shut down): the connection is taken
// down, the session released and the system proxy given back before this
// returns, waiting at most cap.
ZORVIK_APP_EXPORT void endSession(int capMs);

// "--recover", the uninstaller's step, without a window: a running client of
// this user is asked to quit as closing its window does; then a tunnel a
// killed run left behind is taken down (its session released) and the
// user's own system proxy given back. Returns the process's exit code: 0
// when nothing of ours is left, 1 when the running client did not quit.
ZORVIK_APP_EXPORT int runRecovery();

// The program's icon (256 pixels square) for its window.
ZORVIK_APP_EXPORT QImage appIcon();

} // namespace zorvik
