#pragma once

#include "common/json.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zorvik {

class Api;

// One message of the support chat, as the backend sends it.
struct SupportMessage {
    qint64 id = 0;
    bool fromUser = false; // "from" is "user"; anything else is support
    QString text;          // missing counts as empty
    bool image = false;    // a picture, fetched by its id (literal true only)
    qint64 at = 0;         // seconds since 1970 UTC, cut toward zero
};

// The support chat's backend calls (fetch, send, picture), each answer
// decoded once. ApiException and the transport's errors pass through.
struct SupportService {
    // A message, or nothing for an entry that is none (not an object, or
    // no whole-number id).
    static std::optional<SupportMessage> decodeMessage(const Json &entry);
    // The messages of a fetch reply in the order received: malformed
    // entries skipped, never the rest; none when "messages" is no list.
    static std::vector<SupportMessage> decodeFetch(const Json &reply);
    // The stored message of a send reply, when it carries one.
    static std::optional<SupportMessage> decodeSent(const Json &reply);

    // The messages after lastId.
    static QCoro::Task<std::vector<SupportMessage>> fetch(Api &api, qint64 lastId);
    // A text, or a picture (its file's bytes, unchanged) with an empty text.
    static QCoro::Task<std::optional<SupportMessage>> send(Api &api, QString text, std::optional<QByteArray> picture);
    // A picture's bytes.
    static QCoro::Task<QByteArray> picture(Api &api, qint64 id);
};

} // namespace zorvik
