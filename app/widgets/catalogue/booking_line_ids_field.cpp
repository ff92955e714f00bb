/*
 * An input for a list of LINE user ids, with a label, a counter and an error line. Whatever can
 * change the verdict, be it typing, a focus change or the show-all switch, ends in refresh, which
 * works out font, scrolling, error and counter again from the plain text. The outlined box reads
 * the error flag through a pointer while painting, so refresh finishes by repainting it. Parsing
 * and the error rule are left to the line id model.
 */
#include "widgets/catalogue/booking_line_ids_field.h"

#include "models/line_user_ids.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QFont monoFont()
{
    QFont font = monospaceFont(textStyle(TextRole::bodyMedium));
    font.setPixelSize(14);
    return font;
}

// The outlined box around the input, its start icon and its counter.
class FieldBox final : public QWidget {
public:
    // Keeps the address of the owner's flag, not its value: the flag must outlive the painting,
    // and whoever changes it has to call update().
    FieldBox(const bool *error, QWidget *parent) : QWidget(parent), m_error(error) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The focus sits on the input inside, not on the box, so the box looks for it among its
        // descendants.
        const bool focused = isAncestorOf(QApplication::focusWidget());
        // An error outranks the focus in colour, while either of them thickens the outline.
        QColor edge = *m_error ? t.scheme.error : focused ? t.scheme.primary : t.scheme.outlineVariant;
        p.setPen(QPen(edge, focused || *m_error ? 1.6 : 1.0));
        p.setBrush(isEnabled() ? t.scheme.surface : t.tokens.subtleFill);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }

private:
    const bool *m_error;
};

} // namespace

LineUserIdsField::LineUserIdsField(const QString &text, const QString &label, int maximum, const QString &helper,
                                   const QIcon &icon, QWidget *parent)
    : QWidget(parent), m_maximum(maximum)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_label = new KitText(label, textStyle(TextRole::labelMedium).withWeight(600), this);
    m_label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_label);

    m_box = new FieldBox(&m_error, this);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    if (!icon.isNull()) {
        auto *iconLabel = new QLabel(m_box);
        iconLabel->setPixmap(icon.pixmap(20, 20));
        iconLabel->setFixedSize(20, 20);
        row->addWidget(iconLabel, 0, Qt::AlignTop | Qt::AlignLeft);
        iconLabel->setContentsMargins(0, 0, 0, 0);
    }
    m_edit = new LimitedTextEdit(TextLimit(0), m_box);
    m_edit->setObjectName(u"line-user-ids"_s);
    m_edit->setAccessibleName(label);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhMultiLine);
    m_edit->setPlaceholderText(tr("U1234…（多個請用逗號或換行分隔）"));
    // Set before textChanged is connected, so the starting text isn't reported as an edit; the
    // refresh at the end of the constructor covers it.
    m_edit->setPlainText(text);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    m_counter = new KitText({}, textStyle(TextRole::labelMedium), m_box);
    m_counter->setObjectName(u"line-user-ids-counter"_s);
    m_counter->setMaxLines(1);
    row->addWidget(m_counter, 0, Qt::AlignTop);
    column->addWidget(m_box);

    m_message = new KitText({}, textStyle(TextRole::bodySmall), this);
    m_message->setObjectName(u"line-user-ids-error"_s);
    m_message->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_message->setMaxLines(3);
    column->addWidget(m_message);
    m_helper = new KitText(helper, textStyle(TextRole::bodySmall), this);
    m_helper->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_helper->setMaxLines(4);
    m_helper->setVisible(!helper.isEmpty());
    column->addWidget(m_helper);

    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // Refreshed before the signal goes out, so a listener that asks for errorText or
        // counterText gets the answer for the new text.
        refresh();
        Q_EMIT textChanged(m_edit->toPlainText());
    });
    refresh();
}

QString LineUserIdsField::text() const { return m_edit->toPlainText(); }

// The same text returns early, which keeps cursor and undo history when a host echoes back what
// was typed. A different text resets both, puts the cursor at the end and emits textChanged like
// an edit.
void LineUserIdsField::setText(const QString &text)
{
    if (text == m_edit->toPlainText())
        return;
    m_edit->setPlainText(text);
    m_edit->moveCursor(QTextCursor::End);
}

// Switches the flag that refresh hands to the error rule, and applies it to the present text at
// once.
void LineUserIdsField::setShowAllErrors(bool show)
{
    if (m_showAll == show)
        return;
    m_showAll = show;
    refresh();
}

void LineUserIdsField::setEditingEnabled(bool enabled)
{
    m_edit->setReadOnly(!enabled);
    // Disabling the box reaches the input, icon and counter inside it and makes the box paint its
    // subtle fill; label, error and helper lie outside and stay as they are.
    m_box->setEnabled(enabled);
    m_box->update();
}

QString LineUserIdsField::errorText() const { return m_error ? m_message->text() : QString(); }
QString LineUserIdsField::counterText() const { return m_counter->text(); }

void LineUserIdsField::refresh()
{
    const QString text = m_edit->toPlainText();
    // The hint is in the ordinary face; ids are in the monospace one.
    const QFont font = text.isEmpty() ? appFont(textStyle(TextRole::bodyMedium)) : monoFont();
    // Set only on a difference, because this runs on every keystroke and a new font means laying
    // the text out again.
    if (m_edit->font() != font)
        m_edit->setFont(font);
    m_edit->setLineRange(1, 4);
    // Up to four lines the field grows; beyond them it scrolls.
    m_edit->setVerticalScrollBarPolicy(m_edit->document()->lineCount() > 4 ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    // The rule is also given the focus, so the same text can be judged differently while it is
    // being edited and after the field is left.
    const std::optional<QString> error = lineIdsFieldError(text, m_maximum, m_edit->hasFocus(), m_showAll);
    m_error = error.has_value();
    m_message->setText(error.value_or(QString()));
    m_message->setVisible(m_error);
    const int n = LineUserIds::count(text);
    // No ids reads as not set; two ids with a maximum of 5 read "2 / 5 個". The count isn't cut off
    // at the maximum.
    m_counter->setText(n == 0 ? tr("未設定") : tr("%1 / %2 個").arg(n).arg(m_maximum));
    // Error state and count are copied into the function, so each refresh has to install a new
    // one.
    m_counter->setColorFn([error = m_error, n](const AppTheme &t) {
        return error ? t.scheme.error : n > 0 ? t.scheme.primary : t.scheme.onSurfaceVariant;
    });
    m_box->update();
}

// A focus change alters no text and so sends no textChanged, yet the error depends on it. The
// event is only observed here and still reaches the input.
bool LineUserIdsField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_booking_line_ids_field.cpp"
