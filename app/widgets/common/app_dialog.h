// The frame of every dialog of the console: a header with an icon chip, title, subtitle and an
// optional close button; the content, scrollable if asked; a footer with the actions. While it
// is open over a window, that window is dimmed by a barrier (dialog_host.h). Enter presses the default button,
// unless the focused field takes Enter for itself (see enter_keys.h). The dialog sizes itself to
// its content, again whenever the content grows or shrinks while it is open (content filled in
// after the first show, a section that appears), including content inside scroll areas.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>

class QKeyEvent;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tovalia {

class Callout;
class CompositionWatch;
class DialogHost;
class FlowLayout;
class IconChip;
class KitText;

// The parent a dialog opened from `context` takes: the window `context` is in; null for none.
QWidget *dialogParentOf(QWidget *context);

class AppDialog;

// The end of a form dialog: its failure's callout (hidden until there is one) at the foot of
// `column`, and the footer of "取消", which closes the dialog, and the main action `mainText`.
// Neither button presses on Enter of its own (the dialog's Enter rules decide).
struct FormDialogEnd {
    Callout *error = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *main = nullptr;
};
FormDialogEnd addFormDialogEnd(AppDialog *dialog, QVBoxLayout *column, const QString &mainText);

class AppDialog : public QDialog {
    Q_OBJECT
public:
    AppDialog(const QString &title, const QIcon &icon, QWidget *content, QWidget *parent = nullptr);
    ~AppDialog() override;

    void setSubtitle(const QString &subtitle);
    void setGroupKey(const QString &key);
    // The icon chip in the error colour, whatever the group key.
    void setDestructive(bool destructive);
    void setActions(const QList<QWidget *> &actions);
    void setMaxWidth(int maxWidth);
    int maxWidth() const { return m_maxWidth; }
    void setScrollable(bool scrollable);
    void setShowClose(bool showClose);

    IconChip *chip() const { return m_chip; }
    bool hasFooter() const;
    // The width the dialog takes: its preferred width within [min(maxWidth, 360), maxWidth].
    int dialogWidth() const;
    // The button Enter presses: a shown push button made the default (QPushButton::setDefault),
    // else the footer's main action, its last shown push button that is not a text button.
    // None when the footer holds only text buttons (a picker's 「取消」).
    QPushButton *defaultButton() const;
    // Scrolls the body so that `widget` (in the content) shows, once the dialog has been laid out
    // again: an error that appears below the fold.
    void scrollIntoView(QWidget *widget);

protected:
    // The tallest the dialog may be over a window (or screen) `windowHeight` high.
    virtual int maxHeightFor(int windowHeight) const;
    QWidget *closeButton() const { return m_close; }
    // Places `widget` between the header and the content.
    void insertUnderHeader(QWidget *widget);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fit();
    // Fits again once the events now pending have run; several requests make one fit.
    void scheduleFit();
    // Watches the content of every scroll area inside, whose changes do not reach the dialog's layout.
    void watchScrolledContent();
    void placeContent();

    int m_maxWidth = 480;
    bool m_scrollable = false;
    QWidget *m_content = nullptr;
    IconChip *m_chip = nullptr;
    KitText *m_title = nullptr;
    KitText *m_subtitle = nullptr;
    QWidget *m_close = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_bodyBox = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_footer = nullptr;
    FlowLayout *m_actions = nullptr;
    CompositionWatch *m_composition = nullptr;
    DialogHost *m_host;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_moved = false;      // moved by the user: a later fit keeps it where it is
    bool m_fitPending = false;
    bool m_fitting = false;
};

} // namespace tovalia
