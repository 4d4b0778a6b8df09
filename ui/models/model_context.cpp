#include "model_context.h"

#include "app_state/app_state.h"
#include "vpn/vpn_controller.h"

namespace zorvik {

namespace {
QPointer<AppState> g_state;
QPointer<VpnController> g_vpn;

// Persian (U+06F0-06F9) and Arabic-Indic (U+0660-0669) digits, as an
// Iranian keyboard types them, become ASCII digits; other characters stay.
QChar asciiDigit(QChar c)
{
    if (c >= QChar(0x06F0) && c <= QChar(0x06F9))
        return QChar(u'0' + (c.unicode() - 0x06F0));
    if (c >= QChar(0x0660) && c <= QChar(0x0669))
        return QChar(u'0' + (c.unicode() - 0x0660));
    return c;
}

template <typename Keep>
QString keepOnly(const QString &text, Keep keep)
{
    QString out;
    out.reserve(text.size());
    for (const QChar typed : text) {
        const QChar c = asciiDigit(typed);
        if (keep(c))
            out.append(c);
    }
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
