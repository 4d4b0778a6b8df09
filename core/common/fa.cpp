#include "common/fa.h"

#include <QLocale>

namespace zorvik {

QString fa(const QString &text)
{
    static constexpr char16_t kPersianDigits[] = u"۰۱۲۳۴۵۶۷۸۹";
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            c = QChar(kPersianDigits[u - u'0']);
    }
    return out;
}

QString fa(qint64 number)
{
    return fa(QString::number(number));
}

QString fa(double number)
{
    // Shortest text that reads back as the same number: 12.5 stays "12.5".
    return fa(QString::number(number, 'g', QLocale::FloatingPointShortest));
}

} // namespace zorvik
