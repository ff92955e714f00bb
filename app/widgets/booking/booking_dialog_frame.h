// The frame of the larger booking dialogs (create, reschedule, customer picker, booking fields,
// form field, open slots): header with the booking icon chip, title, subtitle and close button,
// a busy line under it, the body views in a scrolling column and the action views in the footer.
// While busy nothing closes it except its own code: the close button is disabled, and Esc and
// the window's close request are ignored, so a request on the way is never reported as "nothing
// happened".
#pragma once

#include "widgets/common/app_dialog.h"

#include <QList>

class QProgressBar;

namespace tovalia {

class BookingDialogFrame : public AppDialog {
    Q_OBJECT
public:
    BookingDialogFrame(const QString &title, const QString &subtitle, const QList<QWidget *> &body,
                       const QList<QWidget *> &actions, int maxWidth, const QIcon &icon, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The height limit over a window `windowHeight` high: that less 40, within 320..860.
    static int heightLimit(int windowHeight);

    void reject() override;

protected:
    int maxHeightFor(int windowHeight) const override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_requestedMaxWidth;
    bool m_busy = false;
    QProgressBar *m_progress = nullptr;
    QWidget *m_divider = nullptr;
};

} // namespace tovalia
