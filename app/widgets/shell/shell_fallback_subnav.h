// The shell's own sub-navigation strip above a page: the current group's entries, shown while
// the group has two or more visible entries and no page header shows them itself.
#pragma once

#include <QPointer>
#include <QWidget>

namespace tovalia {

class ShellHeaderCounter;
class ShellScope;
class SubNav;

class ShellFallbackSubNav : public QWidget {
    Q_OBJECT
public:
    // Follows `scope` (the items, the current entry, the go operation) and `host`'s published count.
    ShellFallbackSubNav(ShellScope *scope, ShellHeaderCounter *host, QWidget *parent = nullptr);

    // Two or more items and no page header showing them.
    static bool wanted(int itemCount, int publishedHeaders) { return itemCount >= 2 && publishedHeaders <= 0; }
    // The side inset: 16 px below 600, 24 px below 900, else 32 px.
    static int sideInset(int width) { return width < 600 ? 16 : width < 900 ? 24 : 32; }

    // The ids of the items shown now (empty when hidden).
    QStringList shownIds() const;
    SubNav *subNav() const { return m_subNav; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QPointer<ShellScope> m_scope;
    QPointer<ShellHeaderCounter> m_host;
    SubNav *m_subNav;
};

} // namespace tovalia
