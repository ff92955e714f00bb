/*
 * Gives painted widgets a role, a selected state and a press action for assistive technology, all
 * carried in dynamic properties on the widget itself. setKitAccessible installs the factory and
 * stores the role; when Qt later asks for the widget's interface, the factory builds one from that
 * property. The interface reads the selected property live, and setKitAccessibleSelected announces
 * its changes.
 */
#include "widgets/common/kit_accessible.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>

namespace tovalia {

namespace {

constexpr char kRoleProperty[] = "tovaliaAccessibleRole";
constexpr char kSelectedProperty[] = "tovaliaAccessibleSelected";

class KitAccessibleWidget final : public QAccessibleWidget {
public:
    KitAccessibleWidget(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role)
    {
        // Only a widget that has the signal is controlled by it (Qt warns of the others).
        if ((role == QAccessible::Button || role == QAccessible::PageTab) &&
            w->metaObject()->indexOfSignal("clicked()") >= 0)
            addControllingSignal(QStringLiteral("clicked()"));
    }

    QAccessible::State state() const override
    {
        // A widget whose selected property was never set is not reported as selectable, which
        // differs from one marked false.
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant selected = widget()->property(kSelectedProperty);
        if (selected.isValid()) {
            s.selectable = true;
            s.checkable = true;
            s.selected = selected.toBool();
            s.checked = selected.toBool();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        if (role() == QAccessible::Button || role() == QAccessible::PageTab)
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        // The press is invoked by name, so the widget needs an invokable activate(), as
        // KitPressable has.
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "activate");
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *kitFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // The role property is the opt-in: for an object without it the null result lets Qt go on to
    // its other factories.
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new KitAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

void ensureFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void setKitAccessible(QWidget *widget, QAccessible::Role role, const QString &name)
{
    ensureFactory();
    widget->setProperty(kRoleProperty, int(role));
    widget->setAccessibleName(name);
}

void setKitAccessibleSelected(QWidget *widget, bool selected)
{
    const QVariant old = widget->property(kSelectedProperty);
    widget->setProperty(kSelectedProperty, selected);
    // An unset property counts as a change even when `selected` is false, since the control has
    // just become selectable.
    if (old.isValid() && old.toBool() == selected)
        return;
    if (QAccessible::isActive()) {
        // The event says which flags changed, not their new values; those are read back through
        // state(), so the property is stored first.
        QAccessible::State changed;
        changed.selected = true;
        changed.checked = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void nameFieldIcons(QLineEdit *field, const QString &name)
{
    // The clear button's action is the one Qt adds under this object name.
    const QString clearName = QCoreApplication::translate("KitAccessible", "清除");
    for (QAction *action : field->findChildren<QAction *>()) {
        // An action that already has a text keeps it, so a second call does not rename it.
        if (!action->text().isEmpty())
            continue;
        const bool clear = action->objectName() == QLatin1String("_q_qlineeditclearaction");
        action->setText(clear ? clearName : name);
        if (clear)
            action->setToolTip(clearName);
    }
}

} // namespace tovalia
