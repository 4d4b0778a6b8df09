#pragma once

#include <QString>

namespace zorvik {

// What the invitation screens share: copying with its toast, and the
// Telegram share address.
struct Sharing {
    // Puts the text on the clipboard; false (and the clipboard left alone)
    // when there is nothing to copy.
    static bool copy(const QString &text);
    // https://{share host}/share/url?url={link}&text={text}, the link taken
    // out of the text (it travels on its own), each part percent-encoded
    // as a URI component (a "+" stays a plus: %2B).
    static QString telegramShareUrl(const QString &link, const QString &shareText);
};

} // namespace zorvik
