// The one navigator: destinations opened by name, closed topmost first, and
// a caller that waits until its own destination has gone.
#include "navigator.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <optional>

using namespace zorvik;

namespace {
// Stands in for the window's host: knows some names, keeps a stack, and
// closes a destination a moment after it is asked to (its animation).
class Host : public QObject {
public:
    explicit Host(QStringList known)
        : known_(std::move(known))
    {
        Navigator *nav = Navigator::instance();
        connect(nav, &Navigator::openRequested, this,
                [this, nav](const QString &name, const QVariantMap &props, int token) {
                    asked << name;
                    lastProperties = props;
                    if (!known_.contains(name))
                        nav->failed(token);
                    else
                        stack << token;
                });
        connect(nav, &Navigator::closeRequested, this, [this](int token) { closeLater(token); });
    }
    void closeLater(int token)
    {
        QTimer::singleShot(10, this, [this, token] {
            stack.removeOne(token);
            Navigator::instance()->closed(token);
        });
    }
    QStringList asked;
    QVariantMap lastProperties;
    QList<int> stack;

private:
    QStringList known_;
};

QCoro::Task<void> showInto(QString name, std::optional<bool> *out)
{
    *out = co_await Navigator::instance()->show(name);
}
} // namespace

class TestNavigator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutAHostNothingIsShown()
    {
        QCOMPARE(runTask(Navigator::instance()->show(QStringLiteral("servers"))).value, std::optional<bool>(false));
        QCOMPARE(Navigator::instance()->depth(), 0);
    }

    void anUnknownNameFailsAtOnceAndLeavesNothingOpen()
    {
        Host host({QStringLiteral("servers")});
        QSignalSpy closed(Navigator::instance(), &Navigator::destinationClosed);
        QCOMPARE(runTask(Navigator::instance()->show(QStringLiteral("buy"))).value, std::optional<bool>(false));
        QCOMPARE(Navigator::instance()->depth(), 0);
        QCOMPARE(closed.count(), 0);
    }

    void showCompletesWhenItsOwnDestinationCloses()
    {
        Host host({QStringLiteral("announcements"), QStringLiteral("servers")});
        Navigator *nav = Navigator::instance();
        QSignalSpy closed(nav, &Navigator::destinationClosed);
        std::optional<bool> news, sheet;
        showInto(QStringLiteral("announcements"), &news);
        nav->open(QStringLiteral("servers"), {{QStringLiteral("tab"), 1}});
        QCOMPARE(host.lastProperties.value(QStringLiteral("tab")), QVariant(1)); // handed on
        showInto(QStringLiteral("servers"), &sheet);
        QCOMPARE(nav->depth(), 3);

        // Back closes the topmost only: the second sheet, whose caller wakes.
        nav->back();
        QTRY_VERIFY(sheet.has_value());
        QCOMPARE(*sheet, true);
        QVERIFY(!news.has_value());
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(closed.count(), 1);

        // Home closes the rest, topmost first.
        nav->home();
        QTRY_VERIFY(news.has_value());
        QCOMPARE(*news, true);
        QCOMPARE(nav->depth(), 0);
        QCOMPARE(closed.count(), 3);
        QCOMPARE(closed.at(1).at(0).toString(), QStringLiteral("servers"));
        QCOMPARE(closed.at(2).at(0).toString(), QStringLiteral("announcements"));
        QCOMPARE(host.stack, QList<int>());

        // Nothing open: back and home do nothing.
        QSignalSpy asked(nav, &Navigator::closeRequested);
        nav->back();
        nav->home();
        QCOMPARE(asked.count(), 0);
    }

    void aDestinationClosedByItselfOrTwiceIsCountedOnce()
    {
        Host host({QStringLiteral("servers")});
        Navigator *nav = Navigator::instance();
        QSignalSpy closed(nav, &Navigator::destinationClosed);
        std::optional<bool> sheet;
        showInto(QStringLiteral("servers"), &sheet);
        QCOMPARE(host.stack.size(), 1);
        const int token = host.stack.first();
        // The user swipes it away: the host reports it without being asked.
        nav->closed(token);
        nav->closed(token);
        nav->failed(token);
        QTRY_VERIFY(sheet.has_value());
        QCOMPARE(*sheet, true);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(nav->depth(), 0);
    }
};

QTEST_GUILESS_MAIN(TestNavigator)
#include "tst_navigator.moc"
