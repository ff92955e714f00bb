// A row of chips that put template variables ("{顧客名}", "{店名}" …) into a message field.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QToolButton;

namespace tovalia {

struct TemplateVariable {
    QString text;
    QString hint; // the chip's tooltip; none when empty
};

// One chip per variable; a press puts the variable into `target`: it replaces the selection (or
// goes in at the cursor) once the field has had a cursor of the user's, and before that goes at
// the end. The cursor goes right after the variable. `accepts` (when given) sees the text the
// insertion would make and may refuse it, leaving the field as it was.
class TemplateVariableChips : public QWidget {
    Q_OBJECT
public:
    using Accepts = std::function<bool(const QString &newText)>;

    TemplateVariableChips(QPlainTextEdit *target, const QList<TemplateVariable> &variables, Accepts accepts = {},
                          QWidget *parent = nullptr);
    QList<QToolButton *> chips() const { return m_chips; }
    // Whether the field takes the keyboard focus after an insertion (off by default).
    void setFocusesField(bool focuses) { m_focusField = focuses; }
    // Inserts `variable` as a press of its chip does; false when refused or without a field.
    bool insert(const QString &variable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QPlainTextEdit> m_target;
    // The field and its viewport as the filter knows them. The viewport is destroyed inside the
    // field's own destructor, when the field is no longer a text edit: they are compared, never
    // called.
    QPointer<QObject> m_field;
    QPointer<QObject> m_fieldViewport;
    QList<QToolButton *> m_chips;
    Accepts m_accepts;
    bool m_cursorPlaced = false;
    bool m_focusField = false;
};

} // namespace tovalia
