/*
 * Builds the small shared widgets and dialogs of the rich-menu screens and looks after the decoded
 * thumbnails they show. A thumbnail's picture goes from encoded bytes through a cache shared by
 * the whole process to an image of the exact pixel size, which painting then only draws under the
 * area outlines. The list row turns press and release into one tap callback and keeps hover tied
 * to having such a callback. The two dialog helpers open their dialog without waiting for an
 * answer and return a pointer that is good only until the dialog closes. Colours used in the paint
 * handlers are read from the current theme on each paint.
 */
#include "widgets/richmenu/richmenu_common.h"

#include "models/richmenu/richmenu_picture.h"
#include "theme/theme_manager.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_painters.h"

#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Serves the free functions here, which have no class context for translation. Inside a Q_OBJECT
// class the class's own tr is found first, so the retry label in RmErrorView::rebuild is looked up
// under that class, not under "RichMenuCommon".
QString tr(const char *text) { return QCoreApplication::translate("RichMenuCommon", text); }

KitText *bodyText(const QString &text)
{
    auto *label = new KitText(text, textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    // Messages can come from outside the program; as plain text, a "<" or "&" in them is shown as
    // typed instead of being parsed as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The refusal's message on the error container colour.
class ErrorPanel : public QWidget {
public:
    explicit ErrorPanel(KitText *text)
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(12, 10, 12, 10);
        box->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the antialiased edge inside the widget, where it would
        // otherwise be cut at the border.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, currentScheme().errorContainer);
    }
};

} // namespace

RmStatusLook richMenuStatusLook(const QString &status, bool live)
{
    // Tested before the other statuses, so a live group stored as "draft" still gets the success
    // look.
    if (live || status == "published"_L1)
        return {tr("使用中"), StatusTone::success};
    if (status == "draft"_L1)
        return {tr("草稿"), StatusTone::info};
    if (status == "testing"_L1)
        return {tr("測試中"), StatusTone::warning};
    if (status == "archived"_L1)
        return {tr("已封存"), StatusTone::neutral};
    // An unknown status is shown by its raw text in the info tone, so a new value stays visible
    // rather than leaving an empty pill.
    return {status, StatusTone::info};
}

RichMenuStatusBadge::RichMenuStatusBadge(const QString &status, bool live, QWidget *parent)
    : StatusPill(richMenuStatusLook(status, live).label, richMenuStatusLook(status, live).tone, parent)
{
    setDot(true);
}

// ---- RmErrorView

RmErrorView::RmErrorView(const QString &title, const QString &message, std::function<void()> retry, QWidget *parent)
    : QWidget(parent), m_title(title), m_message(message), m_retry(std::move(retry))
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void RmErrorView::setMessage(const QString &message)
{
    // An unchanged message keeps the existing view and its retry button, which a rebuild would
    // destroy and create anew.
    if (message == m_message)
        return;
    m_message = message;
    rebuild();
}

void RmErrorView::rebuild()
{
    // Null on the first call from the constructor, which delete accepts. Later the old view leaves
    // the layout as it is destroyed, so exactly one state widget remains.
    delete m_state;
    QPushButton *retry = outlinedButton(tr("重試"));
    retry->setIcon(lineIcon(Icon::refresh));
    retry->setIconSize(QSize(18, 18));
    // With this view as the context object, the connection ends when the view is destroyed, so the
    // lambda cannot reach a dead m_retry.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_retry)
            m_retry();
    });
    EmptyState::Options options;
    options.action = retry;
    options.color = currentScheme().error;
    m_state = new EmptyState(lineIcon(Icon::cloudOff), m_title, m_message, options, this);
    layout()->addWidget(m_state);
}

// ---- RmConfirmDialog

RmConfirmDialog::RmConfirmDialog(const QString &title, const QIcon &icon, QWidget *body, QWidget *parent)
    : ChoiceDialog(title, icon, body, parent)
{
    // Closing destroys the dialog. Code that keeps the pointer returned by showRmConfirm or
    // showRmLineError needs a QPointer or must drop it on close.
    setAttribute(Qt::WA_DeleteOnClose);
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(true);
}

RmConfirmDialog *showRmConfirm(QWidget *context, const QString &message, const QString &confirmLabel,
                               const QIcon &icon, const QString &title, bool destructive)
{
    auto *dialog = new RmConfirmDialog(title, icon, bodyText(message), dialogParentOf(context));
    dialog->setGroupKey(u"line"_s);
    dialog->setDestructive(destructive);
    QPushButton *cancel = textButton(tr("取消"), dialog);
    QPushButton *confirm = destructive ? new DangerButton(confirmLabel, dialog) : filledButton(confirmLabel, dialog);
    confirm->setObjectName(u"rmConfirm"_s);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &RmConfirmDialog::confirm);
    dialog->setActions({cancel, confirm});
    // open() is window-modal and returns at once, so the caller gets the dialog before the user
    // has chosen anything.
    dialog->open();
    return dialog;
}

RmConfirmDialog *showRmLineError(QWidget *context, const QString &message)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    KitText *reason = bodyText(message);
    reason->setObjectName(u"lineMessage"_s);
    reason->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Pairs with the errorContainer fill that ErrorPanel paints behind this label; changing one
    // colour without the other can make the text unreadable.
    reason->setColorFn([](const AppTheme &t) { return t.scheme.onErrorContainer; });
    column->addWidget(new ErrorPanel(reason));
    auto *heading = new KitText(tr("常見原因："), textStyle(TextRole::titleSmall));
    column->addWidget(heading);
    KitText *reasons = bodyText(tr("・某一頁的背景圖尺寸與選單大小不符，或超過 1 MB\n・按鈕區塊超出範圍、網址不是 https\n"
                                   "・LINE Channel Access Token 失效（到系統設定重新連接 LINE）\n"
                                   "・測試用的 User ID 不是這個官方帳號的好友"));
    reasons->setObjectName(u"lineReasons"_s);
    reasons->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(reasons);

    auto *dialog = new RmConfirmDialog(tr("LINE 拒絕了這個操作"), lineIcon(Icon::error), body, dialogParentOf(context));
    dialog->setDestructive(true);
    QPushButton *ok = filledButton(tr("知道了"), dialog);
    // Connected to accept, not to the confirm slot that showRmConfirm uses for a yes, so
    // dismissing the refusal does not count as confirming something.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setActions({ok});
    dialog->open();
    return dialog;
}

// ---- Section label ----------------------------------------------------------------------------

RmSectionLabel::RmSectionLabel(const QString &caption, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    auto *rowBox = new QWidget;
    rowBox->setFixedHeight(28);
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *label = new KitText(caption, textStyle(TextRole::labelMedium).withWeight(600).withLetterSpacing(0.4));
    label->setObjectName(u"rmSectionCaption"_s);
    label->setTextFormat(Qt::PlainText);
    label->setMaxLines(1);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    // Stretch 1 gives the caption all the spare width, which pushes the trailing control to the
    // right edge.
    row->addWidget(label, 1, Qt::AlignVCenter);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addWidget(rowBox);
}

// The label is the only place the caption is stored, so it is found again by its object name;
// renaming that name in the constructor would make this return an empty string.
QString RmSectionLabel::caption() const
{
    auto *label = findChild<KitText *>(u"rmSectionCaption"_s);
    return label ? label->text() : QString();
}

// ---- Thumbnail --------------------------------------------------------------------------------

namespace {

// Decoded thumbnails by the picture's content and the pixel size; bounded by their bytes.
QCache<QByteArray, QImage> &thumbCache()
{
    // Costs are counted in KiB, so the limit is 4 MiB. At four bytes a pixel, a 200 × 134 image is
    // 107200 bytes and costs 104, so 39 of them fit before the least recently used one is dropped.
    static QCache<QByteArray, QImage> cache(4 * 1024); // KiB
    return cache;
}

// The size is part of the key because one picture may be shown at several widths or screen scales.
// The raw digest has a fixed 20 bytes, so the text after it cannot be confused with it.
QByteArray thumbKey(const QByteArray &bytes, QSize size)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1) + '/' + QByteArray::number(size.width()) + 'x' +
           QByteArray::number(size.height());
}

// The picture stretched to fill `size`, decoded at no more than that width; a null image for
// anything the page-picture decoder refuses.
QImage decodeThumb(const QByteArray &bytes, QSize size)
{
    if (size.isEmpty() || bytes.isEmpty())
        return {};
    const QImage image = decodeRichMenuPicture(bytes, size.width());
    if (image.isNull())
        return {};
    // The decoder gets only a width limit, so this step brings the result to the exact size,
    // giving up the picture's proportions to fill the box.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// A negative width becomes 0. The width and page must be set before the body runs, since both the
// fixed size and the decoding size are computed from them.
RichMenuThumb::RichMenuThumb(int width, std::optional<RichMenu> page, std::optional<QByteArray> image, QWidget *parent)
    : QWidget(parent), m_width(std::max(0, width)), m_page(std::move(page))
{
    setFixedSize(sizeHint());
    setImage(std::move(image));
}

RichMenuThumb::~RichMenuThumb() = default;

void RichMenuThumb::setPage(std::optional<RichMenu> page)
{
    const int before = thumbHeight();
    m_page = std::move(page);
    if (thumbHeight() != before) {
        setFixedSize(sizeHint());
        // The bytes are moved out and m_image cleared so that setImage does not see the same
        // picture and return early; otherwise the image scaled for the old height would stay.
        std::optional<QByteArray> image = std::move(m_image);
        m_image.reset();
        setImage(std::move(image)); // the picture at the new size
    }
    update();
}

void RichMenuThumb::setImage(std::optional<QByteArray> image)
{
    const bool empty = !image || image->isEmpty();
    // Shared data is recognised without comparing bytes; separate copies are compared in full. Two
    // absent images do not count as the same, which costs just a repaint.
    const bool same = m_image && image && (m_image->isSharedWith(*image) || *m_image == *image);
    if (same)
        return;
    m_image = std::move(image);
    m_scaled = QImage();
    if (!empty) {
        // Decoded in device pixels for sharpness: a 100-wide thumbnail at ratio 2 is decoded 200
        // wide, and paintEvent draws it back into the logical rectangle.
        const QSize pixels = (QSizeF(m_width, thumbHeight()) * devicePixelRatioF()).toSize();
        const QByteArray key = thumbKey(*m_image, pixels);
        if (const QImage *hit = thumbCache().object(key)) {
            // Copied at once, since the cache owns the object and a later insert may evict it. The
            // copy shares its pixels, so it is cheap.
            m_scaled = *hit;
        } else {
            m_scaled = decodeThumb(*m_image, pixels);
            // The cache takes ownership of the new image and may delete it immediately if it is
            // over the limit, which is why m_scaled remains a separate copy. An image under 1 KiB
            // still costs 1, so tiny ones count towards the limit. Refused pictures are not
            // cached.
            if (!m_scaled.isNull())
                thumbCache().insert(key, new QImage(m_scaled), int(std::max<qint64>(1, m_scaled.sizeInBytes() / 1024)));
        }
    }
    update();
}

int RichMenuThumb::thumbHeight() const
{
    // The small height rounded, and the large one twice that, so a small page is exactly half as high.
    const int small = int(std::lround(double(m_width) * kRichMenuSmallHeight / kRichMenuWidth));
    // Doubling comes after rounding: if the small height works out at 67.4 it becomes 67 and the
    // large one 134, where rounding the large height directly would give 135.
    return m_page && m_page->size == u"small"_s ? small : 2 * small;
}

QSize RichMenuThumb::sizeHint() const { return {m_width, thumbHeight()}; }

void RichMenuThumb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    const QRectF box = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, 5, 5);
    p.setClipPath(clip);
    p.fillRect(rect(), theme.scheme.surfaceContainer);
    const bool picture = !m_scaled.isNull();
    if (picture)
        p.drawImage(box, m_scaled);
    if (m_page) {
        QColor fill = Qt::transparent;
        QColor outline = QColor(255, 255, 255);
        outline.setAlphaF(0.85f);
        // White outlines alone stand out on a picture; without one the areas get a tinted fill and
        // outline in the LINE group's colour, with a stronger fill on dark themes.
        if (!picture) {
            const QColor line = theme.tokens.groupColor(u"line"_s).solid;
            fill = withAlpha(line, theme.isDark() ? 0.22 : 0.14);
            outline = withAlpha(line, 0.55);
        }
        ThumbPainter(m_page->areas, richMenuHeight(m_page->size), fill, outline).paint(p, box.size());
    }
    // The border is drawn unclipped, since the clip shares its rounded edge and would eat into the
    // line. Its half-pixel inset centres the 1-wide pen on whole pixels.
    p.setClipping(false);
    p.setPen(QPen(theme.tokens.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

// ---- Hover row --------------------------------------------------------------------------------

RmHoverRow::RmHoverRow(QWidget *content, std::function<void()> onTap, bool selected, QMargins insets, int radius,
                       QWidget *parent)
    : QWidget(parent), m_content(content), m_selected(selected), m_radius(std::max(0, radius))
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(insets);
    box->setSpacing(0);
    if (content)
        box->addWidget(content);
    setOnTap(std::move(onTap));
}

RmHoverRow::~RmHoverRow() = default;

void RmHoverRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void RmHoverRow::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        // A row that becomes tappable under the mouse shows its hover at once.
        setHovered(underMouse());
    } else {
        unsetCursor();
        // Losing the action in the middle of a press also forgets the press, so an action set
        // before the release is not fired by it.
        m_pressed = false;
        setHovered(false);
    }
    update();
}

void RmHoverRow::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void RmHoverRow::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A default QColor is invalid and means no fill. Selection is tested first, so hovering over a
    // selected row does not change its tint.
    QColor fill;
    if (m_selected)
        fill = theme.tokens.selectedFill;
    else if (m_hovered && m_onTap)
        fill = theme.tokens.rowHover;
    if (fill.isValid()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(shape, fill);
    }
    // The selection bar: 3 wide at the left edge, 10 short of the top and the bottom.
    if (m_selected && height() > 20)
        p.fillRect(QRect(0, 10, 3, height() - 20), theme.scheme.primary);
}

void RmHoverRow::enterEvent(QEnterEvent *event)
{
    // A row without an action never becomes hovered; if it gains one while the mouse is inside,
    // setOnTap catches up.
    if (m_onTap)
        setHovered(true);
    QWidget::enterEvent(event);
}

void RmHoverRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void RmHoverRow::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the whole row, its empty parts and plain labels included, the target
    // of the release.
    if (event->button() == Qt::LeftButton && m_onTap) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RmHoverRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared on whatever button is released, before the conditions are checked, so a press can
    // lead to at most one tap.
    const bool pressed = std::exchange(m_pressed, false);
    // Releasing outside the row cancels the tap, as with an ordinary button.
    if (event->button() == Qt::LeftButton && pressed && m_onTap && rect().contains(event->position().toPoint())) {
        event->accept();
        const std::function<void()> tap = m_onTap; // the tap may rebuild the list and delete this row
        tap();
        // Nothing may touch a member or call the base class after the tap, because the row may no
        // longer exist.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tovalia

#include "moc_richmenu_common.cpp"
