// A value to copy: the value as selectable text in a filled box and a copy button that puts it
// on the clipboard and confirms with a snack bar.
#pragma once

#include <QWidget>

class QToolButton;

namespace tovalia {

class KitText;

class CopyField : public QWidget {
    Q_OBJECT
public:
    // `label` follows "複製" and "已複製" directly; callers include any space they want.
    CopyField(const QString &value, const QString &label, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const { return m_value; }
    QToolButton *copyButton() const { return m_button; }
    QString shownText() const;

public Q_SLOTS:
    void copy();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    QString m_label;
    KitText *m_text = nullptr;
    QToolButton *m_button = nullptr;
};

} // namespace tovalia
