#include "announcements_model.h"

#include "user_action.h"

#include "app_state/app_state.h"
#include "model_context.h"

namespace zorvik {

AnnouncementsModel::AnnouncementsModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
{
    if (state_)
        connect(state_, &AppState::changed, this, &AnnouncementsModel::changed);
}

AnnouncementsModel::AnnouncementsModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
    connect(state_, &AppState::changed, this, &AnnouncementsModel::changed);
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

QVariantList AnnouncementsModel::cards() const
{
    const_cast<AnnouncementsModel *>(this)->takeUnread();
    QVariantList out;
    if (!state_)
        return out;
    for (const Announcement &a : state_->announcements()) {
        out.append(QVariantMap{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("title"), a.title},
            {QStringLiteral("body"), a.body},
            // The body as escaped rich text with a line height of 1.9; the
            // backend's text never becomes markup.
            {QStringLiteral("bodyHtml"), QStringLiteral("<div style=\"line-height:190%\">")
                 + a.body.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</div>")},
            {QStringLiteral("link"), a.link.value_or(QString())},
            {QStringLiteral("pinned"), a.pinned},
            {QStringLiteral("ago"), a.ago()},
            {QStringLiteral("isNew"), highlighted_.contains(a.id)},
        });
    }
    return out;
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
    Q_EMIT changed();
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
    Q_EMIT changed();
    state_->markAnnouncementsSeen();
}

void AnnouncementsModel::open(const QString &link)
{
    if (const auto failure = UserAction::runNow([&] { AppState::openUrl(link); }))
        Q_EMIT toast(failure->message, true);
}

} // namespace zorvik
