#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "area_notifier.h"
#include "keyed_list.h"

namespace zorvik {

class AppState;

// One news card.
struct NewsCard {
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        BodyRole,
        BodyHtmlRole,
        LinkRole,
        PinnedRole,
        AgoRole,
        IsNewRole
    };
    QString key;
    qint64 id = 0;
    QString title;
    QString body;
    QString bodyHtml; // escaped, as rich text only for its line height
    QString link;     // "" when none
    bool pinned = false;
    QString ago;
    bool isNew = false;

    bool operator==(const NewsCard &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// The news screen's logic: the cards of the announcements the state holds,
// which of them are new during this visit (a set that only grows), and the
// reload that marks everything as seen.
class AnnouncementsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The cards (none while the first load runs).
    Q_PROPERTY(QAbstractItemModel *cards READ cardsModel CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY viewChanged)
public:
    explicit AnnouncementsModel(QObject *parent = nullptr);
    explicit AnnouncementsModel(AppState &state, QObject *parent = nullptr);

    QAbstractItemModel *cardsModel() { return &cards_; }
    const QList<NewsCard> &cards() const { return cards_.rows(); }
    bool loading() const { return loading_; }
    bool empty() const;
    bool isNew(qint64 id) const { return highlighted_.contains(id); }

    Q_INVOKABLE void startReload();
    QCoro::Task<void> reload();
    Q_INVOKABLE void open(const QString &link);

Q_SIGNALS:
    void viewChanged();
    void toast(const QString &text, bool error);

private:
    void attach();
    void update();
    QList<NewsCard> buildCards();
    void takeUnread();
    QPointer<AppState> state_;
    QSet<qint64> highlighted_;
    bool highlightedTaken_ = false;
    bool loading_ = false;
    KeyedList<NewsCard> cards_;
    AreaNotifier areas_;
};

} // namespace zorvik
