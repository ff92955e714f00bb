/*
 * Decides whether a page that needs the cloud service can be shown, and builds the panel that
 * stands in for it when it cannot. The controller's state is reduced to a view, the view to texts
 * and an action, and the guard then raises either the wrapped page or a frame built from that
 * content in its stacked layout. Each change signal from the controller runs the decision again,
 * which is how the result of a retry or of the wizard reaches the screen. The wizard opener is
 * shared by the whole process and has to be set before a panel can open the wizard.
 */
#include "widgets/shell/cloud_guard.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"CloudGuard"};

CloudGuard::WizardOpener &wizardOpener()
{
    // Made on first use, so it does not depend on the order in which static objects are
    // initialised. The setter and `openSetupWizard` reach the same object through the reference.
    static CloudGuard::WizardOpener opener;
    return opener;
}

constexpr int kPanelMaxWidth = 720;
constexpr int kBodyMaxWidth = 1180;
// Compared with the width of the bullet grid itself, not of the window or the panel.
constexpr int kTwoColumnsFrom = 520;

// The accent of a panel: the tone's solid colour, else the group colour of the shell's current
// entry ("overview" outside the shell).
QColor accentFor(const QWidget *w, const std::optional<StatusTone> &tone)
{
    if (tone)
        return toneSolid(*tone);
    return currentTokens().groupColor(ambientGroupKey(w)).solid;
}

// A check-circle icon in the accent and the bullet's text.
QWidget *bulletRow(const QString &text, const QColor &accent, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto *icon = new QLabel(row);
    icon->setPixmap(lineIcon(Icon::checkCircle, accent).pixmap(18, 18));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto *label = new KitText(text, textStyle(TextRole::bodyMedium), row);
    label->setWordWrap(true);
    h->addWidget(label, 1);
    return row;
}

// The bullets in two columns from 520 px of width, else in one.
class BulletGrid : public QWidget {
public:
    BulletGrid(const QStringList &bullets, const QColor &accent, QWidget *parent)
        : QWidget(parent)
    {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(24);
        m_grid->setVerticalSpacing(10);
        for (const QString &b : bullets)
            m_rows << bulletRow(b, accent, this);
        // The column count starts at 0, so this first call does place the rows; the first resize
        // corrects the count if the grid is narrow.
        place(2);
    }

    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // At 519 pixels the bullets stand in one column, at 520 in two.
        place(width() >= kTwoColumnsFrom ? 2 : 1);
    }

private:
    // Lays the rows out again only when the column count changes, so ordinary resizing leaves the
    // grid alone.
    void place(int columns)
    {
        if (columns == m_columns)
            return;
        m_columns = columns;
        // Taking a row out of the layout does not delete it: it remains a child of this widget and
        // is added again below.
        for (QWidget *row : std::as_const(m_rows))
            m_grid->removeWidget(row);
        // Filled row by row: three bullets in two columns land at (0,0), (0,1) and (1,0), and in
        // one column at rows 0, 1 and 2.
        for (int i = 0; i < m_rows.size(); ++i)
            m_grid->addWidget(m_rows[i], i / columns, i % columns);
        // Both columns are set each time. Without the reset to 0, the empty second column would go
        // on taking half the width after a change to one column.
        for (int c = 0; c < 2; ++c)
            m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QGridLayout *m_grid;
    QList<QWidget *> m_rows;
    int m_columns = 0;
};

// A one-pixel divider in the theme's border colour.
class KitRule : public QWidget {
public:
    explicit KitRule(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

// "目前  x" → "最新  y": the second chip tinted with the accent.
class VersionChip : public QWidget {
public:
    VersionChip(const QString &label, const QString &version, std::optional<QColor> accent, QWidget *parent)
        : QWidget(parent), m_accent(accent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(12, 6, 12, 6);
        h->setSpacing(0);
        auto *text = new KitText(label + u"  "_s + version, textStyle(TextRole::labelLarge).withWeight(600), this);
        // Without an accent the text keeps its default colour, and the chip is painted in the
        // neutral fill and border below.
        if (accent)
            text->setFixedColor(*accent);
        text->setAccessibleName(label + u"  "_s + version);
        h->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The inset of half a pixel keeps the 1-pixel outline within the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (m_accent) {
            p.fillPath(path, currentTokens().tintOf(*m_accent).tint);
            p.setPen(QPen(withAlpha(*m_accent, 0.35), 1));
        } else {
            p.fillPath(path, currentTokens().subtleFill);
            p.setPen(QPen(currentTokens().border, 1));
        }
        p.drawPath(path);
    }

private:
    std::optional<QColor> m_accent;
};

QWidget *versionJump(const QString &current, const QString &latest, const QColor &accent, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 0);
    h->setSpacing(10);
    // Only the newer version gets the accent, so the eye goes to the version that the update leads
    // to.
    h->addWidget(new VersionChip(uiText("目前"), current, std::nullopt, row));
    auto *arrow = new QLabel(row);
    arrow->setPixmap(lineIcon(Icon::arrowForward, currentTokens().textFaint).pixmap(18, 18));
    h->addWidget(arrow, 0, Qt::AlignVCenter);
    h->addWidget(new VersionChip(uiText("最新"), latest, accent, row));
    // Takes up the spare width, so the two chips stay together at the start.
    h->addStretch(1);
    return row;
}

QWidget *stepTrail(const QStringList &steps, const QColor &accent, QWidget *parent)
{
    auto *trail = new QWidget(parent);
    trail->setObjectName(u"stepTrail"_s);
    auto *h = new QHBoxLayout(trail);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // A chevron goes before each step but the first, so three steps make three dots with two
    // chevrons between them. No stretch is added, which keeps the trail's size hint at the width
    // its content needs; `FooterRow` relies on that to decide when to wrap.
    for (int i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            auto *chevron = new QLabel(trail);
            chevron->setPixmap(lineIcon(Icon::chevronRight, currentTokens().textFaint).pixmap(16, 16));
            h->addWidget(chevron, 0, Qt::AlignVCenter);
        }
        // Number and label share one centre line.
        h->addWidget(new StepDot(i + 1, accent, 22, trail), 0, Qt::AlignVCenter);
        auto *label = new KitText(steps[i], textStyle(TextRole::bodyMedium).withWeight(500).withLineHeight(1.2), trail);
        label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        h->addWidget(label, 0, Qt::AlignVCenter);
    }
    return trail;
}

// The footer's row: the step trail at the start and the action at the end; when both do not fit
// side by side, the action wraps under the trail.
class FooterRow : public QWidget {
public:
    // Either part may be null. Adding a part to the layout makes it a child of this row, whatever
    // parent it was made with.
    FooterRow(QWidget *trail, QWidget *action, QWidget *parent) : QWidget(parent), m_trail(trail), m_action(action)
    {
        m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(16);
        if (m_trail)
            m_box->addWidget(m_trail, 0, Qt::AlignLeft | Qt::AlignVCenter);
        // Pushes the action to the far end while the parts stand side by side.
        m_box->addStretch(1);
        if (m_action)
            m_box->addWidget(m_action, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }

    bool wrapped() const { return m_box->direction() == QBoxLayout::TopToBottom; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Size hints are used rather than current widths, since those depend on the direction
        // being chosen here. A 400-pixel trail and a 120-pixel button with a spacing of 16 need
        // 536 pixels, so a row that is side by side wraps at 530 but not at 540.
        const int need = (m_trail ? m_trail->sizeHint().width() : 0) + (m_action ? m_action->sizeHint().width() : 0)
                         + (m_trail && m_action ? m_box->spacing() : 0);
        const auto direction = need > event->size().width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // The direction is touched only when it differs, so resizing within one arrangement does
        // not set off another layout pass from here.
        if (direction != m_box->direction()) {
            m_box->setDirection(direction);
            m_box->setSpacing(direction == QBoxLayout::TopToBottom ? 12 : 16);
            // The wrapped row needs more height, and the parent layout has to be told so.
            updateGeometry();
        }
    }

private:
    QWidget *m_trail;
    QWidget *m_action;
    QBoxLayout *m_box;
};

} // namespace

// ---- decision ----

GuardView cloudGuardDecision(bool loaded, bool owner, const Workspace *workspace, bool loadFailed)
{
    // Comes first because nothing is known before the first load: a null workspace would otherwise
    // pass for a shop without a service, and an owner would be invited to set one up.
    if (!loaded)
        return GuardView::loading;
    // A failed first load says so and offers a retry, rather than inviting a new deployment of a
    // service that may well exist.
    if (loadFailed && !workspace)
        return GuardView::loadFailed;
    // Without a workspace both flags are false, which leads to one of the setup views. A workspace
    // that is still held after a failed reload is judged as usual, so a page in use is not
    // replaced by the error panel.
    const bool deployed = workspace && workspace->deployed();
    const bool updateRequired = workspace && workspace->upgradeRequired();
    // Tested before the update, so a member whose service is not deployed is told about the setup
    // and not about a version.
    if (!owner && !deployed)
        return GuardView::memberSetup;
    if (!owner && updateRequired)
        return GuardView::memberUpdate;
    // Serves both roles: a member gets here only with a deployed service that needs no update.
    if (deployed && !updateRequired)
        return GuardView::page;
    // Only an owner is left from here on. One whose service is not deployed goes to the setup even
    // if an update is also required, because setting up comes first.
    if (deployed)
        return GuardView::ownerUpdate;
    return GuardView::ownerSetup;
}

GuardView cloudGuardDecision(const WorkspaceController &ws)
{
    // Any role other than "owner" is treated as a member, including an empty one. The pointer to
    // the workspace is used only during the call.
    return cloudGuardDecision(ws.loaded(), ws.role() == u"owner"_s, ws.workspace() ? &*ws.workspace() : nullptr,
                              ws.error().has_value());
}

GuardPanelContent guardPanelFor(GuardView view, const QString &title, const QStringList &bullets,
                             const WorkspaceController &ws)
{
    // The result depends only on the arguments and the controller's state. It is therefore worked
    // out anew when deciding, when building the frame and when the button is clicked, instead of
    // being stored.
    GuardPanelContent s;
    // Missing versions become empty strings, which then appear as gaps in the texts.
    const QString current = ws.workspace() ? ws.workspace()->workerVersion.value_or(QString()) : QString();
    const QString latest = ws.workspace() ? ws.workspace()->latestWorkerVersion : QString();
    // What this workspace needs against what it runs, the opening of both update texts.
    const QString needs = uiText("「") + title + uiText("」需要雲端客服 ") + latest + uiText("（目前 ") + current + uiText("）");
    switch (view) {
    case GuardView::loading:
    // Neither view has a panel: loading is shown as skeleton cards and the page is the wrapped
    // widget.
    case GuardView::page:
        break;
    case GuardView::loadFailed:
        s.pill = uiText("無法載入");
        s.tone = StatusTone::danger;
        s.heading = uiText("無法載入店家資料");
        // The controller's message is shown as it stands. This view sets no subtitle, so the
        // header goes without one.
        s.text = ws.error().value_or(QString());
        s.action = GuardAction::retry;
        s.actionLabel = uiText("重試");
        break;
    case GuardView::memberSetup:
        s.subtitle = uiText("這個店家的雲端客服還沒有完成設定");
        s.pill = uiText("尚未啟用");
        // The setup views show the page's own title and bullets, presenting what the shop will
        // get; the update views have a fixed heading and name the page inside the text.
        s.heading = title;
        s.text = uiText("這個店家的雲端客服還沒有完成設定。請通知店主在 App 完成部署後，就能使用這裡的功能。");
        s.bullets = bullets;
        s.callout = uiText("部署與更新雲端客服只有店主可以操作。");
        break;
    case GuardView::memberUpdate:
        s.subtitle = uiText("雲端客服需要更新後才能使用");
        // Replaces the page's icon on the panel with the update icon.
        s.systemUpdateIcon = true;
        s.pill = uiText("需要更新");
        s.tone = StatusTone::warning;
        s.heading = uiText("雲端客服需要更新");
        s.text = needs + uiText("。請通知店主在 App 的「設定 › 雲端客服」更新，大約 1 分鐘。");
        // The order matters: the panel shows the first as the current version and the second as
        // the latest.
        s.versions = std::pair(current, latest);
        break;
    case GuardView::ownerUpdate:
        s.subtitle = uiText("更新雲端客服後就能使用");
        s.systemUpdateIcon = true;
        s.pill = uiText("需要更新");
        s.tone = StatusTone::warning;
        s.heading = uiText("請先更新雲端客服");
        s.text = needs + uiText("。");
        s.bullets = {uiText("只會換新客服程式"), uiText("資料庫、Queue 與 LINE 設定都會保留"), uiText("大約 1 分鐘完成")};
        s.versions = std::pair(current, latest);
        // Members get no action in either of their views; only the owner's views and the failed
        // load have a button.
        s.action = GuardAction::update;
        s.actionLabel = uiText("更新到 ") + latest;
        break;
    case GuardView::ownerSetup:
        s.subtitle = uiText("完成雲端客服設定後就能使用");
        s.pill = uiText("尚未啟用");
        s.heading = title;
        s.text = uiText("先完成雲端客服設定（建立店家 → 連接 Cloudflare → 一鍵部署，大約 3 分鐘），就能使用這裡的功能。");
        s.bullets = bullets;
        // The only view with steps, so the step trail in the footer appears for it alone.
        s.steps = {uiText("建立店家"), uiText("連接 Cloudflare"), uiText("一鍵部署")};
        s.action = GuardAction::setup;
        // An existing workspace record means that the setup was begun earlier, so the button
        // offers to continue it.
        s.actionLabel = ws.workspace() ? uiText("繼續設定") : uiText("開始設定");
        break;
    }
    return s;
}

QString guardShopName(const WorkspaceController &ws)
{
    // The workspace's name is taken even when it is empty; the account's name serves only while
    // there is no workspace at all.
    if (ws.workspace())
        return ws.workspace()->shopName;
    if (ws.auth() && ws.auth()->status())
        return ws.auth()->status()->shopName;
    return QString();
}

// ---- step dot ----

StepDot::StepDot(int number, const QColor &color, int diameter, QWidget *parent)
    : QWidget(parent), m_number(number), m_color(color), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAccessibleName(QString::number(number));
}

QFont StepDot::figureFont() const
{
    // The figure's size follows from the diameter, so a larger dot does not need a font of its
    // own.
    return appFont(textStyle(TextRole::labelLarge).withSize(figureSize(m_diameter)).withWeight(700).withLineHeight(1));
}

void StepDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The strength of the fill depends on whether the theme is dark and is looked up at each
    // paint.
    p.setBrush(withAlpha(m_color, fillAlpha(currentTokens().isDark)));
    p.setPen(QPen(withAlpha(m_color, kBorderAlpha), 1));
    p.drawEllipse(r);
    const QFont font = figureFont();
    p.setFont(font);
    p.setPen(m_color);
    // Line height 1: the figures sit on the middle of the circle, not of the font's line box.
    const QFontMetricsF metrics(font);
    const QString figures = QString::number(m_number);
    // Centres the number by its advance width: a figure 8 pixels wide in a 22-pixel dot starts at
    // 7.
    const qreal x = (width() - metrics.horizontalAdvance(figures)) / 2;
    // Puts the middle between ascent and descent at half the height. With a height of 22, an
    // ascent of 12 and a descent of 4, the baseline is at 15 and the figure's box runs from 3 to
    // 19, centred on 11.
    const qreal baseline = height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2;
    p.drawText(QPointF(x, baseline), figures);
}

// ---- guard ----

void CloudGuard::setWizardOpener(WizardOpener opener) { wizardOpener() = std::move(opener); }

// False means that no opener was set and nothing happened. True says only that the opener was
// called, not how the wizard ended.
bool CloudGuard::openSetupWizard(QWidget *context, WorkspaceController *ws, const QString &shopName, bool upgrade)
{
    if (!wizardOpener())
        return false;
    wizardOpener()(context, ws, shopName, upgrade);
    return true;
}

CloudGuard::CloudGuard(WorkspaceController *ws, const QIcon &icon, const QString &title, const QStringList &bullets,
                       QWidget *child, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_icon(icon), m_title(title), m_bullets(bullets), m_child(child)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The page joins the stack first and so becomes its current widget. Without a controller
    // `decide` returns at once, and the page simply stays visible.
    if (child)
        m_stack->addWidget(child);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &CloudGuard::decide);
    // Makes the first choice at once, since the controller may already be loaded and send no
    // signal soon.
    decide();
}

QString CloudGuard::headerTitle() const
{
    // Inside the shell the label of the current entry is the title, so the header agrees with the
    // navigation. Outside it, or when no item has the current id, the guard's own title is used.
    if (const ShellScope *scope = ShellScope::of(this))
        for (const SubNavItem &item : scope->items())
            if (item.id == scope->currentEntryId())
                return item.label;
    return m_title;
}

bool CloudGuard::event(QEvent *event)
{
    // A widget hears of a change of its own parent but not of one further up. The show event
    // covers the case where an ancestor was placed in the shell later.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followScope();
    return QWidget::event(event);
}

void CloudGuard::followScope()
{
    ShellScope *scope = ShellScope::of(this);
    // This runs at every show, so the signal is connected only when the scope differs; otherwise
    // each show would add another connection and the title would be set several times per change.
    if (scope != m_scope) {
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope)
            connect(scope, &ShellScope::changed, this, &CloudGuard::updateHeaderTitle);
    }
    updateHeaderTitle();
}

void CloudGuard::updateHeaderTitle()
{
    // There is no header while the page itself is shown.
    if (m_header)
        m_header->setTitle(headerTitle());
}

void CloudGuard::setLook(const QIcon &icon, const QString &title, const QStringList &bullets)
{
    // Icons have no equality test, so their cache keys are compared. An identical picture loaded
    // separately counts as a change, which costs no more than a rebuild.
    if (title == m_title && bullets == m_bullets && icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    m_title = title;
    m_bullets = bullets;
    // The key covers neither the icon nor the bullets, so without clearing it `decide` could keep
    // a frame with the old look.
    m_builtKey.clear();
    updateHeaderTitle();
    decide();
}

void CloudGuard::decide()
{
    // Without a controller nothing is decided, and whatever the stack shows stays.
    if (!m_ws)
        return;
    const GuardView view = cloudGuardDecision(*m_ws);
    if (view == GuardView::page) {
        m_view = view;
        if (m_child)
            m_stack->setCurrentWidget(m_child);
        // The frame's header leaves the shell's header host to the page's own.
        if (m_frame) {
            m_stack->removeWidget(m_frame);
            // Deletion waits for the event loop, because a click on the frame's own button may
            // have led here and its handler still has to return.
            m_frame->deleteLater();
            m_frame = nullptr;
            // The panel and the header live inside the frame, so their pointers are cleared
            // together with it.
            m_panel = nullptr;
            m_header = nullptr;
            m_builtKey.clear();
        }
        return;
    }
    const GuardPanelContent content = guardPanelFor(view, m_title, m_bullets, *m_ws);
    // Rebuild the frame only when what it shows changed.
    const QString key = QString::number(int(view)) + u'\x1f' + content.text + u'\x1f' + content.actionLabel;
    // Set before the frame is built, since `rebuildFrame` and later `triggerAction` read the view
    // from here.
    m_view = view;
    // The key joins the view, the text and the button's label. Both versions are part of the
    // update texts, so a latest version going from 1.4 to 1.5 rebuilds the frame, while a signal
    // that alters none of these leaves the present one standing.
    if (m_frame && key == m_builtKey) {
        m_stack->setCurrentWidget(m_frame);
        return;
    }
    m_builtKey = key;
    rebuildFrame();
}

void CloudGuard::rebuildFrame()
{
    // The old frame is taken out first, so the stack holds at most one frame beside the page.
    if (m_frame) {
        m_stack->removeWidget(m_frame);
        m_frame->deleteLater();
        m_frame = nullptr;
        m_panel = nullptr;
        m_header = nullptr;
    }
    // While loading, the header keeps its sub-navigation and gets no subtitle, and skeleton cards
    // take the panel's place.
    const bool loading = m_view == GuardView::loading;
    const GuardPanelContent content = guardPanelFor(m_view, m_title, m_bullets, *m_ws);

    // The page frame: the page's header over a body of at most 1,180 px, as on every page. While
    // a panel shows, the header carries no sub-navigation.
    auto *header = new PageHeader(headerTitle());
    header->setObjectName(u"guardHeader"_s);
    if (!loading && content.subtitle)
        header->setSubtitle(*content.subtitle);
    // None of the page's sections can be used yet: their tabs would lead only to this panel.
    header->setSubNavHidden(!loading);
    m_header = header;
    auto *column = new QWidget;
    column->setObjectName(u"guardBody"_s);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *body = new PageBody(header, {column}, kBodyMaxWidth, this);
    m_frame = body;
    if (loading) {
        col->addWidget(new SkeletonCard(3, 180, column));
        col->addSpacing(16);
        col->addWidget(new SkeletonCard(2, std::nullopt, column));
        col->addStretch(1);
    } else {
        auto *center = new QHBoxLayout;
        center->addStretch(1);
        auto *card = new AppCard(nullptr, QMargins(28, 28, 28, 24), column);
        m_panel = card;
        m_panel->setObjectName(u"guardPanel"_s);
        m_panel->setMaximumWidth(kPanelMaxWidth);
        m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The stretch of 100 against 1 on either side gives the card nearly the whole width until
        // it reaches its maximum of 720 pixels; what is left beyond that is shared by both sides,
        // which centres it.
        center->addWidget(m_panel, 100);
        center->addStretch(1);
        col->addLayout(center);

        // Update and failure panels bring a tone of their own. The setup panels have none and take
        // the colour of the shell's current entry.
        const QColor accent = accentFor(this, content.tone);
        // Made without a parent and filled first; the card receives it through `setChild` at the
        // end.
        auto *inner = new QWidget;
        auto *p = new QVBoxLayout(inner);
        p->setContentsMargins(0, 0, 0, 0);
        p->setSpacing(12);
        auto *chip = new IconChip(content.systemUpdateIcon ? lineIcon(Icon::systemUpdate) : m_icon, 60, inner);
        chip->setColor(accent);
        p->addWidget(chip, 0, Qt::AlignLeft);
        auto *pill = new StatusPill(content.pill, content.tone.value_or(StatusTone::neutral), inner);
        pill->setObjectName(u"guardPill"_s);
        p->addWidget(pill, 0, Qt::AlignLeft);
        auto *head = new KitText(content.heading, textStyle(TextRole::headlineSmall).withSize(24), inner);
        head->setObjectName(u"guardHeading"_s);
        head->setWordWrap(true);
        p->addWidget(head);
        auto *text = new KitText(content.text, textStyle(TextRole::bodyMedium).withLineHeight(1.65), inner);
        text->setObjectName(u"guardText"_s);
        text->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        text->setWordWrap(true);
        p->addWidget(text);
        if (content.versions)
            p->addWidget(versionJump(content.versions->first, content.versions->second, accent, inner));
        if (!content.bullets.isEmpty()) {
            auto *bullets = new BulletGrid(content.bullets, accent, inner);
            bullets->setObjectName(u"guardBullets"_s);
            p->addSpacing(4);
            p->addWidget(bullets);
        }
        // The member's update view has no steps, action or callout, so it ends without the divider
        // and the band.
        const bool footer = !content.steps.isEmpty() || content.action != GuardAction::none || content.callout;
        if (footer) {
            auto *band = new QWidget(inner);
            band->setObjectName(u"guardFooter"_s);
            auto *b = new QVBoxLayout(band);
            b->setContentsMargins(0, 8, 0, 0);
            b->setSpacing(12);
            // The divider in the theme's border colour.
            auto *rule = new KitRule(band);
            rule->setObjectName(u"guardRule"_s);
            b->addWidget(rule);
            // The trail and the button may each be missing, and null stands for that in the footer
            // row.
            QWidget *trail = content.steps.isEmpty() ? nullptr : stepTrail(content.steps, accent, band);
            QPushButton *button = nullptr;
            if (content.action != GuardAction::none) {
                button = filledButton(content.actionLabel, band);
                button->setObjectName(u"guardAction"_s);
                const Icon icon = content.action == GuardAction::update ? Icon::systemUpdate
                                  : content.action == GuardAction::setup   ? Icon::rocket
                                                                           : Icon::refresh;
                // On the filled button the icon takes the button's text colour.
                button->setIcon(lineIcon(icon, [] { return currentScheme().onPrimary; }));
                connect(button, &QPushButton::clicked, this, &CloudGuard::triggerAction);
            }
            // The member's setup view has only a callout, so the row is left out there instead of
            // adding an empty gap.
            if (trail || button) {
                auto *row = new FooterRow(trail, button, band);
                row->setObjectName(u"guardFooterRow"_s);
                b->addWidget(row);
            }
            if (content.callout) {
                auto *callout = new Callout(*content.callout, StatusTone::neutral, band);
                callout->setObjectName(u"guardCallout"_s);
                callout->setIcon(lineIcon(Icon::lock));
                b->addWidget(callout);
            }
            p->addWidget(band);
        }
        card->setChild(inner);
    }
    m_stack->addWidget(m_frame);
    m_stack->setCurrentWidget(m_frame);
}

void CloudGuard::triggerAction()
{
    if (!m_ws)
        return;
    // The action depends on the view alone, so looking it up again gives the one that the button
    // was labelled for.
    switch (guardPanelFor(m_view, m_title, m_bullets, *m_ws).action) {
    case GuardAction::none:
        break;
    case GuardAction::retry:
        // Nobody waits for the load here; a change signal from the controller makes the guard
        // decide anew.
        startDetached(m_ws->load(), "CloudGuard.retry");
        break;
    case GuardAction::update:
        // The flag tells the wizard to update an existing service instead of setting one up.
        openWizard(true);
        break;
    case GuardAction::setup:
        openWizard(false);
        break;
    }
}

void CloudGuard::openWizard(bool upgrade)
{
    // Needs a controller, which `triggerAction` has checked. The name is taken before the opener
    // runs, so the signal below carries the same name as the wizard even if the opener changes the
    // workspace.
    const QString shop = guardShopName(*m_ws);
    // The guard does not wait: when the wizard changes the workspace, the controller notifies
    // and the guard decides again.
    openSetupWizard(this, m_ws, shop, upgrade);
    Q_EMIT wizardOpened(upgrade, shop);
}

} // namespace tovalia

#include "moc_cloud_guard.cpp"
