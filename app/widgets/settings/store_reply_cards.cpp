/*
 * Keeps two cards in step with the controller's edit by laying out their blocks again when what
 * they show has changed. The text inputs are made once; a rebuild parks them on the card, clears
 * the old blocks and places them in the new ones. A user's change is written to the edit's values
 * or handed to the controller, while takeValues() and sync() bring the edit's state back into the
 * card. Each rebuild() joins the state it depends on into a key and leaves the layout alone while
 * that key is the same. Changes from the auto-close box and the chips' remove buttons are queued,
 * because a rebuild destroys the widget that sent them.
 */
#include "widgets/settings/store_reply_cards.h"

#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "models/settings/reply_rules.h"
#include "models/settings/store_settings_controller.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/pill_frame.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/settings/store_card_parts.h"
#include "widgets/shell/field_block.h"
#include "widgets/shell/settings_block.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// One keyword as a rounded chip with its remove button.
class KeywordChip final : public PillFrame {
public:
    KeywordChip(const QString &keyword, QWidget *parent = nullptr) : PillFrame(Edge::border, parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 4, 4);
        row->setSpacing(2);
        auto *label = new KitText(keyword, textStyle(TextRole::labelLarge), this);
        label->setMaxLines(1);
        row->addWidget(label, 0, Qt::AlignVCenter);
        remove = iconButton(lineIcon(Icon::close), QObject::tr("移除"), 16, this);
        remove->setToolTip(QObject::tr("移除"));
        remove->setFixedSize(24, 24);
        row->addWidget(remove, 0, Qt::AlignVCenter);
        // Maximum stops the chip from growing past its content's width, so the flow layout can put
        // several in one row.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    // Belongs to the chip; rebuild() connects its click, and removeButton() hands it out.
    QToolButton *remove = nullptr;
};

// The line has no parent yet, so the caller must give it one. Its text starts empty and is filled
// by refreshInput().
KitText *errorLine()
{
    auto *text = new KitText(QString(), textStyle(TextRole::bodySmall));
    text->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    text->setWordWrap(true);
    return text;
}

// The keyword input drops line feeds (a one-line field); carriage returns of a paste stay and
// separate keywords.
bool dropLineFeeds(QString &input, int &pos)
{
    // Both ways out return true: the function edits the input and rejects nothing.
    if (!input.contains(u'\n'))
        return true;
    // The cursor moves back by the line feeds in front of it, counted before they are removed. For
    // "a\nb\nc" with pos 4 there are two, so pos becomes 2 and still stands before "c" in "abc".
    pos -= int(input.left(pos).count(u'\n'));
    input.remove(u'\n');
    return true;
}

} // namespace

// ---- StoreAutoReplyCard --------------------------------------------------------------------------

StoreAutoReplyCard::StoreAutoReplyCard(StoreSettingsController *ctl, bool first, QWidget *parent)
    : QWidget(parent), m_ctl(ctl), m_first(first)
{
    setObjectName(u"storeAutoReplyCard"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The three editors must exist before takeValues(), which fills them and ends in the first
    // rebuild().
    m_greeting = makeMessage(tr("加入好友歡迎訊息"), &StoreEditValues::greeting);
    m_handoff = makeMessage(tr("轉接真人訊息"), &StoreEditValues::handoffMessage);
    m_fallback = makeMessage(tr("無法回答時的訊息"), &StoreEditValues::fallbackMessage);
    takeValues();
}

// Makes one editor and ties it to one text of the edit through a member pointer, so the same
// handler serves all three messages. The values are fetched from the controller at each change, so
// no reference to them is held between changes.
LimitedTextEdit *StoreAutoReplyCard::makeMessage(const QString &accessibleName, QString StoreEditValues::*field)
{
    auto *edit = new LimitedTextEdit(TextLimit(kMessageMax, TextLimit::Unit::codePoints), this);
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(tr("輸入要自動傳送的文字"));
    edit->setLineRange(2, 5);
    // The editor is a child of the card but in no layout yet; shown now, it would lie over the
    // card's corner until rebuild() places it.
    edit->hide();
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
        // textChanged also fires when takeValues() sets the text. Without this check, loading
        // values would be reported to the controller as an edit.
        if (m_taking)
            return;
        m_ctl->edit().values().*field = edit->toPlainText();
        m_ctl->edited();
    });
    return edit;
}

// Changes the standing block in place. As m_first is also part of the rebuild key, the next
// rebuild() after a change lays out the card anew.
void StoreAutoReplyCard::setFirst(bool first)
{
    if (first == m_first)
        return;
    m_first = first;
    if (!m_blocks.isEmpty() && m_blocks.first())
        m_blocks.first()->setFirst(first);
}

void StoreAutoReplyCard::takeValues()
{
    const StoreEditValues &v = m_ctl->edit().values();
    // Keeps the editors' handlers quiet while the texts are set. An editor that already holds the
    // right text is left alone, because setPlainText() would reset its cursor and its undo
    // history.
    m_taking = true;
    // Text set by the program is never cut by the limit: the stored text shows whole.
    for (auto [edit, text] : {std::pair{m_greeting, v.greeting}, std::pair{m_handoff, v.handoffMessage},
                              std::pair{m_fallback, v.fallbackMessage}})
        if (edit->toPlainText() != text)
            edit->setPlainText(text);
    m_taking = false;
    rebuild();
}

void StoreAutoReplyCard::sync() { rebuild(); }

// Defined here because the header only declares QComboBox, and QPointer needs the full type to
// cast its stored object pointer.
QComboBox *StoreAutoReplyCard::autoCloseBox() const { return m_autoClose.data(); }

// A block that has been destroyed reads as null in its QPointer and is left out.
QList<SettingsBlock *> StoreAutoReplyCard::blocks() const
{
    QList<SettingsBlock *> out;
    for (const auto &b : m_blocks)
        if (b)
            out.append(b.data());
    return out;
}

// The key covers the switch, inbox support, the auto-close delay and m_first. The message texts
// are left out on purpose: the editors already show them, so typing does not tear down the layout
// around the cursor. A delay going from 24 to 48 does change the key, since the row's subtitle
// depends on it.
void StoreAutoReplyCard::rebuild()
{
    const StoreEditValues &v = m_ctl->edit().values();
    const bool inbox = m_ctl->edit().inboxSupported();
    const QString key = u"%1|%2|%3|%4"_s.arg(v.autoReplyEnabled).arg(inbox).arg(v.autoCloseHours).arg(m_first);
    if (m_built == key)
        return;
    m_built = key;

    // Moving an editor to another parent takes its focus away, so the one that has it is noted
    // first and gets it back at the end.
    QWidget *focused = nullptr;
    for (LimitedTextEdit *edit : {m_greeting, m_handoff, m_fallback}) {
        if (edit->hasFocus())
            focused = edit;
        // The editors must leave the old blocks before clearLayout(); as children of a block they
        // would be destroyed along with it.
        edit->setParent(this);
        edit->hide();
    }
    clearLayout(m_column);
    m_blocks.clear();

    // 1. 自動回覆
    auto *enabledRow = storeSwitchRow(tr("啟用自動回覆"), lineIcon(Icon::bolt),
                                      v.autoReplyEnabled ? tr("開啟中：加入好友時自動傳送歡迎訊息")
                                                         : tr("已關閉：加入好友時不會自動傳送歡迎訊息"),
                                      v.autoReplyEnabled,
                                      [this](bool on) {
                                          m_ctl->edit().values().autoReplyEnabled = on;
                                          m_ctl->edited();
                                      },
                                      nullptr);
    // The switch is created inside storeSwitchRow(), so it is looked up by type among the row's
    // children.
    m_enabled = enabledRow->findChild<ToggleSwitch *>();
    // Only this block is told whether it is the page's first; the other blocks of the card come
    // below it.
    auto *enabled = new SettingsBlock(tr("自動回覆"), storeCardOf(enabledRow), m_first);
    enabled->setSubtitle(tr("關閉後，顧客加入好友時不會自動傳送歡迎訊息。"));
    m_blocks.append(enabled);

    // 2. 訊息內容
    struct Message {
        QString title;
        QString help;
        Icon icon;
        LimitedTextEdit *edit;
    };
    const QList<Message> messages{
        {tr("加入好友歡迎訊息"), tr("顧客加入官方帳號好友時傳送。請記得關閉 LINE 官方帳號後台內建的歡迎訊息，避免重複。"),
         Icon::hand, m_greeting},
        {tr("轉接真人訊息"), tr("顧客輸入「真人」「客服」「轉接」或點選單的聯絡客服時傳送，對話會轉為「待人工」。"),
         Icon::agent, m_handoff},
        {tr("無法回答時的訊息"), tr("AI 找不到答案、逾時或今日額度用完時傳送，並轉為「待人工」。"), Icon::help, m_fallback},
    };
    QList<QWidget *> fieldBlocks;
    for (const Message &m : messages) {
        // hide() marked the editor as hidden on purpose, and a layout leaves such a widget hidden.
        // show() takes that mark back before the editor is placed.
        m.edit->show();
        auto *counter = new TextLimitCounter(m.edit);
        auto *content = storeColumnOf({m.edit, counter}, 4);
        // The cast relies on storeColumnOf() giving its widget a QVBoxLayout.
        static_cast<QVBoxLayout *>(content->layout())->setAlignment(counter, Qt::AlignRight);
        auto *block = new FieldBlock(m.title, content);
        block->setSubtitle(m.help);
        block->setIcon(lineIcon(m.icon));
        // The list is still empty for the first message, so the divider appears on the second and
        // third only.
        block->setDivider(!fieldBlocks.isEmpty());
        fieldBlocks.append(block);
    }
    auto *messagesBlock = new SettingsBlock(tr("訊息內容"), storeCardOf(storeColumnOf(fieldBlocks, 16)));
    messagesBlock->setSubtitle(tr("顧客在特定情況下會自動收到的訊息。"));
    QPushButton *toAi = textButton(tr("前往 AI 客服"));
    toAi->setIcon(lineIcon(Icon::arrowForward));
    // Right-to-left puts the icon after the text, so the arrow follows the words.
    toAi->setLayoutDirection(Qt::RightToLeft);
    connect(toAi, &QPushButton::clicked, [] { AppNav::go(u"ai.kb"_s); });
    messagesBlock->setAside(storeAsideTips({{lineIcon(Icon::sparkle), tr("AI 的系統風格指令、知識庫與額度請到「AI 客服」設定。")}}, toAi));
    m_blocks.append(messagesBlock);

    // 3. 待人工對話
    m_autoClose = nullptr;
    m_autoCloseText.clear();
    // Without inbox support there is no third block: autoCloseBox() returns null and
    // autoCloseText() an empty string.
    if (inbox) {
        auto *row = new SettingsRow(tr("自動結案"), lineIcon(Icon::taskDone));
        m_autoCloseText = autoCloseSubtitle(v.autoCloseHours);
        row->setSubtitle(m_autoCloseText);
        auto *box = new QComboBox;
        box->setAccessibleName(tr("自動結案"));
        // Each item carries its hours as data, so the handler reads a number and does not depend
        // on the label's wording.
        for (int hours : autoCloseChoices())
            box->addItem(autoCloseLabel(hours), hours);
        // A stored delay that is no choice shows as the hint, with nothing selected.
        const int index = int(autoCloseChoices().indexOf(v.autoCloseHours));
        // indexOf() gives -1 for a delay outside the choices, and index -1 leaves the box without
        // a selection, which is when the placeholder shows. If the choices were 12 and 24, a
        // stored 36 would be shown this way.
        box->setPlaceholderText(autoCloseLabel(v.autoCloseHours));
        box->setCurrentIndex(index);
        // activated fires for a choice made by the user and not for setCurrentIndex(), so building
        // the box writes nothing back.
        connect(box, &QComboBox::activated, this, [this, box](int i) {
            const int hours = box->itemData(i).toInt();
            // Queued because edited() can lead back to rebuild(), which destroys the box while it
            // is still sending its signal. The hours are read beforehand, as the box may be gone
            // when the call runs.
            QMetaObject::invokeMethod(this, [this, hours] {
                m_ctl->edit().values().autoCloseHours = hours;
                m_ctl->edited();
            }, Qt::QueuedConnection);
        });
        row->setTrailing(box);
        m_autoClose = box;
        auto *waiting = new SettingsBlock(tr("待人工對話"), storeCardOf(row));
        waiting->setSubtitle(tr("轉為「待人工」後一直沒有新進度的對話，可以自動結案並交回 AI 回覆。"));
        m_blocks.append(waiting);
    }

    for (const auto &b : m_blocks)
        m_column->addWidget(b);
    // Queued so that the layout has shown the editor first. With the editor as context, the call
    // is dropped if the editor is destroyed in the meantime.
    if (focused)
        QMetaObject::invokeMethod(focused, [focused] { focused->setFocus(); }, Qt::QueuedConnection);
}

// ---- StoreReplyRulesCard -------------------------------------------------------------------------

StoreReplyRulesCard::StoreReplyRulesCard(StoreSettingsController *ctl, bool first, QWidget *parent)
    : QWidget(parent), m_ctl(ctl), m_first(first)
{
    setObjectName(u"storeReplyRulesCard"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_input = new QLineEdit(this);
    m_input->setAccessibleName(tr("不回覆關鍵字"));
    m_input->setMinimumHeight(48);
    // The limit counts code points, so a character that QString stores as two units, as many emoji
    // are, takes one place.
    m_input->setValidator(new TextLimitValidator(TextLimit(kMaxKeywordLength, TextLimit::Unit::codePoints), m_input,
                                                 dropLineFeeds, TextLimitValidator::Overflow::cut));
    m_input->hide();
    m_error = errorLine();
    m_error->setParent(this);
    m_error->hide();
    connect(m_input, &QLineEdit::returnPressed, this, &StoreReplyRulesCard::submit);
    // "新增" follows the text however it changes; typing clears the message.
    connect(m_input, &QLineEdit::textChanged, this, &StoreReplyRulesCard::refreshInput);
    // textEdited stays silent when the program clears the input, so the clear() in takeValues()
    // and submit() does not wipe the message.
    connect(m_input, &QLineEdit::textEdited, this, [this] { m_ctl->clearKeywordError(); });
    takeValues();
}

void StoreReplyRulesCard::setFirst(bool first)
{
    if (first == m_first)
        return;
    m_first = first;
    if (m_block)
        m_block->setFirst(first);
}

// Text in the input that was not added yet is no part of the edit, so it is dropped here; the
// chips come from the edit through rebuild().
void StoreReplyRulesCard::takeValues()
{
    m_input->clear();
    rebuild();
}

void StoreReplyRulesCard::sync() { rebuild(); }

// Enter and the button both end here. Only settings that are present and report no keyword support
// stop it at once; blank text is then ignored without a message.
void StoreReplyRulesCard::submit()
{
    if (m_ctl->edit().settings() && !m_ctl->edit().settings()->supportsSkipKeywords())
        return;
    const QString text = m_input->text();
    if (text.trimmed().isEmpty())
        return;
    // The text stays in the input when addKeywords() returns false, so it can be corrected and
    // sent again.
    if (m_ctl->addKeywords(text))
        m_input->clear();
    // A refused text leaves the input unchanged, so textChanged does not fire and the new message
    // has to be fetched here.
    refreshInput();
    // A click on the button may have moved the focus; with it back in the input, the next keyword
    // can be typed at once.
    m_input->setFocus(Qt::OtherFocusReason);
}

// Reads the chips as built rather than the edit's list, so it tells what the card shows.
QStringList StoreReplyRulesCard::chipTexts() const
{
    QStringList out;
    for (const auto &[keyword, chip] : m_chips)
        if (chip)
            out.append(keyword);
    return out;
}

QWidget *StoreReplyRulesCard::removeButton(const QString &keyword) const
{
    // m_chips holds plain QWidget pointers because KeywordChip is known only in this file. The
    // cast holds as long as rebuild() appends nothing but KeywordChip.
    for (const auto &[k, chip] : m_chips)
        if (k == keyword && chip)
            return static_cast<KeywordChip *>(chip.data())->remove;
    return nullptr;
}

// Updates what can change without a new layout: the input's state, its hint, the button and the
// message. It runs on each text change, after submit() and from rebuild(), so it has to cope with
// m_add being null while the update notice is shown.
void StoreReplyRulesCard::refreshInput()
{
    const bool full = keywordListFull(m_ctl->edit().values().keywords);
    m_input->setEnabled(!full);
    m_input->setPlaceholderText(full ? tr("已達 %1 個上限").arg(kMaxSkipKeywords) : tr("輸入關鍵字，按 Enter 新增"));
    // Text of spaces only counts as empty, the same test submit() makes, so the button is not
    // offered for a text that would be ignored.
    if (m_add)
        m_add->setEnabled(!full && !m_input->text().trimmed().isEmpty());
    const std::optional<QString> &error = m_ctl->edit().keywordError();
    m_error->setText(error.value_or(QString()));
    // Placed in the card (a service that keeps keywords), the message shows with the card.
    m_error->setVisible(error.has_value() && m_input->parentWidget() != this);
}

void StoreReplyRulesCard::rebuild()
{
    const StoreSettingsEdit &edit = m_ctl->edit();
    const bool supported = edit.settings() && edit.settings()->supportsSkipKeywords();
    WorkspaceController *ws = m_ctl->workspace();
    const QString version = ws && ws->workspace() ? ws->workspace()->workerVersion.value_or(QString()) : QString();
    const bool canUpdate = ws && ws->can(u"cloud"_s);
    // The keywords are joined with a control character instead of a comma, as a keyword may
    // contain commas: the lists "a,b" and "a", "b" would otherwise give the same key.
    const QString key = u"%1|%2|%3|%4|%5"_s.arg(supported).arg(m_first).arg(version).arg(canUpdate)
                            .arg(edit.values().keywords.join(QChar(0x1f)));
    if (m_built == key) {
        // The error message is not part of the key, so it must be brought up to date even when the
        // layout stands.
        refreshInput();
        return;
    }
    m_built = key;

    const bool typing = m_input->hasFocus();
    // As in the other card, the lasting widgets leave the old block before it is cleared, or they
    // would be destroyed with it.
    m_input->setParent(this);
    m_input->hide();
    m_error->setParent(this);
    m_error->hide();
    clearLayout(m_column);
    m_chips.clear();
    // These are reset by hand because each view sets only some of them; the accessors then return
    // null for parts the new view does not have.
    m_add = nullptr;
    m_count = nullptr;
    m_notice = nullptr;

    SettingsBlock *block = nullptr;
    // In this view the input and the message stay parked and hidden on the card, and the stored
    // keywords are not shown.
    if (!supported) {
        auto *notice = new Callout(keywordUpdateNotice(version, canUpdate), StatusTone::warning);
        notice->setObjectName(u"keywordUpdateNotice"_s);
        notice->setIcon(lineIcon(Icon::update));
        notice->setTitle(keywordUpdateTitle());
        // The button to the update page is offered only to a member whose "cloud" permission is
        // granted; the notice's text is chosen by the same flag.
        if (canUpdate) {
            QPushButton *go = outlinedButton(tr("前往更新"));
            connect(go, &QPushButton::clicked, [] { AppNav::go(u"settings.cloud"_s); });
            notice->setTrailing(go);
        }
        m_notice = notice;
        block = new SettingsBlock(tr("不回覆關鍵字"), storeAtTop(notice), m_first);
        block->setSubtitle(tr("顧客傳來的訊息和關鍵字完全相同時，AI 不會回覆。"));
    } else {
        const QStringList &keywords = edit.values().keywords;
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *inputRow = new QHBoxLayout;
        inputRow->setContentsMargins(0, 0, 0, 0);
        inputRow->setSpacing(8);
        m_input->show();
        inputRow->addWidget(m_input, 1, Qt::AlignTop);
        QPushButton *add = tonalButton(tr("新增"));
        add->setIcon(lineIcon(Icon::add));
        add->setFixedHeight(48);
        connect(add, &QPushButton::clicked, this, &StoreReplyRulesCard::submit);
        m_add = add;
        inputRow->addWidget(add, 0, Qt::AlignTop);
        column->addLayout(inputRow);
        // Placing the message here gives it a parent other than the card, which is what
        // refreshInput() checks before showing it.
        column->addWidget(m_error);
        column->addSpacing(14);
        if (!keywords.isEmpty()) {
            auto *chips = new QWidget;
            auto *flow = new FlowLayout(chips, 8, 8);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const QString &keyword : keywords) {
                auto *chip = new KeywordChip(keyword);
                // The keyword is captured by value, because the list it comes from may have
                // changed by the time the queued call runs.
                connect(chip->remove, &QToolButton::clicked, this, [this, keyword] {
                    // The chip goes with the rebuild after its own click.
                    QMetaObject::invokeMethod(this, [this, keyword] { m_ctl->removeKeyword(keyword); },
                                              Qt::QueuedConnection);
                });
                flow->addWidget(chip);
                m_chips.append({keyword, chip});
            }
            column->addWidget(chips);
            column->addSpacing(12);
            auto *count = mutedKitText(keywordCountText(int(keywords.size())), TextRole::bodySmall);
            m_count = count;
            column->addWidget(count);
        } else {
            auto *none = wrappedMutedKitText(tr("還沒有關鍵字：所有訊息都會照常由 AI 回覆。"), TextRole::bodySmall);
            m_count = none;
            column->addWidget(none);
        }
        block = new SettingsBlock(tr("不回覆關鍵字"), storeCardOf(body), m_first);
        block->setSubtitle(tr("顧客傳來的訊息和關鍵字「完全相同」時，AI 不會回覆，也不會轉真人或開始預約；訊息照樣收進收件匣。"));
        block->setAside(storeAsideTips({
            {lineIcon(Icon::rule), tr("要整句一樣才算，只包含關鍵字的訊息照常由 AI 回覆。")},
            {lineIcon(Icon::documentText), tr("前後空白、英文大小寫、全形半形不影響比對。")},
            {lineIcon(Icon::lightbulb),
             tr("適合交給 LINE 官方帳號「關鍵字回應」或 Webhook 轉送的其他系統處理的指令，例如「抽獎」「會員卡」。")},
        }));
    }
    m_block = block;
    m_column->addWidget(block);
    // Must come after the branches: only now do the button and the message's new place exist.
    refreshInput();
    // refreshInput() has just disabled the input if the list is full, and a disabled input should
    // not ask for the focus.
    if (typing && m_input->isEnabled())
        QMetaObject::invokeMethod(m_input, [input = m_input] { input->setFocus(); }, Qt::QueuedConnection);
}

} // namespace tovalia

#include "moc_store_reply_cards.cpp"
