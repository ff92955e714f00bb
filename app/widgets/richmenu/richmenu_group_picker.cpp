/*
 * A flat button shows the open group's name and opens a menu with the state's groups and an entry
 * for a new one. The state's changed signal runs refresh(), which updates name, tooltip and size;
 * the menu is built anew from the state on each opening and deletes itself on close. Its rows are
 * plain widgets inside widget actions: the QMenu handles pointer and keys, and the triggered
 * action runs the row's handler, which closes the menu before calling back to the owner.
 */
#include "widgets/richmenu/richmenu_group_picker.h"

#include "models/richmenu/rich_menu_state.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/menu_popup.h"
#include "widgets/richmenu/richmenu_common.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Serves the free function below. Inside RmGroupPicker's members the class's own tr hides it, so
// their strings are looked up under a different translation context.
QString tr(const char *text) { return QCoreApplication::translate("RichMenuPicker", text); }

// One item of the menu: a leading icon, the name on one line and an optional trailing view.
class PickerRow : public QWidget {
public:
    // With `nameWidth` the label is held between 180 and 260 pixels and a longer name is elided,
    // which lines up the trailing views; otherwise the name is shown in full. The accessible name
    // keeps the whole text either way, and addRow() uses it as the action's text.
    PickerRow(const QIcon &icon, const QString &name, QWidget *trailing, std::function<void()> onClick,
              bool nameWidth)
        : m_onClick(std::move(onClick))
    {
        // The menu takes the pointer and the keys: it highlights the row under the pointer or
        // reached by the arrow keys, and runs it on a click or Enter.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        // An empty placeholder that only reserves the icon's place in the layout. paintEvent()
        // draws the icon into its geometry, so the colour can follow the row's state.
        auto *mark = new QWidget;
        mark->setFixedSize(18, 18);
        m_icon = icon;
        m_mark = mark;
        row->addWidget(mark);
        auto *label = new KitText(QString(), textStyle(TextRole::bodyMedium));
        label->setTextFormat(Qt::PlainText);
        const QFontMetrics metrics(label->font());
        if (nameWidth) {
            label->setMinimumWidth(180);
            label->setMaximumWidth(260);
            label->setText(metrics.elidedText(name, Qt::ElideRight, 260));
        } else {
            label->setText(name);
        }
        row->addWidget(label, 1);
        if (trailing)
            row->addWidget(trailing);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const AppTheme &t = currentTheme();
        // The row gets no mouse events, so it asks the menu whether its own action is the active
        // one.
        if (isEnabled() && m_menu && m_action && m_menu->activeAction() == m_action)
            p.fillRect(rect(), t.hoverColor());
        const QRect mark(m_mark->geometry());
        // Disabled wins over primary: the current group's row is faded too while the state is
        // busy.
        const QColor color = !isEnabled() ? withAlpha(t.scheme.onSurface, 0.38)
                             : m_primary  ? t.scheme.primary
                                          : t.scheme.onSurfaceVariant;
        paintIcon(p, m_icon, mark, color);
    }

public:
    // Must be called once the row has its action; until then it neither highlights nor reacts.
    // Every row repaints on the menu's hovered signal, so the one that was highlighted before
    // loses its fill.
    void attach(QMenu *menu, QAction *action)
    {
        m_menu = menu;
        m_action = action;
        connect(menu, &QMenu::hovered, this, qOverload<>(&QWidget::update));
        connect(action, &QAction::triggered, this, [this] {
            if (m_onClick)
                m_onClick();
        });
    }

    bool m_primary = false;

private:
    std::function<void()> m_onClick;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
    QIcon m_icon;
    QWidget *m_mark = nullptr;
};

// The menu enables a row with its action.
void addRow(QMenu *menu, PickerRow *row, const QString &objectName, bool enabled = true)
{
    row->setObjectName(objectName);
    auto *action = new QWidgetAction(menu);
    // The action takes ownership of the row and belongs to the menu itself, so closing the menu
    // frees both.
    action->setDefaultWidget(row);
    action->setText(row->accessibleName());
    action->setEnabled(enabled);
    menu->addAction(action);
    row->attach(menu, action);
}

} // namespace

// Never returns an empty string, which lets the picker use an empty m_name to mean that no group
// is open.
QString richMenuGroupLabel(const QString &name) { return name.isEmpty() ? tr("（未命名）") : name; }

RmGroupPicker::RmGroupPicker(RichMenuState *state, std::function<void(const RichMenuGroup &)> onChoose,
                             std::function<void()> onNew, QWidget *parent)
    : QPushButton(parent), m_state(state), m_onChoose(std::move(onChoose)), m_onNew(std::move(onNew))
{
    setObjectName(u"rmGroupPicker"_s);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setMinimumWidth(160);
    setMaximumWidth(320);
    // A second click closes the menu. Nothing here resets m_menu, so this toggle and the fill in
    // paintEvent() depend on it turning null when the menu deletes itself.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_menu)
            m_menu->close();
        else
            openMenu();
    });
    if (state)
        connect(state, &RichMenuState::changed, this, &RmGroupPicker::refresh);
    // Needed even without a state, to set the accessible name to the prompt.
    refresh();
}

void RmGroupPicker::refresh()
{
    const QString name = m_state && m_state->group() ? richMenuGroupLabel(m_state->group()->name) : QString();
    // Stays outside the comparison: on the first run with no group open, both names are empty and
    // the block below is skipped.
    setAccessibleName(name.isEmpty() ? tr("選擇選單") : name);
    if (name != m_name) {
        m_name = name;
        setToolTip(name);
        updateGeometry();
        update();
    }
}

// Left margin 14, text up to 240, gap 8, chevron 18, right margin 14. A text of 100 gives 154,
// which the minimum width raises to 160; the longest gives 294. paintEvent() uses the same
// numbers, so change them together.
QSize RmGroupPicker::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int text = std::min(metrics.horizontalAdvance(m_name.isEmpty() ? tr("選擇選單") : m_name), 240);
    return {text + 14 + 8 + 18 + 14, 36};
}

void RmGroupPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &t = currentTheme();
    // The half-pixel inset puts the one-pixel border on whole pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (underMouse() || m_menu)
        p.setBrush(t.hoverColor());
    else
        p.setBrush(Qt::NoBrush);
    p.setPen(QPen(t.tokens.border, 1));
    p.drawRoundedRect(frame, 8, 8);
    const QRect chevron(width() - 14 - 18, (height() - 18) / 2, 18, 18);
    paintIcon(p, lineIcon(Icon::unfold), chevron, t.scheme.onSurfaceVariant);
    p.setPen(t.scheme.onSurface);
    p.setFont(font());
    const QRect textBox(14, 0, chevron.left() - 8 - 14, height());
    const QString shown = m_name.isEmpty() ? tr("選擇選單") : m_name;
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(shown, Qt::ElideRight, textBox.width()));
}

void RmGroupPicker::openMenu()
{
    if (!m_state)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(u"rmGroupMenu"_s);
    m_menu = menu;
    const bool busy = m_state->busy().has_value();
    const std::optional<RichMenuGroup> &open = m_state->group();
    // Each handler holds the menu and the picker weakly, as either may be gone by the time it
    // runs.
    QPointer<QMenu> guard(menu);

    // A group not saved yet has no id to match in the loop below, so it gets its own row on top.
    // It is open already, so its click only closes the menu.
    if (open && !open->id) {
        auto *pill = new StatusPill(tr("尚未儲存"), StatusTone::warning);
        auto *row = new PickerRow(lineIcon(Icon::addBox), richMenuGroupLabel(open->name), pill,
                                  [guard] {
                                      if (guard)
                                          guard->close();
                                  },
                                  true);
        addRow(menu, row, u"rmUnsaved"_s);
    }
    const QList<RichMenuGroup> groups = m_state->groups();
    for (int i = 0; i < groups.size(); ++i) {
        const RichMenuGroup group = groups.at(i);
        // Two missing ids would compare equal, so the id is tested first; the default mark below
        // does the same.
        const bool current = open && open->id && open->id == group.id;
        auto *badge = new RichMenuStatusBadge(group.status, group.id && group.id == m_state->defaultId());
        QPointer<RmGroupPicker> self(this);
        // The handler keeps its own copy of the group, since the state's list may change while the
        // menu is open.
        auto *row = new PickerRow(current ? lineIcon(Icon::check) : lineIcon(Icon::gridView),
                                  richMenuGroupLabel(group.name), badge,
                                  [self, guard, group] {
                                      if (guard)
                                          guard->close();
                                      if (self && self->m_onChoose)
                                          self->m_onChoose(group);
                                  },
                                  true);
        row->m_primary = current;
        // While the state is busy, the groups and the new entry can't be chosen, though the menu
        // still opens.
        addRow(menu, row, u"rmGroup%1"_s.arg(i), !busy);
    }
    menu->addSeparator();
    QPointer<RmGroupPicker> self(this);
    auto *add = new PickerRow(lineIcon(Icon::add), tr("新增選單…"), nullptr,
                              [self, guard] {
                                  if (guard)
                                      guard->close();
                                  if (self && self->m_onNew)
                                      self->m_onNew();
                              },
                              false);
    addRow(menu, add, u"rmNewGroup"_s, !busy);
    // The button is filled while its menu is open, so it has to repaint when the menu hides.
    connect(menu, &QMenu::aboutToHide, this, [this] { update(); });
    popupBelow(menu, this, QPoint(0, 6));
}

} // namespace tovalia

#include "moc_richmenu_group_picker.cpp"
