/*
 * Builds the three blocks of the limits card once, then moves them between two arrangements
 * depending on whether the backup order is supported. State lives in the shared draft: an edit,
 * chip or segment writes the draft and runs the edit callback, while refresh copies the draft and
 * its context back into the widgets. A check mark, hint or error therefore follows an edit only
 * once refresh has run. The card has no title and its blocks sit in no layout until the first
 * refresh. Whether pairs stand side by side is decided again on every resize and after each new
 * arrangement.
 */
#include "widgets/ai/ai_external_limits.h"

#include "models/ai/ai_chain_rules.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/app_card.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Starts hidden and empty; setError later decides both its text and whether it takes up space.
KitText *errorLine()
{
    auto *line = aiText(QString(), TextRole::bodySmall);
    line->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    line->hide();
    return line;
}

// Giving the owner to the constructor installs the layout on that widget at once. The zero margins
// keep nested blocks flush with each other, so all gaps come from the spacings.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *v = new QVBoxLayout(owner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

// Keeps what a number field takes of every edit, pastes included.
void filterNumbers(QLineEdit *field, bool decimal, std::function<void()> after)
{
    // Qt sends textEdited for user edits but not for setText, so the correction below does not
    // call this lambda again. The field is also the context object, which ends the connection
    // together with it.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, decimal, after = std::move(after)](const QString &typed) {
        const QString kept = aiFilterNumber(typed, decimal);
        if (kept != typed) {
            // Read before setText, which moves the cursor to the end. The filtered text may be
            // shorter than the cursor position: with the cursor at 3 and two characters kept, it
            // lands at 2.
            const int cursor = std::min<int>(field->cursorPosition(), static_cast<int>(kept.size()));
            field->setText(kept);
            field->setCursorPosition(cursor);
        }
        // Runs after the correction, so callbacks must read the field itself and not the typed
        // text to get the kept characters.
        after();
    });
}

// The presence of a value decides visibility, not its length: an optional holding an empty string
// would still show the line.
void setError(KitText *line, const std::optional<QString> &error)
{
    line->setText(error.value_or(QString()));
    line->setVisible(error.has_value());
}

// Buttons are added to m_chips in this order and refresh pairs the two by index, so the order may
// change only for both together. Zero stands for no limit.
constexpr qint64 kChipValues[] = {100000, 300000, 1000000, 0};

} // namespace

// All three blocks must exist before the card can be resized, since placeByWidth uses the price
// and segment layouts without a null check.
AiExternalLimitsCard::AiExternalLimitsCard(AiSettingsDraft *draft, std::function<void()> onEdited, QWidget *parent)
    : QWidget(parent), m_draft(draft), m_onEdited(std::move(onEdited))
{
    auto *content = new QWidget;
    m_content = column(content, 22);
    m_fallbackBlock = buildFallbackBlock();
    m_limitBlock = buildLimitBlock();
    m_priceBlock = buildPriceBlock();
    // The blocks enter a layout only when arrange first runs, so they are given their owner here.
    // Later moves between layouts leave that ownership alone.
    for (QWidget *block : {m_fallbackBlock, m_limitBlock, m_priceBlock})
        block->setParent(content);
    m_card = new SectionCard(QString(), lineIcon(Icon::verified), content);
    m_card->setGroupKey(u"ai"_s);
    auto *outer = column(this, 0);
    outer->addWidget(m_card);
}

// The two buttons act as one choice without a button group. A click toggles the button's own check
// mark first, and refresh then sets both marks from the draft, which is what keeps them exclusive.
QWidget *AiExternalLimitsCard::buildFallbackBlock()
{
    auto *block = new QWidget;
    auto *v = column(block, 8);
    v->addWidget(aiText(tr("外部 AI 失敗時"), TextRole::titleSmall, false, 600));
    m_segments = new QBoxLayout(QBoxLayout::LeftToRight);
    m_segments->setSpacing(0);
    m_toWorkersAi = outlinedButton(tr("改用 Cloudflare 模型"));
    m_toWorkersAi->setIcon(lineIcon(Icon::cloud));
    m_toHandoff = outlinedButton(tr("轉真人客服"));
    m_toHandoff->setIcon(lineIcon(Icon::agent));
    for (QPushButton *b : {m_toWorkersAi, m_toHandoff}) {
        b->setCheckable(true);
        m_segments->addWidget(b, 1);
    }
    // These strings are the stored draft values. refresh tests only for "handoff", so a different
    // spelling there would show up as the first choice.
    connect(m_toWorkersAi, &QPushButton::clicked, this, [this] { chooseFallback(u"workers_ai"_s); });
    connect(m_toHandoff, &QPushButton::clicked, this, [this] { chooseFallback(u"handoff"_s); });
    v->addLayout(m_segments);
    m_fallbackText = aiText(QString(), TextRole::bodySmall, true);
    v->addWidget(m_fallbackText);
    v->addStretch(1);
    return block;
}

QWidget *AiExternalLimitsCard::buildLimitBlock()
{
    auto *block = new QWidget;
    auto *v = column(block, 8);
    v->addWidget(aiText(tr("每日 token 上限"), TextRole::titleSmall, false, 600));
    auto *label = aiText(tr("每日上限（輸入＋輸出）"), TextRole::labelMedium, false, 600);
    v->addWidget(label);
    auto *row = new QHBoxLayout;
    m_limit = new QLineEdit;
    m_limit->setObjectName(u"aiExtLimitField"_s);
    m_limit->setAccessibleName(tr("每日上限（輸入＋輸出）"));
    // Only a hint to on-screen keyboards; the filter connected below is what restricts the text.
    m_limit->setInputMethodHints(Qt::ImhDigitsOnly);
    // Ten digits reach 9999999999, beyond a 32-bit integer, which is why limit values are handled
    // as qint64.
    m_limit->setMaxLength(10);
    label->setBuddy(m_limit);
    filterNumbers(m_limit, false, [this] {
        // While refresh is filling the fields, nothing may travel back into the draft or trigger
        // the edit callback.
        if (m_refreshing)
            return;
        // The draft takes the text, not a number, so an empty or unfinished entry survives and can
        // be judged by extLimitError.
        m_draft->extLimit = m_limit->text();
        m_onEdited();
    });
    row->addWidget(m_limit, 1);
    row->addWidget(aiText(tr("tokens"), TextRole::bodyMedium, true));
    v->addLayout(row);
    m_limitError = errorLine();
    v->addWidget(m_limitError);
    m_limitHint = aiText(QString(), TextRole::bodySmall, true);
    m_limitHint->setMaxLines(2);
    v->addWidget(m_limitHint);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    const QLocale zh(QLocale::Chinese, QLocale::Taiwan);
    for (qint64 value : kChipValues) {
        // The label is grouped for reading, so 300000 becomes "300,000" followed by the default
        // mark. The click handler uses the captured number and never parses this label.
        QString text = value == 0 ? tr("不限制") : zh.toString(value);
        if (value == 300000)
            text += tr("（預設）");
        QPushButton *chip = outlinedButton(text);
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, value] { chooseChip(value); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    v->addLayout(chips);
    v->addStretch(1);
    return block;
}

// Builds one caption and input row for either price. The returned field must be stored in its
// member by the caller, because the edit handler reads both prices through m_priceIn and
// m_priceOut.
QLineEdit *AiExternalLimitsCard::priceField(const QString &label, QVBoxLayout *into)
{
    auto *caption = aiText(label, TextRole::labelMedium, false, 600);
    into->addWidget(caption);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(aiText(u"US$ "_s, TextRole::bodyMedium, true));
    auto *field = new QLineEdit;
    field->setPlaceholderText(u"0"_s);
    field->setAccessibleName(label);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMaxLength(10);
    caption->setBuddy(field);
    filterNumbers(field, true, [this] {
        if (m_refreshing)
            return;
        // Both prices are written whichever field was edited, which lets the two fields share one
        // handler. It relies on both members being set before the user can type.
        m_draft->priceIn = m_priceIn->text();
        m_draft->priceOut = m_priceOut->text();
        m_onEdited();
    });
    row->addWidget(field, 1);
    row->addWidget(aiText(tr("／100 萬 tokens"), TextRole::bodySmall, true));
    into->addLayout(row);
    return field;
}

// Each price gets its own column with its error line beneath, so an error stays under its field
// whether the columns stand side by side or stacked.
QWidget *AiExternalLimitsCard::buildPriceBlock()
{
    auto *block = new QWidget;
    auto *v = column(block, 8);
    v->addWidget(aiText(tr("費用估算單價（選填）"), TextRole::titleSmall, false, 600));
    m_prices = new QBoxLayout(QBoxLayout::LeftToRight);
    m_prices->setSpacing(16);
    auto *in = new QWidget;
    auto *inV = column(in, 4);
    m_priceIn = priceField(tr("輸入單價"), inV);
    m_priceIn->setObjectName(u"aiPriceIn"_s);
    m_priceInError = errorLine();
    inV->addWidget(m_priceInError);
    auto *out = new QWidget;
    auto *outV = column(out, 4);
    m_priceOut = priceField(tr("輸出單價"), outV);
    m_priceOut->setObjectName(u"aiPriceOut"_s);
    m_priceOutError = errorLine();
    outV->addWidget(m_priceOutError);
    m_prices->addWidget(in, 1);
    m_prices->addWidget(out, 1);
    v->addLayout(m_prices);
    m_priceNote = aiText(QString(), TextRole::bodySmall, true);
    v->addWidget(m_priceNote);
    return block;
}

// Takes the old layout apart and builds the other one from the same block widgets, so field
// contents and connections survive the switch.
void AiExternalLimitsCard::arrange(bool chain)
{
    // The optional starts empty and an empty optional equals neither true nor false, so the first
    // call goes through even for false.
    if (m_arrangedForChain == chain)
        return;
    m_arrangedForChain = chain;
    // takeAt hands the item over to the caller, so everything taken here has to be deleted here.
    // Deleting a widget's layout item leaves the widget alive, which is how the blocks outlast
    // their old layout.
    while (QLayoutItem *item = m_content->takeAt(0)) {
        if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0))
                delete inner;
            delete l; // the item is the layout itself
            continue;
        }
        // The divider is the one widget destroyed here, as it is created anew whenever it is
        // needed. The first test keeps an item without a widget from matching an m_divider that is
        // null.
        if (item->widget() && item->widget() == m_divider) {
            delete m_divider;
            m_divider = nullptr;
        }
        delete item;
    }
    m_pair = new QBoxLayout(QBoxLayout::TopToBottom);
    m_pair->setSpacing(24);
    m_content->addLayout(m_pair);
    if (chain) {
        m_card->header()->setTitle(tr("外部模型的上限與費用"));
        m_card->setSubtitle(tr("主要模型或「AI 使用順序」中有 OpenAI／Gemini 時生效（兩家合計）"));
        // In this arrangement the block belongs to no layout; unless hidden it would stay drawn at
        // its last position.
        m_fallbackBlock->hide();
        m_pair->addWidget(m_limitBlock, 4);
        m_pair->addWidget(m_priceBlock, 5);
    } else {
        m_card->header()->setTitle(tr("外部模型的備援與上限"));
        m_card->setSubtitle(tr("只在使用 OpenAI／Gemini 時生效"));
        m_fallbackBlock->show();
        m_pair->addWidget(m_fallbackBlock, 5);
        m_pair->addWidget(m_limitBlock, 4);
        auto *divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, currentTokens().border);
        divider->setPalette(pal);
        m_divider = divider;
        m_content->addWidget(divider);
        m_content->addWidget(m_priceBlock);
    }
    // A new arrangement does not have to change the card's size, so directions are set here
    // without waiting for a resize event.
    placeByWidth();
}

// Chooses row or column for each pair from the current widths. A card 800 wide puts the main pair
// side by side, one 700 wide stacks it.
void AiExternalLimitsCard::placeByWidth()
{
    // A resize can arrive before the first refresh, when no pair exists yet.
    if (m_pair) {
        const bool wide = width() >= kSideBySideFrom;
        m_pair->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_pair->setSpacing(wide ? 24 : 22);
    }
    // Normally the block's own width decides, since it may share the row with another block. From
    // a card width of 1520, twice 760, the prices go side by side whatever width the block has at
    // that moment.
    m_prices->setDirection(m_priceBlock->width() >= kPricesSideBySideFrom || width() >= kSideBySideFrom * 2
                               ? QBoxLayout::LeftToRight
                               : QBoxLayout::TopToBottom);
    m_segments->setDirection(m_fallbackBlock->width() >= kSegmentsSideBySideFrom ? QBoxLayout::LeftToRight
                                                                                : QBoxLayout::TopToBottom);
}

void AiExternalLimitsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeByWidth();
}

// Copies the draft into every widget and locks the inputs while saving. It changes neither the
// draft nor runs the edit callback, so it may be called in answer to an edit.
void AiExternalLimitsCard::refresh(const AiSettingsDraft::Context &context, bool saving)
{
    m_refreshing = true;
    const bool chain = m_draft->chainSupported(context);
    arrange(chain);

    const bool handoff = m_draft->fallback == "handoff"_L1;
    m_toWorkersAi->setChecked(!handoff);
    m_toHandoff->setChecked(handoff);
    m_toWorkersAi->setEnabled(!saving);
    m_toHandoff->setEnabled(!saving);
    m_fallbackText->setText(
        handoff ? tr("逾時（15 秒）、API key 失效、額度用完或超過每日上限時，顧客會收到「無法回答時的訊息」並轉真人客服。")
                : tr("逾時（15 秒）、API key 失效、額度用完或超過每日上限時，改用 Cloudflare 免費模型（Llama 3.1 8B）回覆，用的是 Cloudflare 免費額度。"));

    // Written only when different: setText would move the cursor to the end. After a keystroke the
    // draft already equals the field, so the user's cursor stays put.
    if (m_limit->text() != m_draft->extLimit)
        m_limit->setText(m_draft->extLimit);
    // The enabled state also serves as the saving lock for chooseChip, which checks this field
    // before writing.
    m_limit->setEnabled(!saving);
    setError(m_limitError, m_draft->extLimitError());
    // The call also reports through m_hintWarns whether the hint is a warning, so it has to come
    // before the colour is chosen.
    m_limitHint->setText(aiExtLimitHint(*m_draft, context, &m_hintWarns));
    if (m_hintWarns)
        m_limitHint->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
    else
        m_limitHint->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    // Comparing optionals lets a missing value match no chip, while 0 matches the one for no
    // limit. A value of 300000 checks the second chip; 250000 checks none.
    const std::optional<qint64> value = m_draft->extLimitValue();
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(value == std::optional<qint64>(kChipValues[i]));
        m_chips[i]->setEnabled(!saving);
    }

    if (m_priceIn->text() != m_draft->priceIn)
        m_priceIn->setText(m_draft->priceIn);
    if (m_priceOut->text() != m_draft->priceOut)
        m_priceOut->setText(m_draft->priceOut);
    m_priceIn->setEnabled(!saving);
    m_priceOut->setEnabled(!saving);
    setError(m_priceInError, AiSettingsDraft::priceError(m_draft->priceIn));
    setError(m_priceOutError, AiSettingsDraft::priceError(m_draft->priceOut));
    m_priceNote->setText(aiExtPriceNote(aiExtVendors(*m_draft, context)));
    m_refreshing = false;
}

// Before the first arrangement this gives the title used without the backup order.
QString AiExternalLimitsCard::title() const { return m_arrangedForChain.value_or(false) ? tr("外部模型的上限與費用") : tr("外部模型的備援與上限"); }
QString AiExternalLimitsCard::limitHint() const { return m_limitHint->text(); }
// isHidden looks at the line's own flag, so the answer is right even when the card or its page is
// not on screen; isVisible would also depend on the parents.
QString AiExternalLimitsCard::limitError() const { return m_limitError->isHidden() ? QString() : m_limitError->text(); }

QString AiExternalLimitsCard::priceError(bool output) const
{
    KitText *line = output ? m_priceOutError : m_priceInError;
    return line->isHidden() ? QString() : line->text();
}

QString AiExternalLimitsCard::priceNote() const { return m_priceNote->text(); }

// The text includes the grouping and the default mark, just as on the button.
QString AiExternalLimitsCard::selectedChip() const
{
    for (QPushButton *chip : m_chips)
        if (chip->isChecked())
            return chip->text();
    return {};
}

bool AiExternalLimitsCard::fallbackShown() const { return !m_fallbackBlock->isHidden(); }
QString AiExternalLimitsCard::fallbackText() const { return m_fallbackText->text(); }

// Clicks and direct calls share this gate: while saving, the buttons are disabled and the draft
// stays as it is. The value is stored unchecked.
void AiExternalLimitsCard::chooseFallback(const QString &value)
{
    if (!m_toWorkersAi->isEnabled())
        return;
    m_draft->fallback = value;
    m_onEdited();
}

void AiExternalLimitsCard::chooseChip(qint64 value)
{
    if (!m_limit->isEnabled())
        return;
    // Written as plain digits, "300000" without separators, as the limit field holds them. No
    // limit becomes "0", not an empty text. The field itself shows the new value after the next
    // refresh.
    m_draft->extLimit = QString::number(value);
    m_onEdited();
}

} // namespace tovalia

#include "moc_ai_external_limits.cpp"
