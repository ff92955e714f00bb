// The whole-number field of the booking settings tabs: the label above, the digits with their
// unit beside them, and the help text below (at most two lines), which a problem found on saving
// replaces until the field is edited again. Typing and pasting keep digits only, up to a number
// of them.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace tovalia {

class DigitsField;
class KitText;

class BookingNumberField : public QWidget {
    Q_OBJECT
public:
    BookingNumberField(const QString &label, const QString &unit, int maxDigits, const QString &help = {},
                       QWidget *parent = nullptr);

    DigitsField *edit() const { return m_edit; }
    QString text() const;
    // Sets the text as the program does (no `edited`).
    void setText(const QString &text);
    QString label() const;
    void setLabel(const QString &label);
    QString help() const;
    void setHelp(const QString &help);
    // The problem shown in place of the help, or none.
    void setProblem(const std::optional<QString> &problem);
    std::optional<QString> problem() const { return m_problem; }
    void setEditable(bool editable);

Q_SIGNALS:
    // The user changed the text (after the filter).
    void edited(const QString &text);

private:
    void refreshHelp();

    KitText *m_label = nullptr;
    DigitsField *m_edit = nullptr;
    KitText *m_help = nullptr;
    QString m_helpText;
    std::optional<QString> m_problem;
};

} // namespace tovalia
