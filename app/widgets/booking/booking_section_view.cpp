/*
 * Lays out a section page with gutters that follow its width, and passes the shown state on to
 * section widgets. The constructor sets the gutters for the first width and resizeEvent sets them
 * again for later ones.
 */
#include "widgets/booking/booking_section_view.h"

#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_settings_frame.h"

#include <QMetaObject>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tovalia {

BookingSectionPlaceholder::BookingSectionPlaceholder(const QString &title, BookingStore *data, QWidget *content,
                                                     QWidget *parent)
    : QWidget(parent), m_title(title), m_content(content)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(16);
    auto *header = new BookingPageHeader(title, {}, {}, BookingStoreScope(data), this);
    header->setShowShellNav(true);
    m_layout->addWidget(header);
    // Either the content or an empty stretch takes the spare height, which keeps the header at the
    // top.
    if (content)
        m_layout->addWidget(content, 1);
    else
        m_layout->addStretch(1);
    const int gutter = bookingGutter(width());
    m_layout->setContentsMargins(gutter, 16, gutter, 24);
}

void BookingSectionPlaceholder::resizeEvent(QResizeEvent *event)
{
    const int gutter = bookingGutter(event->size().width());
    m_layout->setContentsMargins(gutter, 16, gutter, 24);
    QWidget::resizeEvent(event);
}

void tellBookingSectionShown(QWidget *section, bool shown)
{
    if (!section)
        return;
    // BookingSectionView is no QObject, so qobject_cast cannot find it; dynamic_cast crosses from
    // the widget to its other base.
    if (auto *view = dynamic_cast<BookingSectionView *>(section)) {
        view->setShown(shown);
        return;
    }
    const QMetaObject *meta = section->metaObject();
    // invokeMethod would print a warning for a missing method, so it is looked up first. The
    // direct connection makes the call finish before this function returns.
    if (meta->indexOfMethod("setShown(bool)") >= 0)
        QMetaObject::invokeMethod(section, "setShown", Qt::DirectConnection, Q_ARG(bool, shown));
}

} // namespace tovalia

#include "moc_booking_section_view.cpp"
