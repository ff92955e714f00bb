/*
 * Edits the AI settings through one draft, m_draft, and lets the user save or revert it as a
 * whole. A control writes its field of the draft and then calls refresh(), which works out texts,
 * visibility and enabled states from the draft, the stores and the worker version. save() sends
 * the draft, after a live test when an external model has changed, and applies the record that
 * comes back as the new base. The on/off switch goes around the draft: it saves at once through
 * the store, and enabled() reads the result from there. m_refreshing keeps the widgets' own change
 * signals from being taken for edits, and m_saving holds edits off while a save is under way.
 */
#include "widgets/ai/ai_settings_form.h"

#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "theme/app_theme.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/ai/ai_display_widgets.h"
#include "core/clock.h"
#include "models/ai/ai_chain_rules.h"
#include "models/ai/ai_provider_rules.h"
#include "widgets/ai/ai_enabled_switch.h"
#include "widgets/ai/ai_external_limits.h"
#include "widgets/ai/ai_model_chain.h"
#include "widgets/ai/ai_model_choice.h"
#include "widgets/ai/ai_model_test.h"
#include "widgets/ai/ai_provider_picker.h"
#include "widgets/ai/ai_settings_cards.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/meters.h"
#include "widgets/common/toast_host.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QEasingCurve>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Groups digits the Taiwanese way whatever the system locale is, so 10000 reads "10,000".
QString grouped(qint64 value) { return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(value); }

QVBoxLayout *column(QWidget *owner, int spacing, const QMargins &margins = QMargins())
{
    // The default QMargins() is zero on all four sides and replaces the style's own margins, so
    // nested columns line up with the card's padding.
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// A card titled `title` holding `body`.
AppCard *card(const QString &title, const QIcon &icon, QWidget *body, const QString &subtitle = {},
              SectionHeader **headerOut = nullptr)
{
    auto *inner = new QWidget;
    auto *layout = column(inner, 16);
    auto *header = new SectionHeader(title, icon);
    header->setGroupKey(u"ai"_s);
    if (!subtitle.isEmpty())
        header->setSubtitle(subtitle);
    // Gives the caller the header so that it can retitle the card later. The limit card needs this
    // because its title and subtitle depend on the chosen provider.
    if (headerOut)
        *headerOut = header;
    layout->addWidget(header);
    layout->addWidget(body);
    return new AppCard(inner, QMargins(20, 18, 20, 18));
}

// A line edit that keeps only ASCII digits of what is typed or pasted, then at most `max` of them.
void digitsOnly(QLineEdit *field, int max)
{
    // setText() does not emit textEdited, so the filtered text is announced by hand for the other
    // listeners. That second round finds nothing left to filter and stops. Typing "12a3" thus ends
    // as "123", and a listener that reads the field instead of the signal's argument sees "123"
    // both times.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, max](const QString &typed) {
        QString digits;
        for (const QChar c : typed)
            if (c >= u'0' && c <= u'9')
                digits += c;
        digits.truncate(max);
        if (digits != typed) {
            // setText() puts the caret at the end, so its old place is kept and bounded by the new
            // length. Otherwise, correcting a character in the middle would throw the caret to the
            // end.
            const int cursor = std::min<int>(field->cursorPosition(), static_cast<int>(digits.size()));
            field->setText(digits);
            field->setCursorPosition(cursor);
            Q_EMIT field->textEdited(digits);
        }
    });
}

// refresh() pairs these amounts with m_chips by index, so the buttons must be made in this order
// and one for each amount. They must also stay above zero, because refresh() compares an invalid
// limit as 0 and expects no match.
constexpr qint64 kChips[] = {5000, 10000, 20000};

// The store's on/off save while the store lives (a plain coroutine: nothing captured to outlive).
QCoro::Task<void> setEnabledThrough(QPointer<AiSettingsStore> store, bool value)
{
    // The guarded pointer is empty if the store was deleted before this step ran; then nothing is
    // saved and the task simply ends.
    if (!store)
        co_return;
    auto saving = store->setEnabled(value);
    co_await saving;
}

} // namespace

// Exact model ids that bring up the warning callout in retiredCalloutShown(). The comparison is
// case-sensitive and on the whole trimmed id, so each variant of a model, such as the -awq and
// -fp8 ones, needs its own entry.
const QStringList &AiSettingsForm::retiredModels()
{
    static const QStringList ids{
        u"@cf/meta/llama-3.1-8b-instruct"_s,     u"@cf/meta/llama-3.1-8b-instruct-awq"_s,
        u"@cf/meta/llama-3.1-8b-instruct-fp8"_s, u"@cf/meta/llama-3.1-70b-instruct"_s,
        u"@cf/meta/llama-3-8b-instruct"_s,       u"@cf/meta/llama-3.2-1b-instruct"_s,
        u"@cf/meta/llama-3.2-3b-instruct"_s,     u"@cf/qwen/qwen3-30b-a3b-fp8"_s,
        u"@cf/qwen/qwq-32b"_s,                   u"@cf/google/gemma-3-12b-it"_s,
    };
    return ids;
}

AiSettingsForm::AiSettingsForm(AiSettingsStore *store, KbStore *kbStore, AiProvidersStore *providers,
                               const AiSettings &settings, std::function<void(const AiSettings &)> onSaved,
                               QWidget *overlay, QWidget *parent)
    : QWidget(parent), m_store(store), m_kb(kbStore), m_providers(providers), m_onSaved(std::move(onSaved)),
      m_overlay(overlay)
{
    // The draft is filled before build() because the model and limit fields take their first text
    // from it. refresh() comes last in the constructor since it touches the widgets of every card
    // and the save bar.
    m_draft.apply(settings);
    build();
    // On an overlay the bar floats over the page instead of scrolling with it; without one it lies
    // on the form itself.
    buildSaveBar(overlay ? overlay : this);
    // Either store can change while the form is open: the knowledge base alters the meter and its
    // line, the providers alter key states and model lists. Both are only read in refresh(), so no
    // other handling is needed.
    if (m_kb)
        connect(m_kb, &AiStore::changed, this, &AiSettingsForm::refresh);
    if (m_providers)
        connect(m_providers, &AiStore::changed, this, &AiSettingsForm::refresh);
    // Qt maps CTRL to Command and META to Control on macOS, so both chords are registered. The
    // context limits them to when the focus is inside the form. save() checks for itself whether
    // there is anything to save, so the shortcut needs no condition.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::META | Qt::Key_S)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { startDetached(save(), "AI settings save"); });
    }
    refresh();
}

AiSettingsForm::~AiSettingsForm()
{
    // A bar placed on the overlay is not a child of the form, so Qt would leave it behind with
    // buttons that do nothing. When the form is its parent, the ordinary deletion of children
    // takes care of it.
    if (m_saveBar && m_saveBar->parent() != this)
        delete m_saveBar;
}

AiSettingsDraft::Context AiSettingsForm::context() const
{
    // Gathers what the draft's rules need from outside the draft. It is built anew on each call,
    // so a new worker version or key state counts at the next refresh().
    AiSettingsDraft::Context c;
    c.workerVersion = workerVersion();
    c.providersMissing = m_providers && m_providers->missing();
    // The callback captures a guarded pointer to the store and not the form, so a card that holds
    // on to it does not depend on the form's lifetime. Its answer has three states: nullopt while
    // the keys are unknown, which differs from false for a provider known to have no key.
    QPointer<AiProvidersStore> providers = m_providers;
    c.keyConfigured = [providers](const QString &provider) -> std::optional<bool> {
        if (!providers || !providers->loaded())
            return std::nullopt;
        return providers->keyOf(provider).configured;
    };
    return c;
}

QString AiSettingsForm::workerVersion() const
{
    // The version reported by the cloud record wins when it is not empty, then the one stored with
    // the workspace. An empty result means unknown, and the notices then say 舊版 in place of a
    // number.
    WorkspaceController *ws = m_store && m_store->api() ? m_store->api()->workspaceController() : nullptr;
    if (!ws)
        return {};
    if (ws->cloud() && !ws->cloud()->version.isEmpty())
        return ws->cloud()->version;
    if (ws->workspace() && ws->workspace()->workerVersion)
        return *ws->workspace()->workerVersion;
    return {};
}

bool AiSettingsForm::isOwner() const
{
    // Without a store, an API or a controller the answer is false, so the notices fall back to the
    // wording that asks the reader to tell the owner.
    WorkspaceController *ws = m_store && m_store->api() ? m_store->api()->workspaceController() : nullptr;
    return ws && ws->isOwner();
}

bool AiSettingsForm::enabled() const
{
    // The store comes first because the switch saves there directly, without passing through the
    // draft. The draft's base only answers while the store holds no settings.
    if (m_store && m_store->settings())
        return m_store->settings()->enabled;
    return m_draft.base.enabled;
}

// ---- Building

void AiSettingsForm::build()
{
    auto *layout = column(this, 16);
    layout->addWidget(buildEnabledCard());
    layout->addWidget(buildGroupCard());
    layout->addWidget(buildModelCard());
    // The chain card gets a pointer to the form's own draft and edits it in place, then calls back
    // so the form refreshes. The draft therefore has to stay at the same address for as long as
    // the card lives, which being a member gives it.
    m_chainCard = new AiModelChainCard(
        &m_draft, [this] { refresh(); },
        [this](QWidget *context, const QString &current, std::function<void(const QString &)> onPick) {
            return modelMenu(context, current, std::move(onPick));
        },
        [this] { scrollToModel(); });
    layout->addWidget(m_chainCard);
    m_extCard = new AiExternalLimitsCard(&m_draft, [this] { refresh(); });
    layout->addWidget(m_extCard);
    auto *pair = new QWidget;
    // A plain QBoxLayout is used because its direction can be changed later: setWide() turns the
    // same two cards from stacked to side by side without rebuilding them. The equal stretch gives
    // them equal shares.
    m_pair = new QBoxLayout(QBoxLayout::TopToBottom, pair);
    m_pair->setContentsMargins(0, 0, 0, 0);
    m_pair->setSpacing(16);
    m_pair->addWidget(buildLimitCard(), 1);
    m_pair->addWidget(buildKbCard(), 1);
    layout->addWidget(pair);
    layout->addWidget(buildQuotaCard());
    // Empty room at the end of the page so that the last card can be scrolled clear of the
    // floating save bar. refresh() shows it only together with the bar, and trailingSpace()
    // reports its height.
    m_space = new QWidget;
    m_space->setFixedHeight(72);
    layout->addWidget(m_space);
}

QWidget *AiSettingsForm::buildEnabledCard()
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QWidget;
    auto *v = column(texts, 4);
    m_enabledTitle = aiText(QString(), TextRole::titleMedium, false, 600);
    m_enabledText = aiText(QString(), TextRole::bodySmall, true);
    v->addWidget(m_enabledTitle);
    v->addWidget(m_enabledText);
    row->addWidget(texts, 1);
    m_enabledSwitch = new QCheckBox;
    m_enabledSwitch->setAccessibleName(tr("AI 自動回覆"));
    // clicked comes from the user and not from setChecked(), so refresh() can set the switch
    // without starting a save. By then the box has already flipped itself; the next refresh() puts
    // it back to the real state, whether or not the change went through.
    connect(m_enabledSwitch, &QCheckBox::clicked, this, [this](bool on) { toggleEnabled(on); });
    m_enabledBusy = aiText(tr("處理中…"), TextRole::labelSmall, true);
    row->addWidget(m_enabledBusy);
    row->addWidget(m_enabledSwitch);
    return new AppCard(body, QMargins(20, 18, 20, 18));
}

QWidget *AiSettingsForm::buildGroupCard()
{
    auto *body = new QWidget;
    auto *v = column(body, 12);
    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QWidget;
    auto *tv = column(texts, 4);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(aiText(tr("在 LINE 群組回覆"), TextRole::titleMedium, false, 600));
    m_groupPill = aiText(QString(), TextRole::labelSmall, true, 600);
    titleRow->addWidget(m_groupPill);
    titleRow->addStretch(1);
    tv->addLayout(titleRow);
    tv->addWidget(aiText(tr("官方帳號被加進 LINE 群組或多人聊天時，是否用 AI 回答。關閉時在群組裡完全不會自動回覆。"),
                       TextRole::bodySmall, true));
    row->addWidget(texts, 1);
    m_groupSwitch = new QCheckBox;
    m_groupSwitch->setAccessibleName(tr("在 LINE 群組回覆"));
    connect(m_groupSwitch, &QCheckBox::clicked, this, [this](bool on) { setGroupReply(on); });
    row->addWidget(m_groupSwitch);
    v->addWidget(top);

    // This callout and m_groupBlock below exclude each other: the callout shows when group replies
    // are not supported, the block only when they are supported and switched on.
    m_groupUpdate = new Callout(QString(), StatusTone::warning);
    v->addWidget(m_groupUpdate);

    m_groupBlock = new QWidget;
    auto *bv = column(m_groupBlock, 8, QMargins(16, 8, 0, 0));
    auto *mentionRow = new QHBoxLayout;
    mentionRow->addWidget(aiText(tr("只在被 @ 提及時回答"), TextRole::bodyMedium, false, 600), 1);
    m_mentionSwitch = new QCheckBox;
    m_mentionSwitch->setAccessibleName(tr("只在被 @ 提及時回答"));
    connect(m_mentionSwitch, &QCheckBox::clicked, this, [this](bool on) {
        // Written without asking m_saving because refresh() disables this switch for the length of
        // a save.
        m_draft.groupMentionOnly = on;
        refresh();
    });
    mentionRow->addWidget(m_mentionSwitch);
    bv->addLayout(mentionRow);
    m_mentionText = aiText(QString(), TextRole::bodySmall, true);
    bv->addWidget(m_mentionText);
    m_groupInfo = new Callout(QString());
    bv->addWidget(m_groupInfo);
    v->addWidget(m_groupBlock);
    return new AppCard(body, QMargins(20, 18, 20, 18));
}

QWidget *AiSettingsForm::buildModelCard()
{
    auto *body = new QWidget;
    auto *v = column(body, 8);
    m_picker = new AiProviderPicker([this](const QString &provider) { selectProvider(provider); });
    v->addWidget(m_picker);
    m_extNotice = new Callout(QString(), StatusTone::warning);
    v->addWidget(m_extNotice);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, currentTokens().border);
    divider->setPalette(pal);
    v->addSpacing(4);
    v->addWidget(divider);
    v->addSpacing(4);
    // The keys panel takes the workspace's clock when there is one and the system clock otherwise,
    // so it is given a clock even without a controller.
    WorkspaceController *ws = m_store && m_store->api() ? m_store->api()->workspaceController() : nullptr;
    const Clock *clock = ws && ws->clock() ? ws->clock() : SystemClock::instance();
    m_keyPanel = new AiKeyPanel(m_providers, clock);
    v->addWidget(m_keyPanel);
    m_privacy = new Callout(QString(), StatusTone::info);
    m_privacy->setIcon(lineIcon(Icon::lock));
    v->addWidget(m_privacy);
    m_extList = new AiExtModelList(m_providers, [this](const QString &id) { pickModel(id); });
    v->addWidget(m_extList);
    m_cfOverline = new AiOverline(tr("Cloudflare 模型・速度、準確度與每日可回覆則數（以每日免費 10,000 Neurons 估算）"));
    v->addWidget(m_cfOverline);
    m_modelGrid = new AiModelGrid([this](const QString &id) { pickModel(id); });
    v->addWidget(m_modelGrid);
    auto *label = aiText(tr("模型 ID"), TextRole::labelMedium, false, 600);
    v->addWidget(label);
    m_modelField = new QLineEdit(m_draft.model);
    m_modelField->setAccessibleName(tr("模型 ID"));
    m_modelField->addAction(lineIcon(Icon::settings), QLineEdit::LeadingPosition);
    nameFieldIcons(m_modelField, m_modelField->accessibleName());
    QFont mono = monospaceFont(textStyle(TextRole::bodyMedium));
    mono.setPointSizeF(13.5);
    m_modelField->setFont(mono);
    label->setBuddy(m_modelField);
    // textChanged also fires for setText(), which refresh() uses to bring the field in line with
    // the draft. Without the m_refreshing test that would start a second refresh() inside the
    // first.
    connect(m_modelField, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (m_refreshing)
            return;
        m_draft.model = t;
        refresh();
    });
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(0);
    m_modelPrefix = new QLabel;
    m_modelPrefix->setObjectName(u"aiModelPrefix"_s);
    // The label's content is part of a model id, so it is fixed to plain text instead of letting
    // QLabel guess whether it is markup.
    m_modelPrefix->setTextFormat(Qt::PlainText);
    m_modelPrefix->setFont(mono);
    fieldRow->addWidget(m_modelPrefix);
    fieldRow->addWidget(m_modelField, 1);
    v->addLayout(fieldRow);
    m_modelError = aiText(QString(), TextRole::bodySmall);
    m_modelError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    v->addWidget(m_modelError);
    m_modelHint = aiText(QString(), TextRole::bodySmall, true);
    m_modelHint->setMaxLines(2);
    v->addWidget(m_modelHint);
    auto *retired = new Callout(tr("這個模型已被 Cloudflare 停用或即將停用，AI 可能無法回覆。建議改用上方的模型。"),
                                StatusTone::danger);
    retired->setIcon(lineIcon(Icon::warning));
    m_retired = retired;
    v->addWidget(m_retired);
    m_testPanel = new AiModelTestPanel([this] { startDetached(testModel(), "AI model test"); });
    v->addWidget(m_testPanel);
    m_modelCard = card(tr("AI 模型"), lineIcon(Icon::sparkle), body,
                       tr("選擇 AI 供應商與模型：Cloudflare 免費額度，或自備 OpenAI／Gemini 的 API key"));
    return m_modelCard;
}

QList<AiModelMenuEntry> AiSettingsForm::modelMenuEntries(const QString &current) const
{
    // Collects the ids already in use, namely the main model and, where a chain is supported, the
    // backups now shown. The menu builder receives them next to `current`, the entry being
    // changed.
    const AiSettingsDraft::Context ctx = context();
    QStringList taken{m_draft.composedModel()};
    if (m_draft.chainSupported(ctx))
        taken += m_draft.shownChain(ctx);
    return aiModelMenuEntries(current, taken, m_providers.data());
}

QMenu *AiSettingsForm::modelMenu(QWidget *context, const QString &current, std::function<void(const QString &)> onPick)
{
    return aiModelMenu(context, modelMenuEntries(current), current, std::move(onPick));
}

void AiSettingsForm::pickModel(const QString &id)
{
    // Shared by the Cloudflare grid and the external list. Only the draft is written; the text
    // field, the hint and the selected card follow from refresh().
    if (m_saving)
        return;
    m_draft.model = id;
    refresh();
}

QWidget *AiSettingsForm::buildLimitCard()
{
    auto *body = new QWidget;
    auto *v = column(body, 8);
    v->addWidget(aiText(tr("每日 Neurons 上限"), TextRole::labelMedium, false, 600));
    auto *fieldRow = new QHBoxLayout;
    m_limitField = new QLineEdit(m_draft.limit);
    m_limitField->setAccessibleName(tr("每日 Neurons 上限"));
    m_limitField->setInputMethodHints(Qt::ImhDigitsOnly);
    // Must be connected before the handler below, so that the field already holds the filtered
    // text when that handler runs.
    digitsOnly(m_limitField, 7);
    connect(m_limitField, &QLineEdit::textEdited, this, [this] {
        m_draft.limit = m_limitField->text(); // as filtered
        refresh();
    });
    fieldRow->addWidget(m_limitField, 1);
    fieldRow->addWidget(aiText(tr("Neurons"), TextRole::bodyMedium, true));
    v->addLayout(fieldRow);
    m_limitError = aiText(QString(), TextRole::bodySmall);
    m_limitError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    v->addWidget(m_limitError);
    m_limitHelp = aiText(QString(), TextRole::bodySmall, true);
    m_limitHelp->setMaxLines(3);
    v->addWidget(m_limitHelp);

    auto *chips = new QHBoxLayout;
    chips->addWidget(aiText(tr("快速設定"), TextRole::labelSmall, true));
    for (qint64 value : kChips) {
        QString label = grouped(value);
        if (value == 10000)
            label += tr("（預設）");
        QPushButton *chip = outlinedButton(label);
        chip->setCheckable(true);
        // A click flips a checkable button by itself, so clicking the chip already chosen would
        // clear it. The refresh() in setLimitText() sets the mark again from the limit, which
        // leaves that chip checked.
        connect(chip, &QPushButton::clicked, this, [this, value] { setLimitText(QString::number(value)); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    v->addLayout(chips);

    auto *alertRow = new QHBoxLayout;
    alertRow->addWidget(aiText(tr("用量告警門檻"), TextRole::labelMedium, false, 600), 1);
    m_alertValue = aiText(QString(), TextRole::labelMedium, false, 600);
    alertRow->addWidget(m_alertValue);
    v->addLayout(alertRow);
    m_alertSlider = new QSlider(Qt::Horizontal);
    m_alertSlider->setRange(50, 100);
    m_alertSlider->setSingleStep(5);
    m_alertSlider->setPageStep(5);
    m_alertSlider->setAccessibleName(tr("用量告警門檻"));
    // setValue() in refresh() emits valueChanged too, and the guard tells it from a drag. A real
    // move is snapped by moveAlertSlider(), whose refresh() then sets the handle to the snapped
    // value without coming back here.
    connect(m_alertSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            moveAlertSlider(value);
    });
    v->addWidget(m_alertSlider);
    m_alertLine = aiText(QString(), TextRole::bodySmall, true);
    v->addWidget(m_alertLine);
    return card(tr("每日額度與告警"), lineIcon(Icon::barChart), body, QString(), &m_limitHeader);
}

QWidget *AiSettingsForm::buildKbCard()
{
    auto *body = new QWidget;
    auto *v = column(body, 8);
    auto *top = new QHBoxLayout;
    top->addWidget(aiText(tr("最多放入"), TextRole::labelMedium, false, 600), 1);
    m_kbValue = aiText(QString(), TextRole::labelMedium, false, 600);
    top->addWidget(m_kbValue);
    v->addLayout(top);
    m_kbSlider = new QSlider(Qt::Horizontal);
    m_kbSlider->setAccessibleName(tr("最多放入"));
    // The guard matters for the range as well: refresh() calls setRange(), which can clamp the old
    // value and emit valueChanged, and that clamped number must not replace the draft's.
    connect(m_kbSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            moveKbSlider(value);
    });
    v->addWidget(m_kbSlider);
    m_kbStats = new QWidget;
    auto *sv = column(m_kbStats, 6);
    m_kbTotal = aiText(QString(), TextRole::bodySmall, true);
    m_kbMeter = new MeterBar(0, 6);
    m_kbMeter->setColor(currentTokens().groupColor(u"ai"_s).solid);
    m_kbLine = aiText(QString(), TextRole::bodySmall, true);
    sv->addWidget(m_kbTotal);
    sv->addWidget(m_kbMeter);
    sv->addWidget(m_kbLine);
    v->addWidget(m_kbStats);
    m_kbExplain = aiText(QString(), TextRole::bodySmall, true);
    v->addWidget(m_kbExplain);
    return card(tr("每次回答放入的知識庫"), lineIcon(Icon::sparkle), body);
}

QWidget *AiSettingsForm::buildQuotaCard() { return new QuotaExplainer; }

void AiSettingsForm::buildSaveBar(QWidget *overlay)
{
    m_saveBar = new QWidget(overlay);
    m_saveBar->setObjectName(u"aiSaveBar"_s);
    ToastHost::keepClear(m_saveBar);
    m_saveBar->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_saveBar);
    row->setContentsMargins(16, 10, 12, 10);
    m_saveMessage = aiText(QString(), TextRole::bodyMedium, false, 600);
    m_saveMessage->setMaxLines(2);
    row->addWidget(m_saveMessage, 1);
    m_revert = textButton(tr("還原"));
    // Returns to the base, the record the draft was last filled from, not to defaults.
    connect(m_revert, &QPushButton::clicked, this, [this] { reset(m_draft.base); });
    row->addWidget(m_revert);
    m_saveButton = filledButton(tr("儲存設定"));
    m_saveButton->setToolTip(tr("儲存（%1S）").arg(QKeySequence(Qt::CTRL).toString(QKeySequence::NativeText)));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { startDetached(save(), "AI settings save"); });
    row->addWidget(m_saveButton);
    // No layout manages the bar, so it is placed by hand whenever its host is resized or shown.
    // The filter goes in after m_saveBar exists because eventFilter() reads its parent without a
    // null check.
    overlay->installEventFilter(this);
    m_saveBar->hide();
}

bool AiSettingsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_saveBar->parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeSaveBar();
    // The event is only observed; passing it on lets the host handle its own resize or show as
    // usual.
    return QWidget::eventFilter(watched, event);
}

void AiSettingsForm::placeSaveBar()
{
    auto *host = m_saveBar->parentWidget();
    if (!host)
        return;
    // Leaves 24 px at each side until the maximum width is reached: a 600 px host gives 552 px at
    // x = 24, provided the maximum allows it. A host narrower than 48 px gives a width of 0
    // instead of a negative one.
    const int width = std::min(kSaveBarMaxWidth, std::max(0, host->width() - 48));
    const int height = m_saveBar->sizeHint().height();
    m_saveBar->setGeometry((host->width() - width) / 2, host->height() - kSaveBarLift - height, width, height);
    // Cards or other widgets added to the host later would lie above the bar, so it is brought to
    // the front at each placement.
    m_saveBar->raise();
}

// ---- State to view

void AiSettingsForm::refresh()
{
    // Everything down to where this flag is cleared may set widget values freely, because the
    // sliders and the model field ignore their signals meanwhile. Edits end by calling this
    // method, so a new control needs its state set here as well.
    m_refreshing = true;
    const AiSettingsDraft::Context ctx = context();
    const bool on = enabled();
    // The right to switch the AI on or off is wider than ownership: the tooltip names the owner
    // and the manager. isOwner() must not stand in for it.
    const bool may = m_store && canToggleAi(m_store->api() ? m_store->api()->workspaceController() : nullptr);

    m_enabledTitle->setText(tr("AI 自動回覆") + u"  "_s + (on ? tr("開啟") : tr("關閉")));
    m_enabledText->setText(on ? tr("顧客的問題由 AI 依系統風格指令與知識庫回覆，不確定就轉真人。開關會立即生效，客服頁右上角也可以切換。")
                              : tr("AI 不會自動回答顧客，顧客的訊息會留在收件匣等你回覆；歡迎詞、轉真人訊息與預約流程照常運作。"));
    m_enabledSwitch->setChecked(on);
    m_enabledSwitch->setEnabled(may);
    m_enabledSwitch->setToolTip(may ? tr("立即生效") : tr("只有可以修改 AI 設定的人（店主、店長）能開關 AI 客服"));
    m_enabledSwitch->setVisible(!m_toggling);
    m_enabledBusy->setVisible(m_toggling);

    const bool groupOk = m_draft.groupSupported(ctx);
    m_groupPill->setVisible(groupOk);
    m_groupPill->setText(m_draft.groupReply ? tr("開啟") : tr("關閉"));
    // Where group replies are unsupported the switch shows off even if the draft says on. The
    // draft's value is left alone and shows again once support is there.
    m_groupSwitch->setChecked(groupOk && m_draft.groupReply);
    m_groupSwitch->setEnabled(groupOk && !m_saving);
    m_groupUpdate->setVisible(!groupOk);
    m_groupUpdate->setTitle(groupUpdateTitle());
    m_groupUpdate->setMessage(groupUpdateText());
    m_groupBlock->setVisible(groupOk && m_draft.groupReply);
    m_mentionSwitch->setChecked(m_draft.groupMentionOnly);
    m_mentionSwitch->setEnabled(groupOk && !m_saving);
    m_mentionText->setText(m_draft.groupMentionOnly ? tr("群組裡有人 @官方帳號 時才回答，其他聊天不打擾。")
                                                    : tr("群組裡每一則文字訊息都會由 AI 判斷並回答，聊天熱絡的群組會用掉較多額度。"));
    m_groupInfo->setTone(on ? StatusTone::info : StatusTone::warning);
    m_groupInfo->setMessage(groupInfoText());

    const bool cloudflare = m_draft.provider == AiProvider::workersAi;
    const bool extOk = m_draft.extSupported(ctx);
    const bool chainOk = m_draft.chainSupported(ctx);
    AiProviderCardInputs cardInputs;
    cardInputs.formProvider = m_draft.provider;
    cardInputs.savedModel = m_draft.base.model;
    cardInputs.extSupported = extOk;
    cardInputs.saving = m_saving;
    m_picker->setInputs(cardInputs, ctx.keyConfigured);
    m_keyPanel->setVisible(!cloudflare);
    m_privacy->setVisible(!cloudflare);
    m_extList->setVisible(!cloudflare);
    if (!cloudflare) {
        m_keyPanel->setInputs({m_draft.provider, isOwner(), extOk, m_saving, m_draft.base.model, chainOk});
        m_privacy->setMessage(aiPrivacyNote(m_draft.provider));
        m_extList->setInputs({m_draft.provider, aiSelectedExtId(m_draft, m_draft.provider), m_draft.base.model, extOk,
                              m_saving});
    }
    const QString typed = m_draft.model.trimmed();
    // True when an external provider is chosen but the typed text does not itself read as an
    // external id. The label then shows the provider and a colon before the field, making the full
    // id visible; once the user types an id with its provider the label goes away.
    const bool prefixed = !cloudflare && AiProvider::of(typed) == AiProvider::workersAi;
    m_modelPrefix->setVisible(prefixed);
    m_modelPrefix->setText(prefixed ? m_draft.provider + u':' : QString());
    m_extNotice->setVisible(!extOk);
    m_extNotice->setMessage(extNoticeText());
    m_cfOverline->setVisible(cloudflare);
    m_modelGrid->setVisible(cloudflare);
    m_modelGrid->setCurrent(m_draft.model);
    m_modelGrid->setPickable(!m_saving);
    // Setting the same text again would still move the caret to the end, and this runs after each
    // keystroke. The comparison keeps typing in the middle of the id possible.
    if (m_modelField->text() != m_draft.model)
        m_modelField->setText(m_draft.model);
    m_modelField->setEnabled(!m_saving);
    // An external provider with nothing typed yet shows no red text, though modelError() is still
    // asked when deciding whether the model can be tested. For Cloudflare an empty field shows
    // whatever error the rules give.
    const QString modelError = cloudflare || !typed.isEmpty() ? modelErrorText() : QString();
    m_modelError->setText(modelError);
    m_modelError->setVisible(!modelError.isEmpty());
    m_modelHint->setText(modelHint());
    m_retired->setVisible(retiredCalloutShown());
    m_testPanel->setVisible(!cloudflare && extOk && testSupported());
    // isHidden() tells what was set on the panel itself. isVisible() would also be false while the
    // whole page is off screen, and the panel would then miss its inputs.
    if (!m_testPanel->isHidden()) {
        const bool testable = !m_testing && !m_saving && !m_draft.modelError(ctx) &&
                              !AiProvider::idOf(m_draft.composedModel()).trimmed().isEmpty();
        m_testPanel->setInputs(m_testing || m_testingBeforeSave, testable, currentTest());
    }

    m_chainCard->setVisible(chainOk);
    if (chainOk) {
        AiChainHintInputs hints;
        hints.draftLimit = m_draft.limitValue();
        // Borrowed from the form's own optional and null until usage is known; it is good only
        // until setUsage() replaces the value, which calls refresh() again.
        hints.usage = m_usage ? &*m_usage : nullptr;
        hints.keyConfigured = ctx.keyConfigured;
        hints.neurons = [](double v) { return fmtNeurons(v); };
        m_chainCard->refresh(ctx, m_saving, hints);
    }
    m_extCard->setVisible(m_draft.extInUse(ctx));
    m_extCard->refresh(ctx, m_saving);
    m_limitHeader->setTitle(cloudflare ? tr("每日額度與告警") : tr("Cloudflare 額度與告警"));
    m_limitHeader->setSubtitle(cloudflare ? QString()
                               : chainOk  ? tr("「AI 使用順序」中的 Cloudflare 模型使用這個額度")
                                          : tr("外部模型失敗、改用 Cloudflare 模型回覆時使用"));

    if (m_limitField->text() != m_draft.limit)
        m_limitField->setText(m_draft.limit);
    m_limitField->setEnabled(!m_saving);
    const auto err = m_draft.limitError();
    m_limitError->setText(err.value_or(QString()));
    m_limitError->setVisible(err.has_value());
    m_limitHelp->setText(limitHelp());
    // The colour stays on the label between refreshes, so both cases set it; otherwise the warning
    // colour would remain after the limit is lowered again.
    if (limitHelpWarns())
        m_limitHelp->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
    else
        m_limitHelp->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    // A limit that cannot be read counts as 0 and checks no chip. With "20000" typed by hand the
    // third chip lights up just as if it had been clicked.
    const qint64 parsed = m_draft.limitValue().value_or(0);
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(parsed == kChips[i]);
        m_chips[i]->setEnabled(!m_saving);
    }
    m_alertValue->setText(QString::number(m_draft.alert) + u'%');
    m_alertSlider->setValue(static_cast<int>(m_draft.alert));
    m_alertSlider->setEnabled(!m_saving);
    m_alertLine->setText(alertLine());

    // The bounds are asked for with the current value, so they may change along with it. The range
    // must be set before the value, because QSlider clamps a value to the range it has at that
    // moment.
    const qint64 kbMin = AiSettingsDraft::kbMin(m_draft.kbChars);
    const qint64 kbMax = AiSettingsDraft::kbMax(m_draft.kbChars);
    m_kbSlider->setRange(static_cast<int>(kbMin), static_cast<int>(kbMax));
    // Aims at steps of about 500 characters: a span of 28,000 gives 56 steps of 500, while 600,000
    // would need 1,200 and is held to 1,000 steps of 600. The lower bound of 1 keeps an empty span
    // from causing a division by zero below.
    const qint64 steps = std::clamp<qint64>(std::llround((kbMax - kbMin) / 500.0), 1, 1000);
    m_kbSlider->setSingleStep(static_cast<int>((kbMax - kbMin) / steps));
    m_kbSlider->setPageStep(static_cast<int>((kbMax - kbMin) / steps));
    m_kbSlider->setValue(static_cast<int>(m_draft.kbChars));
    m_kbSlider->setEnabled(!m_saving);
    m_kbValue->setText(kbValueText());
    const bool kbLoaded = m_kb && m_kb->loaded();
    m_kbStats->setVisible(kbLoaded);
    if (kbLoaded) {
        m_kbTotal->setText(tr("知識庫啟用中 ") + grouped(m_kb->totalChars()) + tr(" 字"));
        m_kbMeter->setPercent(kbMeterPercent().value_or(0));
        m_kbLine->setText(kbLine());
    }
    const QString kbText = tr("知識庫總字數不超過上限時，全部內容都會給 AI；超過時，AI 會依顧客的問題挑出最相關的段落。");
    m_kbExplain->setText(AiProvider::isExternal(m_draft.provider)
                             ? kbText + tr("調高回答比較完整、但每次用掉較多 token（費用較高）；調低比較省。")
                             : kbText + tr("調高回答比較完整、但每次用掉較多 Neurons；調低比較省。"));

    const bool dirty = isDirty();
    m_space->setVisible(dirty);
    m_saveBar->setVisible(dirty);
    m_saveMessage->setText(saveBarMessage());
    m_revert->setEnabled(!m_saving);
    m_saveButton->setEnabled(!m_saving && isValid());
    // Placed after the message is set, since the bar's height comes from its size hint.
    if (dirty)
        placeSaveBar();
    // The flag is cleared before the model lists are looked at. Those two calls only queue work
    // for a later turn of the event loop, so no load starts from inside a refresh.
    m_refreshing = false;
    ensureModels();
    ensureChainModels();
}

QString AiSettingsForm::limitHelp() const
{
    if (limitHelpWarns())
        return tr("超過每日 10,000 免費額度的部分，Cloudflare 會依用量計費（需付費方案）");
    return tr("每日免費 10,000 Neurons（台灣時間 08:00 重置）");
}

QString AiSettingsForm::limitErrorText() const { return m_draft.limitError().value_or(QString()); }

QString AiSettingsForm::selectedChip() const
{
    // Reads the buttons, not the draft, so it is right as of the last refresh(). It is empty when
    // the limit is none of the three amounts.
    for (QPushButton *chip : m_chips)
        if (chip->isChecked())
            return chip->text();
    return {};
}

QString AiSettingsForm::alertLine() const
{
    // A limit of 10,000 with the threshold at 80 gives 8,000 Neurons. An unreadable limit counts
    // as 0, so the line then speaks of 0.
    const double amount = double(m_draft.limitValue().value_or(0)) * double(m_draft.alert) / 100.0;
    return tr("用到 ") + QString::number(m_draft.alert) + tr("%（約 ") + fmtInt(amount) + tr(" Neurons）時在工作台提醒。");
}

QString AiSettingsForm::kbValueText() const { return grouped(m_draft.kbChars) + tr(" 字"); }

std::optional<double> AiSettingsForm::kbMeterPercent() const
{
    // The share of the enabled knowledge base that fits into one answer: 12,000 characters out of
    // 48,000 give 25, and a base smaller than the cap is held at 100. nullopt means the base is
    // not loaded; an empty base gives 0 and avoids dividing by zero.
    if (!m_kb || !m_kb->loaded())
        return std::nullopt;
    const qint64 total = m_kb->totalChars();
    if (total <= 0)
        return 0.0;
    return std::clamp(double(m_draft.kbChars) / double(total) * 100.0, 0.0, 100.0);
}

QString AiSettingsForm::kbLine() const
{
    const qint64 total = m_kb ? m_kb->totalChars() : 0;
    // The percentage is worked out only when the base is larger than the cap, so the division is
    // not reached with an empty base. A cap equal to the total already counts as everything
    // fitting.
    if (m_draft.kbChars < total)
        return tr("每次約放入 ") + QString::number(std::llround(double(m_draft.kbChars) / double(total) * 100.0)) +
               tr("%，AI 會挑出最相關的段落。");
    return tr("全部內容都會放入。");
}

QString AiSettingsForm::saveBarMessage() const
{
    // The first match decides: a running test, then the plain notice of unsaved changes, then the
    // model's own error, then the chain's. What remains invalid after that, such as the limit, is
    // already marked in red at its field, so a general sentence is enough.
    if (m_testingBeforeSave)
        return tr("正在測試模型…");
    const AiSettingsDraft::Context ctx = context();
    if (m_draft.valid(ctx))
        return tr("AI 設定有尚未儲存的變更");
    if (const auto e = m_draft.modelError(ctx))
        return *e;
    if (const auto e = m_draft.chainError(ctx))
        return *e;
    return tr("請先修正標示紅字的欄位");
}

// Asks for the bar's own state, so it is true for unsaved changes even while the window is not on
// screen.
bool AiSettingsForm::saveBarShown() const { return m_saveBar && !m_saveBar->isHidden(); }

QString AiSettingsForm::modelHint() const
{
    // External providers get a hint drawn from the provider's model list, passed as nullopt when
    // there is no providers store. For Cloudflare, a built-in model is named with its note, and
    // any other id gets the general advice.
    if (AiProvider::isExternal(m_draft.provider))
        return aiExtModelHint(m_draft, m_providers ? m_providers->models(m_draft.provider) : std::nullopt);
    if (const auto option = AiModelOption::byId(m_draft.model.trimmed()))
        return tr("已選擇「") + option->displayName() + tr("」：") + option->note;
    return tr("可從上方選擇，或直接輸入 Workers AI 模型名稱（@cf/…）");
}

QString AiSettingsForm::modelErrorText() const { return m_draft.modelError(context()).value_or(QString()); }

QString AiSettingsForm::extNoticeText() const
{
    if (isOwner())
        return tr("需要先把雲端客服更新到 0.6.0，才能使用 OpenAI 與 Gemini（目前 ") +
               (workerVersion().isEmpty() ? tr("舊版") : workerVersion()) +
               tr("）。可以在「設定 › 雲端客服」更新，大約 1 分鐘。");
    return tr("需要先把雲端客服更新到 0.6.0，才能使用 OpenAI 與 Gemini。請通知店主在「設定 › 雲端客服」更新。");
}

bool AiSettingsForm::retiredCalloutShown() const
{
    // The provider is checked first, so the warning belongs to the Cloudflare choice alone. It
    // informs only; nothing here stops the user from keeping the model.
    return m_draft.provider == AiProvider::workersAi && retiredModels().contains(m_draft.model.trimmed());
}

QString AiSettingsForm::groupUpdateTitle() const { return tr("需要先把雲端客服更新到 0.11.0"); }

QString AiSettingsForm::groupUpdateText() const
{
    const QString version = workerVersion().isEmpty() ? tr("舊版") : workerVersion();
    if (isOwner())
        return tr("目前 ") + version + tr("。可以在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。");
    return tr("目前 ") + version + tr("。請通知店主在「設定 › 雲端客服」更新。");
}

QString AiSettingsForm::groupInfoText() const
{
    if (enabled())
        return tr("群組裡只依知識庫回答：不走預約流程、不轉真人，也不會出現在收件匣；AI 答不出來時不回覆。AI 用量照常計算。");
    return tr("目前「AI 自動回覆」已關閉，群組裡也不會回覆。");
}

int AiSettingsForm::trailingSpace() const { return m_space->isHidden() ? 0 : m_space->height(); }

// ---- Edits

void AiSettingsForm::setWide(bool wide)
{
    m_wide = wide;
    m_pair->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void AiSettingsForm::setLimitText(const QString &value)
{
    // Takes the text as given, without the digit filter of the field; limitError() judges the
    // draft afterwards.
    if (m_saving)
        return;
    m_draft.limit = value;
    refresh();
}

void AiSettingsForm::setModelText(const QString &value)
{
    if (m_saving)
        return;
    m_draft.model = value;
    refresh();
}

void AiSettingsForm::setGroupReply(bool on)
{
    // Refusing without a refresh() is enough, because the switch is already disabled in both of
    // these cases.
    if (m_saving || !m_draft.groupSupported(context()))
        return;
    m_draft.groupReply = on;
    refresh();
}

void AiSettingsForm::moveAlertSlider(int value)
{
    if (m_saving)
        return;
    // The snapped value goes into the draft, so the label, the alert line and the slider agree on
    // it after refresh().
    m_draft.alert = AiSettingsDraft::snapAlert(value);
    refresh();
}

void AiSettingsForm::moveKbSlider(int value)
{
    if (m_saving)
        return;
    m_draft.kbChars = AiSettingsDraft::snapKb(value);
    refresh();
}

void AiSettingsForm::reset(const AiSettings &record)
{
    applyRecord(record);
    refresh();
}

void AiSettingsForm::updateSettings(const AiSettings &settings)
{
    // The on/off state is merged into the base first, because it is saved apart from the rest.
    // Otherwise a switch flipped elsewhere would make the incoming record look different from the
    // base.
    if (settings.enabled != m_draft.base.enabled)
        m_draft.base = m_draft.base.copyWith({.enabled = settings.enabled});
    // A newer record is taken in only when no edits are pending. With unsaved changes both the
    // edits and the base they are compared with stay as they are.
    if (!settings.sameSettings(m_draft.base) && !isDirty())
        applyRecord(settings);
    refresh();
}

// ---- On and off

void AiSettingsForm::toggleEnabled(bool value)
{
    // A change is already on its way. The click has flipped the box, so refresh() sets it back to
    // the state in force and the second request is dropped.
    if (m_toggling) {
        refresh();
        return;
    }
    startDetached(runToggle(value), "AI settings on/off");
}

QCoro::Task<void> AiSettingsForm::runToggle(bool value)
{
    // The form can be closed while the change is awaited, so it is watched through a guarded
    // pointer and not touched again once that is empty. The save step likewise captures the store
    // and not the form, so it does not need the form to be alive.
    QPointer self(this);
    QPointer<AiSettingsStore> store = m_store;
    m_toggling = true;
    refresh();
    std::function<QCoro::Task<void>(bool)> saveStep = [store](bool v) { return setEnabledThrough(store, v); };
    auto change = setAiEnabled(this, value, std::move(saveStep));
    co_await change;
    if (!self)
        co_return;
    m_toggling = false;
    refresh();
}

// ---- Saving

QCoro::Task<void> AiSettingsForm::save()
{
    // Runs in three stages: check and lock, test a changed external model, then send and apply.
    // Each await may end with the form gone, hence the test of `self` before the next use of a
    // member.
    QPointer self(this);
    const AiSettingsDraft::Context ctx = context();
    // The context is taken once, so the record, its validity and the need for a test are judged by
    // the same version and key state. No record comes back when the draft cannot be turned into
    // settings, and then there is nothing to send.
    const std::optional<AiSettings> now = m_draft.current(ctx);
    if (!now || !m_draft.valid(ctx) || m_saving || !m_draft.dirty(ctx) || !m_store)
        co_return;
    const AiSettings current = *now;
    // Set before the first await, so a second press of the shortcut returns above and the controls
    // stop taking edits. The copy in `current` therefore still matches the draft when the answer
    // arrives.
    m_saving = true;
    refresh();
    std::optional<AiModelTestResult> test;
    // Only a changed external model is tried out first; changing just the limit, for example,
    // saves straight away. Earlier knowledge that the worker cannot test skips this stage too.
    if (AiProvider::isExternal(AiProvider::of(current.model)) && current.model != m_draft.base.model &&
        m_draft.testSupported(ctx, m_testUnsupported) && m_providers) {
        m_testingBeforeSave = true;
        refresh();
        auto testing = m_providers->testModel(current.model);
        const std::optional<AiModelTestResult> result = co_await testing;
        if (!self)
            co_return;
        m_testingBeforeSave = false;
        // No result means that the worker offers no test, which is not a failed one. That is
        // remembered for the life of the form, and the save goes on untested.
        if (!result)
            m_testUnsupported = true;
        else
            m_lastTest = result;
        test = result;
        refresh();
        // A model that does not answer ends the save before anything is sent. The lock is lifted
        // first so the form can be edited again, and the draft keeps the choice for another try.
        if (result && !result->ok) {
            m_saving = false;
            refresh();
            showTestFailed(*result);
            co_return;
        }
    }
    std::optional<AiSettings> saved;
    std::optional<QString> failure;
    try {
        auto saving = m_store->save(AiSettingsDraft::saveBody(current));
        AiSettings r = co_await saving;
        saved = std::move(r);
    } catch (...) {
        // The message must be taken inside the handler, where the exception is still current. The
        // rest waits until after it, because C++ does not allow co_await in a catch block and both
        // outcomes share the code below.
        failure = aiErrText(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving = false;
    m_testingBeforeSave = false;
    if (saved) {
        // The draft is refilled from the record that came back, not from what was sent, so the
        // base holds what the store returned. The listener is told after the form shows the new
        // state.
        applyRecord(*saved);
        refresh();
        if (m_onSaved)
            m_onSaved(*saved);
        if (!test) {
            showAiSnack(this, tr("AI 設定已儲存"));
        } else {
            QString message = tr("模型可以正常回答（") + test->seconds() + tr("），已儲存");
            if (test->ms > kSlowTestMs)
                message += tr("；回覆偏慢，顧客要等比較久");
            showAiSnack(this, message);
        }
    } else {
        // The draft was not touched, so after a failure the edits and the save bar stay and the
        // user can try again.
        refresh();
        showAiSnack(this, tr("儲存失敗：") + failure.value_or(QString()), std::nullopt, true);
    }
}

// ---- Providers, the backup order and the outside limits

void AiSettingsForm::setUsage(const std::optional<AiUsage> &usage)
{
    m_usage = usage;
    refresh();
}

void AiSettingsForm::applyRecord(const AiSettings &record)
{
    // The key panel and the list's search are reset only if the record brings another provider, so
    // a save or reload under the same provider leaves what was entered there.
    const QString before = m_draft.provider;
    m_draft.apply(record);
    if (m_draft.provider != before)
        resetKeyInput();
}

void AiSettingsForm::resetKeyInput()
{
    m_keyPanel->reset();
    m_extList->clearSearch();
}

void AiSettingsForm::selectProvider(const QString &provider)
{
    // A false answer means the choice was not taken, and the key input and the views then stay as
    // they are.
    if (!aiSelectProvider(m_draft, context(), provider, m_saving))
        return;
    resetKeyInput();
    refresh();
}

QString AiSettingsForm::modelPrefix() const { return m_modelPrefix->isHidden() ? QString() : m_modelPrefix->text(); }

QString AiSettingsForm::privacyNote() const { return m_privacy->isHidden() ? QString() : aiPrivacyNote(m_draft.provider); }

void AiSettingsForm::scrollToModel()
{
    // Looks upwards for the nearest scroll area, since the form does not create one itself.
    // Outside of any scroll area the method does nothing.
    QScrollArea *scroll = nullptr;
    for (QWidget *w = parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea *>(w);
    if (!scroll || !scroll->widget() || !m_modelCard)
        return;
    QScrollBar *bar = scroll->verticalScrollBar();
    const int top = m_modelCard->mapTo(scroll->widget(), QPoint(0, 0)).y();
    // Leaves a gap of 2 % of the visible height above the card: a card at 500 in an 800 px
    // viewport gives 484. The clamp keeps the target within the bar's range when the page is too
    // short to scroll that far.
    const int target = std::clamp(top - int(std::lround(scroll->viewport()->height() * 0.02)), bar->minimum(), bar->maximum());
    // The bar owns the animation, so closing the page in the middle of a scroll takes it along;
    // otherwise it deletes itself when it stops.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(320);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool AiSettingsForm::modelsWanted(const QString &provider) const
{
    // A list is wanted when the key is known to be set and there is neither a list, a running load
    // nor an earlier error. The last condition matters because refresh() asks again each time, and
    // a failing load would be repeated without end.
    return m_providers && m_providers->loaded() && m_providers->keyOf(provider).configured &&
           !m_providers->models(provider) && !m_providers->loadingModels().contains(provider) &&
           !m_providers->modelError(provider);
}

void AiSettingsForm::queueModelLoad(const QString &provider, bool onlyForCurrentProvider)
{
    // Many refreshes can ask for the same list within one turn of the event loop; the set lets one
    // timer through for each provider. The form is the timer's context, so a form deleted in the
    // meantime cancels it.
    if (m_queuedLoads.contains(provider))
        return;
    m_queuedLoads.insert(provider);
    QTimer::singleShot(0, this, [this, provider, onlyForCurrentProvider] {
        m_queuedLoads.remove(provider);
        // The state is looked at again, because it may have changed since the call was queued. A
        // load meant for the chosen provider is dropped if the user has moved on, while one for
        // the backup order goes ahead regardless.
        if ((onlyForCurrentProvider && m_draft.provider != provider) || !m_providers)
            return;
        if (m_providers->models(provider) || m_providers->loadingModels().contains(provider))
            return;
        startDetached(m_providers->loadModels(provider), "AI model list");
    });
}

void AiSettingsForm::ensureModels()
{
    if (AiProvider::isExternal(m_draft.provider) && m_draft.extSupported(context()) && modelsWanted(m_draft.provider))
        queueModelLoad(m_draft.provider, true);
}

void AiSettingsForm::ensureChainModels()
{
    const AiSettingsDraft::Context ctx = context();
    if (!m_draft.chainSupported(ctx) || !m_draft.extSupported(ctx))
        return;
    // Backups may come from either external provider, so both lists are fetched whatever provider
    // is chosen for the main model.
    for (const QString &provider : {AiProvider::openai, AiProvider::gemini})
        if (modelsWanted(provider))
            queueModelLoad(provider, false);
}

bool AiSettingsForm::testSupported() const { return m_draft.testSupported(context(), m_testUnsupported); }

std::optional<AiModelTestResult> AiSettingsForm::currentTest() const
{
    // The last result counts only for the model it was made with. Editing the id hides it, and
    // returning to the same id brings it back without another test.
    if (m_lastTest && m_lastTest->model == m_draft.composedModel())
        return m_lastTest;
    return std::nullopt;
}

QCoro::Task<void> AiSettingsForm::testModel()
{
    QPointer self(this);
    // The id is fixed here because the draft can still be edited while a test runs. If it changes,
    // the result is stored all the same, but currentTest() does not show it for the other model.
    const QString model = m_draft.composedModel();
    if (m_testing || m_saving || m_draft.modelError(context()) || AiProvider::of(model) == AiProvider::workersAi ||
        !m_providers)
        co_return;
    m_testing = true;
    // Clears the former result at once, so the panel does not show an old verdict beside a running
    // test.
    m_lastTest.reset();
    refresh();
    auto testing = m_providers->testModel(model);
    const std::optional<AiModelTestResult> result = co_await testing;
    if (!self)
        co_return;
    m_testing = false;
    if (result)
        m_lastTest = result;
    else
        m_testUnsupported = true;
    refresh();
    if (!result)
        showAiSnack(this, tr("需要先把雲端客服更新到 0.7.0 才能測試模型"), std::nullopt, true);
}

void AiSettingsForm::showTestFailed(const AiModelTestResult &result)
{
    auto *body = new QWidget;
    auto *v = column(body, 8);
    if (!result.error.isEmpty())
        v->addWidget(aiText(result.error, TextRole::bodyMedium));
    // Names both the model that failed and the one still in force, which is the base's since
    // nothing was saved.
    v->addWidget(aiText(tr("模型：") + AiProvider::displayModel(result.model) + tr("。設定維持原本的「") +
                          AiProvider::displayModel(m_draft.base.model) + tr("」。"),
                      TextRole::bodySmall, true));
    auto *dialog = new AppDialog(tr("模型無法正常回答，尚未儲存"), lineIcon(Icon::error), body, window());
    // open() returns at once and nobody keeps the pointer, so the dialog has to delete itself when
    // it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGroupKey(u"ai"_s);
    dialog->setDestructive(true);
    dialog->setMaxWidth(480);
    QPushButton *ok = filledButton(tr("知道了"), dialog);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setActions({ok});
    dialog->open();
}

} // namespace tovalia

#include "moc_ai_settings_form.cpp"
