#include "widgets/common/app_dialog.h"

#include "widgets/common/shop_overlay.h"

#include "theme/app_style.h"
#include "theme/fixed_colors.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/dialog_host.h"
#include "widgets/common/enter_keys.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/scroll_end_fade.h"
#include "widgets/common/spinner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

namespace {

class DialogFooter final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Stay inside the dialog's rounded corners.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(window()->rect()).adjusted(1, 1, -1, -1), 15, 15);
        p.setClipPath(shape.translated(-QPointF(mapTo(window(), QPoint(0, 0)))));
        p.fillRect(rect(), theme.footerFill(true));
        p.fillRect(QRect(0, 0, width(), 1), theme.tokens.border);
    }
};

// The scrolling body asks for its content's whole height, so that the dialog is as tall as its
// content up to its limit and scrolls only beyond it.
class BodyScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const QSize inner = widget()->sizeHint();
        return {inner.width(), widget()->hasHeightForWidth() ? widget()->heightForWidth(inner.width()) : inner.height()};
    }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        // Measured as if the scroll bar were showing, so that the content fits beside it too.
        const int inner = std::max(1, width - verticalScrollBar()->sizeHint().width());
        return hasHeightForWidth() ? widget()->heightForWidth(inner) : QScrollArea::heightForWidth(width);
    }
};

} // namespace

QWidget *dialogParentOf(QWidget *context) { return context ? context->window() : nullptr; }

AppDialog::AppDialog(const QString &title, const QIcon &icon, QWidget *content, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_content(content), m_host(new DialogHost(this))
{
    setModal(true);
    setWindowTitle(title);
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(24, 20, 12, 12);
    header->setSpacing(14);
    m_chip = new IconChip(icon, 38, m_header);
    header->addWidget(m_chip, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    m_title = new KitText(title, textStyle(TextRole::titleLarge), m_header);
    m_subtitle = new KitText(QString(), textStyle(TextRole::bodySmall), m_header);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subtitle->hide();
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto *close = iconButton(lineIcon(Icon::close), tr("關閉"), 20, m_header);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    close->hide();
    m_close = close;
    header->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(m_header);

    m_bodyBox = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_bodyBox);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodyBox, 1);
    placeContent();

    m_footer = new DialogFooter(this);
    auto *fl = new QVBoxLayout(m_footer);
    fl->setContentsMargins(20, 13, 20, 14);
    auto *actionsBox = new QWidget(m_footer);
    m_actions = new FlowLayout(actionsBox, 8, 8);
    m_actions->setRowAlignment(Qt::AlignRight);
    fl->addWidget(actionsBox);
    m_footer->hide();
    column->addWidget(m_footer);
    m_composition = new CompositionWatch(this);
    // A dialog of a shop closes when the console leaves the shop.
    closeWithShop(this, [this] {
        if (isVisible())
            reject();
    });
}

AppDialog::~AppDialog() = default;

void AppDialog::placeContent()
{
    if (!m_content)
        return;
    auto *padded = new QWidget;
    auto *pl = new QVBoxLayout(padded);
    pl->setContentsMargins(24, 4, 24, 20);
    pl->addWidget(m_content);
    if (m_scrollable) {
        m_scroll = new BodyScroll(m_bodyBox);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setWidget(padded);
        // After setWidget, which turns the fill on: the body shows the dialog's own surface.
        padded->setAutoFillBackground(false);
        new ScrollEndFade(m_scroll, [] { return currentTokens().popover; });
        m_bodyLayout->addWidget(m_scroll);
    } else {
        padded->setParent(m_bodyBox);
        m_bodyLayout->addWidget(padded);
    }
}

void AppDialog::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void AppDialog::setGroupKey(const QString &key) { m_chip->setGroupKey(key); }

void AppDialog::setDestructive(bool destructive)
{
    if (destructive)
        m_chip->setColorFn([] { return currentScheme().error; });
    else
        m_chip->setColorFn({});
}

void AppDialog::setActions(const QList<QWidget *> &actions)
{
    clearLayout(m_actions);
    for (QWidget *a : actions)
        m_actions->addWidget(a);
    m_footer->setVisible(!actions.isEmpty());
}

void AppDialog::setMaxWidth(int maxWidth)
{
    m_maxWidth = std::max(1, maxWidth);
    if (isVisible())
        fit();
}

void AppDialog::setScrollable(bool scrollable)
{
    if (scrollable == m_scrollable)
        return;
    m_scrollable = scrollable;
    // Move the content into (or out of) a scroll view.
    if (m_content)
        m_content->setParent(nullptr);
    clearLayout(m_bodyLayout);
    m_scroll = nullptr;
    placeContent();
}

void AppDialog::setShowClose(bool showClose) { m_close->setVisible(showClose); }

bool AppDialog::hasFooter() const { return !m_footer->isHidden(); }

int AppDialog::dialogWidth() const
{
    const int lower = std::min(m_maxWidth, 360);
    const int preferred = layout() ? layout()->sizeHint().width() : lower;
    return std::clamp(preferred, lower, m_maxWidth);
}

QPushButton *AppDialog::defaultButton() const
{
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->isDefault() && b->isVisibleTo(this))
            return b;
    }
    QPushButton *main = nullptr;
    for (int i = 0; i < m_actions->count(); ++i) {
        auto *b = qobject_cast<QPushButton *>(m_actions->itemAt(i)->widget());
        if (b && b->isVisibleTo(this) && b->property(kButtonKindProperty).toByteArray() != "text")
            main = b;
    }
    return main;
}

void AppDialog::scrollIntoView(QWidget *widget)
{
    QPointer<QWidget> target(widget);
    // After the pending layout and fit: the widget may only just have been shown.
    QMetaObject::invokeMethod(this, [this, target] {
        if (m_scroll && target && m_scroll->widget() && m_scroll->widget()->isAncestorOf(target))
            m_scroll->ensureWidgetVisible(target, 0, 8);
    }, Qt::QueuedConnection);
}

void AppDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (!enter || !plain) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Reaching here, the focused widget let Enter pass. It still keeps it when it takes Enter for
    // itself, when an input method composes in it and when a list of its own is open; a held key
    // presses nothing more than once.
    event->accept();
    // Judged by the widget Enter was pressed in, even when its handling has moved the focus on.
    QWidget *pressedIn = m_composition->takeEnterTarget();
    if (event->isAutoRepeat() || QApplication::activePopupWidget())
        return;
    QWidget *focus = pressedIn && isAncestorOf(pressedIn) ? pressedIn : focusWidget();
    if (focus && (m_composition->isComposing(focus) || ownsEnter(focus)))
        return;
    // A focused button is what Enter presses; otherwise the default one. A busy or disabled
    // button is not pressed, and nothing else is pressed in its place.
    auto *focusButton = qobject_cast<QAbstractButton *>(focus);
    if (focusButton && !focusButton->isCheckable()) {
        if (focusButton->isEnabled() && !isButtonBusy(focusButton))
            focusButton->click();
        return;
    }
    QPushButton *button = defaultButton();
    if (button && button->isEnabled() && !isButtonBusy(button))
        button->click();
}

void AppDialog::watchScrolledContent()
{
    for (QScrollArea *area : findChildren<QScrollArea *>()) {
        if (QWidget *content = area->widget(); content && !content->property("tovaliaFitWatch").toBool()) {
            content->setProperty("tovaliaFitWatch", true);
            content->installEventFilter(this);
        }
    }
}

bool AppDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A scroll area's content re-laid out: its hint may have changed without the scroll area,
    // and so the dialog, being told.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        scheduleFit();
    return QDialog::eventFilter(watched, event);
}

bool AppDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible())
        scheduleFit();
    return handled;
}

void AppDialog::scheduleFit()
{
    if (m_fitPending || m_fitting)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_fitPending = false;
        if (isVisible())
            fit();
    }, Qt::QueuedConnection);
}

void AppDialog::fit()
{
    const QScopedValueRollback fitting(m_fitting, true);
    watchScrolledContent();
    // A scroll area's hint follows its content, which may have changed since it was asked; the
    // layouts that hold it keep the old hint until told.
    for (QScrollArea *area : findChildren<QScrollArea *>())
        area->updateGeometry();
    layout()->activate();
    // Width and height stay within the window the dialog belongs to (or the screen) less its
    // inset: content that grows while the dialog is open (a list of slots) wraps or scrolls
    // instead of pushing the dialog past the window's edge.
    QSize room(10000 + 2 * 24, 10000 + 2 * 24);
    // A dialog opened over another dialog takes its room from the window under both, not from
    // the smaller dialog it was opened from.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    while (owner && qobject_cast<QDialog *>(owner) && owner->parentWidget())
        owner = owner->parentWidget()->window();
    if (owner)
        room = owner->size();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        room = screen->availableGeometry().size();
    const int w = std::min(dialogWidth(), std::max(room.width() - 2 * 24, std::min(m_maxWidth, 320)));
    const QSize before = size();
    setFixedWidth(w);
    // Height shrinks to the content.
    const int windowHeight = room.height();
    const int wanted = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : layout()->sizeHint().height();
    const int tallest = maxHeightFor(windowHeight);
    // Content that fits whole shows no scroll bar (it was measured beside one, so it fits without).
    if (m_scroll)
        m_scroll->setVerticalScrollBarPolicy(wanted <= tallest ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const int height = std::max(120, std::min(wanted, tallest));
    if (height == before.height() && w == before.width() && isVisible())
        return;
    setFixedHeight(height);
    if (owner && !m_moved) {
        const QRect g = owner->geometry();
        move(g.center() - QPoint(width() / 2, this->height() / 2));
    }
}

int AppDialog::maxHeightFor(int windowHeight) const { return std::max(windowHeight - 2 * 24, 200); }

void AppDialog::insertUnderHeader(QWidget *widget)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->indexOf(m_header) + 1, widget);
}

void AppDialog::showEvent(QShowEvent *event)
{
    fit();
    m_composition->watch(focusWidget());
    QDialog::showEvent(event);
}

void AppDialog::hideEvent(QHideEvent *event) { QDialog::hideEvent(event); }

// The host paints the card.
void AppDialog::paintEvent(QPaintEvent *event) { QDialog::paintEvent(event); }

void AppDialog::mousePressEvent(QMouseEvent *event)
{
    // The frameless dialog moves by its header.
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->position().toPoint())) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void AppDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        m_moved = true;
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void AppDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

FormDialogEnd addFormDialogEnd(AppDialog *dialog, QVBoxLayout *column, const QString &mainText)
{
    FormDialogEnd end;
    QWidget *content = column->parentWidget();
    end.error = new Callout(QString(), StatusTone::danger, content);
    end.error->setIcon(lineIcon(Icon::error));
    end.error->hide();
    column->addWidget(end.error);

    end.cancel = textButton(QObject::tr("取消"), dialog);
    end.main = filledButton(mainText, dialog);
    for (QPushButton *b : {end.cancel, end.main}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    QObject::connect(end.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->setActions({end.cancel, end.main});
    return end;
}

} // namespace tovalia

#include "moc_app_dialog.cpp"
