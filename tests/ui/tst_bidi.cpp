// Latin names inside Persian sentences, read back from the laid-out glyphs
// (what the screen draws), not from the string.
#include "campaigns_model.h"
#include "forgot_password_model.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

using namespace zorvik;

namespace {
// The x of each glyph of `text`'s one line, as drawn, by character: what
// lands left of what. Persian text decides the paragraph's direction, as
// in a Text item.
struct Drawn {
    QList<QPair<quint32, qreal>> glyphs; // glyph index, x
    QRawFont font;

    qreal xOf(QChar c, int occurrence = 0) const
    {
        const QList<quint32> wanted = font.glyphIndexesForString(QString(c));
        if (wanted.isEmpty())
            return -1;
        int seen = 0;
        // Glyphs in visual order, left to right.
        for (const auto &[glyph, x] : glyphs)
            if (glyph == wanted.first() && seen++ == occurrence)
                return x;
        return -1;
    }
};

Drawn draw(const QString &text)
{
    QFont font(QStringLiteral("Vazirmatn"));
    font.setPixelSize(14);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    Drawn out;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (run.rawFont().familyName().contains(QStringLiteral("Vazirmatn")))
            out.font = run.rawFont();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            out.glyphs.append({indexes.at(i), positions.at(i).x()});
    }
    std::sort(out.glyphs.begin(), out.glyphs.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    return out;
}
} // namespace

class TestBidi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(
            QFontDatabase::addApplicationFont(QStringLiteral(ZORVIK_SOURCE_DIR "/assets/fonts/Vazirmatn-Regular.ttf"))
            >= 0);
    }

    // "@Qelmar_bot" reads left to right, the "@" first (at its left), and
    // the name sits where the sentence puts it: after "ربات" (to its left).
    void theBotsNameInTheRecoveryText()
    {
        ForgotPasswordModel model;
        const QString text = model.explanation();
        QVERIFY(text.contains(QStringLiteral("Qelmar_bot")));
        const Drawn drawn = draw(text);
        QVERIFY(drawn.font.isValid());
        const qreal at = drawn.xOf(u'@');
        const qreal q = drawn.xOf(u'Q');
        const qreal t = drawn.xOf(u't');
        QVERIFY(at >= 0 && q >= 0 && t >= 0);
        QVERIFY2(at < q && q < t, qPrintable(QStringLiteral("@ %1, Q %2, t %3").arg(at).arg(q).arg(t)));
    }

    // The same sentence without the isolates puts the "@" at the name's
    // right: the reading above is able to tell the two apart.
    void withoutIsolatesTheSignGoesAstray()
    {
        const Drawn drawn = draw(QStringLiteral(
            "یک کد از طریق ربات @Qelmar_bot به تلگرام شما ارسال می‌شود."));
        const qreal at = drawn.xOf(u'@');
        const qreal q = drawn.xOf(u'Q');
        QVERIFY(at >= 0 && q >= 0);
        QVERIFY2(at > q, qPrintable(QStringLiteral("@ %1, Q %2").arg(at).arg(q)));
    }

    // The next reward's "۰ / ۳" reads right to left like the card's
    // "۰ از ۳": what is done first, at the right; the bare digits and slash
    // would put it at the left.
    void theNextRewardsProgressReadsRightToLeft()
    {
        const Drawn drawn = draw(CampaignsModel::progressText(0, 3));
        const qreal done = drawn.xOf(u'۰');
        const qreal need = drawn.xOf(u'۳');
        QVERIFY(done >= 0 && need >= 0);
        QVERIFY2(done > need, qPrintable(QStringLiteral("۰ %1, ۳ %2").arg(done).arg(need)));
        const Drawn bare = draw(QStringLiteral("۰ / ۳"));
        QVERIFY(bare.xOf(u'۰') < bare.xOf(u'۳'));
    }
};

QTEST_MAIN(TestBidi)
#include "tst_bidi.moc"
