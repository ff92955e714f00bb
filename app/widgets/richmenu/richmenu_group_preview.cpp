/*
 * Builds the view of the open group once, in the constructor, and from then on only updates it
 * from the shared RichMenuState. The buttons either emit a request signal or call a method of the
 * state; the state's changed signal then runs refresh(), which writes names, enabled flags and a
 * new canvas configuration back into the widgets and ends with refreshPanels(). The page chips,
 * the issue banner and the multi-selection panel are rebuilt only when the names or the text key
 * they were built from differ. The state is held weakly, so each callback checks it before use.
 */
#include "widgets/richmenu/richmenu_group_preview.h"

#include "models/richmenu/rich_menu_state.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/richmenu/richmenu_canvas.h"
#include "widgets/richmenu/richmenu_common.h"
#include "widgets/richmenu/richmenu_editor_panels.h"
#include "widgets/richmenu/richmenu_group_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

// ---- RmGroupPreview

RmGroupPreview::RmGroupPreview(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_name = new KitText(QString(), textStyle(TextRole::titleMedium));
    // The name is the user's own text: plain format shows something like "<b>" as typed instead of
    // reading it as markup.
    m_name->setTextFormat(Qt::PlainText);
    m_status = new StatusPill(QString());
    m_status->setDot(true);
    m_unsaved = new StatusPill(tr("尚未儲存"), StatusTone::warning);
    m_unsaved->setObjectName(u"rmUnsavedPill"_s);
    titleRow->addWidget(m_name);
    titleRow->addWidget(m_status);
    titleRow->addWidget(m_unsaved);
    titleRow->addStretch(1);
    m_rename = outlinedButton(tr("重新命名"));
    m_rename->setIcon(lineIcon(Icon::pencil));
    m_duplicate = outlinedButton(tr("複製"));
    m_duplicate->setIcon(lineIcon(Icon::copy));
    m_delete = outlinedButton(tr("刪除"));
    m_delete->setIcon(lineIcon(Icon::trash));
    for (QPushButton *b : {m_rename, m_duplicate, m_delete})
        titleRow->addWidget(b);
    // These three only ask. The group is not changed here, and the work is left to whoever
    // connects to the signals.
    connect(m_rename, &QPushButton::clicked, this, &RmGroupPreview::renameRequested);
    connect(m_duplicate, &QPushButton::clicked, this, &RmGroupPreview::duplicateRequested);
    connect(m_delete, &QPushButton::clicked, this, &RmGroupPreview::deleteRequested);
    column->addLayout(titleRow);

    // A widget around the row, not a bare layout, lets refresh() hide all four buttons in one call
    // when the group is locked.
    m_sendRow = new QWidget;
    auto *sendRow = new QHBoxLayout(m_sendRow);
    sendRow->setContentsMargins(0, 0, 0, 0);
    sendRow->setSpacing(8);
    m_picture = outlinedButton(tr("背景圖"));
    m_picture->setIcon(lineIcon(Icon::image));
    m_picture->setObjectName(u"rmPicture"_s);
    m_test = outlinedButton(tr("傳給測試帳號"));
    m_test->setIcon(lineIcon(Icon::send));
    m_test->setObjectName(u"rmSendTest"_s);
    m_test->setToolTip(tr("只讓指定的 LINE 帳號看到這組選單（含所有分頁）"));
    m_save = outlinedButton(tr("儲存草稿"));
    m_save->setIcon(lineIcon(Icon::save));
    m_save->setObjectName(u"rmSave"_s);
    // The native form of the shortcut fits the desktop: Ctrl+S on Linux, ⌘S on macOS, where Qt
    // maps CTRL to Command.
    m_save->setToolTip(tr("儲存草稿（%1）").arg(QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)));
    m_publish = filledButton(tr("發布"));
    m_publish->setIcon(lineIcon(Icon::megaphone, [] { return currentScheme().onPrimary; }));
    m_publish->setObjectName(u"rmPublish"_s);
    sendRow->addWidget(m_picture);
    sendRow->addStretch(1);
    sendRow->addWidget(m_test);
    sendRow->addWidget(m_save);
    sendRow->addWidget(m_publish);
    connect(m_picture, &QPushButton::clicked, this, &RmGroupPreview::pictureRequested);
    connect(m_test, &QPushButton::clicked, this, &RmGroupPreview::testRequested);
    connect(m_save, &QPushButton::clicked, this, &RmGroupPreview::saveRequested);
    connect(m_publish, &QPushButton::clicked, this, &RmGroupPreview::publishRequested);
    column->addWidget(m_sendRow);

    // An empty layout that holds the banner's place between the send row and the note;
    // refreshPanels() fills and empties it.
    m_issueSlot = new QVBoxLayout;
    m_issueSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_issueSlot);

    m_note = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_note->setWordWrap(true);
    m_note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_note);

    m_chipBox = new QWidget;
    m_chipRow = new QHBoxLayout(m_chipBox);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    // The stretch stays the last item: refresh() inserts chip i at position i, in front of it,
    // which keeps the chips packed to the left.
    m_chipRow->addStretch(1);
    column->addWidget(m_chipBox);

    m_tools = new QWidget;
    auto *toolRow = new QHBoxLayout(m_tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(8);
    m_addArea = outlinedButton(tr("新增區塊"));
    m_addArea->setIcon(lineIcon(Icon::addBox));
    m_addArea->setObjectName(u"rmAddArea"_s);
    connect(m_addArea, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->addArea();
    });
    m_draw = outlinedButton(tr("繪製區塊"));
    m_draw->setIcon(lineIcon(Icon::editNote));
    m_draw->setObjectName(u"rmDrawMode"_s);
    m_draw->setCheckable(true);
    // clicked fires for the user's click but not for setChecked(), so refresh() can set the button
    // from the state without calling back into it. With toggled, each refresh that changes the
    // button would call setDrawMode() again.
    connect(m_draw, &QPushButton::clicked, this, [this](bool on) {
        if (m_state)
            m_state->setDrawMode(on);
    });
    m_snap = outlinedButton(tr("吸附"));
    m_snap->setObjectName(u"rmSnap"_s);
    m_snap->setCheckable(true);
    connect(m_snap, &QPushButton::clicked, this, [this](bool on) {
        if (m_state)
            m_state->setSnap(on);
    });
    auto *hint = new KitText(tr("拖曳移動區塊，拉角落調整大小；Shift 點選或框選多個"), textStyle(TextRole::bodySmall));
    hint->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    toolRow->addWidget(m_addArea);
    toolRow->addWidget(m_draw);
    toolRow->addWidget(m_snap);
    toolRow->addSpacing(6);
    toolRow->addWidget(hint, 1);
    column->addWidget(m_tools);

    auto *canvasRow = new QHBoxLayout;
    canvasRow->setSpacing(16);
    m_canvas = new RichMenuCanvas;
    // The canvas takes the width that is left over. The panel box beside it is 280 wide, and while
    // it is hidden the layout gives that width to the canvas as well.
    canvasRow->addWidget(m_canvas, 1, Qt::AlignTop);
    auto *panelBox = new QWidget;
    panelBox->setFixedWidth(280);
    m_panelSlot = new QVBoxLayout(panelBox);
    m_panelSlot->setContentsMargins(0, 0, 0, 0);
    canvasRow->addWidget(panelBox, 0, Qt::AlignTop);
    panelBox->hide();
    column->addLayout(canvasRow);
    column->addStretch(1);

    // The signal reports later changes only, so the first fill is the direct call to refresh()
    // below.
    if (state)
        connect(state, &RichMenuState::changed, this, &RmGroupPreview::refresh);
    refresh();
}

void RmGroupPreview::refresh()
{
    // Without a state or an open group the widgets keep what they last showed. Everything below,
    // refreshPanels() included, relies on both being there.
    if (!m_state || !m_state->group())
        return;
    const RichMenuGroup &g = *m_state->group();
    m_name->setText(richMenuGroupLabel(g.name));
    const RmStatusLook look = richMenuStatusLook(g.status, m_state->isDefault());
    m_status->setLabel(look.label);
    m_status->setTone(look.tone);
    m_unsaved->setVisible(m_state->dirty());
    // Locked comes first: a locked group gets the first note whether or not it has an id. An
    // unlocked one without an id gets the second, and an unlocked stored one gets no note, which
    // also hides the label.
    QString note;
    if (m_state->locked())
        note = tr("這份選單已發布或正在使用，內容不能修改；可以重新命名或複製成新草稿。");
    else if (!g.id)
        note = tr("新選單還沒有存到雲端。");
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    const bool busy = m_state->busy().has_value();
    // m_save is not in this list because it also needs unsaved changes. m_picture is, but it is
    // set again further down, where a shown page is required too.
    for (QPushButton *b : {m_rename, m_duplicate, m_delete, m_picture, m_test, m_publish})
        b->setEnabled(!busy);
    m_save->setEnabled(!busy && m_state->dirty());
    m_sendRow->setVisible(!m_state->locked());
    // Page indices start at 0 and the text counts from 1, so index 0 reads "第 1 頁". Without a
    // shown page the old tooltip stays, on a button that is disabled just below.
    if (const std::optional<RichMenu> shown = m_state->cur())
        m_picture->setToolTip(tr("上傳第 %1 頁「%2」的背景圖").arg(m_state->pageIndex() + 1).arg(shown->pageName));
    m_picture->setEnabled(!busy && m_state->cur().has_value());

    const QStringList names = g.pageNames();
    // With unchanged names the chips stay as they are, so a refresh caused by a chip's own click
    // does not delete the button that is still emitting. A rename, a new page or a new order
    // changes the list and rebuilds them all.
    if (names != m_chipNames) {
        qDeleteAll(m_chips);
        m_chips.clear();
        m_chipNames = names;
        for (int i = 0; i < names.size(); ++i) {
            // A blank name falls back to the page's number: the names "" and "優惠" give the chips
            // "第 1 頁" and "優惠".
            QPushButton *chip = outlinedButton(names.at(i).trimmed().isEmpty() ? tr("第 %1 頁").arg(i + 1) : names.at(i));
            chip->setCheckable(true);
            chip->setObjectName(u"rmPageChip%1"_s.arg(i));
            // The index is captured by value and stays right because a different list of names
            // replaces every chip.
            connect(chip, &QPushButton::clicked, this, [this, i] {
                if (m_state)
                    m_state->selectPage(i);
            });
            m_chipRow->insertWidget(i, chip);
            m_chips.append(chip);
        }
        m_chipIndex = -1;
    }
    // The chips are in no exclusive group, so a click toggles only the one clicked. This loop
    // makes exactly the shown page's chip the checked one.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(i == m_state->pageIndex());
    m_chipBox->setVisible(m_chips.size() > 1);

    const std::optional<RichMenu> page = m_state->cur();
    const bool locked = m_state->locked();
    m_tools->setVisible(!locked && page);
    m_draw->setChecked(m_state->drawMode());
    m_snap->setChecked(m_state->snap());
    // A page that already has kRichMenuMaxAreas areas takes no more, and without a page there is
    // nothing to add to.
    m_addArea->setEnabled(page && page->areas.size() < kRichMenuMaxAreas);

    // The configuration starts from its defaults on every refresh, so nothing of the previous page
    // is carried over; without a page the canvas gets those defaults.
    RichMenuCanvasConfig config;
    if (page) {
        // The callbacks below go to the canvas and may run much later. They capture this weak
        // pointer by value, not the widget or the group reference, and do nothing once the state
        // is gone.
        QPointer<RichMenuState> state(m_state);
        config.core.size = page->size;
        config.core.areas = page->areas;
        config.core.selection = m_state->selection();
        config.core.readOnly = locked;
        config.core.drawMode = m_state->drawMode();
        config.core.snap = m_state->snap();
        config.core.select = [state](const QList<int> &indices) {
            if (state)
                state->setSelection(indices);
        };
        config.core.commit = [state](const QList<RichMenuArea> &areas, const QString &label,
                                     const std::optional<QString> &coalesce) {
            if (state)
                state->commitAreas(areas, label, coalesce);
        };
        // While the group is locked, create stays unset, so the canvas is given no way to add a
        // drawn area.
        if (!locked)
            config.core.create = [state](const RichMenuArea &area) {
                if (state)
                    state->addArea(area);
            };
        config.image = m_state->imageOf(*page);
        // Loading is tracked by the stored page's id, so a page without an id never shows as
        // loading.
        config.imageLoading = page->id && m_state->loadingImages().contains(*page->id);
        const RichMenuIssueList pageIssues = m_state->issues().forPage(m_state->pageIndex());
        // An issue without an area index marks nothing on the canvas. A warning on area 2 puts 2
        // into warningAreas, an error on it puts 2 into errorAreas, and an area with both is in
        // both lists.
        for (const RichMenuIssue &issue : pageIssues)
            if (issue.areaIndex)
                (issue.warning ? config.warningAreas : config.errorAreas).append(*issue.areaIndex);
        config.pageIndex = m_state->pageIndex();
        config.pageNames = names;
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
    }
    m_canvas->setConfig(std::move(config));
    refreshPanels();
}

// Runs at the end of refresh(), which has already checked the state and the group, so m_state is
// used here without a check. Each panel has a text key: an empty key means no panel, an equal key
// keeps the existing widget, and a different key replaces it. Whatever a panel shows must be part
// of its key, or a change to it would not reach the screen.
void RmGroupPreview::refreshPanels()
{
    // The banner while a failed check asked for it and errors remain.
    const RichMenuIssueList issues = m_state->issues();
    const RichMenuIssueList errors = issues.errors();
    // Only errors count here. With warnings alone, or while showIssues() is false, the key stays
    // empty and the banner goes away.
    QString issuesKey;
    if (m_state->showIssues() && !errors.isEmpty())
        for (const RichMenuIssue &issue : errors)
            issuesKey += m_state->issueText(issue) + u'\n';
    if (issuesKey != m_issuesKey) {
        m_issuesKey = issuesKey;
        // Deleted later: the banner's own button may be what changed the state.
        if (m_issues)
            m_issues->deleteLater();
        // The pointer is cleared at once although the widget lives on until the event loop deletes
        // it, so issueSummary() does not hand out a banner that is going away.
        m_issues = nullptr;
        if (!issuesKey.isEmpty()) {
            m_issues = new RmIssueSummary(m_state, errors);
            m_issueSlot->addWidget(m_issues);
        }
    }

    // The multi-selection panel.
    const std::optional<RichMenu> page = m_state->cur();
    // The selection can name areas the shown page does not have. With three areas, a selection of
    // 1 and 3 leaves only 1, which is too few for the panel.
    QList<int> selected;
    if (page)
        for (int i : m_state->selection())
            if (i >= 0 && i < page->areas.size())
                selected.append(i);
    QString multiKey;
    if (selected.size() >= 2) {
        QStringList parts;
        for (int i : selected) {
            const RichMenuArea &a = page->areas.at(i);
            // An area with index 0 at 10,20, sized 300 by 400 and labelled "A", gives
            // "0:10,20,300,400:A". Moving, resizing or relabelling a selected area therefore
            // changes the key and rebuilds the panel.
            parts << u"%1:%2,%3,%4,%5:%6"_s.arg(i).arg(a.x).arg(a.y).arg(a.w).arg(a.h).arg(a.action.label);
        }
        multiKey = parts.join(u';') + u"|%1|%2|%3"_s.arg(m_state->locked()).arg(m_state->alignToCanvas()).arg(
                                          m_state->pageIndex());
        // The issues are part of the key because the panel is built with them: one that appears or
        // clears must rebuild it even if no area moved.
        for (const RichMenuIssue &issue : issues.forPage(m_state->pageIndex()))
            multiKey += issue.toString();
    }
    if (multiKey != m_multiKey) {
        m_multiKey = multiKey;
        if (m_multi)
            m_multi->deleteLater();
        m_multi = nullptr;
        if (!multiKey.isEmpty()) {
            m_multi = new RmMultiPanel(m_state, selected, issues.forPage(m_state->pageIndex()));
            m_panelSlot->addWidget(m_multi);
        }
        // The slot's parent is the fixed-width box from the constructor. Hiding only the panel
        // would leave an empty column of 280 beside the canvas.
        m_panelSlot->parentWidget()->setVisible(m_multi != nullptr);
    }
}

void RmGroupPreview::keyPressEvent(QKeyEvent *event)
{
    // The page's shortcuts get the key first, and a handled one is accepted so that it goes no
    // further. Other keys take QWidget's default path, which leaves them for the parent.
    if (richMenuPageKey(m_state, event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tovalia
