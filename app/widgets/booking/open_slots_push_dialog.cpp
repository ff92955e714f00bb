/*
 * Builds and runs a dialog that offers the free appointment times of one day to LINE customers as
 * broadcast cards. Choices live in members (day, service filter, picked times, audience, title,
 * send time); the refresh methods redraw the widgets from them, and messages() derives the cards
 * that the preview, footer, validation and sending share. Loading slots and counting recipients
 * are coroutines with sequence numbers, so a late reply cannot overwrite a newer one. submit()
 * validates, then hands over to a sender whose signals drive the busy state, the error line and
 * the closing. Closing or destroying the dialog emits `answered` once, and
 * showOpenSlotsPushDialog() waits for that.
 */
#include "widgets/booking/open_slots_push_dialog.h"

#include "models/workspace_scope.h"
#include "widgets/common/spinner.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_models.h"
#include "models/customer/customer_api.h"
#include "models/customer/customer_tag_store.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "models/booking/open_slots_push_sender.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/broadcast/broadcast_line_preview.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/text_limit.h"
#include "widgets/customer/customer_detail_parts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <coroutine>
#include <memory>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

// The maximum width switches between these two in refreshLayout(), which goes by the parent
// window's width and not by the dialog's own.
constexpr int kWideMaxWidth = 1040;
constexpr int kNarrowMaxWidth = 720;
constexpr int kPreviewWidth = 320;

// Runs inside the constructor's initialiser list, before the dialog's own members exist, so it
// returns an empty widget. The object name is how the constructor finds the widget again to fill
// it; change both together.
QWidget *dialogBody()
{
    auto *body = new QWidget;
    body->setObjectName(u"osp-body"_s);
    return body;
}

// The text is set to plain format, so service names or other data shown through it are never read
// as markup. The colour is given as a function of the theme and not as a fixed value.
KitText *muted(const QString &text, TextRole role = TextRole::bodySmall)
{
    auto *label = new KitText(text, textStyle(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// Being checkable, a chip flips its own state on a click before the `clicked` handler runs.
// Handlers that refuse or reinterpret the click must therefore put the checked state back, as
// toggle() and refreshAudience() do.
QPushButton *chipButton(const QString &label, bool checked, QWidget *parent = nullptr)
{
    auto *chip = new QPushButton(label, parent);
    chip->setCheckable(true);
    chip->setChecked(checked);
    chip->setProperty("chip", true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

// A labelled row of the audience detail: a 96 px label, then its control.
QWidget *labelledRow(const QString &label, QWidget *control)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *text = new KitText(label, textStyle(TextRole::bodyMedium));
    text->setFixedWidth(96);
    text->setContentsMargins(0, 6, 0, 0);
    h->addWidget(text, 0, Qt::AlignTop);
    h->addWidget(control, 1);
    return row;
}

// The audience choice: joined segments from 440 px of width, chips below that.
class AudienceSwitch final : public QWidget {
public:
    AudienceSwitch(QWidget *chips, SegmentedControl *segments) : m_chips(chips), m_segments(segments)
    {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(chips);
        v->addWidget(segments);
        // Chips are the state until the first resize event decides; audienceButton() relies on one
        // of the two being explicitly hidden even before the dialog is on screen.
        segments->hide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Both visibilities come from the one flag, so exactly one form shows. The hidden one is
        // still kept in step by refreshAudience(), which lets the switch happen at any moment
        // without copying a selection across.
        const bool wide = openSlotsAudienceSegmented(width());
        m_segments->setVisible(wide);
        m_chips->setVisible(!wide);
    }

private:
    QWidget *m_chips;
    SegmentedControl *m_segments;
};

// The circle with a section's number, in the bookings colour.
class SectionNumber final : public QWidget {
public:
    explicit SectionNumber(int number, QWidget *parent = nullptr) : QWidget(parent), m_number(number)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Looked up on each paint and not stored, so a repaint after a theme change picks up the
        // new colours.
        const GroupTint group = currentTokens().groupColor(u"bookings"_s);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(group.tint);
        p.drawEllipse(rect());
        p.setPen(group.solid);
        p.setFont(appFont(textStyle(TextRole::labelMedium).withWeight(700)));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// A box with a 1 px rounded outline whose colour can change.
class OutlineBox final : public QWidget {
public:
    explicit OutlineBox(QWidget *parent = nullptr) : QWidget(parent) {}
    void setHighlighted(bool on)
    {
        m_on = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTokens &t = currentTokens();
        QColor line = t.border;
        if (m_on) {
            line = t.groupColor(u"bookings"_s).solid;
            // The highlight is the solid group colour at 45 % opacity, softer than the full colour
            // used for the section numbers.
            line.setAlphaF(0.45f);
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(line, 1));
        p.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the path is moved in by half a pixel. For a box
        // 100 px wide it runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to 100, inside
        // the widget; without the inset half the line would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    bool m_on = false;
};

// The count box: rounded, on the subtle fill.
class FillBox final : public QWidget {
public:
    explicit FillBox(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTokens().subtleFill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// Waits for the push dialog's one `answered` signal.
class PushAnswerAwaiter {
public:
    explicit PushAnswerAwaiter(OpenSlotsPushDialog *dialog) : m_dialog(dialog) {}

    // With no dialog, or one already answered, the coroutine does not suspend. That matters
    // because `answered` is not emitted a second time, so waiting for it then would never end.
    bool await_ready() const { return !m_dialog || m_dialog->isAnswered(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The guard is the context object of both the connection and the timer below. It is
        // destroyed with the awaiter, which disconnects them, so neither can touch a coroutine
        // frame that has gone.
        QObject *guard = m_guard.get();
        QObject::connect(m_dialog, &OpenSlotsPushDialog::answered, guard, [this, guard, handle](bool answer) {
            m_answer = answer;
            // Resumed from the event loop and not inside the emit: the signal can come from done()
            // or from the destructor, and the waiting code should run only after those have
            // returned.
            QTimer::singleShot(0, guard, [handle] { handle.resume(); });
        });
    }
    // The dialog may have been deleted between the signal and the resumption. The QPointer is then
    // null and the copy taken from the signal is returned; if no signal was received and no dialog
    // exists, the result is false.
    bool await_resume() const { return m_dialog && m_dialog->isAnswered() ? m_dialog->answer() : m_answer; }

private:
    QPointer<OpenSlotsPushDialog> m_dialog;
    bool m_answer = false;
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};

// Key for m_timeChips. The separator keeps pairs apart that would otherwise join to the same text:
// service 1 with "12:00" and service 11 with "2:00" would both give "112:00", but become "1|12:00"
// and "11|2:00".
QString chipKey(qint64 serviceId, const QString &time) { return QString::number(serviceId) + u'|' + time; }

} // namespace

// One line of details for a service. A variant name takes the place of the duration, and a price
// of zero or less is left out. With no variant, 60 minutes and a price of 800 the result is
// fmtMinutes(60), the separator, then fmtPrice(800); with none of them it is empty. Both the slot
// boxes and the cards built in messages() use it.
QString openSlotsMeta(const OpenSlotService &service)
{
    QStringList parts;
    if (!service.variantName.isEmpty())
        parts << service.variantName;
    else if (service.durationMin > 0)
        parts << fmtMinutes(service.durationMin);
    if (service.price > 0)
        parts << fmtPrice(service.price);
    return parts.join(u"・"_s);
}

// ---- The dialog -------------------------------------------------------------------------------

QString OpenSlotsPushDialog::sampleName() { return BroadcastLinePreview::fixedSampleName(); }

OpenSlotsPushDialog::OpenSlotsPushDialog(BookingStore *data, const QDateTime &day, const Clock *clock, QWidget *parent)
    : BookingDialogFrame(tr("推播空檔"), tr("把還有空位的時段推給顧客，顧客按時間就能直接預約"), {dialogBody()}, {},
                         kNarrowMaxWidth, lineIcon(Icon::megaphone), parent),
      m_data(data)
{
    // The clock is chosen in order: the one passed in, the workspace's, the system's. m_clock has
    // to be set before anything below asks for today's date.
    if (!clock && data && data->ws())
        clock = data->ws()->clock();
    m_clock = clock ? clock : SystemClock::instance();
    m_date = openSlotsStartDay(day, taipeiTodayNow());

    m_countTimer.setSingleShot(true);
    // refreshCount() starts this timer, so a run of quick audience changes ends in a single count
    // request.
    connect(&m_countTimer, &QTimer::timeout, this, [this] { startDetached(countNow(), "open-slots count"); });

    // Found by name because the widget was created in the base class's argument list, where no
    // pointer to it could be kept.
    auto *root = findChild<QWidget *>(u"osp-body"_s);
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    // The form and the preview share one box layout whose direction refreshLayout() flips, so
    // changing between stacked and side by side needs no rebuilding.
    m_columns = new QWidget;
    auto *columns = new QBoxLayout(QBoxLayout::TopToBottom, m_columns);
    columns->setContentsMargins(0, 0, 0, 0);
    rootLayout->addWidget(m_columns);

    m_sections = new QWidget;
    auto *outerSections = new QVBoxLayout(m_sections);
    outerSections->setContentsMargins(0, 0, 0, 0);
    outerSections->setSpacing(14);
    auto *sections = new QVBoxLayout;
    sections->setSpacing(22);
    outerSections->addLayout(sections);
    sections->addWidget(numberedSection(1, tr("日期與服務"), buildSlotsArea()));
    sections->addWidget(numberedSection(2, tr("推給誰"), buildAudienceArea()));
    sections->addWidget(numberedSection(3, tr("訊息"), buildMessageArea()));
    sections->addWidget(numberedSection(4, tr("什麼時候送"), buildSendArea()));
    // Hidden until setError() has something to show, so it takes up no room below the sections.
    m_errorBox = new QWidget;
    auto *errors = new QVBoxLayout(m_errorBox);
    errors->setContentsMargins(0, 0, 0, 0);
    m_errorBox->hide();
    outerSections->addWidget(m_errorBox);
    m_previewArea = buildPreviewArea();
    columns->addWidget(m_sections, 1, Qt::AlignTop);
    columns->addWidget(m_previewArea, 0, Qt::AlignTop);

    m_summary = muted(QString());
    m_summary->setObjectName(u"osp-summary"_s);
    m_summary->setMinimumWidth(260);
    m_cancel = textButton(tr("取消"), this);
    m_main = filledButton(QString(), this);
    m_main->setObjectName(u"osp-main"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_main, &QPushButton::clicked, this, [this] { startDetached(submit(), "open-slots submit"); });
    setActions({m_summary, m_cancel, m_main});

    // A store change can alter the service list and the shop name. The audience detail is rebuilt
    // only while it shows service chips, since the other choices do not read the catalogue.
    if (m_data)
        connect(m_data, &BookingStore::changed, this, [this] {
            refreshToolbar();
            if (m_audience.audience == OpenSlotsAudience::services)
                refreshAudience();
            refreshPreview();
        });

    // The title must be filled before refreshAll(), because the preview reads it. setText() does
    // not emit `textEdited`, so the title still counts as not edited and goes on following the
    // day.
    m_title->setText(defaultTitle());
    refreshAll();
    refreshLayout();

    if (CustomerTagStore *store = tagStore(); store && m_data && m_data->api()) {
        auto tags = store->load(CustomerApi(m_data->api()));
        startDetached(std::move(tags), "customer tags");
    }
    // Slots and recipient count are fetched independently; each has its own sequence number and
    // its own place for errors, so one can fail while the other is shown.
    startDetached(load(), "open slots");
    refreshCount(true);
}

// Covers a dialog that is destroyed without going through done(), for example together with its
// parent. The false answer lets a coroutine waiting in showOpenSlotsPushDialog() finish.
OpenSlotsPushDialog::~OpenSlotsPushDialog()
{
    m_countTimer.stop();
    if (!m_answered) {
        m_answered = true;
        Q_EMIT answered(false);
    }
}

// Both accept() and reject() arrive here. m_answered is set before the base class closes the
// dialog, so coroutines that resume later see it and stop. `answered` is emitted after the base
// call, when the dialog is already closed, and only on the first pass.
void OpenSlotsPushDialog::done(int result)
{
    const bool first = !m_answered;
    if (first) {
        m_answered = true;
        // True only when senderSent() ran first; cancelling or dismissing leaves m_succeeded
        // false.
        m_answer = m_succeeded;
        if (m_sender)
            m_sender->end();
    }
    m_countTimer.stop();
    BookingDialogFrame::done(result);
    if (first)
        Q_EMIT answered(m_answer);
}

// Slot days are reckoned by the Taipei calendar, whatever time zone the computer is in. Compare
// m_date with this and not with localNow().
QDateTime OpenSlotsPushDialog::taipeiTodayNow() const { return taipeiToday(*m_clock); }

// The send time is picked and checked in the computer's own time zone, unlike the slot days.
QDateTime OpenSlotsPushDialog::localNow() const { return m_clock->now().toLocalTime(); }

QString OpenSlotsPushDialog::defaultTitle() const { return openSlotsDefaultTitle(m_date, taipeiTodayNow()); }

// The store's name wins; the workspace's is used while the store has none. The result may be
// empty.
QString OpenSlotsPushDialog::shopName() const
{
    if (!m_data)
        return {};
    if (!m_data->shopName().isEmpty())
        return m_data->shopName();
    if (WorkspaceController *ws = m_data->ws(); ws && ws->workspace())
        return ws->workspace()->shopName;
    return {};
}

// Created on first use and then kept, so counting and sending work with copies of the same object.
// Without a store it is built on a null client.
BroadcastApi OpenSlotsPushDialog::broadcastApi()
{
    if (!m_bapi)
        m_bapi = BroadcastApi(m_data ? m_data->api() : nullptr);
    return *m_bapi;
}

// ---- Building ---------------------------------------------------------------------------------

QWidget *OpenSlotsPushDialog::numberedSection(int number, const QString &title, QWidget *content)
{
    auto *section = new QWidget;
    auto *v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new SectionNumber(number));
    head->addWidget(new KitText(title, textStyle(TextRole::titleSmall)), 1);
    v->addLayout(head);
    v->addWidget(content);
    return section;
}

QWidget *OpenSlotsPushDialog::buildSlotsArea()
{
    auto *area = new QWidget;
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    auto *toolbar = new QWidget;
    auto *flow = new FlowLayout(toolbar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_prev = iconButton(lineIcon(Icon::chevronLeft), tr("前一天"));
    m_prev->setObjectName(u"osp-prev"_s);
    m_dayButton = outlinedButton(QString());
    m_dayButton->setIcon(lineIcon(Icon::calendar));
    m_dayButton->setObjectName(u"osp-day"_s);
    m_next = iconButton(lineIcon(Icon::chevronRight), tr("後一天"));
    m_next->setObjectName(u"osp-next"_s);
    m_serviceBox = new QComboBox;
    m_serviceBox->setFixedWidth(220);
    m_serviceBox->setAccessibleName(tr("服務"));
    m_serviceBox->setToolTip(tr("服務"));
    m_loadRing = new SpinnerWidget(16, 2);
    connect(m_prev, &QToolButton::clicked, this, [this] { setDate(addDays(m_date, -1)); });
    connect(m_next, &QToolButton::clicked, this, [this] { setDate(addDays(m_date, 1)); });
    connect(m_dayButton, &QPushButton::clicked, this, [this] { startDetached(pickDate(), "open-slots day"); });
    // `activated` reports only the user's own choice, not changes made in code. The first entry
    // carries no data, so its QVariant is invalid and stands for no filter.
    connect(m_serviceBox, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_serviceBox->itemData(index);
        setServiceFilter(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    flow->addWidget(m_prev);
    flow->addWidget(m_dayButton);
    flow->addWidget(m_next);
    flow->addWidget(m_serviceBox);
    flow->addWidget(m_loadRing);
    v->addWidget(toolbar);

    m_slotsBody = new QWidget;
    m_slotsBody->setObjectName(u"osp-slots"_s);
    m_slotsLayout = new QVBoxLayout(m_slotsBody);
    m_slotsLayout->setContentsMargins(0, 0, 0, 0);
    m_slotsLayout->setSpacing(10);
    v->addWidget(m_slotsBody);
    return area;
}

QWidget *OpenSlotsPushDialog::buildAudienceArea()
{
    auto *area = new QWidget;
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto *chipRow = new QWidget;
    auto *flow = new FlowLayout(chipRow, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<SegmentedControl::Segment> segments;
    // The order of this list is also the segment order. The handler below and refreshAudience()
    // turn an index into an audience and back through it, so segments must be added in the same
    // order.
    const QList<OpenSlotsAudience> audiences = openSlotsAudiences();
    for (OpenSlotsAudience a : audiences) {
        QPushButton *b = chipButton(openSlotsAudienceLabel(a), a == m_audience.audience);
        connect(b, &QPushButton::clicked, this, [this, a] {
            // Clicking the chip that is already chosen would leave it unchecked; the
            // refreshAudience() that segChanged() queues checks it again.
            segChanged([a](OpenSlotsAudienceChoice &c) { c.audience = a; });
        });
        m_audienceButtons.insert(int(a), b);
        flow->addWidget(b);
        segments.append({openSlotsAudienceLabel(a), QIcon()});
    }
    m_audienceSegments = new SegmentedControl(segments);
    m_audienceSegments->setObjectName(u"osp-audience-segments"_s);
    m_audienceSegments->setFullWidth(true);
    m_audienceSegments->setCurrentIndex(int(audiences.indexOf(m_audience.audience)));
    connect(m_audienceSegments, &SegmentedControl::chosen, this, [this, audiences](int i) {
        const OpenSlotsAudience a = audiences.value(i);
        segChanged([a](OpenSlotsAudienceChoice &c) { c.audience = a; });
    });
    m_audienceSwitch = new AudienceSwitch(chipRow, m_audienceSegments);
    v->addWidget(m_audienceSwitch);

    m_audienceDetail = new QWidget;
    m_audienceLayout = new QVBoxLayout(m_audienceDetail);
    m_audienceLayout->setContentsMargins(0, 0, 0, 0);
    m_audienceLayout->setSpacing(8);
    v->addWidget(m_audienceDetail);

    auto *box = new FillBox;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(lineIcon(Icon::people, currentScheme().onSurfaceVariant).pixmap(18, 18));
    h->addWidget(icon);
    m_countLine = new KitText(QString(), textStyle(TextRole::bodyMedium).withWeight(600));
    m_countLine->setObjectName(u"osp-count"_s);
    m_countLine->setTextFormat(Qt::PlainText);
    m_countLine->setWordWrap(true);
    h->addWidget(m_countLine, 1);
    m_countRing = new SpinnerWidget(14, 2);
    h->addWidget(m_countRing);
    v->addWidget(box);
    return area;
}

QWidget *OpenSlotsPushDialog::buildMessageArea()
{
    auto *area = new QWidget;
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    auto *titleLabel = new KitText(tr("卡片標題"), textStyle(TextRole::labelMedium));
    v->addWidget(titleLabel);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    m_title = new QLineEdit;
    m_title->setObjectName(u"osp-title"_s);
    m_title->setAccessibleName(tr("卡片標題"));
    // The limit is in code points, as in the counter below: an emoji outside the basic plane
    // counts as 1, although it takes up 2 units in a QString.
    m_title->setValidator(new TextLimitValidator(TextLimit(BroadcastMessage::kMaxOpenSlotTitle, TextLimit::Unit::codePoints), m_title));
    titleLabel->setBuddy(m_title);
    m_defaultTitle = iconButton(lineIcon(Icon::reopen), tr("用預設標題"), 18);
    m_defaultTitle->setObjectName(u"osp-default-title"_s);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_defaultTitle);
    v->addLayout(titleRow);
    auto *titleCounter = muted(QString(), TextRole::labelSmall);
    titleCounter->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    v->addWidget(titleCounter);
    auto countTitle = [this, titleCounter] {
        titleCounter->setText(QString::number(m_title->text().toUcs4().size()) + u'/' +
                              QString::number(BroadcastMessage::kMaxOpenSlotTitle));
    };
    // Two signals with different jobs: `textChanged` also fires for setText(), so the counter
    // stays right for default titles, while `textEdited` fires only for the user's typing and
    // marks the title as their own.
    connect(m_title, &QLineEdit::textChanged, titleCounter, countTitle);
    connect(m_title, &QLineEdit::textEdited, this, [this] {
        // From now on setDate() leaves the title alone, until useDefaultTitle() clears the flag.
        m_titleEdited = true;
        refreshMessage();
        refreshPreview();
    });
    connect(m_defaultTitle, &QToolButton::clicked, this, &OpenSlotsPushDialog::useDefaultTitle);

    auto *noteLabel = new KitText(tr("補充說明（選填）"), textStyle(TextRole::labelMedium));
    v->addWidget(noteLabel);
    m_note = new LimitedTextEdit(TextLimit(BroadcastMessage::kMaxOpenSlotText, TextLimit::Unit::codePoints));
    m_note->setObjectName(u"osp-note"_s);
    m_note->setAccessibleName(tr("補充說明（選填）"));
    m_note->setPlaceholderText(tr("例如：臨時有人取消，名額有限，先約先贏！"));
    m_note->setLineRange(2, 4);
    noteLabel->setBuddy(m_note);
    v->addWidget(m_note);
    auto *noteCounter = new TextLimitCounter(m_note);
    noteCounter->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    v->addWidget(noteCounter);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        refreshPreview();
        refreshFooter();
    });
    return area;
}

QWidget *OpenSlotsPushDialog::buildSendArea()
{
    auto *area = new QWidget;
    auto *flow = new FlowLayout(area, 10, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_sendMode = new SegmentedControl({{tr("立即傳送"), lineIcon(Icon::bolt)}, {tr("排程傳送"), lineIcon(Icon::schedule)}});
    m_sendMode->setObjectName(u"osp-send-mode"_s);
    m_sendMode->segment(1)->setObjectName(u"osp-schedule"_s);
    // Index 1 is the scheduled mode; refreshSend() uses the same numbering, so the order of the
    // two segments matters.
    connect(m_sendMode, &SegmentedControl::chosen, this, [this](int i) { setScheduleMode(i == 1); });
    m_scheduleTime = outlinedButton(QString());
    m_scheduleTime->setIcon(lineIcon(Icon::eventNote));
    m_scheduleTime->setObjectName(u"osp-schedule-time"_s);
    connect(m_scheduleTime, &QPushButton::clicked, this, [this] { startDetached(pickSchedule(), "open-slots schedule"); });
    flow->addWidget(m_sendMode);
    flow->addWidget(m_scheduleTime);
    flow->addWidget(muted(tr("送出後可在「顧客 › 群發訊息」查看進度。")));
    return area;
}

QWidget *OpenSlotsPushDialog::buildPreviewArea()
{
    auto *area = new QWidget;
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new KitText(tr("預覽"), textStyle(TextRole::titleSmall)));
    v->addSpacing(4);
    v->addWidget(muted(tr("顧客在 LINE 看到的卡片")));
    v->addSpacing(10);
    m_preview = new BroadcastLinePreview({}, shopName(), sampleName());
    v->addWidget(m_preview);
    return area;
}

// ---- Refreshing -------------------------------------------------------------------------------

void OpenSlotsPushDialog::refreshAll()
{
    // Needs all the widgets to exist, so the constructor calls it after building. Later changes
    // call only the refreshes whose input changed.
    refreshToolbar();
    refreshSlots();
    refreshAudience();
    refreshCountBox();
    refreshMessage();
    refreshSend();
    refreshPreview();
    refreshFooter();
}

void OpenSlotsPushDialog::refreshToolbar()
{
    // Going back stops at today. setDate() makes the same check itself, so a day that passes while
    // the dialog is open is covered too.
    m_prev->setEnabled(m_date > taipeiTodayNow() && !m_sending);
    m_next->setEnabled(!m_sending);
    m_dayButton->setEnabled(!m_sending);
    m_dayButton->setText(fmtMdW(m_date) + u"・"_s + fmtRelativeDay(m_date, *m_clock));
    m_serviceBox->setEnabled(!m_sending);
    QList<std::pair<qint64, QString>> offered;
    if (m_data)
        for (const Service &s : m_data->services())
            if (s.active && s.id)
                offered.append({*s.id, s.name});
    // The box is compared with the active services that have an id, shifted by one for the "all
    // services" entry. With 3 such services it must hold 4 entries, and entry 1 must match service
    // 0 in both id and name.
    bool same = m_serviceBox->count() == offered.size() + 1;
    for (int i = 0; same && i < offered.size(); ++i)
        same = m_serviceBox->itemData(i + 1).toLongLong() == offered.at(i).first &&
               m_serviceBox->itemText(i + 1) == offered.at(i).second;
    if (!same) {
        // Rebuilt only when the catalogue changed, never under the user's choice.
        const QSignalBlocker quiet(m_serviceBox);
        m_serviceBox->clear();
        m_serviceBox->addItem(tr("全部服務"));
        for (const auto &[id, name] : offered)
            m_serviceBox->addItem(name, QVariant::fromValue(id));
    }
    // Puts the selection back after a rebuild, which leaves the box on its first entry. The index
    // is changed only when it differs, and with signals blocked.
    const int current = m_filter ? m_serviceBox->findData(QVariant::fromValue(*m_filter)) : 0;
    if (current >= 0 && current != m_serviceBox->currentIndex()) {
        const QSignalBlocker quiet(m_serviceBox);
        m_serviceBox->setCurrentIndex(current);
    }
    m_loadRing->setVisible(m_loading);
}

void OpenSlotsPushDialog::refreshSlots()
{
    // The two hashes point at buttons inside this layout, so they are emptied together with it;
    // otherwise boxButton() and timeChip() could return buttons that have been removed.
    clearLayout(m_slotsLayout);
    m_boxButtons.clear();
    m_timeChips.clear();
    // The states are tested in order: an error, nothing loaded yet, no times, then the list.
    // m_loaded survives a reload, so the large spinner appears only before the first success;
    // later loads keep the old rows visible and show the small ring in the toolbar.
    if (m_loadError) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QString text;
        try {
            // Rethrown only to get back a typed exception for bookingErrorText(). The second
            // handler gives a generic text for anything not derived from std::exception.
            std::rethrow_exception(m_loadError);
        } catch (const std::exception &e) {
            text = bookingErrorText(e);
        } catch (...) {
            text = bookingErrorText(std::runtime_error("unknown"));
        }
        auto *message = new KitText(text, textStyle(TextRole::bodyMedium));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setColorFn([](const AppTheme &t) { return t.scheme.error; });
        h->addWidget(message, 1);
        QPushButton *retry = textButton(tr("重試"));
        retry->setObjectName(u"osp-retry"_s);
        connect(retry, &QPushButton::clicked, this, [this] { startDetached(load(), "open slots"); });
        h->addWidget(retry);
        m_slotsLayout->addWidget(row);
        return;
    }
    if (!m_loaded) {
        auto *box = new QWidget;
        box->setFixedHeight(80);
        auto *h = new QHBoxLayout(box);
        h->addWidget(new SpinnerWidget(24, 2.5), 0, Qt::AlignCenter);
        m_slotsLayout->addWidget(box);
        return;
    }
    // Services without a free time get no box. If none is left, the hint for a full day is shown
    // in place of an empty list.
    QList<OpenSlotService> withTimes;
    for (const OpenSlotService &s : *m_loaded)
        if (!s.times.isEmpty())
            withTimes.append(s);
    if (withTimes.isEmpty()) {
        m_slotsLayout->addWidget(new BookingHint(fmtMdW(m_date) + tr(" 已經沒有空檔了（已額滿、店休，或時間已過）。"),
                                                 lineIcon(Icon::eventBusy)));
        return;
    }
    m_slotsLayout->addWidget(muted(tr("每項服務最多選 10 個時段、一次最多 3 項服務。有方案的服務以第一個方案、不加選計算。")));
    for (const OpenSlotService &s : withTimes) {
        const bool picked = m_picks.count(s.serviceId) > 0;
        auto *box = new OutlineBox;
        box->setHighlighted(picked);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(12, 10, 12, 12);
        v->setSpacing(6);
        auto *head = new QHBoxLayout;
        auto *name = new KitText(s.name, textStyle(TextRole::bodyMedium).withWeight(700));
        name->setTextFormat(Qt::PlainText);
        head->addWidget(name, 0, Qt::AlignVCenter);
        QString meta = openSlotsMeta(s);
        // With details the text is the meta line, the separator and the count; without them just
        // the count, so 5 times and no meta gives "5 個空檔" after the two leading spaces.
        auto *details = muted(u"  "_s + (meta.isEmpty() ? QString() : meta + u"・"_s) + QString::number(s.times.size()) +
                              tr(" 個空檔"));
        details->setMaxLines(2);
        head->addWidget(details, 1, Qt::AlignVCenter);
        QPushButton *button = textButton(openSlotsBoxLabel(s, m_picks));
        button->setEnabled(!m_sending);
        // The service is captured by value because `withTimes` is gone by the time of the click.
        // The same holds for the time in the chip handler below.
        connect(button, &QPushButton::clicked, this, [this, s] { pickFirst(s); });
        m_boxButtons.insert(s.serviceId, button);
        head->addWidget(button);
        v->addLayout(head);
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        // at() throws for a service without picks, so it is reached only when `picked` says there
        // is an entry.
        const QStringList chosen = picked ? m_picks.at(s.serviceId) : QStringList();
        for (const QString &time : s.times) {
            QPushButton *chip = chipButton(time, chosen.contains(time));
            chip->setEnabled(!m_sending);
            connect(chip, &QPushButton::clicked, this, [this, s, time] { toggle(s, time); });
            m_timeChips.insert(chipKey(s.serviceId, time), chip);
            flow->addWidget(chip);
        }
        v->addWidget(chips);
        m_slotsLayout->addWidget(box);
    }
}

void OpenSlotsPushDialog::refreshAudience()
{
    // Sets each chip's state explicitly, which also undoes the flip a chip makes by itself when
    // clicked.
    for (auto it = m_audienceButtons.begin(); it != m_audienceButtons.end(); ++it) {
        it.value()->setChecked(it.key() == int(m_audience.audience));
        it.value()->setEnabled(!m_sending);
    }
    m_audienceSegments->setCurrentIndex(int(openSlotsAudiences().indexOf(m_audience.audience)));
    m_audienceSegments->setEnabled(!m_sending);
    // The detail is rebuilt from m_audience each time. Changes made in it must reach m_audience
    // through segChanged() first, or the rebuild would drop them.
    clearLayout(m_audienceLayout);
    switch (m_audience.audience) {
    case OpenSlotsAudience::all:
        m_audienceLayout->addWidget(muted(tr("所有已加好友、綁定 LINE 的顧客。"), TextRole::bodyMedium));
        break;
    case OpenSlotsAudience::tags: {
        auto *editor = new CustomerTagsEditor(m_audience.tags, [this](const QStringList &tags) {
            segChanged([tags](OpenSlotsAudienceChoice &c) { c.tags = tags; });
        }, true, tagStore());
        editor->setObjectName(u"osp-tags"_s);
        m_audienceLayout->addWidget(labelledRow(tr("有任一標籤"), editor));
        break;
    }
    case OpenSlotsAudience::recent: {
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (int days : openslots::kRecentChoices) {
            QPushButton *chip = chipButton(QString::number(days) + tr(" 天內"), days == m_audience.recentDays);
            connect(chip, &QPushButton::clicked, this, [this, days] {
                segChanged([days](OpenSlotsAudienceChoice &c) { c.recentDays = days; });
            });
            flow->addWidget(chip);
        }
        m_audienceLayout->addWidget(labelledRow(tr("最近來過"), chips));
        break;
    }
    case OpenSlotsAudience::services: {
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        if (m_data)
            for (const Service &s : m_data->services()) {
                // Unlike the filter box in the toolbar, this list does not test whether a service
                // is active; only services without an id are left out.
                if (!s.id)
                    continue;
                const qint64 id = *s.id;
                QPushButton *chip = chipButton(plainActionText(s.name), m_audience.serviceIds.contains(id));
                // `on` is the chip's state after the click, so it says directly whether the id is
                // to be added or removed.
                connect(chip, &QPushButton::clicked, this, [this, id](bool on) {
                    segChanged([id, on](OpenSlotsAudienceChoice &c) {
                        if (on)
                            c.serviceIds.insert(id);
                        else
                            c.serviceIds.remove(id);
                    });
                });
                flow->addWidget(chip);
            }
        m_audienceLayout->addWidget(labelledRow(tr("做過其中一項"), chips));
        break;
    }
    }
    // Added after the switch because excluded tags apply to whichever audience is chosen. They are
    // kept when the audience changes.
    auto *exclude = new CustomerTagsEditor(m_audience.excludeTags, [this](const QStringList &tags) {
        segChanged([tags](OpenSlotsAudienceChoice &c) { c.excludeTags = tags; });
    }, true, tagStore());
    exclude->setObjectName(u"osp-exclude"_s);
    m_audienceLayout->addWidget(labelledRow(tr("排除標籤"), exclude));
}

// May return null when there is no workspace scope; the constructor checks for that before loading
// the tags.
CustomerTagStore *OpenSlotsPushDialog::tagStore() const
{
    WorkspaceScope *scope = WorkspaceScope::of(m_data ? m_data->ws() : nullptr);
    return scope ? scope->customerTags() : nullptr;
}

void OpenSlotsPushDialog::refreshCountBox()
{
    // The wording and the error flag come from the last count and the last error together. The
    // ring is separate, so an earlier number stays readable while a new one is fetched.
    const OpenSlotsCountLine line = openSlotsCountLine(m_count, m_countError);
    m_countLine->setText(line.text);
    const bool error = line.error;
    m_countLine->setColorFn([error](const AppTheme &t) { return error ? t.scheme.error : t.scheme.onSurface; });
    m_countLine->setProperty("error", error);
    m_countRing->setVisible(m_counting);
}

void OpenSlotsPushDialog::refreshMessage()
{
    m_title->setEnabled(!m_sending);
    m_note->setEnabled(!m_sending);
    // The reset button is offered only once the user has typed a title of their own.
    m_defaultTitle->setVisible(m_titleEdited);
    m_defaultTitle->setEnabled(!m_sending);
}

void OpenSlotsPushDialog::refreshSend()
{
    m_sendMode->setCurrentIndex(m_scheduleMode ? 1 : 0);
    m_sendMode->setEnabled(!m_sending);
    m_scheduleTime->setVisible(m_scheduleMode);
    m_scheduleTime->setEnabled(!m_sending);
    m_scheduleTime->setText(m_scheduledAt ? openSlotsScheduleLabel(*m_scheduledAt) : tr("選擇時間"));
}

void OpenSlotsPushDialog::refreshPreview()
{
    QList<BroadcastMessage> shown = messages();
    // Without picks there are no messages, so a placeholder card shows the title and note as they
    // are typed. A title of spaces only is replaced by the default; any other is shown as typed,
    // without trimming.
    if (shown.isEmpty()) {
        BroadcastMessage placeholder;
        placeholder.type = u"open_slots"_s;
        placeholder.title = m_title->text().trimmed().isEmpty() ? defaultTitle() : m_title->text();
        placeholder.text = m_note->toPlainText();
        placeholder.serviceName = tr("選擇時段後顯示");
        shown.append(placeholder);
    }
    m_preview->setInputs(shown, shopName(), sampleName());
}

void OpenSlotsPushDialog::refreshFooter()
{
    // At least one picked time is needed to enable the main button. The other conditions are
    // checked in validate() when it is pressed, where the user gets a message explaining them.
    const int times = pickedTimeCount(m_picks);
    m_summary->setVisible(times > 0);
    m_summary->setText(openSlotsSummary(int(messages().size()), times, m_count));
    m_cancel->setEnabled(!m_sending);
    m_main->setEnabled(!m_sending && times > 0);
    m_main->setText(m_scheduleMode ? tr("排程推播") : tr("立即推播"));
    m_main->setIcon(lineIcon(m_scheduleMode ? Icon::schedule : Icon::send, currentScheme().onPrimary));
}

void OpenSlotsPushDialog::refreshLayout()
{
    // Measured on the parent's window, so the dialog's own width does not influence the choice.
    // Without a parent the narrow layout is used.
    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    const bool wide = window && window->width() >= openslots::kWideWindow;
    setMaxWidth(wide ? kWideMaxWidth : kNarrowMaxWidth);
    // The cast relies on the constructor having given m_columns a QBoxLayout; replacing that
    // layout type means changing this too.
    auto *columns = static_cast<QBoxLayout *>(m_columns->layout());
    columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    columns->setSpacing(wide ? 24 : 22);
    if (wide) // 320 px, or what the chat preview's 250 px card needs with its phone frame around it
        m_previewArea->setFixedWidth(std::max(kPreviewWidth, m_preview->minimumSizeHint().width()));
    else {
        // setFixedWidth() sets both the minimum and the maximum. Both must be released here, or
        // the preview would keep its side-column width after the window became narrow.
        m_previewArea->setMinimumWidth(0);
        m_previewArea->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void OpenSlotsPushDialog::resizeEvent(QResizeEvent *event)
{
    BookingDialogFrame::resizeEvent(event);
    refreshLayout();
}

void OpenSlotsPushDialog::setSending(bool sending)
{
    // Set before the refreshes because they read it to enable or disable their controls. The slot
    // boxes are rebuilt for the same reason.
    m_sending = sending;
    setBusy(sending);
    refreshToolbar();
    refreshSlots();
    refreshAudience();
    refreshMessage();
    refreshSend();
    refreshFooter();
}

void OpenSlotsPushDialog::setError(std::optional<QString> text)
{
    // m_error is kept besides the widget so that senderChanged() can tell a new error from the one
    // already shown. Passing no text clears and hides the line.
    m_error = std::move(text);
    clearLayout(m_errorBox->layout());
    if (m_error) {
        auto *error = new BookingInlineError(*m_error);
        error->setObjectName(u"osp-error"_s);
        m_errorBox->layout()->addWidget(error);
    }
    m_errorBox->setVisible(m_error.has_value());
}

// Null when the service has no box at present, for example while an error or the first spinner is
// shown.
QPushButton *OpenSlotsPushDialog::boxButton(qint64 serviceId) const { return m_boxButtons.value(serviceId); }

QPushButton *OpenSlotsPushDialog::timeChip(qint64 serviceId, const QString &time) const
{
    return m_timeChips.value(chipKey(serviceId, time));
}

QAbstractButton *OpenSlotsPushDialog::audienceButton(OpenSlotsAudience audience) const
{
    // isVisibleTo() asks whether the segments would show if the switch did, so the right form is
    // returned even while the dialog itself is not on screen.
    if (m_audienceSegments->isVisibleTo(m_audienceSwitch))
        return m_audienceSegments->segment(int(openSlotsAudiences().indexOf(audience)));
    return m_audienceButtons.value(int(audience));
}

// ---- Actions ----------------------------------------------------------------------------------

QCoro::Task<void> OpenSlotsPushDialog::load()
{
    // Everything after a co_await may run when the dialog has been deleted or closed, so the
    // coroutine keeps a QPointer and its own number. With two loads under way, numbered 1 and 2,
    // the reply to 1 is dropped even if it arrives last.
    QPointer self(this);
    const int seq = ++m_loadSeq;
    m_loading = true;
    m_loadError = nullptr;
    refreshToolbar();
    refreshSlots();
    std::optional<QList<OpenSlotService>> got;
    std::exception_ptr failure;
    // Without a store the failure is made on the spot and goes through the same path as a failed
    // request, so the user gets the same error row with its retry button.
    if (!m_data) {
        failure = std::make_exception_ptr(NetworkException(tr("連線已中斷")));
    } else {
        auto task = m_data->fetchOpenSlots(m_date, m_filter);
        try {
            auto reply = co_await task;
            got = reply;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // `self` has to be tested first, since the members named after it cannot be read once the
    // dialog is gone. A load that has been overtaken also leaves m_loading alone, so the ring runs
    // until the newest one ends.
    if (!self || m_answered || seq != m_loadSeq)
        co_return;
    if (got) {
        m_loaded = *got;
        // The picks are matched against the new list before the redraw, because the slots, preview
        // and footer all read them. After a failure both the former list and the picks are kept.
        pruneOpenSlotPicks(m_picks, *got);
    } else {
        m_loadError = failure;
    }
    m_loading = false;
    refreshToolbar();
    refreshSlots();
    refreshPreview();
    refreshFooter();
}

void OpenSlotsPushDialog::setDate(const QDateTime &day)
{
    // Days are held as midnight UTC of the calendar date, which makes them comparable with
    // taipeiTodayNow(). Any time of day in the argument is dropped.
    const QDateTime d(day.date(), QTime(0, 0), Qt::UTC);
    if (d < taipeiTodayNow())
        return;
    m_date = d;
    // Picked times belong to one day, so they do not carry over to another. A title the user has
    // typed does; the default one is replaced before the preview is drawn.
    m_picks.clear();
    if (!m_titleEdited)
        m_title->setText(defaultTitle());
    refreshToolbar();
    refreshSlots();
    refreshPreview();
    refreshFooter();
    startDetached(load(), "open slots");
}

QCoro::Task<void> OpenSlotsPushDialog::pickDate()
{
    QPointer self(this);
    const auto [first, last] = openSlotsDayRange(taipeiTodayNow());
    const QDate today = taipeiTodayNow().date();
    DatePickerDialog *picker = openDatePicker(this, tr("推播哪一天的空檔"), first, m_date.date(), last, today);
    m_datePicker = picker;
    auto task = answerOf(picker);
    const std::optional<QDate> picked = co_await task;
    // An empty answer means the picker was dismissed and the day stays as it was. The dialog may
    // also have closed while the picker was open.
    if (!self || m_answered || !picked)
        co_return;
    setDate(QDateTime(*picked, QTime(0, 0), Qt::UTC));
}

void OpenSlotsPushDialog::setServiceFilter(std::optional<qint64> serviceId)
{
    // Unlike setDate(), this leaves the picks in place; load() prunes them against the filtered
    // list once it arrives.
    m_filter = serviceId;
    startDetached(load(), "open slots");
}

void OpenSlotsPushDialog::toggle(const OpenSlotService &service, const QString &time)
{
    // The rules on how many times and services may be picked are applied in toggleOpenSlot(). An
    // empty refusal text means the change was accepted.
    const OpenSlotsToggle result = toggleOpenSlot(m_picks, service.serviceId, time);
    const QString refusal = openSlotsToggleMessage(result);
    if (!refusal.isEmpty()) {
        showBookingSnack(this, refusal, std::nullopt, true);
        // The click has already checked the chip, and this path does not rebuild the slots, so the
        // chip must be unchecked by hand to match the picks.
        if (QPushButton *chip = timeChip(service.serviceId, time))
            chip->setChecked(false);
        return;
    }
    refreshSlots();
    refreshPreview();
    refreshFooter();
}

void OpenSlotsPushDialog::pickFirst(const OpenSlotService &service)
{
    // Changes m_picks in place. The slots are then rebuilt so that the chips, the box outline and
    // the button label agree with it.
    pickFirstOpenSlots(m_picks, service);
    refreshSlots();
    refreshPreview();
    refreshFooter();
}

void OpenSlotsPushDialog::segChanged(const std::function<void(OpenSlotsAudienceChoice &)> &change)
{
    // The one way audience choices are changed: applying the change, redrawing and recounting stay
    // together, so the recipient number does not go on describing a former choice.
    change(m_audience);
    // Rebuilt after the current event: the change may come from a control inside the detail.
    QTimer::singleShot(0, this, [this] { refreshAudience(); });
    refreshCount();
}

void OpenSlotsPushDialog::refreshCount(bool immediate)
{
    m_countTimer.stop();
    // Restarting the timer pushes the request back with each change. Even a delay of 0 goes
    // through the event loop, so countNow() does not run inside the caller.
    m_countTimer.start(immediate ? 0 : openslots::kCountDebounceMs);
}

QCoro::Task<void> OpenSlotsPushDialog::countNow()
{
    QPointer self(this);
    // A pending timer would only repeat the request that is about to go out. The new number also
    // makes any earlier request still under way stale.
    m_countTimer.stop();
    const int seq = ++m_countSeq;
    if (m_answered)
        co_return;
    m_counting = true;
    refreshCountBox();
    // The local copy lives in the coroutine's frame, so it outlasts the wait even if the dialog
    // and its m_bapi are destroyed in the meantime.
    BroadcastApi api = broadcastApi();
    auto task = api.preview(segment());
    std::optional<qint64> count;
    std::exception_ptr failure;
    try {
        auto reply = co_await task;
        count = reply.count;
    } catch (...) {
        failure = std::current_exception();
    }
    // Same rule as in load(): a reply counts only if the dialog still exists, is open and has sent
    // no newer request. The newest request alone switches the ring off.
    if (!self || m_answered || seq != m_countSeq)
        co_return;
    if (count) {
        m_count = count;
        m_countError.reset();
    } else {
        m_countError = customerErrorText(failure);
    }
    m_counting = false;
    refreshCountBox();
    // The footer's summary includes the recipient number, so it has to be redrawn as well as the
    // count box.
    refreshFooter();
}

void OpenSlotsPushDialog::setScheduleMode(bool schedule)
{
    m_scheduleMode = schedule;
    refreshSend();
    refreshFooter();
    // The first switch to scheduling leads straight to the pickers. If they are dismissed the mode
    // stays on without a time, and the time button remains for another try. Going back to sending
    // at once keeps a chosen time for later.
    if (schedule && !m_scheduledAt)
        startDetached(pickSchedule(), "open-slots schedule");
}

QCoro::Task<void> OpenSlotsPushDialog::pickSchedule()
{
    QPointer self(this);
    // The bounds are worked out once from the present time and any earlier choice; the time picker
    // opened afterwards still uses the initial time from here.
    const OpenSlotsScheduleDates bounds = openSlotsScheduleDates(localNow(), m_scheduledAt);
    DatePickerDialog *picker =
        openDatePicker(this, tr("選擇傳送日期"), bounds.first, bounds.initial, bounds.last, localNow().date());
    m_datePicker = picker;
    auto dateTask = answerOf(picker);
    const std::optional<QDate> date = co_await dateTask;
    // Nothing is stored until both pickers have been answered, so dismissing either one leaves an
    // earlier send time untouched.
    if (!self || m_answered || !date)
        co_return;
    TimePickerDialog *timePicker = openTimePicker(this, tr("選擇傳送時間"), bounds.initialTime);
    m_timePicker = timePicker;
    auto timeTask = answerOf(timePicker);
    const std::optional<QTime> time = co_await timeTask;
    if (!self || m_answered || !time)
        co_return;
    m_scheduleMode = true;
    // Built from hour and minute only, so 14:30:45 would become 14:30:00, and in local time to
    // match localNow() in validate().
    m_scheduledAt = QDateTime(*date, QTime(time->hour(), time->minute()), Qt::LocalTime);
    refreshSend();
    refreshFooter();
}

void OpenSlotsPushDialog::useDefaultTitle()
{
    // setText() does not emit `textEdited`, so the flag stays false and the title follows the day
    // again. refreshMessage() then hides the reset button.
    m_titleEdited = false;
    m_title->setText(defaultTitle());
    refreshMessage();
    refreshPreview();
}

QList<BroadcastMessage> OpenSlotsPushDialog::messages() const
{
    // Worked out afresh on each call, so what is previewed, counted, validated and sent comes from
    // the same state. Before the first successful load the service list is empty.
    const QList<OpenSlotsPick> picks = openSlotsPicksOf(m_loaded.value_or(QList<OpenSlotService>()), m_picks, openSlotsMeta);
    return buildOpenSlotsMessages(m_date, picks, m_note->toPlainText(), m_title->text(), taipeiTodayNow());
}

std::optional<QString> OpenSlotsPushDialog::validate() const
{
    // Returns the text of a problem, or nothing when the push may go out. It changes no state;
    // submit() does the showing.
    return validateOpenSlotsPush(messages(), m_audience, m_scheduleMode, m_scheduledAt, localNow());
}

QCoro::Task<void> OpenSlotsPushDialog::submit()
{
    // m_sending is switched on through senderChanged() and not here, so a second press during
    // sending ends at this line.
    if (m_sending)
        co_return;
    if (auto problem = validate()) {
        setError(problem);
        co_return;
    }
    // Clearing the old error also empties m_error. If this attempt fails with the same text,
    // senderChanged() then sees a difference and shows it again.
    setError(std::nullopt);
    const QString title = tr("空檔推播 ") + fmtMdW(m_date);
    // A time chosen earlier is ignored when the mode is to send at once.
    const std::optional<QDateTime> at = m_scheduleMode ? m_scheduledAt : std::nullopt;
    auto task = sender()->submit(title, segment(), messages(), at);
    // Nothing is done after the wait: progress, errors and success arrive through the sender's
    // signals, so no member is touched once the dialog might be gone.
    co_await task;
}

OpenSlotsPushSender *OpenSlotsPushDialog::sender()
{
    // One sender serves all attempts. It is a child of the dialog and is destroyed with it, and it
    // asks back through askQuota() when a question has to be put to the user.
    if (!m_sender) {
        m_sender = new OpenSlotsPushSender(broadcastApi(), this);
        m_sender->askQuota = [this](const QString &body) { return askQuota(body); };
        connect(m_sender, &OpenSlotsPushSender::changed, this, &OpenSlotsPushDialog::senderChanged);
        connect(m_sender, &OpenSlotsPushSender::sent, this, &OpenSlotsPushDialog::senderSent);
    }
    return m_sender;
}

void OpenSlotsPushDialog::senderChanged()
{
    if (m_answered)
        return;
    // The signal covers several kinds of change, so each is compared with what the dialog shows.
    // Without the comparison every signal would rebuild the slots and the audience detail.
    if (m_sender->sending() != m_sending)
        setSending(m_sender->sending());
    // Only a new error is taken over. A sender without an error does not clear the line here;
    // submit() does that at the start of an attempt.
    if (m_sender->error() && m_sender->error() != m_error)
        setError(m_sender->error());
}

void OpenSlotsPushDialog::senderSent(const QString &message)
{
    if (m_answered)
        return;
    // The notice goes on the parent, since the dialog is about to close; without a parent the
    // dialog itself has to serve.
    QWidget *host = parentWidget() ? parentWidget() : this;
    showBookingSnack(host, message);
    // Must come before accept(), because done() turns this flag into the dialog's answer.
    m_succeeded = true;
    accept();
}

QCoro::Task<bool> OpenSlotsPushDialog::askQuota(QString body)
{
    // `body` is taken by value, so it lives in the coroutine's frame while the question is open.
    QPointer self(this);
    BookingChoiceDialog *question = confirmBookingAction(this, openSlotsQuotaTitle(), body, tr("仍要傳送"), true);
    auto answer = answerOf(question);
    const bool again = co_await answer;
    // A yes counts only if the dialog still exists and has not been closed meanwhile; otherwise
    // the answer is false. `self` is tested before the member is read.
    co_return self && !m_answered && again;
}

QCoro::Task<bool> showOpenSlotsPushDialog(QWidget *context, BookingStore *data, QDateTime day)
{
    // Without a context the dialog has no parent, which also means the narrow layout. Passing no
    // clock lets the constructor choose one.
    auto *dialog = new OpenSlotsPushDialog(data, day, nullptr, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the waiting is done by the awaiter. The dialog deletes itself on
    // closing and must not be used after the co_await; the result is true only if the push was
    // sent.
    dialog->open();
    auto answer = co_await PushAnswerAwaiter(dialog);
    co_return answer;
}

} // namespace tovalia

#include "moc_open_slots_push_dialog.cpp"
