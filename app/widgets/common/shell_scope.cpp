/*
 * Connects widgets to the shell around them through dynamic properties: install() stores the
 * scope's pointer on the area, and of() reads it back while climbing the parents. The page-body
 * mark is found by the same kind of climb, which ends after the window. State changes reach
 * listeners through changed(), while the navigation callback is replaced silently.
 */
#include "widgets/common/shell_scope.h"

#include <QVariant>
#include <QWidget>

namespace tovalia {

namespace {
constexpr char kScopeProperty[] = "tovaliaShellScope";
constexpr char kPageBodyProperty[] = "tovaliaPageBody";
} // namespace

ShellScope::ShellScope(QObject *parent) : QObject(parent) {}

ShellScope::~ShellScope()
{
    // The area holds a bare pointer to this scope, so an area that outlives it must forget it
    // here; m_area is already null if the area died first.
    if (m_area)
        m_area->setProperty(kScopeProperty, QVariant());
}

void ShellScope::setCurrentEntryId(const QString &id)
{
    if (id == m_entryId)
        return;
    m_entryId = id;
    Q_EMIT changed();
}

void ShellScope::setGroupIcon(const QIcon &icon)
{
    m_groupIcon = icon;
    Q_EMIT changed();
}

void ShellScope::setItems(const QList<SubNavItem> &items)
{
    m_items = items;
    Q_EMIT changed();
}

void ShellScope::setGo(std::function<void(const QString &)> go) { m_go = std::move(go); }

void ShellScope::go(const QString &entryId) const
{
    if (m_go)
        m_go(entryId);
}

void ShellScope::setHeaderHost(ShellHeaderHost *host)
{
    if (host == m_host)
        return;
    m_host = host;
    Q_EMIT changed();
}

void ShellScope::install(QWidget *area)
{
    if (m_area)
        m_area->setProperty(kScopeProperty, QVariant());
    m_area = area;
    // Stored as QObject * because of() reads that type and then casts.
    if (area)
        area->setProperty(kScopeProperty, QVariant::fromValue<QObject *>(this));
    Q_EMIT changed();
}

ShellScope *ShellScope::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant v = w->property(kScopeProperty);
        if (v.isValid())
            if (auto *scope = qobject_cast<ShellScope *>(v.value<QObject *>()))
                return scope;
    }
    return nullptr;
}

bool insidePageBody(const QWidget *widget)
{
    // Starts at the parent, so a marked widget is not inside its own body; ShellScope::of() starts
    // at the widget itself.
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w;
         w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kPageBodyProperty).toBool())
            return true;
    return false;
}

void markPageBody(QWidget *widget) { widget->setProperty(kPageBodyProperty, true); }

QString ambientGroupKey(const QWidget *widget)
{
    if (auto *scope = ShellScope::of(widget); scope && !scope->currentEntryId().isEmpty())
        return scope->currentEntryId();
    return QStringLiteral("overview");
}

namespace {
bool g_phoneLayout = false;
} // namespace

bool phoneLayout() { return g_phoneLayout; }
void setPhoneLayout(bool phone) { g_phoneLayout = phone; }

} // namespace tovalia

#include "moc_shell_scope.cpp"
