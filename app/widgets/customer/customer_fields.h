// The "自訂欄位" editors of a customer: one editor per question over the edited answers map (a
// drop-down for "select", chips for "multiselect", a text input for every other type). Every
// change goes through the answers rules of models/customer/customer_fields and is reported whole;
// the owner (the customer detail) keeps the stored answers, decides when the form is dirty and
// sends the map when it saves.
#pragma once

#include "core/json.h"
#include "models/customer/customer_fields.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace tovalia {

class KitText;
class LimitedTextEdit;

// The text input of one question. It keeps its own text while the user types; a new initial text
// replaces it only when it differs both from the text shown and from the previous initial text
// (an outside change: a reload, a revert, a save).
class CustomerFieldText : public QWidget {
    Q_OBJECT
public:
    CustomerFieldText(const CustomerFormField &question, const QString &initial, QWidget *parent = nullptr);

    void setInitial(const QString &initial);
    QString text() const;
    // The one-line input, or the 2-to-5-line one of a "textarea".
    QWidget *input() const;

Q_SIGNALS:
    // The trimmed text after every change the user makes.
    void edited(const QString &trimmed);

private:
    void setShown(const QString &text);

    QLineEdit *m_line = nullptr;
    LimitedTextEdit *m_area = nullptr;
    QString m_initial;
    bool m_syncing = false;
};

class CustomerFieldsEditor : public QWidget {
    Q_OBJECT
public:
    CustomerFieldsEditor(qint64 customerId, QWidget *parent = nullptr);
    ~CustomerFieldsEditor() override;

    // The booking form's questions (those saved to the customer as "field" are shown).
    void setFormFields(QList<CustomerFormField> formFields);
    // An outside change of the answers: every editor shows them.
    void setAnswers(Json answers);

    const Json &answers() const { return m_answers; }
    // The questions shown, in order; none leaves the section out.
    const QList<CustomerFormField> &questions() const { return m_questions; }
    // A question's editor, named "f-" + customer id + "-" + key; null when not shown.
    QWidget *editorOf(const QString &key) const;

Q_SIGNALS:
    void answersChanged(const Json &answers);

private:
    struct Editor;
    void rebuild();
    void set(const QString &key, const Json &value);
    QString identity(const CustomerFormField &question) const;
    Editor *build(const CustomerFormField &question);
    void refresh(Editor &editor);

    qint64 m_customerId;
    QList<CustomerFormField> m_formFields;
    QList<CustomerFormField> m_questions;
    Json m_answers = Json::object();
    QVBoxLayout *m_column;
    std::vector<std::unique_ptr<Editor>> m_editors; // in the order shown
};

} // namespace tovalia
