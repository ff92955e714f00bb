/*
 * Builds and swaps the widgets that fill a booking section: a width-capped centred column, a
 * holder for one child, and a stack whose page follows the store.
 */
#include "widgets/booking/booking_tab_parts.h"

#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/clear_layout.h"

#include <QBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

namespace tovalia {

QWidget *centredNarrow(QWidget *view)
{
    constexpr int kNarrow = 420 + 2 * 24;
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    view->setMaximumWidth(kNarrow);
    // The view takes nearly all the width until it reaches its 468 px cap; in a 1000 px box the
    // two stretches then share the other 532, 266 each.
    row->addWidget(view, 100);
    row->addStretch(1);
    return box;
}

void replaceChild(QWidget *holder, QWidget *child)
{
    auto *layout = static_cast<QBoxLayout *>(holder->layout());
    clearLayout(layout);
    if (child)
        layout->addWidget(child);
}

void showStoreState(QStackedWidget *body, QWidget *errorBox, BookingStore *data)
{
    const bool loaded = data && data->loaded();
    const bool failed = data && !loaded && data->error();
    if (loaded) {
        if (body->currentIndex() != 2) {
            body->setCurrentIndex(2);
            clearLayout(errorBox->layout());
        }
    } else if (failed) {
        // Repeated calls during one failure keep the view already shown. The loading branch leaves
        // an earlier view in the box, so it is cleared before a new one is added.
        if (body->currentIndex() != 1) {
            // The button can outlive the store, so the retry holds a guarded pointer.
            QPointer<BookingStore> store = data;
            clearLayout(errorBox->layout());
            errorBox->layout()->addWidget(new BookingErrorView(bookingErrorText(data->error()), [store] {
                if (store)
                    startDetached(store->loadMeta(), "booking meta");
            }));
            body->setCurrentIndex(1);
        }
    } else {
        body->setCurrentIndex(0);
    }
}

} // namespace tovalia
