/*
 * Offers a button for each template variable and inserts its text into a plain text field. An
 * event filter notes when the field gains focus or is pressed, and insert uses that note to choose
 * between the cursor and the end of the text. An optional predicate sees the resulting text before
 * the field changes.
 */
#include "widgets/common/template_variable_chips.h"

#include "widgets/common/flow_layout.h"
#include "widgets/common/kit_buttons.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

namespace tovalia {

TemplateVariableChips::TemplateVariableChips(QPlainTextEdit *target, const QList<TemplateVariable> &variables,
                                             Accepts accepts, QWidget *parent)
    : QWidget(parent), m_target(target), m_accepts(std::move(accepts))
{
    auto *flow = new FlowLayout(this, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const TemplateVariable &variable : variables) {
        auto *chip = new QToolButton(this);
        chip->setText(variable.text);
        if (!variable.hint.isEmpty())
            chip->setToolTip(plainToolTip(variable.hint));
        chip->setAccessibleName(variable.text);
        chip->setFocusPolicy(Qt::NoFocus); // the field keeps its selection
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAutoRaise(false);
        const QString text = variable.text;
        connect(chip, &QToolButton::clicked, this, [this, text] { insert(text); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    if (target) {
        m_field = target;
        m_fieldViewport = target->viewport();
        m_field->installEventFilter(this);
        // Mouse presses arrive at the viewport and focus at the field itself, so both are watched.
        m_fieldViewport->installEventFilter(this);
    }
}

bool TemplateVariableChips::eventFilter(QObject *watched, QEvent *event)
{
    // The pointers become null once their objects are destroyed, so a null watched must not count
    // as a match.
    const bool field = watched && (watched == m_field || watched == m_fieldViewport);
    if (field && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        m_cursorPlaced = true;
    return QWidget::eventFilter(watched, event);
}

bool TemplateVariableChips::insert(const QString &variable)
{
    if (!m_target)
        return false;
    QTextCursor cursor = m_target->textCursor();
    // An untouched field holding "Hi" with its cursor at 0 gets the variable at 2. A selection is
    // honoured even when set by code.
    if (!m_cursorPlaced && !cursor.hasSelection())
        cursor.movePosition(QTextCursor::End);
    if (m_accepts) {
        const QString text = m_target->toPlainText();
        const int from = cursor.selectionStart();
        const int to = cursor.selectionEnd();
        // Previews the edit: "Hi Bob" with "Bob" selected (3 to 6) is tested as "Hi {店名}".
        if (!m_accepts(text.left(from) + variable + text.mid(to)))
            return false;
    }
    cursor.insertText(variable); // replaces the selection; the cursor stays right after
    // textCursor returned a copy, so the field's own cursor moves only when it is set back.
    m_target->setTextCursor(cursor);
    // The next variable then follows this one instead of jumping to the end.
    m_cursorPlaced = true;
    if (m_focusField)
        m_target->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace tovalia

#include "moc_template_variable_chips.cpp"
