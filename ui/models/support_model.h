#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "area_notifier.h"
#include "common/json.h"
#include "keyed_list.h"
#include "services/support_service.h"

namespace zorvik {

class AppState;

// One message of the chat as the list shows it.
struct ChatRow {
    enum Role {
        IdRole = Qt::UserRole + 1,
        FromUserRole,
        TextRole,
        TextHtmlRole,
        HasImageRole,
        TimeRole,
        DayRole,
        PictureRole,
        PictureSourceRole,
        PictureHeightRole,
    };
    enum Picture { NoPicture, PictureLoading, PictureShown, PictureBroken };
    QString key;
    qint64 id = 0;
    bool fromUser = false;
    QString text;
    QString textHtml; // escaped, as rich text only for its line pitch
    bool hasImage = false;
    QString time; // "۰۹:۰۵"
    QString day;  // the day label when this message starts a day, else ""
    int picture = NoPicture;
    QString pictureSource;   // image://support/... once downloaded
    int pictureHeight = 140; // at the bubble's 220 pixels of width

    bool operator==(const ChatRow &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// The support chat's logic: the messages held (each once, in id order),
// the poll for new ones, sending text and pictures, and the pictures
// downloaded for the bubbles.
class SupportModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *messages READ messagesModel CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY viewChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY viewChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY viewChanged)
public:
    // A bubble's picture, for QML.
    enum Picture {
        NoPicture = ChatRow::NoPicture,
        PictureLoading = ChatRow::PictureLoading,
        PictureShown = ChatRow::PictureShown,
        PictureBroken = ChatRow::PictureBroken,
    };
    Q_ENUM(Picture)

    explicit SupportModel(QObject *parent = nullptr);
    explicit SupportModel(AppState &state, QObject *parent = nullptr);
    ~SupportModel() override;

    static constexpr qint64 kMaxPicture = 5242880;
    static constexpr int kMaxText = 2000;

    // "امروز", "دیروز" or "{n} روز پیش", by calendar days in local time.
    static QString dayLabel(const QDateTime &at, const QDateTime &now);
    static QString timeText(const QDateTime &at);

    QAbstractItemModel *messagesModel() { return &rows_; }
    const QList<ChatRow> &rows() const { return rows_.rows(); }
    bool loaded() const { return loaded_; }
    QString loadError() const { return loadError_.value_or(QString()); }
    bool sending() const { return sending_; }
    qint64 cursor() const { return cursor_; }
    bool polling() const { return pollTimer_.isActive(); }

    Q_INVOKABLE void fetch();
    QCoro::Task<void> fetchTask();
    // The send button: the composer's text, trimmed.
    Q_INVOKABLE void send(const QString &text);
    QCoro::Task<void> sendTask(QString text, std::optional<QByteArray> picture = std::nullopt);
    // The picture button: a file from the picker (pickerWanted), or the one
    // a test has fed.
    Q_INVOKABLE void pickImage();
    // The picker's answer: a local file, or that the picker failed.
    Q_INVOKABLE void sendPictureFile(const QUrl &file);
    Q_INVOKABLE void pickerFailed();
    QCoro::Task<void> sendPictureFileTask(QString path);
    // A bubble's picture is shown: from the cache, else downloaded.
    Q_INVOKABLE void showPicture(qint64 id);
    QCoro::Task<void> loadPictureTask(qint64 id);
    Q_INVOKABLE void openSupportTelegram();
    Q_INVOKABLE void applicationActivated();

    // Tests: their own clock and poll interval, and a file for the next
    // picker.
    void setClock(std::function<QDateTime()> now);
    void setPollInterval(std::chrono::milliseconds interval);
    static void feedPickedFile(const QString &path);

    static const QString kPickFailed;
    static const QString kTooLarge;

Q_SIGNALS:
    void viewChanged();
    void toast(const QString &text, bool error);
    // The composer's text was sent: empty it.
    void composerSent();
    // New messages are at the end: scroll there, when the user is there
    // already or, for the user's own message (own), always.
    void scrollToEnd(bool own);
    void pickerWanted();

private:
    using Message = SupportMessage;
    void attach();
    void update();
    // Adds what is not held yet; true when something was added.
    bool take(const Message &m);

    QPointer<AppState> state_;
    std::map<qint64, Message> messages_;
    qint64 cursor_ = 0; // the highest id a fetch has brought
    bool loaded_ = false;
    std::optional<QString> loadError_;
    bool sending_ = false;
    bool fetching_ = false;
    QHash<qint64, int> pictures_;       // id → ChatRow::Picture
    QHash<qint64, QSize> pictureSizes_; // id → the picture's own size
    QTimer pollTimer_;
    std::function<QDateTime()> now_;
    KeyedList<ChatRow> rows_;
    AreaNotifier areas_;
};

} // namespace zorvik
