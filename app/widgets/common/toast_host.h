// The snack bars of a window: one at a time, floating at the bottom, gone after their duration,
// with a leading icon of their tone and an optional action. Every snack bar has the one look:
// the ink bar (the error container for a failure), 480 wide where the area allows, the close
// button beside an action. It never covers a bar a page keeps at its bottom (`keepClear`), and one
// raised from a page goes when that page is left. Any top-level widget gets its host on first
// use; a part of a window (a side panel) may install a host of its own for the widgets inside it.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;
class QHBoxLayout;

namespace tovalia {

class KitText;

class ToastHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 4000;
    // A duration that keeps the snack bar until its action is used or it is dismissed.
    static constexpr int kUntilDismissed = 0;
    // The bar's width where the area has room for it and the margins on either side.
    static constexpr int kBarWidth = 480;
    // The room left between the bar and a bar it keeps clear of.
    static constexpr int kClearGap = 8;

    // What the message tells: its leading icon and, for a failure, the error ground.
    enum class Tone { info, success, error };

    struct Action {
        QString label;
        std::function<void()> onPressed;
    };
    // One snack bar.
    struct Toast {
        QString message;
        Tone tone = Tone::info;
        int durationMs = kDefaultDurationMs;
        // With an action the bar also has a close button.
        std::optional<Action> action;
        // The page part that raised it: the snack bar goes when that is hidden (the user went to
        // another page), so it never stands over a page it does not speak of. None: the window's.
        QWidget *owner = nullptr;
    };

    // The nearest host up `widget`'s parent chain (within its window), else its window's host,
    // created when missing.
    static ToastHost *of(QWidget *widget);
    // The nearest host up `widget`'s parent chain within its window, or none.
    static ToastHost *find(const QWidget *widget);
    // The page `widget` is on: its nearest ancestor (or itself) that is one page of a stack
    // (pages, tabs, sections), which the stack hides when another takes its place, or that is
    // marked as a page (`markPage`). None outside any. The owner for a snack bar that speaks of
    // that page.
    static QWidget *pageOf(QWidget *widget);
    // Marks `page` as one page of its host (a page the shell swaps in and out without a stack).
    static void markPage(QWidget *page);
    // Marks `bar` (a save bar, an action bar, a page's main button at its bottom) as one that
    // snack bars never cover: while it shows where a snack bar would stand, the snack bar rises
    // above it.
    static void keepClear(QWidget *bar);
    // Gives `area` a host of its own: snack bars of the widgets inside it float over it.
    static ToastHost *install(QWidget *area);

    // Shows `message` on `from`'s host, replacing what is showing there; it goes when `from`'s page
    // is left. Nothing when `from` has no host and its window is not shown.
    static void showFor(QWidget *from, const QString &message, Tone tone = Tone::info);
    // The same with `toast`'s duration and action; its owner is `from`'s page.
    static void showFor(QWidget *from, Toast toast);

    // Shows `message` as the window's (or area's), replacing the snack bar that is showing.
    void showToast(const QString &message, int durationMs = kDefaultDurationMs,
                   std::optional<Action> action = std::nullopt);
    void showToast(const Toast &toast);
    // Removes the snack bar that is showing, if any.
    void hideToast();

    bool isShowing() const { return m_showing; }
    QString message() const;
    QString actionLabel() const;
    // Every snack bar leads with the icon of its tone.
    bool showsIcon() const { return m_showing; }
    // How long the snack bar that is showing stays; kUntilDismissed when it has no time limit.
    int durationMs() const;
    bool isError() const { return m_showing && m_tone == Tone::error; }
    Tone tone() const { return m_tone; }
    // The page the snack bar that is showing belongs to; none for the window's.
    QWidget *owner() const { return m_owner.data(); }
    bool hasCloseButton() const { return m_showing && m_closeButton; }
    // The width of the bar that is showing (without its shadow).
    int barWidth() const;
    // Runs the action (as its button does) and closes the snack bar.
    void triggerAction();

protected:
    explicit ToastHost(QWidget *area);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void watchClearBars();
    void unwatchClearBars();

    QPointer<QWidget> m_window;
    KitText *m_text = nullptr;
    QWidget *m_icon = nullptr;
    QWidget *m_actionButton = nullptr;
    QWidget *m_closeButton = nullptr;
    QHBoxLayout *m_row = nullptr;
    QTimer *m_timer = nullptr;
    std::function<void()> m_action;
    QString m_actionLabel;
    QPointer<QWidget> m_owner;
    QList<QPointer<QWidget>> m_clearBars;
    bool m_showing = false;
    Tone m_tone = Tone::info;
};

} // namespace tovalia
