// Stand-ins for missing content: the empty state (an empty list, a failed load, a notice in a
// pane) and the forbidden state of a page the member's role may not see.
#pragma once

#include <QIcon>
#include <QStringList>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace tovalia {

class KitText;

class EmptyState : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QStringList bullets;
        QWidget *action = nullptr;
        QWidget *secondaryAction = nullptr;
        QString groupKey;
        std::optional<QColor> color;
        bool compact = false;
    };

    EmptyState(const QIcon &icon, const QString &title, const QString &message, QWidget *parent = nullptr);
    EmptyState(const QIcon &icon, const QString &title, const QString &message, const Options &options,
               QWidget *parent = nullptr);

    // The medallion's measures: the outer circle, the inner circle and the icon.
    qreal medallionSize() const { return m_compact ? 56 : 88; }
    qreal innerDiameter() const { return medallionSize() * 0.68; }
    qreal iconSize() const { return medallionSize() * 0.34; }
    bool isCompact() const { return m_compact; }
    // The actions in their shown order (left to right).
    QList<QWidget *> actionOrder() const;
    QWidget *column() const { return m_column; }

private:
    void build(const QIcon &icon, const QString &title, const QString &message, const Options &options);

    bool m_compact = false;
    QWidget *m_column = nullptr;
    QList<QWidget *> m_actions;
};

class ForbiddenState : public EmptyState {
    Q_OBJECT
public:
    explicit ForbiddenState(const QString &message, QWidget *parent = nullptr);
};

} // namespace tovalia
