#include "model_context.h"

#include "app_state/app_state.h"
#include "vpn/vpn_controller.h"

namespace zorvik {

namespace {
QPointer<AppState> g_state;
QPointer<VpnController> g_vpn;

template<typename Keep>
QString keepOnly(const QString &text, Keep keep)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (keep(c))
            out.append(c);
    return out;
}

bool asciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
} // namespace

ModelHub *ModelContext::hub()
{
    static ModelHub hub;
    return &hub;
}

AppState *ModelContext::state()
{
    return g_state;
}

VpnController *ModelContext::vpn()
{
    return g_vpn;
}

void ModelContext::set(AppState *state, VpnController *vpn)
{
    g_state = state;
    g_vpn = vpn;
}

QString InputFilter::username(const QString &text)
{
    return keepOnly(text, [](QChar c) { return asciiLetterOrDigit(c) || c == u'_'; });
}

QString InputFilter::referrer(const QString &text)
{
    return keepOnly(text, asciiLetterOrDigit);
}

QString InputFilter::digits(const QString &text)
{
    return keepOnly(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace zorvik
