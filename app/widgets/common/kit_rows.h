// Rows of the kit: label-value rows, settings rows and their group, the aside note and the
// help icon.
#pragma once

#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tovalia {

class KitText;

// A small icon painted in a colour of the theme.
class KitIconView : public QWidget {
    Q_OBJECT
public:
    KitIconView(const QIcon &icon, int size, std::function<QColor()> color, QWidget *parent = nullptr);
    void setIcon(const QIcon &icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    int m_size;
    std::function<QColor()> m_color;
};

class KeyValueRow : public QWidget {
    Q_OBJECT
public:
    KeyValueRow(const QString &label, const QString &value, int labelWidth = 104, QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setIcon(const QIcon &icon);
    // A view in place of the value text.
    void setValueView(QWidget *view);
    KitText *valueText() const { return m_value; }

private:
    QHBoxLayout *m_row = nullptr;
    KitIconView *m_icon = nullptr;
    KitText *m_value = nullptr;
    QWidget *m_valueView = nullptr;
};

class AsideTip : public QWidget {
    Q_OBJECT
public:
    AsideTip(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
};

class InlineHelp : public QWidget {
    Q_OBJECT
public:
    explicit InlineHelp(const QString &message, int size = 16, QWidget *parent = nullptr);
    QString message() const { return m_message; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_message;
    int m_size;
    QTimer m_delay;
};

class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString &title, const QIcon &icon, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    void setValue(const QString &value);
    void setTrailing(QWidget *trailing);

private:
    void relayout();

    QHBoxLayout *m_row = nullptr;
    QWidget *m_column = nullptr;
    KitText *m_subtitle = nullptr;
    KitText *m_value = nullptr;
    QWidget *m_trailing = nullptr;
};

class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGroup(QWidget *parent = nullptr);
    void addChild(QWidget *child);
    // Where the line above child `index` starts (54 before a settings row, else 20); -1 for the first.
    int lineInsetBefore(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_children;
};

} // namespace tovalia
