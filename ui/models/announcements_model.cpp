#include "announcements_model.h"

#include "user_action.h"

#include "app_state/app_state.h"
#include "model_context.h"

namespace zorvik {

AnnouncementsModel::AnnouncementsModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
{
    attach();
}

AnnouncementsModel::AnnouncementsModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
    attach();
}

void AnnouncementsModel::takeUnread()
{
    // The first time the cards need them: the ids unread as of now.
    if (highlightedTaken_ || !state_)
        return;
    highlightedTaken_ = true;
    for (const qint64 id : state_->unreadIds())
        highlighted_.insert(id);
}

QVariant NewsCard::value(int role) const
{
    switch (Role(role)) {
    case IdRole: return id;
    case TitleRole: return title;
    case BodyRole: return body;
    case BodyHtmlRole: return bodyHtml;
    case LinkRole: return link;
    case PinnedRole: return pinned;
    case AgoRole: return ago;
    case IsNewRole: return isNew;
    }
    return {};
}

QHash<int, QByteArray> NewsCard::roleNames()
{
    return {{IdRole, "id"},     {TitleRole, "title"},   {BodyRole, "body"}, {BodyHtmlRole, "bodyHtml"},
            {LinkRole, "link"}, {PinnedRole, "pinned"}, {AgoRole, "ago"},   {IsNewRole, "isNew"}};
}

QList<NewsCard> AnnouncementsModel::buildCards()
{
    QList<NewsCard> out;
    if (!state_ || loading_)
        return out;
    takeUnread();
    for (const Announcement &a : state_->announcements()) {
        NewsCard card;
        card.key = QString::number(a.id);
        card.id = a.id;
        card.title = a.title;
        card.body = a.body;
        // The body as escaped rich text with lines 1.9 times its 14.5 px
        // apart (a fixed height: a percentage would multiply the font's
        // own line spacing); the backend's text never becomes markup.
        card.bodyHtml = QStringLiteral("<div style=\"line-height:28px\">")
            + a.body.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</div>");
        card.link = a.link.value_or(QString());
        card.pinned = a.pinned;
        card.ago = a.ago();
        card.isNew = highlighted_.contains(a.id);
        out.append(card);
    }
    return out;
}

void AnnouncementsModel::attach()
{
    areas_.add([this] { return QVariantList{loading_, empty()}; }, [this] { Q_EMIT viewChanged(); });
    if (state_)
        connect(state_, &AppState::changed, this, &AnnouncementsModel::update);
    update();
}

void AnnouncementsModel::update()
{
    cards_.assign(buildCards());
    areas_.update();
}

bool AnnouncementsModel::empty() const
{
    return !state_ || state_->announcements().isEmpty();
}

void AnnouncementsModel::startReload()
{
    reload();
}

QCoro::Task<void> AnnouncementsModel::reload()
{
    if (!state_)
        co_return;
    QPointer<AnnouncementsModel> self(this);
    loading_ = state_->announcements().isEmpty();
    update();
    takeUnread();
    const QList<qint64> before = state_->unreadIds();
    co_await state_->loadAnnouncements();
    if (!self || !state_)
        co_return;
    for (const qint64 id : before)
        highlighted_.insert(id);
    for (const qint64 id : state_->unreadIds())
        highlighted_.insert(id);
    loading_ = false;
    update();
    state_->markAnnouncementsSeen();
}

void AnnouncementsModel::open(const QString &link)
{
    if (const auto failure = UserAction::runNow([&] { AppState::openUrl(link); }))
        Q_EMIT toast(failure->message, true);
}

} // namespace zorvik
