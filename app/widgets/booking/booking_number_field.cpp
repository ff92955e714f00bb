/*
 * Stacks a label, a digits field with an optional unit, and a help line, and decides which text
 * the help line shows. Two texts compete for that line: the lasting help and a passing problem.
 * Both are stored and go through refreshHelp, which prefers the problem. An edit by the user first
 * drops the problem and then emits `edited` with the filtered text.
 */
#include "widgets/booking/booking_number_field.h"

#include "theme/theme_manager.h"
#include "widgets/booking/booking_detail_dialogs.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tovalia {

BookingNumberField::BookingNumberField(const QString &label, const QString &unit, int maxDigits, const QString &help,
                                       QWidget *parent)
    : QWidget(parent), m_helpText(help)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new KitText(label, textStyle(TextRole::labelMedium), this);
    m_label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_label);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_edit = new DigitsField(maxDigits, this);
    m_edit->setAccessibleName(label);
    m_edit->setMinimumWidth(60);
    m_label->setBuddy(m_edit);
    line->addWidget(m_edit, 1);
    if (!unit.isEmpty()) {
        auto *suffix = new KitText(unit, textStyle(TextRole::bodyMedium), this);
        suffix->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        line->addWidget(suffix, 0, Qt::AlignVCenter);
    }
    column->addLayout(line);
    m_help = new KitText(QString(), textStyle(TextRole::bodySmall), this);
    m_help->setWordWrap(true);
    m_help->setMaxLines(2);
    column->addWidget(m_help);
    refreshHelp();
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        // The field has already dropped what is no digit.
        if (m_problem) {
            // The problem goes before the signal, so a slot on `edited` that sets a new problem
            // keeps it; the other order would wipe it at once.
            m_problem.reset();
            refreshHelp();
        }
        Q_EMIT edited(m_edit->text());
    });
}

QString BookingNumberField::text() const { return m_edit->text(); }

void BookingNumberField::setText(const QString &text)
{
    // An equal text never reaches the field, so a host that writes the value back after `edited`
    // does not disturb the cursor or the selection.
    if (m_edit->text() != text)
        m_edit->setDigits(text);
}

QString BookingNumberField::label() const { return m_label->text(); }

void BookingNumberField::setLabel(const QString &label)
{
    if (m_label->text() == label)
        return;
    m_label->setText(label);
    // The constructor gave the field this name too; without the line a screen reader would go on
    // announcing the old label.
    m_edit->setAccessibleName(label);
}

QString BookingNumberField::help() const { return m_helpText; }

void BookingNumberField::setHelp(const QString &help)
{
    if (m_helpText == help)
        return;
    m_helpText = help;
    // With a problem showing, the new help is stored but not seen until the problem is cleared.
    refreshHelp();
}

void BookingNumberField::setProblem(const std::optional<QString> &problem)
{
    m_problem = problem;
    refreshHelp();
}

void BookingNumberField::setEditable(bool editable) { m_edit->setEnabled(editable); }

void BookingNumberField::refreshHelp()
{
    if (m_problem) {
        m_help->setText(*m_problem);
        m_help->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    } else {
        m_help->setText(m_helpText);
        m_help->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    }
    // With no text the line is hidden and takes no room in the column. A problem that is set but
    // empty still wins over the help, so it hides the line as well.
    m_help->setVisible(!m_help->text().isEmpty());
}

} // namespace tovalia

#include "moc_booking_number_field.cpp"
