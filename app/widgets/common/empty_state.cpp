/*
 * Lays out a centred column of medallion, title, message, an optional card of bullets and optional
 * actions. All constructors, ForbiddenState's included, end in one build() call, which creates the
 * widgets once and takes sizes and gaps from the compact option. The compact form sits in a padded
 * holder, while the full form goes into a scroll area so that tall content stays reachable. The
 * medallion looks its colours up while painting, and the bullet icons get theirs through a
 * function, so neither stores a colour from the theme at build time.
 */
#include "widgets/common/empty_state.h"

#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

namespace {

// Paints from the outside in: a tinted disc, the shadow of the inner disc, the inner disc in the
// surface colour, then the icon. A later step covers part of an earlier one, so the order matters.
class Medallion final : public QWidget {
public:
    Medallion(const QIcon &icon, qreal size, QString groupKey, std::optional<QColor> color, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_size(size), m_groupKey(std::move(groupKey)), m_color(color)
    {
        setFixedSize(int(size), int(size));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        const GroupTint tint = kitGroupTint(this, m_color, m_groupKey);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint.tint);
        p.drawEllipse(QRectF(0, 0, m_size, m_size));
        // The factors 0.68 and 0.34 are repeated in EmptyState's innerDiameter() and iconSize()
        // and have to change together. At size 88 the inner disc is 59.84 wide and starts at
        // 14.08; the icon is 29.92 wide and starts at 29.04.
        const qreal d = 0.68 * m_size;
        const QRectF inner((m_size - d) / 2, (m_size - d) / 2, d, d);
        paintBoxShadows(p, inner, d / 2, theme.tokens.shadowSm());
        p.setBrush(theme.scheme.surface);
        p.setPen(QPen(withAlpha(tint.solid, 0.18), 1));
        p.drawEllipse(inner.adjusted(0.5, 0.5, -0.5, -0.5));
        const qreal icon = 0.34 * m_size;
        paintIcon(p, m_icon, QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon), tint.solid);
    }

private:
    QIcon m_icon;
    qreal m_size;
    QString m_groupKey;
    std::optional<QColor> m_color;
};

// The column's layout, at most the column's maximum width wide: its height for a width is the
// height at the width the column will really have, so that a layout that asks at a wider width
// (the centred column in a wide pane) does not give it too little room for its wrapped lines.
class CappedColumnLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    int heightForWidth(int width) const override
    {
        const QWidget *column = parentWidget();
        const QMargins m = contentsMargins();
        // With a column capped at 520 and margins of 0, a question for width 900 is answered with
        // the height at 520, while one for 400 is answered at 400.
        const int cap = column ? column->maximumWidth() - m.left() - m.right() : width;
        return QVBoxLayout::heightForWidth(std::min(width, cap));
    }
};

} // namespace

EmptyState::EmptyState(const QIcon &icon, const QString &title, const QString &message, QWidget *parent)
    : EmptyState(icon, title, message, Options{}, parent)
{
}

EmptyState::EmptyState(const QIcon &icon, const QString &title, const QString &message, const Options &options,
                       QWidget *parent)
    : QWidget(parent), m_compact(options.compact)
{
    // m_compact has to be set before this call, because build() asks medallionSize(), which reads
    // it.
    build(icon, title, message, options);
}

QList<QWidget *> EmptyState::actionOrder() const { return m_actions; }

void EmptyState::build(const QIcon &icon, const QString &title, const QString &message, const Options &options)
{
    const bool compact = options.compact;
    // Has no parent until one of the two holder layouts at the end takes it in; each branch there
    // must do so.
    m_column = new QWidget;
    m_column->setMaximumWidth(compact ? 420 : 520);
    auto *v = new CappedColumnLayout(m_column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *medallion = new Medallion(icon, medallionSize(), options.groupKey, options.color, m_column);
    v->addWidget(medallion, 0, Qt::AlignHCenter);
    v->addSpacing(compact ? 12 : 24);
    auto *titleText = new KitText(title, textStyle(compact ? TextRole::titleMedium : TextRole::titleLarge), m_column);
    titleText->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Added without a layout alignment, so the text gets the column's full width to wrap in and
    // centres its lines itself.
    v->addWidget(titleText);
    v->addSpacing(6);
    auto *messageText = new KitText(
        message, textStyle(compact ? TextRole::bodySmall : TextRole::bodyMedium).withLineHeight(1.6), m_column);
    messageText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    messageText->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(messageText);
    if (!options.bullets.isEmpty()) {
        v->addSpacing(24);
        auto *list = new QWidget;
        auto *lv = new QVBoxLayout(list);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(0);
        // Copied for the colour function below, which can run long after the caller's options are
        // gone.
        const QString key = options.groupKey;
        const auto color = options.color;
        for (const QString &bullet : options.bullets) {
            auto *line = new QWidget(list);
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 6, 0, 6);
            row->setSpacing(12);
            auto *check = new KitIconView(lineIcon(Icon::checkCircle), 18,
                                          [this, key, color] { return kitGroupTint(this, color, key).solid; }, line);
            auto *checkBox = new QVBoxLayout;
            // The 2 px margin lowers the icon towards the middle of the first text line, and the
            // stretch below holds it there when a bullet wraps onto more lines.
            checkBox->setContentsMargins(0, 2, 0, 0);
            checkBox->addWidget(check);
            checkBox->addStretch();
            row->addLayout(checkBox);
            auto *text = new KitText(bullet, textStyle(TextRole::bodyMedium), line);
            row->addWidget(text, 1, Qt::AlignTop);
            lv->addWidget(line);
        }
        v->addWidget(new AppCard(list, QMargins(20, 12, 20, 12), m_column));
    }
    if (options.action || options.secondaryAction) {
        v->addSpacing(compact ? 16 : 24);
        auto *box = new QWidget(m_column);
        auto *flow = new FlowLayout(box, 8, 8);
        flow->setRowAlignment(Qt::AlignHCenter);
        // The secondary action comes first, so the main one ends up to its right. m_actions
        // records the same order for actionOrder() and stays empty when neither is given.
        for (QWidget *a : {options.secondaryAction, options.action})
            if (a) {
                flow->addWidget(a);
                m_actions.append(a);
            }
        v->addWidget(box);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (compact) {
        auto *holder = new QWidget(this);
        auto *h = new QVBoxLayout(holder);
        h->setContentsMargins(24, 32, 24, 32);
        h->addWidget(m_column, 0, Qt::AlignHCenter | Qt::AlignTop);
        outer->addWidget(holder, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The holder grows with the viewport, which gives the two stretches around the column room
        // to centre it. Once the content is taller than the pane, the stretches shrink to nothing
        // and the area scrolls.
        scroll->setWidgetResizable(true);
        // The column is meant to wrap to the pane's width, so only vertical scrolling is offered.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto *holder = new QWidget;
        auto *h = new QVBoxLayout(holder);
        h->setContentsMargins(32, 32, 32, 32);
        h->addStretch(1);
        h->addWidget(m_column, 0, Qt::AlignHCenter);
        h->addStretch(1);
        scroll->setWidget(holder);
        holder->setAutoFillBackground(false); // setWidget turns the fill on
        outer->addWidget(scroll);
    }
}

// The braces fill Options by position: no bullets, neither action, the group key, no colour of its
// own, not compact. Reordering the struct's fields would change what is passed here.
ForbiddenState::ForbiddenState(const QString &message, QWidget *parent)
    : EmptyState(lineIcon(Icon::lock), tr("你的帳號沒有這個權限"), message,
                 Options{{}, nullptr, nullptr, QStringLiteral("settings"), std::nullopt, false}, parent)
{
}

} // namespace tovalia

#include "moc_empty_state.cpp"
