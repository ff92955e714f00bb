#include "widgets/richmenu/richmenu_area_toolbar.h"

#include "models/richmenu/rich_menu_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// An outlined button showing only its icon; `label` is its tooltip and accessible name.
QPushButton *toolButton(Icon icon, const QString &label)
{
    QPushButton *b = outlinedButton(QString());
    b->setIcon(lineIcon(icon));
    b->setToolTip(plainToolTip(label));
    b->setAccessibleName(label);
    return b;
}

} // namespace

RichMenuAreaToolbar::RichMenuAreaToolbar(RichMenuAreaToolbarInput input, QWidget *parent)
    : QWidget(parent), m_input(std::move(input))
{
    setObjectName(u"rmAreaToolbar"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_draw = toolButton(Icon::editNote, tr("繪製區塊（R）"));
    m_draw->setObjectName(u"rmDrawMode"_s);
    m_draw->setCheckable(true);
    connect(m_draw, &QPushButton::clicked, this, [this](bool on) {
        if (m_input.setDrawMode)
            m_input.setDrawMode(on);
    });
    m_snap = toolButton(Icon::layers, tr("吸附對齊"));
    m_snap->setObjectName(u"rmSnap"_s);
    m_snap->setCheckable(true);
    connect(m_snap, &QPushButton::clicked, this, [this](bool on) {
        if (m_input.setSnap)
            m_input.setSnap(on);
    });
    m_add = toolButton(Icon::addBox, tr("新增區塊"));
    m_add->setObjectName(u"rmAddArea"_s);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_input.addArea)
            m_input.addArea();
    });
    m_grid = toolButton(Icon::gridView, tr("格線產生器"));
    m_grid->setObjectName(u"rmGrid"_s);
    connect(m_grid, &QPushButton::clicked, this, [this] {
        if (m_input.openGrid)
            m_input.openGrid();
    });
    m_split = iconButton(lineIcon(Icon::viewColumn), tr("分割成 2 塊"));
    connect(m_split, &QToolButton::clicked, this, [this] {
        if (m_input.split)
            m_input.split(2, true);
    });
    m_duplicate = iconButton(lineIcon(Icon::copy), tr("複製"));
    connect(m_duplicate, &QToolButton::clicked, this, [this] {
        if (m_input.duplicate)
            m_input.duplicate();
    });
    m_delete = iconButton(lineIcon(Icon::trash), tr("刪除"));
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (m_input.deleteSelection)
            m_input.deleteSelection();
    });
    m_undo = iconButton(lineIcon(Icon::undo), tr("復原"));
    connect(m_undo, &QToolButton::clicked, this, [this] {
        if (m_input.undo)
            m_input.undo();
    });
    m_redo = iconButton(lineIcon(Icon::reopen), tr("重做"));
    connect(m_redo, &QToolButton::clicked, this, [this] {
        if (m_input.redo)
            m_input.redo();
    });
    for (QWidget *w : std::initializer_list<QWidget *>{m_draw, m_snap, m_add, m_grid})
        row->addWidget(w);
    row->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{m_split, m_duplicate, m_delete, m_undo, m_redo})
        row->addWidget(w);
    sync();
}

void RichMenuAreaToolbar::setInput(RichMenuAreaToolbarInput input)
{
    m_input = std::move(input);
    sync();
}

void RichMenuAreaToolbar::sync()
{
    m_draw->setChecked(m_input.drawMode);
    m_draw->setEnabled(static_cast<bool>(m_input.setDrawMode));
    m_snap->setChecked(m_input.snap);
    m_snap->setEnabled(static_cast<bool>(m_input.setSnap));
    m_add->setEnabled(m_input.addArea && m_input.areaCount < kRichMenuMaxAreas);
    m_grid->setEnabled(static_cast<bool>(m_input.openGrid));
    m_split->setEnabled(m_input.split && m_input.selected == 1);
    m_duplicate->setEnabled(m_input.duplicate && m_input.selected > 0);
    m_delete->setEnabled(m_input.deleteSelection && m_input.selected > 0);
    m_undo->setEnabled(static_cast<bool>(m_input.undo));
    m_undo->setToolTip(plainToolTip(m_input.undoLabel.isEmpty() ? tr("復原") : tr("復原：") + m_input.undoLabel));
    m_redo->setEnabled(static_cast<bool>(m_input.redo));
    m_redo->setToolTip(plainToolTip(m_input.redoLabel.isEmpty() ? tr("重做") : tr("重做：") + m_input.redoLabel));
}

// ---- Grid generator

RichMenuGridDialog::RichMenuGridDialog(int rows, int columns, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"rmGridDialog"_s);
    setWindowTitle(tr("格線產生器"));
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_rows = new QSpinBox;
    m_rows->setRange(1, 4);
    m_rows->setValue(rows);
    m_rows->setAccessibleName(tr("列數"));
    m_columns = new QSpinBox;
    m_columns->setRange(1, 5);
    m_columns->setValue(columns);
    m_columns->setAccessibleName(tr("欄數"));
    form->addRow(tr("列數"), m_rows);
    form->addRow(tr("欄數"), m_columns);
    column->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = textButton(tr("取消"));
    QPushButton *apply = filledButton(tr("套用"));
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] {
        Q_EMIT chosen(m_rows->value(), m_columns->value());
        accept();
    });
}

RichMenuGridDialog *openRichMenuGrid(QWidget *context, RichMenuState *state)
{
    if (!state || !state->cur())
        return nullptr;
    const bool small = state->cur()->size == u"small"_s;
    auto *dialog = new RichMenuGridDialog(small ? 1 : 2, 3, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<RichMenuState> target(state);
    const QString key = state->cur()->localKey;
    QObject::connect(dialog, &RichMenuGridDialog::chosen, state, [target, key](int rows, int columns) {
        if (!target || !target->cur() || target->cur()->localKey != key)
            return;
        const RichMenu page = *target->cur();
        const QList<int> heights = splitEven(richMenuHeight(page.size), rows);
        const QList<int> widths = splitEven(kRichMenuWidth, columns);
        QList<RichMenuArea> areas;
        int y = 0;
        for (int h : heights) {
            int x = 0;
            for (int w : widths) {
                RichMenuArea a;
                a.x = x;
                a.y = y;
                a.w = w;
                a.h = h;
                a.action = areas.size() < page.areas.size() ? page.areas.at(areas.size()).action
                                                             : defaultActionFor(int(areas.size()) + 1);
                areas.append(a);
                x += w;
            }
            y += h;
        }
        target->commitAreas(areas, QObject::tr("格線產生器"), std::nullopt, QList<int>{});
    });
    dialog->open();
    return dialog;
}

} // namespace tovalia
