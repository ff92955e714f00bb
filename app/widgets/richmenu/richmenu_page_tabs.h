// The page tab strip of the rich-menu editor: one tab a page, the shown one checked; a tab of a
// page with errors carries a mark, one of a page without picture a note in its tooltip.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPushButton;

namespace tovalia {

struct RichMenuPageTabsInput {
    QList<RichMenu> pages;
    int current = 0;
    bool locked = false;
    QSet<int> errorPages;
    QSet<int> pagesWithoutImage;
    std::function<void(int)> select;
};

class RichMenuPageTabs : public QWidget {
    Q_OBJECT
public:
    explicit RichMenuPageTabs(RichMenuPageTabsInput input, QWidget *parent = nullptr);

    void setInput(RichMenuPageTabsInput input);
    // The tabs, in page order.
    QList<QPushButton *> tabs() const { return m_tabs; }

private:
    void sync();

    RichMenuPageTabsInput m_input;
    QHBoxLayout *m_row = nullptr;
    QList<QPushButton *> m_tabs;
    QStringList m_labels;
};

} // namespace tovalia
