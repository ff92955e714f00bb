/*
 * Builds the widgets that walk the user through LINE's two web consoles. lineGuideSteps() is the
 * single source of the text: LineGuideSteps turns each entry into a row of rail, title, paragraphs
 * and optional button, and LineGuideExpander wraps that widget under a clickable header that shows
 * or hides it. LineCheckCard stands apart from the list and carries its own three reminders. The
 * widgets hold no connection state; their buttons just open one of the two build-time addresses,
 * and the expander reports clicks through toggled().
 */
#include "pages/settings/line_connect_guide.h"

#include "core/ui_text.h"
#include "theme/theme_manager.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/url_opening.h"
#include "widgets/shell/cloud_guard.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

// Build settings (CMake cache entries of the same names).
#if !defined(TOVALIA_LINE_OA_MANAGER_URL) || !defined(TOVALIA_LINE_DEVELOPERS_URL)
#error "the LINE console addresses are build settings"
#endif

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"LineConnectPage"};
constexpr int kGuideDot = 28;
constexpr int kCheckDot = 24;

// Reads the theme at the moment of the call, so a colour handed to a widget's constructor is the
// one in force when that widget was built.
QColor lineColor() { return currentTokens().groupColor(u"line"_s).solid; }

// A dot's column: the dot, and the line down to the next step unless it is the last.
class StepRail final : public QWidget {
public:
    // The stretch under the dot takes up the spare height, so the dot stays level with the step's
    // title however tall the text beside it grows.
    StepRail(int number, bool last, QWidget *parent) : QWidget(parent), m_last(last)
    {
        setFixedWidth(kGuideDot);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new StepDot(number, lineColor(), kGuideDot, this), 0, Qt::AlignTop);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_last)
            return;
        QPainter p(this);
        // The line is 2 wide and centred under the dot: with a 28 dot it covers x 13 to 15. It
        // starts 4 below the dot and stops 4 above the bottom, so a rail 100 high gets a line from
        // y 32 to y 96.
        p.fillRect(QRectF(kGuideDot / 2.0 - 1, kGuideDot + 4, 2, height() - kGuideDot - 8), currentTokens().border);
    }

private:
    bool m_last;
};

class Chevron final : public QWidget {
public:
    explicit Chevron(QWidget *parent) : QWidget(parent) { setFixedSize(20, 20); }
    void setOpen(bool open)
    {
        m_open = open;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the centre of the 20 by 20 box so that the half turn spins the arrow
        // in place; a point at (10, 15) lands on (10, 5). Without the two shifts the rotation
        // would carry the icon out of the widget.
        p.translate(10, 10);
        if (m_open)
            p.rotate(180);
        p.translate(-10, -10);
        paintIcon(p, lineIcon(Icon::arrowDown), QRectF(0, 0, 20, 20), currentTheme().scheme.onSurfaceVariant);
    }

private:
    bool m_open = false;
};

// The expander's header: one click target.
class ExpanderHeader final : public KitPressable {
public:
    explicit ExpanderHeader(QWidget *parent) : KitPressable(parent) { setClickable(true); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At rest nothing is painted and whatever lies behind the header shows through. A press
        // wins over a hover, since both are true while the mouse button is held on the row.
        if (!isHovered() && !isPressed())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isPressed() ? currentTheme().highlightColor() : currentTheme().hoverColor());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

// QStringLiteral needs a string literal, so the build setting has to expand to quoted text; a bare
// address would not compile.
QString lineOaManagerUrl() { return QStringLiteral(TOVALIA_LINE_OA_MANAGER_URL); }
QString lineDevelopersConsoleUrl() { return QStringLiteral(TOVALIA_LINE_DEVELOPERS_URL); }

// The numbers must run from 1 without gaps and in list order: LineGuideSteps finds the last step
// by comparing the number with the list's size, and buttonOf() uses number - 1 as an index. The
// line breaks are joined in outside the uiText() calls, so the looked-up strings stay single
// paragraphs. A step with an empty label gets no button, as steps 3, 4, 5 and 7 show.
QList<LineGuideStep> lineGuideSteps()
{
    const QString manager = uiText("開啟 LINE 官方帳號管理後台");
    const QString developers = uiText("開啟 LINE Developers");
    return {
        {1, uiText("啟用 Messaging API"),
         uiText("開啟 LINE 官方帳號管理後台，選擇你的官方帳號 →「設定」→「Messaging API」→ 按「啟用 Messaging API」，選擇或建立一個服務提供者（Provider）後確認。Provider 之後不能更換，建議用店家或公司名稱建立。"),
         manager, lineOaManagerUrl()},
        {2, uiText("複製 Channel secret"),
         uiText("開啟 LINE Developers，點選剛才的 Provider → 你的官方帳號（Channel）→「Basic settings」分頁，找到最下方的「Channel secret」並複製。"),
         developers, lineDevelopersConsoleUrl()},
        {3, uiText("發行 Channel access token"),
         uiText("同一個 Channel 切到「Messaging API」分頁，捲到最下方「Channel access token (long-lived)」，按「Issue」後複製產生的長串文字。"),
         {}, {}},
        {4, uiText("原本已經有 Webhook？先記下網址"),
         uiText("同一個「Messaging API」分頁往上找到「Webhook settings」，看「Webhook URL」欄位：") + u"\n"_s
             + uiText("・如果已經填了其他系統的網址，請整串複製下來保存（例如貼到記事本）。下一步儲存後，這裡會被換成Tovalia的網址，原本的網址在第 7 步加回去。")
             + u"\n"_s + uiText("・如果是空的，直接進行下一步。"),
         {}, {}},
        {5, uiText("貼上憑證並儲存"),
         uiText("把 Channel secret 與 Channel access token 貼到本頁的憑證欄位，按「儲存並連接」。系統會自動驗證憑證、把本頁最上方的 Webhook URL 填到 LINE，並送出一次連線測試。"),
         {}, {}},
        {6, uiText("到 LINE Developers 確認 Webhook URL"),
         uiText("回到 LINE Developers 的「Messaging API」分頁 →「Webhook settings」：") + u"\n"_s
             + uiText("① 「Webhook URL」應該已經是本頁最上方的網址。如果不是或是空的，按「Edit」，貼上本頁最上方的 Webhook URL（按旁邊的複製圖示），再按「Update」。")
             + u"\n"_s + uiText("② 按「Verify」，出現「Success」代表 LINE 已經連得到Tovalia。") + u"\n"_s
             + uiText("③ 打開下方的「Use webhook」開關（變成綠色）。"),
         developers, lineDevelopersConsoleUrl()},
        {7, uiText("原本的系統要繼續用？設定 Webhook 轉送"),
         uiText("第 4 步沒有記下網址的話可以跳過。") + u"\n"_s
             + uiText("有的話，到Tovalia的「設定 → Webhook 轉送」→ 按「新增 Webhook」→ 填名稱、貼上第 4 步的網址 → 按「測試」確認對方收得到 → 儲存。之後Tovalia會把 LINE 訊息原封不動轉過去，原本的系統（例如會員點數、訂單）就能繼續運作。")
             + u"\n"_s
             + uiText("不建議同時讓兩套以上的 AI 客服回覆顧客，容易重複回覆、互相干擾；請保留一套 AI 自動回覆，關閉原本系統的自動回覆。"),
         {}, {}},
        {8, uiText("開啟 Webhook、關閉內建自動回覆"),
         uiText("到 LINE 官方帳號管理後台 →「設定」→「回應設定」：") + u"\n"_s
             + uiText("① 打開「Webhook」（和第 6 步的「Use webhook」是同一個開關，已經打開就不用動）。") + u"\n"_s
             + uiText("② 關閉「自動回應訊息」。") + u"\n"_s
             + uiText("③ 關閉「加入好友的歡迎訊息」，歡迎訊息改在Tovalia的「LINE 官方帳號 → 自動回覆訊息」設定，避免顧客收到重複的回覆。")
             + u"\n"_s + uiText("之後請在Tovalia的收件匣回覆顧客：在 LINE 官方帳號 App 回覆的話，AI 不知道你在處理，不會暫停。"),
         manager, lineOaManagerUrl()},
    };
}

// ---- The steps

LineGuideSteps::LineGuideSteps(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<LineGuideStep> steps = lineGuideSteps();
    for (const LineGuideStep &step : steps) {
        // For the last step this drops both the connecting line and the space below the text; with
        // eight entries that is number 8.
        const bool last = step.number == steps.size();
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        // Added without an alignment, the rail is stretched to the full height of its row, and
        // that height is what its line is measured from.
        row->addWidget(new StepRail(step.number, last, this));
        auto *text = new QVBoxLayout;
        // The gap of 20 between steps sits inside the row, while the outer column has no spacing.
        // The rail therefore spans the gap too and its line reaches down to the next dot; moving
        // the gap into the column's spacing would break the line.
        text->setContentsMargins(0, 3, 0, last ? 0 : 20);
        text->setSpacing(6);
        auto *title = new KitText(step.title, textStyle(TextRole::titleSmall), this);
        title->setWordWrap(true);
        m_titles << title;
        text->addWidget(title);
        // Each paragraph becomes a label of its own, so the layout's spacing of 6 separates them.
        // Step 4, with two line breaks, gives three labels.
        for (const QString &paragraph : step.body.split(u'\n')) {
            auto *body = wrappedMutedKitText(paragraph, TextRole::bodyMedium, this);
            body->setTextStyle(textStyle(TextRole::bodyMedium).withLineHeight(1.6));
            text->addWidget(body);
        }
        QPushButton *button = nullptr;
        if (!step.buttonLabel.isEmpty()) {
            button = outlinedButton(step.buttonLabel, this);
            button->setIcon(lineIcon(Icon::openInNew));
            // The handler needs its own copy, because the list of steps is local to this
            // constructor and gone by the time of a click.
            const QString address = step.address;
            connect(button, &QPushButton::clicked, this, [this, address] { openUrl(this, address); });
            text->addSpacing(4);
            text->addWidget(button, 0, Qt::AlignLeft);
        }
        // Appended even when null, which keeps the index equal to the step number minus one for
        // buttonOf().
        m_buttons << button;
        row->addLayout(text, 1);
        column->addLayout(row);
    }
}

// value() returns a null pointer for an index outside the list, so 0 or 9 gives null just as step
// 3, which has no button, does.
QPushButton *LineGuideSteps::buttonOf(int number) const { return m_buttons.value(number - 1); }

// ---- The expander

LineGuideExpander::LineGuideExpander(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new ExpanderHeader(this);
    m_header = header;
    // The visible title belongs to a child label, so the clickable header itself needs a name for
    // assistive technology.
    header->setAccessibleName(uiText("連接 LINE 的 8 個步驟"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *chip = new IconChip(lineIcon(Icon::menuBook), 32, header);
    chip->setGroupKey(u"line"_s);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(new KitText(uiText("連接 LINE 的 8 個步驟"), textStyle(TextRole::titleSmall), header));
    text->addWidget(mutedKitText(uiText("大約 10 分鐘"), TextRole::bodySmall, header));
    row->addLayout(text, 1);
    auto *chevron = new Chevron(header);
    // Kept as a plain QWidget pointer because Chevron exists only inside this source file;
    // setOpen() casts it back.
    m_chevron = chevron;
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    column->addWidget(header);
    m_steps = new LineGuideSteps(this);
    m_steps->setContentsMargins(12, 16, 12, 8);
    // Hidden explicitly to match m_open, which starts false; otherwise the steps would appear
    // together with the expander.
    m_steps->hide();
    column->addWidget(m_steps);
    // The state changes before the signal goes out, so listeners receive the new value and
    // isOpen() already agrees with it.
    connect(header, &KitPressable::clicked, this, [this] {
        setOpen(!m_open);
        Q_EMIT toggled(m_open);
    });
}

// Emits nothing. The owner can therefore restore a remembered state on a new expander without
// hearing its own change back through toggled().
void LineGuideExpander::setOpen(bool open)
{
    m_open = open;
    m_steps->setVisible(open);
    // The cast holds because the constructor is the one place that assigns m_chevron, and it
    // stores a Chevron.
    static_cast<Chevron *>(m_chevron)->setOpen(open);
}

// ---- The check card

LineCheckCard::LineCheckCard(QWidget *parent) : AppCard(nullptr, QMargins(24, 20, 20, 20), parent)
{
    // The base class starts with no child because the body is assembled here; setChild() at the
    // end hands it over complete. The left padding is 24 against 20 on the other sides, which
    // leaves room for the stripe painted in paintEvent().
    setObjectName(u"lineCheckCard"_s);
    setBorderColorFn([](const AppTheme &t) { return withAlpha(t.tokens.warning, 0.35); });
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *chip = new IconChip(lineIcon(Icon::warning), 32, body);
    chip->setColorFn([] { return currentTokens().warning; });
    head->addWidget(chip, 0, Qt::AlignVCenter);
    auto *title = new KitText(uiText("最後的重要設定（避免收不到訊息或重複回覆）"), textStyle(TextRole::titleMedium), body);
    title->setWordWrap(true);
    head->addWidget(title, 1);
    column->addLayout(head);
    const QStringList items = {
        uiText("打開 Webhook：LINE 官方帳號管理後台 →「設定」→「回應設定」的「Webhook」開關（等同 LINE Developers「Messaging API」分頁的「Use webhook」）。LINE 不允許系統代為開啟。"),
        uiText("在 LINE 官方帳號管理後台 →「設定」→「回應設定」，關閉「自動回應訊息」與「加入好友的歡迎訊息」，否則顧客會同時收到官方帳號內建回覆和本系統的回覆。（歡迎訊息可在 App 的「LINE 官方帳號 › 自動回覆訊息」設定）"),
        uiText("之後請在Tovalia的收件匣回覆顧客。從「LINE 官方帳號」App 或管理後台送出的訊息，LINE 不會通知Tovalia，AI 不知道你在處理，可能照樣回覆、和你搶著回。"),
    };
    for (int i = 0; i < items.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new StepDot(i + 1, currentTokens().warning, kCheckDot, body), 0, Qt::AlignTop);
        auto *text = wrappedKitText(items[i], textStyle(TextRole::bodyMedium).withLineHeight(1.6), body);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_developers = filledButton(uiText("開啟 LINE Developers"), body);
    m_manager = outlinedButton(uiText("開啟 LINE 官方帳號管理後台"), body);
    connect(m_developers, &QPushButton::clicked, this, [this] { openUrl(this, lineDevelopersConsoleUrl()); });
    connect(m_manager, &QPushButton::clicked, this, [this] { openUrl(this, lineOaManagerUrl()); });
    buttons->addWidget(m_developers);
    buttons->addWidget(m_manager);
    buttons->addStretch(1);
    column->addSpacing(4);
    column->addLayout(buttons);
    setChild(body);
}

void LineCheckCard::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so the stripe lies on top of the card's background instead of
    // being covered by it.
    AppCard::paintEvent(event);
    // The warning stripe down the left edge, inside the card's rounded outline.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The outline is inset by 1, so of the 4 wide stripe the part from x 1 to x 4 stays visible,
    // and its ends follow the rounded corners.
    outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    p.setClipPath(outline);
    p.fillRect(QRectF(0, 0, 4, height()), currentTokens().warning);
}

} // namespace tovalia

#include "moc_line_connect_guide.cpp"
