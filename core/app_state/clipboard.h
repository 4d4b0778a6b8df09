#pragma once

#include <QString>

#include <functional>

namespace zorvik {

// The system clipboard, for the screens that copy payment details, codes and
// share texts. Tests put their own writer in its place and read what would
// have been copied.
class Clipboard {
public:
    using Writer = std::function<void(const QString &)>;

    static void setText(const QString &text);

    static void setWriter(Writer writer);
    static void resetWriter();
};

} // namespace zorvik
