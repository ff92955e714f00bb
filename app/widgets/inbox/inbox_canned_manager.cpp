/*
 * Lists the canned replies as cards with search, category tabs and a short guide, and lets people
 * add, change and delete them, either as a page or inside a dialog. The replies stay in the
 * controller: buttons ask it to load or remove, and its changed signal leads to rebuild(), which
 * draws the tabs and then the body from what the controller holds at that moment. Typing in the
 * search or choosing a tab only filters those replies again, with no new load. Widths decide the
 * number of card columns and where the search and the guide go, so resize events rerun just the
 * layout steps. Editing and deleting go through dialogs that don't block, and their results come
 * back later, when the manager may already be gone.
 */
#include "widgets/inbox/inbox_canned_manager.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "models/nav_models.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_enabled_switch.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/sub_nav.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/inbox/inbox_canned_dialogs.h"
#include "widgets/inbox/inbox_canned_views.h"
#include "widgets/common/kbd_hint.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The number of a guide step in a small circle of the "service" colour.
class StepNumber : public QWidget {
public:
    StepNumber(int n, QWidget *parent) : QWidget(parent), m_n(n) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colours are looked up at paint time rather than stored, so a repaint after a theme
        // change picks up the new ones.
        const GroupTint tint = currentTokens().groupColor(u"service"_s);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint.tint);
        p.drawEllipse(QRectF(rect()));
        p.setPen(tint.solid);
        p.setFont(appFont(textStyle(TextRole::labelMedium).withWeight(700)));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_n));
    }

private:
    int m_n;
};

KitText *mutedText(const QString &text, QWidget *parent, int maxLines = 0)
{
    auto *t = new KitText(text, textStyle(TextRole::bodySmall), parent);
    // The colour is given as a function of the theme instead of a fixed value, so the label isn't
    // tied to the theme in force when it was made.
    t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
    t->setMaxLines(maxLines);
    return t;
}

// A dialog that holds the manager, at most 760 × 680 and within its window.
class ManagerDialog : public QDialog {
public:
    ManagerDialog(CannedRepliesController *controller, QWidget *parent) : QDialog(parent)
    {
        setModal(true);
        setWindowTitle(CannedRepliesManager::tr("罐頭回覆"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // True selects the dialog form of the manager: no shell navigation or AI switch in the
        // header, a close button, narrower side margins, and the guide below the cards.
        m_manager = new CannedRepliesManager(controller, true, this);
        column->addWidget(m_manager);
        connect(m_manager, &CannedRepliesManager::closeRequested, this, &QDialog::reject);
        int w = 760;
        int h = 680;
        // Leaves 48 pixels of the parent's window free in each direction but never goes under 320.
        // A 700 × 500 window gives 652 × 452; a window 340 wide gives 320, because the floor wins
        // over the margin. Without a parent the full 760 × 680 is used.
        if (parent) {
            w = std::min(w, std::max(320, parent->window()->width() - 48));
            h = std::min(h, std::max(320, parent->window()->height() - 48));
        }
        resize(w, h);
        setMaximumSize(760, 680);
    }

private:
    CannedRepliesManager *m_manager;
};

} // namespace

// ---- CannedCardGrid ----

int CannedCardGrid::columnsFor(int width)
{
    if (width >= 1000)
        return 3;
    if (width >= 600)
        return 2;
    return 1;
}

// Shares what is left after the gaps between the columns. The division drops the remainder, so
// with three columns up to 2 pixels stay unused at the right edge.
int CannedCardGrid::cardWidthFor(int width)
{
    const int columns = columnsFor(width);
    return std::max(0, (width - (columns - 1) * kGap) / columns);
}

CannedCardGrid::CannedCardGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout wouldn't ask heightForWidth(), and the grid's height wouldn't
    // follow the number of columns.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes over the new cards and disposes of the former ones. The list must not contain a card the
// grid already holds, since that card would be deleted with the old set.
void CannedCardGrid::setCards(const QList<QWidget *> &cards)
{
    for (QWidget *old : std::as_const(m_cards)) {
        // Hidden at once so that it doesn't show behind its replacement; deleted later because the
        // call may come from a handler of that very card, which must outlive the handler.
        old->hide();
        old->deleteLater();
    }
    m_cards = cards;
    for (QWidget *card : cards) {
        card->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        card->show();
    }
    place();
    // Another number of cards can mean another number of rows, so the surrounding layout has to
    // ask for the height again.
    updateGeometry();
}

int CannedCardGrid::heightForWidth(int width) const
{
    // The formula below would give a negative height, minus one gap, for zero rows.
    if (m_cards.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    // Rounds up, so a partly filled last row counts as a row: 7 cards in 3 columns give (7 + 2) /
    // 3 = 3 rows, with 2 gaps between them.
    const int rows = int((m_cards.size() + columns - 1) / columns);
    return rows * kCardHeight + (rows - 1) * kGap;
}

QSize CannedCardGrid::sizeHint() const { return {600, heightForWidth(600)}; }

void CannedCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Fills the grid row by row in list order: with 3 columns, index 4 lands in row 1, column 1. It
// must use the same column rule and card height as heightForWidth(), or cards would be cut off or
// leave empty space.
void CannedCardGrid::place()
{
    const int columns = columnsFor(width());
    const int cw = cardWidthFor(width());
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / columns;
        const int col = i % columns;
        m_cards[i]->setGeometry(col * (cw + kGap), row * (kCardHeight + kGap), cw, kCardHeight);
    }
}

// ---- CannedRepliesManager ----

CannedRepliesManager::CannedRepliesManager(CannedRepliesController *controller, bool asDialog, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_asDialog(asDialog)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new PageHeader(tr("罐頭回覆"), this);
    m_header->setIcon(lineIcon(Icon::quickReply));
    m_header->setShowShellNav(!asDialog);
    QList<QWidget *> actions;
    if (!asDialog)
        actions += aiEnabledHeaderActions(this);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_controller)
            startDetached(m_controller->load(true), "canned replies");
    });
    actions.append(m_refresh);
    QPushButton *add = filledButton(tr("新增"));
    add->setIcon(lineIcon(Icon::add, currentScheme().onPrimary));
    connect(add, &QPushButton::clicked, this, [this] { edit(); });
    m_add = add;
    actions.append(add);
    if (asDialog) {
        m_close = iconButton(lineIcon(Icon::close), tr("關閉"), 20);
        connect(m_close, &QToolButton::clicked, this, &CannedRepliesManager::closeRequested);
        actions.append(m_close);
    }
    m_header->setActions(actions);

    // The search and the category tabs under the header.
    m_toolbar = new QWidget;
    m_toolbarLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_toolbar);
    m_toolbarLayout->setContentsMargins(0, 0, 0, 0);
    m_toolbarLayout->setSpacing(12);
    m_search = new ToolbarSearch(tr("搜尋快捷指令、標題或內容"), 280, m_toolbar);
    // The id "*" stands for all replies; a category's id is "c:" plus its name. The prefix keeps a
    // category that is itself called "*" apart from the tab for all.
    m_tabs = new SubNav({}, u"*"_s, true, m_toolbar);
    m_toolbarLayout->addWidget(m_search);
    m_toolbarLayout->addWidget(m_tabs, 1);
    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, [this] { rebuildBody(); });
    // Turns a tab id back into a filter by cutting the two characters of "c:". The bare id "c:"
    // becomes an empty category, which selects the replies without one.
    connect(m_tabs, &SubNav::selected, this, [this](const QString &id) {
        if (id == u"*"_s)
            setFilterCategory(std::nullopt);
        else
            setFilterCategory(id.mid(2));
    });
    // Installed only now because a resize of the toolbar leads to layoutToolbar(), which uses both
    // the search and the tabs.
    m_toolbar->installEventFilter(this);
    m_header->setBottom(m_toolbar);
    column->addWidget(m_header);

    // The body.
    auto *bodyHost = new QWidget(this);
    m_stack = new QVBoxLayout(bodyHost);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(bodyHost);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(asDialog ? 20 : 32, 8, asDialog ? 20 : 32, 24);
    m_contentLayout = new QBoxLayout(QBoxLayout::TopToBottom);
    m_contentLayout->setSpacing(16);
    outer->addLayout(m_contentLayout);
    outer->addStretch(1);
    m_cardsHost = new QWidget(m_content);
    auto *cardsColumn = new QVBoxLayout(m_cardsHost);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_grid = new CannedCardGrid(m_cardsHost);
    cardsColumn->addWidget(m_grid);
    // The cards take the stretch and the guide has none, so when the two stand side by side the
    // cards get the width the guide leaves.
    m_contentLayout->addWidget(m_cardsHost, 1, Qt::AlignTop);
    m_guide = buildGuide();
    m_guide->setParent(m_content);
    m_contentLayout->addWidget(m_guide, 0, Qt::AlignTop);
    m_scroll->setWidget(m_content);
    // The viewport is watched rather than the manager, because placeGuide() decides by the
    // viewport's width. The guide has to exist by then.
    m_scroll->viewport()->installEventFilter(this);
    m_stack->addWidget(m_scroll, 1);
    column->addWidget(bodyHost, 1);

    // Connected before the load below, so that changes reported during it reach rebuild(). The
    // rebuild in between draws what the controller already holds, such as replies loaded earlier
    // by another view.
    if (m_controller)
        connect(m_controller, &CannedRepliesController::changed, this, &CannedRepliesManager::rebuild);
    rebuild();
    if (m_controller)
        startDetached(m_controller->load(false), "canned replies");
}

CannedRepliesManager::~CannedRepliesManager() = default;

AppDialog *CannedRepliesManager::confirmDialog() const { return m_confirm.data(); }

// No value means all replies, while an empty string means those without a category; the two must
// not be confused. The toolbar is redrawn to mark the current tab, the body to apply the filter.
void CannedRepliesManager::setFilterCategory(std::optional<QString> category)
{
    m_filterCategory = std::move(category);
    rebuildToolbar();
    rebuildBody();
}

// A reply must pass both the search and the category. The search runs first in the controller, and
// the order it returns is kept. The category is compared through cannedCategory(), as in the tab
// counts, so both sort a reply into the same group.
QList<CannedReply> CannedRepliesManager::filtered() const
{
    if (!m_controller)
        return {};
    QList<CannedReply> out = m_controller->match(m_search->text());
    if (m_filterCategory) {
        QList<CannedReply> kept;
        for (const CannedReply &r : std::as_const(out))
            if (cannedCategory(r) == *m_filterCategory)
                kept.append(r);
        out = kept;
    }
    return out;
}

void CannedRepliesManager::rebuild()
{
    if (m_controller)
        m_refresh->setEnabled(!m_controller->loading());
    rebuildToolbar();
    rebuildBody();
}

// Derives the tabs from all the replies, not from the search result, so the counts don't move
// while someone types. Five replies, of which two are in A, two in B and one has no category, give
// four tabs: all, A 2, B 2 and uncategorised 1. Without any category there are no tabs at all.
void CannedRepliesManager::rebuildToolbar()
{
    if (!m_controller)
        return;
    const QList<CannedReply> &items = m_controller->items();
    m_toolbar->setVisible(!items.isEmpty());
    const QStringList categories = m_controller->categories();
    QList<SubNavItem> tabs;
    if (!categories.isEmpty()) {
        tabs.append(SubNavItem{u"*"_s, tr("全部"), 0, {}});
        int uncategorised = 0;
        for (const CannedReply &r : items)
            if (cannedCategory(r).isEmpty())
                ++uncategorised;
        for (const QString &c : categories) {
            int count = 0;
            for (const CannedReply &r : items)
                if (cannedCategory(r) == c)
                    ++count;
            tabs.append(SubNavItem{u"c:"_s + c, c + u' ' + QString::number(count), 0, {}});
        }
        // Shown only beside named categories, and only when it would contain something.
        if (uncategorised > 0)
            tabs.append(SubNavItem{u"c:"_s, tr("未分類 ") + QString::number(uncategorised), 0, {}});
    }
    // Unchanged tabs are left in place; this runs on each controller change and each tab choice,
    // mostly with the same items.
    if (tabs != m_tabs->items())
        m_tabs->setItems(tabs);
    m_tabs->setCurrentId(m_filterCategory ? u"c:"_s + *m_filterCategory : u"*"_s);
    m_tabs->setVisible(!tabs.isEmpty());
    layoutToolbar();
}

// Puts the search and the tabs in one row from kSearchWideFrom on and stacks them below that
// width. It runs after the tabs change as well as on resize, because m_searchBeside also depends
// on whether there are tabs.
void CannedRepliesManager::layoutToolbar()
{
    const int w = m_toolbar->width();
    const bool wide = w >= kSearchWideFrom;
    const bool tabs = !m_tabs->items().isEmpty();
    m_searchBeside = wide || !tabs;
    m_toolbarLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wide) {
        m_search->setFixedWidth(280);
    } else {
        // setFixedWidth() in the wide layout set both the minimum and the maximum, so both must be
        // released for the search to fill the narrow row.
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_toolbarLayout->setAlignment(m_search, wide ? Qt::AlignLeft | Qt::AlignVCenter : Qt::Alignment());
}

// Chooses one state and rebuilds the widgets for it. Skeleton and error take the place of the
// whole scroll area; empty, no match and cards sit inside it, so the guide stays on screen next to
// or below them.
void CannedRepliesManager::rebuildBody()
{
    if (!m_controller)
        return;
    const CannedRepliesController &c = *m_controller;
    BodyState state = BodyState::cards;
    const QList<CannedReply> list = filtered();
    // The order matters. Loading and errors count only while nothing has been loaded, so a failed
    // refresh over 12 loaded replies keeps showing the cards. An empty collection is tested before
    // an empty result, so that "no match" appears only when there are replies to search.
    if (c.loading() && !c.loaded())
        state = BodyState::skeleton;
    else if (c.error() && !c.loaded())
        state = BodyState::error;
    else if (c.items().isEmpty())
        state = BodyState::empty;
    else if (list.isEmpty())
        state = BodyState::noMatch;
    m_state = state;

    // The old view may contain the button whose click led here, for example the retry button of
    // the error box, so it is hidden now and deleted only once control is back in the event loop.
    if (m_stateView) {
        m_stack->removeWidget(m_stateView);
        m_stateView->hide();
        m_stateView->deleteLater();
        m_stateView = nullptr;
    }
    if (m_cardsState) {
        m_cardsState->hide();
        m_cardsState->deleteLater();
        m_cardsState = nullptr;
    }
    // The retry callback holds this guarded copy and not the manager, so it does nothing once the
    // controller is gone.
    QPointer<CannedRepliesController> ctl = m_controller;
    switch (state) {
    case BodyState::skeleton: {
        auto *box = new QWidget;
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(m_asDialog ? 20 : 32, 8, m_asDialog ? 20 : 32, 24);
        col->addWidget(new SkeletonCard(5, std::nullopt, box));
        col->addStretch(1);
        m_stateView = box;
        break;
    }
    case BodyState::error:
        m_stateView = cannedErrorBox(*c.error(), [ctl] {
            if (ctl)
                startDetached(ctl->load(true), "canned replies");
        });
        break;
    case BodyState::empty: {
        QPushButton *add = filledButton(tr("新增罐頭回覆"));
        add->setIcon(lineIcon(Icon::add, currentScheme().onPrimary));
        connect(add, &QPushButton::clicked, this, [this] { edit(); });
        m_cardsState = new AppCard(cannedEmpty(lineIcon(Icon::quickReply), tr("還沒有罐頭回覆"),
                                               tr("把營業時間、停車、付款方式等常見回答存起來，回覆時一鍵插入。"), add));
        break;
    }
    case BodyState::noMatch:
        m_cardsState = new AppCard(
            cannedEmpty(lineIcon(Icon::searchOff), tr("找不到符合的罐頭回覆"), tr("換個關鍵字或分類試試。")));
        break;
    case BodyState::cards:
        break;
    }
    QList<QWidget *> cards;
    if (state == BodyState::cards)
        for (const CannedReply &r : list)
            cards.append(buildCard(r));
    // In the other states the list is empty, which also clears the cards of the previous state.
    m_grid->setCards(cards);
    m_grid->setVisible(state == BodyState::cards);
    if (m_cardsState)
        static_cast<QVBoxLayout *>(m_cardsHost->layout())->insertWidget(0, m_cardsState);
    if (m_stateView)
        m_stack->addWidget(m_stateView, 1);
    m_scroll->setVisible(!m_stateView);
    placeGuide();
}

// Puts the guide beside the cards when the page is at least kGuideBesideFrom wide, otherwise below
// them; in a dialog it is always below.
void CannedRepliesManager::placeGuide()
{
    const int w = m_scroll->viewport()->width();
    const bool beside = !m_asDialog && w >= kGuideBesideFrom;
    m_guideBeside = beside;
    m_contentLayout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (beside)
        m_guide->setFixedWidth(kGuideWidth);
    else {
        // Undoes the fixed width of the side position, so the guide can use the full width below
        // the cards.
        m_guide->setMinimumWidth(0);
        m_guide->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Returns a card without a parent; the grid adopts it in setCards(). Title, text and card height
// are limited because the grid gives every card the same kCardHeight.
QWidget *CannedRepliesManager::buildCard(const CannedReply &reply)
{
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    auto *title = new KitText(reply.title, textStyle(TextRole::titleSmall), inner);
    title->setMaxLines(1);
    top->addWidget(title, 1);
    QToolButton *editButton = iconButton(lineIcon(Icon::pencil), tr("編輯"), 18, inner);
    QToolButton *deleteButton = iconButton(lineIcon(Icon::trash), tr("刪除"), 18, inner);
    top->addWidget(editButton);
    top->addWidget(deleteButton);
    col->addLayout(top);
    col->addWidget(mutedText(reply.text, inner, 3), 1, Qt::AlignTop);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    if (!reply.shortcut.isEmpty())
        bottom->addWidget(new ShortcutTag(reply.shortcut, inner));
    if (!reply.category.isEmpty())
        bottom->addWidget(new StatusPill(reply.category, StatusTone::neutral, inner));
    // Keeps the bottom row from being blank when there is neither a tag nor a category to show.
    if (reply.shortcut.isEmpty() && reply.category.isEmpty())
        bottom->addWidget(mutedText(tr("沒有快捷指令"), inner, 1));
    bottom->addStretch(1);
    col->addLayout(bottom);

    auto *card = new AppCard(inner, QMargins(16, 12, 12, 12));
    card->setClickable(true);
    card->setAccessibleName(reply.title);
    card->setFixedHeight(CannedCardGrid::kCardHeight);
    // The handlers keep their own copy of the reply, since the controller's list can change while
    // the card is on screen.
    connect(card, &AppCard::clicked, this, [this, reply] { edit(reply); });
    connect(editButton, &QToolButton::clicked, this, [this, reply] { edit(reply); });
    connect(deleteButton, &QToolButton::clicked, this, [this, reply] { confirmDelete(reply); });
    return card;
}

// Built once by the constructor, which then gives it a parent; its content doesn't depend on the
// loaded replies, so rebuilds only move it.
QWidget *CannedRepliesManager::buildGuide()
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto step = [&](int n, QWidget *body) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new StepNumber(n, content), 0, Qt::AlignTop);
        row->addWidget(body, 1);
        col->addLayout(row);
    };
    auto *first = new QWidget(content);
    auto *firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(2);
    firstRow->addWidget(new KitText(tr("在收件匣的輸入框打 "), textStyle(TextRole::bodyMedium), first));
    firstRow->addWidget(new KbdHint({u"/"_s}, false, first));
    auto *firstEnd = new KitText(tr("，會列出所有罐頭回覆。"), textStyle(TextRole::bodyMedium), first);
    firstRow->addWidget(firstEnd, 1);
    step(1, first);
    step(2, new KitText(tr("繼續輸入快捷指令（例如 /hours）可以篩選，按 Enter 插入。"), textStyle(TextRole::bodyMedium),
                        content));
    step(3, new KitText(tr("內容裡的變數，插入時會自動換成這位顧客的資料："), textStyle(TextRole::bodyMedium), content));
    auto *vars = new QVBoxLayout;
    // 32 is the 22-pixel step circle plus the 10-pixel spacing of a step row, so the variables
    // line up with the text of the steps. A change to either number must be matched here.
    vars->setContentsMargins(32, 0, 0, 0);
    vars->setSpacing(6);
    // Names and hints come from CannedReply, so a variable added there appears here without a
    // change to this code.
    for (const QString &v : CannedReply::variables()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new ShortcutTag(v, content));
        row->addWidget(mutedText(CannedReply::variableHint(v), content), 1);
        vars->addLayout(row);
    }
    col->addLayout(vars);
    auto *card = new SectionCard(tr("怎麼用"), lineIcon(Icon::lightbulb), content);
    card->setGroupKey(u"service"_s);
    return card;
}

// Opens the editor for the given reply, or for a new one when there is none. The callback only
// shows a message; the list itself is redrawn through the controller's changed signal.
void CannedRepliesManager::edit(std::optional<CannedReply> reply)
{
    // Noted before the reply is moved into the editor, because the callback needs it afterwards to
    // choose the wording.
    const bool isNew = !reply;
    QPointer self(this);
    showCannedReplyEditor(this, m_controller, std::move(reply), this, [self, isNew](bool saved) {
        if (self && saved)
            self->snack(isNew ? tr("已新增罐頭回覆") : tr("已更新罐頭回覆"));
    });
}

void CannedRepliesManager::confirmDelete(const CannedReply &reply)
{
    auto *text = new KitText(tr("確定要刪除「") + reply.title + tr("」嗎？刪除後無法復原。"), textStyle(TextRole::bodyMedium));
    auto *dialog = new AppDialog(tr("刪除罐頭回覆？"), lineIcon(Icon::trash), text, window());
    dialog->setSubtitle(reply.title);
    dialog->setDestructive(true);
    dialog->setMaxWidth(480);
    dialog->setShowClose(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *cancel = textButton(tr("取消"));
    auto *confirm = new DangerButton(tr("刪除"));
    dialog->setActions({cancel, confirm});
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once, so the answer is taken from finished(), and any way of closing other
    // than accept leaves the reply alone. The dialog belongs to the window and may outlive the
    // manager; with the manager as context, the handler is dropped when it goes.
    connect(dialog, &QDialog::finished, this, [this, reply](int result) {
        if (result == QDialog::Accepted)
            startDetached(remove(reply), "canned replies manager");
    });
    m_confirm = dialog;
    dialog->open();
}

// Takes the reply by value because the coroutine goes on after its caller has returned, and the
// dialog handler that held the original may be deleted by then.
QCoro::Task<void> CannedRepliesManager::remove(CannedReply reply)
{
    QPointer self(this);
    QPointer<CannedRepliesController> ctl = m_controller;
    std::optional<QString> failure;
    try {
        // A missing controller is thrown as an error so that it ends in the same failure message
        // as a refused or failed request.
        if (!ctl)
            throw NetworkException(tr("雲端客服已不可用"));
        co_await ctl->remove(reply.id);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    // The manager can be destroyed while the request is under way. No member may be used between
    // the wait and this check.
    if (!self)
        co_return;
    snack(failure ? tr("刪除失敗：") + *failure : tr("已刪除「") + reply.title + tr("」"));
}

void CannedRepliesManager::snack(const QString &text)
{
    // A result that arrives after the page was left or the dialog closed is dropped without a
    // message.
    if (!isVisible())
        return;
    ToastHost::showFor(this, text);
}

// Shows the subtitle only in windows at least kSubtitleFromHeight high. The header is touched only
// when the answer changes, not on each step of a resize.
void CannedRepliesManager::updateSubtitle()
{
    const QWidget *w = window();
    const bool show = w && w->height() >= kSubtitleFromHeight;
    if (show == m_subtitleShown)
        return;
    m_subtitleShown = show;
    m_header->setSubtitle(show ? tr("常用的回答存起來，回覆時在輸入框打「/」加快捷指令就能插入。") : QString());
}

bool CannedRepliesManager::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The top-level window can be a different one after the widget is shown or given a new parent,
    // so the window to watch is looked up again on both events.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        watchOwnWindow(this, m_watchedWindow);
        updateSubtitle();
    }
    return handled;
}

// Sends each resize to the one layout step that depends on it. The event is only observed: the
// base class result is returned, so the watched widget still handles it.
bool CannedRepliesManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_watchedWindow.data())
            updateSubtitle();
        else if (watched == m_toolbar)
            layoutToolbar();
        else if (watched == m_scroll->viewport())
            placeGuide();
    }
    return QWidget::eventFilter(watched, event);
}

void CannedRepliesManager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateSubtitle();
}

QDialog *openCannedRepliesManager(QWidget *context, CannedRepliesController *controller)
{
    // When navigation succeeds there is no dialog, so callers must be ready for a null result.
    if (AppNav::go(u"inbox.canned"_s))
        return nullptr;
    auto *dialog = new ManagerDialog(controller, context ? context->window() : nullptr);
    // The dialog deletes itself once closed, so a caller that keeps the returned pointer should
    // hold it in a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace tovalia

#include "moc_inbox_canned_manager.cpp"
