#pragma once

#include <QString>

namespace zorvik {

// The value as text with every ASCII digit replaced by its Persian digit;
// all other characters (point, minus, letters, separators) unchanged.
QString fa(const QString &text);
QString fa(qint64 number);
QString fa(double number);

} // namespace zorvik
