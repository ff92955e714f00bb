/*
 * Shows one open conversation: a header with status and actions, the message list, and the
 * composer. The ConvController's changed signal leads to onControllerChanged(), which rebuilds the
 * header and passes the messages through buildThreadEntries() into the model; a bottom-up proxy
 * feeds them to ThreadListView and ThreadDelegate. Clicks come back as rows of the entries model.
 * Header changes go through runPatch(), where m_busy lets one run at a time. The scroll position
 * is kept as m_offset, the distance from the newest end. aboutToEnd() must run while the drafts
 * map still exists.
 */
#include "pages/inbox/inbox_thread_pane.h"

#include "widgets/common/spinner.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "pages/inbox/inbox_composer.h"
#include "models/inbox/inbox_conv_controller.h"
#include "pages/inbox/inbox_thread_entries.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/inbox/inbox_close_dialog.h"
#include "widgets/inbox/inbox_reply_window.h"
#include "widgets/inbox/inbox_message_bubbles.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QDateTime deviceNow(const ServerClock *clock)
{
    const Clock *c = clock && clock->deviceClock() ? clock->deviceClock() : SystemClock::instance();
    return c->now();
}

// The entry behind an index of the view (which shows the entries oldest first, from the top).
const ThreadEntry *entryOf(const QModelIndex &index)
{
    // The delegate is handed proxy indexes, while the entries are stored in source order, so the
    // row has to be mapped first. The pointer returned refers into the model's own rows and holds
    // until the next setEntries().
    QModelIndex source = index;
    const QAbstractItemModel *model = index.model();
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model)) {
        source = proxy->mapToSource(index);
        model = proxy->sourceModel();
    }
    const auto *entries = qobject_cast<const ThreadEntriesModel *>(model);
    return entries && source.isValid() ? &entries->entry(source.row()) : nullptr;
}

// Shows the entries model upside down: its row 0, the newest entry, at the bottom.
class BottomUpProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        // In ascending order the greater source row counts as the smaller: source rows 0, 1, 2
        // (newest, older, marker) come out as 2, 1, 0, with the marker on top and the newest entry
        // last.
        return left.row() > right.row();
    }
};

// The status dot of the header.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(8, 8); }
    // Asked at each paint, so a change of theme needs a repaint and no new function. Without one
    // the dot takes the muted text colour.
    std::function<QColor(const AppTheme &)> color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color ? color(currentTheme()) : currentScheme().onSurfaceVariant);
        p.drawEllipse(QRectF(rect()));
    }
};

// An icon that paints in a colour of the theme of the moment.
class ThemedIcon : public QWidget {
public:
    ThemedIcon(int size, QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(size, size); }
    // Set by rebuildHeader(); until then the widget draws nothing.
    std::function<void(QPainter &, const QRectF &)> paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!paint)
            return;
        QPainter p(this);
        paint(p, QRectF(rect()));
    }
};

// Six placeholder bubbles: incoming, outgoing, incoming, incoming, outgoing, outgoing.
class ThreadSkeleton : public ShimmerWidget {
public:
    using ShimmerWidget::ShimmerWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        static const bool outgoing[] = {false, true, false, false, true, true};
        static const qreal widths[] = {0.46, 0.38, 0.58, 0.32, 0.52, 0.28};
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        qreal y = 16;
        const qreal w = width() - 32;
        for (int i = 0; i < 6; ++i) {
            // In a pane 432 wide, w is 400. The first bubble is 0.46 of that, 184, and starts at
            // 48, after an avatar of 26 and a gap of 6. The second is 152 wide and starts at 264,
            // so that it ends at the right margin, 416. In a narrow pane the floor of 80 takes
            // over: at w = 200 the last would be 56.
            const qreal bw = std::max<qreal>(80, w * widths[i]);
            if (outgoing[i]) {
                paintSkeletonBox(p, QRectF(16 + w - bw, y, bw, 40), 18, shimmer());
            } else {
                paintSkeletonBox(p, QRectF(16, y, 26, 26), 13, shimmer());
                paintSkeletonBox(p, QRectF(16 + 32, y, bw, 40), 18, shimmer());
            }
            // A step is the 40 of a bubble and a gap of 12.
            y += 52;
        }
    }
};

// Paints the list's entries.
class ThreadDelegate : public QStyledItemDelegate {
public:
    ThreadDelegate(ThreadPane *pane, ContactAvatar *avatar, QObject *parent)
        : QStyledItemDelegate(parent), m_pane(pane), m_avatar(avatar)
    {
        // The avatar's picture is drawn again once its photo has come (or failed), and on every
        // step of a change of theme, whose colours it shows.
        if (avatar)
            connect(avatar, &ContactAvatar::pictureSettled, this, [this] { m_avatarPicture = {}; });
        if (ThemeManager *theme = ThemeManager::instance())
            connect(theme, &ThemeManager::changed, this, [this] { m_avatarPicture = {}; });
    }

    // Gathers what a bubble's layout depends on besides its message. Measuring, painting and hit
    // testing all go through here, so a click lands on what was drawn; an option set for one of
    // them alone would put them out of step.
    MessageBubble::Options optionsOf(const ThreadEntry &e) const
    {
        const Message &m = e.message;
        MessageBubble::Options o;
        o.startsGroup = e.startsGroup;
        o.maxWidth = m_pane->bubbleMaxWidth();
        o.avatarColumn = m.direction == QLatin1String("in");
        // The column is asked for on incoming messages, the picture on those that also start a
        // group: a follow-up message gets the column without the picture.
        o.showAvatar = o.avatarColumn && e.startsGroup;
        o.canRetry = m_pane->canRetry(m);
        o.canDiscard = m.localState == LocalSendState::failed;
        return o;
    }

    MessageBubble bubbleOf(const ThreadEntry &e) const { return MessageBubble(e.message, optionsOf(e)); }

    // The height of a message entry at `width`, laid out once: the list asks for every entry's
    // height whenever the thread changes. A height is kept with what it was laid out from and is
    // used again only for the same message, options and width.
    int messageHeight(const ThreadEntry &e, int width) const
    {
        const MessageBubble::Options o = optionsOf(e);
        const auto known = m_heights.constFind(e.message.id);
        if (known != m_heights.constEnd() && known->width == width && known->options == o && known->entry == e)
            return known->height;
        // Rounded up so that a fraction of a pixel is not cut off: 57.2 becomes 58.
        const int height = int(std::ceil(MessageBubble(e.message, o).layout(width).height));
        // The cache is emptied in one go once it holds more than 50000 heights, which bounds its
        // memory; heights still needed are laid out again when they are next asked for.
        if (m_heights.size() > kHeightsKept)
            m_heights.clear();
        m_heights.insert(e.message.id, {e, o, width, height});
        return height;
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const ThreadEntry *entry = entryOf(index);
        if (!entry)
            return {};
        const ThreadEntry &e = *entry;
        const int w = width();
        switch (e.kind) {
        case ThreadEntry::Kind::day:
            return {w, int(DateSeparator::kHeight)};
        case ThreadEntry::Kind::top:
            return {w, 48};
        case ThreadEntry::Kind::message:
            break;
        }
        return {w, messageHeight(e, w)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThreadEntry *entry = entryOf(index);
        if (!entry)
            return;
        const ThreadEntry &e = *entry;
        const AppTheme &theme = currentTheme();
        // Entries paint from their own origin, so the painter is moved to the row's corner and
        // restored afterwards; the view goes on to use the same painter for other rows.
        painter->save();
        painter->translate(option.rect.topLeft());
        const qreal w = option.rect.width();
        switch (e.kind) {
        case ThreadEntry::Kind::day:
            DateSeparator(e.date).paint(*painter, w, deviceNow(m_clock), theme);
            break;
        case ThreadEntry::Kind::top:
            painter->setRenderHint(QPainter::Antialiasing);
            if (e.topBusy) {
                painter->setPen(QPen(theme.scheme.primary, 2, Qt::SolidLine, Qt::RoundCap));
                // The ring is 18 high and starts at 15, which centres it in the marker's height of
                // 48 given by sizeHint(). Qt counts arcs in sixteenths of a degree, so this one
                // starts at twelve o'clock and covers three quarters of a circle.
                painter->drawArc(QRectF(w / 2 - 9, 15, 18, 18), 90 * 16, 270 * 16);
            } else {
                painter->setFont(appFont(TextRole::bodySmall));
                painter->setPen(theme.scheme.onSurfaceVariant);
                painter->drawText(QRectF(0, 0, w, 48), Qt::AlignCenter, ThreadPane::tr("對話從這裡開始"));
            }
            break;
        case ThreadEntry::Kind::message:
            bubbleOf(e).paint(*painter, w, theme, [this](QPainter &p, const QRectF &r) { paintAvatar(p, r); });
            break;
        }
        painter->restore();
    }

    // The width at which rows are measured. hitAt() lays bubbles out at the viewport's width too,
    // so the two agree; 400 stands in while no view is set.
    int width() const { return m_view ? m_view->viewport()->width() : 400; }

    // The avatar as its widget paints it, kept as a picture for the size and pixel ratio it was
    // drawn at: rendering the widget for every avatar of every frame was most of a scroll's cost.
    void paintAvatar(QPainter &p, const QRectF &r) const
    {
        if (!m_avatar)
            return;
        const QSize size = r.size().toSize();
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
        if (m_avatarPicture.isNull() || m_avatarPicture.deviceIndependentSize().toSize() != size
            || m_avatarPicture.devicePixelRatio() != dpr) {
            m_avatar->resize(size);
            // The picture is made in device pixels: at a ratio of 2, an avatar of 20 by 20 gets 40
            // by 40 pixels and stays sharp.
            QPixmap picture(size * dpr);
            picture.setDevicePixelRatio(dpr);
            picture.fill(Qt::transparent);
            // The flags leave out the window background, so the pixels around the avatar keep the
            // transparent fill and the canvas shows through.
            m_avatar->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            m_avatarPicture = picture;
        }
        p.drawPixmap(r.topLeft().toPoint(), m_avatarPicture);
    }

    ThreadPane *m_pane;
    ContactAvatar *m_avatar;
    QPointer<ServerClock> m_clock;
    QPointer<QListView> m_view;

private:
    static constexpr qsizetype kHeightsKept = 50000;
    struct KnownHeight {
        ThreadEntry entry;
        MessageBubble::Options options;
        int width = 0;
        int height = 0;
    };
    mutable QHash<qint64, KnownHeight> m_heights; // by message id (local messages have their own)
    mutable QPixmap m_avatarPicture;
};

} // namespace

// ---- ThreadListView ----

ThreadListView::ThreadListView(QWidget *parent) : QListView(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The view paints its own ground, the pane's canvas: a scroll then moves what is drawn and
    // paints only the strip it uncovers, instead of the pane and every row again.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("訊息"));

    // One text field serves the whole list. It is laid over the bubble under the mouse, since text
    // painted by a delegate cannot be selected. As a child of the viewport it shares the
    // coordinates that visualRect() returns.
    m_overlay = new QTextEdit(viewport());
    m_overlay->setReadOnly(true);
    m_overlay->setAcceptRichText(false);
    m_overlay->setFrameShape(QFrame::NoFrame);
    m_overlay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_overlay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_overlay->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_overlay->setAutoFillBackground(false);
    m_overlay->viewport()->setAutoFillBackground(false);
    m_overlay->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_overlay->hide();
}

void ThreadListView::setEntries(ThreadEntriesModel *entries)
{
    m_entries = entries;
    auto *proxy = new BottomUpProxy(this);
    proxy->setSourceModel(entries);
    // Dynamic sorting keeps the reversed order for rows that come later, not just for those
    // present when sort() is called.
    proxy->setDynamicSortFilter(true);
    proxy->sort(0);
    m_proxy = proxy;
    setModel(proxy);
    // Entries that come or go move the others: the selectable text would stand over the wrong one.
    connect(proxy, &QAbstractItemModel::rowsInserted, this, &ThreadListView::closeText);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, &ThreadListView::closeText);
}

// The row counts in the entries model, newest first; the result is the matching index in the
// view's order. It is invalid before setEntries() and after the entries model has gone.
QModelIndex ThreadListView::viewIndex(int row) const
{
    return m_proxy && m_entries ? m_proxy->mapFromSource(m_entries->index(row)) : QModelIndex();
}

// Lays the read-only field over the text of the message at this row of the entries model and fills
// it with the same text. Returns false and leaves the field as it is for a row out of range, a day
// or marker entry, or a bubble without selectable text.
bool ThreadListView::openTextAt(int row)
{
    auto *m = m_entries.data();
    auto *d = dynamic_cast<ThreadDelegate *>(itemDelegate());
    if (!m || !d || row < 0 || row >= m->rowCount())
        return false;
    const ThreadEntry &e = m->entry(row);
    if (e.kind != ThreadEntry::Kind::message)
        return false;
    const MessageBubble bubble = d->bubbleOf(e);
    const QString text = bubble.selectableText();
    if (text.isEmpty())
        return false;
    const QRect item = visualRect(viewIndex(row));
    const auto layout = bubble.layout(viewport()->width());
    if (layout.text.isEmpty())
        return false;
    const QString key = e.key();
    // The mouse can report many moves over one bubble. Setting the text again would drop a
    // selection already made, so an open field with the same key is left alone.
    if (m_overlayKey == key && m_overlay->isVisible())
        return true;
    // The field draws its own text on top of the painted one, so its colour is chosen by the
    // bubble's form, sender and direction.
    const bool note = bubble.form() == BubbleForm::note;
    const AppTheme &theme = currentTheme();
    const QColor color = note ? noteScheme(theme).onPrimaryContainer
                              : BubbleColors::of(theme, isAutomatedSender(e.message.sender),
                                                 e.message.direction == QLatin1String("out"))
                                    .text;
    QPalette pal = m_overlay->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, color);
    m_overlay->setPalette(pal);
    m_overlay->setFont(bubbleTextFont());
    m_overlay->document()->setDefaultFont(bubbleTextFont());
    // The layout gives the bare text rectangle; the margin a text document has by default would
    // shift this text against the painted one.
    m_overlay->document()->setDocumentMargin(0);
    m_overlay->setPlainText(text);
    QTextCursor cursor(m_overlay->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    // layout.text is relative to the row: text at (50, 10) in a row at (0, 300) puts the field at
    // (50, 310). Fractions are rounded outwards and two more pixels are added at the right.
    m_overlay->setGeometry(QRectF(layout.text.translated(item.topLeft())).toAlignedRect().adjusted(0, 0, 2, 0));
    m_overlay->document()->setTextWidth(layout.text.width());
    m_overlayKey = key;
    m_overlay->show();
    m_overlay->raise();
    return true;
}

// Called when rows come or go, on a scroll and on a press outside the field. The field is placed
// for one row at one scroll position, so after the first two it could stand over other text.
void ThreadListView::closeText()
{
    m_overlay->hide();
    m_overlayKey.clear();
}

// Finds the part of a bubble at a viewport position and hands back the row in the entries model
// through row, or -1 where there is no entry. A day or marker entry still sets its row, but the
// result is none. The position is made relative to the item before the bubble is asked.
int ThreadListView::hitAt(const QPoint &pos, int *row) const
{
    const QModelIndex index = indexAt(pos);
    // ThreadDelegate carries no Q_OBJECT, so qobject_cast cannot be used on it. A view that still
    // has its default delegate gives null here and therefore no hits.
    auto *d = dynamic_cast<ThreadDelegate *>(itemDelegate());
    const QModelIndex source = m_proxy && index.isValid() ? m_proxy->mapToSource(index) : QModelIndex();
    if (row)
        *row = source.isValid() ? source.row() : -1;
    if (!source.isValid() || !m_entries || !d || m_entries->entry(source.row()).kind != ThreadEntry::Kind::message)
        return int(MessageBubble::Hit::none);
    const QRect item = visualRect(index);
    return int(d->bubbleOf(m_entries->entry(source.row())).hitTest(QPointF(pos - item.topLeft()), viewport()->width()));
}

void ThreadListView::mouseMoveEvent(QMouseEvent *event)
{
    int row = -1;
    const auto hit = MessageBubble::Hit(hitAt(event->position().toPoint(), &row));
    // Hovering is enough to open the field, so it is already in place to receive the press that
    // starts a selection.
    if (hit == MessageBubble::Hit::text)
        openTextAt(row);
    viewport()->setCursor(hit == MessageBubble::Hit::retry || hit == MessageBubble::Hit::discard
                              ? Qt::PointingHandCursor
                              : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void ThreadListView::mousePressEvent(QMouseEvent *event)
{
    if (m_overlay->isVisible() && !m_overlay->geometry().contains(event->position().toPoint()))
        closeText();
    QListView::mousePressEvent(event);
}

void ThreadListView::mouseReleaseEvent(QMouseEvent *event)
{
    int row = -1;
    const auto hit = MessageBubble::Hit(hitAt(event->position().toPoint(), &row));
    if (event->button() == Qt::LeftButton && hit == MessageBubble::Hit::retry)
        Q_EMIT retryRequested(row);
    else if (event->button() == Qt::LeftButton && hit == MessageBubble::Hit::discard)
        Q_EMIT discardRequested(row);
    QListView::mouseReleaseEvent(event);
}

void ThreadListView::updateGeometries()
{
    QListView::updateGeometries();
    // A short thread stands at the bottom, as a list that grows upwards does.
    const int content = contentsSize().height();
    // The viewport's height is already reduced by the margin set last time, so that margin is
    // added back. With 600 of height and 200 of content, the first pass sets a margin of 400; the
    // viewport is then 200 high, and 200 + 400 - 200 gives 400 again. The comparison below then
    // stops the resize that setViewportMargins() causes from going round for ever.
    const int free = std::max(0, viewport()->height() + viewportMargins().top() - content);
    if (free != viewportMargins().top())
        setViewportMargins(0, free, 0, 0);
}

void ThreadListView::scrollContentsBy(int dx, int dy)
{
    // Closed before the contents move, since the field was placed for the old scroll position.
    closeText();
    QListView::scrollContentsBy(dx, dy);
}

void ThreadListView::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QListView opens its own: two painters may not
        // be active on one device. The fill is required by WA_OpaquePaintEvent, which promises
        // that the whole exposed area is painted, while the rows leave gaps around their bubbles.
        QPainter p(viewport());
        p.fillRect(event->rect(), currentTokens().canvas);
    }
    QListView::paintEvent(event);
}

// ---- ThreadPane ----

ThreadPane::ThreadPane(ConvController *controller, ServerClock *clock, bool lineOk, QHash<qint64, QString> *drafts,
                       bool panelOpen, Hooks hooks, QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_ctl(controller), m_clock(clock), m_lineOk(lineOk), m_drafts(drafts),
      m_conversationId(controller->conversation().id), m_panelOpen(panelOpen), m_hooks(std::move(hooks)),
      m_network(network)
{
    if (ThemeManager *theme = ThemeManager::instance())
        connect(theme, &ThemeManager::changed, this, qOverload<>(&QWidget::update));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    m_header = new QWidget(this);
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(12, 8, 12, 8);
    m_headerRow->setSpacing(8);
    if (m_hooks.onBack) {
        auto *back = iconButton(lineIcon(Icon::arrowBack), tr("返回對話列表"), 20, m_header);
        connect(back, &QToolButton::clicked, this, [this] {
            if (m_hooks.onBack)
                m_hooks.onBack();
        });
        m_headerRow->addWidget(back);
        m_backButton = back;
    }
    m_avatar = new ContactAvatar(displayName(), pictureUrl(), 18, network, m_header);
    m_headerRow->addWidget(m_avatar);
    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(2);
    m_name = new KitText(QString(), textStyle(TextRole::titleMedium), m_header);
    m_name->setMaxLines(1);
    titleColumn->addWidget(m_name);
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    m_dot = new StatusDot(m_header);
    line->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_status = new KitText(QString(), textStyle(TextRole::bodySmall), m_header);
    m_status->setMaxLines(1);
    m_status->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    line->addWidget(m_status);
    auto *dotSep = new KitText(QStringLiteral("  ·  "), textStyle(TextRole::bodySmall), m_header);
    dotSep->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    line->addWidget(dotSep);
    m_modeIcon = new ThemedIcon(14, m_header);
    line->addWidget(m_modeIcon, 0, Qt::AlignVCenter);
    m_mode = new KitText(QString(), textStyle(TextRole::bodySmall).withWeight(700), m_header);
    m_mode->setMaxLines(1);
    line->addWidget(m_mode);
    m_badge = new ReplyWindowBadge(clock, false, m_header);
    line->addWidget(m_badge, 0, Qt::AlignVCenter);
    line->addStretch(1);
    titleColumn->addLayout(line);
    m_headerRow->addLayout(titleColumn, 1);
    m_spinner = new SpinnerWidget(16, 2, {}, m_header);
    m_spinner->hide();
    m_headerRow->addWidget(m_spinner);
    m_actions = new QWidget(m_header);
    auto *actionsRow = new QHBoxLayout(m_actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(6);
    m_headerRow->addWidget(m_actions);
    column->addWidget(m_header);

    // List and its states.
    auto *listHost = new QWidget(this);
    m_listStack = new QStackedLayout(listHost);
    m_skeleton = new ThreadSkeleton(listHost);
    m_listStack->addWidget(m_skeleton);

    // An empty placeholder; showError() puts the real error state in its place.
    m_error = new QWidget(listHost);
    m_listStack->addWidget(m_error);

    m_empty = new EmptyState(lineIcon(Icon::chat), tr("還沒有訊息"), tr("顧客傳訊息後會顯示在這裡。"), listHost);
    m_listStack->addWidget(m_empty);

    m_listBox = new QWidget(listHost);
    auto *listColumn = new QVBoxLayout(m_listBox);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_list = new ThreadListView(m_listBox);
    m_model = new ThreadEntriesModel(this);
    m_list->setEntries(m_model);
    // A second avatar that stays hidden: the delegate renders it into the picture it paints beside
    // incoming bubbles. Once the photo has settled the visible rows are drawn again. update() just
    // schedules that paint, so the delegate has dropped its old picture by then, although its own
    // connection is made later.
    auto *listAvatar = new ContactAvatar(displayName(), pictureUrl(), MessageBubble::kAvatarSize / 2, network, this);
    listAvatar->hide();
    connect(listAvatar, &ContactAvatar::pictureSettled, m_list->viewport(), [this] { m_list->viewport()->update(); });
    auto *delegate = new ThreadDelegate(this, listAvatar, m_list);
    delegate->m_clock = clock;
    delegate->m_view = m_list;
    m_list->setItemDelegate(delegate);
    listColumn->addWidget(m_list);
    m_listStack->addWidget(m_listBox);
    connect(m_list, &ThreadListView::retryRequested, this, [this](int row) { retry(m_model->entry(row).message); });
    connect(m_list, &ThreadListView::discardRequested, this,
            [this](int row) { discard(m_model->entry(row).message); });

    m_newBelowButton = filledButton(tr("有新訊息"), m_listBox);
    m_newBelowButton->setIcon(lineIcon(Icon::arrowDown, currentScheme().onPrimary));
    m_newBelowButton->hide();
    connect(m_newBelowButton, &QPushButton::clicked, this, &ThreadPane::jumpToBottom);

    m_jump = new QVariantAnimation(this);
    m_jump->setDuration(kJumpMs);
    m_jump->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_jump, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_list->verticalScrollBar()->setValue(v.toInt()); });

    QScrollBar *bar = m_list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { onScroll(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int max) {
        QScrollBar *b = m_list->verticalScrollBar();
        if (m_jump->state() == QAbstractAnimation::Running) {
            // A running jump aims at the bottom, which has just moved, so it gets the new target
            // instead of being put back to the old offset.
            m_jump->setEndValue(max);
            return;
        }
        // A changed range keeps the distance from the newest end. With a maximum of 1000 and an
        // offset of 200, older messages that raise the maximum to 1500 move the value from 800 to
        // 1300, and the same messages stay in view. At offset 0 the list stays at the bottom. The
        // offset is copied first because setValue() leads to onScroll(), which writes m_offset.
        const int keep = m_offset;
        b->setValue(std::max(0, max - keep));
        // Needed when the range is too short for the kept offset: with a maximum of 100 and an
        // offset of 200 the value is 0 and the offset becomes 100. If the value was 0 before, no
        // scroll signal comes to store it.
        m_offset = b->maximum() - b->value();
    });
    column->addWidget(listHost, 1);

    // Composer.
    InboxComposer::Hooks composerHooks;
    composerHooks.onSnack = [this](const QString &text) { snack(text); };
    composerHooks.onOpenLineConnect = [this] {
        if (m_hooks.onOpenLineConnect)
            m_hooks.onOpenLineConnect();
    };
    composerHooks.onSent = [this] { jumpToBottom(); };
    m_composerView = new InboxComposer(controller, clock, lineOk, drafts, composerHooks, this);
    column->addWidget(m_composerView);

    connect(controller, &ConvController::changed, this, &ThreadPane::onControllerChanged);
    // Counted here so that messages present from the start are not taken for growth at the first
    // change.
    m_lastCount = int(controller->messages().size() + controller->pending().size());
    rebuild();
}

ThreadPane::~ThreadPane() { aboutToEnd(); }

// Saves the composer's text under the conversation's id, or removes the entry when the text is
// blank, and stops listening to the controller. It may be called early and again from the
// destructor: m_drafts is null after the first call. The pane does not own that map, so it must
// exist until then. The composer is still there in the destructor, because Qt deletes child
// widgets after its body. The id was stored at construction, so the controller may already be
// gone.
void ThreadPane::aboutToEnd()
{
    if (m_drafts) {
        const QString text = composer()->toPlainText();
        if (text.trimmed().isEmpty())
            m_drafts->remove(m_conversationId);
        else
            m_drafts->insert(m_conversationId, text);
        m_drafts = nullptr;
    }
    if (m_ctl)
        disconnect(m_ctl, nullptr, this, nullptr);
}

QAbstractButton *ThreadPane::closeButton() const { return m_closeButton.data(); }
QAbstractButton *ThreadPane::reopenButton() const { return m_reopenButton.data(); }
QAbstractButton *ThreadPane::takeOverButton() const { return m_takeOverButton.data(); }
QAbstractButton *ThreadPane::resumeButton() const { return m_resumeButton.data(); }
QAbstractButton *ThreadPane::copyButton() const { return m_copyButton.data(); }
QAbstractButton *ThreadPane::panelButton() const { return m_panelButton.data(); }
QAbstractButton *ThreadPane::backButton() const { return m_backButton.data(); }
CloseConversationDialog *ThreadPane::closeDialog() const { return m_closeDialog.data(); }

void ThreadPane::setPanelOpen(bool open)
{
    if (m_panelOpen == open)
        return;
    m_panelOpen = open;
    rebuildHeader();
}

void ThreadPane::setLineOk(bool ok)
{
    if (m_lineOk == ok)
        return;
    m_lineOk = ok;
    m_composerView->setLineOk(ok);
    // Whether a bubble offers a retry depends on m_lineOk, so the rows are measured and painted
    // again.
    rebuildList();
}

void ThreadPane::setCanned(CannedRepliesController *canned) { m_composerView->setCanned(canned); }

QPlainTextEdit *ThreadPane::composer() const { return m_composerView->field(); }

QPushButton *ThreadPane::sendButton() const { return m_composerView->sendButton(); }

QString ThreadPane::displayName() const
{
    if (!m_ctl)
        return {};
    // For the name the loaded detail comes first and the conversation is the fallback;
    // pictureUrl() asks them in the opposite order.
    const auto &detail = m_ctl->detail();
    if (detail && !detail->contact.displayName.isEmpty())
        return detail->contact.displayName;
    return m_ctl->conversation().name();
}

QString ThreadPane::pictureUrl() const
{
    if (!m_ctl)
        return {};
    if (!m_ctl->conversation().pictureUrl.isEmpty())
        return m_ctl->conversation().pictureUrl;
    const auto &detail = m_ctl->detail();
    return detail ? detail->contact.pictureUrl : QString();
}

QString ThreadPane::statusText() const
{
    if (!m_ctl)
        return {};
    const Conversation &c = m_ctl->conversation();
    if (c.isPending())
        return tr("待人工");
    if (c.isClosed()) {
        QString s = tr("已結案");
        if (!c.resolution.isEmpty())
            s += tr("（") + resolutionLabel(c.resolution) + tr("）");
        return s;
    }
    return tr("進行中");
}

QString ThreadPane::modeText() const
{
    return m_ctl && m_ctl->conversation().isManual() ? tr("人工處理中") : tr("AI 自動回覆");
}

bool ThreadPane::isCompact() const { return width() < kCompactBelow; }

bool ThreadPane::isWide() const { return width() >= kWideFrom; }

// 68 per cent of the list within limits: a width of 500 gives 340, 300 gives 220 instead of 204,
// and 1000 gives 520 instead of 680.
qreal ThreadPane::bubbleMaxWidth() const { return std::clamp(0.68 * m_list->viewport()->width(), 220.0, 520.0); }

void ThreadPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTokens().canvas);
}

void ThreadPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header's form changes at two widths, so a resize that crosses neither leaves its buttons
    // alone. m_headerBuilt holds off resizes that come before the first build.
    if (m_headerBuilt && (isCompact() != m_headerCompact || isWide() != m_headerWide))
        rebuildHeader();
    placeNewBelow();
}

void ThreadPane::rebuild()
{
    rebuildHeader();
    rebuildList();
}

// Writes the conversation's state into the header and replaces its action buttons. It reads
// m_busy, m_panelOpen and the width as they are now, so code that changes one of them has to call
// it for the change to show.
void ThreadPane::rebuildHeader()
{
    if (!m_ctl)
        return;
    const Conversation &c = m_ctl->conversation();
    m_headerCompact = isCompact();
    m_headerWide = isWide();
    m_headerBuilt = true;

    m_name->setText(displayName());
    m_avatar->setName(displayName());
    m_avatar->setPictureUrl(pictureUrl());
    // The colour and icon functions run at later paints, so they hold copies of the status and the
    // mode instead of a reference to the conversation, which may have changed or gone by then.
    const QString status = c.status;
    static_cast<StatusDot *>(m_dot)->color = [status](const AppTheme &t) {
        if (status == QLatin1String("pending"))
            return toneSolid(t, StatusTone::danger);
        if (status == QLatin1String("closed"))
            return t.scheme.onSurfaceVariant;
        return t.tokens.success;
    };
    m_dot->update();
    m_status->setText(statusText());
    const bool manual = c.isManual();
    auto modeColor = [manual](const AppTheme &t) { return manual ? t.tokens.warning : t.tokens.groupColor(u"ai"_s).solid; };
    static_cast<ThemedIcon *>(m_modeIcon)->paint = [manual, modeColor](QPainter &p, const QRectF &r) {
        paintIcon(p, lineIcon(manual ? Icon::person : Icon::sparkle), r, modeColor(currentTheme()));
    };
    m_modeIcon->update();
    m_mode->setText(modeText());
    m_mode->setColorFn(modeColor);
    m_badge->setWithLabel(m_headerWide);
    m_badge->setExpiresAt(c.replyExpiresAt);
    m_spinner->setVisible(m_busy);

    // The actions, rebuilt for the state and the width.
    auto *row = static_cast<QHBoxLayout *>(m_actions->layout());
    // The old buttons go after the event that may have come from one of them.
    for (QWidget *old : m_actions->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        row->removeWidget(old);
        old->hide();
        // Taken out of m_actions at once, because the deletion waits for the event loop: a second
        // rebuild before that would otherwise find these buttons again.
        old->setParent(nullptr);
        old->deleteLater();
    }
    const bool compact = m_headerCompact;
    auto outlined = [&](const QString &label, const QString &tip, const QIcon &icon) -> QAbstractButton * {
        if (compact) {
            QToolButton *b = iconButton(icon, tip, 20, m_actions);
            return b;
        }
        QPushButton *b = outlinedButton(label, m_actions);
        b->setToolTip(plainToolTip(tip));
        return b;
    };
    // The old button lives on until its deferred deletion, so the guarded pointer does not clear
    // itself in time and is reset by hand. The same goes for the other button pointers below.
    m_copyButton = nullptr;
    if (m_headerWide && !c.lineUserId.isEmpty()) {
        QToolButton *copy = iconButton(lineIcon(Icon::copy),
                                       tr("複製 LINE userId") + u'\n' + tr("可貼到資源的通知對象，或系統設定的通知名單"), 20,
                                       m_actions);
        connect(copy, &QToolButton::clicked, this, &ThreadPane::copyUserId);
        row->addWidget(copy);
        m_copyButton = copy;
    }
    m_closeButton = nullptr;
    m_reopenButton = nullptr;
    if (c.isClosed()) {
        QAbstractButton *b = outlined(tr("重新開啟"), tr("重新開啟"), lineIcon(Icon::reopen));
        connect(b, &QAbstractButton::clicked, this, &ThreadPane::reopen);
        m_reopenButton = b;
    } else {
        QAbstractButton *b = outlined(tr("結案"), tr("結案"), lineIcon(Icon::taskDone));
        connect(b, &QAbstractButton::clicked, this, &ThreadPane::closeConversation);
        m_closeButton = b;
    }
    m_resumeButton = nullptr;
    m_takeOverButton = nullptr;
    if (manual) {
        // The compact form is built here because its tip differs from the wide one's, and
        // outlined() takes a single tip for both.
        QAbstractButton *b = compact ? static_cast<QAbstractButton *>(iconButton(
                                           lineIcon(Icon::sparkle), tr("恢復 AI 自動回覆"), 20, m_actions))
                                     : outlined(tr("恢復 AI"), tr("讓 AI 繼續自動回覆這位顧客"), QIcon());
        connect(b, &QAbstractButton::clicked, this, &ThreadPane::resumeAi);
        m_resumeButton = b;
    } else {
        QAbstractButton *b = nullptr;
        if (compact) {
            b = iconButton(lineIcon(Icon::hand), tr("接手（停止 AI）"), 20, m_actions);
        } else {
            QPushButton *f = filledButton(tr("接手"), m_actions);
            f->setToolTip(plainToolTip(tr("由你回覆，AI 不再自動回覆這位顧客")));
            b = f;
        }
        connect(b, &QAbstractButton::clicked, this, &ThreadPane::takeOver);
        m_takeOverButton = b;
    }
    // One of close and reopen and one of resume and take-over is set; the other two are null.
    // These are disabled while a change runs. The copy and panel buttons stay enabled, as they do
    // not go through runPatch().
    for (QAbstractButton *b : {m_closeButton.data(), m_reopenButton.data(), m_resumeButton.data(),
                               m_takeOverButton.data()}) {
        if (!b)
            continue;
        b->setEnabled(!m_busy);
        row->addWidget(b);
    }
    m_panelButton = nullptr;
    if (m_hooks.onTogglePanel) {
        QToolButton *panel = iconButton(lineIcon(Icon::sidePanel), m_panelOpen ? tr("隱藏顧客資料") : tr("顧客資料"),
                                        20, m_actions);
        panel->setCheckable(true);
        panel->setChecked(m_panelOpen);
        connect(panel, &QToolButton::clicked, this, [this] {
            if (m_hooks.onTogglePanel)
                m_hooks.onTogglePanel();
        });
        row->addWidget(panel);
        m_panelButton = panel;
    }
}

ThreadPane::ListState ThreadPane::listState() const
{
    if (!m_ctl)
        return ListState::empty;
    // Skeleton and error stand for a thread without server messages; once there are some, a later
    // load or failure leaves them in view. The empty test further down reads the model, so
    // rebuildList() has to fill it before asking for the state.
    const bool none = m_ctl->messages().isEmpty();
    if (m_ctl->loading() && none)
        return ListState::skeleton;
    if (m_ctl->error() && none)
        return ListState::error;
    if (m_model->rowCount() == 0)
        return ListState::empty;
    return ListState::list;
}

void ThreadPane::rebuildList()
{
    if (!m_ctl)
        return;
    const QList<ThreadEntry> entries = buildThreadEntries(m_ctl->messages(), m_ctl->pending(), deviceNow(m_clock));
    m_model->setEntries(entries, m_ctl->loadingOlder() || m_ctl->hasMore());
    switch (listState()) {
    case ListState::skeleton:
        m_listStack->setCurrentWidget(m_skeleton);
        break;
    case ListState::error:
        // The error state is returned only when the controller has an error, so it can be
        // dereferenced here.
        showError(*m_ctl->error());
        break;
    case ListState::empty:
        m_listStack->setCurrentWidget(m_empty);
        break;
    case ListState::list:
        m_listStack->setCurrentWidget(m_listBox);
        break;
    }
    // A bubble's height also depends on things outside its entry, such as whether a retry is
    // offered. The model announces nothing when those change, so the layout is run again in any
    // case.
    m_list->doItemsLayout();
    m_list->viewport()->update();
    m_newBelowButton->setVisible(m_newBelow);
    placeNewBelow();
}

void ThreadPane::showError(const QString &text)
{
    // The error state is built anew for a different text or after another state was shown. The
    // same error reported again while it is in view keeps the widget and its button.
    if (m_errorShown != text || m_listStack->currentWidget() != m_error) {
        m_errorShown = text;
        auto *retryButton = filledButton(tr("重試"));
        retryButton->setIcon(lineIcon(Icon::refresh, currentScheme().onPrimary));
        connect(retryButton, &QPushButton::clicked, this, [this] {
            if (m_ctl)
                start(m_ctl->retryInitial());
        });
        EmptyState::Options options;
        options.action = retryButton;
        options.color = currentScheme().error;
        auto *state = new EmptyState(lineIcon(Icon::cloudOff), tr("無法載入訊息"), text, options);
        m_listStack->removeWidget(m_error);
        // Deferred, because a click on the retry button inside this very widget may have led here.
        m_error->deleteLater();
        m_error = state;
        m_listStack->addWidget(state);
    }
    m_listStack->setCurrentWidget(m_error);
}

void ThreadPane::onControllerChanged()
{
    if (!m_ctl)
        return;
    const int count = int(m_ctl->messages().size() + m_ctl->pending().size());
    // A jump to the newest end (after a send) is on its way there: nothing is left below.
    const bool jumping = m_jump->state() == QAbstractAnimation::Running;
    if (count > m_lastCount && !jumping && m_listStack->currentWidget() == m_listBox &&
        offsetFromNewest() > kNewBelowFrom)
        m_newBelow = true;
    m_lastCount = count;
    rebuild();
    m_composerView->refresh();
    // Put off until control is back in the event loop, after the layout this change causes. It is
    // asked here as well as on a scroll, because a thread too short to scroll sends no scroll
    // signal.
    QTimer::singleShot(0, this, &ThreadPane::maybeLoadOlder);
}

int ThreadPane::offsetFromNewest() const
{
    const QScrollBar *b = m_list->verticalScrollBar();
    return b->maximum() - b->value();
}

void ThreadPane::scrollToOffset(int offset)
{
    QScrollBar *b = m_list->verticalScrollBar();
    b->setValue(b->maximum() - offset);
}

void ThreadPane::onScroll()
{
    // Stored for the range handler: once the range has changed, the old distance can no longer be
    // worked out from the scroll bar.
    m_offset = offsetFromNewest();
    if (m_newBelow && m_offset < kNewBelowClearBelow) {
        m_newBelow = false;
        m_newBelowButton->hide();
    }
    maybeLoadOlder();
}

void ThreadPane::maybeLoadOlder()
{
    if (!m_ctl || m_listStack->currentWidget() != m_listBox)
        return;
    if (m_ctl->loading() || m_ctl->loadingOlder() || !m_ctl->hasMore())
        return;
    const QScrollBar *b = m_list->verticalScrollBar();
    // The offset is the maximum minus the value, so this asks whether the value is within
    // kOlderWithin of the top. With a maximum of 0 it holds as well, so a thread too short to
    // scroll asks for older messages by itself.
    if (offsetFromNewest() >= b->maximum() - kOlderWithin)
        start(m_ctl->loadOlder());
}

void ThreadPane::jumpToBottom()
{
    m_newBelow = false;
    m_newBelowButton->hide();
    QScrollBar *b = m_list->verticalScrollBar();
    // Stopped first so that a second jump starts from where the list stands now. The end may still
    // move: when a message just sent makes the range grow, the range handler gives the running
    // animation its new end value.
    m_jump->stop();
    m_jump->setStartValue(b->value());
    m_jump->setEndValue(b->maximum());
    m_jump->start();
}

void ThreadPane::placeNewBelow()
{
    if (!m_newBelowButton)
        return;
    const QSize hint = m_newBelowButton->sizeHint();
    // Centred, 16 above the lower edge: a button of 120 by 36 in a box of 600 by 500 goes to (240,
    // 448).
    m_newBelowButton->setGeometry((m_listBox->width() - hint.width()) / 2, m_listBox->height() - hint.height() - 16,
                                  hint.width(), hint.height());
    m_newBelowButton->raise();
}

bool ThreadPane::canRetry(const Message &m) const
{
    // Two kinds of failure can be sent again. A local one needs nothing more. One that the server
    // reports as failed has to be outgoing and not yet retried, and m_lineOk must hold.
    if (m.localState == LocalSendState::failed)
        return true;
    return m_ctl && m.localState == LocalSendState::none && m.direction == QLatin1String("out") &&
           m.sendStatus == QLatin1String("failed") && !m_ctl->retried().contains(m.id) && m_lineOk;
}

void ThreadPane::retry(const Message &m)
{
    // Tested again here, since the state may have changed after the retry link was painted.
    if (!m_ctl || !canRetry(m))
        return;
    if (m.localState == LocalSendState::failed)
        start(m_ctl->retryLocal(m));
    else
        start(m_ctl->retryServerFailed(m));
}

void ThreadPane::discard(const Message &m)
{
    if (m_ctl && m.localState == LocalSendState::failed)
        m_ctl->discardLocal(m);
}

void ThreadPane::start(QCoro::Task<void> &&task)
{
    // Failures of these calls are the controller's to show; nothing more to say here.
    startDetached(std::move(task), "thread pane");
}

void ThreadPane::snack(const QString &text, std::optional<ToastHost::Action> action)
{
    // A hook takes over both the text and the action; without one the toast is shown for this
    // pane.
    if (m_hooks.onSnack)
        m_hooks.onSnack(text, std::move(action));
    else {
        ToastHost::Toast toast;
        toast.message = text;
        toast.action = std::move(action);
        ToastHost::showFor(this, toast);
    }
}

// There is no test of the controller here: runPatch() returns at once without one, and also while
// another change is running. resumeAi() has its own test because it reads the conversation first.
void ThreadPane::takeOver()
{
    Json fields = Json::object();
    fields["mode"] = "manual";
    start(runPatch(fields, tr("已接手對話，AI 暫停回覆這位顧客")));
}

void ThreadPane::resumeAi()
{
    if (!m_ctl)
        return;
    Json fields = Json::object();
    fields["mode"] = "auto";
    // A pending conversation goes back to open together with the mode, so its patch holds mode
    // "auto" and status "open". An open or closed one sends the mode alone and keeps its status.
    if (m_ctl->conversation().isPending())
        fields["status"] = "open";
    start(runPatch(fields, tr("已恢復 AI 自動回覆")));
}

void ThreadPane::reopen()
{
    Json fields = Json::object();
    fields["status"] = "open";
    start(runPatch(fields, tr("已重新開啟對話")));
}

void ThreadPane::copyUserId()
{
    if (!m_ctl || m_ctl->conversation().lineUserId.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_ctl->conversation().lineUserId);
    snack(tr("已複製 LINE userId（可貼到資源的通知對象，或系統設定的通知名單）"));
}

void ThreadPane::closeConversation()
{
    if (!m_ctl || m_busy)
        return;
    // The mode is read when the dialog opens and handed on with the result, since the conversation
    // may have changed by the time the dialog is answered. An answer without a result changes
    // nothing.
    const bool manual = m_ctl->conversation().isManual();
    m_closeDialog = showCloseConversationDialog(window(), manual, m_ctl->conversation().name(), this,
                                                [this, manual](std::optional<CloseResult> result) {
                                                    if (result)
                                                        onCloseResult(*result, manual);
                                                });
}

void ThreadPane::onCloseResult(const CloseResult &result, bool wasManual)
{
    QString text = tr("已結案（") + resolutionLabel(result.resolution) + tr("）");
    std::optional<ToastHost::Action> action;
    // A conversation that was manual and is closed without resuming the AI stays manual. The toast
    // then says so and carries an action that sends the mode by itself.
    if (wasManual && !result.resumeAi) {
        text += tr("，目前仍為人工模式");
        // The toast may outlast the pane, so its action holds a guarded pointer and does nothing
        // once the pane has gone.
        QPointer self(this);
        action = ToastHost::Action{tr("恢復 AI"), [self] {
                                       if (!self)
                                           return;
                                       Json fields = Json::object();
                                       fields["mode"] = "auto";
                                       self->start(self->runPatch(fields, tr("已恢復 AI 自動回覆")));
                                   }};
    }
    const bool reloadPanel = !result.note.trimmed().isEmpty();
    // The lambda captures nothing and takes its data as parameters by value, because those are
    // copied into the coroutine's frame. Captures would live in the lambda object, which is gone
    // when onCloseResult() returns, while the coroutine may still be waiting.
    auto flow = [](QPointer<ThreadPane> self, Json fields, QString text, std::optional<ToastHost::Action> action,
                   bool reloadPanel) -> QCoro::Task<void> {
        co_await self->runPatch(fields, text, action);
        if (!self)
            co_return;
        // These steps come after the patch has ended, so the panel and the thread are read with
        // its outcome. runPatch() reports failures itself and returns normally, so they follow a
        // failed patch too.
        if (reloadPanel && self->m_hooks.onReloadPanel)
            self->m_hooks.onReloadPanel();
        if (self->m_ctl)
            co_await self->m_ctl->poll(true);
    };
    start(flow(QPointer(this), result.toPatch(), text, action, reloadPanel));
}

// Runs one change from start to toast: sets m_busy, sends the patch, reports the outcome and
// clears m_busy. A call made while another is running, or without a controller, ends without a
// message. An early exit added after m_busy is set has to clear it while the pane exists, or the
// header's buttons stay disabled.
QCoro::Task<void> ThreadPane::runPatch(Json fields, QString text, std::optional<ToastHost::Action> action)
{
    QPointer self(this);
    if (m_busy || !m_ctl)
        co_return;
    m_busy = true;
    rebuildHeader();
    QPointer<ConvController> ctl = m_ctl;
    // C++ does not allow co_await inside a catch block, and the 409 case has to await, so the
    // error is carried out of the handler first.
    std::optional<ApiException> apiError;
    std::optional<QString> otherError;
    try {
        co_await ctl->patch(fields);
    } catch (const ApiException &e) {
        apiError = e;
    } catch (const std::exception &e) {
        otherError = errorText(e);
    }
    // The pane may be deleted while the patch is awaited. self is null then and no member may be
    // touched, so the same test follows the second await below.
    if (!self)
        co_return;
    // Status 409 is a conflict: the conversation was changed elsewhere, so its detail is fetched
    // again. A failure of that fetch is swallowed and the toast is shown all the same.
    if (apiError && apiError->status == 409) {
        if (ctl) {
            try {
                co_await ctl->refreshDetail();
            } catch (...) {
            }
        }
        if (!self)
            co_return;
        snack(tr("對話已被更新，已重新載入"));
    } else if (apiError) {
        snack(tr("操作失敗：") + apiError->message);
    } else if (otherError) {
        snack(tr("操作失敗：") + *otherError);
    } else {
        snack(text, action);
    }
    // Cleared after the refresh, so the buttons stay disabled through both awaits; the rebuild
    // then enables them and hides the spinner.
    m_busy = false;
    rebuildHeader();
}

void ThreadPane::send() { m_composerView->send(); }

} // namespace tovalia

#include "moc_inbox_thread_pane.cpp"
