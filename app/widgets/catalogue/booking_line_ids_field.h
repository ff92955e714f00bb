// The input of a list of LINE user ids: one to four monospace lines, a counter against the
// maximum, and the message of the list's rules, held back for the id that is still being typed.
#pragma once

#include <QIcon>
#include <QWidget>

namespace tovalia {

class KitText;
class LimitedTextEdit;

class LineUserIdsField : public QWidget {
    Q_OBJECT
public:
    LineUserIdsField(const QString &text, const QString &label, int maximum, const QString &helper = {},
                     const QIcon &icon = {}, QWidget *parent = nullptr);

    QString text() const;
    // Sets the text as the program does (the field keeps the cursor at the end).
    void setText(const QString &text);
    int maximum() const { return m_maximum; }
    // Checks the whole text, also while the field has the focus (after a failed save).
    void setShowAllErrors(bool show);
    bool showsAllErrors() const { return m_showAll; }
    void setEditingEnabled(bool enabled);

    LimitedTextEdit *editor() const { return m_edit; }
    // What the field shows now: the error (empty for none) and the counter.
    QString errorText() const;
    QString counterText() const;
    KitText *counter() const { return m_counter; }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    int m_maximum;
    bool m_showAll = false;
    bool m_error = false;
    KitText *m_label = nullptr;
    QWidget *m_box = nullptr;
    LimitedTextEdit *m_edit = nullptr;
    KitText *m_counter = nullptr;
    KitText *m_helper = nullptr;
    KitText *m_message = nullptr;
};

} // namespace tovalia
