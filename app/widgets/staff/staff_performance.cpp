/*
 * Shows one staff member's booking performance: five KPI cards, a table per service and the list
 * of bookings for a chosen period. The panel draws from its StaffPerformanceState: header controls
 * and the range dialog tell the state what to load, and its changed signal runs rebuild(), which
 * refreshes the header and then builds the body anew. StaffBookingModel outlives these rebuilds
 * and feeds whichever booking table is current, in a wide or a narrow column set. Resizing
 * rearranges the header and cards in place, but rebuilds the body when the table has to switch
 * column sets. Pointers into the body are therefore valid just until the next rebuild and are
 * reset at its start.
 */
#include "widgets/staff/staff_performance.h"

#include "core/clock.h"
#include "core/formatters.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_models.h"
#include "models/booking/taipei_time.h"
#include "models/nav_models.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/toast_host.h"
#include "widgets/customer/customer_detail_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Pixels between the KPI cards, both across and down.
constexpr int kGap = 12;

// Monday comes first because QDate::dayOfWeek() runs from 1 for Monday to 7 for Sunday, and the
// lookup subtracts 1.
const QString kWeekdays[] = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};

// Makes a label that shows its value literally: plain text format keeps markup characters in a
// service or member name from being rendered. The muted colour is given as a function of the theme
// rather than as a fixed colour.
KitText *text(const QString &value, TextRole role, QWidget *parent = nullptr, bool muted = false)
{
    auto *t = new KitText(value, textStyle(role), parent);
    t->setTextFormat(Qt::PlainText);
    if (muted)
        t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
    return t;
}

// The row is created without a parent; adding it to the body layout gives it one. The title takes
// the stretch, so the icon stays at its left edge.
QWidget *sectionTitle(Icon icon, const QString &title)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 0);
    h->setSpacing(6);
    h->addWidget(new KitIconView(lineIcon(icon), 16, [] { return currentScheme().onSurfaceVariant; }, row));
    h->addWidget(text(title, TextRole::titleSmall, row), 1);
    return row;
}

// A bordered frame with corners of radius 10 around a table.
QWidget *tableFrame(QWidget *inner)
{
    auto *card = new AppCard(inner, QMargins(0, 0, 0, 0));
    card->setBorderColorFn([](const AppTheme &theme) { return theme.tokens.border; });
    return card;
}

// Builds one KPI card and returns it without a parent, so the caller has to adopt it. `accent` is
// a plain function pointer, which means that a lambda passed here cannot capture anything. An
// empty `unit` leaves out the small label beside the value.
QWidget *kpiCard(Icon icon, QColor (*accent)(const AppTheme &), const QString &title, const QString &value,
                 const QString &unit, const QString &hint)
{
    auto *box = new QWidget;
    box->setObjectName(u"staffKpi"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *chip = new IconChip(lineIcon(icon, accent(currentTheme())), 28, box);
    top->addWidget(chip);
    top->addWidget(text(title, TextRole::labelLarge, box, true), 1);
    column->addLayout(top);
    auto *valueRow = new QHBoxLayout;
    valueRow->setSpacing(4);
    auto *v = new KitText(value, textStyle(TextRole::headlineSmall).withWeight(700), box);
    // The value and the hint are held to one line so that the cards keep an even height; the
    // tooltips carry the full text when it does not fit.
    v->setTextFormat(Qt::PlainText);
    v->setMaxLines(1);
    v->setToolTip(plainToolTip(value));
    v->setObjectName(u"kpiValue"_s);
    valueRow->addWidget(v, 1);
    if (!unit.isEmpty())
        valueRow->addWidget(text(unit, TextRole::bodySmall, box, true), 0, Qt::AlignBottom);
    column->addLayout(valueRow);
    auto *h = text(hint, TextRole::bodySmall, box, true);
    h->setMaxLines(1);
    h->setToolTip(plainToolTip(hint));
    column->addWidget(h);
    auto *card = new AppCard(box, QMargins(0, 0, 0, 0));
    card->setBorderColorFn([](const AppTheme &theme) { return theme.tokens.border; });
    card->setObjectName(u"staffKpi"_s);
    // kpiValues() reads the figure back from this property, so the name must stay the same in both
    // places.
    card->setProperty("kpiValue", value);
    return card;
}

} // namespace

// Gives month, day and weekday without leading zeros: 2024-03-05 is a Tuesday, so dayOfWeek() is
// 2, index 1 is picked and the text is "3/5（二）". When the row yields no day, its raw date text is
// shown instead.
QString staffRowDateText(const StaffBookingRow &row)
{
    const std::optional<QDateTime> day = row.day();
    if (!day)
        return row.date;
    const QDate d = day->date();
    return QString::number(d.month()) + u'/' + QString::number(d.day()) + u"（"_s + kWeekdays[d.dayOfWeek() - 1] +
           u"）"_s;
}

// ---- StaffBookingModel ----

void StaffBookingModel::setRows(const QList<StaffBookingRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// Switching changes the number and the meaning of the columns, so it is announced as a full model
// reset. An unchanged value returns early and spares the views that reset.
void StaffBookingModel::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    beginResetModel();
    m_wide = wide;
    endResetModel();
}

// A valid parent has no columns because the model is a flat table. The counts 6 and 4 must match
// the lengths of the two arrays in columnAt().
int StaffBookingModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_wide ? 6 : 4;
}

// Translates a shown position into the column it stands for: position 3 is Status when wide but
// Amount when narrow. `shown` must lie between 0 and columnCount() - 1, since the arrays are
// indexed unchecked. The narrow set drops Customer and Duration.
StaffBookingModel::Column StaffBookingModel::columnAt(int shown) const
{
    static constexpr Column wide[] = {DateTime, ServiceName, Customer, Status, Duration, Amount};
    static constexpr Column narrow[] = {DateTime, ServiceName, Status, Amount};
    return m_wide ? wide[shown] : narrow[shown];
}

// Answers by logical column rather than by position, so the cases below serve both column sets.
// Cells with two lines return them joined by a newline for display, and the second line alone
// under kDetailRole. A role that a case does not handle falls through to an empty QVariant.
QVariant StaffBookingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const StaffBookingRow &r = m_rows.at(index.row());
    const Column column = columnAt(index.column());
    // Alignment is settled before the switch because it applies to every column: the numeric ones,
    // Duration and Amount, go right and the others left. headerData() uses the same rule, which
    // keeps headings above their values.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((column == Duration || column == Amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    switch (column) {
    case DateTime:
        if (role == Qt::DisplayRole)
            return staffRowDateText(r) + u'\n' + r.time;
        if (role == kDetailRole)
            return r.time;
        break;
    // The name gains a count from two upwards, and the second line collects extras and, when
    // narrow, the customer. With service A, quantity 2, extras B and C and customer D, the narrow
    // text is "A ×2" over "B＋C・D"; the wide one ends at "B＋C".
    case ServiceName: {
        QString name = r.serviceName;
        if (r.quantity >= 2)
            name += u" ×"_s + QString::number(r.quantity);
        QStringList second;
        const QStringList extras = r.extras();
        if (!extras.isEmpty())
            second << extras.join(u"＋"_s);
        // The narrow set has no Customer column, so the name moves here; in the wide set it would
        // appear twice.
        if (!m_wide && !r.customerName.isEmpty())
            second << r.customerName;
        if (role == kDetailRole)
            return second.join(u"・"_s);
        if (role == Qt::DisplayRole)
            return second.isEmpty() ? name : name + u'\n' + second.join(u"・"_s);
        if (role == Qt::ToolTipRole)
            return plainToolTip(second.isEmpty() ? name : name + u'\n' + second.join(u"・"_s));
        break;
    }
    case Customer:
        if (role == Qt::DisplayRole)
            return r.customerName.isEmpty() ? u"—"_s : r.customerName;
        break;
    // There is no display text because rebuildBody() puts a BookingStatusChip over this cell, and
    // text would be painted beneath it. The accessible role still gives the status to assistive
    // tools.
    case Status:
        if (role == Qt::AccessibleTextRole)
            return r.status;
        break;
    case Duration:
        // A duration of zero or less counts as unknown and shows a dash instead of "0 分".
        if (role == Qt::DisplayRole)
            return r.durationMin > 0 ? QString::number(r.durationMin) + u" 分"_s : u"—"_s;
        break;
    case Amount:
        if (role == Qt::DisplayRole)
            return fmtMoney(double(r.amount));
        if (role == Qt::ToolTipRole)
            return plainToolTip(r.counted ? tr("計入業績或預計") : tr("不計入（已取消或未到）"));
        // Amounts that count are heavier and in the normal text colour, the others lighter and
        // muted, so a cancelled booking's price does not read as revenue.
        if (role == Qt::FontRole) {
            QFont f = appFont(textStyle(TextRole::bodyMedium).withWeight(r.counted ? 600 : 400));
            return f;
        }
        if (role == Qt::ForegroundRole)
            return r.counted ? currentScheme().onSurface : currentScheme().onSurfaceVariant;
        break;
    }
    return {};
}

QVariant StaffBookingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section is checked first because columnAt() does no range check of its own.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column column = columnAt(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((column == Duration || column == Amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case DateTime: return tr("日期時間");
    case ServiceName: return tr("服務");
    case Customer: return tr("顧客");
    case Status: return tr("狀態");
    case Duration: return tr("時長");
    case Amount: return tr("金額");
    }
    return {};
}

// ---- StaffPerformancePanel ----

StaffPerformancePanel::StaffPerformancePanel(WorkspaceController *ws, WorkerApi *api, const StaffMember &member,
                                             StaffPeriod initial, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_ws(ws),
      m_state(new StaffPerformanceState(api, member, initial, ws ? ws->clock() : SystemClock::instance(), this)),
      m_onClose(std::move(onClose))
{
    // `ws` may be null: the state then uses the system clock and the avatar gets no network
    // manager. The state and the booking model are children of the panel and are destroyed with
    // it.
    setObjectName(u"staffPerformancePanel"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *card = new AppCard(content, QMargins(0, 0, 0, 0));
    outer->addWidget(card);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // Header: who, and the controls.
    m_header = new QWidget(content);
    m_who = new QWidget(m_header);
    auto *who = new QHBoxLayout(m_who);
    who->setContentsMargins(0, 0, 0, 0);
    who->setSpacing(12);
    who->addWidget(new ContactAvatar(member.label(), member.pictureUrl, 20, ws ? ws->nam() : nullptr, m_who));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = text(member.label() + tr(" 的業績"), TextRole::titleMedium, m_who);
    m_title->setMaxLines(1);
    names->addWidget(m_title);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(6);
    m_range = text(QString(), TextRole::bodySmall, m_who, true);
    m_range->setMaxLines(1);
    rangeRow->addWidget(m_range, 1);
    m_change = textButton(tr("變更"), m_who);
    // Goes through the same path as choosing the custom segment, so the range can be changed while
    // Custom is already the period. rebuild() shows this button for that period alone.
    connect(m_change, &QPushButton::clicked, this, [this] { pick(StaffPeriod::Custom); });
    rangeRow->addWidget(m_change);
    rangeRow->addStretch(0);
    names->addLayout(rangeRow);
    who->addLayout(names, 1);

    m_controls = new QWidget(m_header);
    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    QList<SegmentedControl::Segment> segments;
    // Segments are added in the order of kStaffPeriods, and a chosen index is looked up in that
    // same array. setCurrentIndex(int(...)) also relies on the enum values following this order; a
    // new period has to respect both.
    for (StaffPeriod p : kStaffPeriods)
        segments.append({staffPeriodLabel(p), {}});
    m_periods = new SegmentedControl(segments, m_controls);
    m_periods->setSize(SegmentedControl::Size::compact);
    m_periods->setCurrentIndex(int(initial));
    connect(m_periods, &SegmentedControl::chosen, this, [this](int index) { pick(kStaffPeriods[index]); });
    controls->addWidget(m_periods);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20, m_controls);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_state->load(); });
    controls->addWidget(m_refresh);
    m_close = iconButton(lineIcon(Icon::close), tr("關閉"), 20, m_controls);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    controls->addWidget(m_close);
    m_column->addWidget(m_header);
    // The header has no layout yet, so this call always creates one, using the width the panel has
    // before it is placed. resizeEvent() corrects the choice later.
    placeHeader();

    auto *divider = new QWidget(content);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(false);
    divider->setObjectName(u"staffPerfDivider"_s);
    divider->setStyleSheet(u"background: palette(mid);"_s);
    m_column->addWidget(divider);
    m_strip = new QWidget(content);
    // The strip keeps its two pixels even while the bar inside is hidden, so the body does not
    // jump when loading starts or ends.
    m_strip->setFixedHeight(2);
    auto *stripLayout = new QVBoxLayout(m_strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(m_strip);
    // Equal minimum and maximum put QProgressBar into its busy mode, which needs no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    stripLayout->addWidget(m_progress);
    m_column->addWidget(m_strip);

    m_body = new QWidget(content);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(20, 16, 20, 20);
    m_bodyLayout->setSpacing(12);
    m_column->addWidget(m_body);

    m_bookings = new StaffBookingModel(this);
    // The connection comes before load() so that no change is missed, and the rebuild() in between
    // gives the panel a body before the first result arrives.
    connect(m_state, &StaffPerformanceState::changed, this, [this] { rebuild(); });
    rebuild();
    m_state->load();
}

void StaffPerformancePanel::setMember(const StaffMember &member) { m_state->setMember(member); }

// Puts the controls under the member's name below kNarrowHeaderBelow and beside it otherwise. It
// returns early when a layout for the current mode exists, which makes it cheap to call on every
// resize.
void StaffPerformancePanel::placeHeader()
{
    const bool narrow = width() < kNarrowHeaderBelow;
    if (m_header->layout() && narrow == m_headerNarrow)
        return;
    m_headerNarrow = narrow;
    // QWidget::setLayout() does not replace an existing layout, so the old one has to go first.
    // Deleting a layout leaves its widgets alive, and m_who and m_controls move on to the new one.
    delete m_header->layout();
    QBoxLayout *layout = narrow ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    layout->setContentsMargins(20, 14, 12, 14);
    layout->setSpacing(narrow ? 8 : 12);
    layout->addWidget(m_who, 1);
    layout->addWidget(m_controls, 0, narrow ? Qt::AlignLeft : Qt::AlignRight);
    m_header->setLayout(layout);
}

void StaffPerformancePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHeader();
    placeKpis();
    if (m_table) {
        // The 40 is the sum of the body's left and right margins, 20 each. rebuildBody() and
        // placeKpis() subtract the same amount, so a change to the margins must reach all three.
        // The costly rebuild runs just when the width crosses the threshold.
        const bool wide = m_body->width() - 40 >= kWideTableFrom;
        if (wide != m_bookings->wide())
            rebuildBody();
    }
}

// Brings the header in line with the state and then rebuilds the body. It runs on every change of
// the state, so anything set here must be derived from the state and not from earlier widget
// values.
void StaffPerformancePanel::rebuild()
{
    const StaffPerformanceState &s = *m_state;
    const StaffMember &m = s.member();
    const QString line = s.rangeLabel();
    m_change->setVisible(s.period() == StaffPeriod::Custom);
    QString resource;
    if (m.resourceId)
        resource = tr("・人員：") + m.resourceName;
    m_range->setText(line + resource);
    m_range->setToolTip(plainToolTip(line + resource));
    m_periods->setCurrentIndex(int(s.period()));
    m_refresh->setEnabled(!s.loading());
    // The thin bar marks a reload over a report that is still on screen. While there is no report,
    // the body's skeleton shows the loading instead.
    m_progress->setVisible(s.loading() && s.report().has_value());
    rebuildBody();
}

// Replaces the whole body with one of four views, named in m_bodyKind: not linked, error, skeleton
// or report. The link is tested first, so an unlinked member never shows figures. An error is
// shown just when the state holds no report; otherwise the report stays.
void StaffPerformancePanel::rebuildBody()
{
    const StaffPerformanceState &s = *m_state;
    clearLayout(m_bodyLayout);
    // These members refer to the body that was just cleared. Resetting them matters because
    // resizeEvent(), placeKpis() and truncationNote() test them before use. A column count of 0
    // matches no real arrangement, so placeKpis() is sure to lay out the new cards.
    m_kpis.clear();
    m_kpiBox = nullptr;
    m_kpiColumns = 0;
    m_serviceRows.clear();
    m_table = nullptr;
    m_note = nullptr;

    if (!s.linked()) {
        m_bodyKind = u"notLinked"_s;
        auto *callout = new Callout(tr("業績只計算連結人員的預約。到「預約 › 人員與資源」新增或編輯人員，在「員工」選擇「") +
                                        s.member().label() + tr("」。"),
                                    StatusTone::info, m_body);
        callout->setTitle(tr("還沒有連結預約人員"));
        callout->setIcon(lineIcon(Icon::linkOff));
        // The shortcut to the resource settings appears just for a user with the "settings"
        // permission; others get the explanation without a button.
        if (m_ws && m_ws->can(u"settings"_s)) {
            QPushButton *go = outlinedButton(tr("前往設定"), callout);
            connect(go, &QPushButton::clicked, this, [] { AppNav::go(u"bookings.resources"_s); });
            callout->setTrailing(go);
        }
        m_bodyLayout->addWidget(callout);
        return;
    }
    if (!s.report()) {
        if (s.error()) {
            m_bodyKind = u"error"_s;
            auto *callout = new Callout(*s.error(), StatusTone::danger, m_body);
            callout->setTitle(tr("無法載入業績"));
            callout->setIcon(lineIcon(Icon::error));
            QPushButton *retry = outlinedButton(tr("重試"), callout);
            connect(retry, &QPushButton::clicked, this, [this] { m_state->load(); });
            callout->setTrailing(retry);
            m_bodyLayout->addWidget(callout);
        } else {
            m_bodyKind = u"skeleton"_s;
            m_bodyLayout->addWidget(new SkeletonCard(4, std::nullopt, m_body));
        }
        return;
    }
    m_bodyKind = u"report"_s;
    const StaffPerformance &r = *s.report();
    // Cards use the report's own totals and are not summed from r.items, because that list may be
    // truncated while the totals still cover the whole period.
    const StaffTotals &t = r.totals;
    auto fi = [](qint64 v) { return fmtInt(double(v)); };
    auto fm = [](qint64 v) { return fmtMoney(double(v)); };

    // The box starts with an empty grid; placeKpis() fills it once the cards exist and later moves
    // them without creating them again.
    m_kpiBox = new QWidget(m_body);
    new QGridLayout(m_kpiBox);
    m_kpis = {
        kpiCard(Icon::taskDone, [](const AppTheme &th) { return th.tokens.success; }, tr("已服務"), fi(t.served), tr("筆"),
                tr("共 ") + fi(t.bookings) + tr(" 筆預約")),
        kpiCard(Icon::barChart, [](const AppTheme &th) { return th.scheme.primary; }, tr("業績"), fm(t.revenue), {},
                tr("已報到／已完成的金額")),
        kpiCard(Icon::calendar, [](const AppTheme &th) { return th.tokens.info; }, tr("預計"), fm(t.expected), {},
                fi(t.upcoming) + tr(" 筆尚未開始")),
        kpiCard(Icon::schedule, [](const AppTheme &th) { return th.tokens.warning; }, tr("總時數"),
                fmtStaffMinutes(t.minutes), {}, tr("已服務的預約時長")),
        kpiCard(Icon::eventBusy, [](const AppTheme &th) { return th.scheme.error; }, tr("取消／未到"),
                fi(t.cancelled) + tr("／") + fi(t.noShow), tr("筆"),
                tr("取消 ") + fi(t.cancelled) + tr("・未到 ") + fi(t.noShow)),
    };
    for (QWidget *k : m_kpis)
        k->setParent(m_kpiBox);
    m_bodyLayout->addWidget(m_kpiBox);
    placeKpis();

    // The served bookings per service.
    m_bodyLayout->addWidget(sectionTitle(Icon::category, tr("依服務統計（已服務）")));
    auto *services = new QWidget;
    auto *grid = new QGridLayout(services);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 80);
    grid->setColumnMinimumWidth(2, 130);
    // The heading and the cells share one alignment rule: column 0 goes left and the figures
    // right. Headings occupy grid row 0, which is why `row` starts at 1.
    auto head = [&](const QString &label, int col) {
        auto *h = new KitText(label, textStyle(TextRole::labelMedium).withWeight(600), services);
        h->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
        grid->addWidget(h, 0, col, col ? Qt::AlignRight : Qt::AlignLeft);
    };
    head(tr("服務"), 0);
    head(tr("筆數"), 1);
    head(tr("業績"), 2);
    int row = 1;
    // Besides placing three cells in the next grid row, this records the texts in m_serviceRows,
    // so serviceRows() returns what is shown, including the total row.
    auto addRow = [&](const QStringList &cells, bool bold) {
        for (int c = 0; c < 3; ++c) {
            auto *cell = new KitText(cells[c], textStyle(TextRole::bodyMedium).withWeight(bold ? 700 : 400), services);
            cell->setTextFormat(Qt::PlainText);
            cell->setMaxLines(1);
            cell->setToolTip(plainToolTip(cells[c]));
            grid->addWidget(cell, row, c, c ? Qt::AlignRight : Qt::AlignLeft);
        }
        m_serviceRows.append(cells);
        ++row;
    };
    qint64 count = 0;
    qint64 revenue = 0;
    for (const StaffServiceStat &st : r.byService) {
        addRow({st.name.isEmpty() ? tr("（未命名服務）") : st.name, fi(st.count), fm(st.revenue)}, false);
        count += st.count;
        revenue += st.revenue;
    }
    // A total is worth a row from two services up; with one it would repeat the line above.
    // Services with 3 bookings for 900 and 2 for 500 give a total of 5 and 1400.
    if (r.byService.size() >= 2)
        addRow({tr("合計"), fi(count), fm(revenue)}, true);
    // Grid row 1 is free here because no service row was added. The message spans the three
    // columns and is not recorded in m_serviceRows.
    if (r.byService.isEmpty())
        grid->addWidget(text(tr("這段期間沒有已服務的預約"), TextRole::bodySmall, services, true), 1, 0, 1, 3);
    m_bodyLayout->addWidget(tableFrame(services));

    // The bookings of the period.
    m_bodyLayout->addWidget(sectionTitle(Icon::eventNote, tr("預約明細（") + QString::number(r.items.size()) + tr("）")));
    if (r.items.isEmpty()) {
        auto *empty = new QWidget;
        auto *v = new QVBoxLayout(empty);
        v->setContentsMargins(14, 14, 14, 14);
        v->addWidget(text(tr("這段期間沒有預約"), TextRole::bodySmall, empty, true));
        m_bodyLayout->addWidget(tableFrame(empty));
        // The model lives on between bodies, so it is emptied here to drop the rows of the
        // previous period.
        m_bookings->setRows({});
    } else {
        const bool wide = m_body->width() - 40 >= kWideTableFrom;
        // The column set and rows are settled before the table and its index widgets are made. A
        // later model reset would make the view discard the status chips set below.
        m_bookings->setWide(wide);
        m_bookings->setRows(r.items);
        m_table = new QTableView;
        m_table->setModel(m_bookings);
        m_table->setSelectionMode(QAbstractItemView::NoSelection);
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setFocusPolicy(Qt::NoFocus);
        m_table->setShowGrid(false);
        m_table->setWordWrap(true);
        m_table->verticalHeader()->hide();
        // Neither scroll bar is needed: the stretched columns fill the width, and the table is
        // made tall enough for all its rows, leaving vertical scrolling to whatever contains the
        // panel.
        m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_table->setFrameShape(QFrame::NoFrame);
        m_table->setMouseTracking(true);
        m_table->setCursor(Qt::PointingHandCursor);
        QHeaderView *header = m_table->horizontalHeader();
        header->setFont(appFont(textStyle(TextRole::labelMedium).withWeight(600)));
        header->setHighlightSections(false);
        // Indexed by logical column, not by shown position, so it depends on the numbering of
        // Column; -1 means the column shares the remaining width. In the narrow set position 3 is
        // Amount and gets 96. In the wide set the fixed columns take 118 + 84 + 64 + 96 = 362
        // pixels.
        const int fixedWidths[] = {118, -1, -1, 84, 64, 96};
        for (int c = 0; c < m_bookings->columnCount(); ++c) {
            const int w = fixedWidths[m_bookings->columnAt(c)];
            if (w > 0) {
                header->setSectionResizeMode(c, QHeaderView::Fixed);
                m_table->setColumnWidth(c, w);
            } else {
                header->setSectionResizeMode(c, QHeaderView::Stretch);
            }
        }
        // This is the position of Status in the arrays of columnAt(), and it must change together
        // with them.
        const int statusColumn = wide ? 3 : 2;
        const int rowHeight = 52;
        m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
        // One chip is made per row, and the table takes ownership of each cell widget.
        // setIndexWidget() needs an index of the model the view already shows, hence its place
        // after setModel().
        for (int i = 0; i < r.items.size(); ++i) {
            auto *cell = new QWidget;
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(4, 0, 4, 0);
            h->addWidget(new BookingStatusChip(r.items[i].status, true, cell), 0, Qt::AlignLeft | Qt::AlignVCenter);
            m_table->setIndexWidget(m_bookings->index(i, statusColumn), cell);
        }
        // The height is fixed to the header plus all rows: three bookings need 3 × 52 = 156 pixels
        // besides the header and the extra 2. It can be computed once because any new set of rows
        // comes with a new table.
        m_table->setFixedHeight(header->sizeHint().height() + rowHeight * int(r.items.size()) + 2);
        connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
            if (!index.isValid() || !m_ws)
                return;
            // The click is resolved through the model, whose row order is the table's own as no
            // sorting proxy sits between them.
            openBookingFromCustomer(m_ws, m_bookings->row(index.row()).id);
        });
        m_bodyLayout->addWidget(tableFrame(m_table));
    }
    if (r.truncated) {
        m_note = text(tr("明細只顯示前 ") + fi(r.items.size()) + tr(" 筆；數字卡與服務統計仍是整段期間的合計。"),
                      TextRole::bodySmall, m_body, true);
        m_note->setWordWrap(true);
        m_bodyLayout->addWidget(m_note);
    }
}

// Arranges the cards in 5, 3 or 2 columns by the width inside the body margins. A body of 900
// leaves 860 and gives five; 700 leaves 660 and gives three; 400 leaves 360 and gives two. It does
// nothing without a report or when the number of columns stays the same.
void StaffPerformancePanel::placeKpis()
{
    if (!m_kpiBox)
        return;
    const int available = std::max(0, m_body->width() - 40);
    const int columns = available >= 860 ? 5 : available >= 520 ? 3 : 2;
    if (columns == m_kpiColumns)
        return;
    m_kpiColumns = columns;
    auto *grid = static_cast<QGridLayout *>(m_kpiBox->layout());
    for (QWidget *k : std::as_const(m_kpis))
        grid->removeWidget(k);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kGap);
    // All five possible columns are set, not just those in use. After going from five to two,
    // columns 2 to 4 would otherwise keep their stretch and leave an empty area on the right.
    for (int c = 0; c < 5; ++c)
        grid->setColumnStretch(c, c < columns ? 1 : 0);
    // Cards fill row by row: with three columns the fifth card, i = 4, lands in row 1, column 1.
    for (int i = 0; i < m_kpis.size(); ++i)
        grid->addWidget(m_kpis[i], i / columns, i % columns);
}

QStringList StaffPerformancePanel::kpiValues() const
{
    QStringList out;
    for (QWidget *k : m_kpis)
        out << k->property("kpiValue").toString();
    return out;
}

QList<QStringList> StaffPerformancePanel::serviceRows() const { return m_serviceRows; }

// Empty when the current body has no truncation note, which includes the views without a report.
QString StaffPerformancePanel::truncationNote() const { return m_note ? m_note->text() : QString(); }

// A preset period goes straight to the state. Custom leaves the state alone and opens the dialog
// first, since there is no range to load until the user confirms one.
void StaffPerformancePanel::pick(StaffPeriod period)
{
    if (period == StaffPeriod::Custom) {
        pickCustom();
        return;
    }
    m_state->choosePeriod(period);
}

// Opens the dialog on the current range, limited to the bounds given by the state, and returns at
// once; the outcome arrives through the two signals. Today is taken in Taipei time from the
// workspace clock, so the marked day does not depend on the computer's time zone.
void StaffPerformancePanel::pickCustom()
{
    const StaffDateRange bounds = m_state->pickerBounds();
    const StaffDateRange current = m_state->range();
    const Clock *clock = m_ws ? m_ws->clock() : SystemClock::instance();
    DateRangeDialog *dialog =
        openDateRangeDialog(this, tr("自訂區間"), tr("套用"), current.start.date(), current.end.date(),
                            taipeiToday(*clock).date(), bounds.start.date(), bounds.end.date());
    dialog->setHelpText(tr("選擇業績區間（最多 366 天）"));
    // Dismissed: the selector goes back to the period that stands.
    connect(dialog, &QDialog::rejected, this, [this] { m_periods->setCurrentIndex(int(m_state->period())); });
    connect(dialog, &DateRangeDialog::chosen, this, [this](QDate start, QDate end) { applyCustomRange(start, end); });
}

// The picked dates become midnights in UTC, so converting them back with date() gives the same
// days whatever the local time zone. A true result from the state means that the end was moved to
// fit the limit, and the user is told so.
void StaffPerformancePanel::applyCustomRange(QDate start, QDate end)
{
    const QDateTime s(start, QTime(0, 0), Qt::UTC);
    const QDateTime e(end, QTime(0, 0), Qt::UTC);
    if (m_state->applyCustomPick(s, e)) {
        ToastHost::showFor(this, tr("最多查詢 366 天，已自動縮短結束日"));
    }
}

} // namespace tovalia

#include "moc_staff_performance.cpp"
