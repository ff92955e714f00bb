// The shell's full-width banner strip: an icon and a line of text in an accent colour, with an
// action at the end.
#pragma once

#include "theme/app_theme.h"

#include <QIcon>
#include <QWidget>
#include <functional>

namespace tovalia {

class KitText;

class ShellBanner : public QWidget {
    Q_OBJECT
public:
    // The accent is read from the theme in force whenever the strip paints.
    using AccentFn = std::function<QColor(const AppTheme &)>;

    ShellBanner(const QIcon &icon, const QString &text, AccentFn accent, QWidget *action = nullptr,
                QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QWidget *action() const { return m_action; }
    QColor accent() const;

    // Background and border alphas of the accent: 14 % / 8 % (dark / light) and 22 %.
    static qreal backgroundAlpha(bool dark) { return dark ? 0.14 : 0.08; }
    static constexpr qreal kBorderAlpha = 0.22;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    AccentFn m_accent;
    QWidget *m_iconBox;
    KitText *m_text;
    QWidget *m_action;
};

} // namespace tovalia
