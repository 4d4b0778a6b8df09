// The server catalogue: parsing, selection and favourites.
#include "app_state/app_state.h"

#include "api/endpoints.h"

#include <QRegularExpression>

namespace zorvik {

namespace {

// Builds one server entry and throws CatalogueFormatError if the entry is not an object. The
// country fields are copied from the group, so a Server handed out alone by selectedServer still
// knows its country; parseGroups must therefore fill them in before it parses the servers.
Server parseServer(const Json &object, const CountryGroup &group)
{
    if (!object.is_object())
        throw CatalogueFormatError();
    Server server;
    server.id = json::textForm(json::member(object, "id"));
    server.name = json::textForm(json::member(object, "name"));
    server.desc = json::textOr(object, "desc", QString());
    server.locked = json::isTrue(object, "locked");
    // The ping block is optional: without one, or with one that is not an object, host and port
    // stay empty. A port that is present and not null must be a number, or the entry is refused.
    const Json *ping = json::member(object, "ping");
    if (ping && ping->is_object()) {
        server.host = json::textForm(json::member(*ping, "host"));
        const Json *port = json::member(*ping, "port");
        if (port && !port->is_null()) {
            if (!port->is_number())
                throw CatalogueFormatError();
            server.port = json::wholeNumberOf(port);
        }
    }
    server.country = group.country;
    server.countryName = group.countryName;
    return server;
}

} // namespace

// A single malformed group or server throws and so discards the whole list; no partial result is
// returned. A group without servers is still kept, with an empty list.
QList<CountryGroup> parseGroups(const Json *groups)
{
    QList<CountryGroup> out;
    if (!groups || groups->is_null())
        return out;
    if (!groups->is_array())
        throw CatalogueFormatError();
    for (const Json &element : *groups) {
        if (!element.is_object())
            throw CatalogueFormatError();
        CountryGroup group;
        group.country = json::textForm(json::member(element, "country"));
        group.countryName = json::textForm(json::member(element, "country_name"));
        const Json *servers = json::member(element, "servers");
        if (servers && !servers->is_null()) {
            if (!servers->is_array())
                throw CatalogueFormatError();
            for (const Json &server : *servers)
                group.servers.append(parseServer(server, group));
        }
        out.append(group);
    }
    return out;
}

// Fetches the catalogue, replaces both group lists and then checks that the chosen server can
// still be used. A badly shaped answer becomes an ApiException, so callers have one exception type
// to handle for it.
QCoro::Task<void> AppState::loadServers()
{
    const Json response = co_await api_->get(endpoints::servers);
    QList<CountryGroup> groups;
    QList<CountryGroup> fanous;
    try {
        groups = parseGroups(json::member(response, "groups"));
        const Json *tier = json::member(response, "fanous");
        if (tier && !tier->is_null()) {
            if (!tier->is_object())
                throw CatalogueFormatError();
            fanous = parseGroups(json::member(*tier, "groups"));
        }
    } catch (const CatalogueFormatError &) {
        throw ApiException(200, QStringLiteral("bad_response"), QStringLiteral("پاسخ نامعتبر از سرور (200)"), response);
    }
    // Assigned only after both lists have parsed, so a bad answer leaves the earlier catalogue
    // whole.
    groups_ = groups;
    fanousGroups_ = fanous;

    // True once at least one server in fanousGroups_ is unlocked; with no groups it stays false.
    bool open = false;
    for (const CountryGroup &group : fanousGroups_)
        for (const Server &server : group.servers)
            open = open || !server.locked;

    // "fsmart" needs an open server in fanousGroups_ and otherwise falls back to "smart", which is
    // itself left alone. A concrete id that has vanished or become locked, say "f12", moves to
    // "fsmart" if open is true, else to "smart".
    if (serverId_ == QLatin1String("fsmart")) {
        if (!open)
            selectServer(QStringLiteral("smart"));
    } else if (serverId_ != QLatin1String("smart")) {
        const std::optional<Server> selected = selectedServer();
        if (!selected || selected->locked)
            selectServer(open ? QStringLiteral("fsmart") : QStringLiteral("smart"));
    }
    notify();
}

// Searches groups_ before fanousGroups_, so the first match wins if an id is in both. The result
// is empty when the id is not listed.
std::optional<Server> AppState::selectedServer() const
{
    for (const auto *catalogue : {&groups_, &fanousGroups_})
        for (const CountryGroup &group : *catalogue)
            for (const Server &server : group.servers)
                if (server.id == serverId_)
                    return server;
    return std::nullopt;
}

void AppState::selectServer(const QString &id)
{
    serverId_ = id;
    settings().set(settings::server, id);
    notify();
}

bool AppState::isSmart(const QString &id)
{
    return id == QLatin1String("smart") || id == QLatin1String("fsmart");
}

bool AppState::isFanous(const QString &id)
{
    // Anchored, so the whole id must match: "f12" does, "f", "f12b" and "xf12" do not. Static, so
    // the pattern is built once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("f[0-9]+")));
    return id == QLatin1String("fsmart") || pattern.match(id).hasMatch();
}

void AppState::toggleFavorite(const QString &id)
{
    // removeOne returns false when the id was absent, which is the case where it has to be added,
    // at the end.
    if (!favorites_.removeOne(id))
        favorites_.append(id);
    settings().set(settings::favorites, favorites_);
    notify();
}

} // namespace zorvik
