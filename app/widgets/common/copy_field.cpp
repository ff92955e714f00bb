/*
 * Shows a value in a filled box with a button that copies it. The value is kept apart from the
 * shown text, because an empty value is shown as a dash that must not reach the clipboard.
 * setValue() keeps the value, the text and the button in step.
 */
#include "widgets/common/copy_field.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace tovalia {

CopyField::CopyField(const QString &value, const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setMinimumHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 2, 4, 2);
    row->setSpacing(4);
    m_text = new KitText(QString(), textStyle(TextRole::bodyMedium).withLetterSpacing(0.1), this);
    m_text->setSelectable(true);
    m_text->setWordWrap(false);
    // The text asks for no width of its own, so a long value cannot widen the field; it gets what
    // the button leaves.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_button = iconButton(lineIcon(Icon::copy), tr("複製") + label, 18, this);
    m_button->setFixedSize(36, 36);
    connect(m_button, &QToolButton::clicked, this, &CopyField::copy);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // Comes last, as setValue() writes to both the text and the button.
    setValue(value);
}

void CopyField::setValue(const QString &value)
{
    m_value = value;
    m_text->setText(value.isEmpty() ? QStringLiteral("—") : value);
    m_button->setEnabled(!value.isEmpty());
}

QString CopyField::shownText() const { return m_text->text(); }

void CopyField::copy()
{
    // The button is disabled for an empty value, but copy() is a public slot and can be called
    // directly.
    if (m_value.isEmpty())
        return;
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_value);
    ToastHost::showFor(this, tr("已複製") + m_label, ToastHost::Tone::success);
}

void CopyField::paintEvent(QPaintEvent *)
{
    const AppTokens &k = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(k.border, 1));
    p.setBrush(k.subtleFill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace tovalia

#include "moc_copy_field.cpp"
