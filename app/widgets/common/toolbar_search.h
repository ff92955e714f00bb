// The search field of page toolbars: a dense one-line field with a search icon and, while it
// holds text, a clear button. Every edit reports the text at once; any delay is the page's.
#pragma once

#include <QWidget>

class QAction;
class QLineEdit;

namespace tovalia {

class ToolbarSearch : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarSearch(const QString &hint, int width = 260, QWidget *parent = nullptr);

    // The text field (the page reads and sets its text, and gives it focus, through it).
    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    // Empties the field as the clear button does.
    void clear();
    QAction *clearAction() const { return m_clear; }

Q_SIGNALS:
    void changed(const QString &text);

private:
    QLineEdit *m_edit = nullptr;
    QAction *m_clear = nullptr;
};

} // namespace tovalia
