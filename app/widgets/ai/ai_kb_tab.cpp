/*
 * Shows a workspace's knowledge base as one of four pages (loading, error, start, list) and runs
 * the actions on its documents: edit, upload, switch on or off, delete, load a sample. Changes in
 * the knowledge base store, the settings store or the workspace controller lead to refresh(),
 * which picks the page from the store's state and passes the list page on to refreshRows().
 * Actions call the store in detached coroutines; delete and sample hold the shared m_busy flag
 * meanwhile, while a switch marks just its own document in m_toggling. Dialog callbacks and
 * coroutines outlast the call that began them, so they hold the tab through a QPointer and test it
 * before touching members.
 */
#include "widgets/ai/ai_kb_tab.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_kb_cards.h"
#include "widgets/ai/ai_kb_dialogs.h"
#include "widgets/ai/ai_kb_sample.h"
#include "widgets/ai/ai_list_rows.h"
#include "models/ai/ai_list_models.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_card.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/sub_nav.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/common/menu_popup.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {


KitText *muted(const QString &text, TextRole role = TextRole::bodySmall)
{
    auto *t = new KitText(text, textStyle(role));
    t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
    return t;
}

// A range of 0 to 0 puts a QProgressBar in its indeterminate state, so the line shows that work is
// going on without claiming a share done.
QProgressBar *thinLine()
{
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    new BusyBarAnimator(bar);
    return bar;
}

} // namespace

// ---- layout and filtering

KbListLayout KbListLayout::at(int width)
{
    // Turns a width into the page's arrangement. At 1200 there are two columns with a 320 side
    // column, at 1000 the side column is 290. At 800 there is one column with the side cards two
    // to a row, at 720 it is compact as well but still two to a row, and at 699 it is compact with
    // one card to a row. sideWidth is 0 whenever there is one column.
    KbListLayout l;
    l.twoColumns = width >= 1000;
    l.sideWidth = l.twoColumns ? (width >= 1200 ? 320 : 290) : 0;
    l.compact = !l.twoColumns && width < 760;
    l.sidePerRow = !l.twoColumns && width >= 700 ? 2 : 1;
    return l;
}

// Filters first, then sorts a copy; the store's list is left as it was. A filter id other than
// "active" or "disabled", such as "all", lets documents of both kinds through.
QList<KbDoc> kbFiltered(const QList<KbDoc> &docs, const QString &filter, const QString &search)
{
    const QString query = search.trimmed().toLower();
    QList<KbDoc> out;
    for (const KbDoc &d : docs) {
        if (filter == QLatin1String("active") && !d.active())
            continue;
        if (filter == QLatin1String("disabled") && d.active())
            continue;
        // A document stays when the query occurs in its title, file name or excerpt, compared in
        // lower case. The excerpt is what is searched, not the full text. A query of blanks is
        // empty after trimming and hides nothing.
        if (!query.isEmpty() && !d.title.toLower().contains(query) && !d.fileName.toLower().contains(query)
            && !d.excerpt.toLower().contains(query))
            continue;
        out << d;
    }
    // Newest first. A document without an update time counts as 0 and so sinks below the dated
    // ones, and the stable sort keeps documents with equal times in the store's order, so rows
    // don't trade places between refreshes.
    std::stable_sort(out.begin(), out.end(), [](const KbDoc &a, const KbDoc &b) {
        return a.updatedAt.value_or(0) > b.updatedAt.value_or(0);
    });
    return out;
}

// ---- the tab

AiKbTab::AiKbTab(KbStore *kb, AiSettingsStore *settings, AiHeaderBuilder header, WorkspaceController *ws,
                 std::function<void()> onOpenSettings, std::function<void()> onOpenTester, QWidget *parent)
    : QWidget(parent), m_kb(kb), m_settings(settings), m_ws(ws), m_onOpenSettings(std::move(onOpenSettings)),
      m_onOpenTester(std::move(onOpenTester))
{
    m_uploadButton = outlinedButton(tr("上傳檔案"), this);
    m_uploadButton->setObjectName(u"kbUploadAction"_s);
    m_uploadButton->setIcon(lineIcon(Icon::cloud));
    connect(m_uploadButton, &QPushButton::clicked, this, &AiKbTab::upload);
    m_newButton = filledButton(tr("新增文字"), this);
    m_newButton->setObjectName(u"kbNewAction"_s);
    m_newButton->setIcon(lineIcon(Icon::add));
    connect(m_newButton, &QPushButton::clicked, this, &AiKbTab::newText);

    // The order of the addWidget calls fixes the page numbers that refresh() passes to
    // setCurrentIndex: 0 loading, 1 error, 2 start, 3 list. A page added in between would shift
    // those numbers. The error and start pages begin as empty shells with a layout that refresh()
    // fills.
    m_stack = new QStackedWidget;
    m_stack->addWidget(buildLoading());
    m_errorPage = new QWidget;
    new QVBoxLayout(m_errorPage);
    m_stack->addWidget(m_errorPage);
    m_startPage = new QWidget;
    new QVBoxLayout(m_startPage);
    m_stack->addWidget(m_startPage);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listScroll = scroll;
    // The documents card is built a single time and kept for the life of the tab, so the search
    // text, the list's model and the menu survive a new arrangement. It waits parked until
    // arrange() places it.
    m_docsCard = buildDocsCard();
    parkDocsCard();
    m_stack->addWidget(scroll);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(aiWithHeader(header, m_stack, {m_uploadButton, m_newButton}));

    if (m_kb)
        connect(m_kb, &AiStore::changed, this, &AiKbTab::refresh);
    if (m_settings)
        connect(m_settings, &AiStore::changed, this, &AiKbTab::refresh);
    if (m_ws)
        connect(m_ws, &WorkspaceController::changed, this, &AiKbTab::refresh);

    // Loads only what is neither loaded nor on its way, so opening the tab on a store that is
    // already filled or busy sends no second request.
    if (m_kb && !m_kb->loaded() && !m_kb->loading())
        startDetached(m_kb->load(), "knowledge base load");
    if (m_settings && !m_settings->settings() && !m_settings->loading())
        startDetached(m_settings->load(), "AI settings load");
    // refresh() compares and arranges by m_layout, so it has to be set before the first call. The
    // width here is the one before any parent layout has sized the tab; resizeEvent() corrects it
    // later.
    m_layout = KbListLayout::at(width());
    refresh();
}

AiKbTab::~AiKbTab() = default;

QWidget *AiKbTab::buildLoading()
{
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(24, 0, 24, 24);
    col->setSpacing(16);
    col->addWidget(new SkeletonCard(2));
    col->addWidget(new AppCard(new SkeletonList(4, true, 72)));
    col->addStretch(1);
    return page;
}

// Made afresh on each refresh() that lands on the start page, which is why it can read m_busy and
// width() once and needs no code to update its buttons or its columns afterwards.
QWidget *AiKbTab::buildStart()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(aiGutter(width()));
    auto *column = new QWidget;
    column->setMaximumWidth(920);
    auto *col = new QVBoxLayout(column);
    col->setSpacing(12);
    auto *chip = new IconChip(lineIcon(Icon::sparkle), 56);
    chip->setGroupKey(u"ai"_s);
    col->addWidget(chip, 0, Qt::AlignHCenter);
    auto *title = new KitText(tr("建立店家知識庫"), textStyle(TextRole::titleLarge));
    title->setObjectName(u"kbStartTitle"_s);
    col->addWidget(title, 0, Qt::AlignHCenter);
    auto *text = muted(tr("AI 回答顧客時只會參考這裡的資料；知識庫沒寫到的問題會轉給真人客服。選一種方式開始："),
                       TextRole::bodyMedium);
    text->setWordWrap(true);
    text->setTextAlignment(Qt::AlignHCenter);
    col->addWidget(text);
    auto *grid = new QGridLayout;
    grid->setSpacing(16);
    // Each option carries a pointer to the member function it runs, so the button and the card
    // around it can be connected to the same action in one loop.
    struct Option {
        QString title;
        QString text;
        QString button;
        bool filled;
        void (AiKbTab::*action)();
    };
    const QList<Option> options{
        {tr("直接寫下來"), tr("營業時間、價目表、預約規定、常見問題…用【小標題】分段。"), tr("新增文字"), true,
         &AiKbTab::newText},
        {tr("上傳現有文件"), tr("PDF、Word（.docx）、TXT、Markdown、CSV、HTML，每個 10 MB 內。"), tr("選擇檔案…"), false,
         &AiKbTab::upload},
        {tr("先看範例"), tr("載入一家虛構咖啡廳的完整知識庫，參考怎麼寫，也能直接試問 AI。"), tr("載入範例"), false,
         &AiKbTab::loadExample},
    };
    // The same 860 is tested in resizeEvent(), which refreshes when it is crossed. The two numbers
    // must change together, or the cards would keep their old arrangement after a resize.
    const bool row = width() >= 860;
    for (int i = 0; i < options.size(); ++i) {
        const Option &o = options[i];
        auto *body = new QWidget;
        auto *bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(8);
        bl->addWidget(new KitText(o.title, textStyle(TextRole::titleSmall)));
        auto *t = muted(o.text);
        t->setWordWrap(true);
        bl->addWidget(t);
        bl->addStretch(1);
        QPushButton *button = o.filled ? filledButton(o.button) : outlinedButton(o.button);
        button->setObjectName(u"kbStartOption%1"_s.arg(i));
        button->setEnabled(!m_busy);
        bl->addWidget(button, 0, Qt::AlignLeft);
        auto *card = new AppCard(body);
        card->setClickable(!m_busy);
        card->setEnabled(!m_busy);
        connect(button, &QPushButton::clicked, this, o.action);
        connect(card, &KitPressable::clicked, this, o.action);
        if (row)
            grid->addWidget(card, 0, i);
        else
            grid->addWidget(card, i, 0);
    }
    col->addLayout(grid);
    if (m_busy || (m_kb && m_kb->loading()))
        col->addWidget(thinLine());
    col->addStretch(1);
    outer->addWidget(column, 1, Qt::AlignHCenter);
    return page;
}

// Creates the widgets that refreshRows() later fills: tabs, search, progress line, error box,
// column heads, list, empty note and footer. It runs once, from the constructor, so it sets up
// only what doesn't depend on the documents or the width.
QWidget *AiKbTab::buildDocsCard()
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *toolbar = new QWidget;
    auto *tl = new QHBoxLayout(toolbar);
    tl->setContentsMargins(16, 12, 12, 12);
    tl->setSpacing(8);
    m_nav = new SubNav;
    connect(m_nav, &SubNav::selected, this, &AiKbTab::setFilter);
    tl->addWidget(m_nav, 1);
    m_search = new ToolbarSearch(tr("搜尋標題、檔名、內容"), 240);
    connect(m_search, &ToolbarSearch::changed, this, &AiKbTab::refreshRows);
    tl->addWidget(m_search);
    auto *more = new QToolButton;
    more->setObjectName(u"kbMoreMenu"_s);
    more->setIcon(lineIcon(Icon::menu));
    more->setToolTip(plainToolTip(tr("更多")));
    more->setAccessibleName(tr("更多"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    menu->addAction(tr("重新整理"), this, [this] {
        if (m_kb)
            startDetached(m_kb->load(), "knowledge base load");
    });
    menu->addAction(tr("載入範例知識庫"), this, &AiKbTab::loadExample);
    menu->addAction(tr("到測試 AI 試問"), this, [this] {
        if (m_onOpenTester)
            m_onOpenTester();
    });
    more->setMenu(menu);
    keepMenuInWindow(menu, more);
    tl->addWidget(more);
    col->addWidget(toolbar);

    m_docsProgress = thinLine();
    col->addWidget(m_docsProgress);
    m_docsError = new Callout(QString(), StatusTone::danger);
    m_docsError->setObjectName(u"kbDocsError"_s);
    auto *errorBox = new QWidget;
    auto *el = new QVBoxLayout(errorBox);
    el->setContentsMargins(16, 8, 16, 8);
    el->addWidget(m_docsError);
    col->addWidget(errorBox);
    // The callout sits in a wrapper that adds margins, and it is the wrapper that is shown or
    // hidden; hiding just the callout would leave an empty strip. The property lets refreshRows()
    // and errorLine() find the wrapper again from m_docsError.
    m_docsError->setProperty("box", QVariant::fromValue<QObject *>(errorBox));

    m_heads = new QWidget;
    new QHBoxLayout(m_heads);
    col->addWidget(m_heads);
    m_model = new KbDocListModel(this);
    m_delegate = new KbDocRowDelegate(m_ws ? m_ws->clock() : nullptr, this);
    m_list = new AiRowList;
    m_list->setObjectName(u"kbDocList"_s);
    // Tells Qt that all rows have the same height, which it may then measure once. The delegate
    // must keep to that: a row with a height of its own would be laid out wrongly.
    m_list->setAccessibleName(tr("文件"));
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    m_list->setFitToRows(true);
    connect(m_list, &AiRowList::partActivated, this, &AiKbTab::rowPart);
    connect(m_list, &AiRowList::rowActivated, this, [this](const QModelIndex &index) {
        if (!m_busy && index.isValid())
            open(m_model->docAt(index.row()));
    });
    col->addWidget(m_list);
    m_empty = new QWidget;
    new QVBoxLayout(m_empty);
    m_empty->layout()->setContentsMargins(0, 0, 0, 0);
    m_empty->hide();
    col->addWidget(m_empty);
    m_footer = muted(tr("點文件開啟編輯・停用的文件保留內容，但 AI 不會參考"));
    m_footer->setContentsMargins(16, 10, 16, 12);
    col->addWidget(m_footer);
    return new AppCard(content, QMargins(0, 0, 0, 0));
}

// isHidden() is true only for a widget that was itself hidden, whereas isVisible() also depends on
// its parents. The line is therefore reported even while the tab is not on screen.
QString AiKbTab::errorLine() const
{
    auto *box = qobject_cast<QWidget *>(m_docsError->property("box").value<QObject *>());
    return box && !box->isHidden() ? tr("更新失敗：") + (m_kb && m_kb->error() ? *m_kb->error() : QString()) : QString();
}

int AiKbTab::sideColumnWidth() const { return m_layout.twoColumns ? m_layout.sideWidth : 0; }

bool AiKbTab::meterAboveDocs() const { return m_bodyKind == Body::list && !m_layout.twoColumns; }

void AiKbTab::setFilter(const QString &filter)
{
    m_filter = filter;
    refreshRows();
}

// Goes through the full refresh() because the flag reaches beyond the rows: the header buttons,
// the start page's cards and the callbacks of the side cards depend on it too.
void AiKbTab::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void AiKbTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const KbListLayout now = KbListLayout::at(width());
    // The start page puts its three cards side by side from 860.
    const bool startRow = width() >= 860;
    // A resize within the same step does nothing, so dragging the window's edge doesn't rebuild
    // cards on every event. From 1010 to 1150, for example, the layout stays at two columns with a
    // side width of 290, and both widths are past 860.
    if (now == m_layout && startRow == m_startRow)
        return;
    m_layout = now;
    m_startRow = startRow;
    refresh();
}

// The meter, when asked for, has to come first: arrange() takes cards.first() as the meter and
// treats the rest as the other cards. The quota card appears only when the workspace's cloud data
// holds AI quota figures.
QList<QWidget *> AiKbTab::sideCards(bool withMeter)
{
    QList<QWidget *> cards;
    QPointer self(this);
    if (withMeter)
        cards << buildMeter();
    if (m_ws && m_ws->cloud() && m_ws->cloud()->ai)
        cards << new AiQuotaCard(*m_ws->cloud()->ai, m_onOpenSettings);
    std::function<void()> onUpload;
    std::function<void()> onSample;
    // While busy both callbacks stay empty, so the cards are given no upload or sample action.
    // They are fixed when a card is made, which is why the busy flag is part of sideKey().
    if (!m_busy) {
        onUpload = [self] {
            if (self)
                self->upload();
        };
        onSample = [self] {
            if (self)
                self->loadExample();
        };
    }
    cards << new UploadCard(onUpload);
    cards << new TipsCard(onSample, m_onOpenTester);
    return cards;
}

// Takes the card out of the scroll area's content before arrange() deletes that content; a child
// left inside would be deleted along with it, and m_docsCard would dangle.
void AiKbTab::parkDocsCard()
{
    // Hidden under the tab, which owns it until a list arrangement takes it.
    m_docsCard->hide();
    m_docsCard->setParent(this);
}

// The order matters: park the documents card, build the new content around it, delete the old
// content, put the new one in, then show the card. m_arrangedLayout and m_arrangedGutter record
// what this arrangement was made for, so that refresh() can tell when it is out of date.
void AiKbTab::arrange()
{
    // The documents card stays; everything around it is made afresh.
    parkDocsCard();
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(aiGutter(width()));
    outer->setSpacing(16);
    m_meter = nullptr;
    m_arrangedLayout = m_layout;
    m_arrangedGutter = aiGutter(width());
    if (m_layout.twoColumns) {
        auto *row = new QHBoxLayout;
        row->setSpacing(24);
        row->addWidget(m_docsCard, 1, Qt::AlignTop);
        auto *side = new QWidget;
        side->setObjectName(u"kbSideColumn"_s);
        side->setFixedWidth(m_layout.sideWidth);
        auto *sl = new QVBoxLayout(side);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(16);
        const QList<QWidget *> cards = sideCards(true);
        m_meter = cards.first();
        // The layout that holds the meter differs between the two arrangements, the side column's
        // here and the outer one below. It is remembered so that refresh() can swap the meter
        // alone.
        m_meterLayout = sl;
        for (QWidget *card : cards)
            sl->addWidget(card);
        sl->addStretch(1);
        row->addWidget(side, 0, Qt::AlignTop);
        outer->addLayout(row);
    } else {
        const QList<QWidget *> cards = sideCards(true);
        m_meter = cards.first();
        m_meterLayout = outer;
        outer->addWidget(m_meter);
        outer->addWidget(m_docsCard);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(16);
        for (int i = 1; i < cards.size(); ++i) {
            // The meter is already placed, so the count starts at the second card. With two to a
            // row, three cards land at row 0 column 0, row 0 column 1 and row 1 column 0; with one
            // to a row they stack.
            const int n = i - 1;
            grid->addWidget(cards[i], n / m_layout.sidePerRow, n % m_layout.sidePerRow, Qt::AlignTop);
        }
        outer->addLayout(grid);
    }
    outer->addStretch(1);
    auto *scroll = static_cast<QScrollArea *>(m_listScroll);
    // takeWidget() hands the old content over to the caller, who must delete it. On the first
    // arrangement it returns null, and deleting null does nothing.
    delete scroll->takeWidget();
    scroll->setWidget(content);
    m_listContent = content;
    // The card was hidden explicitly when parked, and Qt keeps such a widget hidden even after a
    // visible parent takes it, so it must be shown again.
    m_docsCard->show();
}

QWidget *AiKbTab::buildMeter()
{
    const SideKey key = sideKey();
    auto *meter = new ContextMeter(key.totalChars, key.limit, key.active, key.all, m_onOpenSettings);
    meter->setObjectName(u"kbContextMeter"_s);
    return meter;
}

// A snapshot of the figures that the meter and the quota card show, plus the busy flag. refresh()
// compares it with the previous one to decide how much to rebuild, so a new value shown in a side
// card belongs here too, or the card would go stale.
AiKbTab::SideKey AiKbTab::sideKey() const
{
    SideKey key;
    if (m_kb) {
        key.totalChars = m_kb->totalChars();
        key.active = m_kb->activeCount();
        key.all = int(m_kb->docs().size());
    }
    if (m_settings && m_settings->settings())
        key.limit = m_settings->settings()->kbContextChars;
    key.busy = m_busy;
    if (m_ws && m_ws->cloud() && m_ws->cloud()->ai) {
        const AiQuota &q = *m_ws->cloud()->ai;
        key.quota = true;
        key.used = q.used;
        key.quotaLimit = q.limit;
        key.percent = q.percent;
        key.degraded = q.degraded;
        key.enabled = q.enabled;
    }
    return key;
}

// Handles clicks on the switch or the menu part of a row. The document is copied out of the model,
// since the action may change the model while it runs. A click on the switch is dropped while the
// tab is busy or that document's previous switch is still under way.
void AiKbTab::rowPart(const QModelIndex &index, int part, const QRect &rect)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    const KbDoc doc = m_model->docAt(index.row());
    if (part == KbDocRowDelegate::switchPart) {
        if (!m_busy && !m_toggling.contains(doc.id))
            toggle(doc, !doc.active());
    } else if (part == KbDocRowDelegate::menuPart_) {
        openRowMenu(doc, m_list->viewport()->mapToGlobal(rect.bottomLeft()));
    }
}

void AiKbTab::openRowMenu(const KbDoc &doc, const QPoint &globalAt)
{
    QPointer self(this);
    auto *menu = new QMenu(this);
    menu->setObjectName(u"kbRowMenu"_s);
    // The menu is made for one use and deletes itself on closing. Its actions hold their own copy
    // of the document, so they act on the row as it was when the menu opened, even if the list has
    // changed since.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("開啟編輯"), this, [self, doc] {
        if (self)
            self->open(doc);
    });
    QAction *flip = menu->addAction(doc.active() ? tr("停用（AI 不參考）") : tr("啟用"), this, [self, doc] {
        if (self)
            self->toggle(doc, !doc.active());
    });
    flip->setEnabled(!m_toggling.contains(doc.id));
    menu->addSeparator();
    menu->addAction(lineIcon(Icon::close, currentScheme().error), tr("刪除"), this, [self, doc] {
        if (self)
            self->deleteDoc(doc);
    });
    popupInWindow(menu, this, mapFromGlobal(globalAt));
}

void AiKbTab::refresh()
{
    if (!m_kb)
        return;
    const KbStore &kb = *m_kb;
    Body next;
    // The error page is only for a store that has never loaded. Once it has, a failed reload
    // leaves the start or list page in place, and on the list the error shows in the callout above
    // the rows. Body::error is chosen only when error() holds a value, so it can be dereferenced
    // below.
    if (!kb.loaded())
        next = kb.error() ? Body::error : Body::loading;
    else
        next = kb.docs().isEmpty() ? Body::start : Body::list;
    m_bodyKind = next;
    m_uploadButton->setEnabled(!m_busy);
    m_newButton->setEnabled(!m_busy);

    switch (next) {
    case Body::loading:
        m_stack->setCurrentIndex(0);
        break;
    case Body::error: {
        clearLayout(m_errorPage->layout());
        QPointer self(this);
        m_errorPage->layout()->addWidget(new AiErrorView(tr("無法載入知識庫"), *kb.error(), [self] {
            if (self && self->m_kb)
                startDetached(self->m_kb->load(), "knowledge base load");
        }));
        m_stack->setCurrentIndex(1);
        break;
    }
    case Body::start:
        clearLayout(m_startPage->layout());
        m_startPage->layout()->addWidget(buildStart());
        m_stack->setCurrentIndex(2);
        break;
    case Body::list: {
        // The page around the list is made again only when its layout or its side cards change;
        // a change of the context figures alone makes the meter again.
        const SideKey key = sideKey();
        // Three outcomes: a full arrange() when there is no content yet or the layout, the gutter
        // or the other cards' figures differ; a new meter alone when just its figures differ;
        // otherwise nothing but the rows. A plain change to the documents thus avoids rebuilding
        // the page.
        if (!m_listContent || m_arrangedLayout != m_layout || m_arrangedGutter != aiGutter(width()) || !m_sideKey
            || !m_sideKey->sameOthers(key)) {
            arrange();
        } else if (!m_sideKey->sameMeter(key) && m_meter && m_meterLayout) {
            QWidget *meter = buildMeter();
            // replaceWidget() returns the old layout item, which the caller must delete, but it
            // leaves the old widget alive as a child of the page. That is why it is hidden at once
            // and deleted later, when control is back in the event loop.
            delete m_meterLayout->replaceWidget(m_meter, meter);
            m_meter->hide();
            m_meter->deleteLater();
            m_meter = meter;
        }
        m_sideKey = key;
        refreshRows();
        m_stack->setCurrentIndex(3);
        break;
    }
    }
}

// Brings the documents card up to date without touching the page around it. The search field and
// the tabs call it directly, so it returns early when another page is showing.
void AiKbTab::refreshRows()
{
    if (!m_kb || m_bodyKind != Body::list)
        return;
    const KbStore &kb = *m_kb;
    const int all = int(kb.docs().size());
    const int active = kb.activeCount();
    // The counts cover the whole store, not the filtered rows. Five documents with three active
    // give 5, 3 and 2, whatever is typed in the search field.
    const QList<SubNavItem> items{{u"all"_s, tr("全部 ") + QString::number(all), 0, {}},
                                  {u"active"_s, tr("啟用中 ") + QString::number(active), 0, {}},
                                  {u"disabled"_s, tr("已停用 ") + QString::number(all - active), 0, {}}};
    if (m_nav->items() != items)
        m_nav->setItems(items);
    m_nav->setCurrentId(m_filter);
    m_search->setFixedWidth(m_layout.compact ? 180 : 240);
    m_docsProgress->setVisible(kb.loading() || m_busy);
    auto *errorBox = qobject_cast<QWidget *>(m_docsError->property("box").value<QObject *>());
    errorBox->setVisible(kb.error().has_value());
    if (kb.error())
        m_docsError->setMessage(tr("更新失敗：") + *kb.error());

    if (m_headsCompact != m_layout.compact) {
        m_headsCompact = m_layout.compact;
        clearLayout(m_heads->layout());
        auto *hl = static_cast<QHBoxLayout *>(m_heads->layout());
        hl->setContentsMargins(16, 6, 12, 6);
        hl->addWidget(muted(tr("文件"), TextRole::labelMedium), 1);
        if (!m_layout.compact) {
            auto *c = muted(tr("字數"), TextRole::labelMedium);
            c->setTextAlignment(Qt::AlignRight);
            c->setFixedWidth(64);
            hl->addWidget(c);
            auto *u = muted(tr("更新"), TextRole::labelMedium);
            u->setFixedWidth(80);
            hl->addWidget(u);
        }
        hl->addWidget(muted(tr("AI 參考"), TextRole::labelMedium));
        hl->addSpacing(32);
    }

    const QString query = m_search->text().trimmed();
    const QList<KbDoc> shown = kbFiltered(kb.docs(), m_filter, m_search->text());
    m_shownIds.clear();
    m_shownIds.reserve(shown.size());
    for (const KbDoc &d : shown)
        m_shownIds << d.id;
    // Changing the delegate's mode changes how rows are painted but not the model's data, so the
    // view is asked to repaint explicitly.
    if (m_delegate->compact() != m_layout.compact) {
        m_delegate->setCompact(m_layout.compact);
        m_list->viewport()->update();
    }
    m_model->setBusy(m_busy);
    m_model->setToggling(m_toggling);
    m_model->setDocs(shown);
    m_list->fit();
    m_emptyTitle.clear();
    if (shown.isEmpty()) {
        if (!query.isEmpty())
            m_emptyTitle = tr("找不到符合「") + query + tr("」的文件");
        else
            m_emptyTitle = tr("這個分類沒有文件");
        // The note is rebuilt only when its title differs from the one last built. m_emptyShown is
        // kept while rows are showing, so coming back to the same empty result reuses the widget.
        if (m_emptyShown != m_emptyTitle) {
            m_emptyShown = m_emptyTitle;
            clearLayout(m_empty->layout());
            EmptyState::Options options;
            options.compact = true;
            options.groupKey = u"ai"_s;
            m_empty->layout()->addWidget(new EmptyState(lineIcon(Icon::search), m_emptyTitle,
                                                        query.isEmpty() ? tr("切換到「全部」查看所有文件。")
                                                                        : tr("試試其他關鍵字，或清除搜尋。"),
                                                        options));
        }
    }
    m_list->setVisible(!shown.isEmpty());
    m_empty->setVisible(shown.isEmpty());
    m_footer->setVisible(!shown.isEmpty());
}

// ---- actions

void AiKbTab::open(const KbDoc &doc)
{
    if (!m_kb)
        return;
    QPointer self(this);
    // The callback gets no document when the editor was closed without saving, and then nothing is
    // reloaded. After a save the whole list is loaded again.
    showKbDocEditor(this, m_kb, doc, [self](const std::optional<KbDoc> &saved) {
        if (self && saved && self->m_kb)
            startDetached(self->m_kb->load(), "knowledge base load");
    });
}

void AiKbTab::newText()
{
    if (!m_kb || m_busy)
        return;
    QPointer self(this);
    showKbDocEditor(this, m_kb, std::nullopt, [self](const std::optional<KbDoc> &saved) {
        if (self && saved && self->m_kb)
            startDetached(self->m_kb->load(), "knowledge base load");
    });
}

// Two steps that each finish in a callback: first the file panel, then the upload dialog. The tab
// or the store may be gone by either one, so both are tested again each time. An empty choice of
// files ends it before the dialog opens.
void AiKbTab::upload()
{
    if (!m_kb || m_busy)
        return;
    QPointer self(this);
    pickKbFiles(this, [self](const QStringList &files) {
        if (!self || files.isEmpty() || !self->m_kb)
            return;
        showKbUploadDialog(self, files, self->m_kb, [self](const QList<KbDoc> &docs) {
            if (!self || docs.isEmpty() || !self->m_kb)
                return;
            startDetached(self->m_kb->load(), "knowledge base load");
            showAiSnack(self, tr("已加入 ") + QString::number(docs.size()) + tr(" 份文件到知識庫"));
        });
    });
}

void AiKbTab::toggle(const KbDoc &doc, bool enable)
{
    startDetached(runToggle(doc, enable), "knowledge document switch");
}

// Shows the new state at once and takes it back if the request fails. The document is taken by
// value because the coroutine goes on after the caller has returned; a reference could point to
// something already destroyed.
QCoro::Task<void> AiKbTab::runToggle(KbDoc doc, bool enable)
{
    QPointer self(this);
    QPointer<KbStore> kb = m_kb;
    if (!kb || m_toggling.contains(doc.id))
        co_return;
    // The store's own copy is the one to restore.
    KbDoc before = doc;
    for (const KbDoc &d : kb->docs())
        if (d.id == doc.id)
            before = d;
    const QString status = enable ? u"active"_s : u"disabled"_s;
    // Marked before the store is changed, so a refresh set off by the upsert already sees this
    // document as switching, and a second switch of it returns at the check above.
    m_toggling.insert(doc.id);
    kb->upsert(before.copyWith(status));
    std::exception_ptr failure;
    try {
        Json changes = Json::object();
        changes["status"] = status.toStdString();
        auto task = kb->update(doc.id, changes);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // The rollback comes before the test of the tab because the store can outlive it: if the tab
    // closes during the request, the store must still get its old state back.
    if (failure && kb)
        kb->upsert(before);
    if (!self)
        co_return;
    if (failure)
        showAiSnack(this, tr("切換失敗：") + aiErrText(failure), std::nullopt, true);
    else if (enable)
        showAiSnack(this, tr("已啟用「") + before.title + tr("」，AI 會參考這份文件"));
    else
        showAiSnack(this, tr("已停用「") + before.title + tr("」，AI 不會再參考"));
    // Reached after success and failure alike. An id left in the set would make every later switch
    // of this document return at once.
    m_toggling.remove(doc.id);
    refresh();
}

// Only asks; runDelete() does the work once confirmed. For an active document the question also
// mentions switching it off instead, which keeps its content.
void AiKbTab::deleteDoc(const KbDoc &doc)
{
    if (!m_kb || m_busy)
        return;
    QString text = tr("「") + doc.title + tr("」（") + fmtInt(double(doc.chars))
        + tr(" 字）刪除後無法復原，AI 也不會再參考其中的內容。");
    if (doc.active())
        text += tr("如果只是暫時不用，可以改成「停用」。");
    QPointer self(this);
    showAiConfirm(this, text, tr("刪除"), lineIcon(Icon::close), tr("刪除這份文件？"), [self, doc](bool confirmed) {
        if (confirmed && self)
            startDetached(self->runDelete(doc), "knowledge document delete");
    }, true);
}

QCoro::Task<void> AiKbTab::runDelete(KbDoc doc)
{
    QPointer self(this);
    QPointer<KbStore> kb = m_kb;
    if (!kb)
        co_return;
    setBusy(true);
    // The exception is kept rather than handled in the catch block, so that success and failure
    // meet at the same test of the tab and both end in setBusy(false). Without that last call the
    // tab's buttons would stay disabled.
    std::exception_ptr failure;
    try {
        auto task = kb->deleteDoc(doc.id);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showAiSnack(this, tr("刪除失敗：") + aiErrText(failure), std::nullopt, true);
    } else {
        showAiSnack(this, tr("已刪除「") + doc.title + tr("」"));
        if (kb)
            startDetached(kb->load(), "knowledge base load");
    }
    setBusy(false);
}

void AiKbTab::loadExample()
{
    if (!m_kb || m_busy)
        return;
    const QString sampleTitle = kbSampleTitle();
    // A sample is recognised by its exact title, so a renamed one doesn't count. Finding one
    // doesn't stop the action; it just adds a sentence saying that another copy will be made.
    const bool exists = std::any_of(m_kb->docs().begin(), m_kb->docs().end(),
                                    [&](const KbDoc &d) { return d.title == sampleTitle; });
    QString text = tr("會新增一份「") + sampleTitle
        + tr("」文字文件（一家虛構咖啡廳的店家介紹、營業時間、價格、預約規定、付款、停車與常見問題），讓你參考怎麼寫，也可以直接到 AI 測試台試問。")
        + u"\n\n"_s + tr("範例內容是虛構的，正式使用前請改成自己的資料，或停用／刪除這份文件。");
    if (exists)
        text += u"\n\n"_s + tr("知識庫裡已經有一份範例，這次會再新增一份。");
    QPointer self(this);
    showAiConfirm(this, text, tr("載入範例"), lineIcon(Icon::info), tr("載入範例知識庫？"), [self](bool confirmed) {
        if (confirmed && self)
            startDetached(self->runExample(), "sample knowledge base");
    });
}

// Creates the sample as an active document under the busy flag, then starts a reload of the list.
// Whether or not the creation fails, a surviving tab reaches setBusy(false).
QCoro::Task<void> AiKbTab::runExample()
{
    QPointer self(this);
    QPointer<KbStore> kb = m_kb;
    if (!kb)
        co_return;
    setBusy(true);
    std::optional<KbDoc> created;
    std::exception_ptr failure;
    try {
        auto task = kb->create(kbSampleContent(), kbSampleTitle(), u"active"_s);
        created = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showAiSnack(this, tr("載入失敗：") + aiErrText(failure), std::nullopt, true);
    } else {
        if (kb)
            startDetached(kb->load(), "knowledge base load");
        std::optional<ToastHost::Action> action;
        // The snack offers to open the sample only when the store returned the document. The
        // action holds its own copy, because `created` is gone once the coroutine ends while the
        // snack can still be on screen.
        if (created)
            action = ToastHost::Action{tr("開啟"), [self, doc = *created] {
                                           if (self)
                                               self->open(doc);
                                       }};
        showAiSnack(this, tr("已載入範例知識庫"), action);
    }
    setBusy(false);
}

} // namespace tovalia

#include "moc_ai_kb_tab.cpp"
