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
        QCOMPARE(client.prop(QStringLiteral("composer"), QStringLiteral("text")).toString(), QStringLiteral("نیمه‌کاره"));

        // Support answers with a text and a picture: the 5-second poll
        // brings both, and the badge stays clear.
        server_.control(QStringLiteral("/control/support-reply"), Json{{"text", "بررسی می‌کنیم."}});
        server_.control(QStringLiteral("/control/support-reply"), Json{{"image", png(120, 240).toBase64().toStdString()}});
        QVERIFY(client.waitFor(QStringLiteral("message_4"), 8000));
        QVERIFY(client.waitFor(QStringLiteral("shownPicture_5"), 8000));
        QCOMPARE(client.prop(QStringLiteral("shownPicture_5"), QStringLiteral("height")).toInt(), 420); // 120 × 240, tall: capped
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
};

QTEST_MAIN(TestE2eSupport)
#include "tst_e2e_support.moc"
