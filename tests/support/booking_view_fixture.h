// What the booking views' tests stand on: the booking fixture, a window to show the views in, and
// finding what the user sees in it (the dialog that has opened, a button by its label, the shown
// texts, the snack). Header-only: it needs the widgets library, which the rest of the test
// support does without.
#pragma once

#include "booking_fixture.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/toast_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace tovalia::test {

// The shown, unanswered dialog of type Dialog, a window of its own or inside one; none while there
// is none (it does not wait).
template <typename Dialog>
Dialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible() && !d->isAnswered())
            return d;
        for (auto *d : w->findChildren<Dialog *>())
            if (d->isVisible() && !d->isAnswered())
                return d;
    }
    return nullptr;
}

inline BookingChoiceDialog *openChoiceDialog() { return openDialog<BookingChoiceDialog>(); }

// The texts of the labels under `root` that show within its window.
inline QStringList shownTextsOf(const QWidget *root)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root->window()))
            out << l->text();
    return out;
}

// The button under `root` on screen whose text or accessible name is `text`.
inline QAbstractButton *buttonLabelled(QWidget *root, const QString &text)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && (b->text() == text || b->accessibleName() == text))
            return b;
    return nullptr;
}

// The same for a button that shows within its window, whether or not the window is on screen.
inline QAbstractButton *buttonLabelledInWindow(QWidget *root, const QString &text)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(root->window()) && (b->text() == text || b->accessibleName() == text))
            return b;
    return nullptr;
}

// The message of the snack showing over `w`'s window, empty while none shows.
inline QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w);
    return host && host->isShowing() ? host->message() : QString();
}

struct BookingViewFixture : BookingFixture {
    std::unique_ptr<QWidget> window;

    // A shown window of `width` × `height` for the views under test.
    QWidget *openWindow(int width, int height)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        window->show();
        return window.get();
    }

    // Lays `view`, a child of the window, over the whole of it.
    template <typename View>
    View *fillWindow(View *view)
    {
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        return view;
    }

    // The same, and shows it with the window active; false when the window never got on screen.
    bool showFilling(QWidget *view)
    {
        fillWindow(view);
        view->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // A page stack over the whole of a shown window of `width` × `height`, as the bookings page
    // stands in the console's window; the caller sets its base.
    ShellPageStack *openPageStack(int width = 1100, int height = 800)
    {
        return fillWindow(new ShellPageStack(openWindow(width, height)));
    }

    // The page of type Page on top of `stack`, waited for.
    template <typename Page>
    static Page *pageOnTop(ShellPageStack *stack)
    {
        Page *page = nullptr;
        [&] { QTRY_VERIFY((page = qobject_cast<Page *>(stack->top()))); }();
        return page;
    }

    // The snack showing over the window, waited for.
    ToastHost *snack()
    {
        ToastHost *toasts = nullptr;
        [&] { QTRY_VERIFY((toasts = ToastHost::find(window.get())) && toasts->isShowing()); }();
        return toasts;
    }

    // Ends it all, the views first and the account server last.
    void endViewFixture()
    {
        window.reset();
        endBookingFixture();
    }
};

} // namespace tovalia::test
