/*
 * Provides three dialogs for rich menus: renaming, choosing a template for a new menu, and adding
 * a page. For each, a free function builds the body, which goes to the base class, and the
 * constructor then finds the named widgets in it and connects them. A valid choice is stored in
 * the answer object before accept(); done() then settles and sends it, while leaving otherwise
 * sends an answer without a choice. The openers at the end create and open a dialog without
 * waiting, and the answerOf() overloads let a coroutine await its result.
 */
#include "widgets/richmenu/richmenu_dialogs.h"

#include "models/richmenu/richmenu_templates.h"
#include "theme/theme_manager.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/richmenu/richmenu_areas_preview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpacerItem>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Serves the free functions that build the bodies, under a translation context of their own.
// Inside the dialog classes the name finds QObject's member first, so their texts are looked up
// under the class name instead.
QString tr(const char *text) { return QCoreApplication::translate("RichMenuDialogs", text); }

// The dialog's body is inset by 24 on either side.
constexpr int kDialogPadding = 48;
// The width of the content alone; with the padding the dialog may grow to 400 + 48 = 448.
constexpr int kRenameFieldWidth = 400;

// Makes a column prefer `width` without keeping it from shrinking in a narrow window.
void addWidthSpacer(QVBoxLayout *column, int width)
{
    column->addSpacerItem(new QSpacerItem(width, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
}

} // namespace

// ---- Rename

namespace {

// Runs before the dialog's members exist, so the widgets needed later carry object names. The
// constructor looks those up without a null check, so a name changed here has to be changed there
// too.
QWidget *renameBody(const QString &label, const QString &initial, const std::optional<QString> &helper)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *caption = new KitText(label, textStyle(TextRole::labelLarge));
    auto *field = new QLineEdit(initial);
    field->setObjectName(u"renameField"_s);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    if (helper) {
        auto *helperText = new KitText(*helper, textStyle(TextRole::bodySmall));
        // The helper comes from the caller; plain text shows characters such as < as they are
        // instead of reading them as markup.
        helperText->setTextFormat(Qt::PlainText);
        helperText->setWordWrap(true);
        helperText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        column->addWidget(helperText);
    }
    auto *under = new QHBoxLayout;
    under->setContentsMargins(0, 0, 0, 0);
    auto *error = new KitText(QString(), textStyle(TextRole::bodySmall));
    error->setTextFormat(Qt::PlainText);
    error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    error->setObjectName(u"renameError"_s);
    error->hide();
    auto *counter = new KitText(QString(), textStyle(TextRole::bodySmall));
    counter->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    counter->setObjectName(u"renameCounter"_s);
    under->addWidget(error, 1);
    // While the error is hidden this spacer takes up the row and keeps the counter at the right
    // edge.
    under->addStretch(0);
    under->addWidget(counter, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(under);
    addWidthSpacer(column, kRenameFieldWidth);
    return content;
}

} // namespace

// Length is counted in code points, so an emoji stored as two UTF-16 units counts as one. The
// field itself sets no maximum: longer text can be typed and is refused on submit.
RichMenuRenameDialog::RichMenuRenameDialog(const QString &title, const QString &label, const QString &initial,
                                           const std::optional<QString> &helper, int maxLength, QWidget *parent)
    : AppDialog(title, lineIcon(Icon::pencil), renameBody(label, initial, helper), parent),
      m_limit(maxLength, TextLimit::Unit::codePoints)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(kRenameFieldWidth + kDialogPadding);
    setShowClose(true);
    m_field = findChild<QLineEdit *>(u"renameField"_s);
    m_error = findChild<KitText *>(u"renameError"_s);
    m_counter = findChild<KitText *>(u"renameCounter"_s);

    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *ok = filledButton(tr("確定"), this);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &RichMenuRenameDialog::submit);
    // The first edit after a refusal removes the message, so it never stands beside a text it
    // wasn't about.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_error->hide();
        m_error->clear();
        refreshCounter();
    });
    setActions({cancel, ok});
    // The initial text was set before textChanged was connected, so the counter needs this first
    // call.
    refreshCounter();
}

// Covers a dialog that is destroyed without done() having run, such as one deleted with its
// parent; whoever listens still gets an answer.
RichMenuRenameDialog::~RichMenuRenameDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

QString RichMenuRenameDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

QString RichMenuRenameDialog::counterText() const { return m_counter->text(); }

// Counts the text as typed, while submit() trims it first: a field holding " ab " shows 4 but is
// checked as 2.
void RichMenuRenameDialog::refreshCounter()
{
    m_counter->setText(u"%1 / %2"_s.arg(m_limit.count(m_field->text())).arg(m_limit.max()));
}

// A refused text leaves the dialog open with the reason under the field. The empty check comes
// after trimming, so spaces alone are refused as blank; a text exactly at the limit passes.
void RichMenuRenameDialog::submit()
{
    const QString text = m_field->text().trimmed();
    QString refusal;
    if (text.isEmpty())
        refusal = tr("不能空白");
    else if (m_limit.count(text) > m_limit.max())
        refusal = tr("最多 %1 字").arg(m_limit.max());
    if (!refusal.isEmpty()) {
        m_error->setText(refusal);
        m_error->show();
        return;
    }
    // What is stored is the trimmed text, and it has to be in place before accept(), because
    // done() sends the answer during that call.
    m_once.chosen = text;
    accept();
}

// settle() tells whether this is the first end of the dialog, so a repeated call can't send a
// second answer. The signal follows the base class's closing work.
void RichMenuRenameDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void RichMenuRenameDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // The zero timer runs after the show event has been handled, so the focus set here isn't
    // overridden by what showing does. Naming the field as context drops the call if the field is
    // destroyed first. Selecting the text lets typing replace the old name.
    QTimer::singleShot(0, m_field, [field = m_field] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    });
}

// ---- Template picker

namespace {

constexpr int kPickerWidth = 700;
constexpr int kPickerGap = 12;
constexpr int kAddPageWidth = 620;
constexpr int kAddPageGap = 10;
// Counted in code points, by the counter and by the check on submit alike.
constexpr int kPageNameMax = 30;

QWidget *pickerBody()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The order matters: index 1 stands for the tabbed menu, both where the constructor reads the
    // choice and where rebuildCards() sets it.
    auto *modes = new SegmentedControl({{tr("單頁選單"), lineIcon(Icon::image)}, {tr("分頁選單"), lineIcon(Icon::tab)}});
    modes->setObjectName(u"rmTemplateMode"_s);
    column->addWidget(modes, 0, Qt::AlignLeft);
    auto *explanation = mutedKitText(QString(), TextRole::bodyMedium);
    explanation->setObjectName(u"rmTemplateExplanation"_s);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    // Three columns from a width of 600, else two; the preferred width of 700 leaves room for
    // three.
    auto *grid = new CardGrid([](int width) { return width >= 600 ? 3 : 2; }, kPickerGap);
    grid->setObjectName(u"rmTemplateGrid"_s);
    column->addWidget(grid);
    addWidthSpacer(column, kPickerWidth);
    return content;
}

} // namespace

RichMenuGroupTemplateDialog::RichMenuGroupTemplateDialog(const QString &mapUrl, const QDate &today, QWidget *parent)
    : AppDialog(tr("新增圖文選單"), lineIcon(Icon::gridView), pickerBody(), parent), m_mapUrl(mapUrl), m_today(today)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(kPickerWidth + kDialogPadding);
    setScrollable(true);
    setShowClose(true);
    m_switch = findChild<SegmentedControl *>(u"rmTemplateMode"_s);
    m_explanation = findChild<KitText *>(u"rmTemplateExplanation"_s);
    m_grid = findChild<CardGrid *>(u"rmTemplateGrid"_s);
    connect(m_switch, &SegmentedControl::chosen, this, [this](int index) { setTabMode(index == 1); });

    QPushButton *cancel = textButton(tr("取消"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setActions({cancel});
    // Fills in the explanation, the selected mode and the cards, which the body left empty.
    rebuildCards();
}

RichMenuGroupTemplateDialog::~RichMenuGroupTemplateDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

QString RichMenuGroupTemplateDialog::explanation() const { return m_explanation->text(); }

QList<RichMenuTemplateCard *> RichMenuGroupTemplateDialog::cards() const
{
    QList<RichMenuTemplateCard *> out;
    // The cast holds because rebuildCards() puts nothing but template cards into this grid.
    for (QWidget *card : m_grid->cards())
        out.append(static_cast<RichMenuTemplateCard *>(card));
    return out;
}

void RichMenuGroupTemplateDialog::setTabMode(bool tabMode)
{
    // Choosing the mode already shown keeps the present cards instead of building them anew.
    if (tabMode == m_tabMode)
        return;
    m_tabMode = tabMode;
    rebuildCards();
}

// Replaces the whole card list for the current mode. The switch is set here too, so it also
// follows when setTabMode() is called from code rather than by a click.
void RichMenuGroupTemplateDialog::rebuildCards()
{
    m_switch->setCurrentIndex(m_tabMode ? 1 : 0);
    m_explanation->setText(
        m_tabMode ? tr("上方是分頁列，顧客點分頁標籤就會切換到另一頁選單（最多 10 頁）。每頁需要各自的背景圖。")
                  : tr("選一個版型開始，按鈕已預先放好「立即預約、我的預約、營業時間…」，之後都能再調整，也能再加分頁。"));
    QList<QWidget *> cards;
    // Each tap builds its pages from the tables at that moment, so every choice has fresh keys.
    if (m_tabMode) {
        for (const RichMenuTabTemplate &layout : RichMenuTabTemplate::all()) {
            // These pages serve only the preview, which shows the first one's areas, so a tab
            // template has to build at least one page.
            const QList<RichMenu> pages = layout.buildPages(m_mapUrl);
            auto *card = new RichMenuTemplateCard(layout.name, layout.description,
                                                  new RichMenuAreasPreview(layout.size, pages.first().areas, 0),
                                                  tr("%1 頁").arg(layout.tabs.size()));
            // The template is captured by value, since the click comes long after the loop and its
            // reference are gone.
            connect(card, &KitPressable::clicked, this,
                    [this, layout] { choose(richMenuGroupStart(layout, m_mapUrl, m_today)); });
            cards.append(card);
        }
    } else {
        for (const RichMenuTemplate &layout : RichMenuTemplate::all()) {
            auto *card = new RichMenuTemplateCard(layout.name, layout.description,
                                                  new RichMenuAreasPreview(layout.size, layout.buildAreas(m_mapUrl)));
            connect(card, &KitPressable::clicked, this,
                    [this, layout] { choose(richMenuGroupStart(layout, m_mapUrl, m_today)); });
            cards.append(card);
        }
    }
    // The blank card comes last in both modes, so its object name depends on the number of
    // templates: after four of them it is rmTemplate4, as counting starts at 0.
    auto *blank = new RichMenuTemplateCard(tr("空白"), tr("從頭自己畫區塊（可用格線產生器）"),
                                           new RichMenuAreasPreview(u"large"_s, {}));
    connect(blank, &KitPressable::clicked, this, [this] { choose(blankRichMenuGroupStart(m_today)); });
    cards.append(blank);
    for (int i = 0; i < cards.size(); ++i)
        cards.at(i)->setObjectName(u"rmTemplate%1"_s.arg(i));
    m_grid->setCards(cards);
}

// Once the dialog is answered, a further click on a card is ignored and the first choice stands.
void RichMenuGroupTemplateDialog::choose(const RichMenuGroupStart &start)
{
    if (m_once.isAnswered())
        return;
    m_once.chosen = start;
    accept();
}

// Closing without a card leaves nothing chosen, and that is sent as the answer in the same way as
// a choice.
void RichMenuGroupTemplateDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// ---- Add page

namespace {

QWidget *addPageBody(int count)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *caption = new KitText(tr("分頁名稱"), textStyle(TextRole::labelLarge));
    // Suggests the next number: with two pages present, `count` is 2 and the field starts as "第 3
    // 頁".
    auto *field = new QLineEdit(tr("第 %1 頁").arg(count + 1));
    field->setObjectName(u"rmPageName"_s);
    field->setAccessibleName(tr("分頁名稱"));
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    auto *helper = mutedKitText(tr("顯示在分頁標籤上，例如「預約」「菜單」"), TextRole::bodySmall);
    helper->setWordWrap(true);
    column->addWidget(helper);
    auto *under = new QHBoxLayout;
    under->setContentsMargins(0, 0, 0, 0);
    auto *error = new KitText(QString(), textStyle(TextRole::bodySmall));
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    error->setObjectName(u"rmPageNameError"_s);
    error->hide();
    auto *counter = mutedKitText(QString(), TextRole::bodySmall);
    counter->setObjectName(u"rmPageNameCounter"_s);
    under->addWidget(error, 1);
    under->addStretch(0);
    under->addWidget(counter, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(under);

    column->addSpacing(10);
    auto *sizeCaption = new KitText(tr("尺寸"), textStyle(TextRole::labelLarge));
    // Large is index 0 and small index 1; the constructor's handler and setMode() both rely on
    // this order.
    auto *sizes = new SegmentedControl({{tr("大版 2500×1686"), {}}, {tr("小版 2500×843"), {}}});
    sizes->setObjectName(u"rmPageSize"_s);
    sizes->setAccessibleName(tr("尺寸"));
    column->addWidget(sizeCaption);
    column->addWidget(sizes, 0, Qt::AlignLeft);

    column->addSpacing(10);
    column->addWidget(new KitText(tr("起始內容"), textStyle(TextRole::labelLarge)));
    // Turns to three columns at 520, below the 620 this dialog prefers.
    auto *grid = new CardGrid([](int width) { return width >= 520 ? 3 : 2; }, kAddPageGap);
    grid->setObjectName(u"rmPageStarts"_s);
    column->addWidget(grid);

    column->addSpacing(6);
    auto *hint = mutedKitText(tr("提示：要讓顧客能切換到這一頁，請在其他頁加一個「切換分頁」按鈕。"), TextRole::bodySmall);
    hint->setWordWrap(true);
    column->addWidget(hint);
    addWidthSpacer(column, kAddPageWidth);
    return content;
}

} // namespace

// The new page starts in the size of the current one. With no current page, or with a size other
// than "small", it starts large.
RichMenuAddPageDialog::RichMenuAddPageDialog(const std::optional<RichMenu> &current, const QString &mapUrl,
                                             int count, QWidget *parent)
    : AppDialog(tr("新增分頁"), lineIcon(Icon::add), addPageBody(count), parent), m_current(current),
      m_mapUrl(mapUrl), m_size(current && current->size == u"small" ? u"small"_s : u"large"_s)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(kAddPageWidth + kDialogPadding);
    setScrollable(true);
    setShowClose(true);
    m_name = findChild<QLineEdit *>(u"rmPageName"_s);
    m_error = findChild<KitText *>(u"rmPageNameError"_s);
    m_counter = findChild<KitText *>(u"rmPageNameCounter"_s);
    m_sizes = findChild<SegmentedControl *>(u"rmPageSize"_s);
    m_grid = findChild<CardGrid *>(u"rmPageStarts"_s);

    connect(m_name, &QLineEdit::textChanged, this, [this] {
        m_error->hide();
        m_error->clear();
        refreshCounter();
    });
    connect(m_sizes, &SegmentedControl::chosen, this,
            [this](int index) { setSize(index == 1 ? u"small"_s : u"large"_s); });

    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *ok = filledButton(tr("新增"), this);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &RichMenuAddPageDialog::submit);
    setActions({cancel, ok});
    refreshCounter();
    // Also selects the card of the starting mode, since rebuildCards() ends in setMode().
    rebuildCards();
}

RichMenuAddPageDialog::~RichMenuAddPageDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

QString RichMenuAddPageDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

QString RichMenuAddPageDialog::counterText() const { return m_counter->text(); }

QList<RichMenuTemplateCard *> RichMenuAddPageDialog::cards() const
{
    QList<RichMenuTemplateCard *> out;
    for (QWidget *card : m_grid->cards())
        out.append(static_cast<RichMenuTemplateCard *>(card));
    return out;
}

void RichMenuAddPageDialog::refreshCounter()
{
    const TextLimit limit(kPageNameMax, TextLimit::Unit::codePoints);
    m_counter->setText(u"%1 / %2"_s.arg(limit.count(m_name->text())).arg(limit.max()));
}

// Ignored while copying, as a copy keeps the size of its page. Otherwise choosing a size returns
// to the blank start, because a template belongs to one size: with a large template selected,
// choosing small gives a blank small page and lists the small templates. Choosing the same size
// again needs no new cards, only the selection brought up to date.
void RichMenuAddPageDialog::setSize(const QString &size)
{
    if (m_mode == u"copy")
        return;
    const bool sizeChanged = size != m_size;
    m_size = size;
    if (m_mode != u"blank")
        m_mode = u"blank"_s;
    if (sizeChanged)
        rebuildCards();
    else
        setMode(m_mode);
}

// Copying shows the current page's size and locks the choice, but leaves m_size alone. If the user
// picked large and then copies a small page, the switch shows small; going back to blank shows
// large again.
void RichMenuAddPageDialog::setMode(const QString &mode)
{
    m_mode = mode;
    const bool copying = m_mode == u"copy" && m_current;
    const QString shown = copying ? m_current->size : m_size;
    m_sizes->setCurrentIndex(shown == u"small" ? 1 : 0);
    m_sizes->setEnabled(!copying);
    const QList<RichMenuTemplateCard *> shownCards = cards();
    // m_cardModes runs parallel to the grid's cards, so the mode at i belongs to the card at i.
    for (int i = 0; i < shownCards.size(); ++i)
        shownCards.at(i)->setSelected(m_cardModes.value(i) == m_mode);
}

void RichMenuAddPageDialog::rebuildCards()
{
    QList<QWidget *> cards;
    m_cardModes.clear();
    // Adds a card and its mode in one step, which keeps the two lists in the same order. The mode
    // is copied into the click handler, as the parameter is gone when the click comes.
    const auto add = [&](RichMenuTemplateCard *card, const QString &mode) {
        connect(card, &KitPressable::clicked, this, [this, mode] { setMode(mode); });
        card->setObjectName(u"rmPageStart_"_s + mode);
        cards.append(card);
        m_cardModes.append(mode);
    };
    add(new RichMenuTemplateCard(tr("空白"), tr("自己畫區塊"), new RichMenuAreasPreview(m_size, {})), u"blank"_s);
    // Without a current page there is nothing to copy, so the card is left out.
    if (m_current)
        add(new RichMenuTemplateCard(tr("複製目前這頁"), tr("「%1」的區塊與設定（不含背景圖）").arg(m_current->pageName),
                                     new RichMenuAreasPreview(m_current->size, m_current->areas)),
            u"copy"_s);
    for (const RichMenuTemplate &layout : RichMenuTemplate::all())
        if (layout.size == m_size)
            add(new RichMenuTemplateCard(layout.name, layout.description,
                                         new RichMenuAreasPreview(layout.size, layout.buildAreas(m_mapUrl))),
                layout.key);
    m_grid->setCards(cards);
    // Has to follow setCards(), because setMode() reads the cards back from the grid to mark the
    // selected one.
    setMode(m_mode);
}

// Checks the trimmed name, then builds the page from the selected start: a copy, a template or a
// blank page. A refused name leaves the dialog open and builds nothing.
void RichMenuAddPageDialog::submit()
{
    const QString name = m_name->text().trimmed();
    const TextLimit limit(kPageNameMax, TextLimit::Unit::codePoints);
    QString refusal;
    if (name.isEmpty())
        refusal = tr("請填寫分頁名稱");
    else if (limit.count(name) > limit.max())
        refusal = tr("分頁名稱最多 %1 字").arg(limit.max());
    if (!refusal.isEmpty()) {
        m_error->setText(refusal);
        m_error->show();
        return;
    }
    // The order decides: "copy" counts only with a current page, and any other mode is looked up
    // as a template key. "blank" is expected to match no template and so reaches the last branch;
    // a template with that key would take its place.
    if (m_mode == u"copy" && m_current) {
        m_once.chosen = m_current->cloneAsNew(name);
    } else if (const std::optional<RichMenuTemplate> layout = RichMenuTemplate::byKey(m_mode)) {
        m_once.chosen = layout->buildPage(m_mapUrl, name);
    } else {
        // A blank page takes the chosen size and, if there is a current page, its chat bar text,
        // so that text needn't be entered again.
        RichMenu page(name, m_size);
        if (m_current)
            page.chatBarText = m_current->chatBarText;
        m_once.chosen = page;
    }
    accept();
}

void RichMenuAddPageDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void RichMenuAddPageDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // Delayed until showing is over, as in the rename dialog, but the suggested name isn't
    // selected here.
    QTimer::singleShot(0, m_name, [field = m_name] { field->setFocus(Qt::OtherFocusReason); });
}

// ---- Openers

RichMenuRenameDialog *showRichMenuRenameDialog(QWidget *context, const QString &initial, const QString &label,
                                               const QString &title, const std::optional<QString> &helper,
                                               int maxLength)
{
    // The constructor takes title, label and initial text, while this function takes initial text,
    // label and title. All three are strings, so the compiler wouldn't notice a swap.
    auto *dialog = new RichMenuRenameDialog(title, label, initial, helper, maxLength, dialogParentOf(context));
    dialog->open();
    return dialog;
}

RichMenuGroupTemplateDialog *showRichMenuGroupTemplatePicker(QWidget *context, const QString &mapUrl,
                                                             const QDate &today)
{
    // The dialog deletes itself on closing, so the returned pointer is good only until then.
    auto *dialog = new RichMenuGroupTemplateDialog(mapUrl, today, dialogParentOf(context));
    dialog->open();
    return dialog;
}

RichMenuAddPageDialog *showRichMenuAddPageDialog(QWidget *context, const std::optional<RichMenu> &current,
                                                 const QString &mapUrl, int count)
{
    auto *dialog = new RichMenuAddPageDialog(current, mapUrl, count, dialogParentOf(context));
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<RichMenu>> answerOf(RichMenuAddPageDialog *dialog)
{
    // Gives the new page, or no value when the dialog was left without adding one.
    co_return co_await AnswerAwaiter<RichMenuAddPageDialog, std::optional<RichMenu>>(dialog);
}

QCoro::Task<std::optional<QString>> answerOf(RichMenuRenameDialog *dialog)
{
    // An empty optional means the dialog was left; an empty name can't occur, since submit()
    // refuses it.
    co_return co_await AnswerAwaiter<RichMenuRenameDialog, std::optional<QString>>(dialog);
}

QCoro::Task<std::optional<RichMenuGroupStart>> answerOf(RichMenuGroupTemplateDialog *dialog)
{
    co_return co_await AnswerAwaiter<RichMenuGroupTemplateDialog, std::optional<RichMenuGroupStart>>(dialog);
}

} // namespace tovalia

#include "moc_richmenu_dialogs.cpp"
