/*
 * Edits a shop's LINE reminders, the automatic completion of bookings and the review invitation on
 * one settings page, with live previews of both messages. The store's values are held twice, as a
 * base and as a draft: input handlers change the draft and call refresh(), which derives the
 * pills, switches, chips, help lines and previews from it, while isDirty() compares draft and
 * base. reset() carries the store's values into base, draft and text fields, and needs the widgets
 * that build() creates. save() checks the texts in the fields, sends the drafts and on success
 * ends in reset().
 */
#include "widgets/schedule/booking_reminders_tab.h"

#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/schedule/booking_reminders_logic.h"
#include "models/schedule/booking_rules_logic.h"
#include "models/booking/booking_store.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_number_field.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/broadcast/broadcast_line_preview.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/template_variable_chips.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/url_opening.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Translates for the free functions and local classes here, which have no tr() of their own, in
// the same context as the tab's own strings.
QString trt(const char *text) { return QCoreApplication::translate("BookingRemindersTab", text); }

constexpr QRgb kLineGreen = 0xFF06A046;
// The preview cards are white in the dark theme too, so their colours are fixed instead of coming
// from the theme.
constexpr QRgb kInk = 0xFF111111;
constexpr QRgb kGreyLabel = 0xFF8A8F98;
constexpr QRgb kGreyBorder = 0xFFD9DCE1;
constexpr int kCardWidth = 270;

const QString kGoogleBusiness = u"https://business.google.com/"_s;

KitText *muted(const QString &text, TextRole role, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(role), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    label->setWordWrap(true);
    return label;
}

// Starts hidden. messageProblem() and inviteProblem() read the hidden flag as "no problem", so
// text and visibility should change together through showProblem().
KitText *problemText(QWidget *parent)
{
    auto *label = new KitText(QString(), textStyle(TextRole::bodySmall), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    label->setWordWrap(true);
    label->hide();
    return label;
}

// Without a problem the label is emptied as well as hidden, so no old text is left behind.
void showProblem(KitText *label, const std::optional<QString> &problem)
{
    label->setText(problem.value_or(QString()));
    label->setVisible(problem.has_value());
}

// Hands the switch back through `toggle`, because callers need the row for its subtitle and the
// switch for its state and signal.
SettingsRow *switchTile(const QString &title, ToggleSwitch **toggle)
{
    auto *row = new SettingsRow(title, QIcon());
    *toggle = new ToggleSwitch(title);
    row->setTrailing(*toggle);
    return row;
}

// The tokens in braces are part of the message text itself and stay untranslated; only their
// descriptions go through translation.
QList<TemplateVariable> messageVariables()
{
    return {{u"{顧客名}"_s, trt("顧客的名字")},
            {u"{服務}"_s, trt("預約的服務")},
            {u"{時間}"_s, trt("預約的時間")},
            {u"{店名}"_s, trt("店家名稱")}};
}

// Puts the form above the preview below `kSplitFrom` of its own width, else side by side (the
// preview `kPreviewWidth` wide), both aligned to the top.
class SplitBox final : public QWidget {
public:
    // The first apply() gets width 0 and so stacks the two parts; the first resize event then
    // chooses by the real width.
    SplitBox(QWidget *form, QWidget *preview, QWidget *parent) : QWidget(parent), m_preview(preview)
    {
        m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addWidget(form, 1, Qt::AlignTop);
        m_layout->addWidget(preview, 0, Qt::AlignTop);
        apply(0);
    }

    bool sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

protected:
    // The choice follows this box's own width, not the window's, so a narrow column stacks the
    // parts even in a wide window.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        apply(width());
    }

private:
    void apply(int width)
    {
        const bool side = width >= BookingRemindersTab::kSplitFrom;
        // Skips the work when the direction would not change, as on most steps of a resize.
        // m_applied lets the very first call through: the layout is already TopToBottom then, but
        // its spacing and the preview's alignment are not set yet. A width of exactly kSplitFrom
        // counts as side by side.
        if (side == sideBySide() && m_layout->count() > 0 && m_applied)
            return;
        m_applied = true;
        m_layout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(side ? 24 : 18);
        if (side) {
            m_preview->setFixedWidth(BookingRemindersTab::kPreviewWidth);
        } else {
            // setFixedWidth() set both the minimum and the maximum, so both must be released here,
            // or the stacked preview would keep the width of the side-by-side one.
            m_preview->setMinimumWidth(0);
            m_preview->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        // When stacked, the left alignment keeps the preview at its own width instead of
        // stretching it across the column.
        m_layout->setAlignment(m_preview, side ? Qt::AlignTop : Qt::AlignTop | Qt::AlignLeft);
    }

    QBoxLayout *m_layout;
    QWidget *m_preview;
    bool m_applied = false;
};

// The chat-coloured box of a preview, outlined in the divider colour.
class ChatBackdrop final : public QWidget {
public:
    explicit ChatBackdrop(QWidget *parent) : QWidget(parent) {}

    static QColor background() { return currentTheme().isDark() ? QColor(0xFF1E2A33) : lineChatBackground(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTokens().border, 1));
        p.setBrush(background());
        // Half a pixel inwards on each side puts the one-pixel outline wholly inside the widget;
        // on the bare rectangle its outer half would be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// A preview: the title in the muted label style, the chat-coloured box holding `content`
// left-aligned and, when given, the footnote below. Returns the box (the part that fades).
QWidget *previewFrame(const QString &title, QWidget *content, KitText *footnote, QWidget *parent, QWidget **box)
{
    QWidget *frame = columnBox(parent);
    auto *column = static_cast<QVBoxLayout *>(frame->layout());
    column->addWidget(muted(title, TextRole::labelMedium, frame));
    column->addSpacing(6);
    auto *backdrop = new ChatBackdrop(frame);
    auto *inner = new QVBoxLayout(backdrop);
    inner->setContentsMargins(14, 14, 14, 14);
    inner->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(backdrop);
    if (footnote) {
        column->addSpacing(6);
        column->addWidget(footnote);
    }
    *box = backdrop;
    return frame;
}

// Builds on the bodySmall style but replaces size, weight and line height, so the cards keep their
// proportions whatever that role defines for them.
TextStyle chatStyle(qreal size, int weight = 400, qreal lineHeight = 1.45)
{
    return textStyle(TextRole::bodySmall).withSize(size).withWeight(weight).withLineHeight(lineHeight);
}

// A preview card is as wide as LINE draws it, so its height follows from its message alone. It is
// held as the card's minimum: the layouts around the preview otherwise read it from a size hint
// taken before the message wrapped, and squeeze the message when the form sits above the preview.
void holdCardHeight(KitText *message)
{
    QWidget *card = message->parentWidget();
    // Equal minimum and maximum width is the mark of setFixedWidth(), as both preview cards use
    // it. With any other width the height for the minimum width would say nothing about the height
    // really needed, so nothing is held.
    if (card && card->layout() && card->minimumWidth() == card->maximumWidth())
        card->setMinimumHeight(card->layout()->totalHeightForWidth(card->minimumWidth()));
}

// A label centred in an outlined box: the reminder card's buttons, which do nothing.
QWidget *outlinedChatButton(const QString &text, QWidget *parent)
{
    auto *box = new LineChatBox(Qt::white, 8, QColor(kGreyBorder), parent);
    box->setFixedHeight(34);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 0, 6, 0);
    KitText *label = lineChatText(text, chatStyle(12.5, 600, 1.2), QColor(kLineGreen));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, 1, Qt::AlignVCenter);
    return box;
}

// The reminder card as the customer receives it; the message text is set from outside.
QWidget *reminderCardPreview(KitText **message, QWidget *parent)
{
    auto *card = new LineChatBox(Qt::white, 12, QColor(), parent);
    card->setFixedWidth(kCardWidth);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    auto *band = new LineChatBox(QColor(0xFFE8F7EE), 12, QColor(), card);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(12, 8, 12, 8);
    bandRow->addWidget(lineChatText(trt("預約提醒"), chatStyle(13, 700, 1.3), QColor(kLineGreen)));
    column->addWidget(band);
    // `body` has no parent while it is filled. Adding it to `column` below makes the card the
    // parent of its labels, which holdCardHeight() relies on when it goes from the message to its
    // parent widget.
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 0);
    body->setSpacing(0);
    *message = lineChatText(QString(), chatStyle(12.5), QColor(kInk));
    body->addWidget(*message);
    body->addSpacing(10);
    // Sample values for the details under the message; they do not change with the shop or the
    // draft.
    const QList<std::pair<QString, QString>> rows{{trt("服務"), trt("剪髮")},
                                                  {trt("時間"), trt("5/20（三）14:00–15:00")},
                                                  {trt("人員"), trt("小美")},
                                                  {trt("地址"), trt("台北市中山區…")}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        KitText *label = lineChatText(rows[i].first, chatStyle(12, 400, 1.3), QColor(kGreyLabel));
        // One width for all four labels makes the values start at the same x position.
        label->setFixedWidth(44);
        line->addWidget(label, 0, Qt::AlignTop);
        line->addWidget(lineChatText(rows[i].second, chatStyle(12, 400, 1.3), QColor(kInk)), 1);
        if (i > 0)
            body->addSpacing(4);
        body->addLayout(line);
    }
    // This 4 and the loop's first 6 give 10 pixels above the first button, the same gap as above
    // the rows; between the buttons it is 6.
    body->addSpacing(4);
    for (const QString &label : {trt("✅ 確認會到"), trt("🔁 我要改期"), trt("❌ 取消預約")}) {
        body->addSpacing(6);
        body->addWidget(outlinedChatButton(label, card));
    }
    column->addLayout(body);
    return card;
}

// The invitation's "⭐ 留下評價" button: LINE green, white bold text.
class ReviewButton final : public QAbstractButton {
public:
    // The label is set as the button's text, which paintEvent() draws and which assistive tools
    // can read as the button's name.
    explicit ReviewButton(QWidget *parent) : QAbstractButton(parent)
    {
        setText(trt("⭐ 留下評價"));
        setFixedHeight(36);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kLineGreen));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        p.setPen(Qt::white);
        p.setFont(appFont(chatStyle(13, 700, 1.2)));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Hands out the message label and the button: refreshPreviews() fills the label, and unlike the
// reminder card's buttons this one is connected to an action.
QWidget *reviewCardPreview(KitText **message, QAbstractButton **button, QWidget *parent)
{
    auto *card = new LineChatBox(Qt::white, 12, QColor(), parent);
    card->setFixedWidth(kCardWidth);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    *message = lineChatText(QString(), chatStyle(12.5), QColor(kInk));
    column->addWidget(*message);
    column->addSpacing(10);
    *button = new ReviewButton(card);
    column->addWidget(*button);
    return card;
}

// One numbered step of the help dialog.
class StepBadge final : public QWidget {
public:
    StepBadge(int number, QWidget *parent) : QWidget(parent), m_number(number) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.scheme.primaryContainer);
        p.drawEllipse(QRectF(rect()));
        p.setPen(t.scheme.onPrimaryContainer);
        p.setFont(appFont(textStyle(TextRole::labelMedium).withWeight(700)));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

} // namespace

// reset() writes into the fields, so it must follow build(). A null store gives default settings
// and, since mayEdit() is then false, a page that can only be read.
BookingRemindersTab::BookingRemindersTab(BookingStore *data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(u"bookingRemindersTab"_s);
    build();
    reset();
    if (data)
        connect(data, &BookingStore::changed, this, &BookingRemindersTab::onData);
    // The shortcut works whatever the state of the page, so the conditions for saving are checked
    // in saveShortcut().
    bindBookingSaveShortcut(this, [this] { saveShortcut(); });
    refresh();
}

BookingRemindersTab::~BookingRemindersTab() = default;

void BookingRemindersTab::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_headerSave = filledButton(tr("儲存設定"));
    m_headerSave->setIcon(lineIcon(Icon::save));
    QList<QWidget *> actions;
    // Without the permission the button stays out of the header's actions, but it must still exist
    // because refresh() and the connection below use it.
    if (mayEdit())
        actions << m_headerSave;
    else
        m_headerSave->hide();
    m_header = new BookingPageHeader(tr("提醒與評價"), tr("預約前以 LINE 提醒顧客確認會到；完成後自動邀請留下評價。"),
                                     actions, BookingStoreScope(m_data), this);
    // The button was created without a parent and no action list took it in, so the header becomes
    // its owner here; otherwise it would be a top-level widget that nobody deletes.
    if (!mayEdit())
        m_headerSave->setParent(m_header);
    outer->addWidget(m_header);

    m_scroll = new BookingSettingsScroll(16, kBottomRoom, kMaxColumn);
    m_body = new BookingStoreStack(m_scroll, this);
    outer->addWidget(m_body, 1);
    QWidget *column = m_scroll->column();
    QBoxLayout *cards = m_scroll->cards();

    m_readOnly = new Callout(tr("你的帳號只能查看這些設定，修改請聯絡店長。"), StatusTone::neutral, column);
    m_readOnly->setIcon(lineIcon(Icon::lock));
    cards->addWidget(m_readOnly);
    cards->addWidget(buildReminderCard(column));
    cards->addWidget(buildAutoCompleteCard(column));
    cards->addWidget(buildReviewCard(column));
    cards->addStretch(1);

    BookingUnsavedBar *bar = m_scroll->addUnsavedBar(tr("有尚未儲存的變更"), tr("儲存變更"));
    // Reverting goes to what the store holds now, not to the old base, so a change that arrived
    // during the edit appears in the fields.
    bar->setOnRevert([this] { reset(); });
    if (mayEdit())
        bar->setOnSave([this] { startDetached(save(), "reminders save"); });
    // save() is a coroutine and a click handler cannot await it, so it is started detached; it
    // reports its own outcome in a snack.
    connect(m_headerSave, &QPushButton::clicked, this, [this] { startDetached(save(), "reminders save"); });
}

// Builds the widgets with empty help, pill and callout texts and an empty chip row; refresh()
// fills them, so nothing here depends on the settings.
QWidget *BookingRemindersTab::buildReminderCard(QWidget *parent)
{
    QWidget *form = columnBox();
    auto *column = static_cast<QVBoxLayout *>(form->layout());
    auto *label = new QWidget(form);
    auto *labelColumn = new QVBoxLayout(label);
    labelColumn->setContentsMargins(0, 0, 0, 8);
    labelColumn->setSpacing(2);
    labelColumn->addWidget(new KitText(tr("提醒時間"), textStyle(TextRole::titleSmall), label));
    m_hoursHelp = muted(QString(), TextRole::bodyMedium, label);
    labelColumn->addWidget(m_hoursHelp);
    column->addWidget(label);
    m_chipBox = new QWidget(form);
    m_chipFlow = new FlowLayout(m_chipBox, 4, 4);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipBox);
    column->addSpacing(20);

    auto *messageLabel = muted(tr("提醒訊息"), TextRole::labelMedium, form);
    column->addWidget(messageLabel);
    column->addSpacing(4);
    m_message = new LimitedTextEdit(TextLimit(reminders::kMaxMessage), form);
    m_message->setLineRange(2, 4);
    m_message->setAccessibleName(tr("提醒訊息"));
    messageLabel->setBuddy(m_message);
    column->addWidget(m_message);
    m_messageProblem = problemText(form);
    column->addWidget(m_messageProblem);
    auto *messageFoot = new QHBoxLayout;
    KitText *messageHelp = muted(tr("顯示在提醒卡片上方；卡片會自動附上服務、時間、人員與地址"), TextRole::bodySmall, form);
    messageHelp->setMaxLines(2);
    messageFoot->addWidget(messageHelp, 1);
    messageFoot->addWidget(new TextLimitCounter(m_message, form), 0, Qt::AlignTop);
    column->addLayout(messageFoot);
    column->addSpacing(6);
    // A text of exactly kMaxMessage still fits. QString::size() counts UTF-16 units, so an emoji
    // such as 🔁 takes two.
    const auto fits = [](const QString &text) { return text.size() <= reminders::kMaxMessage; };
    auto *chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(6);
    chipsRow->addWidget(muted(tr("插入變數"), TextRole::bodySmall, form), 0, Qt::AlignVCenter);
    m_messageChips = new TemplateVariableChips(m_message, messageVariables(), fits, form);
    m_messageChips->setFocusesField(true);
    chipsRow->addWidget(m_messageChips, 1);
    column->addLayout(chipsRow);
    column->addSpacing(14);
    m_confirmCallout = new Callout(QString(), StatusTone::info, form);
    m_confirmCallout->setIcon(lineIcon(Icon::verified));
    column->addWidget(m_confirmCallout);

    // previewFrame() writes through this pointer without testing it, so a variable is needed even
    // though the reminder preview never fades and the value is not used.
    QWidget *box = nullptr;
    QWidget *preview = previewFrame(tr("提醒卡片預覽"), reminderCardPreview(&m_reminderPreview, nullptr), nullptr,
                                    nullptr, &box);
    m_reminderSplit = new SplitBox(form, preview, nullptr);

    m_reminderPill = new StatusPill(QString(), StatusTone::neutral);
    m_reminderPill->setDot(true);
    auto *card = new BookingSectionCard(tr("預約提醒"), m_reminderSplit, QMargins(20, 12, 20, 20),
                                        tr("只會發給從 LINE 預約（已綁定 LINE）的顧客"), lineIcon(Icon::bell),
                                        m_reminderPill, parent);

    // textChanged also fires when reset() fills the field, not only on typing. Without the guard
    // that would write to the draft and refresh the page while the other fields still show old
    // values.
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        if (m_resetting)
            return;
        BookingSettings::Changes c;
        c.reminderMessage = m_message->toPlainText();
        m_draftB = m_draftB.copyWith(c);
        refresh();
    });
    return card;
}

// Switch and number field edit one value, autoCompleteHours: 1 or more means on with that delay,
// anything below 1 means off.
QWidget *BookingRemindersTab::buildAutoCompleteCard(QWidget *parent)
{
    QWidget *content = columnBox();
    auto *column = static_cast<QVBoxLayout *>(content->layout());
    m_autoRow = switchTile(tr("自動把預約改為「已完成」"), &m_autoSwitch);
    column->addWidget(m_autoRow);
    m_autoFieldBox = columnBox(content, 0, QMargins(0, 8, 0, 0));
    m_autoHours = new BookingNumberField(tr("結束後幾小時"), tr("小時"), 3, tr("1–720 小時"), m_autoFieldBox);
    m_autoHours->setFixedWidth(260);
    m_autoFieldBox->layout()->addWidget(m_autoHours);
    m_autoFieldBox->layout()->setAlignment(m_autoHours, Qt::AlignLeft);
    column->addWidget(m_autoFieldBox);

    // Listens to clicked and not to toggled: refresh() calls setChecked(), which emits toggled but
    // not clicked, so showing the draft never feeds back into it.
    connect(m_autoSwitch, &QAbstractButton::clicked, this, [this](bool checked) {
        // The text left in the hidden field goes into the decision, and a replacement text, if one
        // comes back, is written before refresh() shows the field again.
        const AutoCompleteSwitch result = autoCompleteSwitched(checked, m_autoHours->text());
        if (result.fieldText)
            m_autoHours->setText(*result.fieldText);
        BookingSettings::Changes c;
        c.autoCompleteHours = result.hours;
        m_draftB = m_draftB.copyWith(c);
        refresh();
    });
    connect(m_autoHours, &BookingNumberField::edited, this, [this](const QString &text) {
        // Zero would mean "off" and hide the field under the user's hands, so it is ignored, as is
        // text that is no number. Replacing 24 by 48 key by key runs through 2, an empty field, 4
        // and 48: the draft goes 2, 2, 4, 48 and never drops to 0. save() checks the field's text
        // itself, so a left-over empty field is not missed.
        const std::optional<qint64> value = parseDigits(text);
        if (!value || *value < 1)
            return;
        BookingSettings::Changes c;
        c.autoCompleteHours = *value;
        m_draftB = m_draftB.copyWith(c);
        refresh();
    });
    return new BookingSectionCard(tr("自動完成"), content, QMargins(20, 12, 20, 20),
                                  tr("忘了按「完成」也沒關係：結束一段時間後自動改為已完成"), lineIcon(Icon::taskDone),
                                  nullptr, parent);
}

QWidget *BookingRemindersTab::buildReviewCard(QWidget *parent)
{
    QWidget *form = columnBox();
    auto *column = static_cast<QVBoxLayout *>(form->layout());
    auto *enabledRow = switchTile(tr("完成後邀請顧客留下評價"), &m_reviewSwitch);
    enabledRow->setSubtitle(tr("預約變成「已完成」後，以 LINE 傳送評價邀請（每筆預約最多一次；封鎖的顧客不會收到）"));
    column->addWidget(enabledRow);
    column->addSpacing(12);

    m_linkLabel = muted(tr("評價連結"), TextRole::labelMedium, form);
    column->addWidget(m_linkLabel);
    column->addSpacing(4);
    m_link = new QLineEdit(form);
    m_link->setPlaceholderText(u"https://g.page/r/…/review"_s);
    m_link->addAction(lineIcon(Icon::link), QLineEdit::LeadingPosition);
    m_link->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
    m_link->setAccessibleName(tr("評價連結"));
    m_linkLabel->setBuddy(m_link);
    column->addWidget(m_link);
    // One label serves as help line and as problem line. Its dynamic property "problem" tells
    // which it is at the moment; refresh() and linkProblem() both read it.
    m_linkHelp = new KitText(QString(), textStyle(TextRole::bodySmall), form);
    m_linkHelp->setWordWrap(true);
    column->addWidget(m_linkHelp);
    m_helpButton = textButton(tr("如何取得 Google 評論連結"), form);
    m_helpButton->setIcon(lineIcon(Icon::help));
    column->addWidget(m_helpButton, 0, Qt::AlignLeft);
    column->addSpacing(8);

    m_delay = new BookingNumberField(tr("完成後多久傳送"), tr("小時"), 3, tr("0＝立即；建議 1–3 小時"), form);
    column->addWidget(new BookingPair(m_delay, new QWidget, 460, form));
    column->addSpacing(14);

    auto *inviteLabel = muted(tr("邀請訊息"), TextRole::labelMedium, form);
    column->addWidget(inviteLabel);
    column->addSpacing(4);
    m_invite = new LimitedTextEdit(TextLimit(reminders::kMaxMessage), form);
    m_invite->setLineRange(2, 4);
    m_invite->setAccessibleName(tr("邀請訊息"));
    inviteLabel->setBuddy(m_invite);
    column->addWidget(m_invite);
    m_inviteProblem = problemText(form);
    column->addWidget(m_inviteProblem);
    column->addWidget(new TextLimitCounter(m_invite, form), 0, Qt::AlignRight);
    column->addSpacing(6);
    const auto fits = [](const QString &text) { return text.size() <= reminders::kMaxMessage; };
    auto *chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(6);
    chipsRow->addWidget(muted(tr("插入變數"), TextRole::bodySmall, form), 0, Qt::AlignVCenter);
    m_inviteChips = new TemplateVariableChips(m_invite, messageVariables(), fits, form);
    m_inviteChips->setFocusesField(true);
    chipsRow->addWidget(m_inviteChips, 1);
    column->addLayout(chipsRow);
    column->addSpacing(8);
    m_firstVisitRow = switchTile(tr("只邀請第一次來的顧客"), &m_firstVisit);
    column->addWidget(m_firstVisitRow);

    m_footnote = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_footnote->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    QWidget *preview = previewFrame(tr("評價邀請預覽"), reviewCardPreview(&m_reviewPreview, &m_reviewButton, nullptr),
                                    m_footnote, nullptr, &m_reviewFrame);
    // The effect sits on the chat-coloured box only, so the preview's title and footnote stay at
    // full strength when refreshPreviews() fades it.
    auto *fade = new QGraphicsOpacityEffect(m_reviewFrame);
    m_reviewFrame->setGraphicsEffect(fade);
    m_reviewSplit = new SplitBox(form, preview, nullptr);

    m_reviewPill = new StatusPill(QString(), StatusTone::neutral);
    m_reviewPill->setDot(true);
    auto *card = new BookingSectionCard(tr("評價邀請"), m_reviewSplit, QMargins(20, 12, 20, 20),
                                        tr("好評是新顧客找到你的關鍵"), lineIcon(Icon::sparkle), m_reviewPill, parent);

    // The shared path of all review inputs: `change` fills in one field of an empty change set,
    // which is merged into the draft before the page is refreshed. The handlers capture this
    // lambda by value, since it goes out of scope when the method returns.
    const auto review = [this](auto change) {
        ReviewSettings::Changes c;
        change(c);
        m_draftR = m_draftR.copyWith(c);
        refresh();
    };
    connect(m_reviewSwitch, &QAbstractButton::clicked, this,
            [review](bool checked) { review([checked](ReviewSettings::Changes &c) { c.enabled = checked; }); });
    connect(m_firstVisit, &QAbstractButton::clicked, this,
            [review](bool checked) { review([checked](ReviewSettings::Changes &c) { c.onlyFirstVisit = checked; }); });
    connect(m_link, &QLineEdit::textChanged, this, [this, review](const QString &text) {
        if (m_resetting)
            return;
        // Typing withdraws the problem mark at once, and the refresh that follows puts the
        // ordinary help text and colour back. The draft takes the trimmed address, so blanks
        // around a pasted one are not saved.
        m_linkHelp->setProperty("problem", false);
        review([text](ReviewSettings::Changes &c) { c.url = text.trimmed(); });
    });
    connect(m_delay, &BookingNumberField::edited, this, [review](const QString &text) {
        // Here 0 is a valid entry, sending at once, so it is accepted, unlike in the completion
        // field. Text that is no number leaves the draft at its last value until save() reports
        // it.
        if (const std::optional<qint64> value = parseDigits(text))
            review([value](ReviewSettings::Changes &c) { c.delayHours = *value; });
    });
    connect(m_invite, &QPlainTextEdit::textChanged, this, [this, review] {
        if (m_resetting)
            return;
        const QString text = m_invite->toPlainText();
        review([text](ReviewSettings::Changes &c) { c.message = text; });
    });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { showGoogleHelp(); });
    // Opens the address of the draft, so a link can be tried out before it is saved. Without a
    // usable web address a click does nothing.
    connect(m_reviewButton, &QAbstractButton::clicked, this, [this] {
        if (isWebAddressWithHost(m_draftR.url))
            openUrl(this, m_draftR.url);
    });
    return card;
}

// Compares the draft with the base and not with the store, so a change in the store alone does not
// count as an unsaved edit.
bool BookingRemindersTab::isDirty() const { return remindersDiffer(m_draftB, m_baseB, m_draftR, m_baseR); }

bool BookingRemindersTab::mayEdit() const { return m_data && m_data->canSettings(); }

// m_chipValues and m_hourChips run in parallel, so the index of the hour is also that of its chip.
// Returns null for an hour that is not offered.
QPushButton *BookingRemindersTab::hourChip(qint64 hours) const
{
    const qsizetype i = m_chipValues.indexOf(hours);
    return i >= 0 ? m_hourChips.value(i) : nullptr;
}

QString BookingRemindersTab::linkLabel() const { return m_linkLabel->text(); }

// Asks isHidden() and not isVisible(): the latter is also false while the tab itself is not on
// screen, and would then deny a problem that is set.
QString BookingRemindersTab::messageProblem() const
{
    return m_messageProblem->isHidden() ? QString() : m_messageProblem->text();
}

QString BookingRemindersTab::linkProblem() const
{
    return m_linkHelp->property("problem").toBool() ? m_linkHelp->text() : QString();
}

QString BookingRemindersTab::inviteProblem() const
{
    return m_inviteProblem->isHidden() ? QString() : m_inviteProblem->text();
}

QString BookingRemindersTab::reminderPreviewText() const { return m_reminderPreview->text(); }

QString BookingRemindersTab::reviewPreviewText() const { return m_reviewPreview->text(); }

qreal BookingRemindersTab::reviewPreviewOpacity() const
{
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_reviewFrame->graphicsEffect());
    return fade ? fade->opacity() : 1.0;
}

QString BookingRemindersTab::reviewFootnote() const { return m_footnote->text(); }

// The member is held as a plain QWidget because SplitBox is local to this code; the cast holds
// since buildReminderCard() assigns nothing else to it.
bool BookingRemindersTab::isSplitSideBySide() const
{
    return static_cast<SplitBox *>(m_reminderSplit)->sideBySide();
}

int BookingRemindersTab::bodyIndex() const { return m_body->currentIndex(); }

BookingUnsavedBar *BookingRemindersTab::unsavedBar() const { return m_scroll->unsavedBar(); }

// Discards every unsaved edit, so callers must make sure that this is wanted: onData() calls it
// only on a clean page, save() only after success.
void BookingRemindersTab::reset()
{
    m_baseB = m_draftB = m_data ? m_data->booking() : BookingSettings();
    m_baseR = m_draftR = m_data ? m_data->review() : ReviewSettings();
    // While this is set, the text handlers leave the draft alone. Draft and base then stay equal
    // even if a field gives its text back in another form, as QPlainTextEdit does when it turns
    // CRLF line ends into LF; otherwise a fresh page could count as edited.
    m_resetting = true;
    m_message->setPlainText(m_baseB.reminderMessage);
    m_autoHours->setText(autoCompleteText(m_baseB.autoCompleteHours));
    m_link->setText(m_baseR.url);
    m_delay->setText(QString::number(m_baseR.delayHours));
    m_invite->setPlainText(m_baseR.message);
    m_resetting = false;
    showProblem(m_messageProblem, std::nullopt);
    m_autoHours->setProblem(std::nullopt);
    m_linkHelp->setProperty("problem", false);
    m_delay->setProblem(std::nullopt);
    showProblem(m_inviteProblem, std::nullopt);
    refresh();
}

// Takes over new store values only when no edit would be lost and the values differ from the base.
// An unrelated change must not refill the fields, since that would move the cursor and clear the
// undo history. The plain refresh is still needed, because permission, shop name and the
// reschedule setting also come from the store.
void BookingRemindersTab::onData()
{
    if (m_data && !isDirty()
        && (reminderSignature(m_data->booking()) != reminderSignature(m_baseB) || !(m_data->review() == m_baseR)))
        reset();
    else
        refresh();
}

// Decides by the draft and not by the chip, which has already flipped its own check mark when
// clicked arrives. refresh() then sets the marks from the resulting list, so chip and draft agree
// even if that list comes back unchanged.
void BookingRemindersTab::toggleHour(qint64 value)
{
    const bool select = !m_draftB.reminderHours.contains(value);
    BookingSettings::Changes c;
    c.reminderHours = toggleReminderHour(m_draftB.reminderHours, value, select);
    m_draftB = m_draftB.copyWith(c);
    refresh();
}

// Runs up to the store call without interruption, then resumes when the reply is there. A second
// call during that time returns at once, so two saves of this tab never overlap.
QCoro::Task<void> BookingRemindersTab::save()
{
    if (m_saving)
        co_return;
    // All five checks run before any result is used, so the user sees every problem at once. They
    // read the fields and not the draft, because the number handlers skip unreadable input: with
    // an empty delay field the draft still holds the last valid number.
    const std::optional<QString> message = reminderMessageProblem(m_message->toPlainText());
    const std::optional<QString> hours = autoCompleteProblem(m_draftB.autoCompleteHours >= 1, m_autoHours->text());
    const std::optional<QString> link = reviewLinkProblem(m_link->text(), m_draftR.enabled);
    const std::optional<QString> delay = reviewDelayProblem(m_delay->text());
    const std::optional<QString> invite = inviteMessageProblem(m_invite->toPlainText(), m_draftR.enabled);
    showProblem(m_messageProblem, message);
    m_autoHours->setProblem(hours);
    m_linkHelp->setProperty("problem", link.has_value());
    if (link)
        m_linkHelp->setText(*link);
    m_delay->setProblem(delay);
    showProblem(m_inviteProblem, invite);
    // Needed before the early return as well: it gives the link's help line its error colour.
    refresh();
    if (message || hours || link || delay || invite) {
        showBookingSnack(this, tr("請檢查標示紅字的欄位"), std::nullopt, true);
        co_return;
    }

    // The tab can be destroyed while the store call is awaited. After the await no member may be
    // touched until `self` has been tested.
    QPointer<BookingRemindersTab> self(this);
    QPointer<BookingStore> data = m_data;
    m_saving = true;
    refresh();
    std::exception_ptr failure;
    try {
        if (!data)
            throw std::runtime_error("no booking store");
        // Taken before the await, so what is sent is fixed from here on; the inputs are disabled
        // by the refresh above until the reply.
        const BookingSettings booking = m_draftB;
        const ReviewSettings review = m_draftR;
        auto task = data->saveReminders(booking, review);
        co_await task;
    } catch (...) {
        // Keeps the error for after the block, so success and failure share the one place that
        // tests `self` and ends the saving state. A missing store gets here too, through the throw
        // above.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Must come before reset(), whose refresh() would otherwise still show the page as saving.
    m_saving = false;
    if (!failure) {
        // Makes the store's present values the new base, which clears the unsaved state. After a
        // failure this is left out: the draft stays, the page remains dirty and the user can try
        // again.
        reset();
        showBookingSnack(this, tr("已儲存提醒與評價設定"));
    } else {
        showBookingSnack(this, tr("儲存失敗：") + bookingErrorText(failure), std::nullopt, true);
    }
    refresh();
}

void BookingRemindersTab::saveShortcut()
{
    if (isDirty() && !m_saving && mayEdit())
        startDetached(save(), "reminders save");
}

// Opens the dialog without blocking and returns it at once. It deletes itself when closed, so a
// caller must not keep the pointer beyond that.
QWidget *BookingRemindersTab::showGoogleHelp()
{
    QWidget *body = columnBox(nullptr, 12);
    auto *column = static_cast<QVBoxLayout *>(body->layout());
    const QStringList steps{
        tr("用管理商家的 Google 帳號登入，在 Google 搜尋你的店名，或開啟「Google 商家檔案」。"),
        tr("在商家管理面板點「索取評論」（Ask for reviews）。"),
        tr("複製畫面上顯示的連結（通常以 https://g.page/r/ 開頭），貼到「評價連結」。"),
    };
    for (int i = 0; i < steps.size(); ++i) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new StepBadge(i + 1, body), 0, Qt::AlignTop);
        auto *text = new KitText(steps[i], textStyle(TextRole::bodyMedium).withLineHeight(1.5), body);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addLayout(line);
    }
    auto *tip = new Callout(tr("也可以用其他平台的評價網址（例如 Facebook 粉絲專頁評論）。貼上後可按右側預覽的「留下評價」確認能正常開啟。"),
                            StatusTone::neutral, body);
    tip->setIcon(lineIcon(Icon::lightbulb));
    column->addWidget(tip);

    auto *dialog = new AppDialog(tr("如何取得 Google 評論連結"), lineIcon(Icon::help), body, dialogParentOf(this));
    dialog->setObjectName(u"googleReviewHelp"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGroupKey(u"bookings"_s);
    dialog->setMaxWidth(460);
    QPushButton *open = textButton(tr("開啟 Google 商家檔案"), dialog);
    QPushButton *done = filledButton(tr("知道了"), dialog);
    dialog->setActions({open, done});
    // Leaves the dialog open, so the steps can still be read beside the browser.
    connect(open, &QPushButton::clicked, dialog, [dialog] { openUrl(dialog, kGoogleBusiness); });
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    return dialog;
}

// The offered hours depend on the hours in the draft, so this runs on every refresh but builds new
// chips only when the list has changed. Keeping the old ones otherwise preserves keyboard focus
// while the user types or clicks elsewhere.
void BookingRemindersTab::rebuildHourChips()
{
    const QList<qint64> choices = reminderHourChoices(m_draftB.reminderHours);
    if (choices == m_chipValues)
        return;
    clearLayout(m_chipFlow);
    m_hourChips.clear();
    m_chipValues = choices;
    for (qint64 value : choices) {
        QPushButton *chip = outlinedButton(reminderChipLabel(value), m_chipBox);
        chip->setCheckable(true);
        chip->setAccessibleName(reminderChipLabel(value));
        // Captures the hour by value, so each chip keeps its own after the loop has moved on.
        connect(chip, &QPushButton::clicked, this, [this, value] { toggleHour(value); });
        m_chipFlow->addWidget(chip);
        m_hourChips.append(chip);
    }
}

// Can be called at any time after build() and as often as needed. It never writes to the editable
// text fields, so a refresh on every key press does not disturb the cursor or the text being
// typed.
void BookingRemindersTab::refresh()
{
    m_body->showState(m_data);
    const bool may = mayEdit();
    const bool editable = may && !m_saving;
    const bool dirty = isDirty();

    m_headerSave->setVisible(may);
    setButtonBusy(m_headerSave, m_saving, {}, true);
    // During a save the button's state belongs to setButtonBusy(); only afterwards does the
    // unsaved state decide whether it can be pressed.
    if (!m_saving)
        m_headerSave->setEnabled(dirty);
    m_scroll->setUnsavedState(dirty, m_saving);
    m_readOnly->setVisible(!may);

    // Reminders.
    const bool hasHours = !m_draftB.reminderHours.isEmpty();
    m_reminderPill->setLabel(hasHours ? tr("已開啟") : tr("未開啟"));
    m_reminderPill->setTone(hasHours ? StatusTone::success : StatusTone::neutral);
    m_hoursHelpText = reminderHoursHelp(m_draftB.reminderHours);
    m_hoursHelp->setText(m_hoursHelpText);
    rebuildHourChips();
    // Must follow rebuildHourChips(), which may just have replaced the chips; new ones start
    // unchecked.
    for (qsizetype i = 0; i < m_hourChips.size(); ++i) {
        m_hourChips[i]->setChecked(m_draftB.reminderHours.contains(m_chipValues[i]));
        m_hourChips[i]->setEnabled(editable);
    }
    m_message->setEnabled(editable);
    m_messageChips->setEnabled(editable);
    // Read from the store and not from the draft: this page does not edit it, and the draft may
    // hold an older value while edits are unsaved.
    const bool reschedule = m_data ? m_data->booking().allowCustomerReschedule : true;
    m_confirmCallout->setMessage(reminderConfirmNote(reschedule));

    // Automatic completion.
    const bool autoOn = m_draftB.autoCompleteHours >= 1;
    m_autoSwitch->setChecked(autoOn);
    m_autoSwitch->setEnabled(editable);
    m_autoRow->setSubtitle(autoCompleteSubtitle(m_draftB.autoCompleteHours));
    m_autoFieldBox->setVisible(autoOn);
    m_autoHours->setEditable(editable);

    // Review invitations.
    m_reviewPill->setLabel(m_draftR.enabled ? tr("已開啟") : tr("未開啟"));
    m_reviewPill->setTone(m_draftR.enabled ? StatusTone::success : StatusTone::neutral);
    m_reviewSwitch->setChecked(m_draftR.enabled);
    m_reviewSwitch->setEnabled(editable);
    // The asterisk appears only while invitations are on, in step with save(), which passes the
    // same flag to the check of the link.
    m_linkLabel->setText(m_draftR.enabled ? tr("評價連結 *") : tr("評價連結"));
    m_link->setEnabled(editable);
    // The problem's text was set by save() and is left as it is; only the colour is applied.
    // Without a problem both text and colour are set again, which also removes an earlier problem.
    if (m_linkHelp->property("problem").toBool()) {
        m_linkHelp->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    } else {
        m_linkHelp->setText(tr("按鈕「留下評價」會開啟這個網址"));
        m_linkHelp->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    }
    m_delay->setEditable(editable);
    m_invite->setEnabled(editable);
    m_inviteChips->setEnabled(editable);
    m_firstVisit->setChecked(m_draftR.onlyFirstVisit);
    m_firstVisit->setEnabled(editable);
    m_firstVisitRow->setSubtitle(m_draftR.onlyFirstVisit ? tr("收過邀請的顧客不會再收到")
                                                         : tr("每次完成預約都會邀請（同一筆預約只送一次）"));
    refreshPreviews();
}

void BookingRemindersTab::refreshPreviews()
{
    // Without a store the shop name is empty and the samples are rendered with that.
    const QString shop = m_data ? m_data->shopName() : QString();
    const QString reminder = renderSampleTemplate(m_draftB.reminderMessage, shop);
    m_reminderPreview->setText(reminder.trimmed().isEmpty() ? tr("（提醒訊息）") : reminder);
    const QString invite = renderSampleTemplate(m_draftR.message, shop);
    m_reviewPreview->setText(invite.trimmed().isEmpty() ? tr("（邀請訊息）") : invite);
    // Has to come after the new texts are set, because the height held is worked out from the text
    // as it wraps now.
    holdCardHeight(m_reminderPreview);
    holdCardHeight(m_reviewPreview);
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_reviewFrame->graphicsEffect()))
        fade->setOpacity(m_draftR.enabled ? 1.0 : 0.55);
    // The qualifier is needed: inside the class the plain name finds the member reviewFootnote(),
    // which takes no arguments and hides the free function.
    m_footnote->setText(tovalia::reviewFootnote(m_draftR.enabled, m_draftR.delayHours));
}

} // namespace tovalia

#include "moc_booking_reminders_tab.cpp"
