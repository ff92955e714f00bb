// Who answers Enter inside a dialog: the field that has the focus when it takes Enter for itself
// (a search field, a multi-line text, a field whose Enter submits or moves on, an open list, an
// input method's composition), else the dialog's default button.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tovalia {

// Marks `field` as taking Enter for itself (or, with `false`, as leaving it to the dialog even
// though it reacts to Enter). A marked field wins over everything ownsEnter() would guess.
void setOwnsEnter(QWidget *field, bool owns = true);

// Whether Enter pressed in `focus` belongs to it: the mark of setOwnsEnter when there is one;
// otherwise an editable multi-line text, a line field whose Enter is connected (returnPressed) or
// whose completion list is open, and a combo box whose list is open.
bool ownsEnter(const QWidget *focus);

// Follows an input method's composition in the focused widgets of `window`: while text is being
// composed, Enter belongs to the input method, not to the dialog.
class CompositionWatch final : public QObject {
    Q_OBJECT
public:
    explicit CompositionWatch(QWidget *window);

    // Starts watching `widget` (when it lies in the window); the focus widget is watched by itself.
    void watch(QWidget *widget);
    // True while an input method composes text in `widget`.
    bool isComposing(const QWidget *widget) const;
    // The watched widget the last Enter was pressed in (once): the focus may have moved on while
    // that widget handled it (a field whose Enter goes to the next one).
    QWidget *takeEnterTarget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_composing;
    QPointer<QWidget> m_enterPressedIn;
};

} // namespace tovalia
