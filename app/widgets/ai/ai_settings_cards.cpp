/*
 * Builds the cards of the AI settings pages and paints them from the current theme. A choice card
 * keeps its content on the left and a radio mark on the right, and passes a click on only while it
 * may be chosen; the model card is that same card filled with a name, meters and badges. The quota
 * notes are placed by hand in one or two columns, driven by the resize events of their container.
 * The token button and the prompt help column change no prompt themselves: they call the functions
 * given at construction, so inserting, applying and navigating stay with the caller.
 */
#include "widgets/ai/ai_settings_cards.h"

#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/ai/ai_display_widgets.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The context is passed by hand because the helpers and static lists here are not tied to one
// class's tr(). It must match the context in the translation catalogue; with no match Qt returns
// the source text.
QString tx(const char *context, const char *text) { return QCoreApplication::translate(context, text); }

// Looks the colours up afresh on each call, so a paint event that uses it draws in the theme of
// that moment.
GroupTint aiPair() { return currentTokens().groupColor(u"ai"_s); }

// Plain text format keeps characters such as < or & in model names and shop names literal instead
// of letting the label detect markup. Without a colour function the label keeps its own default
// colour.
KitText *plain(const QString &text, const TextStyle &style, KitText::ColorFn color = {})
{
    auto *t = new KitText(text, style);
    t->setTextFormat(Qt::PlainText);
    if (color)
        t->setColorFn(std::move(color));
    return t;
}

// Hands over a function of the theme instead of a colour, so no colour value is fixed when the
// label is built.
KitText::ColorFn variant() { return [](const AppTheme &t) { return t.scheme.onSurfaceVariant; }; }

// The radio mark at a choice card's end.
class RadioMark : public QWidget {
public:
    explicit RadioMark(bool checked) : m_checked(checked) { setFixedSize(22, 22); }
    void setChecked(bool checked)
    {
        m_checked = checked;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The pen is centred on the outline, so a 16 px ring with a 2 px stroke covers 2 to 20 on
        // both axes and leaves 2 px free on every side of the 22 px widget.
        paintRadioMark(p, QRectF(3, 3, 16, 16), 2, m_checked);
    }

private:
    bool m_checked;
};

// A token in the monospace face on the AI tint; not interactive.
class TokenChip : public QWidget {
public:
    explicit TokenChip(const QString &token) : m_token(token)
    {
        // Set on the widget, not only on the painter, because sizeHint measures with font() and
        // must agree with what paintEvent draws.
        setFont(aiTokenFont());
        // The token is painted, not held by a label, so assistive tools would find no text here
        // without the name.
        setAccessibleName(token);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Leaves 7 px at each side of the centred token and 3 px above and below it.
        return {fm.horizontalAdvance(m_token) + 14, fm.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const GroupTint g = aiPair();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(g.tint);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(g.solid);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, m_token);
    }

private:
    QString m_token;
};

// The 6 px dot before a note, level with its first line.
class NoteDot : public QWidget {
public:
    // Taller than the dot on purpose: the dot spans y 6 to 12, the middle of the 18 px height, and
    // the row aligns this widget to the top so that it stays beside the first line when the note
    // wraps.
    NoteDot() { setFixedSize(6, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(aiPair().solid);
        p.drawEllipse(QRectF(0, 6, 6, 6));
    }
};

// A note's wrapping text: its title and an ideographic space at weight 600 in the on-surface
// colour, then the text in on-surface-variant, in one paragraph. The colours follow the theme.
class NoteText : public QLabel {
public:
    NoteText(const QString &title, const QString &text) : m_title(title), m_text(text)
    {
        setObjectName(u"quotaNoteText"_s);
        setFont(appFont(textStyle(TextRole::bodySmall)));
        setTextFormat(Qt::RichText);
        setWordWrap(true);
        setAccessibleName(title + u'\u3000' + text);
        refresh();
        // Without a theme manager the note simply keeps the colours of its construction. Passing
        // this as the context ends the connection when the label is destroyed.
        if (ThemeManager *theme = ThemeManager::instance())
            connect(theme, &ThemeManager::changed, this, [this] { refresh(); });
    }

private:
    // The colours are written into the markup as hex names, so a theme change needs the whole
    // string built again. Title and text are escaped so they cannot act as markup, and the single
    // arg() call fills all four places in one pass, so a "%1" inside a note's text is not replaced
    // in turn.
    void refresh()
    {
        const AppTheme &th = currentTheme();
        // pre-wrap keeps the ideographic space, which rich text would fold into a plain one.
        setText(u"<div style=\"white-space:pre-wrap\"><span style=\"font-weight:600; color:%1\">%2\u3000</span>"
                   "<span style=\"color:%3\">%4</span></div>"_s.arg(
            th.scheme.onSurface.name(), m_title.toHtmlEscaped(), th.scheme.onSurfaceVariant.name(),
            m_text.toHtmlEscaped()));
    }

    QString m_title;
    QString m_text;
};

} // namespace

// Draws on the caller's painter and restores its state, so callers can go on with their own pen
// and brush. The dot is 8 px whatever the ring's size: for the ring at (3, 3) of 16 px, the centre
// is (11, 11) and the dot covers 7 to 15.
void paintRadioMark(QPainter &p, const QRectF &ring, qreal stroke, bool checked)
{
    const AppTheme &th = currentTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = checked ? th.scheme.primary : th.tokens.borderStrong;
    p.setPen(QPen(c, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(ring.center() - QPointF(4, 4), QSizeF(8, 8)));
    }
    p.restore();
}

// Shared by the token chip and the token button, so a token looks the same wherever it is shown.
QFont aiTokenFont()
{
    return monospaceFont(textStyle(TextRole::labelMedium).withSize(12.5).withWeight(600));
}

// ---- AiChoiceCard

AiChoiceCard::AiChoiceCard(QWidget *content, bool selected, bool enabled, std::function<void()> onTap,
                           QWidget *parent)
    : KitPressable(parent), m_selected(selected), m_choosable(enabled && bool(onTap)), m_hasAction(bool(onTap))
{
    // The card can be chosen only when it is enabled and also has a callback. Both flags are set
    // in the initialiser list, which runs before the callback is moved into the lambda below;
    // reading it after the move would not be reliable.
    setClickable(m_choosable);
    connect(this, &KitPressable::clicked, this, [this, onTap = std::move(onTap)] {
        // Checked at the moment of the click, so a later setEnabledChoice(false) also holds for
        // this connection.
        if (m_choosable && onTap)
            onTap();
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(12);
    // The content may be null: ModelCard passes none and inserts its column at index 0 of this row
    // afterwards. The radio mark therefore has to remain the last item, and the layout a
    // QHBoxLayout.
    if (content)
        row->addWidget(content, 1);
    m_radio = new RadioMark(selected);
    row->addWidget(m_radio, 0, Qt::AlignTop);
}

void AiChoiceCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The cast holds because the constructor stores a RadioMark in this member. The mark keeps its
    // own copy of the state, so both must change together.
    static_cast<RadioMark *>(m_radio)->setChecked(selected);
    update();
}

void AiChoiceCard::setEnabledChoice(bool enabled)
{
    // A card built without a callback stays unclickable even when enabled is true, because
    // m_hasAction remembers that there is nothing to call.
    m_choosable = enabled && m_hasAction;
    setClickable(m_choosable);
    update();
}

// The effect fades the whole card with its child widgets, which painting at a lower opacity in
// paintEvent would not do. The widget owns its effect and deletes the old one when another or null
// is set, so repeated calls do not pile up.
void AiChoiceCard::setDimmed(bool dimmed)
{
    m_opacity = dimmed ? 0.6 : 1.0;
    if (dimmed) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.6);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
}

void AiChoiceCard::paintEvent(QPaintEvent *)
{
    const AppTheme &th = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = m_selected ? 1.6 : 1.0;
    // Insets the outline by half the pen so the stroke is not clipped at the widget's edge: at 1.6
    // the inset is 0.8, at 1.0 it is 0.5.
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    QColor fill = m_selected ? th.tokens.selectedFill : th.scheme.surface;
    p.setBrush(fill);
    p.setPen(QPen(m_selected ? th.scheme.primary : th.tokens.border, w));
    p.drawRoundedRect(box, 14, 14);
    // The hover wash goes over fill and border, and is left out on a selected card so the selected
    // fill keeps its colour.
    if (isClickable() && isHovered() && !m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(th.tokens.rowHover);
        p.drawRoundedRect(box, 14, 14);
    }
    // Drawn last so that neither fill nor hover covers it. It sits 1 px further in, with the
    // radius reduced from 14 to 13 to stay parallel to the border.
    if (hasVisibleFocus()) {
        p.setPen(QPen(th.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 13, 13);
    }
}

// ---- ModelCard

namespace {

QWidget *meterRow(const QString &label, int level, const QString &trailing)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *l = plain(label, textStyle(TextRole::bodySmall), variant());
    // A fixed label width makes the dots of the rows start at the same x, however long each label
    // is.
    l->setFixedWidth(52);
    h->addWidget(l);
    h->addWidget(new AiDots(level), 0, Qt::AlignVCenter);
    if (!trailing.isEmpty()) {
        auto *t = plain(trailing, textStyle(TextRole::bodySmall), variant());
        t->setMaxLines(1);
        h->addWidget(t, 1);
    } else {
        // With no trailing text the stretch takes the free width, which keeps the dots next to the
        // label.
        h->addStretch(1);
    }
    return row;
}

} // namespace

// The base gets null as content because the column is filled from the option only in the body,
// after the base has built its row with the radio mark.
ModelCard::ModelCard(const AiModelOption &option, bool selected, bool enabled, std::function<void()> onTap,
                     QWidget *parent)
    : AiChoiceCard(nullptr, selected, enabled, std::move(onTap), parent), m_option(option)
{
    const char *ctx = "ModelCard";
    auto *col = new QWidget;
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *title = plain(option.displayName(), textStyle(TextRole::titleSmall).withWeight(600));
    title->setMaxLines(1);
    title->setObjectName(u"modelCardTitle"_s);
    v->addWidget(title);
    auto *summary = plain(option.tagline, textStyle(TextRole::bodySmall), variant());
    summary->setMaxLines(1);
    v->addWidget(summary);
    v->addSpacing(4);
    v->addWidget(meterRow(tx(ctx, "速度"), option.speed, option.speedText));
    v->addWidget(meterRow(tx(ctx, "準確度"), option.accuracy, {}));
    auto *badges = new QWidget;
    auto *flow = new FlowLayout(badges, 6, 6);
    flow->setContentsMargins(0, 4, 0, 0);
    if (option.recommended) {
        auto *pill = new StatusPill(tx(ctx, "建議"), StatusTone::brand);
        pill->setIcon(lineIcon(Icon::verified));
        flow->addWidget(pill);
        // The label texts are kept beside the pills; the list also decides below whether the badge
        // row is used at all.
        m_badges << pill->label();
    }
    // Tests whether a figure is present, not its value: a present 0 would still give a badge,
    // while an absent one gives none.
    if (option.dailyReplies) {
        auto *pill = new StatusPill(tx(ctx, "每天約 ") + fmtInt(double(*option.dailyReplies)) + tx(ctx, " 則"),
                                    StatusTone::neutral);
        flow->addWidget(pill);
        m_badges << pill->label();
    }
    if (option.thinking) {
        auto *pill = new StatusPill(tx(ctx, "不建議即時客服"), StatusTone::warning);
        flow->addWidget(pill);
        m_badges << pill->label();
    }
    // A row without badges would still add its top margin and the column's spacing. It has no
    // parent at this point, so it must be deleted by hand.
    if (!m_badges.isEmpty())
        v->addWidget(badges);
    else
        delete badges;
    // Index 0 puts the column before the radio mark, and stretch 1 gives it the width the mark
    // leaves. The cast relies on the base constructor having installed a QHBoxLayout.
    static_cast<QHBoxLayout *>(layout())->insertWidget(0, col, 1);
    setAccessibleName(option.displayName());
}

// ---- QuotaExplainer

const QList<QuotaExplainer::Note> &QuotaExplainer::notes()
{
    const char *ctx = "QuotaExplainer";
    // Built on the first call and kept, so the returned reference stays valid, and the translator
    // has to be installed before that first call for the notes to appear translated.
    static const QList<Note> list{
        {tx(ctx, "每日免費 10,000"),
         tx(ctx, "Cloudflare 每日免費 10,000 Neurons（台灣時間 08:00 重置），同一個 Cloudflare 帳號的其他 Worker 也會用到。")},
        {tx(ctx, "超過上限"), tx(ctx, "AI 暫停回覆：顧客會收到「無法回答時的訊息」並轉真人客服；預約流程照常運作。")},
        {tx(ctx, "怎麼省額度"),
         tx(ctx, "每次回覆的用量大約和「系統風格指令＋放入的知識庫內容＋對話」的字數成正比；知識庫上限調低可以省額度。")},
        {tx(ctx, "估算值"), tx(ctx, "這裡的用量是估算值（約為輸入加輸出字數 × 0.05），實際以 Cloudflare 後台為準。")},
    };
    return list;
}

QuotaExplainer::QuotaExplainer(QWidget *parent) : AppCard(nullptr, QMargins(20, 18, 20, 18), parent)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    auto *header = new SectionHeader(tx("QuotaExplainer", "關於 Neurons 額度"), lineIcon(Icon::lightbulb));
    header->setGroupKey(u"ai"_s);
    col->addWidget(header);
    // This container has no layout. arrange() sets the geometry of the notes and the container's
    // height, and the event filter calls it again on each resize.
    m_area = new QWidget;
    m_area->installEventFilter(this);
    for (const Note &n : notes()) {
        auto *note = new QWidget(m_area);
        auto *h = new QHBoxLayout(note);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new NoteDot, 0, Qt::AlignTop);
        h->addWidget(new NoteText(n.title, n.text), 1);
        m_notes << note;
    }
    col->addWidget(m_area);
    setChild(box);
    // Gives the container a first height from a width of 0, which means one column; the real width
    // comes with its resize event.
    arrange(0);
}

bool QuotaExplainer::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event goes on to the base class, so the container still handles its own
    // resize.
    if (watched == m_area && event->type() == QEvent::Resize)
        arrange(m_area->width());
    return AppCard::eventFilter(watched, event);
}

// Places the notes row by row, each row as high as its tallest note. In two columns a width of 824
// gives (824 - 24) / 2 = 400 per note, with the second one at x 424; with four notes that makes
// two rows.
void QuotaExplainer::arrange(int width)
{
    const int columns = width >= kTwoColumnsFrom ? 2 : 1;
    const int gap = 24;
    const int colWidth = columns == 2 ? (width - gap) / 2 : width;
    int y = 0;
    for (int i = 0; i < m_notes.size(); i += columns) {
        int rowHeight = 0;
        for (int c = 0; c < columns && i + c < m_notes.size(); ++c) {
            QWidget *n = m_notes[i + c];
            // The text wraps, so its height depends on the column width and must be asked for that
            // width. The lower bound of 1 keeps the width valid before the container has a size.
            const int h = n->layout()->hasHeightForWidth() ? n->layout()->heightForWidth(std::max(1, colWidth))
                                                           : n->sizeHint().height();
            n->setGeometry(c * (colWidth + gap), y, std::max(1, colWidth), h);
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight + 12;
    }
    // Takes off the gap added after the last row. With no notes y is 0, and the maximum keeps the
    // height at 0 instead of -12.
    const int height = std::max(0, y - 12);
    m_columns = columns;
    // Setting the height resizes the container, which leads back here through the event filter.
    // The second pass finds the same height and stops, so this test is what ends the loop.
    if (m_area->minimumHeight() != height)
        m_area->setFixedHeight(height);
}

// ---- TokenButton

TokenButton::TokenButton(const QString &token, std::function<void()> onTap, QWidget *parent)
    : QPushButton(token, parent), m_token(token)
{
    const QString tip = tx("TokenButton", "在游標處插入 ") + token;
    setToolTip(plainToolTip(tip));
    setAccessibleName(tip);
    // Without a callback the button is disabled, and paintEvent then draws it faded.
    setEnabled(bool(onTap));
    setFont(aiTokenFont());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

QSize TokenButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The first three numbers are the left margin, the icon and the gap; their sum, 26, is where
    // paintEvent starts the text, so change both together. A token 60 px wide gives 96 in all, and
    // the text area there is 96 - 26 - 8 = 62, enough for it.
    return {8 + 14 + 4 + fm.horizontalAdvance(m_token) + 10, std::max(28, fm.height() + 10)};
}

// Paints the whole button without calling the base class, so the disabled, hover and focus looks
// all have to be drawn here.
void TokenButton::paintEvent(QPaintEvent *)
{
    const AppTheme &th = currentTheme();
    const GroupTint g = aiPair();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() && underMouse() ? withAlpha(g.solid, th.isDark() ? 0.28 : 0.18) : g.tint);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    paintLineIcon(p, Icon::add, QRectF(8, (height() - 14) / 2.0, 14, 14), g.solid);
    p.setPen(g.solid);
    p.setFont(font());
    p.drawText(QRectF(26, 0, width() - 26 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, m_token);
    if (hasFocus()) {
        // Back to full strength, so the ring does not depend on the opacity set above.
        p.setOpacity(1);
        p.setPen(QPen(th.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
}

// ---- PromptSideHelp

const QList<PromptSideHelp::Snippet> &PromptSideHelp::snippets()
{
    const char *ctx = "PromptSideHelp";
    // Built once, like the quota notes. Each text starts with a dash and ends with a line break,
    // so an inserted snippet forms a full list line and the next one starts on its own.
    static const QList<Snippet> list{
        {tx(ctx, "語氣：親切活潑"), tx(ctx, "- 語氣輕鬆活潑、像朋友聊天，可以適度使用表情符號。\n")},
        {tx(ctx, "語氣：專業簡潔"), tx(ctx, "- 語氣專業、簡潔有禮，不使用表情符號。\n")},
        {tx(ctx, "回覆長度"), tx(ctx, "- 每次回覆以 1～3 句為主，必要時用條列。\n")},
        {tx(ctx, "轉真人規則"), tx(ctx, "- 遇到抱怨、退款、客訴或你不確定的問題，請只輸出 [[HANDOFF]]。\n")},
        {tx(ctx, "預約引導"), tx(ctx, "- 顧客想預約、改期或取消時，引導顧客點選單的「立即預約」，不要自己承諾時段。\n")},
    };
    return list;
}

// Takes up to four lines that are not blank and always ends with an ellipsis line. For the lines
// a, blank, b, c, d, e the result is a, b, c, d and the ellipsis: five lines, the same number as
// the limit on the preview label.
QString PromptSideHelp::templatePreview()
{
    QStringList lines;
    for (const QString &line : AiSettings::builtInPrompt().split(u'\n')) {
        if (lines.size() == 4)
            break;
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    lines << u"…"_s;
    return lines.join(u'\n');
}

PromptSideHelp::PromptSideHelp(const QString &shopName, std::function<void(const QString &)> onInsert,
                               std::function<void()> onTemplate, bool templateInUse, std::function<void()> onOpenKb,
                               QWidget *parent)
    : QWidget(parent)
{
    const char *ctx = "PromptSideHelp";
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    // Every explanatory paragraph goes through this helper, so they share one style and all wrap.
    const auto para = [](const QString &text) {
        auto *t = plain(text, textStyle(TextRole::bodySmall), variant());
        t->setWordWrap(true);
        return t;
    };

    // The template.
    auto *tpl = new QWidget;
    auto *tl = new QVBoxLayout(tpl);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(12);
    auto *th = new SectionHeader(tx(ctx, "建議範本"), lineIcon(Icon::sparkle));
    th->setSubtitle(tx(ctx, "親切店員・只依知識庫回答"));
    th->setGroupKey(u"ai"_s);
    if (templateInUse) {
        auto *pill = new StatusPill(tx(ctx, "使用中"), StatusTone::success);
        pill->setObjectName(u"promptTemplateInUse"_s);
        th->setTrailing(pill);
    }
    tl->addWidget(th);
    auto *preview = plain(templatePreview(), textStyle(TextRole::bodySmall), variant());
    preview->setWordWrap(true);
    preview->setMaxLines(5);
    preview->setToolTip(plainToolTip(templatePreview())); // the preview's first lines; the whole on hover
    auto *previewBox = new AppCard(preview, QMargins(12, 10, 12, 10));
    previewBox->setColorFn([](const AppTheme &th) { return th.tokens.subtleFill; });
    previewBox->setBorderColor(QColor(Qt::transparent));
    tl->addWidget(previewBox);
    m_apply = outlinedButton(tx(ctx, "套用範本"));
    m_apply->setObjectName(u"promptApplyTemplate"_s);
    m_apply->setIcon(lineIcon(Icon::copy));
    // There is nothing to apply while the template is already in use, and nothing to call without
    // a callback. This and the pill above reflect templateInUse as it was at construction.
    m_apply->setEnabled(!templateInUse && bool(onTemplate));
    connect(m_apply, &QPushButton::clicked, this, [onTemplate] {
        if (onTemplate)
            onTemplate();
    });
    tl->addWidget(m_apply, 0, Qt::AlignLeft);
    col->addWidget(new AppCard(tpl));

    // The snippets.
    auto *snip = new QWidget;
    auto *sl = new QVBoxLayout(snip);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    auto *sh = new SectionHeader(tx(ctx, "常用片段"), lineIcon(Icon::add));
    sh->setSubtitle(tx(ctx, "點一下插在游標位置"));
    sh->setGroupKey(u"ai"_s);
    // The header brings its own 20 px side margins, equal to those of the rows below, because the
    // surrounding card has none. That lets the rows reach the card's edges while the texts still
    // line up.
    sh->setContentsMargins(20, 16, 20, 8);
    sl->addWidget(sh);
    for (const Snippet &s : snippets()) {
        auto *line = new QWidget;
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(plain(s.title, textStyle(TextRole::bodyMedium)), 1);
        h->addWidget(new KitIconView(lineIcon(Icon::add), 18, [] { return aiPair().solid; }));
        // Each row holds its own copy of the text and of the callback, so a click does not depend
        // on the loop variable or on the constructor's parameters still existing.
        auto *row = new AiHoverRow(line, [onInsert, text = s.text] {
            if (onInsert)
                onInsert(text);
        }, false, false, QMargins(20, 10, 20, 10), 0);
        row->setAccessibleName(s.title);
        sl->addWidget(row);
        m_rows << row;
    }
    col->addWidget(new AppCard(snip, QMargins(0, 0, 0, 8)));

    // How to write.
    auto *guide = new QWidget;
    auto *gl = new QVBoxLayout(guide);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(6);
    auto *gh = new SectionHeader(tx(ctx, "怎麼寫"), lineIcon(Icon::lightbulb));
    gh->setGroupKey(u"ai"_s);
    gl->addWidget(gh);
    gl->addSpacing(6);
    gl->addWidget(new TokenChip(u"{店名}"_s), 0, Qt::AlignLeft);
    // With an empty name, quoting it would show an empty pair of brackets, so another text names
    // the fallback word and says where to fill the name in.
    gl->addWidget(para(shopName.isEmpty()
                           ? tx(ctx, "回覆時換成店家名稱。目前尚未填寫店名，會換成「本店」——請到「設定 › 店家資料」填寫。")
                           : tx(ctx, "回覆時換成店家名稱，目前是「") + shopName + tx(ctx, "」。")));
    gl->addSpacing(8);
    // The same literal as in the handoff snippet above; the two must stay equal, or the guide
    // would explain a marker the snippet does not insert.
    gl->addWidget(new TokenChip(u"[[HANDOFF]]"_s), 0, Qt::AlignLeft);
    gl->addWidget(para(tx(ctx, "AI 只回這個標記時，顧客不會看到；系統改傳「無法回答時的訊息」並把對話轉為待人工。適合不確定、客訴、退款。")));
    gl->addSpacing(8);
    gl->addWidget(plain(tx(ctx, "店家資料寫在知識庫"), textStyle(TextRole::titleSmall)));
    gl->addWidget(para(tx(ctx, "營業時間、價格、地址、預約規定請放在知識庫；這裡只寫角色、語氣與規則。")));
    m_kb = textButton(tx(ctx, "前往知識庫"));
    m_kb->setObjectName(u"promptOpenKb"_s);
    m_kb->setIcon(lineIcon(Icon::menuBook));
    connect(m_kb, &QPushButton::clicked, this, [onOpenKb] {
        if (onOpenKb)
            onOpenKb();
    });
    gl->addWidget(m_kb, 0, Qt::AlignLeft);
    gl->addSpacing(8);
    gl->addWidget(plain(tx(ctx, "系統會自動補上"), textStyle(TextRole::titleSmall)));
    gl->addWidget(para(tx(ctx, "每次回覆會在你的指令後加上店家資訊、知識庫內容與固定的安全規則，即使這裡沒寫也會生效。")));
    gl->addSpacing(8);
    gl->addWidget(plain(tx(ctx, "小技巧"), textStyle(TextRole::titleSmall)));
    gl->addWidget(para(tx(ctx, "條列短句比長段落有效；寫清楚「要做什麼」與「不要做什麼」。修改後到「測試 AI」問幾個問題確認效果。")));
    col->addWidget(new AppCard(guide));
    // Takes up the spare height, so the cards stay at the top of a tall column instead of
    // spreading out.
    col->addStretch(1);
}

} // namespace tovalia

#include "moc_ai_settings_cards.cpp"
