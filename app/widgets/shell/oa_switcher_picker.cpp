/*
 * Turns the workspace list into plain row data and shows it as a modal, frameless dialog that
 * covers the parent's whole window. The constructor reads the controllers once, so the rows are a
 * snapshot and later changes do not reach an open picker. A click on a row goes by its index to
 * `choose`, which closes the dialog first and then starts the switch. The dialog paints the
 * backdrop, the scrim and the sheet's background itself; the child widgets draw only what lies on
 * top.
 */
#include "widgets/shell/oa_switcher_picker.h"

#include "core/auth_controller.h"
#include "core/cross_oa_watcher.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "theme/theme_manager.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/common/kit_text.h"
#include "widgets/shell/oa_tabs.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tovalia {

QList<MobileShopRow> mobileShopPickerRows(const OaSwitcherModel &model, const MobileShopSources &s)
{
    QList<MobileShopRow> rows;
    for (const WorkspaceRef &ref : model.entries()) {
        MobileShopRow row;
        row.workspaceId = ref.id;
        row.current = model.currentId() == ref.id;
        // An empty display name counts as none, so the current row then gets its name by the same
        // lookup as the others. The reference's own name is used only when no lookup was given.
        if (row.current && s.currentDisplayName && !s.currentDisplayName->isEmpty())
            row.name = *s.currentDisplayName;
        else
            row.name = s.nameOf ? s.nameOf(ref.id) : ref.shopName;
        // The current row takes its picture from the cloud status alone: without one it stays
        // empty, and `pictureOf` is not asked.
        if (row.current)
            row.picture = linePictureOf(s.currentCloud).value_or(QString());
        else if (s.pictureOf)
            row.picture = s.pictureOf(ref.id);
        row.subtitle = OaSwitcherModel::subtitleOf(ref);
        row.badge = row.current || !s.badgeOf ? 0 : std::max(0, s.badgeOf(ref.id));
        rows.append(row);
    }
    return rows;
}

QString mobileShopBadgeText(const MobileShopRow &row)
{
    return !row.current && row.badge >= 1 ? QString::number(row.badge) : QString();
}

namespace {

// Avatar and texts are child widgets, while the check mark or the count at the right edge is drawn
// in `paintEvent`.
class PickerRow : public KitPressable {
public:
    PickerRow(const MobileShopRow &row, QNetworkAccessManager *network, QWidget *parent)
        : KitPressable(parent), m_row(row)
    {
        setClickable(true);
        setMinimumHeight(64);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(16, 8, 16, 8);
        h->setSpacing(14);
        auto *avatar = new ContactAvatar(row.name, row.picture, 20, network, this);
        // Presses on the avatar and, below, on the two texts fall through to the row, so that its
        // whole area acts as one button.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(avatar);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new KitText(row.name, textStyle(TextRole::bodyLarge).withWeight(600), this);
        name->setMaxLines(1);
        auto *sub = new KitText(row.subtitle, textStyle(TextRole::bodySmall), this);
        sub->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
        sub->setMaxLines(1);
        for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(sub)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        // Keeps 40 px free besides the 16 px margin, so that the texts do not run under the
        // painted mark. The check needs 16 + 22 = 38 px from the edge.
        h->addSpacing(40);
        QStringList label{row.name, row.subtitle};
        if (row.current)
            label << MobileShopPicker::tr("目前");
        else if (row.badge >= 1)
            label << oaNewsLine(row.badge);
        // The mark is only painted, so the label has to say in words which row is current or has
        // news.
        setKitAccessible(this, QAccessible::Button, label.join(QStringLiteral("，")));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovered() || isPressed())
            p.fillRect(rect(), theme.hoverColor());
        const qreal cy = height() / 2.0;
        if (m_row.current) {
            lineIcon(Icon::check, theme.scheme.primary).paint(&p, QRectF(width() - 16 - 22, cy - 11, 22, 22).toRect());
        } else if (const QString text = mobileShopBadgeText(m_row); !text.isEmpty()) {
            const QFont f = appFont(TextStyle{12, 700, 0, 1.0});
            // At least as wide as it is high, so a single digit sits in a circle. A text 15.3 px
            // wide gives 27.3, rounded up to 28.
            const qreal w = std::max<qreal>(20, std::ceil(QFontMetricsF(f).horizontalAdvance(text) + 12));
            const QRectF pill(width() - 16 - w, cy - 10, w, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(theme.tokens.badge);
            p.drawRoundedRect(pill, 10, 10);
            p.setPen(Qt::white);
            p.setFont(f);
            p.drawText(pill, Qt::AlignCenter, text);
        }
    }

private:
    MobileShopRow m_row;
};

} // namespace

// Each controller may be null. Without `workspace` there is no display name and the owner flag
// stays false.
MobileShopPicker::MobileShopPicker(AuthController *auth, CrossOaWatcher *watcher, WorkspaceController *workspace,
                                   QNetworkAccessManager *network, QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_backdrop(this), m_auth(auth)
{
    setModal(true);
    std::optional<QString> name;
    bool owner = false;
    MobileShopSources sources;
    if (workspace) {
        name = workspace->shopDisplayName();
        owner = workspace->role() == QLatin1String("owner");
        sources.currentDisplayName = name;
        sources.currentCloud = workspace->cloud();
    }
    // The lookups hold a guarded pointer and give an empty text or 0 when there is no watcher.
    QPointer<CrossOaWatcher> w(watcher);
    sources.nameOf = [w](const QString &id) { return w ? w->nameOf(id) : QString(); };
    sources.pictureOf = [w](const QString &id) {
        const OaActivity *a = w ? w->activityOf(id) : nullptr;
        return a ? a->pictureUrl : QString();
    };
    sources.badgeOf = [w](const QString &id) { return w ? w->badgeOf(id) : 0; };
    // Without `auth` the list stays empty and the sheet shows its title alone.
    if (auth)
        m_rows = mobileShopPickerRows(OaSwitcherModel::of(*auth, name, owner), sources);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto *sheet = new QWidget(this);
    // `paintEvent` and `mousePressEvent` find the sheet by this name; change it in all three
    // places.
    sheet->setObjectName(QStringLiteral("sheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);
    auto *title = new KitText(tr("切換店家"), textStyle(TextRole::titleMedium).withWeight(700), sheet);
    title->setContentsMargins(16, 0, 16, 8);
    column->addWidget(title);
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *row = new PickerRow(m_rows[i], network, sheet);
        // The index stays valid because `m_rows` is not changed after the constructor.
        connect(row, &KitPressable::clicked, this, [this, i] { choose(i); });
        column->addWidget(row);
    }
    outer->addWidget(sheet);
    // A top-level window is placed in screen coordinates, hence the mapping of the parent window's
    // origin.
    if (parent && parent->window())
        setGeometry(QRect(parent->window()->mapToGlobal(QPoint(0, 0)), parent->window()->size()));
}

void MobileShopPicker::choose(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    const MobileShopRow row = m_rows[index];
    // With delete-on-close set, Qt only schedules the deletion here, so `m_auth` can still be read
    // below.
    accept();
    if (!row.current && m_auth)
        startDetached(m_auth->selectWorkspace(row.workspaceId), "switch workspace");
}

void MobileShopPicker::mousePressEvent(QMouseEvent *event)
{
    QWidget *sheet = findChild<QWidget *>(QStringLiteral("sheet"));
    // Presses that the sheet's children leave unhandled also arrive here, so the position has to
    // be tested. The sheet is a direct child, which puts its geometry in the dialog's coordinates.
    if (sheet && !sheet->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void MobileShopPicker::showEvent(QShowEvent *event)
{
    // Taken on each show, before the first paint needs it.
    m_backdrop.capture(parentWidget());
    QDialog::showEvent(event);
}

void MobileShopPicker::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    m_backdrop.paint(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), withAlpha(theme.scheme.scrim.isValid() ? theme.scheme.scrim : QColor(Qt::black), 0.32));
    if (QWidget *sheet = findChild<QWidget *>(QStringLiteral("sheet"))) {
        const QRectF r = sheet->geometry();
        p.setPen(Qt::NoPen);
        p.setBrush(theme.scheme.surfaceContainerLow.isValid() ? theme.scheme.surfaceContainerLow : theme.scheme.surface);
        // The shape reaches 20 px below the sheet, which ends at the dialog's lower edge. The
        // lower round corners are thus cut off and only the upper ones show.
        p.drawRoundedRect(r.adjusted(0, 0, 0, 20), 20, 20);
    }
}

MobileShopPicker *showMobileShopPicker(QWidget *context, AuthController *auth, CrossOaWatcher *watcher,
                                       WorkspaceController *workspace, QNetworkAccessManager *network)
{
    auto *picker = new MobileShopPicker(auth, watcher, workspace, network, context);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // `open` returns at once. The returned pointer is dangling once the sheet has closed and been
    // deleted, so a caller that keeps it needs a `QPointer`.
    picker->open();
    return picker;
}

} // namespace tovalia

#include "moc_oa_switcher_picker.cpp"
