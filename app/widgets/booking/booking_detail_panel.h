// The booking detail panel: the booking in full, its status actions and its edits. A side sheet over
// the window on the desktop, a pushed page in the phone layout.
//
// The panel shows the booking its opener handed over and changes it only through the opener's
// store, whose change pulse lets the views behind the panel reload. One change runs at a time
// (the busy flag); a change that finishes after the panel closed touches nothing of the panel.
#pragma once

#include "models/booking/booking_models.h"
#include "widgets/booking/booking_detail_actions.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace tovalia {

class BookingStore;
class Clock;
class ToastHost;

class BookingDetailSheet : public QWidget {
    Q_OBJECT
public:
    BookingDetailSheet(BookingStore *data, Booking booking, bool fullPage, QWidget *parent = nullptr);
    ~BookingDetailSheet() override;

    const Booking &booking() const { return m_booking; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool isFullPage() const { return m_fullPage; }
    bool isClosed() const { return m_closed; }
    ToastHost *toastHost() const { return m_toasts; }
    // The footer's button of `action`, or null when the footer does not offer it.
    QPushButton *actionButton(BookingAction action) const { return m_actionButtons.value(int(action)); }
    // The text the footer shows when it offers no button (empty otherwise).
    QString footerText() const { return m_footerText; }

    // ---- What the buttons do -------------------------------------------------------------------
    QCoro::Task<void> runAction(BookingAction action);
    QCoro::Task<void> editNote();
    QCoro::Task<void> editAmount();
    QCoro::Task<void> editAnswers();
    // "查看顧客": closes the panel, asks the customers page for the booking's customer and goes there.
    void openCustomer();
    // Puts `text` on the clipboard and shows "已複製" and the label.
    void copy(const QString &text, const QString &label);
    // Closes the panel (close button, dimmed area, back action, "查看顧客"); the first call counts.
    void requestClose();

Q_SIGNALS:
    // Once, when the panel closes.
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    using StoreCall = std::function<QCoro::Task<std::optional<Booking>>()>;
    // Every change but reschedule and answers: busy, error text, 409 recovery, message.
    QCoro::Task<void> run(StoreCall call, Booking local, QString message);
    QCoro::Task<void> changeStatus(QString status, std::optional<QString> reason, std::optional<qint64> amount,
                                   QString message);
    QCoro::Task<void> reschedule();
    QCoro::Task<std::optional<Booking>> reread(QDateTime day);
    bool gone() const { return m_closed; }
    const Clock &clock() const;

    void setBooking(const Booking &booking);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildFooter();
    QWidget *timeCard();
    QWidget *contentGroup();
    QWidget *itemsGroup();
    QWidget *customerGroup();
    QWidget *answersGroup();
    QWidget *noteGroup();
    QWidget *recordGroup();
    // A button that starts a change: disabled while busy.
    void trackChange(QAbstractButton *button);

    QPointer<BookingStore> m_data;
    Booking m_booking;
    bool m_fullPage;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_closed = false;
    ToastHost *m_toasts = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_divider = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_footer = nullptr;
    QList<QPointer<QAbstractButton>> m_changeButtons;
    QHash<int, QPushButton *> m_actionButtons;
    QString m_footerText;
};

// The side sheet's width over a window `windowWidth` wide: the window less 48, within 320..460.
int bookingSheetWidth(int windowWidth);

// The desktop frame of the panel: the dimmed window (a click closes the panel) and the panel
// sliding in from the right edge, full height; it follows the window's size.
class BookingSideSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 240;
    static constexpr qreal kScrimOpacity = 0.28;

    BookingSideSheet(BookingDetailSheet *sheet, QWidget *window);
    ~BookingSideSheet() override;

    BookingDetailSheet *sheet() const { return m_sheet; }
    QWidget *scrim() const { return m_scrim; }
    QVariantAnimation *slide() const { return m_slide; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void slideOut();

    QPointer<BookingDetailSheet> m_sheet;
    QWidget *m_scrim = nullptr;
    QVariantAnimation *m_slide = nullptr;
    qreal m_shown = 0; // 0 outside the window, 1 in place
};

// Opens the panel for `booking`; completes when the panel closes.
QCoro::Task<void> showBookingDetail(QWidget *context, BookingStore *data, Booking booking);

// Opens the panel without waiting: the side sheet over `context`'s window, or a pushed page in
// the phone layout. Returns the panel.
BookingDetailSheet *openBookingDetail(QWidget *context, BookingStore *data, const Booking &booking);
// Completes when the panel has closed (at once when it is gone or closed).
QCoro::Task<void> closingOf(BookingDetailSheet *sheet);

} // namespace tovalia
