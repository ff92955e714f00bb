/*
 * Builds the widgets and layouts from which the cloud setup views are put together, either by
 * functions that return a finished piece or by small classes that paint themselves. Larger pieces
 * are made of smaller ones: the copy rows go into a bordered box, and a deployment step is first
 * reduced to a mark, which then becomes a spinner or a painted icon. Theme colours are read while
 * painting or handed over as functions of the theme. The stepper can be given new content after it
 * is made, while the pieces returned by functions take their content when they are built.
 */
#include "widgets/setup/wizard_kit.h"

#include "core/workspace_controller.h"
#include "core/workspace_models.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/copy_field.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/toast_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

namespace {

// The circle's diameter and the gap under it, in pixels. The size hint and the painting both use
// them, so a change here keeps the label inside the height asked for.
constexpr int kCircle = 32;
constexpr int kLabelGap = 8;

// Hands the colour over as a function of the theme, so no colour value is fixed when the text is
// made.
KitText *mutedText(const QString &text, TextRole role, QWidget *parent)
{
    auto *t = new KitText(text, textStyle(role), parent);
    t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
    t->setWordWrap(true);
    return t;
}

// A bordered, rounded frame around rows.
class BoxFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTheme().tokens.border, 1));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so the half-pixel inset keeps the whole line inside the
        // widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Paints the marks that stand still. `wizardStepMark` answers a running step with a spinner
// instead, so within this document the running case below is not reached; it draws the same ring
// as a pending step.
class StepMarkView : public QWidget {
public:
    StepMarkView(StepMark mark, int size, QWidget *parent) : QWidget(parent), m_mark(mark), m_size(size)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &t = currentTheme();
        // One pixel stays free on each side: a size of 20 gives an 18-pixel icon box.
        const QRectF box(1, 1, m_size - 2, m_size - 2);
        switch (m_mark) {
        case StepMark::done:
            paintIcon(p, lineIcon(Icon::checkCircleFilled), box, t.scheme.primary);
            break;
        // A warning and a failure share one icon and differ only in colour.
        case StepMark::doneWithWarning:
            paintIcon(p, lineIcon(Icon::error), box, t.tokens.warning);
            break;
        case StepMark::failed:
            paintIcon(p, lineIcon(Icon::error), box, t.scheme.error);
            break;
        case StepMark::running:
        case StepMark::pending:
            p.setPen(QPen(t.scheme.outline, 1.5));
            // The ring is drawn smaller than the icons: at size 20 the 18-pixel box shrinks to a
            // circle 14 pixels across.
            p.drawEllipse(box.adjusted(2, 2, -2, -2));
            break;
        }
    }

private:
    StepMark m_mark;
    int m_size;
};

} // namespace

// ---- stepper ----

WizardStepper::WizardStepper(QWidget *parent) : QWidget(parent)
{
    // The height stays at the size hint, while the width may vary because painting divides
    // whatever width there is among the steps.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Does nothing when neither the step nor the labels changed, so a repeated call causes no repaint.
// `current` is not clamped: a value past the last label shows every step as completed, and the
// accessible name is then empty because `value` returns an empty string for an index out of range.
void WizardStepper::setSteps(int current, const QStringList &labels)
{
    if (current == m_current && labels == m_labels)
        return;
    m_current = current;
    m_labels = labels;
    setAccessibleName(labels.value(current));
    // New labels change the size hint, so the parent layout has to ask again; the repaint is
    // requested separately because a change of step alone leaves the size as it was.
    updateGeometry();
    update();
}

bool WizardStepper::isCompleted(int index) const
{
    // With four labels, step 1 makes only index 0 completed, while step 3 completes all four,
    // itself included. `paintEvent` applies the same rule through `allDone` and must stay in step
    // with it.
    return m_current >= int(m_labels.size()) - 1 || index < m_current;
}

QSize WizardStepper::sizeHint() const
{
    // Measured at weight 600, which painting uses for the current step's label; the others are
    // drawn at 500.
    const QFontMetrics fm(appFont(textStyle(TextRole::labelMedium).withWeight(600)));
    // Each step counts the wider of its label and its circle, plus 24: a 50-pixel label adds 74, a
    // 20-pixel one adds 56. Painting then shares the width out evenly, so a label much longer than
    // its neighbours can still be elided at this width.
    int width = 0;
    for (const QString &l : m_labels)
        width += std::max(kCircle, fm.horizontalAdvance(l)) + 24;
    return {width, kCircle + kLabelGap + fm.height() + 4};
}

QSize WizardStepper::minimumSizeHint() const
{
    QSize s = sizeHint();
    // The stepper may shrink to 90 pixels a step, 360 for four, because painting elides labels
    // that no longer fit. The height is kept.
    s.setWidth(int(m_labels.size()) * 90);
    return s;
}

void WizardStepper::paintEvent(QPaintEvent *)
{
    // Also keeps the division by the number of steps below from dividing by zero.
    if (m_labels.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &t = currentTheme();
    const int n = int(m_labels.size());
    // Every step gets an equal slot with its circle in the middle: 400 pixels and four steps put
    // the centres at 50, 150, 250 and 350.
    const qreal slot = qreal(width()) / n;
    const bool allDone = m_current >= n - 1;
    // Connectors first, under the circles.
    for (int i = 1; i < n; ++i) {
        // A connector starts and ends 6 pixels away from the circles: with slots of 100, the first
        // one runs from 72 to 128.
        const qreal x0 = slot * (i - 1) + slot / 2 + kCircle / 2.0 + 6;
        const qreal x1 = slot * i + slot / 2 - kCircle / 2.0 - 6;
        // In slots of 44 pixels or less there is no room between the circles, and the line would
        // run backwards.
        if (x1 <= x0)
            continue;
        // Connector `i` leads to step `i`, so it takes the accent colour as soon as that step is
        // reached.
        p.setPen(QPen(i <= m_current ? t.scheme.primary : t.scheme.outline, 2));
        p.drawLine(QPointF(x0, kCircle / 2.0), QPointF(x1, kCircle / 2.0));
    }
    for (int i = 0; i < n; ++i) {
        // Inset by half the 1.5-pixel pen, so that the ring is not cut off at the widget's top
        // edge.
        const QRectF circle(slot * i + slot / 2 - kCircle / 2.0 + 0.75, 0.75, kCircle - 1.5, kCircle - 1.5);
        const bool completed = allDone || i < m_current;
        // On the last step `allDone` wins, so that step gets a check instead of a number.
        const bool current = !completed && i == m_current;
        if (completed) {
            p.setPen(Qt::NoPen);
            p.setBrush(t.scheme.primary);
            p.drawEllipse(circle);
            paintIcon(p, lineIcon(Icon::check), circle.adjusted(7, 7, -7, -7), t.scheme.onPrimary);
        } else {
            QColor fill = t.scheme.primary;
            fill.setAlphaF(0.10);
            p.setBrush(current ? QBrush(fill) : Qt::NoBrush);
            p.setPen(QPen(current ? t.scheme.primary : t.scheme.outline, 1.5));
            p.drawEllipse(circle);
            p.setFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
            // The pen that drew the ring is replaced before the number, since text takes the pen's
            // colour and a later step has a muted number inside an outline-coloured ring.
            p.setPen(current ? t.scheme.primary : t.scheme.onSurfaceVariant);
            p.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
        }
        const bool strong = !allDone && i == m_current;
        const QFont font = appFont(textStyle(TextRole::labelMedium).withWeight(strong ? 600 : 500));
        p.setFont(font);
        p.setPen(strong ? t.scheme.onSurface : t.scheme.onSurfaceVariant);
        // Two pixels stay free on each side, so neighbouring labels are at least 4 pixels apart.
        const QRectF label(slot * i + 2, kCircle + kLabelGap, slot - 4, height() - kCircle - kLabelGap);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(font).elidedText(m_labels[i], Qt::ElideRight, int(label.width())));
    }
}

// ---- rows ----

QWidget *wizardHeading(const QString &title, const QString &subtitle, Icon icon, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 22);
    row->setSpacing(14);
    auto *chip = new IconChip(lineIcon(icon), 44, box);
    chip->setGroupKey(QStringLiteral("overview"));
    row->addWidget(chip, 0, Qt::AlignTop);
    // Made without a parent; `addLayout` below takes it over, while the texts belong to `box` from
    // the start.
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleText = new KitText(title, textStyle(TextRole::titleLarge).withSize(21).withWeight(600), box);
    titleText->setWordWrap(true);
    column->addWidget(titleText);
    auto *sub = new KitText(subtitle, textStyle(TextRole::bodyMedium).withLineHeight(1.55), box);
    sub->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    sub->setWordWrap(true);
    column->addWidget(sub);
    row->addLayout(column, 1);
    return box;
}

QWidget *wizardInfoRow(Icon icon, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto *chip = new IconChip(lineIcon(icon), 28, box);
    chip->setColorFn([] { return currentTheme().scheme.primary; });
    // Held at the top, so the chip stays beside the first line when the text wraps.
    row->addWidget(chip, 0, Qt::AlignTop);
    auto *label = new KitText(text, textStyle(TextRole::bodyMedium), box);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

QWidget *wizardCopyRow(const QString &label, const QString &value, bool copy, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setMinimumHeight(42);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 8, 6);
    row->setSpacing(12);
    auto *name = mutedText(label, TextRole::bodyMedium, box);
    // A fixed label width makes the values line up across rows stacked in one box.
    name->setFixedWidth(150);
    row->addWidget(name, 0, Qt::AlignVCenter);
    const QString shown = value.isEmpty() ? QStringLiteral("—") : value;
    auto *text = new KitText(shown, textStyle(TextRole::bodyMedium), box);
    text->setWordWrap(true);
    text->setSelectable(true);
    text->setAccessibleName(label);
    row->addWidget(text, 1, Qt::AlignVCenter);
    // A missing value has nothing to copy. The test is on the shown text, so a value that is
    // itself the dash gets no button either.
    if (copy && shown != QStringLiteral("—")) {
        QToolButton *button = iconButton(lineIcon(Icon::copy), QCoreApplication::translate("SetupWizard", "複製"), 18, box);
        button->setToolTip(plainToolTip(QCoreApplication::translate("SetupWizard", "複製")));
        // With `box` as the context the connection ends when the row is destroyed. The strings are
        // captured by copy because the caller's references are gone by the time of a click.
        QObject::connect(button, &QToolButton::clicked, box, [box, label, value] {
            if (auto *clipboard = QGuiApplication::clipboard())
                clipboard->setText(value);
            ToastHost::showFor(box, QCoreApplication::translate("SetupWizard", "已複製") + label, ToastHost::Tone::success);
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    return box;
}

QWidget *wizardBox(const QList<QWidget *> &rows, QWidget *parent)
{
    auto *box = new BoxFrame(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(0);
    // The box takes over the rows, which may therefore be made without a parent, as
    // `wizardCopyRowsBox` does. Each entry must be non-null.
    for (QWidget *w : rows) {
        w->setParent(box);
        column->addWidget(w);
    }
    return box;
}

QWidget *wizardCopyRowsBox(const Workspace &w, QWidget *parent, const std::optional<QString> &webhookUrl)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("SetupWizard", text); };
    // Absent values become empty strings, which the rows show as a dash without a copy button. A
    // given `webhookUrl` wins even when it is empty; only when it is absent does the record's
    // address show.
    return wizardBox({wizardCopyRow(tr("Cloudflare 帳號"), w.cfAccountName.value_or(QString()), false),
                      wizardCopyRow(tr("服務網址"), w.workerUrl.value_or(QString())),
                      wizardCopyRow(tr("LINE Webhook URL"), webhookUrl.value_or(w.webhookUrl.value_or(QString()))),
                      wizardCopyRow(tr("Worker 版本"), w.workerVersion.value_or(QString()), false)},
                     parent);
}

WizardSuccessBadge::WizardSuccessBadge(QWidget *parent) : QWidget(parent)
{
    setFixedSize(64, 64);
}

void WizardSuccessBadge::paintEvent(QPaintEvent *)
{
    // Halo, disc and check share the centre (32, 32): 64 pixels from 0, 44 from 10 and 24 from 20.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &t = currentTheme();
    QColor halo = t.tokens.success;
    halo.setAlphaF(0.16);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QRectF(0, 0, 64, 64));
    p.setBrush(t.tokens.success);
    p.drawEllipse(QRectF(10, 10, 44, 44));
    paintIcon(p, lineIcon(Icon::check), QRectF(20, 20, 24, 24), Qt::white);
}

QWidget *wizardStepMark(StepMark mark, int size, QWidget *parent)
{
    // The spinner sits in a box of the same outer size as the painted marks, so a row does not
    // shift when its mark changes. The box has no layout, so the spinner is placed by hand: size
    // 20 gives a 14-pixel spinner at (3, 3). `size` must be greater than 6.
    if (mark == StepMark::running) {
        auto *box = new QWidget(parent);
        box->setFixedSize(size, size);
        auto *spin = new SpinnerWidget(size - 6, 2, {}, box);
        spin->move(3, 3);
        spin->resize(size - 6, size - 6);
        return box;
    }
    return new StepMarkView(mark, size, parent);
}

QWidget *wizardDeployStepRow(const DeployStep &step, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    // A status other than the three tested leaves the step pending, unless it has a detail: that
    // text counts as a sign that work has begun. "done" and "failed" are tested first, so a detail
    // never turns a finished step back into a running one.
    StepMark mark = StepMark::pending;
    if (step.status == QLatin1String("done"))
        mark = StepMark::done;
    else if (step.status == QLatin1String("failed"))
        mark = StepMark::failed;
    else if (step.status == QLatin1String("running") || !step.detail.isEmpty())
        mark = StepMark::running;
    row->addWidget(wizardStepMark(mark, 20, box), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *label = new KitText(step.label, textStyle(TextRole::bodyMedium), box);
    label->setWordWrap(true);
    column->addWidget(label);
    if (!step.detail.isEmpty()) {
        auto *detail = new KitText(step.detail, textStyle(TextRole::bodySmall), box);
        detail->setWordWrap(true);
        // Captured by value, because the colour function outlives this call.
        const bool failed = mark == StepMark::failed;
        detail->setColorFn([failed](const AppTheme &t) { return failed ? t.scheme.error : t.scheme.onSurfaceVariant; });
        column->addWidget(detail);
    }
    row->addLayout(column, 1);
    return box;
}

KitText *wizardSmallTitle(const QString &text, QWidget *parent)
{
    auto *t = new KitText(text, textStyle(TextRole::titleSmall).withWeight(600), parent);
    t->setWordWrap(true);
    return t;
}

KitText *wizardErrorText(const QString &text, QWidget *parent)
{
    auto *t = new KitText(text, textStyle(TextRole::bodyMedium), parent);
    t->setColorFn([](const AppTheme &th) { return th.scheme.error; });
    t->setWordWrap(true);
    return t;
}

QHBoxLayout *wizardCfWaitingRow(WorkspaceController *ws, KitText *text, QWidget *parent)
{
    // The row is returned without a parent, so the caller has to add it to a layout of its own.
    // Deleting the layout alone leaves the spinner and the button with `parent`.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new SpinnerWidget(16, 2, {}, parent));
    row->addWidget(text, 1);
    QPushButton *cancel = textButton(QCoreApplication::translate("SetupWizard", "取消"), parent);
    // The controller may be gone before the button is clicked; the guarded pointer then turns the
    // click into nothing.
    QPointer<WorkspaceController> guarded = ws;
    QObject::connect(cancel, &QPushButton::clicked, cancel, [guarded] {
        if (guarded)
            guarded->cancelCf();
    });
    row->addWidget(cancel);
    return row;
}

QWidget *wizardCfAddressToCopy(const QString &address, bool refused, QWidget *parent)
{
    auto *box = new QWidget(parent);
    // The name lets the block be found among its parent's children.
    box->setObjectName(QStringLiteral("cfAddressToCopy"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *note = new Callout(QCoreApplication::translate("SetupWizard", "請複製下面的授權網址，貼到瀏覽器開啟，登入 Cloudflare 後按「授權」；完成後這裡會自動繼續。"),
                             StatusTone::warning, box);
    // `refused` changes only the title; the instructions and the address are the same in both
    // cases.
    note->setTitle(refused ? QCoreApplication::translate("SetupWizard", "無法開啟瀏覽器")
                           : QCoreApplication::translate("SetupWizard", "沒有看到瀏覽器？"));
    note->setIcon(lineIcon(Icon::openInNew));
    column->addWidget(note);
    column->addWidget(new CopyField(address, QCoreApplication::translate("SetupWizard", "授權網址"), box));
    return box;
}

WizardRadioRow::WizardRadioRow(const QString &title, const std::optional<QString> &subtitle, bool alert, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    // Qt makes radio buttons exclusive among siblings, and here each button is the child of its
    // own row. Rows that form one choice therefore need a shared button group.
    m_radio = new QRadioButton(title, this);
    m_radio->setAccessibleName(title);
    column->addWidget(m_radio);
    // Without a subtitle `m_subtitle` stays null, so callers of `subtitle()` must check it. An
    // empty string that is present still makes a text.
    if (subtitle) {
        TextStyle style = textStyle(TextRole::bodySmall);
        if (alert)
            style = style.withWeight(600);
        m_subtitle = new KitText(*subtitle, style, this);
        m_subtitle->setWordWrap(true);
        m_subtitle->setColorFn([alert](const AppTheme &t) { return alert ? t.scheme.error : t.scheme.onSurfaceVariant; });
        // Indented so that the subtitle starts to the right of the radio button's indicator.
        m_subtitle->setContentsMargins(26, 0, 0, 0);
        column->addWidget(m_subtitle);
    }
}

} // namespace tovalia

#include "moc_wizard_kit.cpp"
