/*
 * Draws a notice box whose colours all come from one tone. The constructor builds a row of icon
 * box, text column and, once set, a trailing view; the setters change these in place. The icon box
 * and both texts read the tone from the callout rather than keep copies, so a new tone needs only
 * repaints.
 */
#include "widgets/common/callout.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovalia {

namespace {
// Its pointers lead to members of the owning callout, so it must not be painted once that callout
// is gone.
class CalloutIcon final : public QWidget {
public:
    CalloutIcon(Callout *owner, const QIcon *icon, const StatusTone *tone)
        : QWidget(owner), m_icon(icon), m_tone(tone)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintIcon(p, *m_icon, QRectF(0, 0, 20, 20), toneSolid(*m_tone));
    }

private:
    const QIcon *m_icon;
    const StatusTone *m_tone;
};
} // namespace

Callout::Callout(const QString &message, StatusTone tone, QWidget *parent) : QWidget(parent), m_tone(tone)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 12, 12, 12);
    m_row->setSpacing(12);
    m_iconBox = new CalloutIcon(this, &m_icon, &m_tone);
    m_iconBox->hide();
    m_row->addWidget(m_iconBox, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto fg = [this](const AppTheme &t) { return toneColors(t, m_tone).foreground; };
    m_title = new KitText(QString(), textStyle(TextRole::titleSmall), this);
    m_title->setColorFn(fg);
    m_title->hide();
    m_message = new KitText(message, textStyle(TextRole::bodyMedium).withLineHeight(1.5), this);
    m_message->setColorFn(fg);
    column->addWidget(m_title);
    column->addWidget(m_message);
    m_row->addLayout(column, 1);
    setAccessibleName(message);
}

void Callout::setMessage(const QString &message)
{
    m_message->setText(message);
    setAccessibleName(message);
}

void Callout::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void Callout::setTone(StatusTone tone)
{
    m_tone = tone;
    update();
    m_iconBox->update();
    m_title->update();
    m_message->update();
}

void Callout::setIcon(const QIcon &icon)
{
    m_icon = icon;
    // The layout passes over a hidden widget and its spacing, so without an icon the text starts
    // at the left margin.
    m_iconBox->setVisible(!icon.isNull());
    m_iconBox->update();
}

void Callout::setTrailing(QWidget *trailing)
{
    // The old view is deleted from the event loop, so a button may be replaced from its own click.
    // Null just removes it.
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    if (trailing)
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void Callout::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(toneColors(theme, m_tone).background);
    p.setPen(QPen(withAlpha(toneSolid(theme, m_tone), 0.18), 1));
    // Half a pixel in on each side, the 1-pixel border lies on whole pixels and is not cut off at
    // the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace tovalia

#include "moc_callout.cpp"
