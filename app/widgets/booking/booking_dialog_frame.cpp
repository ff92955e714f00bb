#include "widgets/booking/booking_dialog_frame.h"

#include "theme/theme_manager.h"
#include "widgets/common/scroll_end_fade.h"

#include <QCloseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Under the dialog's own 4 px: the body's first row stands 16 px below the line.
constexpr int kBodyTop = 12;

class FrameDivider final : public QWidget {
public:
    explicit FrameDivider(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

// The body's scrolling area: it asks for the whole height of its content, so that the dialog is
// as tall as the content up to its limit, and scrolls within whatever it gets.
class BodyScroll final : public QScrollArea {
public:
    BodyScroll()
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize(0, 0);
        return {inner.width(), inner.height()};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (!widget())
            return 0;
        return widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
    }
};

QWidget *bodyColumn(const QList<QWidget *> &views)
{
    auto *scroll = new BodyScroll;
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    // The first row keeps clear of the line under the header.
    v->setContentsMargins(0, kBodyTop, 0, 0);
    v->setSpacing(0);
    for (QWidget *view : views)
        if (view)
            v->addWidget(view);
    scroll->setWidget(column);
    // After setWidget, which turns the fill on: the body shows the dialog's own surface.
    column->setAutoFillBackground(false);
    new ScrollEndFade(scroll, [] { return currentTokens().popover; });
    return scroll;
}

} // namespace

BookingDialogFrame::BookingDialogFrame(const QString &title, const QString &subtitle, const QList<QWidget *> &body,
                                       const QList<QWidget *> &actions, int maxWidth, const QIcon &icon,
                                       QWidget *parent)
    : AppDialog(title, icon, bodyColumn(body), parent), m_requestedMaxWidth(maxWidth)
{
    setSubtitle(subtitle);
    setGroupKey(u"bookings"_s);
    setShowClose(true);
    setMaxWidth(maxWidth);
    auto *line = new QWidget(this);
    auto *lineLayout = new QVBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(0);
    m_progress = new QProgressBar(line);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->hide();
    m_divider = new FrameDivider(line);
    lineLayout->addWidget(m_progress);
    lineLayout->addWidget(m_divider);
    line->setFixedHeight(2);
    insertUnderHeader(line);
    setActions(actions);
}

int BookingDialogFrame::heightLimit(int windowHeight) { return std::clamp(windowHeight - 40, 320, 860); }

int BookingDialogFrame::maxHeightFor(int windowHeight) const { return heightLimit(windowHeight); }

void BookingDialogFrame::setBusy(bool busy)
{
    m_busy = busy;
    closeButton()->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_divider->setVisible(!busy);
}

void BookingDialogFrame::reject()
{
    if (m_busy)
        return;
    AppDialog::reject();
}

void BookingDialogFrame::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    AppDialog::closeEvent(event);
}

void BookingDialogFrame::showEvent(QShowEvent *event)
{
    // 24 from the window's left and right edges.
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        setMaxWidth(std::max(1, std::min(m_requestedMaxWidth, owner->width() - 2 * 24)));
    AppDialog::showEvent(event);
}

} // namespace tovalia

#include "moc_booking_dialog_frame.cpp"
