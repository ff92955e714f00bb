/*
 * Lets the user set who receives a broadcast, by tags, visits, birthday, services, bookings,
 * picked customers and blocked state. The card holds a BroadcastAudience, and redraw sets the
 * controls from it. A user's edit does not touch that copy: change applies it to a duplicate and
 * emits edited, and the card takes a new value when its owner calls setAudience. Number fields,
 * chips and rows report to the card through signals or callbacks and do not know the audience.
 * Controls must all exist before the first redraw, which therefore ends the constructor.
 */
#include "widgets/broadcast/broadcast_audience.h"

#include "models/customer/customer_tag_store.h"
#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/customer/customer_detail_parts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QValidator>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

// A thin rule in the border colour between two rows.
class AudienceRule : public QWidget {
public:
    AudienceRule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTheme().tokens.border);
    }
};

// Keeps the digits of what is typed or pasted, at most four of them.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Cleans the text in place and answers Acceptable, so a paste with other characters is trimmed
    // instead of refused, and the field may be empty. The cursor moves back by the characters
    // dropped before it: "12a34" with the cursor at 3 becomes "1234" with the cursor at 2. Digits
    // outside 0 to 9, such as full-width ones, are dropped too.
    State validate(QString &input, int &pos) const override
    {
        QString digits;
        int cursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c >= u'0' && c <= u'9' && digits.size() < NumberField::kMaxDigits) {
                digits.append(c);
                if (i < pos)
                    ++cursor;
            }
        }
        input = digits;
        pos = std::min(cursor, int(digits.size()));
        return Acceptable;
    }
};

// Lays the parts out in list order and makes them children of the new box. The stretch at the end
// takes the spare width, so the parts stay together at the leading edge.
QWidget *hbox(const QList<QWidget *> &parts, int spacing)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget *w : parts)
        row->addWidget(w, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

QString visitPrefix(AudienceVisit visit)
{
    return visit == AudienceVisit::before ? BroadcastAudienceCard::tr("超過") : QString();
}

// The number stands between prefix and suffix, so the two must read as one sentence with
// visitPrefix. The values without a day count also get the second text, but redraw hides the field
// for them.
QString visitSuffix(AudienceVisit visit)
{
    return visit == AudienceVisit::before ? BroadcastAudienceCard::tr("天沒來") : BroadcastAudienceCard::tr("天內來過");
}

} // namespace

// Accepts whole numbers from 1 to 9999, with blanks around them and leading zeros allowed: "0012"
// gives 12. Empty text, "0" and anything that is not a number give nullopt.
std::optional<qint64> audienceNumberOf(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > 9999)
        return std::nullopt;
    return n;
}

// ---- Number field ------------------------------------------------------------------------------

NumberField::NumberField(const QString &prefix, const QString &suffix, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_prefix = new KitText(QString(), textStyle(TextRole::bodyMedium));
    m_field = new QLineEdit;
    m_field->setFixedWidth(kFieldWidth);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    m_field->setValidator(new DigitsValidator(m_field));
    m_suffix = new KitText(QString(), textStyle(TextRole::bodyMedium));
    row->addWidget(m_prefix);
    row->addWidget(m_field);
    row->addWidget(m_suffix);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setTexts(prefix, suffix);
    // textEdited reports what the user types and not setText, so setValue does not come back as an
    // edit. While the field is empty or shows 0 nothing is emitted, and the stored number stands
    // until a usable one is typed.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (std::optional<qint64> n = audienceNumberOf(text))
            Q_EMIT accepted(*n);
    });
}

// The text is replaced when its number differs from value, or when it holds no number. A typed
// value that returns through setAudience thus leaves the text and cursor alone: "007" stays as it
// is for 7, while an empty field is filled.
void NumberField::setValue(qint64 value)
{
    bool ok = false;
    const qint64 shown = m_field->text().toLongLong(&ok);
    if (!ok || shown != value)
        m_field->setText(QString::number(value));
}

void NumberField::setTexts(const QString &prefix, const QString &suffix)
{
    m_prefix->setText(prefix);
    // An empty label is hidden so that the row leaves no gap for it.
    m_prefix->setVisible(!prefix.isEmpty());
    m_suffix->setText(suffix);
    m_suffix->setVisible(!suffix.isEmpty());
    // The field is read out with the words around it. With one of them empty, trimmed removes the
    // space that joined them.
    m_field->setAccessibleName((prefix + u' ' + suffix).trimmed());
}

void NumberField::setFieldEnabled(bool enabled) { m_field->setEnabled(enabled); }

// isVisibleTo asks whether the label would show if this field were shown, so the answer is right
// even while the whole field is hidden.
QString NumberField::prefixText() const { return m_prefix->isVisibleTo(this) ? m_prefix->text() : QString(); }

QString NumberField::suffixText() const { return m_suffix->isVisibleTo(this) ? m_suffix->text() : QString(); }

// ---- Chips -------------------------------------------------------------------------------------

AudienceChip::AudienceChip(const QString &label, const QIcon &icon, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setIcon(icon);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The hint grows by 20 for the check mark, so code that changes the checked state has to call
// updateGeometry as well, as redrawServices does.
QSize AudienceChip::sizeHint() const
{
    const QFontMetrics fm(appFont(TextRole::labelLarge));
    const int iconRoom = icon().isNull() ? 0 : 22;
    const int checkRoom = isChecked() ? 20 : 0;
    return {fm.horizontalAdvance(text()) + 28 + iconRoom + checkRoom, 32};
}

void AudienceChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    p.setPen(QPen(on ? theme.scheme.primary : theme.tokens.border, 1));
    p.setBrush(on ? theme.scheme.primaryContainer : (underMouse() ? theme.tokens.rowHover : QColor(Qt::transparent)));
    p.drawRoundedRect(r, 8, 8);
    const QColor ink = on ? theme.scheme.onPrimaryContainer : theme.scheme.onSurface;
    // The check takes the place of the icon. The text starts at 12 on a bare chip, at 32 after a
    // check and at 34 after an icon, and ends 12 before the right edge.
    int x = 12;
    if (on) {
        paintLineIcon(p, Icon::check, QRectF(x, (height() - 16) / 2.0, 16, 16), ink);
        x += 20;
    } else if (!icon().isNull()) {
        paintIcon(p, icon(), QRectF(x, (height() - 18) / 2.0, 18, 18), theme.scheme.primary);
        x += 22;
    }
    p.setFont(appFont(TextRole::labelLarge));
    p.setPen(ink);
    p.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

AudiencePersonChip::AudiencePersonChip(qint64 id, const QString &label, QWidget *parent)
    : QWidget(parent), m_id(id), m_label(label)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 3, 4, 3);
    row->setSpacing(2);
    auto *text = new KitText(label, textStyle(TextRole::labelMedium), this);
    // Names are shown as plain text, so one that contains markup characters appears as it was
    // written.
    text->setTextFormat(Qt::PlainText);
    text->setMaxLines(1);
    row->addWidget(text, 0, Qt::AlignVCenter);
    m_remove = iconButton(lineIcon(Icon::close), BroadcastAudienceCard::tr("移除 ") + label, 14, this);
    m_remove->setFixedSize(20, 20);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    // The chip just reports its id. The card works out the new audience, and this chip goes when
    // the customers are redrawn.
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_id); });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void AudiencePersonChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    p.setPen(QPen(theme.tokens.border, 1));
    p.setBrush(theme.tokens.subtleFill);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// ---- Rows --------------------------------------------------------------------------------------

namespace {

// The height of a control's first line: the first shown row of a control that stacks rows (or
// flows its pieces), else the control itself.
int firstLineOf(QWidget *control)
{
    QLayout *layout = control->layout();
    const auto *box = qobject_cast<QBoxLayout *>(layout);
    // The pieces of a horizontal box share one line, so the height of the whole control counts, as
    // it does for a control without a layout.
    const bool row = box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft);
    if (!layout || row)
        return control->sizeHint().height();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Hidden widgets count as empty and are passed over. When there are services, the hidden
        // "no services" note is skipped this way and the search goes on into the box of chips.
        if (item->isEmpty())
            continue;
        return item->widget() ? firstLineOf(item->widget()) : item->sizeHint().height();
    }
    return control->sizeHint().height();
}

// Sets `labels`' top margin so that the first line of `title` stands on the centre of the first
// line of `control`.
void centreOnFirstLine(QLayout *labels, const QWidget *title, QWidget *control)
{
    const int top = std::max(0, (firstLineOf(control) - title->sizeHint().height()) / 2);
    if (labels->contentsMargins().top() != top)
        labels->setContentsMargins(0, top, 0, 0);
}

} // namespace

AudienceRow::AudienceRow(const QString &label, const QString &help, QWidget *control, QWidget *parent)
    : QWidget(parent)
{
    m_labels = new QWidget;
    auto *labels = new QVBoxLayout(m_labels);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(2);
    m_title = wrappedKitText(label, textStyle(TextRole::bodyMedium).withWeight(700));
    labels->addWidget(m_title);
    if (!help.isEmpty())
        labels->addWidget(wrappedMutedKitText(help));
    // The row starts stacked, and a plain QBoxLayout is used because arrange turns its direction.
    // Until the first resize the width is not known.
    m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_box->setContentsMargins(0, 12, 0, 12);
    m_box->setSpacing(8);
    m_box->addWidget(m_labels, 0, Qt::AlignTop);
    m_box->addWidget(control, 1);
    control->setParent(this);
    m_control = control;
}

void AudienceRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// Puts the label beside the control from kSideBySideFrom upwards and above it below that width.
// The top margin is worked out before the early return, because the control's first line can
// change height while the arrangement stays the same.
void AudienceRow::arrange(int width)
{
    const bool side = width >= kSideBySideFrom;
    // Beside its control the label stands on the centre of the control's first line.
    if (side)
        centreOnFirstLine(m_labels->layout(), m_title, m_control);
    else if (m_labels->layout()->contentsMargins().top() != 0)
        m_labels->layout()->setContentsMargins(0, 0, 0, 0);
    // Both the remembered flag and the real direction must match before the work is skipped, so a
    // flag that does not yet fit the layout cannot keep the row in the wrong arrangement.
    if (side == m_sideBySide && m_box->direction() == (side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_sideBySide = side;
    m_box->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_box->setSpacing(side ? 12 : 8);
    if (side)
        m_labels->setFixedWidth(kLabelWidth);
    else {
        // setFixedWidth had set the minimum and the maximum; both must be released, or the stacked
        // label would keep the narrow column width.
        m_labels->setMinimumWidth(0);
        m_labels->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

TagPickRow::TagPickRow(const QString &label, CustomerTagStore *store, std::function<void(const QStringList &)> onChange,
                       QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = wrappedKitText(label, textStyle(TextRole::bodyMedium));
    m_label->setFixedWidth(128);
    // The label gets a column of its own with a stretch below, so it stays at the top when the
    // editor grows, and centreOnFirstLine has a margin to set.
    auto *labelBox = new QVBoxLayout;
    labelBox->setContentsMargins(0, 0, 0, 0);
    labelBox->addWidget(m_label);
    labelBox->addStretch(1);
    row->addLayout(labelBox);
    m_editor = new CustomerTagsEditor({}, std::move(onChange), true, store);
    m_editor->setAccessibleName(label);
    row->addWidget(m_editor, 1);
    m_labelBox = labelBox;
}

// The height of the editor's first line is measured anew on each resize, so the label stays level
// with it.
void TagPickRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    centreOnFirstLine(m_labelBox, m_label, m_editor);
}

void TagPickRow::setTags(const QStringList &tags) { m_editor->setTags(tags); }

// ---- The card ----------------------------------------------------------------------------------

BroadcastAudienceCard::BroadcastAudienceCard(const BroadcastAudience &audience, CustomerTagStore *store,
                                             QWidget *parent)
    : QWidget(parent), m_audience(audience), m_store(store)
{
    setObjectName(u"bc-audience"_s);
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Tags.
    auto *tags = new QWidget;
    auto *tagColumn = new QVBoxLayout(tags);
    tagColumn->setContentsMargins(0, 0, 0, 0);
    tagColumn->setSpacing(8);
    const QString tagLabels[3] = {tr("有任一標籤"), tr("同時有這些標籤"), tr("排除有這些標籤的")};
    // Pointers to members let one loop serve the three lists. Their order must match tagLabels and
    // the indexes used in redraw: 0 any, 1 all, 2 exclude.
    QStringList BroadcastAudience::*const lists[3] = {&BroadcastAudience::tagsAny, &BroadcastAudience::tagsAll,
                                                      &BroadcastAudience::excludeTags};
    for (int i = 0; i < 3; ++i) {
        QStringList BroadcastAudience::*list = lists[i];
        // The callback keeps a copy of the member pointer, not of a list, so it writes to
        // whichever audience change hands it.
        m_tagRows[i] = new TagPickRow(tagLabels[i], store, [this, list](const QStringList &next) {
            change([&](BroadcastAudience &a) { a.*list = next; });
        });
        tagColumn->addWidget(m_tagRows[i]);
    }

    // Labels and controls are paired by position. A new condition needs an entry at the same place
    // in both lists, and the loop that builds the rows must count it.
    const QList<std::pair<QString, QString>> labels = {
        {tr("標籤"), QString()},
        {tr("到店紀錄"), QString()},
        {tr("到店次數"), QString()},
        {tr("生日"), QString()},
        {tr("做過的服務"), tr("曾經完成過其中任一項服務的顧客")},
        {tr("最近有預約"), QString()},
        {tr("指定顧客"), tr("只傳給這些顧客（仍會套用上面的條件）")},
    };

    // Services.
    m_servicesBox = new QWidget;
    auto *servicesColumn = new QVBoxLayout(m_servicesBox);
    servicesColumn->setContentsMargins(0, 0, 0, 0);
    m_noServices = wrappedMutedKitText(tr("（尚未建立服務項目）"));
    servicesColumn->addWidget(m_noServices);
    auto *serviceChips = new QWidget;
    m_servicesFlow = new FlowLayout(serviceChips, 6, 6);
    m_servicesFlow->setContentsMargins(0, 0, 0, 0);
    servicesColumn->addWidget(serviceChips);

    // Picked customers.
    m_customersBox = new QWidget;
    m_customersFlow = new FlowLayout(m_customersBox, 6, 6);
    m_customersFlow->setContentsMargins(0, 0, 0, 0);
    m_addCustomer = new AudienceChip(tr("加入顧客"), lineIcon(Icon::personAdd));
    m_addCustomer->setObjectName(u"bc-audience-add-customer"_s);
    connect(m_addCustomer, &QAbstractButton::clicked, this, [this] {
        // Read-only mode stops mouse and keyboard, but a click made by code would still arrive
        // here.
        if (!m_readOnly)
            Q_EMIT pickRequested();
    });

    QWidget *controls[7] = {tags,
                            visitControl(),
                            minVisitsControl(),
                            birthdayControl(),
                            m_servicesBox,
                            bookedControl(),
                            m_customersBox};
    for (int i = 0; i < 7; ++i) {
        if (i > 0)
            column->addWidget(new AudienceRule);
        auto *row = new AudienceRow(labels[i].first, labels[i].second, controls[i]);
        m_rows << row;
        column->addWidget(row);
    }

    // Blocked customers.
    column->addWidget(new AudienceRule);
    auto *blocked = new QWidget;
    auto *blockedRow = new QHBoxLayout(blocked);
    blockedRow->setContentsMargins(0, 12, 0, 0);
    auto *blockedTexts = new QVBoxLayout;
    blockedTexts->setSpacing(2);
    blockedTexts->addWidget(wrappedKitText(tr("包含已封鎖的顧客"), textStyle(TextRole::bodyMedium)));
    blockedTexts->addWidget(wrappedMutedKitText(tr("預設不會傳給你在顧客名冊中封鎖的人")));
    blockedRow->addLayout(blockedTexts, 1);
    m_includeBlocked = new ToggleSwitch(tr("包含已封鎖的顧客"));
    m_includeBlocked->setObjectName(u"bc-audience-blocked"_s);
    // clicked is emitted for a click and not for setChecked, so redraw can set the switch without
    // starting another edit. The check boxes and service chips rely on the same thing.
    connect(m_includeBlocked, &QAbstractButton::clicked, this,
            [this](bool on) { change([on](BroadcastAudience &a) { a.includeBlocked = on; }); });
    blockedRow->addWidget(m_includeBlocked, 0, Qt::AlignVCenter);
    column->addWidget(blocked);

    m_card = new SectionCard(tr("傳給誰"), lineIcon(Icon::people), m_body);
    m_card->setSubtitle(tr("不設條件＝所有已加好友的顧客；條件之間是「而且」。"));
    m_card->setObjectName(u"bc-audience-card"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);

    // The store may be null; then the card simply does not follow tag changes.
    if (store)
        connect(store, &CustomerTagStore::changed, this, &BroadcastAudienceCard::redraw);
    redraw();
}

QWidget *BroadcastAudienceCard::visitControl()
{
    m_visit = new SegmentedControl({{tr("不限"), {}}, {tr("最近來過"), {}}, {tr("很久沒來"), {}}, {tr("從未到店"), {}}});
    m_visit->setObjectName(u"bc-audience-visit"_s);
    m_visit->setSize(SegmentedControl::Size::compact);
    // The segment's index is cast to the enum, and redraw casts it back, so the segments must
    // stand in the order of AudienceVisit's values.
    connect(m_visit, &SegmentedControl::chosen, this,
            [this](int i) { change([i](BroadcastAudience &a) { a.visit = AudienceVisit(i); }); });
    m_visitDays = new NumberField(QString(), QString());
    m_visitDays->setObjectName(u"bc-audience-visit-days"_s);
    // The day count is stored apart from the kind of visit. Switching to another segment leaves it
    // alone, and it shows again when the user returns to one that needs it.
    connect(m_visitDays, &NumberField::accepted, this,
            [this](qint64 n) { change([n](BroadcastAudience &a) { a.visitDays = n; }); });
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(m_visit);
    flow->addWidget(m_visitDays);
    return box;
}

QWidget *BroadcastAudienceCard::minVisitsControl()
{
    m_minVisitsBox = new QCheckBox(tr("至少"));
    m_minVisitsBox->setObjectName(u"bc-audience-min-visits"_s);
    m_minVisitsBox->setAccessibleName(tr("到店次數"));
    // Ticking starts at 2 and unticking drops the number, so a typed value is not remembered.
    // redraw shows the same 2 in the disabled field; the two places have to agree.
    connect(m_minVisitsBox, &QCheckBox::clicked, this, [this](bool on) {
        change([on](BroadcastAudience &a) { a.minVisits = on ? std::optional<qint64>(2) : std::nullopt; });
    });
    m_minVisits = new NumberField(QString(), tr("次"));
    connect(m_minVisits, &NumberField::accepted, this,
            [this](qint64 n) { change([n](BroadcastAudience &a) { a.minVisits = n; }); });
    return hbox({m_minVisitsBox, m_minVisits}, 6);
}

QWidget *BroadcastAudienceCard::birthdayControl()
{
    m_birthday = new SegmentedControl({{tr("不限"), {}}, {tr("傳送當月壽星"), {}}, {tr("指定月份"), {}}});
    m_birthday->setObjectName(u"bc-audience-birthday"_s);
    m_birthday->setSize(SegmentedControl::Size::compact);
    // As with the visits, the order of the segments must follow the values of AudienceBirthday.
    connect(m_birthday, &SegmentedControl::chosen, this,
            [this](int i) { change([i](BroadcastAudience &a) { a.birthday = AudienceBirthday(i); }); });
    m_month = new QComboBox;
    m_month->setObjectName(u"bc-audience-month"_s);
    m_month->setAccessibleName(tr("月份"));
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(QString::number(m) + tr(" 月"), m);
    // activated is emitted for the user's choice and not for setCurrentIndex, so redraw does not
    // cause an edit. Index 0 is month 1; picking the fifth entry stores 5.
    connect(m_month, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            change([index](BroadcastAudience &a) { a.month = index + 1; });
    });
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(m_birthday);
    flow->addWidget(m_month);
    return box;
}

QWidget *BroadcastAudienceCard::bookedControl()
{
    // The box has no text because the number field beside it carries the wording, so it needs an
    // accessible name of its own. The starting value of 30 must match the one redraw shows while
    // the box is off.
    m_bookedBox = new QCheckBox;
    m_bookedBox->setObjectName(u"bc-audience-booked"_s);
    m_bookedBox->setAccessibleName(tr("最近有預約"));
    connect(m_bookedBox, &QCheckBox::clicked, this, [this](bool on) {
        change([on](BroadcastAudience &a) { a.bookedWithin = on ? std::optional<qint64>(30) : std::nullopt; });
    });
    m_booked = new NumberField(tr("最近"), tr("天內有預約"));
    connect(m_booked, &NumberField::accepted, this,
            [this](qint64 n) { change([n](BroadcastAudience &a) { a.bookedWithin = n; }); });
    return hbox({m_bookedBox, m_booked}, 6);
}

// Edits of the audience go through here. The change is made on a local copy, so a receiver of
// edited may call setAudience at once, replacing m_audience while the signal is still being
// delivered. Without that call the stored audience stays as it was, although a clicked check box
// has already flipped on screen.
void BroadcastAudienceCard::change(const std::function<void(BroadcastAudience &)> &apply)
{
    if (m_readOnly) {
        redraw(); // a key that slipped through shows the stored audience again
        return;
    }
    BroadcastAudience next = m_audience;
    apply(next);
    Q_EMIT edited(next);
}

void BroadcastAudienceCard::setAudience(const BroadcastAudience &audience)
{
    m_audience = audience;
    redraw();
}

// Services may arrive before or after the audience; the chips are drawn from whatever the card
// holds at the time.
void BroadcastAudienceCard::setServices(const QList<std::pair<qint64, QString>> &services)
{
    m_services = services;
    redrawServices();
}

// Names are used for the labels alone. The customers themselves come from the audience's ids, so a
// missing name does not drop anyone.
void BroadcastAudienceCard::setCustomerNames(const QHash<qint64, QString> &names)
{
    m_names = names;
    redrawCustomers();
}

// Makes the controls unreachable without disabling them, so they keep their normal look. The
// attribute on the body keeps the mouse from its children too, and taking away the focus policies
// keeps the keyboard out.
void BroadcastAudienceCard::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    for (QWidget *w : m_body->findChildren<QWidget *>()) {
        // The old policy is saved as a property on the widget. Widgets already at NoFocus are
        // skipped, so a repeated call cannot overwrite a saved policy with NoFocus;
        // redrawCustomers depends on this.
        if (readOnly && w->focusPolicy() != Qt::NoFocus) {
            w->setProperty("audienceFocus", int(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
        } else if (!readOnly && w->property("audienceFocus").isValid()) {
            w->setFocusPolicy(Qt::FocusPolicy(w->property("audienceFocus").toInt()));
        }
    }
}

QString BroadcastAudienceCard::customerChipLabel(qint64 id, const QHash<qint64, QString> &names)
{
    // A customer whose name is not known is shown by number, for example #42.
    const auto it = names.constFind(id);
    return it != names.constEnd() ? *it : u"#"_s + QString::number(id);
}

// Brings the controls in line with the stored audience. It runs after setAudience, after a change
// in the tag store and after a refused edit, so it must be able to run repeatedly over controls
// already in use.
void BroadcastAudienceCard::redraw()
{
    const BroadcastAudience &a = m_audience;
    for (int i = 0; i < 3; ++i)
        m_tagRows[i]->setTags(i == 0 ? a.tagsAny : (i == 1 ? a.tagsAll : a.excludeTags));

    m_visit->setCurrentIndex(int(a.visit));
    const bool days = a.visit == AudienceVisit::within || a.visit == AudienceVisit::before;
    m_visitDays->setVisible(days);
    m_visitDays->setTexts(visitPrefix(a.visit), visitSuffix(a.visit));
    m_visitDays->setValue(a.visitDays);

    m_minVisitsBox->setChecked(a.minVisits.has_value());
    m_minVisits->setFieldEnabled(a.minVisits.has_value());
    // Without a stored minimum the disabled field shows 2, the number that ticking the box would
    // set.
    m_minVisits->setValue(a.minVisits.value_or(2));

    m_birthday->setCurrentIndex(int(a.birthday));
    m_month->setVisible(a.birthday == AudienceBirthday::month);
    // A stored month outside 1–12 is kept as it is; the drop-down then shows none.
    m_month->setCurrentIndex(a.month >= 1 && a.month <= 12 ? int(a.month) - 1 : -1);

    m_bookedBox->setChecked(a.bookedWithin.has_value());
    m_booked->setFieldEnabled(a.bookedWithin.has_value());
    m_booked->setValue(a.bookedWithin.value_or(30));

    m_includeBlocked->setChecked(a.includeBlocked);
    redrawServices();
    redrawCustomers();
}

void BroadcastAudienceCard::redrawServices()
{
    // The chips are rebuilt just when the list itself differs. A click on a chip leads back here
    // through setAudience while its signal is still running, and deleting the chip then would pull
    // it from under its own click handler.
    if (m_drawnServices != m_services) {
        qDeleteAll(m_serviceChips);
        m_serviceChips.clear();
        for (const auto &[id, name] : std::as_const(m_services)) {
            auto *chip = new AudienceChip(name);
            chip->setCheckable(true);
            // The callback needs its own copy of the id, since the loop's name refers into the
            // list; a structured binding also cannot be captured by a lambda before C++20.
            const qint64 serviceId = id;
            connect(chip, &QAbstractButton::clicked, this, [this, serviceId](bool on) {
                // The set is edited by id, so ids in the audience that have no chip are left in
                // place.
                change([serviceId, on](BroadcastAudience &a) {
                    if (on)
                        a.serviceIds.insert(serviceId);
                    else
                        a.serviceIds.remove(serviceId);
                });
            });
            m_servicesFlow->addWidget(chip);
            m_serviceChips << chip;
        }
        m_drawnServices = m_services;
    }
    m_noServices->setVisible(m_services.isEmpty());
    // Chips and services are matched by position, which holds because the block above rebuilds the
    // chips whenever the lists differ.
    for (int i = 0; i < m_serviceChips.size(); ++i) {
        m_serviceChips[i]->setChecked(m_audience.serviceIds.contains(m_services[i].first));
        m_serviceChips[i]->updateGeometry();
    }
}

void BroadcastAudienceCard::redrawCustomers()
{
    // The add button is taken out of the layout first and put back last, so it stays behind the
    // customers. The button itself is kept.
    m_customersFlow->removeWidget(m_addCustomer);
    // A chip may be the one whose delete button is reporting: it goes once that is done.
    for (AudiencePersonChip *chip : std::as_const(m_customerChips)) {
        m_customersFlow->removeWidget(chip);
        // deleteLater waits for the event loop, so the old chip is hidden now, or it would remain
        // visible beside its replacement.
        chip->hide();
        chip->deleteLater();
    }
    m_customerChips.clear();
    for (qint64 id : std::as_const(m_audience.customerIds)) {
        auto *chip = new AudiencePersonChip(id, customerChipLabel(id, m_names));
        connect(chip, &AudiencePersonChip::removeRequested, this, [this](qint64 gone) {
            // All entries with this id go, so an id listed twice disappears with one click.
            change([gone](BroadcastAudience &a) { a.customerIds.removeAll(gone); });
        });
        m_customersFlow->addWidget(chip);
        m_customerChips << chip;
    }
    m_customersFlow->addWidget(m_addCustomer);
    // The new chips have buttons that can take the focus. Applying read-only mode again covers
    // them, while the widgets treated earlier keep the policy they saved.
    if (m_readOnly)
        setReadOnly(true);
}

} // namespace tovalia

#include "moc_broadcast_audience.cpp"
