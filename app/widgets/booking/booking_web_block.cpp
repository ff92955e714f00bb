/*
 * Edits the web booking switch and notice as a draft against a baseline last taken from the store.
 * User edits and store changes end in refresh(), which derives the pill, the texts and the enabled
 * state of the controls from the draft, the baseline, the store and m_saving. reset() moves both
 * draft and baseline to the store's values, while runSave() sends the draft and calls reset() once
 * that succeeds. With no store, or one whose v9() is false, a hint page replaces the form.
 */
#include "widgets/booking/booking_web_block.h"
#include "widgets/common/spinner.h"

#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/common/icons.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/copy_field.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/url_opening.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    // The colour is read at each paint, so a repaint after a theme change picks up the new one.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTokens().border); }
};

} // namespace

// ---- BookingWebBlock

BookingWebBlock::BookingWebBlock(BookingStore *data, QWidget *parent)
    : SectionCard(tr("網頁預約"), lineIcon(Icon::globe), nullptr, QMargins(0, 0, 0, 0), true, parent),
      m_data(data)
{
    setSubtitle(tr("沒有 LINE 的顧客也能用網頁預約；可以放在 Google 商家、IG 個人檔案或官網。"));
    setGroupKey(u"bookings"_s);
    m_pill = new StatusPill(QString(), StatusTone::neutral);
    m_pill->setDot(true);
    setTrailing(m_pill);

    // Page 0 is the hint and page 1 the form; refresh() and showsUpgradeHint() rely on this order.
    // The hint page stays empty until refresh() needs it.
    m_stack = new QStackedWidget;
    auto *hintBox = new QWidget;
    auto *hintColumn = new QVBoxLayout(hintBox);
    hintColumn->setContentsMargins(20, 16, 20, 20);
    m_stack->addWidget(hintBox);

    m_form = new QWidget;
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *group = new SettingsGroup(m_form);
    m_switchRow = new SettingsRow(tr("開放網頁預約"), lineIcon(Icon::globe));
    m_switch = new ToggleSwitch(tr("開放網頁預約"));
    m_switchRow->setTrailing(m_switch);
    group->addChild(m_switchRow);
    column->addWidget(group);
    column->addWidget(new Divider(m_form));

    auto *body = new QWidget(m_form);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(20, 16, 20, 20);
    bodyColumn->setSpacing(0);
    auto *noticeLabel = new KitText(tr("網頁上方的說明文字（選填）"), textStyle(TextRole::labelMedium), body);
    noticeLabel->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    bodyColumn->addWidget(noticeLabel);
    bodyColumn->addSpacing(4);
    m_notice = new LimitedTextEdit(TextLimit(kMaxNotice), body);
    m_notice->setLineRange(2, 5);
    m_notice->setPlaceholderText(tr("例如：週一公休。預約後如需取消，請透過 LINE 或來電告知。"));
    m_notice->setAccessibleName(tr("網頁上方的說明文字（選填）"));
    noticeLabel->setBuddy(m_notice);
    bodyColumn->addWidget(m_notice);
    auto *counter = new TextLimitCounter(m_notice, body);
    bodyColumn->addWidget(counter, 0, Qt::AlignRight);
    bodyColumn->addSpacing(12);

    bodyColumn->addWidget(new KitText(tr("預約網址"), textStyle(TextRole::titleSmall), body));
    bodyColumn->addSpacing(6);
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    m_address = new CopyField(QString(), tr("預約網址"), body);
    addressRow->addWidget(m_address, 1);
    m_open = outlinedButton(tr("開啟"), body);
    m_open->setIcon(lineIcon(Icon::openInNew));
    addressRow->addWidget(m_open, 0, Qt::AlignVCenter);
    bodyColumn->addLayout(addressRow);
    bodyColumn->addSpacing(6);
    m_note = new KitText(QString(), textStyle(TextRole::bodySmall), body);
    m_note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    bodyColumn->addWidget(m_note);
    bodyColumn->addSpacing(16);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    actions->addStretch(1);
    m_revert = textButton(tr("還原"), body);
    actions->addWidget(m_revert);
    actions->addSpacing(8);
    m_saveSpinner = new SpinnerWidget(16, 2, {}, body);
    actions->addWidget(m_saveSpinner, 0, Qt::AlignVCenter);
    m_save = filledButton(tr("儲存網頁預約"), body);
    m_save->setIcon(lineIcon(Icon::save));
    actions->addWidget(m_save);
    bodyColumn->addLayout(actions);
    column->addWidget(body);
    m_stack->addWidget(m_form);
    setContent(m_stack);

    // Listens to clicked rather than toggled, because refresh() calls setChecked() itself and only
    // the user's own clicks may change the draft.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool checked) {
        m_enabled = checked;
        refresh();
    });
    connect(m_notice, &QPlainTextEdit::textChanged, this, &BookingWebBlock::refresh);
    connect(m_open, &QPushButton::clicked, this, [this] { openUrl(this, m_address->value()); });
    connect(m_revert, &QPushButton::clicked, this, &BookingWebBlock::reset);
    connect(m_save, &QPushButton::clicked, this, &BookingWebBlock::save);
    if (data)
        connect(data, &BookingStore::changed, this, &BookingWebBlock::onData);
    // Runs after the connections and once all widgets exist, since reset() and refresh() touch
    // them. The refresh() below also covers a null store, for which nothing is taken.
    takeFromStoreOnce();
    refresh();
}

void BookingWebBlock::takeFromStoreOnce()
{
    if (m_taken || !m_data)
        return;
    m_taken = true;
    reset();
}

void BookingWebBlock::reset()
{
    if (!m_data)
        return;
    // The baseline is set before the text: setPlainText() emits textChanged, which runs refresh(),
    // and that must already compare against the new values.
    m_enabled = m_baseEnabled = m_data->webEnabled();
    m_baseNotice = m_data->webNotice();
    m_notice->setPlainText(m_data->webNotice());
    refresh();
}

bool BookingWebBlock::isDirty() const
{
    // Compares with the baseline, not with the store's present values. Spaces and line breaks
    // around the notice do not count, so adding a blank line at its end leaves the draft clean.
    return m_enabled != m_baseEnabled || m_notice->toPlainText().trimmed() != m_baseNotice.trimmed();
}

// Also false during a save, which locks the fields so that the user cannot change the draft being
// sent.
bool BookingWebBlock::isEditable() const { return m_data && m_data->v9() && m_data->canSettings() && !m_saving; }

bool BookingWebBlock::showsUpgradeHint() const { return m_stack->currentIndex() == 0; }

// m_hintValue outlives the hint page, so it is reported only while that page shows.
QString BookingWebBlock::hintText() const { return showsUpgradeHint() ? m_hintValue : QString(); }

QString BookingWebBlock::addressNote() const { return m_note->text(); }

void BookingWebBlock::onData()
{
    if (!m_data)
        return;
    // A dirty draft keeps both its edits and its old baseline. The card is still refreshed, since
    // the version, permission or address may have changed.
    if (!isDirty() && (m_data->webEnabled() != m_baseEnabled || m_data->webNotice() != m_baseNotice))
        reset();
    else
        refresh();
}

void BookingWebBlock::refresh()
{
    const bool v9 = m_data && m_data->v9();
    // Returns before the form is touched, so the code below can use m_data without a null check.
    if (!v9) {
        QString version = m_data ? m_data->workerVersion() : QString();
        if (version.isEmpty())
            version = tr("舊版");
        const QString text = tr("需要先把雲端客服更新到 0.9.0") + tr("（目前 ") + version + tr("），才能開放網頁預約。");
        // The hint is rebuilt only when its text changes, for instance when the reported version
        // does; other refreshes keep the widget.
        if (!m_hint || m_hintValue != text) {
            delete m_hint;
            m_hint = new BookingHint(text, lineIcon(Icon::systemUpdate), u"warn"_s);
            m_hintValue = text;
            m_stack->widget(0)->layout()->addWidget(m_hint);
        }
        m_stack->setCurrentIndex(0);
        m_pill->hide();
        return;
    }
    m_stack->setCurrentIndex(1);
    const bool dirty = isDirty();
    const bool editable = isEditable();
    m_pill->show();
    // Unsaved edits take precedence; otherwise the pill tells the saved state. Turning the switch
    // on therefore shows the warning label first, and the open label only after the save.
    if (dirty) {
        m_pill->setLabel(tr("尚未儲存"));
        m_pill->setTone(StatusTone::warning);
    } else if (m_baseEnabled) {
        m_pill->setLabel(tr("開放中"));
        m_pill->setTone(StatusTone::success);
    } else {
        m_pill->setLabel(tr("未開放"));
        m_pill->setTone(StatusTone::neutral);
    }
    m_switch->setChecked(m_enabled);
    m_switch->setEnabled(editable);
    m_switchRow->setSubtitle(m_enabled ? tr("任何人打開網址都能預約（需填姓名與手機）")
                                       : tr("關閉時網頁只顯示「線上預約尚未開放」"));
    m_notice->setEnabled(editable);
    const QString address = m_data->bookingPageUrl();
    // This runs on every keystroke in the notice, so an unchanged address is left alone.
    if (m_address->value() != address)
        m_address->setValue(address);
    m_open->setEnabled(!address.isEmpty());
    m_note->setText(m_baseEnabled ? tr("顧客預約後的通知、確認規則與 LINE 預約相同。")
                                  : tr("開放並儲存後，網址才會顯示預約頁面。"));
    // Reverting needs no settings permission, only a dirty draft and no save under way.
    m_revert->setEnabled(dirty && !m_saving);
    m_save->setEnabled(dirty && editable);
    m_save->setVisible(!m_saving);
    m_saveSpinner->setVisible(m_saving);
}

void BookingWebBlock::save()
{
    // Repeats the button's conditions for callers in code. As isEditable() is false during a save,
    // a second call cannot start another one.
    if (!isDirty() || !isEditable())
        return;
    startDetached(runSave(), "web booking save");
}

QCoro::Task<void> BookingWebBlock::runSave()
{
    // The card may be destroyed while the save is awaited; no member may be used after the await
    // until this pointer is checked.
    QPointer self(this);
    const QString notice = m_notice->toPlainText().trimmed();
    // Counts code points rather than UTF-16 units: an emoji outside the basic plane counts as 1,
    // though it takes 2 units in a QString.
    if (notice.toUcs4().size() > kMaxNotice) {
        showBookingSnack(this, tr("說明文字最多 500 字"), std::nullopt, true);
        co_return;
    }
    // The refresh swaps the save button for the spinner and disables the fields.
    m_saving = true;
    refresh();
    QString failure;
    try {
        auto task = m_data->saveWebBooking(m_enabled, notice);
        co_await task;
    } catch (const std::exception &e) {
        // A null failure is read as success below, so this text must not be a null string.
        failure = bookingErrorText(e);
    }
    if (!self)
        co_return;
    // Cleared before reset(), whose refresh would otherwise still show the saving state.
    m_saving = false;
    if (failure.isNull()) {
        // Takes the stored values as the new baseline, so the message below goes by m_baseEnabled
        // after the save. On failure the draft stays as it is and can be saved again.
        reset();
        showBookingSnack(this, m_baseEnabled ? tr("已開放網頁預約") : tr("已儲存網頁預約設定"));
    } else {
        showBookingSnack(this, tr("儲存失敗：") + failure, std::nullopt, true);
    }
    // The failure path has not refreshed yet and needs this to bring the save button back.
    refresh();
}

} // namespace tovalia

#include "moc_booking_web_block.cpp"
