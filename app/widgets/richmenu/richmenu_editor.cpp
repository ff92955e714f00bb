/*
 * Builds the rich-menu editor as a tree of widgets that read one shared RichMenuState and keep
 * little of their own. Clicks, canvas gestures and page keys call the state; its `changed` signal
 * then runs the editor's refresh, which passes down through the work area to the canvas section
 * and the properties panel, while the header listens to the same signal itself. Asynchronous
 * operations are started detached, and handlers hold the state by QPointer because it may be
 * destroyed before they run. Widgets tied to one page or selection are replaced when their key
 * changes and updated in place otherwise. Width decides the arrangement: the header shrinks and
 * stacks, and the work area moves its canvas section and panel header between a side-by-side box
 * and one scrolling column.
 */
#include "widgets/richmenu/richmenu_editor.h"

#include "core/task_util.h"
#include "models/key_caps.h"
#include "models/richmenu/rich_menu_state.h"
#include "theme/theme_manager.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/richmenu/richmenu_area_toolbar.h"
#include "widgets/richmenu/richmenu_canvas.h"
#include "widgets/richmenu/richmenu_common.h"
#include "widgets/richmenu/richmenu_editor_panels.h"
#include "widgets/richmenu/richmenu_grid_dialog.h"
#include "widgets/richmenu/richmenu_group_picker.h"
#include "widgets/richmenu/richmenu_more_menu.h"
#include "widgets/richmenu/richmenu_page_tabs.h"
#include "widgets/richmenu/richmenu_painters.h"
#include "widgets/richmenu/richmenu_props_panel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Header widths in pixels, both compared with a strict less-than: at 800 the buttons keep their
// labels, at 700 they show icons only, and at 500 the icons also move beneath the title.
constexpr int kCompactHeader = 800;
constexpr int kStackedHeader = 560;

QWidget *rule(Qt::Orientation orientation) { return new RmDivider(orientation); }

// What a header button shows: its label and icon in full, or only the icon, still named by its
// tooltip.
struct HeaderButton {
    QPushButton *button;
    QString label;
    QString tooltip;
};

// A save started from a button: its answer matters only to the callers that wait for it.
QCoro::Task<void> saveDetached(QPointer<RichMenuState> state)
{
    // The pointer is a by-value parameter, so the coroutine frame keeps its own copy after the
    // click handler has returned. The check comes before the first use, so a click on a destroyed
    // state ends here.
    if (state)
        co_await state->save();
}

// The text of a group's status in the lock notice.
QString statusLabel(const QString &status) { return richMenuStatusLook(status, false).label; }

} // namespace

// ---- RmEditorHeader

RmEditorHeader::RmEditorHeader(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmEditorHeader"_s);
    // The button handlers below capture this pointer instead of the raw one. It turns null when
    // the state is destroyed, which makes a later click do nothing.
    QPointer<RichMenuState> target(state);
    m_outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(12);

    m_titleBlock = new QWidget;
    auto *titleColumn = new QVBoxLayout(m_titleBlock);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    // The picker and the plain title share this line; refresh shows one or the other, depending on
    // whether the page is narrow.
    m_picker = new RmGroupPicker(
        state,
        [target](const RichMenuGroup &group) {
            if (target)
                startDetached(target->select(group), "rich-menu switch");
        },
        [target] {
            if (target)
                startDetached(target->newGroup(), "rich-menu new group");
        });
    m_title = new KitText(QString(), textStyle(TextRole::titleMedium));
    m_title->setObjectName(u"rmGroupTitle"_s);
    m_title->setMaxLines(1);
    m_unsaved = new StatusPill(tr("尚未儲存"), StatusTone::warning);
    m_unsaved->setObjectName(u"rmUnsavedPill"_s);
    // The draft status is only a starting value: refresh sets the label and tone once the state
    // has a group.
    m_badge = new RichMenuStatusBadge(u"draft"_s, false);
    m_badge->setObjectName(u"rmStatusBadge"_s);
    titleLine->addWidget(m_picker);
    titleLine->addWidget(m_title);
    titleLine->addWidget(m_unsaved);
    titleLine->addWidget(m_badge);
    titleLine->addStretch(1);
    titleColumn->addLayout(titleLine);
    m_subtitle = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_subtitle->setObjectName(u"rmGroupSubtitle"_s);
    m_subtitle->setMaxLines(1);
    titleColumn->addWidget(m_subtitle);

    m_actions = new QWidget;
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    // Shown only while the menu is locked, when it takes the place of the picture, test, save and
    // publish buttons.
    m_duplicate = outlinedButton(tr("複製成新草稿"));
    m_duplicate->setIcon(lineIcon(Icon::copy));
    m_duplicate->setObjectName(u"rmDuplicateDraft"_s);
    connect(m_duplicate, &QPushButton::clicked, this, [target] {
        if (target)
            startDetached(target->duplicate(), "rich-menu duplicate");
    });
    m_picture = outlinedButton(tr("背景圖"));
    m_picture->setIcon(lineIcon(Icon::image));
    m_picture->setObjectName(u"rmPicture"_s);
    connect(m_picture, &QPushButton::clicked, this, [target] {
        if (target)
            startDetached(target->pickImage(), "rich-menu picture");
    });
    m_test = outlinedButton(tr("傳給測試帳號"));
    m_test->setIcon(lineIcon(Icon::send));
    m_test->setObjectName(u"rmSendTest"_s);
    connect(m_test, &QPushButton::clicked, this, [target] {
        if (target)
            startDetached(target->sendTest(), "rich-menu test");
    });
    m_save = outlinedButton(tr("儲存草稿"));
    m_save->setIcon(lineIcon(Icon::save));
    m_save->setObjectName(u"rmSave"_s);
    // No check is needed in the handler, since saveDetached tests the pointer itself.
    connect(m_save, &QPushButton::clicked, this, [target] { startDetached(saveDetached(target), "rich-menu save"); });
    m_publish = filledButton(tr("發布"));
    m_publish->setIcon(lineIcon(Icon::megaphone, [] { return currentScheme().onPrimary; }));
    m_publish->setObjectName(u"rmPublish"_s);
    connect(m_publish, &QPushButton::clicked, this, [target] {
        if (target)
            startDetached(target->publish(), "rich-menu publish");
    });
    // The callback reads the state when it runs, not when the button is built, so the entries
    // follow the group, lock and default status of that moment. Without a group it adds nothing.
    m_more = new RmMenuButton(lineIcon(Icon::menu), tr("更多動作"), [target](QMenu *menu) {
        if (!target || !target->group())
            return;
        // This reference serves only while the menu is being filled. The triggered handlers
        // capture `target` instead, because the group may have changed by the time an entry is
        // chosen.
        const RichMenuGroup &g = *target->group();
        QAction *rename = menu->addAction(lineIcon(Icon::pencil), tr("重新命名選單…"));
        rename->setObjectName(u"rmRenameGroup"_s);
        // The state is the context object, so Qt drops the connection when it is destroyed, even
        // if the menu is still open.
        QObject::connect(rename, &QAction::triggered, target, [target] {
            if (target)
                startDetached(target->renameGroup(), "rich-menu rename");
        });
        // A locked menu already has its duplicate button in the header, so the entry appears here
        // only for an editable one.
        if (!target->locked()) {
            QAction *copy = menu->addAction(lineIcon(Icon::copy), tr("複製成新草稿"));
            copy->setObjectName(u"rmDuplicateGroup"_s);
            QObject::connect(copy, &QAction::triggered, target, [target] {
                if (target)
                    startDetached(target->duplicate(), "rich-menu duplicate");
            });
        }
        menu->addSeparator();
        // The default menu cannot be deleted: its entry stays visible but disabled, with a label
        // giving the reason and an icon without the error colour.
        const bool live = target->isDefault();
        // A missing id is tested first, so a group that was never saved is offered as something to
        // discard, not to delete.
        const QString label = !g.id ? tr("捨棄這個新選單") : live ? tr("刪除（使用中的選單不可刪）") : tr("刪除選單");
        QAction *remove = menu->addAction(live ? lineIcon(Icon::trash) : lineIcon(Icon::trash, [] { return currentScheme().error; }),
                                          label);
        remove->setObjectName(u"rmDeleteGroup"_s);
        remove->setEnabled(!live);
        QObject::connect(remove, &QAction::triggered, target, [target] {
            if (target)
                startDetached(target->deleteGroup(), "rich-menu delete");
        });
    });
    m_more->setObjectName(u"rmMoreActions"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{m_duplicate, m_picture, m_test, m_save, m_publish, m_more})
        actions->addWidget(w);

    m_outer->addWidget(m_titleBlock, 1);
    m_outer->addWidget(m_actions, 0);
    // The header connects by itself and does not rely on the editor to refresh it. A null state
    // leaves it unconnected, and the refresh below then returns at once.
    if (state)
        connect(state, &RichMenuState::changed, this, &RmEditorHeader::refresh);
    refresh();
}

void RmEditorHeader::setNarrowPage(bool narrow)
{
    if (narrow == m_narrowPage)
        return;
    m_narrowPage = narrow;
    refresh();
}

// Rewrites the whole header from the state, so it can run any number of times. Without a group it
// returns early and leaves the last display as it was.
void RmEditorHeader::refresh()
{
    if (!m_state || !m_state->group())
        return;
    const RichMenuGroup &g = *m_state->group();
    const std::optional<RichMenu> page = m_state->cur();
    const bool locked = m_state->locked();
    const bool busy = m_state->busy().has_value();
    const bool live = m_state->isDefault();

    m_picker->setVisible(m_narrowPage);
    m_title->setVisible(!m_narrowPage);
    const QString name = richMenuGroupLabel(g.name);
    m_title->setText(name);
    m_title->setToolTip(plainToolTip(name));
    // The pill and the badge exclude each other: a group without an id has no published or draft
    // status worth showing yet, only that it is unsaved.
    m_unsaved->setVisible(!g.id);
    m_badge->setVisible(g.id.has_value());
    const RmStatusLook look = richMenuStatusLook(g.status, live);
    m_badge->setLabel(look.label);
    m_badge->setTone(look.tone);

    QString subtitle;
    if (page)
        subtitle = tr("%1 頁・%2 %3×%4")
                       .arg(g.pages.size())
                       .arg(richMenuSizeLabel(page->size))
                       .arg(kRichMenuWidth)
                       .arg(richMenuHeight(page->size));
    // Only a group that already has an id gets the suffix and the warning colour; a new one says
    // the same through its pill.
    const bool unsaved = g.id && m_state->dirty();
    if (unsaved)
        subtitle += tr("・有未儲存的修改");
    m_subtitle->setText(subtitle);
    // The flag is captured by value because the colour function can be called after refresh has
    // returned. The next refresh replaces the function along with the flag.
    m_subtitle->setColorFn([unsaved](const AppTheme &t) { return unsaved ? t.tokens.warning : t.scheme.onSurfaceVariant; });

    // Locking swaps the two sets of buttons: duplicate alone when locked, the four editing actions
    // otherwise. The more-actions button stays in both cases.
    m_duplicate->setVisible(locked);
    for (QPushButton *b : {m_picture, m_test, m_save, m_publish})
        b->setVisible(!locked);
    // Save is left out of this list because it needs a second condition, unsaved changes, besides
    // not being busy.
    for (QWidget *w : std::initializer_list<QWidget *>{m_duplicate, m_picture, m_test, m_publish, m_more})
        w->setEnabled(!busy);
    m_save->setEnabled(!busy && m_state->dirty());
    // Needed even when the width has not changed, since the picture button's tooltip names the
    // current page.
    applyCompact();
}

// Sets the label and tooltip of five buttons for the current value of `m_compact`. It runs from
// refresh when the state changes and from arrange when the width crosses the compact limit.
void RmEditorHeader::applyCompact()
{
    const std::optional<RichMenu> page = m_state ? m_state->cur() : std::nullopt;
    // The page index counts from zero, so index 0 reads as page 1. The page name is substituted
    // last, so a percent sequence typed into it is not taken for a placeholder.
    const QString pictureTip = page ? tr("上傳第 %1 頁「%2」的背景圖").arg(m_state->pageIndex() + 1).arg(page->pageName)
                                    : QString();
    const QString saveTip = tr("儲存草稿（%1）").arg(shortcutComboText(u"S"_s));
    // Publish gets a tooltip only in compact form, where its label is gone; with the label
    // showing, the tooltip is empty.
    for (const HeaderButton &b : {HeaderButton{m_duplicate, tr("複製成新草稿"), {}},
                                  HeaderButton{m_picture, tr("背景圖"), pictureTip},
                                  HeaderButton{m_test, tr("傳給測試帳號"), tr("只讓指定的 LINE 帳號看到這組選單（含所有分頁）")},
                                  HeaderButton{m_save, tr("儲存草稿"), saveTip},
                                  HeaderButton{m_publish, tr("發布"), m_compact ? tr("發布為預設") : QString()}})
        setIconOnly(b.button, b.label, b.tooltip, m_compact);
}

void RmEditorHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Turns the width into two flags and touches the layout only when one of them flips, so dragging
// the window within a band costs nothing. A width of 700 gives compact but not below; 500 gives
// both.
void RmEditorHeader::arrange()
{
    const bool compact = width() < kCompactHeader;
    const bool below = width() < kStackedHeader;
    if (m_arranged && compact == m_compact && below == m_below)
        return;
    m_arranged = true;
    if (compact != m_compact) {
        m_compact = compact;
        applyCompact();
    }
    if (below != m_below) {
        m_below = below;
        m_outer->setDirection(below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        // Stacked, the left alignment keeps the actions at their natural width instead of
        // stretching them across the header. Side by side, the empty value clears it again.
        m_outer->setAlignment(m_actions, below ? Qt::AlignLeft : Qt::Alignment());
    }
}

// ---- RmBusyBar

RmBusyBar::RmBusyBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"rmBusyBar"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_bar = new QProgressBar;
    // An equal minimum and maximum of zero is Qt's form for a bar with no known progress.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(2);
    new BusyBarAnimator(m_bar);
    m_label = new KitText(QString(), textStyle(TextRole::labelSmall));
    m_label->setObjectName(u"rmBusy"_s);
    m_label->setColorFn([](const AppTheme &t) { return t.scheme.primary; });
    column->addWidget(m_bar);
    column->addWidget(m_label);
}

// Changes the words only; the editor's refresh shows or hides the whole bar according to whether
// the state is busy.
void RmBusyBar::setText(const QString &text) { m_label->setText(text); }

// ---- RmCanvasSection

RmCanvasSection::RmCanvasSection(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmCanvasSection"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 12, 14, 10);
    m_column->setSpacing(10);
    QPointer<RichMenuState> target(state);

    // Starts with an empty input. The first refresh on an unlocked page supplies the values and
    // handlers.
    m_toolbar = new RichMenuAreaToolbar({});
    m_column->addWidget(m_toolbar, 0, Qt::AlignHCenter);
    // The canvas is not built here because it belongs to a particular page and size; refresh puts
    // one into this slot when there is a page to show.
    m_canvasSlot = new QVBoxLayout;
    m_canvasSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_canvasSlot, 1);

    m_prompt = new QWidget;
    m_prompt->setObjectName(u"rmEmptyPagePrompt"_s);
    auto *prompt = new QHBoxLayout(m_prompt);
    prompt->setContentsMargins(0, 0, 0, 0);
    prompt->setSpacing(8);
    prompt->addStretch(1);
    prompt->addWidget(new KitText(tr("這頁還沒有按鈕區塊："), textStyle(TextRole::bodyMedium)));
    QPushButton *grid = filledButton(tr("用格線產生器"));
    grid->setIcon(lineIcon(Icon::gridView, [] { return currentScheme().onPrimary; }));
    grid->setObjectName(u"rmPromptGrid"_s);
    connect(grid, &QPushButton::clicked, this, [this] { openRichMenuGrid(this, m_state); });
    QPushButton *draw = outlinedButton(tr("自己畫"));
    draw->setIcon(lineIcon(Icon::editNote));
    draw->setObjectName(u"rmPromptDraw"_s);
    connect(draw, &QPushButton::clicked, this, [target] {
        if (target)
            target->setDrawMode(true);
    });
    prompt->addWidget(grid);
    prompt->addWidget(draw);
    prompt->addStretch(1);
    m_column->addWidget(m_prompt);

    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(6);
    m_hintIcon = new QLabel;
    m_hintIcon->setFixedSize(16, 16);
    m_hint = mutedKitText(QString());
    m_hint->setObjectName(u"rmHint"_s);
    m_hint->setMaxLines(1);
    m_counter = mutedKitText(QString());
    m_counter->setObjectName(u"rmAreaCounter"_s);
    hintRow->addWidget(m_hintIcon);
    hintRow->addWidget(m_hint, 1);
    hintRow->addWidget(m_counter);
    m_column->addLayout(hintRow);
    refresh();
}

// Records the mode even when there is no canvas yet, since refresh uses `m_wide` for the stretch
// of a canvas it creates later.
void RmCanvasSection::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    if (m_canvas) {
        // Taking the canvas out and adding it again replaces its stretch factor. The widget
        // itself, with its state, is kept.
        m_canvasSlot->removeWidget(m_canvas);
        m_canvasSlot->addWidget(m_canvas, wide ? 1 : 0);
    }
    // In the wide arrangement the slot takes the spare height; in the scrolling column it gets no
    // stretch, so the canvas keeps the height it asks for.
    m_column->setStretchFactor(m_canvasSlot, wide ? 1 : 0);
}

void RmCanvasSection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTokens().canvas);
    // The dots go on after the fill, which would otherwise cover them.
    StagePainter(StagePainter::dotColor(currentTokens().isDark)).paint(p, size());
}

// Brings the toolbar, canvas, prompt and hint line up to date from the state. It needs both a
// group and a current page, and changes nothing when either is missing.
void RmCanvasSection::refresh()
{
    if (!m_state || !m_state->cur() || !m_state->group())
        return;
    const RichMenuGroup &g = *m_state->group();
    // Copied rather than referenced, so the page outlives whatever `cur()` returned and stays the
    // same through the whole refresh.
    const RichMenu page = *m_state->cur();
    const bool locked = m_state->locked();
    // This list supplies the counts in the toolbar and the counter, while the canvas below
    // receives the state's selection as it stands.
    const QList<int> valid = richMenuValidSelection(*m_state);
    QPointer<RichMenuState> state(m_state);

    // The toolbar, unless locked.
    m_toolbar->setVisible(!locked);
    // While locked, the hidden toolbar keeps its previous input; unlocking refreshes it before
    // use.
    if (!locked) {
        RichMenuAreaToolbarInput in;
        in.drawMode = m_state->drawMode();
        in.snap = m_state->snap();
        in.selectedCount = int(valid.size());
        in.areaCount = int(page.areas.size());
        in.alignToCanvas = m_state->alignToCanvas();
        in.onMode = [state](bool on) {
            if (state)
                state->setDrawMode(on);
        };
        in.onSnap = [state](bool on) {
            if (state)
                state->setSnap(on);
        };
        in.onAlignReference = [state](bool on) {
            if (state)
                state->setAlignToCanvas(on);
        };
        in.onAdd = [state] {
            if (state)
                state->addArea();
        };
        in.onGrid = [this] { openRichMenuGrid(this, m_state); };
        in.onSplit = [state](int count, bool sideBySide) {
            if (state)
                state->split(count, sideBySide);
        };
        in.onDuplicate = [state] {
            if (state)
                state->duplicateSelected();
        };
        in.onDelete = [state] {
            if (state)
                state->deleteSelected();
        };
        in.onAlign = [state](RmAlign kind) {
            if (state)
                state->align(kind);
        };
        in.onDistribute = [state](bool horizontal) {
            if (state)
                state->distribute(horizontal);
        };
        // The undo handler is set only when there is a step to undo, and redo likewise, so its
        // presence tells the toolbar whether the action exists.
        if (m_state->history().canUndo())
            in.onUndo = [state] {
                if (state)
                    state->undo();
            };
        if (m_state->history().canRedo())
            in.onRedo = [state] {
                if (state)
                    state->redo();
            };
        in.undoLabel = m_state->history().undoLabel();
        in.redoLabel = m_state->history().redoLabel();
        m_toolbar->setInput(std::move(in));
    }

    // The canvas: a fresh one for another page or size.
    const QString key = u"canvas-"_s + page.localKey + u"-"_s + page.size;
    if (!m_canvas || key != m_canvasKey) {
        if (m_canvas) {
            // The old canvas may be the sender of the event that led here, so it is deleted later,
            // not at once. Hiding it first keeps it from showing beside its successor.
            m_canvas->hide();
            m_canvas->deleteLater();
        }
        m_canvas = new RichMenuCanvas;
        m_canvas->setObjectName(u"rmCanvas"_s);
        m_canvasKey = key;
        // Adding it to the layout gives the new canvas its parent, and with that its owner.
        m_canvasSlot->addWidget(m_canvas, m_wide ? 1 : 0);
    }
    const RichMenuIssueList pageIssues = m_state->issues().forPage(m_state->pageIndex());
    RichMenuCanvasConfig config;
    config.core.size = page.size;
    config.core.areas = page.areas;
    config.core.selection = m_state->selection();
    config.core.readOnly = locked;
    // A draw mode left on in the state has no effect on a locked page.
    config.core.drawMode = m_state->drawMode() && !locked;
    config.core.snap = m_state->snap();
    config.core.select = [state](const QList<int> &indices) {
        if (state)
            state->setSelection(indices);
    };
    config.core.commit = [state](const QList<RichMenuArea> &areas, const QString &label, const std::optional<QString> &coalesce) {
        if (state)
            state->commitAreas(areas, label, coalesce);
    };
    // Left unset while locked, so the canvas has no handler through which to add an area.
    if (!locked)
        config.core.create = [state](const RichMenuArea &area) {
            if (state)
                state->addArea(area);
        };
    config.image = m_state->imageOf(page);
    // The id is tested before it is read. A page without one counts as not loading.
    config.imageLoading = page.id && m_state->loadingImages().contains(*page.id);
    // Errors are collected before warnings because the second loop skips areas already listed. An
    // area 2 with one error and two warnings ends up once in `errorAreas` and not in
    // `warningAreas`. Issues that name no area are passed over.
    for (const RichMenuIssue &issue : pageIssues)
        if (issue.areaIndex && !issue.warning && !config.errorAreas.contains(*issue.areaIndex))
            config.errorAreas.append(*issue.areaIndex);
    for (const RichMenuIssue &issue : pageIssues)
        if (issue.areaIndex && issue.warning && !config.errorAreas.contains(*issue.areaIndex) &&
            !config.warningAreas.contains(*issue.areaIndex))
            config.warningAreas.append(*issue.areaIndex);
    config.key = key;
    config.pageIndex = m_state->pageIndex();
    config.pageNames = g.pageNames();
    // The canvas names the areas to delete, unlike the toolbar's handler, which leaves the choice
    // to the state's own selection.
    config.remove = [state](const QList<int> &indices) {
        if (state)
            state->deleteSelected(indices);
    };
    config.duplicate = [state] {
        if (state)
            state->duplicateSelected();
    };
    config.setDrawMode = [state](bool on) {
        if (state)
            state->setDrawMode(on);
    };
    m_canvas->setConfig(std::move(config));

    // An empty page invites the user to add areas, unless it is locked and could not take any.
    m_prompt->setVisible(page.areas.isEmpty() && !locked);

    // The hint line and its counter.
    Icon icon = Icon::sparkle;
    QString hint;
    // The lock is tested first, so a locked page shows its viewing hint even if draw mode is still
    // on in the state.
    if (locked) {
        icon = Icon::eye;
        hint = tr("點選區塊可查看按鈕設定");
    } else if (m_state->drawMode()) {
        icon = Icon::editNote;
        hint = tr("繪製模式：在畫布上拖曳框出新區塊（Esc 或 V 回到選取）");
    } else {
        icon = Icon::hand;
        hint = tr("Shift 點選加選・空白處拖曳框選・拉把手縮放・方向鍵微調・%1 複製・Delete 刪除")
                   .arg(shortcutComboText(u"D"_s));
    }
    m_hintIcon->setPixmap(lineIcon(icon).pixmap(16, 16));
    m_hint->setText(hint);
    m_hint->setToolTip(plainToolTip(hint));
    // The denominator changes with the selection. With six areas and none selected it reads six
    // out of the allowed maximum; with two selected it reads two out of six.
    m_counter->setText(valid.isEmpty() ? tr("%1／%2 個區塊").arg(page.areas.size()).arg(kRichMenuMaxAreas)
                                       : tr("已選 %1／%2 個區塊").arg(valid.size()).arg(page.areas.size()));
}

// ---- RmWorkArea

RmWorkArea::RmWorkArea(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmWorkArea"_s);
    // Holds both arrangements, of which one is current. There is a single canvas section and a
    // single panel header, which arrange moves between them, so the canvas survives a change of
    // width.
    m_stack = new QStackedLayout(this);
    m_section = new RmCanvasSection(state);
    m_header = new RmPanelHeader(state);

    m_wideBox = new QWidget;
    auto *row = new QHBoxLayout(m_wideBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sectionSlot = new QVBoxLayout;
    m_sectionSlot->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_sectionSlot, 1);
    row->addWidget(rule(Qt::Vertical));
    m_side = new QWidget;
    m_side->setObjectName(u"rmSidePanel"_s);
    m_sideColumn = new QVBoxLayout(m_side);
    m_sideColumn->setContentsMargins(0, 0, 0, 0);
    m_sideColumn->setSpacing(0);
    row->addWidget(m_side);

    m_columnScroll = new QScrollArea;
    m_columnScroll->setObjectName(u"rmWorkColumn"_s);
    m_columnScroll->setWidgetResizable(true);
    m_columnScroll->setFrameShape(QFrame::NoFrame);
    m_columnScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *columnContent = new QWidget;
    m_columnLayout = new QVBoxLayout(columnContent);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    m_columnScroll->setWidget(columnContent);

    m_stack->addWidget(m_wideBox);
    m_stack->addWidget(m_columnScroll);
    // The real width is not known yet, so it starts side by side; resizeEvent switches to the
    // column if the width turns out too small. This call also does the first refresh, so it must
    // follow the creation of everything above.
    arrange(true);
}

// Zero in the column arrangement, where there is no separate side panel.
int RmWorkArea::panelWidth() const { return m_sideBySide ? m_side->width() : 0; }

QScrollArea *RmWorkArea::panelScroll() const { return m_sideBySide ? m_sideScroll : m_columnScroll; }

void RmWorkArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool sideBySide = width() >= kSideBySide;
    // Rebuilds only when the limit is crossed, since arrange discards the properties panel and its
    // scroll position.
    if (sideBySide != m_sideBySide)
        arrange(sideBySide);
    m_side->setFixedWidth(width() >= kWidePanel ? 340 : 300);
}

// Moves the shared section and header into the chosen arrangement and drops the properties panel,
// which refresh then builds again in its new place. The pointers are cleared so that refresh
// cannot mistake the dying panel for a usable one.
void RmWorkArea::arrange(bool sideBySide)
{
    m_sideBySide = sideBySide;
    if (m_props) {
        m_props->hide();
        m_props->deleteLater();
        m_props = nullptr;
    }
    if (m_sideScroll) {
        m_sideScroll->hide();
        m_sideScroll->deleteLater();
        m_sideScroll = nullptr;
    }
    // Empty the column (keeping the section and header, which move).
    while (QLayoutItem *item = m_columnLayout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != m_section && w != m_header) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_section->setWide(sideBySide);
    if (sideBySide) {
        // Adding a widget to a layout under another parent also reparents it, which is how the
        // section and header change sides.
        m_sectionSlot->addWidget(m_section);
        // Inserted at the top, so that the panel's scroll area, appended by refresh, comes beneath
        // it.
        m_sideColumn->insertWidget(0, m_header);
        m_stack->setCurrentWidget(m_wideBox);
    } else {
        m_columnLayout->addWidget(m_section);
        m_columnLayout->addWidget(rule(Qt::Horizontal));
        m_columnLayout->addWidget(m_header);
        m_stack->setCurrentWidget(m_columnScroll);
    }
    // Clearing the key makes the refresh below build a panel even though page and selection are
    // the same.
    m_panelKey.clear();
    refresh();
}

// Updates the section and header in place, then either refreshes the properties panel or replaces
// it. Without a current page it leaves everything as it was.
void RmWorkArea::refresh()
{
    if (!m_state || !m_state->cur())
        return;
    m_section->refresh();
    m_header->refresh();
    const QString key = richMenuPanelIdentity(*m_state);
    // The same identity keeps the existing panel, so an edit made in it does not lose the scroll
    // position.
    if (m_props && key == m_panelKey) {
        m_props->refresh();
        return;
    }
    // Another page or selection: the panel (and its scroll position) starts afresh.
    m_panelKey = key;
    if (m_props) {
        m_props->hide();
        // Deleted later because a control inside the panel may have caused this refresh and still
        // be handling its event.
        m_props->deleteLater();
    }
    m_props = new RmPropsPanel(m_state);
    if (m_sideBySide) {
        // Side by side, the scroll area owns its panel through `setWidget`, so both are replaced
        // together.
        if (m_sideScroll) {
            m_sideScroll->hide();
            m_sideScroll->deleteLater();
        }
        m_sideScroll = new QScrollArea;
        m_sideScroll->setObjectName(u"rmPanelScroll"_s);
        m_sideScroll->setWidgetResizable(true);
        m_sideScroll->setFrameShape(QFrame::NoFrame);
        m_sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_sideScroll->setWidget(m_props);
        m_sideColumn->addWidget(m_sideScroll, 1);
    } else {
        // In the column the panel is added last, after the header, and scrolls with the canvas
        // instead of having its own scroll area.
        m_columnLayout->addWidget(m_props);
    }
}

// ---- RichMenuEditor

RichMenuEditor::RichMenuEditor(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmEditor"_s);
    // The keyboard scope: a click on the editor's background brings its shortcuts back.
    setFocusPolicy(Qt::ClickFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *top = new QWidget;
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(20, 16, 20, 0);
    topColumn->setSpacing(10);
    m_header = new RmEditorHeader(state);
    topColumn->addWidget(m_header);
    m_busy = new RmBusyBar;
    topColumn->addWidget(m_busy);

    m_lock = new QWidget;
    m_lock->setObjectName(u"rmLockNotice"_s);
    auto *lockRow = new QHBoxLayout(m_lock);
    lockRow->setContentsMargins(0, 0, 0, 0);
    lockRow->setSpacing(8);
    auto *lockIcon = new QLabel;
    lockIcon->setPixmap(lineIcon(Icon::lock).pixmap(16, 16));
    lockRow->addWidget(lockIcon, 0, Qt::AlignTop);
    m_lockText = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_lockText->setObjectName(u"rmLockText"_s);
    m_lockText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    lockRow->addWidget(m_lockText, 1);
    topColumn->addWidget(m_lock);

    m_issueSlot = new QVBoxLayout;
    m_issueSlot->setContentsMargins(0, 0, 0, 0);
    topColumn->addLayout(m_issueSlot);

    QPointer<RichMenuState> target(state);
    RichMenuPageTabsInput tabs;
    // Built empty; refresh fills in the pages and handlers before the constructor ends if the
    // state has a group with pages.
    m_tabs = new RichMenuPageTabs(tabs);
    topColumn->addWidget(m_tabs);
    column->addWidget(top);

    m_work = new RmWorkArea(state);
    column->addWidget(rule(Qt::Horizontal));
    column->addWidget(m_work, 1);

    // The one connection for everything except the header: refresh passes the change on to the
    // work area, which has none of its own. The refresh after it shows a state that was already
    // loaded.
    if (state)
        connect(state, &RichMenuState::changed, this, &RichMenuEditor::refresh);
    refresh();
}

void RichMenuEditor::setNarrowPage(bool narrow) { m_header->setNarrowPage(narrow); }

// Updates the busy bar, lock notice, error summary and page tabs, then the work area. A group with
// no pages is treated like no group, and the last display remains.
void RichMenuEditor::refresh()
{
    if (!m_state || !m_state->group() || m_state->group()->pages.isEmpty())
        return;
    const RichMenuGroup &g = *m_state->group();
    const std::optional<QString> &busy = m_state->busy();
    m_busy->setText(busy.value_or(QString()));
    m_busy->setVisible(busy.has_value());

    const bool locked = m_state->locked();
    m_lock->setVisible(locked);
    // The default menu gets its own wording, since customers see it now; any other locked menu
    // names its status instead.
    if (locked)
        m_lockText->setText(m_state->isDefault()
                                ? tr("這是目前所有顧客看到的選單，內容不可修改（可改名）。要調整請複製成新草稿，測試後再發布。")
                                : tr("這個選單已發布過（%1），內容不可修改。需要調整請複製成新草稿。").arg(statusLabel(g.status)));

    // The issue summary while a failed check asked for it and errors remain.
    const RichMenuIssueList issues = m_state->issues();
    const RichMenuIssueList errors = issues.errors();
    // The joined texts serve as the summary's identity: errors A and B give A, newline, B,
    // newline. While they stay the same the widget is kept, and an empty key means no summary is
    // wanted.
    QString issuesKey;
    if (m_state->showIssues() && !errors.isEmpty())
        for (const RichMenuIssue &issue : errors)
            issuesKey += m_state->issueText(issue) + u'\n';
    if (issuesKey != m_issuesKey) {
        m_issuesKey = issuesKey;
        // Deleted later: the summary's own button may be what changed the state.
        if (m_issues) {
            m_issues->hide();
            m_issues->deleteLater();
        }
        // Cleared before the test below, so that no pointer to the old summary is left when there
        // is nothing new to show.
        m_issues = nullptr;
        if (!issuesKey.isEmpty()) {
            m_issues = new RmIssueSummary(m_state, errors);
            m_issueSlot->addWidget(m_issues);
        }
    }

    // The page tabs.
    RichMenuPageTabsInput tabs;
    tabs.pages = g.pages;
    tabs.current = m_state->pageIndex();
    tabs.locked = locked;
    // Pages with errors are marked whether or not the summary is showing. An error that names no
    // page marks none.
    for (const RichMenuIssue &issue : errors)
        if (issue.pageIndex)
            tabs.errorPages.insert(*issue.pageIndex);
    // Positions count from zero, as in `errorPages` and `current`, so they must be taken from the
    // same page list given to the tabs.
    for (int i = 0; i < g.pages.size(); ++i)
        if (!m_state->pageHasImage(g.pages.at(i)))
            tabs.noImagePages.insert(i);
    QPointer<RichMenuState> state(m_state);
    // Selecting, reordering and duplicating act on the state directly; adding, renaming and
    // deleting are coroutines and are started detached.
    tabs.onSelect = [state](int index) {
        if (state)
            state->selectPage(index);
    };
    tabs.onReorder = [state](int from, int to) {
        if (state)
            state->reorderPage(from, to);
    };
    tabs.onAdd = [state] {
        if (state)
            startDetached(state->addPage(), "rich-menu add page");
    };
    tabs.onRename = [state](int index) {
        if (state)
            startDetached(state->renamePage(index), "rich-menu rename page");
    };
    tabs.onDelete = [state](int index) {
        if (state)
            startDetached(state->deletePage(index), "rich-menu delete page");
    };
    tabs.onDuplicate = [state](int index) {
        if (state)
            state->duplicatePage(index);
    };
    m_tabs->setInput(std::move(tabs));

    m_work->refresh();
}

void RichMenuEditor::keyPressEvent(QKeyEvent *event)
{
    // Page keys are tried first. Anything they do not take goes to QWidget, which ignores it so
    // that it can travel on to the parent.
    if (richMenuPageKey(m_state, event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Null until a page has been shown, and replaced when the page or its size changes, so callers
// should fetch it again rather than keep it.
RichMenuCanvas *RichMenuEditor::canvas() const { return m_work->canvasSection()->canvas(); }
RichMenuAreaToolbar *RichMenuEditor::toolbar() const { return m_work->canvasSection()->toolbar(); }
QPushButton *RichMenuEditor::drawButton() const { return toolbar()->drawButton(); }
QPushButton *RichMenuEditor::addAreaButton() const { return toolbar()->addButton(); }
RmMultiPanel *RichMenuEditor::multiPanel() const
{
    // The properties panel exists only after a refresh with a current page, hence the null check.
    // The same panel is also replaced with each new selection identity.
    return m_work->propsPanel() ? m_work->propsPanel()->multiPanel() : nullptr;
}
QPushButton *RichMenuEditor::pictureButton() const { return m_header->pictureButton(); }
QPushButton *RichMenuEditor::testButton() const { return m_header->testButton(); }
QPushButton *RichMenuEditor::saveButton() const { return m_header->saveButton(); }
QPushButton *RichMenuEditor::publishButton() const { return m_header->publishButton(); }

} // namespace tovalia

#include "moc_richmenu_editor.cpp"
