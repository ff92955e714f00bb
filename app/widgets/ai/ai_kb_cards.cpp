/*
 * Draws document icons and assembles the cards for a knowledge base's capacity, the daily AI
 * quota, uploads and writing tips. Each card builds its whole content in its constructor from the
 * figures and callbacks passed in, and attaches it with setChild as the last step. The capacity
 * card first has ContextFigures do the arithmetic, then takes its ring, note and colours from that
 * one result. The icon's colours and drawing depend only on their arguments, so the widget is a
 * thin wrapper around them. Callbacks are copied into the click handlers and may be empty.
 */
#include "widgets/ai/ai_kb_cards.h"

#include "core/workspace_models.h"
#include "models/ai/ai_models.h"
#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/meters.h"
#include "widgets/common/status_pill.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {


// Looks the colour up on each call, so lambdas that call it get the colour of the theme in force
// at that time.
GroupTint aiTint() { return currentTokens().groupColor(QStringLiteral("ai")); }

// Takes a colour function instead of a fixed colour, so the shade is derived from whichever theme
// is handed to it.
KitText *mutedText(const QString &text, TextRole role = TextRole::bodySmall)
{
    auto *t = new KitText(text, textStyle(role));
    t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
    return t;
}

// The dashed, tappable area inside the upload card.
class DashedArea : public KitPressable {
public:
    using KitPressable::KitPressable;

protected:
    // The hover fill is painted before the outline so the dashes stay on top, and both use radius
    // 10 so the fill does not stick out at the corners. An area that cannot be clicked gets no
    // hover fill.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (isHovered() && isClickable()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(currentTheme().hoverColor());
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        paintDashedBorder(p, QRectF(rect()), currentTokens().borderStrong, 10);
    }
};

QWidget *tipLine(const QString &text)
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    // Aligned to the top so the check mark stays beside the first line when the tip wraps.
    l->addWidget(new KitIconView(lineIcon(Icon::check), 16, [] { return aiTint().solid; }), 0, Qt::AlignTop);
    auto *t = new KitText(text, textStyle(TextRole::bodySmall));
    t->setWordWrap(true);
    l->addWidget(t, 1);
    return row;
}

} // namespace

// ---- KbDocIcon

KbDocIcon::KbDocIcon(bool isFile, const QString &fileExt, int size, bool dimmed, QWidget *parent)
    : QWidget(parent), m_isFile(isFile), m_ext(fileExt.toLower()), m_size(size), m_dimmed(dimmed)
{
    // Fixed because paintEvent draws a square of exactly this size from the top left corner and
    // does not follow the widget's real size.
    setFixedSize(size, size);
}

QString KbDocIcon::label() const { return KbFileType::label(m_ext); }

QColor KbDocIcon::solidColor() const { return solidColorFor(m_isFile, m_ext, m_dimmed); }

QColor KbDocIcon::fillColor() const { return fillColorFor(m_isFile, m_ext, m_dimmed); }

// The order of the tests matters: dimmed overrides everything, and a typed document gets the AI
// colour before its extension is looked at. Lower-casing makes "PDF" and "pdf" equal. Other files,
// including those with an unknown or empty extension, fall through to the last colour.
QColor KbDocIcon::solidColorFor(bool isFile, const QString &fileExt, bool dimmed)
{
    const AppTheme &th = currentTheme();
    const QString ext = fileExt.toLower();
    if (dimmed)
        return th.tokens.textFaint;
    if (!isFile)
        return th.tokens.groupColor(QStringLiteral("ai")).solid;
    if (ext == QLatin1String("pdf"))
        return toneSolid(th, StatusTone::danger);
    if (ext == QLatin1String("docx") || ext == QLatin1String("odt"))
        return th.tokens.groupColor(QStringLiteral("service")).solid;
    return th.tokens.groupColor(QStringLiteral("settings")).solid;
}

// Tests the same cases in the same order as solidColorFor; a file type added to one has to be
// added to the other, or the glyph and its background will belong to different groups.
QColor KbDocIcon::fillColorFor(bool isFile, const QString &fileExt, bool dimmed)
{
    const AppTheme &th = currentTheme();
    const QString ext = fileExt.toLower();
    if (dimmed)
        return th.tokens.subtleFill;
    if (!isFile)
        return th.tokens.groupColor(QStringLiteral("ai")).tint;
    // The other types take a ready tint from their group. The danger tone is a status colour, so
    // its background is made from the solid colour, at 18 percent opacity in a dark theme and 10
    // percent in a light one.
    if (ext == QLatin1String("pdf"))
        return withAlpha(toneSolid(th, StatusTone::danger), th.isDark() ? 0.18 : 0.10);
    if (ext == QLatin1String("docx") || ext == QLatin1String("odt"))
        return th.tokens.groupColor(QStringLiteral("service")).tint;
    return th.tokens.groupColor(QStringLiteral("settings")).tint;
}

void KbDocIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QPointF(0, 0), m_size, m_isFile, m_ext, m_dimmed);
}

// Uses no member, so the icon can also be drawn inside another widget's painting. Everything
// scales with the size: at 40 the corner radius is 11.2 and the glyph 18.4 wide.
void KbDocIcon::paint(QPainter &p, const QPointF &at, int size, bool isFile, const QString &fileExt, bool dimmed)
{
    // The painter belongs to the caller, so the shifted origin, pen, brush and font are undone by
    // the restore at the end.
    p.save();
    p.translate(at);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(fillColorFor(isFile, fileExt, dimmed));
    p.drawRoundedRect(QRectF(0, 0, s, s), 0.28 * s, 0.28 * s);
    const QColor solid = solidColorFor(isFile, fileExt, dimmed);
    const qreal icon = 0.46 * s;
    // Below 36 the type label is left out and the glyph is centred instead of moved up. At 24 the
    // glyph is 11.04 wide and starts at 6.48; at 40 it starts at 5.6 to leave room for the text.
    const bool label = size >= 36;
    const qreal top = label ? s * 0.14 : (s - icon) / 2;
    // A page with a folded corner for files; lines of text for typed documents.
    paintLineIcon(p, isFile ? Icon::documentFile : Icon::documentText, QRectF((s - icon) / 2, top, icon, icon), solid);
    if (label) {
        QFont f = appFont(textStyle(TextRole::labelSmall).withSize(8.5).withWeight(700));
        p.setFont(f);
        p.setPen(solid);
        // Takes what is left below the glyph after a gap of 1. At size 40 that is a strip from y
        // 25 with height 15, inset by 2 on both sides.
        const QRectF lr(2, top + icon + 1, s - 4, s - top - icon - 1);
        p.drawText(lr, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(KbFileType::label(fileExt.toLower()), Qt::ElideNone, int(lr.width())));
    }
    p.restore();
}

// ---- dashed outline

void paintDashedBorder(QPainter &painter, const QRectF &rect, const QColor &color, qreal radius)
{
    // Keeps the pen, brush and antialiasing set here from leaking into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.2);
    // Qt measures dash patterns in pen widths.
    pen.setDashPattern({6 / 1.2, 4 / 1.2});
    // QPen's default square cap would add half a pen width to both ends of each dash, turning 6 on
    // and 4 off into 7.2 on and 2.8 off.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the outline moves in by half of the 1.2 pen width;
    // otherwise its outer half would fall outside the rectangle and could be clipped.
    const QRectF r = rect.adjusted(0.6, 0.6, -0.6, -0.6);
    painter.drawRoundedRect(r, radius, radius);
    painter.restore();
}

// ---- ContextMeter

ContextFigures ContextFigures::of(qint64 activeChars, std::optional<qint64> limit)
{
    ContextFigures f;
    // Without a limit from the caller, 6000 characters are assumed.
    f.limit = limit.value_or(6000);
    const double c = double(activeChars);
    const double l = double(f.limit);
    // Not capped: 9000 characters against a limit of 6000 give 150. A limit of zero gives 0
    // instead of a division by zero.
    f.percent = l > 0 ? c / l * 100.0 : 0;
    // The part of the active text that fits the limit, as a whole percentage. 9000 characters
    // against 6000 give 67, while 3000 would give 200 and is held at 100. An empty knowledge base
    // counts as fitting completely, which also avoids dividing by zero.
    f.share = activeChars == 0 ? 100 : int(std::lround(std::clamp(l / c * 100.0, 0.0, 100.0)));
    // Compares the exact counts, not the rounded percentage. Exactly 6000 of 6000 is not over, but
    // 6001 is, although the ring's text still rounds to 100%.
    f.over = activeChars > f.limit;
    return f;
}

QString ContextFigures::centreText() const
{
    // Values above 100 are shown, but the cap keeps the text to three digits inside the ring:
    // 80000 of 6000 would be 1333 and reads "999%".
    return QString::number(std::lround(std::clamp(percent, 0.0, 999.0))) + QStringLiteral("%");
}

QString ContextMeter::noteText() const
{
    // The share is mentioned only here, since below the limit it would say no more than that
    // everything fits.
    if (m_figures.over)
        return tr("超過上限：AI 每次會挑出最相關的段落（約 ") + QString::number(m_figures.share)
            + tr("% 內容）。用【小標題】分段、停用暫時不用的文件，AI 比較容易挑對。");
    return tr("全部內容都會提供給 AI 參考。內容越多，每次回答用掉的 Neurons 也越多。");
}

// The figures are computed in the initializer list, before the body reads them for the ring, the
// lines and the note.
ContextMeter::ContextMeter(qint64 activeChars, std::optional<qint64> limit, int activeDocs, int allDocs,
                           std::function<void()> onTune, QWidget *parent)
    : AppCard(nullptr, QMargins(20, 16, 20, 20), parent), m_figures(ContextFigures::of(activeChars, limit))
{
    // A local copy lets the colour functions capture a plain bool, so they do not depend on the
    // card's lifetime.
    const bool over = m_figures.over;
    // Shared by the ring and its percentage so both change colour at the same point, namely when
    // the limit is passed.
    auto stateColor = [over] { return over ? currentTokens().warning : aiTint().solid; };
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    auto *header = new SectionHeader(tr("知識庫容量"), lineIcon(Icon::barChart));
    header->setGroupKey(QStringLiteral("ai"));
    QToolButton *tune = iconButton(lineIcon(Icon::settings), tr("調整每次回答的上限"), 18);
    tune->setObjectName(QStringLiteral("tuneButton"));
    // The callback is held by value because it is run long after the constructor's argument is
    // gone.
    connect(tune, &QToolButton::clicked, this, [onTune] {
        if (onTune)
            onTune();
    });
    header->setTrailing(tune);
    col->addWidget(header);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *ring = new RingMeter(m_figures.percent, 84, 8);
    ring->setColor(stateColor());
    auto *centre = new QWidget;
    auto *cl = new QVBoxLayout(centre);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    auto *pct = new KitText(m_figures.centreText(), textStyle(TextRole::titleMedium).withWeight(700));
    pct->setObjectName(QStringLiteral("contextPercent"));
    pct->setColorFn([stateColor](const AppTheme &) { return stateColor(); });
    pct->setTextAlignment(Qt::AlignHCenter);
    auto *used = new KitText(tr("已使用"), textStyle(TextRole::labelSmall));
    used->setColorFn([](const AppTheme &th) { return th.tokens.textFaint; });
    used->setTextAlignment(Qt::AlignHCenter);
    cl->addWidget(pct, 0, Qt::AlignHCenter);
    cl->addWidget(used, 0, Qt::AlignHCenter);
    ring->setCenter(centre);
    row->addWidget(ring);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    // Captures the surroundings by reference, which is fine only because it is called within this
    // constructor and never stored. The stretch pushes value and unit to the right edge, so the
    // rows line up there.
    auto line = [&](const QString &label, const QString &value, const QString &unit) {
        auto *r = new QHBoxLayout;
        r->addWidget(mutedText(label));
        r->addStretch(1);
        auto *v = new KitText(value, textStyle(TextRole::bodySmall).withWeight(600));
        r->addWidget(v);
        r->addWidget(mutedText(unit));
        lines->addLayout(r);
    };
    // Reads as active documents over all documents, for example "3／5".
    line(tr("啟用文件"), QString::number(activeDocs) + QStringLiteral("／") + QString::number(allDocs), tr("份"));
    line(tr("啟用字數"), fmtInt(double(activeChars)), tr("字"));
    line(tr("每次上限"), fmtInt(double(m_figures.limit)), tr("字"));
    row->addLayout(lines, 1);
    col->addLayout(row);

    auto *note = new KitText(noteText(), textStyle(TextRole::bodySmall));
    note->setObjectName(QStringLiteral("contextNote"));
    note->setWordWrap(true);
    // Follows the same over flag as the box behind it, so text and background are always picked
    // from the same pair.
    note->setColorFn([over](const AppTheme &th) {
        return over ? th.tokens.onWarningContainer : th.scheme.onSurfaceVariant;
    });
    // A card within the card serves purely as a coloured box, which is why its border is made
    // transparent.
    auto *noteBox = new AppCard(nullptr, QMargins(12, 10, 12, 10));
    noteBox->setColorFn([over](const AppTheme &th) { return over ? th.tokens.warningContainer : th.tokens.subtleFill; });
    noteBox->setBorderColor(QColor(Qt::transparent));
    auto *nb = new QWidget;
    auto *nl = new QHBoxLayout(nb);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(8);
    nl->addWidget(new KitIconView(lineIcon(over ? Icon::warning : Icon::checkCircle), 16,
                                  [over] { return over ? currentTokens().warning : aiTint().solid; }),
                  0, Qt::AlignTop);
    nl->addWidget(note, 1);
    noteBox->setChild(nb);
    col->addWidget(noteBox);
    setChild(box);
}

// ---- AiQuotaCard

QString AiQuotaCard::caption(double percent)
{
    // NaN or infinity would otherwise end up in the text; such a percentage is shown as 0.
    const double p = std::isfinite(percent) ? percent : 0;
    // Small shares keep one decimal so early use is visible: 3.14 gives "3.1" and 45.6 gives "46".
    // The test comes before rounding, so 9.96 still takes the first form and reads "10.0".
    const QString pct = p < 10 ? QString::number(std::round(p * 10) / 10, 'f', 1) : QString::number(std::round(p), 'f', 0);
    return tr("已用 ") + pct + tr("%・每天台灣時間 08:00 重置");
}

AiQuotaCard::AiQuotaCard(const AiQuota &quota, std::function<void()> onTap, QWidget *parent)
    : AppCard(nullptr, QMargins(20, 16, 20, 16), parent)
{
    // The whole card is the click target, in each of the three states.
    setClickable(true);
    connect(this, &KitPressable::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(mutedText(tr("今日 AI 額度"), TextRole::bodyMedium));
    // Paused takes precedence over the enabled flag. The choice of the header's right side below
    // tests in the same order and has to stay in step with this state.
    m_state = quota.degraded ? State::paused : quota.enabled ? State::open : State::off;
    head->addStretch(1);
    if (quota.degraded) {
        auto *pill = new StatusPill(tr("已暫停"), StatusTone::danger);
        pill->setDot(true);
        head->addWidget(pill);
    } else if (quota.enabled) {
        // In the normal state an arrow replaces the pill, so a pill appears only when the AI is
        // paused or off.
        head->addWidget(new KitIconView(lineIcon(Icon::chevronRight), 18, [] { return currentTokens().textFaint; }));
    } else {
        head->addWidget(new StatusPill(tr("AI 已關閉"), StatusTone::neutral));
    }
    col->addLayout(head);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(0);
    // The figure and its limit use different text sizes; aligning both to the baseline makes them
    // read as one line.
    figures->addWidget(new KitText(fmtNeurons(quota.used), textStyle(TextRole::titleLarge).withWeight(700)), 0,
                       Qt::AlignBaseline);
    figures->addWidget(mutedText(QStringLiteral(" / ") + fmtInt(quota.limit) + QStringLiteral(" Neurons")), 0,
                       Qt::AlignBaseline);
    figures->addStretch(1);
    col->addLayout(figures);
    col->addWidget(new MeterBar(quota.percent, 8, 80));
    auto *cap = mutedText(caption(quota.percent));
    cap->setObjectName(QStringLiteral("quotaCaption"));
    col->addWidget(cap);
    setChild(box);
}

// ---- UploadCard

UploadCard::UploadCard(std::function<void()> onUpload, QWidget *parent)
    : AppCard(nullptr, QMargins(16, 16, 16, 16), parent)
{
    // Whether uploading is possible is told solely by the presence of the callback, and it is
    // fixed at construction.
    const bool enabled = bool(onUpload);
    // Shared by the area and the button inside it. A Qt button accepts its own mouse press and
    // does not pass it on to its parent, so one click on the button starts a single upload.
    auto run = [onUpload] {
        if (onUpload)
            onUpload();
    };
    m_area = new DashedArea;
    m_area->setClickable(enabled);
    // Disabling a parent in Qt disables its children too, so the area and everything in it go grey
    // together.
    m_area->setEnabled(enabled);
    connect(m_area, &KitPressable::clicked, this, run);
    auto *col = new QVBoxLayout(m_area);
    col->setContentsMargins(16, 20, 16, 20);
    col->setSpacing(8);
    auto *chip = new IconChip(lineIcon(Icon::cloud), 44);
    chip->setGroupKey(QStringLiteral("ai"));
    col->addWidget(chip, 0, Qt::AlignHCenter);
    auto *title = new KitText(tr("上傳 PDF、Word 文件"), textStyle(TextRole::titleSmall));
    title->setTextAlignment(Qt::AlignHCenter);
    col->addWidget(title, 0, Qt::AlignHCenter);
    // The explicit line break keeps the list of formats on a line of its own, apart from the
    // sentence before it.
    auto *text = mutedText(tr("自動轉成文字加入知識庫") + QLatin1Char('\n')
                           + tr("PDF・DOCX・ODT・TXT・MD・CSV・HTML，每個 10 MB 內"));
    text->setTextAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    m_button = outlinedButton(tr("選擇檔案…"));
    m_button->setIcon(lineIcon(Icon::documentFile));
    m_button->setObjectName(QStringLiteral("uploadCardButton"));
    m_button->setEnabled(enabled);
    connect(m_button, &QPushButton::clicked, this, run);
    col->addWidget(m_button, 0, Qt::AlignHCenter);
    // The dashed area is itself the card's content, so the card's margins of 16 form the gap
    // around the outline.
    setChild(m_area);
}

// ---- TipsCard

TipsCard::TipsCard(std::function<void()> onSample, std::function<void()> onTester, QWidget *parent)
    : AppCard(nullptr, QMargins(20, 16, 20, 16), parent)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *header = new SectionHeader(tr("怎麼寫比較好"), lineIcon(Icon::lightbulb));
    header->setGroupKey(QStringLiteral("ai"));
    col->addWidget(header);
    col->addWidget(tipLine(tr("一個主題一段，用【小標題】分段")));
    col->addWidget(tipLine(tr("寫具體數字：價格、時間、地址")));
    col->addWidget(tipLine(tr("把顧客常問的問題直接寫成問答")));
    auto *buttons = new QHBoxLayout;
    m_sample = textButton(tr("載入範例"));
    m_sample->setIcon(lineIcon(Icon::menuBook));
    m_sample->setObjectName(QStringLiteral("tipsSampleButton"));
    // Without a callback there is no sample to load, and the button shows that by being disabled.
    m_sample->setEnabled(bool(onSample));
    connect(m_sample, &QPushButton::clicked, this, [onSample] {
        if (onSample)
            onSample();
    });
    m_tester = textButton(tr("試問 AI"));
    m_tester->setIcon(lineIcon(Icon::chat));
    m_tester->setObjectName(QStringLiteral("tipsTesterButton"));
    connect(m_tester, &QPushButton::clicked, this, [onTester] {
        if (onTester)
            onTester();
    });
    buttons->addWidget(m_sample);
    buttons->addWidget(m_tester);
    // Takes up the spare width so both buttons stay together at the left.
    buttons->addStretch(1);
    col->addLayout(buttons);
    setChild(box);
}

} // namespace tovalia

#include "moc_ai_kb_cards.cpp"
