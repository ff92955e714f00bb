#include "widgets/broadcast/broadcast_list.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/broadcast/broadcast_api.h"
#include "models/customer/customer_api.h"
#include "widgets/broadcast/broadcast_editor.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

BroadcastSectionView::BroadcastSectionView(WorkspaceController *ws, BroadcastApi *api, CustomerApi *customers,
                                           QWidget *parent)
    : QWidget(parent), m_ws(ws), m_api(api), m_customers(customers)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack);

    m_listPage = new QWidget;
    auto *column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new PageHeader(tr("群發訊息"));
    m_header->setIcon(lineIcon(Icon::megaphone));
    m_header->setSubtitle(tr("依標籤、到店紀錄或生日挑選顧客，一次傳送 LINE 訊息。"));
    m_new = filledButton(tr("新增群發"));
    m_new->setObjectName(u"bc-new-button"_s);
    m_new->setIcon(lineIcon(Icon::add));
    connect(m_new, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    m_header->setActions({m_new});
    column->addWidget(m_header);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *listBox = new QWidget;
    auto *listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(32, 16, 32, 24);
    listColumn->setSpacing(8);
    m_state = new KitText(QString(), textStyle(TextRole::bodyMedium));
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    m_state->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    listColumn->addWidget(m_state);
    auto *rowsBox = new QWidget;
    m_rows = new QVBoxLayout(rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    listColumn->addWidget(rowsBox);
    listColumn->addStretch(1);
    scroll->setWidget(listBox);
    column->addWidget(scroll, 1);
    m_stack->addWidget(m_listPage);

    refreshList();
    startDetached(load(), "broadcast list");
    startDetached(loadQuota(), "broadcast quota");
}

QPushButton *BroadcastSectionView::rowOf(qint64 id) const
{
    for (QPushButton *b : m_rowButtons) {
        if (b->property("broadcastId").toLongLong() == id)
            return b;
    }
    return nullptr;
}

QCoro::Task<void> BroadcastSectionView::load()
{
    QPointer self(this);
    if (!m_api)
        co_return;
    m_loading = true;
    m_error.reset();
    std::optional<QList<Broadcast>> items;
    std::exception_ptr failure;
    try {
        auto task = m_api->list();
        items = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_loading = false;
    if (items)
        m_items = items;
    else
        m_error = customerErrorText(failure);
    refreshList();
}

QCoro::Task<void> BroadcastSectionView::loadQuota()
{
    QPointer self(this);
    if (!m_api)
        co_return;
    std::optional<MessageQuota> quota;
    try {
        auto task = m_api->quota();
        quota = co_await task;
    } catch (...) {
        // No quota: the editor leaves out what it would say about it.
    }
    if (!self)
        co_return;
    if (quota)
        m_quota = quota;
}

void BroadcastSectionView::refreshList()
{
    clearLayout(m_rows);
    m_rowButtons.clear();
    if (m_error) {
        m_state->setText(tr("無法載入群發紀錄：") + *m_error);
    } else if (!m_items) {
        m_state->setText(tr("載入中…"));
    } else if (m_items->isEmpty()) {
        m_state->setText(tr("還沒有群發訊息"));
    } else {
        m_state->setText(QString());
    }
    m_state->setVisible(!m_state->text().isEmpty());
    if (!m_items)
        return;
    for (const Broadcast &b : std::as_const(*m_items)) {
        auto *row = outlinedButton(plainActionText(b.displayTitle() + u"・"_s + BroadcastStatus::label(b.status)));
        row->setObjectName(u"bc-row-"_s + QString::number(b.id));
        row->setProperty("broadcastId", b.id);
        row->setAccessibleName(b.displayTitle());
        connect(row, &QPushButton::clicked, this, [this, b] { openEditor(b); });
        m_rows->addWidget(row);
        m_rowButtons << row;
    }
}

void BroadcastSectionView::openEditor(std::optional<Broadcast> broadcast)
{
    if (m_editor) {
        m_stack->removeWidget(m_editor);
        m_editor->deleteLater();
    }
    // A fresh editor for every opening.
    auto *editor = new BroadcastEditorView(m_ws.data(), m_api, m_customers, broadcast, m_quota);
    editor->setObjectName(broadcast ? u"bc-"_s + QString::number(broadcast->id) : u"bc-new"_s);
    connect(editor, &BroadcastEditorView::closeRequested, this, &BroadcastSectionView::closeEditor);
    m_editor = editor;
    m_stack->addWidget(editor);
    m_stack->setCurrentWidget(editor);
}

void BroadcastSectionView::closeEditor(bool changed)
{
    if (m_editor) {
        m_stack->removeWidget(m_editor);
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    m_stack->setCurrentWidget(m_listPage);
    if (changed) {
        startDetached(load(), "broadcast list");
        startDetached(loadQuota(), "broadcast quota");
    }
}

BroadcastEditorView *BroadcastSectionView::editor() const { return m_editor; }

} // namespace tovalia
