// The snack bars of a window: one at a time, floating at the bottom, gone after their duration,
// with an optional leading icon and action. Any top-level widget gets its host on first use; a
// part of a window (a side panel) may install a host of its own for the widgets inside it.
#pragma once

#include <QColor>
#include <QIcon>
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

    struct Action {
        QString label;
        std::function<void()> onPressed;
    };
    // An icon in front of the message, painted in one colour.
    struct Icon {
        QIcon icon;
        QColor color;
    };

    // One snack bar.
    struct Toast {
        QString message;
        int durationMs = kDefaultDurationMs;
        std::optional<Action> action;
        bool showClose = false;
        std::optional<Icon> icon;
        // The error look: the theme's error-container ground with its foreground for the text.
        bool error = false;
        // With a width: the bar is that wide when its area is at least `widthFrom` wide, else as
        // wide as the area allows. Without: at most 640 wide.
        int width = 0;
        int widthFrom = 0;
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
    // (pages, tabs, sections), which the stack hides when another takes its place. None outside
    // any stack. The owner for a snack bar that speaks of that page.
    static QWidget *pageOf(QWidget *widget);
    // Gives `area` a host of its own: snack bars of the widgets inside it float over it.
    static ToastHost *install(QWidget *area);

    // Shows `message` on `from`'s host, replacing what is showing there; it goes when `from`'s page
    // is left. Nothing without a host.
    static void showFor(QWidget *from, const QString &message);

    // Shows `message`, replacing the snack bar that is showing.
    void showToast(const QString &message, int durationMs = kDefaultDurationMs,
                   std::optional<Action> action = std::nullopt, bool showClose = false,
                   std::optional<Icon> icon = std::nullopt);
    void showToast(const Toast &toast);
    // Removes the snack bar that is showing, if any.
    void hideToast();

    bool isShowing() const { return m_showing; }
    QString message() const;
    QString actionLabel() const;
    bool showsIcon() const { return m_showing && m_iconShown; }
    // How long the snack bar that is showing stays; kUntilDismissed when it has no time limit.
    int durationMs() const;
    bool isError() const { return m_showing && m_error; }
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

    QPointer<QWidget> m_window;
    KitText *m_text = nullptr;
    QWidget *m_icon = nullptr;
    bool m_iconShown = false;
    QWidget *m_actionButton = nullptr;
    QWidget *m_closeButton = nullptr;
    QHBoxLayout *m_row = nullptr;
    QTimer *m_timer = nullptr;
    std::function<void()> m_action;
    QString m_actionLabel;
    QPointer<QWidget> m_owner;
    bool m_showing = false;
    bool m_error = false;
    int m_width = 0;
    int m_widthFrom = 0;
};

} // namespace tovalia
