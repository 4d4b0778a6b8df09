#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>

namespace zorvik {

// The one dark theme: palette roles, then the role-based uses the controls
// and screens draw with. Screens never write a colour of their own.
class Theme : public QObject {
    Q_OBJECT
    // Palette roles.
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor raisedSurface MEMBER raisedSurface CONSTANT)
    Q_PROPERTY(QColor sheetBackground MEMBER sheetBackground CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor brandBlue MEMBER brandBlue CONSTANT)
    Q_PROPERTY(QColor brandCyan MEMBER brandCyan CONSTANT)
    Q_PROPERTY(QColor mainText MEMBER mainText CONSTANT)
    Q_PROPERTY(QColor mutedText MEMBER mutedText CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor fanousOrange MEMBER fanousOrange CONSTANT)
    Q_PROPERTY(QColor fanousAmber MEMBER fanousAmber CONSTANT)
    // Uses.
    Q_PROPERTY(QColor cardFill MEMBER cardFill CONSTANT)
    Q_PROPERTY(QColor focus MEMBER focus CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor scrimTop MEMBER scrimTop CONSTANT)
    Q_PROPERTY(QColor scrimMiddle MEMBER scrimMiddle CONSTANT)
    Q_PROPERTY(QColor scrimBottom MEMBER scrimBottom CONSTANT)
    Q_PROPERTY(QColor glow MEMBER glow CONSTANT)
    Q_PROPERTY(QColor softText MEMBER softText CONSTANT)
    Q_PROPERTY(QColor alertValue MEMBER alertValue CONSTANT)
    Q_PROPERTY(QColor tileFill MEMBER tileFill CONSTANT)
    Q_PROPERTY(QColor tileBorder MEMBER tileBorder CONSTANT)
    Q_PROPERTY(QColor cardDivider MEMBER cardDivider CONSTANT)
    Q_PROPERTY(QVariantList goodCard MEMBER goodCard CONSTANT)
    Q_PROPERTY(QVariantList badCard MEMBER badCard CONSTANT)
    Q_PROPERTY(QColor powerCentre MEMBER powerCentre CONSTANT)
    Q_PROPERTY(QColor powerEdge MEMBER powerEdge CONSTANT)
    Q_PROPERTY(QColor promoFrom MEMBER promoFrom CONSTANT)
    Q_PROPERTY(QColor promoMiddle MEMBER promoMiddle CONSTANT)
    Q_PROPERTY(QColor promoTo MEMBER promoTo CONSTANT)
    Q_PROPERTY(QColor promoTagFrom MEMBER promoTagFrom CONSTANT)
    Q_PROPERTY(QColor promoTagTo MEMBER promoTagTo CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
public:
    explicit Theme(QObject *parent = nullptr);

    QColor pageBackground{0x06, 0x0A, 0x18};
    QColor surface{0x0F, 0x18, 0x30};
    QColor raisedSurface{0x16, 0x21, 0x3F};
    QColor sheetBackground{0x0A, 0x11, 0x26};
    QColor outline{0x1E, 0x2B, 0x4D};
    QColor brandBlue{0x2F, 0x6B, 0xFF};
    QColor brandCyan{0x22, 0xD3, 0xEE};
    QColor mainText{0xEA, 0xF0, 0xFF};
    QColor mutedText{0x8A, 0x97, 0xB8};
    QColor danger{0xF4, 0x3F, 0x5E};
    QColor success{0x22, 0xC5, 0x5E};
    QColor warning{0xF5, 0x9E, 0x0B};
    QColor fanousOrange{0xFF, 0x7A, 0x1A};
    QColor fanousAmber{0xFF, 0xB0, 0x20};

    QColor cardFill; // surface at 85 %
    QColor focus;    // brand cyan at 22 %
    QColor onPrimary{Qt::white};
    QColor scrimTop;    // page background at 35 %
    QColor scrimMiddle; // ... 15 %
    QColor scrimBottom; // ... 30 %
    QColor glow;        // brand cyan at 12 %
    // Home screen uses.
    QColor softText{0xB9, 0xC6, 0xE8};   // captions on the subscription card
    QColor alertValue{0xFF, 0x8B, 0xA0}; // the card's value when not good
    QColor tileFill;                     // white at 8 %
    QColor tileBorder;                   // white at 15 %
    QColor cardDivider;                  // white at 10 %
    QVariantList goodCard;               // from the bottom-left corner
    QVariantList badCard;
    QColor powerCentre{0x16, 0x21, 0x3F};
    QColor powerEdge{0x0B, 0x12, 0x28};
    QColor promoFrom{0xFF, 0x6A, 0x00};
    QColor promoMiddle{0xFF, 0xB0, 0x20};
    QColor promoTo{0xFF, 0xD8, 0x6B};
    QColor promoTagFrom{0xFF, 0x2D, 0x55};
    QColor promoTagTo{0xE1, 0x1D, 0x48};
    QString fontFamily = QStringLiteral("Vazirmatn");

    Q_INVOKABLE static QColor withAlpha(QColor colour, double alpha);
};

// The theme the shell installs as the only one.
Theme *buildTheme();

} // namespace zorvik
