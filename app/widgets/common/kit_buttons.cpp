/*
 * Builds the console's buttons as ordinary Qt buttons tagged with dynamic properties: one for the
 * kind, and "kitTone" for the error colour. isFilledButton reads the same kind property back. The
 * text helpers below keep labels and tooltips literal where Qt would otherwise interpret them.
 */
#include "widgets/common/kit_buttons.h"

#include "theme/app_style.h"

#include <QPushButton>
#include <QToolButton>

namespace tovalia {

namespace {
QPushButton *make(const QString &text, const char *kind, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setProperty(kButtonKindProperty, QByteArray(kind));
    b->setCursor(Qt::PointingHandCursor);
    // In a dialog Qt makes push buttons auto-default, so Enter could press one that merely has the
    // focus; this turns that off.
    b->setAutoDefault(false);
    return b;
}
} // namespace

QPushButton *filledButton(const QString &text, QWidget *parent) { return make(text, "filled", parent); }

QPushButton *tonalButton(const QString &text, QWidget *parent) { return make(text, "tonal", parent); }

QPushButton *outlinedButton(const QString &text, QWidget *parent) { return make(text, "outlined", parent); }

QPushButton *textButton(const QString &text, QWidget *parent) { return make(text, "text", parent); }

QPushButton *dangerTextButton(const QString &text, QWidget *parent)
{
    QPushButton *b = make(text, "text", parent);
    b->setProperty("kitTone", QByteArrayLiteral("error"));
    return b;
}

QPushButton *dangerOutlinedButton(const QString &text, QWidget *parent)
{
    QPushButton *b = make(text, "outlined", parent);
    b->setProperty("kitTone", QByteArrayLiteral("error"));
    return b;
}

QToolButton *iconButton(const QIcon &icon, const QString &label, int iconSize, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(icon);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setAutoRaise(true);
    b->setToolTip(plainToolTip(label));
    b->setAccessibleName(label);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

bool isFilledButton(const QWidget *widget)
{
    return widget && widget->property(kButtonKindProperty).toByteArray() == "filled";
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Qt guesses whether a tooltip is rich text, so the text is escaped and made rich on purpose:
    // "a<b" shows as typed. pre-wrap keeps line breaks, which setIconOnly relies on.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setIconOnly(QAbstractButton *button, const QString &label, const QString &tip, bool iconOnly)
{
    if (!button)
        return;
    button->setText(iconOnly ? QString() : label);
    button->setAccessibleName(label);
    QString shown = tip;
    // With label "Copy", the tip "Ctrl+C" gives two lines, "Copy link" stands alone because it
    // holds the label, and an empty tip gives "Copy".
    if (iconOnly && !tip.contains(label))
        shown = tip.isEmpty() ? label : label + QLatin1Char('\n') + tip;
    button->setToolTip(plainToolTip(shown));
}

QString plainActionText(const QString &text)
{
    QString out = text;
    // "R&D" becomes "R&&D", which Qt displays as "R&D".
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace tovalia
