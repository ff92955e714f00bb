#include "widgets/richmenu/richmenu_page_tabs.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tovalia {

RichMenuPageTabs::RichMenuPageTabs(RichMenuPageTabsInput input, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"rmPageTabs"_s);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    m_row->addStretch(1);
    setInput(std::move(input));
}

void RichMenuPageTabs::setInput(RichMenuPageTabsInput input)
{
    m_input = std::move(input);
    sync();
}

void RichMenuPageTabs::sync()
{
    QStringList labels;
    for (int i = 0; i < m_input.pages.size(); ++i) {
        const QString name = m_input.pages.at(i).pageName.trimmed();
        labels << (name.isEmpty() ? tr("第 %1 頁").arg(i + 1) : name);
    }
    if (labels != m_labels) {
        for (QPushButton *tab : std::as_const(m_tabs)) {
            tab->hide();
            tab->deleteLater();
        }
        m_tabs.clear();
        m_labels = labels;
        for (int i = 0; i < labels.size(); ++i) {
            QPushButton *tab = outlinedButton(plainActionText(labels.at(i)));
            tab->setAccessibleName(labels.at(i));
            tab->setCheckable(true);
            tab->setObjectName(u"rmPageTab%1"_s.arg(i));
            connect(tab, &QPushButton::clicked, this, [this, i] {
                if (m_input.select)
                    m_input.select(i);
            });
            m_row->insertWidget(i, tab);
            m_tabs.append(tab);
        }
    }
    for (int i = 0; i < m_tabs.size(); ++i) {
        QPushButton *tab = m_tabs.at(i);
        tab->setChecked(i == m_input.current);
        const bool error = m_input.errorPages.contains(i);
        tab->setIcon(error ? lineIcon(Icon::error, [] { return currentScheme().error; }) : QIcon());
        QStringList notes;
        if (error)
            notes << tr("這頁有需要修正的地方");
        if (m_input.pagesWithoutImage.contains(i))
            notes << tr("這頁還沒有背景圖");
        tab->setToolTip(plainToolTip(notes.join(u'\n')));
    }
}

} // namespace tovalia
