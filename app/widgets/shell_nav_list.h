// A plain stand-in for the sidebar: the brand line, one row per visible navigation group with
// the group's badge total, and the collapse toggle when the shell allows it. It takes the inputs
// the shell gives the sidebar.
#pragma once

#include "models/nav_models.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace tovalia {

struct ShellSidebarInputs {
    QString currentId;
    std::function<void(const QString &groupKey)> onGroup;
    QHash<QString, int> badges;
    bool collapsed = false;
    std::function<void()> onToggle; // none: the user may not toggle
    std::function<void()> onQuickJump;
    QString productTitle;
    std::optional<QString> shopName;
    NavView view;
    int otherTotal = 0;
    int pulseTotal = 0;
};

// The badge total of a group: the sum of its visible entries' badges.
int groupBadge(const NavView &view, const QHash<QString, int> &badges, const QString &groupKey);

class ShellNavList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 232;
    static constexpr int kCollapsedWidth = 72;

    explicit ShellNavList(QWidget *parent = nullptr);

    void setInputs(const ShellSidebarInputs &inputs);
    const ShellSidebarInputs &inputs() const { return m_inputs; }
    bool collapsed() const { return m_inputs.collapsed; }
    bool hasToggle() const { return bool(m_inputs.onToggle); }
    // The group keys of the rows, in order.
    QStringList groupKeys() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    ShellSidebarInputs m_inputs;
    QVBoxLayout *m_layout;
    QString m_builtKey;
};

} // namespace tovalia
