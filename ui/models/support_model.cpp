#include "support_model.h"

#include "model_context.h"
#include "sharing.h"
#include "user_action.h"

#include "api/api.h"
#include "app_state/app_state.h"
#include "app_state/support_pictures.h"
#include "common/fa.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace zorvik {

using namespace Qt::StringLiterals;

const QString SupportModel::kPickFailed = u"انتخاب عکس روی این دستگاه ممکن نشد."_s;
const QString SupportModel::kTooLarge = u"حجم عکس زیاد است (حداکثر ۵ مگابایت)."_s;

namespace {

QString &fedFile()
{
    static QString path;
    return path;
}

// The bubble's picture is 220 wide; its height follows the picture, within
// reason (a very tall one is cropped).
int pictureHeight(const QSize &size)
{
    if (!size.isValid() || size.width() <= 0)
        return 140;
    return int(std::clamp(220.0 * size.height() / size.width(), 60.0, 420.0));
}

} // namespace

QVariant ChatRow::value(int role) const
{
    switch (Role(role)) {
    case IdRole: return id;
    case FromUserRole: return fromUser;
    case TextRole: return text;
    case TextHtmlRole: return textHtml;
    case HasImageRole: return hasImage;
    case TimeRole: return time;
    case DayRole: return day;
    case PictureRole: return picture;
    case PictureSourceRole: return pictureSource;
    case PictureHeightRole: return pictureHeight;
    }
    return {};
}

QHash<int, QByteArray> ChatRow::roleNames()
{
    return {{IdRole, "messageId"},
            {FromUserRole, "fromUser"},
            {TextRole, "text"},
            {TextHtmlRole, "textHtml"},
            {HasImageRole, "hasImage"},
            {TimeRole, "time"},
            {DayRole, "day"},
            {PictureRole, "picture"},
            {PictureSourceRole, "pictureSource"},
            {PictureHeightRole, "pictureHeight"}};
}

SupportModel::SupportModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
{
    attach();
}

SupportModel::SupportModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
    attach();
}

SupportModel::~SupportModel() = default;

void SupportModel::attach()
{
    now_ = [] { return QDateTime::currentDateTime(); };
    if (state_ && state_->account())
        SupportPictures::instance().setOwner(state_->account()->username());
    pollTimer_.setInterval(std::chrono::seconds(5));
    connect(&pollTimer_, &QTimer::timeout, this, &SupportModel::fetch);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive)
                applicationActivated();
        });
    areas_.add([this] { return QVariantList{loaded_, loadError(), sending_}; }, [this] { Q_EMIT viewChanged(); });
    pollTimer_.start();
}

void SupportModel::setClock(std::function<QDateTime()> now)
{
    now_ = std::move(now);
    update();
}

void SupportModel::setPollInterval(std::chrono::milliseconds interval)
{
    pollTimer_.setInterval(interval);
}

void SupportModel::feedPickedFile(const QString &path)
{
    fedFile() = path;
}

QString SupportModel::dayLabel(const QDateTime &at, const QDateTime &now)
{
    // Calendar days, not 24-hour spans: a day of 23 or 25 hours at a clock
    // change is still one day. A time ahead of the clock counts as today.
    const qint64 days = at.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days <= 0)
        return u"امروز"_s;
    if (days == 1)
        return u"دیروز"_s;
    return fa(days) + u" روز پیش"_s;
}

QString SupportModel::timeText(const QDateTime &at)
{
    return fa(at.toLocalTime().toString(u"HH:mm"_s));
}

bool SupportModel::take(const Message &m)
{
    return messages_.emplace(m.id, m).second;
}

void SupportModel::update()
{
    QList<ChatRow> rows;
    const QDateTime now = now_();
    QDate previous;
    const QString owner = QString::fromLatin1(QUrl::toPercentEncoding(SupportPictures::instance().owner()));
    for (const auto &[id, m] : messages_) {
        ChatRow row;
        row.key = QString::number(id);
        row.id = id;
        row.fromUser = m.fromUser;
        row.text = m.text;
        if (!m.text.isEmpty())
            row.textHtml =
                u"<div style=\"line-height:24px\">"_s + m.text.toHtmlEscaped().replace(u'\n', u"<br>"_s) + u"</div>"_s;
        row.hasImage = m.image;
        const QDateTime at = QDateTime::fromSecsSinceEpoch(m.at);
        row.time = timeText(at);
        const QDate date = at.toLocalTime().date();
        if (rows.isEmpty() || date != previous)
            row.day = dayLabel(at, now);
        previous = date;
        if (m.image) {
            row.picture = pictures_.value(id, ChatRow::NoPicture);
            if (row.picture == ChatRow::PictureShown)
                row.pictureSource = u"image://support/"_s + owner + u'/' + QString::number(id);
            row.pictureHeight = pictureHeight(pictureSizes_.value(id));
        }
        rows << row;
    }
    rows_.assign(rows);
    areas_.update();
}

void SupportModel::fetch()
{
    fetchTask();
}

void SupportModel::applicationActivated()
{
    fetch();
}

QCoro::Task<void> SupportModel::fetchTask()
{
    // One at a time: a tick while one runs is skipped.
    if (!state_ || fetching_)
        co_return;
    QPointer<SupportModel> self(this);
    fetching_ = true;
    std::vector<Message> received;
    std::optional<QString> failure;
    try {
        received = co_await SupportService::fetch(state_->api(), cursor_);
    } catch (const ApiException &e) {
        failure = e.message;
    }
    if (!self)
        co_return;
    fetching_ = false;
    if (failure) {
        // Before the first success the screen says why; after it the list
        // stays and the next tick tries again.
        if (!loaded_) {
            loadError_ = failure;
            update();
        }
        co_return;
    }
    bool added = false;
    for (const Message &m : received) {
        // Only what a fetch brought moves the cursor: a reply to a send may
        // carry a higher id than a support answer not fetched yet.
        cursor_ = std::max(cursor_, m.id);
        added = take(m) || added;
    }
    loaded_ = true;
    loadError_.reset();
    update();
    if (added) {
        Q_EMIT scrollToEnd(false);
        if (state_)
            state_->clearSupportUnread();
    }
}

void SupportModel::send(const QString &text)
{
    const QString trimmed = text.trimmed().left(kMaxText);
    if (trimmed.isEmpty())
        return;
    sendTask(trimmed);
}

QCoro::Task<void> SupportModel::sendTask(QString text, std::optional<QByteArray> picture)
{
    if (!state_ || sending_ || (text.trimmed().isEmpty() && !picture))
        co_return;
    QPointer<SupportModel> self(this);
    sending_ = true;
    update();
    const qint64 before = messages_.empty() ? 0 : messages_.rbegin()->first;
    std::optional<Message> stored;
    std::optional<ActionFailure> failure;
    try {
        stored = co_await SupportService::send(state_->api(), text.trimmed(), picture);
    } catch (const ApiException &) {
        failure = UserAction::current();
    }
    if (!self)
        co_return;
    if (failure && picture) {
        // An upload that ran out of time may still have been stored: look
        // before offering to send it again.
        co_await fetchTask();
        if (!self)
            co_return;
        for (auto it = messages_.upper_bound(before); it != messages_.end(); ++it)
            if (it->second.fromUser && it->second.image) {
                failure.reset();
                break;
            }
    }
    sending_ = false;
    if (failure) {
        update();
        Q_EMIT toast(failure->message, true);
        co_return;
    }
    if (!picture)
        Q_EMIT composerSent();
    if (stored)
        take(*stored);
    update();
    Q_EMIT scrollToEnd(true);
}

void SupportModel::pickImage()
{
    if (sending_)
        return;
    if (!fedFile().isEmpty()) {
        const QString path = std::exchange(fedFile(), QString());
        sendPictureFileTask(path);
        return;
    }
    Q_EMIT pickerWanted();
}

void SupportModel::pickerFailed()
{
    Q_EMIT toast(kPickFailed, true);
}

void SupportModel::sendPictureFile(const QUrl &file)
{
    if (!file.isLocalFile()) {
        pickerFailed();
        return;
    }
    sendPictureFileTask(file.toLocalFile());
}

QCoro::Task<void> SupportModel::sendPictureFileTask(QString path)
{
    // The size first: a file too large is never read.
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxPicture) {
        Q_EMIT toast(kTooLarge, true);
        co_return;
    }
    if (!info.isFile() || !info.isReadable()) {
        Q_EMIT toast(kPickFailed, true);
        co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Q_EMIT toast(kPickFailed, true);
        co_return;
    }
    QByteArray bytes = file.read(kMaxPicture + 1);
    if (bytes.size() > kMaxPicture) { // it grew meanwhile
        Q_EMIT toast(kTooLarge, true);
        co_return;
    }
    co_await sendTask(QString(), std::move(bytes));
}

void SupportModel::showPicture(qint64 id)
{
    if (pictures_.contains(id))
        return; // shown, on its way, or broken: not tried again
    loadPictureTask(id);
}

QCoro::Task<void> SupportModel::loadPictureTask(qint64 id)
{
    SupportPictures &cache = SupportPictures::instance();
    if (state_ && state_->account())
        cache.setOwner(state_->account()->username());
    if (const auto held = cache.find(id)) {
        pictures_.insert(id, held->size.isValid() ? ChatRow::PictureShown : ChatRow::PictureBroken);
        pictureSizes_.insert(id, held->size);
        update();
        co_return;
    }
    if (!state_)
        co_return;
    QPointer<SupportModel> self(this);
    pictures_.insert(id, ChatRow::PictureLoading);
    update();
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await SupportService::picture(state_->api(), id);
    } catch (const ApiException &) {
    } catch (const TransportError &) {
    }
    if (!self)
        co_return;
    if (!bytes) {
        pictures_.insert(id, ChatRow::PictureBroken);
        update();
        co_return;
    }
    const SupportPictures::Picture picture = cache.insert(id, std::move(*bytes));
    // Bytes that are no picture show as broken (kept all the same: asked
    // again they would be no better).
    pictures_.insert(id, picture.size.isValid() ? ChatRow::PictureShown : ChatRow::PictureBroken);
    pictureSizes_.insert(id, picture.size);
    update();
}

void SupportModel::openSupportTelegram()
{
    if (const auto failure = Sharing::openSupportTelegram(state_))
        Q_EMIT toast(*failure, true);
}

} // namespace zorvik
