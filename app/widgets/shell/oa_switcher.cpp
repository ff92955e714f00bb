/*
 * Turns the switcher's model into a flat list of menu entries and shows such entries in a QMenu as
 * rows that paint themselves. oaSwitcherMenu produces plain data without widgets;
 * populateOaSwitcherMenu wraps each entry in a QWidgetAction holding an OaMenuRow and connects the
 * choices to the caller's callbacks. The rows let the mouse through, so the menu keeps control of
 * highlighting and triggering, and a row asks its menu whether its own action is active. The
 * shell's plain actions and dividers take the same route through addRow. The mapping from status
 * texts to pills stands apart from the menu.
 */
#include "widgets/shell/oa_switcher.h"

#include "core/ui_text.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/menu_popup.h"
#include "widgets/shell/oa_badge.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QWidgetAction>

namespace tovalia {

namespace {

constexpr UiText uiText{"OaSwitcher"};

constexpr int kPadH = 12;
constexpr int kIcon = 20;
constexpr int kCheckSlot = 24;

QString unnamed(const QString &name) { return name.isEmpty() ? uiText("（未命名店家）") : name; }

} // namespace

std::optional<OaStatusPill> oaStatusOf(const QString &status) { return oaStatusOf(status, std::nullopt); }

// The cloud result matters only for "deployed": without one the pill says it is deployed, with one
// it follows cloud->ok. A "failed" workspace stays in the danger tone even when the cloud check
// succeeded.
std::optional<OaStatusPill> oaStatusOf(const QString &status, const std::optional<CloudStatus> &cloud)
{
    if (status == QLatin1String("deployed")) {
        if (!cloud)
            return OaStatusPill{uiText("已部署"), StatusTone::success};
        return cloud->ok ? OaStatusPill{uiText("雲端運作中"), StatusTone::success}
                         : OaStatusPill{uiText("無法連線"), StatusTone::danger};
    }
    if (status == QLatin1String("draft") || status == QLatin1String("created"))
        return OaStatusPill{uiText("尚未部署"), StatusTone::neutral};
    if (status.isEmpty())
        return std::nullopt;
    if (status == QLatin1String("deploying"))
        return OaStatusPill{uiText("部署中"), StatusTone::info};
    if (status == QLatin1String("failed"))
        return OaStatusPill{uiText("部署失敗"), StatusTone::danger};
    if (status == QLatin1String("disabled") || status == QLatin1String("suspended"))
        return OaStatusPill{uiText("已停用"), StatusTone::danger};
    if (status == QLatin1String("readonly"))
        return OaStatusPill{uiText("唯讀"), StatusTone::warning};
    // An unknown status is shown as its own text in the neutral tone. The empty text has returned
    // earlier, so a pill with an empty label cannot arise here.
    return OaStatusPill{status, StatusTone::neutral};
}

QList<OaMenuEntry> oaSwitcherMenu(const OaSwitcherModel &model, const WorkspaceCount &badgeOf,
                                  const WorkspaceCount &pulseOf, const OaMenuOptions &options)
{
    const QString title = options.title.value_or(uiText("LINE 官方帳號"));
    QList<OaMenuEntry> out;
    auto header = [&out](const QString &text) {
        OaMenuEntry e;
        e.kind = OaMenuEntry::Kind::Header;
        e.text = text;
        out.append(e);
    };
    // Captures by reference, which is fine because the lambda is used only inside this call.
    auto workspace = [&](const WorkspaceRef &ref, bool owned) {
        OaMenuEntry e;
        e.kind = OaMenuEntry::Kind::Workspace;
        e.text = unnamed(ref.shopName);
        e.subtitle = OaSwitcherModel::subtitleOf(ref);
        e.workspaceId = ref.id;
        // currentId() is optional, and an empty optional equals no id, so without a current
        // workspace no entry is marked.
        e.current = model.currentId() == ref.id;
        e.owned = owned;
        // The counters are not even asked for the current workspace; its badge and pulse keep
        // their default 0.
        if (!e.current) {
            // A missing callback counts as 0, and a negative count is raised to 0. The pulse is
            // passed on as it comes, since the badge only compares it for difference.
            e.badge = badgeOf ? std::max(0, badgeOf(ref.id)) : 0;
            e.pulse = pulseOf ? pulseOf(ref.id) : 0;
        }
        out.append(e);
    };
    // With a list whose two groups are both empty, neither a header nor a workspace entry is
    // added.
    if (model.hasList()) {
        if (!model.owned().isEmpty()) {
            header(title);
            for (const WorkspaceRef &ref : model.owned())
                workspace(ref, true);
        }
        if (!model.members().isEmpty()) {
            // The first group shown carries the title: members get their own heading only when
            // owned workspaces stand above them.
            header(model.owned().isEmpty() ? title : uiText("受邀加入的店家"));
            for (const WorkspaceRef &ref : model.members())
                workspace(ref, false);
        }
    } else {
        header(title);
        OaMenuEntry e;
        e.kind = OaMenuEntry::Kind::Workspace;
        const QString name = model.currentName().value_or(QString());
        e.text = name.isEmpty() ? uiText("目前的店家") : name;
        e.subtitle = model.isOwner() ? uiText("你的店家") : uiText("目前的店家");
        e.current = true;
        out.append(e);
    }
    // Any state other than Hidden adds the entry; whether it can be used is decided by
    // options.hasAdd, not by the state.
    const AddOaState add = options.includeAdd ? model.addState() : AddOaState::Hidden;
    if (add != AddOaState::Hidden) {
        OaMenuEntry divider;
        divider.kind = OaMenuEntry::Kind::Divider;
        out.append(divider);
        OaMenuEntry e;
        e.kind = OaMenuEntry::Kind::Add;
        e.text = uiText("新增 LINE 官方帳號");
        e.enabled = options.hasAdd;
        out.append(e);
    }
    return out;
}

// ---- OaMenuRow ----

OaMenuRow::OaMenuRow(const OaMenuEntry &entry, QAction *action, QMenu *menu)
    : QWidget(nullptr), m_entry(entry), m_action(action), m_menu(menu)
{
    // The menu takes the pointer: it highlights the entry under it and runs it on a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(false);
    // Repeats the rule that the current workspace has no badge, so entries built by other callers
    // keep it too.
    if (entry.kind == OaMenuEntry::Kind::Workspace && entry.badge > 0 && !entry.current) {
        // The badge starts with the entry's own pulse value, so the setValues call below sees no
        // difference and opening the menu does not set off a pulse.
        m_badge = new OaBadge(0, entry.pulse, false, this);
        m_badge->setValues(entry.badge, entry.pulse);
        // Has to follow setValues, which sets the accessible name to the bare number.
        m_badge->setAccessibleName(oaNewsLine(entry.badge));
    }
    // Every row repaints when the menu's highlight moves, so the row that lost it is cleared as
    // well as the new one painted.
    if (menu)
        connect(menu, &QMenu::hovered, this, qOverload<>(&QWidget::update));
}

bool OaMenuRow::highlighted() const
{
    // Both pointers are QPointers and become null when their object is destroyed, in which case
    // the row is simply not highlighted. A disabled action is never highlighted.
    return m_menu && m_action && m_action->isEnabled() && m_menu->activeAction() == m_action;
}

QSize OaMenuRow::sizeHint() const
{
    const QFontMetricsF body(appFont(TextRole::bodyMedium));
    switch (m_entry.kind) {
    case OaMenuEntry::Kind::Header:
        return {160, 30};
    case OaMenuEntry::Kind::Divider:
        return {40, m_entry.height};
    case OaMenuEntry::Kind::Workspace: {
        // The fixed parts add up to 92, so a name 100 wide asks for 192. The check slot is counted
        // for every workspace, current or not. The subtitle is not measured; paintEvent shortens
        // it to the space left.
        int w = kPadH + kIcon + 12 + int(body.horizontalAdvance(m_entry.text)) + 12 + kCheckSlot + kPadH;
        if (m_badge)
            w += m_badge->sizeHint().width() + 4;
        // The cap applies after the badge's width has been added; longer names are elided when
        // painted.
        return {std::min(w, 420), 52};
    }
    case OaMenuEntry::Kind::Add:
    case OaMenuEntry::Kind::Action:
        return {kPadH + kIcon + 12 + int(body.horizontalAdvance(m_entry.text)) + kPadH, 40};
    }
    return {100, 40};
}

void OaMenuRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_badge) {
        const QSize s = m_badge->sizeHint();
        // Puts the badge directly left of the check slot: in a row 300 wide, a badge widget 28
        // wide starts at 300 - 12 - 24 - 28 = 236. paintEvent reads this x to limit the texts, so
        // moving the badge also moves their right edge.
        m_badge->setGeometry(width() - kPadH - kCheckSlot - s.width(), (height() - s.height()) / 2, s.width(),
                             s.height());
    }
}

void OaMenuRow::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    const ColorScheme &scheme = theme.scheme;
    const AppTokens &tokens = theme.tokens;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Painted first so that the icon and texts lie on top of the highlight.
    if (highlighted()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.hoverColor());
        p.drawRoundedRect(r.adjusted(4, 1, -4, -1), 8, 8);
    }
    switch (m_entry.kind) {
    case OaMenuEntry::Kind::Header: {
        p.setFont(appFont(textStyle(TextRole::labelSmall).withWeight(600)));
        p.setPen(tokens.textFaint);
        p.drawText(r.adjusted(kPadH, 0, -kPadH, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(m_entry.text, Qt::ElideRight, r.width() - 2 * kPadH));
        return;
    }
    case OaMenuEntry::Kind::Divider: {
        // Rounding down puts the line on a whole pixel: a height of 9 gives y = 4.
        const qreal y = std::floor(r.height() / 2);
        p.fillRect(QRectF(0, y, r.width(), 1), tokens.border);
        return;
    }
    case OaMenuEntry::Kind::Add:
    case OaMenuEntry::Kind::Action: {
        QColor color = m_entry.kind == OaMenuEntry::Kind::Add ? scheme.primary
                       : m_entry.danger                        ? scheme.error
                                                               : scheme.onSurface;
        // Checked last, so the faded colour replaces the primary or error colour of a disabled
        // entry.
        if (!m_entry.enabled)
            color = withAlpha(scheme.onSurface, 0.38);
        const QRectF iconBox(kPadH, (r.height() - kIcon) / 2, kIcon, kIcon);
        const QIcon icon = m_entry.kind == OaMenuEntry::Kind::Add ? lineIcon(Icon::addBusiness, color)
                                                                  : m_entry.icon;
        if (m_entry.kind == OaMenuEntry::Kind::Add || !m_entry.danger)
            icon.paint(&p, iconBox.toRect());
        else
            lineIcon(Icon::logout, color).paint(&p, iconBox.toRect());
        QFont f = appFont(textStyle(TextRole::bodyMedium).withWeight(m_entry.kind == OaMenuEntry::Kind::Add ? 600 : 400));
        p.setFont(f);
        p.setPen(color);
        const QRectF text = r.adjusted(kPadH + kIcon + 12, 0, -kPadH, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(m_entry.text, Qt::ElideRight, text.width()));
        return;
    }
    case OaMenuEntry::Kind::Workspace: {
        const QColor iconColor = m_entry.current ? scheme.primary : tokens.textFaint;
        const QRectF iconBox(kPadH, (r.height() - kIcon) / 2, kIcon, kIcon);
        lineIcon(m_entry.owned ? Icon::store : Icon::people, iconColor).paint(&p, iconBox.toRect());
        // The check slot is left free in every workspace row, so names end at the same edge
        // whether or not the mark is drawn.
        qreal right = r.width() - kPadH - kCheckSlot;
        if (m_entry.current) {
            const QRectF check(right + (kCheckSlot - 20) / 2.0, (r.height() - 20) / 2, 20, 20);
            lineIcon(Icon::check, scheme.primary).paint(&p, check.toRect());
        }
        if (m_badge)
            right = m_badge->x() - 4;
        const qreal left = kPadH + kIcon + 12;
        // For a row 300 wide without a badge: right 264, left 44, width 212. With a badge at x =
        // 236, right becomes 232 and the width 180. The lower bound of 0 keeps a very narrow row
        // from producing a negative width.
        const qreal width = std::max<qreal>(0, right - left - 8);
        QFont nameFont = appFont(textStyle(TextRole::bodyMedium).withWeight(m_entry.current ? 600 : 400));
        QFont subFont = appFont(TextRole::bodySmall);
        const QFontMetricsF nm(nameFont), sm(subFont);
        // Name, a gap of 2 and subtitle are centred as one block: heights of 18 and 15 make 35,
        // which starts at 8.5 in a row of 52.
        const qreal total = nm.height() + 2 + sm.height();
        const qreal top = (r.height() - total) / 2;
        p.setFont(nameFont);
        p.setPen(scheme.onSurface);
        p.drawText(QRectF(left, top, width, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nm.elidedText(m_entry.text, Qt::ElideRight, width));
        p.setFont(subFont);
        p.setPen(tokens.textFaint);
        p.drawText(QRectF(left, top + nm.height() + 2, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(m_entry.subtitle, Qt::ElideRight, width));
        return;
    }
    }
}

namespace {

// Joins name, subtitle and one state into a single spoken line. The current mark goes before news,
// so an entry never reports both.
QString accessibleText(const OaMenuEntry &e)
{
    QStringList parts{e.text};
    if (!e.subtitle.isEmpty())
        parts << e.subtitle;
    if (e.current)
        parts << uiText("目前");
    else if (e.badge > 0)
        parts << oaNewsLine(e.badge);
    return parts.join(QStringLiteral("，"));
}

// Common path for every row. The action is a child of the menu, and setDefaultWidget gives the row
// to the action, so both go when the menu is destroyed.
QWidgetAction *addRow(QMenu *menu, const OaMenuEntry &entry)
{
    auto *action = new QWidgetAction(menu);
    // The row paints its own text, so the action's text serves those that read the action instead
    // of the picture, such as assistive tools.
    action->setText(plainActionText(accessibleText(entry)));
    // Headers and dividers are disabled whatever entry.enabled says, so they can be neither
    // triggered nor highlighted.
    action->setEnabled(entry.enabled && entry.kind != OaMenuEntry::Kind::Header &&
                       entry.kind != OaMenuEntry::Kind::Divider);
    action->setDefaultWidget(new OaMenuRow(entry, action, menu));
    menu->addAction(action);
    return action;
}

} // namespace

void populateOaSwitcherMenu(QMenu *menu, const QList<OaMenuEntry> &entries,
                            const std::function<void(const QString &)> &select, const std::function<void()> &onAdd)
{
    for (const OaMenuEntry &entry : entries) {
        QWidgetAction *action = addRow(menu, entry);
        if (entry.kind == OaMenuEntry::Kind::Workspace && entry.workspaceId) {
            // Copied because the lambda runs long after this loop, when the entry may no longer
            // exist. The callback is captured by value for the same reason.
            const QString id = *entry.workspaceId;
            QObject::connect(action, &QAction::triggered, menu, [select, id] {
                if (select)
                    select(id);
            });
        } else if (entry.kind == OaMenuEntry::Kind::Add) {
            // Narrows what addRow has set: the entry needs both its own enabled flag and a
            // callback to run.
            action->setEnabled(entry.enabled && bool(onAdd));
            QObject::connect(action, &QAction::triggered, menu, [onAdd] {
                if (onAdd)
                    onAdd();
            });
        }
    }
}

QAction *addShellMenuAction(QMenu *menu, const QIcon &icon, const QString &label, const std::function<void()> &run,
                            bool danger)
{
    OaMenuEntry e;
    e.kind = OaMenuEntry::Kind::Action;
    e.text = label;
    e.icon = icon;
    e.danger = danger;
    QWidgetAction *action = addRow(menu, e);
    // The menu is the connection's context, so the copied callback is released along with it. An
    // empty callback makes the action only close the menu.
    QObject::connect(action, &QAction::triggered, menu, [run] {
        if (run)
            run();
    });
    return action;
}

void addShellMenuDivider(QMenu *menu, int height)
{
    OaMenuEntry e;
    e.kind = OaMenuEntry::Kind::Divider;
    e.height = height;
    addRow(menu, e);
}

void popupMenuAt(QMenu *menu, QWidget *anchor, const QPoint &offset) { popupBelow(menu, anchor, offset); }

} // namespace tovalia

#include "moc_oa_switcher.cpp"
