/*
 * Shows the state of the rich-menu editor as a header strip and a body that is either page
 * settings, one area's editor or a multi-selection panel. The widgets hold the shared
 * RichMenuState through a QPointer, read it in refresh() and send input back through calls such as
 * setSelection, updatePage and commitAreas. refresh() runs once at the end of construction; after
 * a state change the owner calls it on the header and on the body, and RmPropsPanel hands it on to
 * the page panel, which hands it on to its image row. The texts of the editable fields take
 * another path, the fieldTextsChanged signal. Parts that depend on a list or selection are
 * compared by a string key or caption and rebuilt when that differs.
 */
#include "widgets/richmenu/richmenu_props_panel.h"

#include "core/task_util.h"
#include "models/richmenu/rich_menu_state.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_area_editor.h"
#include "widgets/richmenu/richmenu_common.h"
#include "widgets/richmenu/richmenu_editor_panels.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// These two limits are the right-hand number of the field counters. The line edits get no maximum
// length from them, so a longer text can still be typed and its counter then goes past the limit.
constexpr int kPageNameMax = 30;
constexpr int kChatBarMax = 14;

QWidget *divider() { return new RmDivider(Qt::Horizontal); }

// The messages of `issues` whose field is `field` (and, with `noArea`, that belong to no area),
// one a line.
QString messagesFor(const RichMenuIssueList &issues, const QString &field, bool noArea)
{
    // Warnings are skipped, so a field with nothing but warnings yields an empty string and
    // RmTextField::setError() goes back to the helper text. With noArea, an issue tied to one area
    // is left out here, since that area's row and editor carry it.
    QStringList lines;
    for (const RichMenuIssue &issue : issues)
        if (!issue.warning && issue.field == field && (!noArea || !issue.areaIndex))
            lines << issue.message;
    return lines.join(u'\n');
}

QLabel *iconLabel(Icon icon, std::function<QColor()> color, int size = 18)
{
    // The pixmap is drawn once, so the label keeps the colour that held when it was made. The
    // label has no parent until a layout takes it in.
    auto *label = new QLabel;
    label->setPixmap(lineIcon(icon, std::move(color)).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

RmDivider::RmDivider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"rmDivider"_s);
    // Only the thin side is fixed; the layout stretches the other.
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void RmDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTokens().border);
}

QList<int> richMenuValidSelection(const RichMenuState &state)
{
    // The stored selection can hold indices that the shown page does not have, so callers that
    // index into its areas go through this filter. With three areas, a selection of 4, 0, 2 gives
    // 0, 2: the order of the selection is kept, not sorted. Without a page the result is empty.
    QList<int> valid;
    const std::optional<RichMenu> page = state.cur();
    if (!page)
        return valid;
    for (int i : state.selection())
        if (i >= 0 && i < page->areas.size())
            valid.append(i);
    return valid;
}

QString richMenuPanelIdentity(const RichMenuState &state)
{
    const std::optional<RichMenu> page = state.cur();
    const QList<int> valid = richMenuValidSelection(state);
    // The sign keeps an index apart from a count: area 3 alone gives 3, three selected areas give
    // -3.
    const qsizetype n = valid.size() == 1 ? valid.first() : -valid.size();
    return u"panel-"_s + (page ? page->localKey : QString()) + u"-"_s + QString::number(n);
}

// ---- RmPanelHeader

RmPanelHeader::RmPanelHeader(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmPanelHeader"_s);
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the buttons off the last pixel row, where paintEvent() draws
    // the border.
    row->setContentsMargins(12, 0, 12, 1);
    row->setSpacing(8);
    // The lambdas hold their own QPointer, which turns null when the state is destroyed, so a
    // click after that does nothing.
    QPointer<RichMenuState> target(state);
    m_back = iconButton(lineIcon(Icon::arrowBack), tr("回到分頁設定與全部區塊（Esc）"));
    m_back->setObjectName(u"rmPanelBack"_s);
    connect(m_back, &QToolButton::clicked, this, [target] {
        if (target)
            target->setSelection({});
    });
    m_chip = new IconChip(lineIcon(Icon::gridView), 28);
    m_chip->setGroupKey(u"line"_s);
    m_title = new KitText(QString(), textStyle(TextRole::titleSmall));
    m_title->setObjectName(u"rmPanelTitle"_s);
    m_title->setMaxLines(1);
    m_delete = iconButton(lineIcon(Icon::trash, [] { return currentScheme().error; }), tr("刪除區塊（Delete）"));
    m_delete->setObjectName(u"rmPanelDelete"_s);
    connect(m_delete, &QToolButton::clicked, this, [target] {
        if (!target)
            return;
        // The selection is read again at the click rather than remembered from the last refresh().
        // The deletion goes ahead only if exactly one valid area is left, and the filtered list is
        // passed on, not the raw selection.
        const QList<int> valid = richMenuValidSelection(*target);
        if (valid.size() == 1)
            target->deleteSelected(valid);
    });
    row->addWidget(m_back);
    row->addWidget(m_chip);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addWidget(m_delete);
    // Must come last, as refresh() uses all four child widgets without checking them for null.
    refresh();
}

void RmPanelHeader::refresh()
{
    if (!m_state)
        return;
    // Goes by the valid selection, so stale indices alone count as nothing selected. Page and area
    // numbers are shown from 1: index 0 reads as 1.
    const QList<int> valid = richMenuValidSelection(*m_state);
    if (valid.isEmpty())
        m_title->setText(tr("第 %1 頁設定").arg(m_state->pageIndex() + 1));
    else if (valid.size() == 1)
        m_title->setText(tr("區塊 %1").arg(valid.first() + 1));
    else
        m_title->setText(tr("已選取 %1 個區塊").arg(valid.size()));
    // The back button and the chip take turns at the left edge: the chip shows when there is
    // nothing to go back from.
    m_back->setVisible(!valid.isEmpty());
    m_chip->setVisible(valid.isEmpty());
    // Deleting is offered for a single area and not while the group is locked; the click handler
    // checks the count again but not the lock.
    m_delete->setVisible(valid.size() == 1 && !m_state->locked());
}

void RmPanelHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), currentTokens().border);
}

// ---- RmTextField

RmTextField::RmTextField(const QString &label, const QString &helper, std::function<void(const QString &)> onEdited,
                         QWidget *parent)
    : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    auto *caption = new KitText(label, textStyle(TextRole::labelMedium));
    m_column->addWidget(caption);
    // This row has to stay the second item of m_column, after the caption, because setTrailing()
    // finds it again as itemAt(1).
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_field = new QLineEdit;
    m_field->setAccessibleName(label);
    caption->setBuddy(m_field);
    row->addWidget(m_field, 1);
    m_column->addLayout(row);
    auto *below = new QHBoxLayout;
    below->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_helper = mutedKitText(helper);
    m_error = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_error->setObjectName(u"rmFieldError"_s);
    m_error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_error->hide();
    texts->addWidget(m_helper);
    texts->addWidget(m_error);
    below->addLayout(texts, 1);
    m_counter = mutedKitText(QString());
    m_counter->setObjectName(u"rmFieldCounter"_s);
    m_counter->hide();
    below->addWidget(m_counter, 0, Qt::AlignTop);
    m_column->addLayout(below);
    // textEdited fires for typing but not for QLineEdit::setText(), so writing the state's text
    // into the field does not come back as an edit and start a loop.
    connect(m_field, &QLineEdit::textEdited, this, [onEdited = std::move(onEdited)](const QString &text) {
        if (onEdited)
            onEdited(text);
    });
}

void RmTextField::setText(const QString &text)
{
    // QLineEdit::setText() also drops the selection and the undo history, so an equal text must
    // not be written again while the user types.
    if (m_field->text() != text)
        m_field->setText(text);
}

void RmTextField::setReadOnly(bool readOnly) { m_field->setReadOnly(readOnly); }

void RmTextField::setError(const QString &error)
{
    // The error and the helper share one place: exactly one of them is shown after this call.
    // Several messages arrive as one text with line breaks.
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_helper->setVisible(error.isEmpty());
}

void RmTextField::setCounter(const QString &counter)
{
    m_counter->setText(counter);
    m_counter->setVisible(!counter.isEmpty());
}

void RmTextField::setTrailing(QWidget *trailing)
{
    // Without this check, passing the current widget again would delete it and then add the dead
    // pointer to the row.
    if (m_trailing == trailing)
        return;
    // The field owns its trailing widget, and the old one is deleted at once. So this must not be
    // called from a signal of that old widget. Passing null just removes it.
    delete m_trailing;
    m_trailing = trailing;
    if (trailing)
        static_cast<QHBoxLayout *>(m_column->itemAt(1)->layout())->addWidget(trailing);
}

// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// window around it is not shown yet, and the text would then be lost to the caller.
QString RmTextField::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }
QString RmTextField::counterText() const { return m_counter->isHidden() ? QString() : m_counter->text(); }

// ---- RmImageRow

RmImageRow::RmImageRow(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmImageRow"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const std::optional<RichMenu> page = state ? state->cur() : std::nullopt;
    m_thumb = new RichMenuThumb(64, page, page ? state->imageOf(*page) : std::nullopt);
    row->addWidget(m_thumb, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(4);
    m_icon = new QLabel;
    m_icon->setFixedSize(16, 16);
    m_status = new KitText(QString(), textStyle(TextRole::bodyMedium));
    m_status->setObjectName(u"rmImageStatus"_s);
    statusRow->addWidget(m_icon);
    statusRow->addWidget(m_status, 1);
    texts->addLayout(statusRow);
    // Without a page the text falls back to the height of the large size.
    const int height = page ? richMenuHeight(page->size) : kRichMenuLargeHeight;
    texts->addWidget(mutedKitText(tr("%1×%2・不符會自動裁切與壓縮").arg(kRichMenuWidth).arg(height)));
    row->addLayout(texts, 1);
    // Whether there is a button is settled here at construction; refresh() merely updates the one
    // that exists, and m_button stays null for a locked group.
    if (state && !state->locked()) {
        m_button = textButton(QString());
        m_button->setObjectName(u"rmImageButton"_s);
        QPointer<RichMenuState> target(state);
        connect(m_button, &QPushButton::clicked, this, [target] {
            if (target)
                startDetached(target->pickImage(), "rich-menu picture");
        });
        row->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    refresh();
}

void RmImageRow::refresh()
{
    // Without a state or a page the row keeps what it last showed.
    if (!m_state || !m_state->cur())
        return;
    const RichMenu page = *m_state->cur();
    const std::optional<QByteArray> bytes = m_state->imageOf(page);
    const bool pending = m_state->pending().contains(page.localKey);
    // A page can say it has a picture while its id is listed in noImage(); that counts as missing,
    // unless a newly picked picture is pending. Pending pictures are looked up by local key, since
    // a page may have no id yet, the other two sets by id.
    const bool missing = page.id && page.hasImage && m_state->noImage().contains(*page.id) && !pending;
    QString status;
    // The order decides: a picked picture wins over one already held, and held bytes win over a
    // running load. The last branch covers a page that has a picture whose bytes are neither here
    // nor being loaded.
    if (pending)
        status = tr("已選擇，儲存時上傳");
    else if (bytes)
        status = tr("已上傳");
    else if (page.id && m_state->loadingImages().contains(*page.id))
        status = tr("載入中…");
    else if (missing || !page.hasImage)
        status = tr("尚未上傳");
    else
        status = tr("已上傳");
    // Presence is worked out apart from the status text. A page with hasImage set, no bytes yet
    // and its id in loadingImages() reads as loading, but already gets the check mark and the
    // button text for replacing.
    m_present = bytes.has_value() || (page.hasImage && !missing);
    m_status->setText(status);
    m_icon->setPixmap(m_present ? lineIcon(Icon::checkCircle, [] { return currentTokens().success; }).pixmap(16, 16)
                                : lineIcon(Icon::error, [] { return currentTokens().warning; }).pixmap(16, 16));
    m_thumb->setPage(page);
    m_thumb->setImage(bytes);
    if (m_button) {
        m_button->setText(m_present ? tr("更換") : tr("上傳"));
        m_button->setEnabled(!m_state->busy());
    }
}

QString RmImageRow::statusText() const { return m_status->text(); }

// ---- RmNumberBadge

RmNumberBadge::RmNumberBadge(int number, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), m_number(number), m_color(std::move(color))
{
    setFixedSize(22, 22);
}

void RmNumberBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is asked for at each paint, so a repaint after a theme change shows the new one.
    // The disc is the same colour made faint, 22% opaque in the dark theme and 12% in the light
    // one, and the digits are drawn in it at full strength.
    const QColor solid = m_color();
    QColor fill = solid;
    fill.setAlphaF(currentTokens().isDark ? 0.22 : 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    QFont f = appFont(TextRole::labelSmall);
    f.setBold(true);
    p.setFont(f);
    p.setPen(solid);
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
}

// ---- RmAreaRow

RmAreaRow::RmAreaRow(RichMenuState *state, int index, const RichMenuIssueList &pageIssues, QWidget *parent)
    : QWidget(parent), m_state(state), m_index(index)
{
    const std::optional<RichMenu> page = state ? state->cur() : std::nullopt;
    // With no page, or an index past the end, the row shows a default area instead of reading out
    // of range. The check does not cover a negative index, so callers must pass 0 or more.
    const RichMenuArea area = page && index < page->areas.size() ? page->areas.at(index) : RichMenuArea{};
    bool error = false;
    bool any = false;
    // One error outweighs any number of warnings: two warnings and an error give the error mark,
    // two warnings alone the warning mark. Issues of the page as a whole have no area index and
    // match no row.
    for (const RichMenuIssue &issue : pageIssues)
        if (issue.areaIndex == index) {
            any = true;
            error = error || !issue.warning;
        }
    m_mark = error ? RmAreaMark::error : any ? RmAreaMark::warning : RmAreaMark::none;

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // A local copy lets the badge's colour function work without capturing this row.
    const RmAreaMark mark = m_mark;
    m_badge = new RmNumberBadge(index + 1, [mark] {
        switch (mark) {
        case RmAreaMark::error:
            return currentScheme().error;
        case RmAreaMark::warning:
            return currentTokens().warning;
        case RmAreaMark::none:
            break;
        }
        return currentTokens().groupColor(u"line"_s).solid;
    });
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new KitText(area.action.label.isEmpty() ? tr("未命名") : area.action.label, textStyle(TextRole::bodyMedium));
    m_title->setMaxLines(1);
    m_summary = mutedKitText(area.action.isNoop() ? tr("目前分頁標籤（不動作）")
                                                  : area.action.summaryWith(state ? state->group()->pageNames() : QStringList()));
    m_summary->setMaxLines(1);
    // The summary is limited to one line, so the tooltip carries its whole text.
    m_summary->setToolTip(plainToolTip(m_summary->text()));
    texts->addWidget(m_title);
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    if (mark == RmAreaMark::error) {
        QLabel *icon = iconLabel(Icon::error, [] { return currentScheme().error; });
        icon->setObjectName(u"rmAreaError"_s);
        row->addWidget(icon);
    } else if (mark == RmAreaMark::warning) {
        QLabel *icon = iconLabel(Icon::warning, [] { return currentTokens().warning; });
        icon->setObjectName(u"rmAreaWarning"_s);
        row->addWidget(icon);
    }
    row->addWidget(iconLabel(Icon::chevronRight, [] { return currentScheme().onSurfaceVariant; }));

    const bool selected = state && state->selection().contains(index);
    m_row = new RmHoverRow(content, [this] { tap(); }, selected, QMargins(12, 8, 12, 8), 0);
    m_row->setObjectName(u"rmAreaRow%1"_s.arg(index));
    m_row->setAccessibleName(m_title->text());
    // An event filter sees the mouse event before the row handles it, so m_tapModifiers is already
    // set when the row calls tap().
    m_row->installEventFilter(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_row);
}

bool RmAreaRow::eventFilter(QObject *watched, QEvent *event)
{
    // The row's tap carries no modifiers: note those of the click that makes it.
    if (watched == m_row && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        m_tapModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    // The event is noted, not consumed: the base class lets it through, and the row still gets its
    // click.
    return QWidget::eventFilter(watched, event);
}

void RmAreaRow::tap()
{
    if (!m_state)
        return;
    // Starting from a selection of 0, 2: a Shift click on row 2 leaves 0, a Shift click on row 1
    // gives 0, 2, 1, and a plain click on row 1 gives 1 alone.
    QList<int> selection = m_state->selection();
    if (m_tapModifiers & Qt::ShiftModifier) {
        if (selection.contains(m_index))
            selection.removeAll(m_index);
        else
            selection.append(m_index);
    } else {
        selection = {m_index};
    }
    // Views replaced by the new selection are deleted later, this row among them.
    m_state->setSelection(selection);
}

QString RmAreaRow::title() const { return m_title->text(); }
QString RmAreaRow::summary() const { return m_summary->text(); }

// ---- RmAreaList

RmAreaList::RmAreaList(RichMenuState *state, const QList<int> &indices, const RichMenuIssueList &pageIssues,
                       QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"rmAreaList"_s);
    auto *column = new QVBoxLayout(this);
    // The margin of 1 leaves room for the frame and the spacing of 1 for the dividers.
    // paintEvent() draws into these gaps, so the numbers there and here must change together.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(1);
    for (int i : indices) {
        auto *row = new RmAreaRow(state, i, pageIssues);
        m_rows.append(row);
        column->addWidget(row);
    }
}

void RmAreaList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor border = currentTokens().border;
    QPainterPath frame;
    // The half-pixel inset puts the middle of the 1-pixel pen on pixel centres, so the straight
    // edges come out sharp and inside the widget.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
    for (int i = 1; i < m_rows.size(); ++i) {
        // The divider goes in the gap just above each row but the first. If row 0 starts at 1 and
        // is 40 high, it covers 1 to 40, row 1 starts at 42, and the line is drawn at 41.
        const int y = m_rows.at(i)->geometry().top() - 1;
        p.fillRect(QRect(1, y, width() - 2, 1), border);
    }
}

// ---- RmPagePanel

RmPagePanel::RmPagePanel(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmPagePanel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    QPointer<RichMenuState> target(state);
    const bool locked = state && state->locked();

    column->addWidget(new RmSectionLabel(tr("選單")));
    m_name = new RmTextField(tr("選單名稱"), tr("只有後台看得到，方便辨識"), [target](const QString &text) {
        if (!target)
            return;
        // The callback holds the text by reference, so it must be run before updateGroup()
        // returns. The page name and chat-bar fields below rely on the same of updatePage().
        target->updateGroup([&text](const RichMenuGroup &g) { return g.copyWith({.name = text}); });
        target->syncControllers();
    });
    m_name->setObjectName(u"rmNameField"_s);
    // While locked the name field is read-only, and renaming goes through renameGroup() instead.
    if (locked) {
        m_rename = iconButton(lineIcon(Icon::pencil), tr("重新命名"));
        m_rename->setObjectName(u"rmRenameInPanel"_s);
        connect(m_rename, &QToolButton::clicked, this, [target] {
            if (target)
                startDetached(target->renameGroup(), "rich-menu rename");
        });
        m_name->setTrailing(m_rename);
    }
    column->addWidget(m_name);
    column->addWidget(divider());
    // An empty layout holds the place in the column, so that a label replaced in refresh() lands
    // in the same spot rather than at the end. The areas label and the list have such slots too.
    m_pageLabelSlot = new QVBoxLayout;
    m_pageLabelSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_pageLabelSlot);
    m_pageName = new RmTextField(tr("分頁名稱"), tr("後台與分頁列顯示"), [target](const QString &text) {
        if (!target)
            return;
        target->updatePage([&text](const RichMenu &p) { return p.copyWith({.pageName = text}); });
        target->syncControllers();
    });
    m_pageName->setObjectName(u"rmPageNameField"_s);
    column->addWidget(m_pageName);
    m_chatBar = new RmTextField(tr("選單列文字"), tr("聊天室下方的選單列"), [target](const QString &text) {
        if (!target)
            return;
        target->updatePage([&text](const RichMenu &p) { return p.copyWith({.chatBarText = text}); });
        target->syncControllers();
    });
    m_chatBar->setObjectName(u"rmChatBarField"_s);
    column->addWidget(m_chatBar);
    m_size = mutedKitText(QString());
    m_size->setObjectName(u"rmSizeLine"_s);
    column->addWidget(m_size);
    m_unreachable = new Callout(tr("其他頁還沒有按鈕會切換到這一頁，顧客看不到它。請在其他頁加一個「切換分頁」按鈕。"),
                                StatusTone::warning);
    m_unreachable->setObjectName(u"rmUnreachable"_s);
    column->addWidget(m_unreachable);
    column->addWidget(divider());
    column->addWidget(new RmSectionLabel(tr("背景圖")));
    m_image = new RmImageRow(state);
    column->addWidget(m_image);
    column->addWidget(divider());
    m_areasLabelSlot = new QVBoxLayout;
    m_areasLabelSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_areasLabelSlot);
    m_areasError = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_areasError->setObjectName(u"rmAreasError"_s);
    m_areasError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    column->addWidget(m_areasError);
    m_hint = mutedKitText(tr("用畫布上方的「格線產生器」一次產生，或切到繪製工具（R）在畫布上拖曳。"));
    m_hint->setObjectName(u"rmAreasHint"_s);
    column->addWidget(m_hint);
    m_listSlot = new QVBoxLayout;
    m_listSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listSlot);
    column->addStretch(1);

    if (state)
        connect(state, &RichMenuState::fieldTextsChanged, this, &RmPagePanel::syncFields);
    // Both calls are needed for the first display: refresh() sets errors, counters and lists but
    // leaves the texts of the three fields alone.
    syncFields();
    refresh();
}

void RmPagePanel::syncFields()
{
    if (!m_state)
        return;
    m_name->setText(m_state->nameText());
    m_pageName->setText(m_state->pageNameText());
    m_chatBar->setText(m_state->chatBarText());
}

void RmPagePanel::refresh()
{
    if (!m_state || !m_state->group() || !m_state->cur())
        return;
    const RichMenuGroup &g = *m_state->group();
    const RichMenu page = *m_state->cur();
    const int index = m_state->pageIndex();
    const bool locked = m_state->locked();
    const RichMenuIssueList issues = m_state->issues();
    const RichMenuIssueList pageIssues = issues.forPage(index);

    // The field texts follow the state's own (fieldTextsChanged), never a half-updated copy.
    RichMenuIssueList groupIssues;
    // Issues without a page index belong to the group; they feed the error under the group name
    // and are kept apart from those of the page.
    for (const RichMenuIssue &issue : issues)
        if (!issue.pageIndex)
            groupIssues.append(issue);
    m_name->setReadOnly(locked);
    m_name->setError(messagesFor(groupIssues, u"name"_s, false));
    if (m_rename)
        m_rename->setEnabled(!m_state->busy());

    // The label is replaced when another page number has to be shown. It can be deleted at once
    // because it is given no button whose click could be running at that moment; on the first pass
    // the pointer is null, which delete ignores.
    if (!m_pageLabel || m_pageLabel->caption() != tr("第 %1 頁").arg(index + 1)) {
        delete m_pageLabel;
        m_pageLabel = new RmSectionLabel(tr("第 %1 頁").arg(index + 1));
        m_pageLabelSlot->addWidget(m_pageLabel);
    }
    m_pageName->setReadOnly(locked);
    m_pageName->setCounter(u"%1 / %2"_s.arg(charCount(page.pageName)).arg(kPageNameMax));
    m_pageName->setError(messagesFor(pageIssues, u"page_name"_s, true));
    m_chatBar->setReadOnly(locked);
    m_chatBar->setCounter(u"%1 / %2"_s.arg(charCount(page.chatBarText)).arg(kChatBarMax));
    m_chatBar->setError(messagesFor(pageIssues, u"chat_bar_text"_s, true));
    m_size->setText(tr("%1 %2×%3・建立後不能更改")
                        .arg(richMenuSizeLabel(page.size))
                        .arg(kRichMenuWidth)
                        .arg(richMenuHeight(page.size)));
    // The first page is exempt, and so is a group of one page. With three pages and the third
    // shown, the warning appears when countLinksTo() finds no link to index 2.
    m_unreachable->setVisible(g.pages.size() > 1 && index > 0 && countLinksTo(g.pages, index) == 0);
    m_image->refresh();

    // "按鈕區塊　n／20" and "新增".
    const QString caption = tr("按鈕區塊\u3000%1／%2").arg(page.areas.size()).arg(kRichMenuMaxAreas);
    // The caption holds the number of areas, so adding or removing one builds a new label together
    // with its button.
    if (!m_areasLabel || caption != m_areasCaption) {
        m_areasCaption = caption;
        QPushButton *add = nullptr;
        if (!locked) {
            add = textButton(tr("新增"));
            add->setIcon(lineIcon(Icon::add));
            add->setObjectName(u"rmPanelAdd"_s);
            QPointer<RichMenuState> target(m_state);
            connect(add, &QPushButton::clicked, this, [target] {
                if (target)
                    target->addArea();
            });
        }
        // A click on the button inside this label adds an area and can lead back here, so the old
        // label is hidden now and deleted later instead of under its own click handler.
        if (m_areasLabel) {
            m_areasLabel->hide();
            m_areasLabel->deleteLater();
        }
        m_areasLabel = new RmSectionLabel(caption, add);
        // Replaced together with the label, so that m_add does not go on pointing at the old
        // button. It is null while locked.
        m_add = add;
        m_areasLabelSlot->addWidget(m_areasLabel);
    }
    if (m_add)
        m_add->setEnabled(page.areas.size() < kRichMenuMaxAreas);
    // Only errors about the areas as a whole appear here; those of a single area mark its row.
    const QString areasError = messagesFor(pageIssues, u"areas"_s, true);
    m_areasError->setText(areasError);
    m_areasError->setVisible(!areasError.isEmpty());
    m_hint->setVisible(page.areas.isEmpty());

    // The list, rebuilt only when what it shows changed.
    QStringList parts;
    // The key gathers what the rows display: label, summary and no-op flag of each area, then the
    // selection and the issues. The control characters keep neighbouring texts apart, so "ab" with
    // "c" and "a" with "bc" give different keys.
    for (const RichMenuArea &a : page.areas)
        parts << a.action.label + u'\x1f' + a.action.summaryWith(g.pageNames()) + u'\x1f' + QString::number(a.action.isNoop());
    for (int i : m_state->selection())
        parts << QString::number(i);
    for (const RichMenuIssue &issue : pageIssues)
        parts << issue.toString() + QString::number(issue.warning);
    const QString key = parts.join(u'\x1e') + u'|' + QString::number(page.areas.size());
    // The second condition builds the list whenever there are areas but no list widget, even if
    // the key is unchanged.
    if (key != m_listKey || (!m_list && !page.areas.isEmpty())) {
        m_listKey = key;
        // Often a click on one of these rows is what changed the selection, and its handler may
        // still be running. Hence hide() for the screen and deleteLater() for the object.
        if (m_list) {
            m_list->hide();
            m_list->deleteLater();
            m_list = nullptr;
        }
        if (!page.areas.isEmpty()) {
            QList<int> all;
            for (int i = 0; i < page.areas.size(); ++i)
                all << i;
            m_list = new RmAreaList(m_state, all, pageIssues);
            m_listSlot->addWidget(m_list);
        }
    }
}

// ---- RmPropsPanel

RmPropsPanel::RmPropsPanel(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmPropsPanel"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    refresh();
}

void RmPropsPanel::clear()
{
    // At most one of the three bodies exists at a time. The call can come from a signal of the
    // very body being replaced, so it is hidden and deleted later, while the pointers are reset at
    // once and the accessors return null from here on.
    for (QWidget *w : std::initializer_list<QWidget *>{m_page, m_area, m_multi})
        if (w) {
            w->hide();
            w->deleteLater();
        }
    m_page = nullptr;
    m_area = nullptr;
    m_multi = nullptr;
    // The keys go with the widgets they describe, so a later refresh() cannot match the key of a
    // body that is gone.
    m_areaKey.clear();
    m_multiKey.clear();
}

void RmPropsPanel::refresh()
{
    if (!m_state || !m_state->cur())
        return;
    const RichMenu page = *m_state->cur();
    const QList<int> valid = richMenuValidSelection(*m_state);
    const RichMenuIssueList pageIssues = m_state->issues().forPage(m_state->pageIndex());

    if (valid.isEmpty()) {
        // The page panel is kept when another page is shown and just refreshed. A new one needs no
        // extra call, as its constructor refreshes it.
        if (!m_page) {
            clear();
            m_page = new RmPagePanel(m_state);
            m_column->addWidget(m_page);
        } else {
            m_page->refresh();
        }
        return;
    }
    if (valid.size() == 1) {
        const int index = valid.first();
        RichMenuAreaEditorInput input;
        input.areaIndex = index;
        input.area = page.areas.at(index);
        input.pageHeight = richMenuHeight(page.size);
        // Warnings are passed along with errors; issues of other areas and of the whole page are
        // left out.
        for (const RichMenuIssue &issue : pageIssues)
            if (issue.areaIndex == index)
                input.issues.append(issue);
        input.mapUrl = m_state->mapUrl();
        input.readOnly = m_state->locked();
        input.pageNames = m_state->group()->pageNames();
        input.currentPage = m_state->pageIndex();
        const QString key = richMenuAreaEditorKey(page.localKey, index);
        // While page and index stay the same, the editor is updated in place, also after its own
        // commits. Another page or another area changes the key and gets a new editor.
        if (m_area && key == m_areaKey) {
            m_area->setInput(input);
            return;
        }
        clear();
        QPointer<RichMenuState> target(m_state);
        const QString localKey = page.localKey;
        m_area = new RichMenuAreaEditor(
            input,
            [target, index, localKey](const RichMenuArea &area, const QString &label, const std::optional<QString> &mergeKey) {
                // The editor can still report after the selection or page has moved on, as it is
                // deleted later. An edit is dropped when the state is gone or another page is
                // shown; the local key is compared because the page index could now mean a
                // different page.
                if (!target || !target->cur() || target->cur()->localKey != localKey)
                    return;
                // The areas are read again at the commit, so changes made to the others since the
                // editor was built are kept. If the page has shrunk to two areas, an edit for
                // index 2 is dropped.
                QList<RichMenuArea> areas = target->cur()->areas;
                if (index >= areas.size())
                    return;
                areas[index] = area;
                target->commitAreas(areas, label, mergeKey);
            });
        m_area->setObjectName(u"rmAreaEditor"_s);
        m_area->setContentsMargins(16, 12, 16, 16); // as the page panel's column
        m_areaKey = key;
        m_column->addWidget(m_area);
        return;
    }
    // Two or more: the multi-selection panel, built anew when what it shows changed.
    QStringList parts;
    // There is no update in place for this panel, so everything it depends on goes into the key.
    // An area 1 at 0,0 sized 800 by 400 and labelled A adds "1:0,0,800,400:A". The label is filled
    // in last, so a "%2" typed into it is not taken for a placeholder.
    for (int i : valid) {
        const RichMenuArea &a = page.areas.at(i);
        parts << u"%1:%2,%3,%4,%5:%6"_s.arg(i).arg(a.x).arg(a.y).arg(a.w).arg(a.h).arg(a.action.label);
    }
    QString key = parts.join(u';') + u"|%1|%2|%3"_s.arg(m_state->locked()).arg(m_state->alignToCanvas()).arg(m_state->pageIndex());
    // The issues of the whole page count, not just those of the selected areas, because the panel
    // is given all of them.
    for (const RichMenuIssue &issue : pageIssues)
        key += issue.toString();
    if (m_multi && key == m_multiKey)
        return;
    clear();
    m_multi = new RmMultiPanel(m_state, valid, pageIssues);
    m_multi->setContentsMargins(16, 12, 16, 16);
    // Set after clear(), which empties it; the other way round, the next refresh() would find no
    // match and rebuild the panel each time.
    m_multiKey = key;
    m_column->addWidget(m_multi);
}

} // namespace tovalia

#include "moc_richmenu_props_panel.cpp"
