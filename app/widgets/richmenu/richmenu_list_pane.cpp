#include "widgets/richmenu/richmenu_list_pane.h"

#include "core/task_util.h"
#include "models/richmenu/rich_menu_state.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_common.h"
#include "widgets/richmenu/richmenu_group_picker.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

RichMenuListPane::RichMenuListPane(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmListPane"_s);
    setFixedWidth(kWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(8, 8, 8, 8);
    m_list->setSpacing(2);
    m_list->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    if (state)
        connect(state, &RichMenuState::changed, this, &RichMenuListPane::refresh);
    refresh();
}

void RichMenuListPane::refresh()
{
    if (!m_state)
        return;
    QList<RichMenuGroup> groups;
    const std::optional<RichMenuGroup> &open = m_state->group();
    if (open && !open->id)
        groups << *open;
    groups << m_state->groups();

    // Rows are rebuilt only when what they show changed: a tap never loses its row mid-click.
    QString key;
    for (const RichMenuGroup &g : groups) {
        const bool live = g.id && g.id == m_state->defaultId();
        const bool selected = open && (open->id ? g.id == open->id : !g.id);
        std::optional<QByteArray> image;
        if (!g.pages.isEmpty())
            image = m_state->imageOf(g.pages.first());
        key += u"%1|%2|%3|%4|%5|%6|%7;"_s.arg(g.id.value_or(-1))
                   .arg(g.name, g.status)
                   .arg(live)
                   .arg(selected)
                   .arg(g.pages.size())
                   .arg(image ? qHash(*image) : 0);
    }
    if (key == m_key)
        return;
    m_key = key;
    for (RmHoverRow *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    QPointer<RichMenuState> state(m_state);
    for (const RichMenuGroup &g : std::as_const(groups)) {
        const bool live = g.id && g.id == m_state->defaultId();
        const bool selected = open && (open->id ? g.id == open->id : !g.id);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        std::optional<RichMenu> first;
        std::optional<QByteArray> image;
        if (!g.pages.isEmpty()) {
            first = g.pages.first();
            image = m_state->imageOf(*first);
        }
        row->addWidget(new RichMenuThumb(72, first, image), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *name = new KitText(richMenuGroupLabel(g.name), textStyle(TextRole::titleSmall));
        name->setMaxLines(1);
        texts->addWidget(name);
        auto *status = new QHBoxLayout;
        status->setSpacing(6);
        if (g.id)
            status->addWidget(new RichMenuStatusBadge(g.status, live));
        else
            status->addWidget(new StatusPill(tr("尚未儲存"), StatusTone::warning));
        status->addWidget(mutedKitText(tr("%1 頁").arg(g.pages.size())));
        status->addStretch(1);
        texts->addLayout(status);
        row->addLayout(texts, 1);
        std::function<void()> tap;
        if (g.id)
            tap = [state, g] {
                if (state)
                    startDetached(state->select(g), "rich-menu switch");
            };
        auto *hover = new RmHoverRow(content, tap, selected, QMargins(10, 8, 10, 8));
        hover->setAccessibleName(richMenuGroupLabel(g.name));
        m_list->insertWidget(int(m_rows.size()), hover);
        m_rows.append(hover);
    }
}

} // namespace tovalia
