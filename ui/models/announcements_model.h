#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace zorvik {

class AppState;

// The news screen's logic: the cards of the announcements the state holds,
// which of them are new during this visit (a set that only grows), and the
// reload that marks everything as seen.
class AnnouncementsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
public:
    explicit AnnouncementsModel(QObject *parent = nullptr);
    explicit AnnouncementsModel(AppState &state, QObject *parent = nullptr);

    // Each card: id, title, body, bodyHtml, link ("" when none), pinned,
    // ago, isNew.
    QVariantList cards() const;
    bool loading() const { return loading_; }
    bool empty() const;
    bool isNew(qint64 id) const { return highlighted_.contains(id); }

    Q_INVOKABLE void startReload();
    QCoro::Task<void> reload();
    Q_INVOKABLE void open(const QString &link);

Q_SIGNALS:
    void changed();
    void toast(const QString &text, bool error);

private:
    void takeUnread();
    QPointer<AppState> state_;
    QSet<qint64> highlighted_;
    bool highlightedTaken_ = false;
    bool loading_ = false;
};

} // namespace zorvik
