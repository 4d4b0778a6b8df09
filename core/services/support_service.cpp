#include "services/support_service.h"

#include "api/api.h"
#include "api/endpoints.h"

namespace zorvik {

std::optional<SupportMessage> SupportService::decodeMessage(const Json &entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const Json *id = json::member(entry, "id");
    if (!id || !id->is_number_integer())
        return std::nullopt;
    SupportMessage m;
    m.id = id->get<qint64>();
    const Json *from = json::member(entry, "from");
    m.fromUser = from && from->is_string() && from->get<std::string>() == "user";
    const Json *text = json::member(entry, "text");
    if (text && text->is_string())
        m.text = toQString(text->get<std::string>());
    m.image = json::isTrue(entry, "image");
    m.at = json::wholeNumber(entry, "at", 0);
    return m;
}

std::vector<SupportMessage> SupportService::decodeFetch(const Json &reply)
{
    std::vector<SupportMessage> out;
    const Json *list = json::member(reply, "messages");
    if (!list || !list->is_array())
        return out;
    out.reserve(list->size());
    for (const Json &entry : *list)
        if (std::optional<SupportMessage> m = decodeMessage(entry))
            out.push_back(std::move(*m));
    return out;
}

std::optional<SupportMessage> SupportService::decodeSent(const Json &reply)
{
    const Json *stored = json::member(reply, "message");
    return stored ? decodeMessage(*stored) : std::nullopt;
}

QCoro::Task<std::vector<SupportMessage>> SupportService::fetch(Api &api, qint64 lastId)
{
    const Json reply = co_await api.get(endpoints::supportAfter(lastId));
    co_return decodeFetch(reply);
}

QCoro::Task<std::optional<SupportMessage>> SupportService::send(Api &api, QString text,
                                                                std::optional<QByteArray> picture)
{
    Json body = Json::object();
    body["text"] = picture ? std::string() : toStdString(text);
    if (picture)
        body["image"] = picture->toBase64().toStdString();
    const Json reply = co_await api.post(endpoints::support, std::move(body));
    co_return decodeSent(reply);
}

QCoro::Task<QByteArray> SupportService::picture(Api &api, qint64 id)
{
    co_return co_await api.getBytes(endpoints::supportImage(id));
}

} // namespace zorvik
