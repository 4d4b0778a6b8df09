#include "zorvik_app.h"

namespace zorvik {

ZorvikApp::ZorvikApp(QObject *parent)
    : QObject(parent)
{
}

} // namespace zorvik
