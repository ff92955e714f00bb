/*
 * Builds small widgets for settings cards out of plain Qt layouts and the shared kit classes. The
 * functions return widgets without a parent, so the caller has to place them in a layout or
 * another widget that takes them over. Colours are looked up while painting or through a colour
 * function instead of being stored, which lets a repaint pick up the current theme.
 */
#include "widgets/settings/store_card_parts.h"

#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/shell/settings_block.h"

#include <QBoxLayout>
#include <QPainter>

namespace tovalia {

namespace {

// The tinted box of an empty list.
class TintedBox final : public QWidget {
public:
    explicit TintedBox(QWidget *child)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTheme().tokens.subtleFill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

QWidget *storeAtTop(QWidget *card) { return settingsBlockTop(card); }

QWidget *storeCardOf(QWidget *child) { return settingsBlockCard(child); }

QWidget *storeColumnOf(const QList<QWidget *> &children, int spacing)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget *child : children)
        column->addWidget(child);
    return box;
}

StoreRule::StoreRule(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

void StoreRule::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), currentScheme().outlineVariant); }

QWidget *storeAsideTips(const QList<QPair<QIcon, QString>> &tips, QWidget *extra)
{
    QList<QWidget *> parts;
    for (const auto &[icon, text] : tips)
        parts.append(new AsideTip(icon, text));
    QWidget *box = storeColumnOf(parts, 8);
    // The cast relies on storeColumnOf() installing a QVBoxLayout. The extra 4 adds to the
    // column's spacing of 8, so the button sits 12 px below the last tip, at its own width and to
    // the left.
    if (extra) {
        auto *column = static_cast<QVBoxLayout *>(box->layout());
        column->addSpacing(4);
        extra->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        column->addWidget(extra, 0, Qt::AlignLeft);
    }
    return box;
}

SettingsRow *storeSwitchRow(const QString &title, const QIcon &icon, const QString &subtitle, bool on,
                            const std::function<void(bool)> &onToggled, ToggleSwitch **toggle)
{
    auto *row = new SettingsRow(title, icon);
    row->setSubtitle(subtitle);
    auto *toggleSwitch = new ToggleSwitch(title);
    toggleSwitch->setChecked(on);
    // Connected after setChecked(), so the initial state isn't reported as a change. With row as
    // the context of the queued call, onToggled is dropped if the row is destroyed before the
    // event loop gets to it. The callback is captured by value because the caller's reference may
    // be gone by then.
    QObject::connect(toggleSwitch, &ToggleSwitch::toggled, row, [row, onToggled](bool checked) {
        // The switch finishes its own click before the card is built again.
        QMetaObject::invokeMethod(row, [onToggled, checked] { onToggled(checked); }, Qt::QueuedConnection);
    });
    row->setTrailing(toggleSwitch);
    if (toggle)
        *toggle = toggleSwitch;
    return row;
}

KitText *storeSubHeading(const QString &text)
{
    auto *heading = new KitText(text, textStyle(TextRole::bodySmall).withWeight(600));
    heading->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    heading->setWordWrap(true);
    return heading;
}

QWidget *storeEmptyNote(const QString &text)
{
    return new TintedBox(wrappedMutedKitText(text, TextRole::bodySmall));
}

} // namespace tovalia
