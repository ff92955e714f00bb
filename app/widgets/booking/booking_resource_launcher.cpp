/*
 * Shows the store's resources as a column of buttons and rebuilds them all whenever the store
 * signals a change. A click on a row starts the editor with that resource, and the add button
 * starts it with none. Both go through editResource as a detached task, so the click handler
 * returns at once.
 */
#include "widgets/booking/booking_resource_launcher.h"

#include "core/task_util.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/resource_editor_page.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The parameters are taken by value so that they live in the coroutine's frame, beyond the click
// handler that started it. The QPointers show whether the launcher or the store is gone.
QCoro::Task<void> editResource(QPointer<QWidget> context, QPointer<BookingStore> data, std::optional<Resource> resource)
{
    if (!context || !data)
        co_return;
    co_await showResourceEditor(context, data, std::move(resource));
}

} // namespace

BookingResourceLauncher::BookingResourceLauncher(BookingStore *data, QWidget *parent) : QWidget(parent), m_data(data)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_list = new QVBoxLayout;
    m_list->setSpacing(6);
    column->addLayout(m_list);
    auto *add = filledButton(tr("新增資源"), this);
    add->setIcon(lineIcon(Icon::add, [] { return QColor(Qt::white); }));
    connect(add, &QPushButton::clicked, this, [this] {
        startDetached(editResource(this, m_data, std::nullopt), "new resource");
    });
    column->addWidget(add, 0, Qt::AlignLeft);
    m_add = add;
    column->addStretch(1);
    if (m_data)
        connect(m_data, &BookingStore::changed, this, &BookingResourceLauncher::rebuild);
    rebuild();
}

void BookingResourceLauncher::rebuild()
{
    // Deleting a button also takes it out of m_list, so the layout needs no clearing of its own.
    for (QAbstractButton *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    if (!m_data)
        return;
    for (const Resource &r : m_data->resources()) {
        QPushButton *row = outlinedButton(r.name + u" · "_s + labelOf(r.type), this);
        row->setIcon(resourceTypeIcon(r.type));
        row->setToolTip(plainToolTip(r.name));
        // The handler keeps its own copy of the resource, since the reference may not outlive the
        // store's list. The editor therefore opens with the values of the last rebuild.
        connect(row, &QPushButton::clicked, this, [this, r] {
            startDetached(editResource(this, m_data, r), "edit resource");
        });
        m_list->addWidget(row, 0, Qt::AlignLeft);
        m_rows << row;
    }
}

} // namespace tovalia
