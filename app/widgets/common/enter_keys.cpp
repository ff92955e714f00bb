/*
 * Tells whether the focused widget wants the Enter key for itself, and keeps track of where Enter
 * was pressed and where an input method is composing. ownsEnter() decides from an explicit mark
 * first, then from the widget's type and state. CompositionWatch follows the focus within its
 * window and puts an event filter on each widget that receives it; the filter only takes notes and
 * lets every event through.
 */
#include "widgets/common/enter_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace tovalia {

namespace {

constexpr char kOwnsEnterProperty[] = "tovalia.ownsEnter";

// QObject::isSignalConnected is protected; naming it through a class that makes it public gives
// a pointer to QObject's own member, which may be called on any object.
struct SignalProbe : QObject {
    using QObject::isSignalConnected;
};

bool returnConnected(const QLineEdit *field)
{
    static const QMetaMethod returnPressed = QMetaMethod::fromSignal(&QLineEdit::returnPressed);
    constexpr auto isConnected = &SignalProbe::isSignalConnected;
    return (field->*isConnected)(returnPressed);
}

} // namespace

void setOwnsEnter(QWidget *field, bool owns)
{
    if (field)
        field->setProperty(kOwnsEnterProperty, owns);
}

bool ownsEnter(const QWidget *focus)
{
    if (!focus)
        return false;
    // A mark wins over the type in both directions, so false makes an editable text field give
    // Enter up. A property never set is invalid and falls through to the checks below.
    if (const QVariant marked = focus->property(kOwnsEnterProperty); marked.isValid())
        return marked.toBool();
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return !plain->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(focus)) {
        if (combo->view() && combo->view()->isVisible())
            return true;
        // An editable combo box answers as its inner line edit does, including a mark set on that
        // line edit.
        return combo->isEditable() && combo->lineEdit() && ownsEnter(combo->lineEdit());
    }
    if (const auto *field = qobject_cast<const QLineEdit *>(focus)) {
        if (const QCompleter *completer = field->completer(); completer && completer->popup() && completer->popup()->isVisible())
            return true;
        return returnConnected(field);
    }
    return false;
}

CompositionWatch::CompositionWatch(QWidget *window) : QObject(window), m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { watch(now); });
}

void CompositionWatch::watch(QWidget *widget)
{
    // The focus signal covers the whole application and carries null when the focus leaves it, so
    // other windows are sorted out here.
    if (!widget || !m_window || (widget != m_window && !m_window->isAncestorOf(widget)))
        return;
    // Leaves a single filter per widget however often the focus returns, and puts it ahead of
    // filters installed since.
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
}

bool CompositionWatch::isComposing(const QWidget *widget) const { return widget && m_composing == widget; }

QWidget *CompositionWatch::takeEnterTarget()
{
    // Reading clears the note, so one key press is handed out once and a second call gets null.
    QWidget *target = m_enterPressedIn;
    m_enterPressedIn = nullptr;
    return target;
}

bool CompositionWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::InputMethod:
        if (static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty()) {
            if (m_composing == watched)
                m_composing = nullptr;
        } else if (watched->isWidgetType()) {
            m_composing = static_cast<QWidget *>(watched);
        }
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        // A widget that loses the focus or is hidden may get no closing empty preedit, which would
        // leave it noted as composing.
        if (m_composing == watched)
            m_composing = nullptr;
        break;
    case QEvent::KeyPress:
        // The widget Enter was pressed in, before its own handling may move the focus on.
        if (const int key = static_cast<QKeyEvent *>(event)->key(); (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                                                                   watched->isWidgetType())
            m_enterPressedIn = static_cast<QWidget *>(watched);
        break;
    default:
        break;
    }
    return false;
}

} // namespace tovalia

#include "moc_enter_keys.cpp"
