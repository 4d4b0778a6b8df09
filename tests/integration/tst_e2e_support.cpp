// The support chat through the real client against the development backend:
// a text and a picture sent, replies (text and picture) arriving by poll,
// the header's badge following the chat.
#include "support/client_fixture.h"
#include "support/devserver_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvik;

class TestE2eSupport : public QObject {
    Q_OBJECT

    DevserverFixture server_;

    static QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    Json userMessages()
    {
        Json out = Json::array();
        for (const Json &entry : server_.log())
            if (entry["path"] == "/v1/support" && entry["method"] == "POST")
                out.push_back(entry);
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.start(false)); }
    void init()
    {
        server_.reset();
        server_.control(QStringLiteral("/control/timing"), Json{{"reply_seconds", 100000}});
    }

    void aConversationWithPictures()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        // One reply waits: the badge says so.
        QTRY_VERIFY(client.shown(QStringLiteral("supportButtonCount")));
        QVERIFY(client.click(QStringLiteral("supportButton")));
        QVERIFY(client.waitFor(QStringLiteral("supportWelcome")));
        QVERIFY(client.waitFor(QStringLiteral("message_1")));
        QCOMPARE(client.unnamedControls(), QString());

        // A text: sent, the composer emptied, listed on the user's side.
        QVERIFY(client.type(QStringLiteral("composer"), QStringLiteral("  سلام، وصل نمی‌شوم.  ")));
        QVERIFY(client.click(QStringLiteral("sendButton")));
        QVERIFY(client.waitFor(QStringLiteral("message_2")));
        QTRY_COMPARE(client.prop(QStringLiteral("composer"), QStringLiteral("text")).toString(), QString());
        QCOMPARE(userMessages().back()["body"]["text"], "سلام، وصل نمی‌شوم.");

        // A picture from the picker: sent as it is, the composer untouched.
        QVERIFY(client.type(QStringLiteral("composer"), QStringLiteral("نیمه‌کاره")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("screen.png"));
        const QByteArray picture = png(320, 160);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(picture);
        }
        QVERIFY(client.call(QStringLiteral("pickFile"), {{"path", path}}).value(u"ok").toBool());
        QVERIFY(client.click(QStringLiteral("pictureButton")));
        QVERIFY(client.waitFor(QStringLiteral("shownPicture_3"))); // from the cache, once sent and downloaded
        const Json sent = userMessages().back()["body"];
        QCOMPARE(sent["text"], "");
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(sent["image"].get<std::string>())), picture);
        QCOMPARE(client.prop(QStringLiteral("composer"), QStringLiteral("text")).toString(),
                 QStringLiteral("نیمه‌کاره"));

        // Support answers with a text and a picture: the 5-second poll
        // brings both, and the badge stays clear.
        server_.control(QStringLiteral("/control/support-reply"), Json{{"text", "بررسی می‌کنیم."}});
        server_.control(QStringLiteral("/control/support-reply"),
                        Json{{"image", png(120, 240).toBase64().toStdString()}});
        QVERIFY(client.waitFor(QStringLiteral("message_4"), 8000));
        QVERIFY(client.waitFor(QStringLiteral("shownPicture_5"), 8000));
        QCOMPARE(client.prop(QStringLiteral("shownPicture_5"), QStringLiteral("height")).toInt(),
                 420); // 120 × 240, tall: capped
        // The picture full screen, and back.
        QVERIFY(client.click(QStringLiteral("shownPicture_5")));
        QVERIFY(client.waitFor(QStringLiteral("pictureViewerClose")));
        QVERIFY(client.keys({QStringLiteral("Escape")}));
        QTRY_VERIFY(!client.shown(QStringLiteral("pictureViewerClose")));
        QVERIFY(client.shown(QStringLiteral("supportScreen"))); // Escape closed the picture only

        QVERIFY(client.click(QStringLiteral("backButton")));
        QTRY_VERIFY(!client.shown(QStringLiteral("supportScreen")));
        QTRY_VERIFY(!client.shown(QStringLiteral("supportButtonCount")));
        // Closed: no more polling.
        server_.clearLog();
        QTest::qWait(6000);
        QCOMPARE(server_.count("/v1/support"), 0);
        QCOMPARE(client.stop(), 0);
    }

    // A picture far larger than the window: in its bubble and in the
    // viewer at a bounded size, not black; bytes that claim to be a picture
    // and are not show the broken-picture sign, not an empty box.
    void aLargePictureShowsInTheViewer()
    {
        QByteArray large;
        {
            // 8000 × 8000: beyond what Qt decodes at full size (128 MB).
            QImage image(8000, 8000, QImage::Format_RGB888);
            image.fill(QColor(0x8b, 0x00, 0x8b));
            QBuffer buffer(&large);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "PNG"));
        }
        QVERIFY(large.size() < 5242880);
        const qint64 big = server_
                               .control(QStringLiteral("/control/support-reply"),
                                        Json{{"image", large.toBase64().toStdString()}})["id"]
                               .get<qint64>();
        // A PNG cut short after its header: its size reads, its pixels do not.
        const QByteArray whole = png(400, 300);
        const qsizetype pixels = whole.indexOf("IDAT") + 4;
        QVERIFY(pixels > 4);
        const qint64 cut = server_
                               .control(QStringLiteral("/control/support-reply"),
                                        Json{{"image", whole.left(pixels + 6).toBase64().toStdString()}})["id"]
                               .get<qint64>();
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.click(QStringLiteral("supportButton")));
        QVERIFY(client.waitFor(QStringLiteral("supportList")));
        QTRY_VERIFY_WITH_TIMEOUT(client.shown(QStringLiteral("brokenPicture_%1").arg(cut)), 15000);
        QVERIFY(!client.shown(QStringLiteral("shownPicture_%1").arg(cut)));

        QTRY_VERIFY_WITH_TIMEOUT(client.shown(QStringLiteral("shownPicture_%1").arg(big)), 15000);
        QVERIFY(client.click(QStringLiteral("shownPicture_%1").arg(big)));
        QVERIFY(client.waitFor(QStringLiteral("pictureViewerClose")));
        QTRY_COMPARE_WITH_TIMEOUT(client.prop(QStringLiteral("fullPicture"), QStringLiteral("status")).toString(),
                                  QStringLiteral("Ready"), 20000);
        QVERIFY(!client.shown(QStringLiteral("pictureViewerBroken")));
        // What the user sees in the middle of the viewer is the picture.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("viewer.png"));
        QTest::qWait(300);
        QVERIFY(client.screenshot(path));
        const QImage shot(path);
        const QRectF viewer = client.box(QStringLiteral("pictureArea"));
        const double scale = shot.width() / client.box(QStringLiteral("supportScreen")).width();
        const QColor centre = shot.pixelColor(int(viewer.center().x() * scale), int(viewer.center().y() * scale));
        QVERIFY2(qAbs(centre.red() - 0x8b) < 8 && centre.green() < 8 && qAbs(centre.blue() - 0x8b) < 8,
                 qPrintable(centre.name()));
        QCOMPARE(client.stop(), 0);
    }

    // A send that failed says so in a toast over the composer; the tap on
    // the send button under it retries at once instead of only closing it.
    void aFailedSendIsRetriedThroughItsToast()
    {
        ClientFixture client;
        QVERIFY(client.start(server_));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.click(QStringLiteral("supportButton")));
        QVERIFY(client.waitFor(QStringLiteral("supportList")));
        server_.control(QStringLiteral("/control/override"),
                        Json{{"path", "/v1/support"},
                             {"method", "POST"},
                             {"times", 1},
                             {"status", 503},
                             {"body", Json{{"ok", false}, {"code", "busy"}, {"message", "سرور مشغول است."}}}});
        QVERIFY(client.type(QStringLiteral("composer"), QStringLiteral("سلام")));
        QVERIFY(client.click(QStringLiteral("sendButton")));
        QTRY_COMPARE(client.prop(QStringLiteral("toastText"), QStringLiteral("text")).toString(),
                     QStringLiteral("سرور مشغول است."));
        QTRY_VERIFY(client.shown(QStringLiteral("toast")));
        QCOMPARE(userMessages().size(), 1u);
        // The toast lies over the send button.
        const QRectF toast = client.box(QStringLiteral("toast"));
        const QRectF send = client.box(QStringLiteral("sendButton"));
        QVERIFY2(toast.intersects(send), "the toast is clear of the composer: this test shows nothing");
        QVERIFY(client.click(QStringLiteral("sendButton")));
        QTRY_COMPARE(userMessages().size(), 2u);
        QTRY_COMPARE(client.prop(QStringLiteral("composer"), QStringLiteral("text")).toString(), QString());
        QCOMPARE(client.stop(), 0);
    }

    // A chat opens on its newest message whatever its length and the
    // heights of its rows, and keeps to it as answers come, until the user
    // scrolls up to read.
    void aLongChatOpensAtItsNewest_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QSize>("size");
        QTest::newRow("20 over ten days") << 20 << 43200 << QSize(460, 860);
        QTest::newRow("200") << 200 << 60 << QSize(460, 860);
        QTest::newRow("2000") << 2000 << 60 << QSize(460, 860);
        QTest::newRow("2000, wide") << 2000 << 60 << QSize(1280, 720);
    }
    void aLongChatOpensAtItsNewest()
    {
        QFETCH(int, count);
        QFETCH(int, spacing);
        QFETCH(QSize, size);
        const qint64 last =
            server_
                .control(
                    QStringLiteral("/control/support-reply"),
                    Json{
                        {"count", count},
                        {"spacing", spacing},
                        {"from", "user"},
                        {"text",
                         "پیامی برای آزمودن طول گفتگو که در چند سطر می‌شکند."}})
                    ["id"]
                .get<qint64>();
        ClientFixture client;
        QVERIFY(client.start(server_, size));
        QVERIFY(client.signIn(QStringLiteral("demo"), QStringLiteral("demo1234")));
        QVERIFY(client.click(QStringLiteral("supportButton")));
        QVERIFY(client.waitFor(QStringLiteral("supportList")));
        const auto newest = [&](qint64 id) { return QStringLiteral("message_%1").arg(id); };
        // Wholly on screen, above the composer, and the list at rest there.
        const auto inView = [&](const QString &name) {
            const QRectF item = client.box(name);
            const QRectF list = client.box(QStringLiteral("supportList"));
            return !item.isEmpty() && item.top() >= list.top() - 0.5 && item.bottom() <= list.bottom() + 0.5;
        };
        QTRY_VERIFY_WITH_TIMEOUT(inView(newest(last)), 10000);
        QTest::qWait(800); // rows built later do not push it away
        QVERIFY(inView(newest(last)));
        const QRectF list = client.box(QStringLiteral("supportList"));
        // The end of the list, not empty space past it: the newest bubble
        // is the lowest thing drawn, near the list's bottom.
        QVERIFY2(client.box(newest(last)).bottom() > list.bottom() - 40,
                 qPrintable(QStringLiteral("%1 above the end").arg(list.bottom() - client.box(newest(last)).bottom())));

        // An answer while the user is at the end: brought into view.
        const qint64 answer =
            server_.control(QStringLiteral("/control/support-reply"), Json{{"text", "در خدمتیم."}})["id"].get<qint64>();
        QTRY_VERIFY_WITH_TIMEOUT(inView(newest(answer)), 10000);
        QTest::qWait(600);
        QVERIFY(inView(newest(answer)));

        // Scrolled up to read: the next answer leaves the place alone.
        QVERIFY(client.wheel(QStringLiteral("supportList"), 3));
        QTRY_VERIFY(!inView(newest(answer)));
        QTRY_VERIFY(
            !client.prop(QStringLiteral("supportList"), QStringLiteral("moving")).toBool()); // the wheel's glide
        const double reading = client.prop(QStringLiteral("supportList"), QStringLiteral("contentY")).toDouble();
        const qint64 next =
            server_.control(QStringLiteral("/control/support-reply"), Json{{"text", "پاسخ بعدی"}})["id"].get<qint64>();
        QTRY_VERIFY_WITH_TIMEOUT(client.call(QStringLiteral("find"), {{"name", newest(next)}}).value(u"found").toBool()
                                     || client.prop(QStringLiteral("supportList"), QStringLiteral("count")).toInt()
                                         > count + 2,
                                 10000);
        QTest::qWait(600);
        QCOMPARE(client.prop(QStringLiteral("supportList"), QStringLiteral("contentY")).toDouble(), reading);
        QVERIFY(!inView(newest(next)));
        // The user's own message takes the list to the end again.
        QVERIFY(client.type(QStringLiteral("composer"), QStringLiteral("ممنون")));
        QVERIFY(client.click(QStringLiteral("sendButton")));
        QTRY_VERIFY_WITH_TIMEOUT(inView(newest(next + 1)), 10000);
        QCOMPARE(client.stop(), 0);
    }
};

QTEST_MAIN(TestE2eSupport)
#include "tst_e2e_support.moc"
