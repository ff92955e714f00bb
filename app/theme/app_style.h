// The global component styling of the console: buttons, icon buttons, text inputs, menus,
// tooltips, scroll bars, check boxes, radio buttons and progress bars drawn from the theme,
// over Fusion. The application palette comes from here too: Qt asks the style to polish the
// system palette, which is where the theme manager learns the system's lightness.
#pragma once

#include "theme/app_theme.h"

#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <functional>

namespace tovalia {

// The kind of a QPushButton, as a dynamic property: "filled", "outlined" (the default) or "text".
inline constexpr char kButtonKindProperty[] = "tovaliaButtonKind";
// A text input in its error state, as a dynamic property (bool).
inline constexpr char kInputErrorProperty[] = "tovaliaInputError";

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    // `systemPalette` hears of every palette the platform offers (the theme manager's check of
    // the desktop's lightness).
    AppStyle(const AppTheme &theme, std::function<void(const QPalette &)> systemPalette);

    void setTheme(const AppTheme &theme) { m_theme = theme; }
    const AppTheme &theme() const { return m_theme; }
    // The palette the platform offered when Qt last rebuilt the base palette.
    QPalette lastSystemPalette() const { return m_systemPalette; }
    // The manager has gone; the style keeps the last theme.
    void detach() { m_systemPaletteHook = nullptr; }

    void polish(QPalette &palette) override;
    void polish(QWidget *widget) override;
    void polish(QApplication *app) override { QProxyStyle::polish(app); }
    void unpolish(QWidget *widget) override;
    void unpolish(QApplication *app) override { QProxyStyle::unpolish(app); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sc,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // The band a busy progress bar shows within its `track` now: three tenths of the track wide,
    // crossing it once every 1.4 s on a clock all busy bars share.
    static QRectF busyBand(const QRectF &track);

private:
    std::function<void(const QPalette &)> m_systemPaletteHook;
    AppTheme m_theme;
    QPalette m_systemPalette;
};

} // namespace tovalia
