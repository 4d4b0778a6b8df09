#include "tray_model.h"

#include "app_state/app_state.h"
#include "home_model.h"
#include "model_context.h"
#include "vpn/vpn_controller.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace zorvik {

using VpnState = VpnController::VpnState;

const QString TrayModel::kTitle = QStringLiteral("Zorvik VPN");

TrayModel::TrayModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
    connect(state_, &AppState::changed, this, &TrayModel::update);
    lastStatus_ = status();
    lastTooltip_ = tooltip();
    lastItems_ = items();
}

void TrayModel::attach(VpnController *vpn)
{
    if (vpn_ == vpn)
        return;
    if (vpn_)
        disconnect(vpn_, nullptr, this, nullptr);
    vpn_ = vpn;
    if (vpn_) {
        connect(vpn_, &VpnController::changed, this, &TrayModel::update);
        connect(vpn_, &VpnController::alert, this, [this](const QString &text) {
            lastMessage_ = text;
            Q_EMIT message(kTitle, text);
        });
    }
    update();
}

TrayModel::Status TrayModel::status() const
{
    if (!state_ || !state_->signedIn())
        return Status::SignedOut;
    if (!vpn_)
        return Status::Disconnected;
    switch (vpn_->state()) {
    case VpnState::Disconnected: return Status::Disconnected;
    case VpnState::Connecting: return Status::Connecting;
    case VpnState::Disconnecting: return Status::Disconnecting;
    case VpnState::Connected: return vpn_->restrict() ? Status::Restricted : Status::Connected;
    }
    return Status::Disconnected;
}

QString TrayModel::serverInUse() const
{
    if (!vpn_)
        return QString();
    if (vpn_->state() == VpnState::Connecting && vpn_->tryingName())
        return *vpn_->tryingName();
    return vpn_->serverName().value_or(QString());
}

QString TrayModel::tooltip() const
{
    const QString server = serverInUse();
    QString line;
    switch (status()) {
    case Status::SignedOut: line = QStringLiteral("وارد حساب نشده‌اید"); break;
    case Status::Disconnected: line = QStringLiteral("قطع است"); break;
    case Status::Connecting:
        line = vpn_ && vpn_->switching() ? QStringLiteral("در حال تعویض لوکیشن…")
            : server.isEmpty()           ? QStringLiteral("در حال اتصال…")
                                         : QStringLiteral("در حال اتصال به «%1»…").arg(server);
        break;
    case Status::Disconnecting: line = QStringLiteral("در حال قطع اتصال…"); break;
    case Status::Connected:
        line = server.isEmpty() ? QStringLiteral("متصل") : QStringLiteral("متصل به «%1»").arg(server);
        break;
    case Status::Restricted:
        line = server.isEmpty() ? QStringLiteral("متصل در حالت محدود")
                                : QStringLiteral("متصل به «%1» در حالت محدود").arg(server);
        break;
    }
    return kTitle + QLatin1Char('\n') + line;
}

QList<TrayModel::Item> TrayModel::items() const
{
    QList<Item> list{{Action::Show, QStringLiteral("نمایش پنجره"), true}};
    switch (status()) {
    case Status::SignedOut: break;
    case Status::Disconnected: list.append({Action::Power, QStringLiteral("اتصال"), true}); break;
    case Status::Connecting: list.append({Action::Power, QStringLiteral("لغو اتصال"), true}); break;
    case Status::Disconnecting: list.append({Action::Power, QStringLiteral("در حال قطع اتصال…"), false}); break;
    case Status::Connected:
    case Status::Restricted: list.append({Action::Power, QStringLiteral("قطع اتصال"), true}); break;
    }
    list.append({Action::Quit, QStringLiteral("خروج"), true});
    return list;
}

void TrayModel::update()
{
    const Status now = status();
    const QString tip = tooltip();
    const QList<Item> list = items();
    if (now == lastStatus_ && tip == lastTooltip_ && list == lastItems_)
        return;
    lastStatus_ = now;
    lastTooltip_ = tip;
    lastItems_ = list;
    Q_EMIT changed();
}

void TrayModel::trigger(Action action)
{
    switch (action) {
    case Action::Show: Q_EMIT showWindowRequested(); return;
    case Action::Quit: Q_EMIT quitRequested(); return;
    case Action::Power:
        if (status() == Status::SignedOut)
            return;
        switch (HomeModel::powerStep(state_, vpn_)) {
        case HomeModel::PowerStep::None: return;
        case HomeModel::PowerStep::Buy:
            // The buy dialog is the window's: bring it up there.
            Q_EMIT showWindowRequested();
            ModelContext::hub()->requestBuyDialog();
            return;
        case HomeModel::PowerStep::Toggle: vpn_->toggle(); return;
        }
    }
}

QString TrayModel::statusName(Status status)
{
    switch (status) {
    case Status::SignedOut: return QStringLiteral("signedOut");
    case Status::Disconnected: return QStringLiteral("disconnected");
    case Status::Connecting: return QStringLiteral("connecting");
    case Status::Disconnecting: return QStringLiteral("disconnecting");
    case Status::Connected: return QStringLiteral("connected");
    case Status::Restricted: return QStringLiteral("restricted");
    }
    return QString();
}

QImage TrayModel::icon(Status status, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Read as the PNG it is: a reader left to guess asks every image
    // plugin first, which loads them all.
    static const QImage mark = [] {
        QImageReader reader(QStringLiteral(":/assets/images/app_icon.png"), "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }();
    const bool idle = status == Status::SignedOut || status == Status::Disconnected;
    if (!mark.isNull()) {
        QImage scaled = mark.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (idle) {
            // Not protected: the mark in grey, so the state reads at a glance.
            for (int y = 0; y < scaled.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(scaled.scanLine(y));
                for (int x = 0; x < scaled.width(); ++x) {
                    const int g = qGray(line[x]);
                    line[x] = qRgba(g, g, g, qAlpha(line[x]));
                }
            }
            p.setOpacity(0.85);
        }
        p.drawImage(QPointF((size - scaled.width()) / 2.0, (size - scaled.height()) / 2.0), scaled);
        p.setOpacity(1.0);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(idle ? QColor(0x64, 0x74, 0x8B) : QColor(0x2F, 0x6B, 0xFF));
        p.drawEllipse(QRectF(0, 0, size, size));
    }
    if (status == Status::SignedOut)
        return image;
    QColor dot;
    switch (status) {
    case Status::Connected:
        dot = QColor(0x22, 0xC5, 0x5E); // success
        break;
    case Status::Restricted:
        dot = QColor(0xF5, 0x9E, 0x0B); // warning: up, but only for some traffic
        break;
    case Status::Connecting:
    case Status::Disconnecting:
        dot = QColor(0x22, 0xD3, 0xEE); // brand cyan: under way
        break;
    default:
        dot = QColor(0x94, 0xA3, 0xB8); // muted
        break;
    }
    // The dot in the lower corner, ringed so it reads on any taskbar.
    const qreal d = size * 0.46;
    const QRectF disc(size - d, size - d, d, d);
    p.setPen(QPen(QColor(0x06, 0x0A, 0x18), qMax<qreal>(1.0, size / 16.0)));
    p.setBrush(dot);
    p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    return image;
}

} // namespace zorvik
