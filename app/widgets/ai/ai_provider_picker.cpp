/*
 * Shows the providers an AI model can come from, lists the models of an outside one and takes its
 * API key. The owner of these widgets pushes state down through setInputs, and picks go back up
 * through callbacks, so a click changes no selection by itself. The model list and the key panel
 * read the same AiProvidersStore and treat a null store as nothing loaded. The key panel redraws
 * itself on the store's changed signal, while the list redraws from setInputs and its search text.
 * Saving and removing a key run as coroutines that block each other through one busy flag and
 * check that the panel still exists after the wait.
 */
#include "widgets/ai/ai_provider_picker.h"
#include "widgets/ai/ai_settings_cards.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "core/formatters.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/ai/ai_display_widgets.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/common/url_opening.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The radio mark in front of a model of the list, painted so that it sits on the middle of the
// row as its label does.
class ModelRadio : public QWidget {
public:
    explicit ModelRadio(bool checked) : m_checked(checked)
    {
        setFixedSize(18, 18);
        // Clicks fall through to the row underneath, so pressing the mark picks the model just as
        // pressing the label does.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isChecked() const { return m_checked; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The mark is centred in the 18 pixel widget: 1.8 of margin, 14.4 of mark and 1.8 of
        // margin again.
        paintRadioMark(p, QRectF(1.8, 1.8, 14.4, 14.4), 1.6, m_checked);
    }

private:
    bool m_checked;
};

// With no positive size given, the font keeps the size of the body text style.
QFont monoFont(qreal points = 0)
{
    QFont mono = monospaceFont(textStyle(TextRole::bodyMedium));
    if (points > 0)
        mono.setPointSizeF(points);
    return mono;
}

// Shared by the card's fixed height, its size hint and the picker's height and placement sums,
// which must agree or the rows would overlap or leave gaps.
constexpr int kCardHeight = 84;

// A diamond outline (Gemini): no line icon of the kit draws one.
void paintDiamond(QPainter &p, const QRectF &box, const QColor &color)
{
    // Four curves join the top, right, bottom and left tips, each with the centre as its control
    // point, which pulls the sides inward. In the card's 20 pixel glyph box r is 7.2, so the shape
    // spans 14.4 pixels.
    const QPointF c = box.center();
    const qreal r = box.width() * 0.36;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x(), c.y(), c.x() + r, c.y());
    path.quadTo(c.x(), c.y(), c.x(), c.y() + r);
    path.quadTo(c.x(), c.y(), c.x() - r, c.y());
    path.quadTo(c.x(), c.y(), c.x(), c.y() - r);
    p.setPen(QPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace

// ---- ProviderCard

ProviderCard::ProviderCard(const QString &provider, std::function<void()> onTap, QWidget *parent)
    : KitPressable(parent), m_provider(provider)
{
    setAccessibleName(title());
    setFixedHeight(kCardHeight);
    // The enabled state is read at the moment of the click, so a card whose look has changed since
    // it was built follows the current one.
    connect(this, &KitPressable::clicked, this, [this, onTap = std::move(onTap)] {
        if (m_look.enabled && onTap)
            onTap();
    });
    // The effect has to be installed before the first setLook, which looks it up to set the
    // opacity. The widget owns it from here on.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    setLook({});
}

QString ProviderCard::title() const
{
    if (m_provider == AiProvider::openai)
        return tr("OpenAI（GPT）");
    if (m_provider == AiProvider::gemini)
        return tr("Google Gemini");
    // Every provider other than the two above is presented as Cloudflare; subtitle() and the
    // choice of icon fall through in the same way.
    return tr("Cloudflare（免費額度）");
}

QString ProviderCard::subtitle() const
{
    // A reason takes the place of the usual description, whichever provider the card stands for.
    if (!m_look.reason.isEmpty())
        return m_look.reason;
    if (m_provider == AiProvider::openai)
        return tr("自備 API key・依用量付費");
    if (m_provider == AiProvider::gemini)
        return tr("自備 API key・有免費方案");
    return tr("每日免費額度・不需 API key");
}

// Dims only a card that is disabled, not selected and has a reason to show. A selected card keeps
// full strength even when disabled, and so does a disabled card without a reason.
qreal ProviderCard::opacity() const { return !m_look.enabled && !m_look.selected && !m_look.reason.isEmpty() ? 0.6 : 1.0; }

// Replaces the whole look at once; click behaviour, tooltip, opacity and painting all follow from
// it, so m_look should not be changed anywhere else.
void ProviderCard::setLook(const AiProviderCardLook &look)
{
    m_look = look;
    setClickable(look.enabled);
    setToolTip(plainToolTip(look.reason));
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect())) {
        effect->setOpacity(opacity());
        // At full opacity the effect is switched off, so the card paints directly instead of
        // through an offscreen image.
        effect->setEnabled(opacity() < 1.0);
    }
    update();
}

QSize ProviderCard::sizeHint() const { return {260, kCardHeight}; }

void ProviderCard::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = currentScheme();
    const AppTokens &t = currentTokens();
    const GroupTint ai = t.groupColor(u"ai"_s);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = m_look.selected ? 1.6 : 1.0;
    // A pen is centred on its path, so the box shrinks by half the border on each side to keep the
    // stroke inside the widget. A selected card's 1.6 border gives an inset of 0.8.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(m_look.selected ? s.primary : t.border, border));
    // Selection wins over hover, and hover shows only on a card that can be clicked.
    p.setBrush(m_look.selected ? t.selectedFill : (isHovered() && m_look.enabled ? t.rowHover : s.surface));
    p.drawRoundedRect(box, 14, 14);

    // Icon chip.
    const QRectF chip(14, (height() - 36) / 2.0, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(ai.tint);
    p.drawRoundedRect(chip, 10, 10);
    const QRectF glyph = chip.adjusted(8, 8, -8, -8);
    if (m_provider == AiProvider::gemini)
        paintDiamond(p, glyph, ai.solid);
    else
        paintLineIcon(p, m_provider == AiProvider::openai ? Icon::sparkle : Icon::cloud, glyph, ai.solid);

    // Radio mark.
    const QRectF radio(width() - 14 - 20, (height() - 20) / 2.0, 20, 20);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_look.selected ? s.primary : t.borderStrong, 2));
    // The 2 pixel ring is inset by 1 so that it ends exactly at the 20 pixel box; the dot of a
    // selected card, inset by 5, is 10 across.
    p.drawEllipse(radio.adjusted(1, 1, -1, -1));
    if (m_look.selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawEllipse(radio.adjusted(5, 5, -5, -5));
    }

    // Texts and badge.
    const qreal left = chip.right() + 12;
    const qreal right = radio.left() - 10;
    // Room for text between chip and radio mark, never negative on a very narrow card. At a width
    // of 260 the text runs from 62 to 216, which leaves 154.
    const qreal w = std::max<qreal>(0, right - left);
    const QFont titleFont = appFont(textStyle(TextRole::titleSmall).withWeight(600));
    const QFont smallFont = appFont(textStyle(TextRole::bodySmall));
    const QFontMetricsF tm(titleFont);
    const QFontMetricsF sm(smallFont);
    const QString sub = subtitle();
    // Breaks the subtitle into at most two lines by character rather than by word, as Chinese text
    // has no spaces to break at. Each line starts with all the remaining text and drops characters
    // until it fits. It keeps at least one, so the loop moves on even when the width is zero.
    const QStringList subLines = [&] {
        QStringList lines;
        QString rest = sub;
        for (int i = 0; i < 2 && !rest.isEmpty(); ++i) {
            int n = static_cast<int>(rest.size());
            while (n > 1 && sm.horizontalAdvance(rest.left(n)) > w)
                --n;
            // The last line is elided from the whole remainder, so an ellipsis shows that text was
            // cut. If the remainder fits, it is added as it is.
            if (i == 1 && n < rest.size())
                lines << sm.elidedText(rest, Qt::ElideRight, w);
            else
                lines << rest.left(n);
            rest = rest.mid(n);
        }
        return lines;
    }();
    // Without a badge both its height and the 4 pixel gap above it drop out of the total, so title
    // and subtitle stay vertically centred.
    const qreal badgeH = m_look.badge.isEmpty() ? 0 : sm.height() + 6;
    const qreal total = tm.height() + 2 + subLines.size() * sm.height() + (badgeH > 0 ? badgeH + 4 : 0);
    qreal y = (height() - total) / 2.0;
    p.setFont(titleFont);
    p.setPen(s.onSurface);
    p.drawText(QRectF(left, y, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(title(), Qt::ElideRight, w));
    y += tm.height() + 2;
    p.setFont(smallFont);
    p.setPen(s.onSurfaceVariant);
    for (const QString &line : subLines) {
        p.drawText(QRectF(left, y, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += sm.height();
    }
    if (badgeH > 0) {
        y += 4;
        const ToneColors tone = toneColors(m_look.badgeTone);
        const qreal textW = sm.horizontalAdvance(m_look.badge);
        // The pill is 26 wider than its text and never wider than the text column. The dot and
        // side margins use 22 of that, so a 40 pixel badge gets a 66 pixel pill with 44 left for
        // its text.
        const QRectF pill(left, y, std::min(w, textW + 26), badgeH);
        p.setPen(Qt::NoPen);
        p.setBrush(tone.background);
        p.drawRoundedRect(pill, badgeH / 2, badgeH / 2);
        p.setBrush(tone.foreground);
        p.drawEllipse(QPointF(pill.left() + 9, pill.center().y()), 3, 3);
        p.setPen(tone.foreground);
        p.drawText(pill.adjusted(16, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(m_look.badge, Qt::ElideRight, pill.width() - 22));
    }
    // Painted last so that it lies over the fill and border; the inset of 1 goes with a radius one
    // smaller, which keeps the corners parallel.
    if (hasVisibleFocus()) {
        p.setPen(QPen(t.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 13, 13);
    }
}

// ---- AiProviderPicker

AiProviderPicker::AiProviderPicker(std::function<void(const QString &)> onPick, QWidget *parent) : QWidget(parent)
{
    // Cards follow the order of aiPickerProviders(), and each keeps its own copy of the callback
    // and provider name. They are plain children without a layout; resizeEvent places them.
    for (const QString &provider : aiPickerProviders())
        m_cards << new ProviderCard(provider, [onPick, provider] {
            if (onPick)
                onPick(provider);
        }, this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without a layout of its own, the picker must announce that its height depends on its width,
    // or a parent layout would not ask heightForWidth and wrapped rows could be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AiProviderPicker::setInputs(const AiProviderCardInputs &inputs,
                                 const std::function<std::optional<bool>(const QString &)> &keys)
{
    // Every card gets the shared inputs with only the key state replaced by its own provider's.
    // Without a lookup function the key state is unknown rather than missing.
    for (ProviderCard *card : std::as_const(m_cards)) {
        AiProviderCardInputs in = inputs;
        in.keyConfigured = keys ? keys(card->provider()) : std::nullopt;
        card->setLook(aiProviderCardLook(card->provider(), in));
    }
}

// Returns null when no card stands for the provider, so callers have to check.
ProviderCard *AiProviderPicker::card(const QString &provider) const
{
    for (ProviderCard *c : m_cards)
        if (c->provider() == provider)
            return c;
    return nullptr;
}

int AiProviderPicker::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Division rounded up: three cards in two columns give (3 + 2 - 1) / 2 = 2 rows, hence two
    // card heights and one gap. columnsFor must return at least 1, because this and resizeEvent
    // divide by it.
    const int rows = (static_cast<int>(m_cards.size()) + columns - 1) / columns;
    return rows * kCardHeight + std::max(0, rows - 1) * kGap;
}

QSize AiProviderPicker::sizeHint() const { return {780, heightForWidth(780)}; }

void AiProviderPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(width());
    // Must use the same columns and gap as heightForWidth. Pixels left over by the integer
    // division stay free at the right edge. With two columns, card 2 lands in column 0 of row 1.
    const int w = (width() - kGap * (columns - 1)) / columns;
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setGeometry((i % columns) * (w + kGap), (i / columns) * (kCardHeight + kGap), w, kCardHeight);
}

// ---- AiExtModelList

AiExtModelList::AiExtModelList(AiProvidersStore *providers, std::function<void(const QString &)> onPick,
                               QWidget *parent)
    : QWidget(parent), m_providers(providers), m_onPick(std::move(onPick))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new AiOverline(QString());
    m_title->textView()->setMaxLines(1);
    header->addWidget(m_title, 1);
    m_searchField = new ToolbarSearch(tr("搜尋模型"), 200);
    connect(m_searchField, &ToolbarSearch::changed, this, [this](const QString &text) {
        m_search = text;
        rebuild();
    });
    header->addWidget(m_searchField);
    // A disabled button used only as an indicator; rebuild() shows either it or the refresh
    // button, never both.
    m_spinner = new QToolButton;
    m_spinner->setIcon(spinnerIcon());
    m_spinner->setAutoRaise(true);
    m_spinner->setEnabled(false);
    header->addWidget(m_spinner);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理模型清單"), 18);
    m_refresh->setToolTip(tr("重新整理模型清單"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { reload(); });
    header->addWidget(m_refresh);
    v->addLayout(header);
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_bodyLayout);
}

// Only starts the load and does not redraw. The outcome is kept in the store and appears at the
// next rebuild. Nothing happens without a store or before a provider is set.
void AiExtModelList::reload()
{
    if (m_providers && !m_in.provider.isEmpty())
        startDetached(m_providers->loadModels(m_in.provider), "AI model list");
}

// May be called as often as the owner likes: rebuild() keeps the existing body when nothing it
// shows has changed.
void AiExtModelList::setInputs(const Inputs &inputs)
{
    m_in = inputs;
    rebuild();
}

void AiExtModelList::setSearch(const QString &text)
{
    m_search = text;
    // The field is written only when it differs, which leaves the caret alone while the user
    // types. Should the write report back through changed, the second rebuild finds an unchanged
    // key and stops early.
    if (m_searchField->text() != text)
        m_searchField->lineEdit()->setText(text);
    rebuild();
}

QString AiExtModelList::title() const { return m_title->textView()->text(); }
// Asks for the explicit hidden flag, so the answer is right even while the page around the list is
// not on screen.
bool AiExtModelList::searchShown() const { return !m_searchField->isHidden(); }

// Works in two steps: the header is brought up to date on every call, while the body is torn down
// and built anew only when the key made from its contents differs from the last one.
void AiExtModelList::rebuild()
{
    AiProvidersStore *store = m_providers.data();
    const QString provider = m_in.provider;
    const bool configured = store && store->keyOf(provider).configured;
    const std::optional<QList<AiExtModel>> models = store ? store->models(provider) : std::nullopt;
    AiExtListInputs in;
    in.extSupported = m_in.extSupported;
    in.keysLoaded = store && store->loaded();
    in.keyConfigured = configured;
    in.error = store ? store->modelError(provider) : std::nullopt;
    in.models = models;
    in.search = m_search;
    m_body = aiExtListBody(in);

    // The title counts all models, not just those the search leaves; without a loaded list it gets
    // no count.
    m_title->textView()->setText(aiExtListTitle(provider, models ? std::optional<qsizetype>(models->size()) : std::nullopt));
    // Decided by the unfiltered count, so a search that leaves few rows does not hide the field
    // being typed in.
    m_searchField->setVisible(models && models->size() >= kAiExtSearchFrom);
    const bool loading = store && store->loadingModels().contains(provider);
    // Without a configured key neither spinner nor refresh button shows, since there is no list to
    // fetch.
    m_spinner->setVisible(configured && loading);
    m_refresh->setVisible(configured && !loading);

    const QList<AiExtModel> shown = models ? aiFilterExtModels(*models, m_search) : QList<AiExtModel>();
    // Joins everything the body depends on. The separator keeps neighbouring parts apart, so "ab"
    // and "c" differ from "a" and "bc". Anything new that a row displays must be added here, or
    // the old rows would stay on screen.
    QStringList keyParts{QString::number(int(m_body)), provider, m_in.selectedId, m_in.savedModel,
                         QString::number(m_in.saving), m_search, in.error.value_or(QString())};
    for (const AiExtModel &m : shown)
        keyParts << m.id << m.label;
    const QString key = keyParts.join(QChar(0x1f));
    // Leaving early keeps the rows, the scroll position and the focus through updates that change
    // nothing visible.
    if (key == m_bodyKey && m_bodyView)
        return;
    m_bodyKey = key;
    // A row that has the focus (the one just clicked) is about to go. Were it hidden with the
    // focus, the focus would move on to the next control below and the page would scroll to
    // show it; the list holds the focus meanwhile and hands it to the chosen row again.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = m_bodyView && focused && m_bodyView->isAncestorOf(focused);
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    clearLayout(m_bodyLayout);
    // These all refer to the body just cleared, so they are reset before the new one is built. The
    // three row lists run in parallel: one index means the same row in each.
    m_bodyView = nullptr;
    m_retry = nullptr;
    m_rows.clear();
    m_rowPills.clear();
    m_rowIds.clear();

    const auto placeholder = [](const QString &text) {
        auto *box = new AppCard(nullptr, QMargins(14, 12, 14, 12));
        // placeholderText() finds the label by the object name set below, so the name must stay
        // the same in both places.
        box->setObjectName(u"aiExtListPlaceholder"_s);
        auto *inner = new QWidget;
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel;
        icon->setPixmap(lineIcon(Icon::viewList).pixmap(18, 18));
        row->addWidget(icon);
        auto *label = aiText(text, TextRole::bodySmall, true);
        label->setObjectName(u"aiExtListPlaceholderText"_s);
        row->addWidget(label, 1);
        box->setChild(inner);
        return box;
    };
    QWidget *view = nullptr;
    switch (m_body) {
    case AiExtListBody::unsupported:
        view = placeholder(tr("需要先把雲端客服更新到 0.6.0"));
        break;
    // Waiting for the key state and waiting for the models look alike, so the user sees one steady
    // skeleton from the first to the second.
    case AiExtListBody::keysLoading:
    case AiExtListBody::listLoading:
        view = new SkeletonList(3, false, kRowHeight);
        break;
    case AiExtListBody::noKey:
        view = placeholder(tr("設定 API key 後，這裡會列出可用的模型。"));
        break;
    case AiExtListBody::error: {
        auto *callout = new Callout(in.error.value_or(QString()), StatusTone::danger);
        callout->setObjectName(u"aiExtListError"_s);
        callout->setTitle(tr("無法取得模型清單"));
        // The retry button exists only in the error body; m_retry is null for all others.
        m_retry = outlinedButton(tr("重試"));
        m_retry->setIcon(lineIcon(Icon::refresh));
        connect(m_retry, &QPushButton::clicked, this, [this] { reload(); });
        callout->setTrailing(m_retry);
        view = callout;
        break;
    }
    case AiExtListBody::empty:
        view = placeholder(aiExtListEmptyText(m_search));
        break;
    case AiExtListBody::rows: {
        auto *box = new AppCard(nullptr, QMargins(1, 1, 1, 1));
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *list = new QVBoxLayout(content);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        // The saved model carries both provider and id. Both are compared, so a model with the
        // same id at another provider is not marked as in use.
        const bool savedHere = AiProvider::of(m_in.savedModel) == provider;
        const QString savedId = AiProvider::idOf(m_in.savedModel);
        for (int i = 0; i < shown.size(); ++i) {
            const AiExtModel &m = shown.at(i);
            // An empty id never counts as selected; otherwise it would match when nothing is
            // chosen and selectedId is empty too.
            const bool selected = !m.id.isEmpty() && m.id == m_in.selectedId;
            auto *child = new QWidget;
            auto *h = new QHBoxLayout(child);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(8);
            auto *radio = new ModelRadio(selected);
            radio->setObjectName(u"aiExtModelRadio"_s);
            h->addWidget(radio, 0, Qt::AlignVCenter);
            QString text = m.label;
            // The id is added only when it says more than the label: label "A" with id "a-1" shows
            // both, while a model labelled by its own id shows it once.
            if (m.label != m.id)
                text += u"　"_s + m.id;
            auto *label = aiText(text, TextRole::bodyMedium, false, selected ? 700 : 0);
            label->setObjectName(u"aiExtModelLabel"_s);
            label->setMaxLines(1);
            h->addWidget(label, 1, Qt::AlignVCenter);
            QStringList pills;
            if (AiProvider::isLight(m.id)) {
                h->addWidget(new StatusPill(tr("省錢快速"), StatusTone::brand));
                pills << tr("省錢快速");
            }
            // Needs the row to be both chosen and saved. If X is saved and the user picks Y,
            // neither row has this pill until the two agree again.
            if (selected && savedHere && savedId == m.id) {
                h->addWidget(new StatusPill(tr("使用中"), StatusTone::success));
                pills << tr("使用中");
            }
            // The click handler outlives this function, while m refers into the local list, so the
            // id is copied.
            const QString id = m.id;
            auto *row = new AiHoverRow(child, [this, id] {
                // Checked at click time as well as through setEnabled, so no pick goes out during
                // a save.
                if (!m_in.saving && m_onPick)
                    m_onPick(id);
            }, selected, i + 1 < shown.size(), QMargins(12, 0, 12, 0), kRowHeight);
            row->setEnabled(!m_in.saving);
            list->addWidget(row);
            m_rows << row;
            m_rowPills << pills;
            // Despite its name, m_rowIds keeps the text shown in the row, label and id together;
            // rowTexts() returns it.
            m_rowIds << text;
        }
        list->addStretch(1);
        scroll->setWidget(content);
        // The box grows with the number of rows up to kMaxBoxHeight; beyond that the rows scroll
        // inside it.
        scroll->setFixedHeight(std::min<int>(kMaxBoxHeight, int(shown.size()) * kRowHeight + 2));
        box->setChild(scroll);
        view = box;
        break;
    }
    }
    m_bodyView = view;
    m_bodyLayout->addWidget(view);
    // Only a selected, enabled row takes the focus back. With none chosen, or with the rows
    // disabled by a save, the list itself goes on holding it.
    if (hadFocus) {
        QWidget *chosen = nullptr;
        for (QWidget *row : std::as_const(m_rows))
            if (auto *r = qobject_cast<AiHoverRow *>(row); r && r->isSelected())
                chosen = r;
        if (chosen && chosen->isEnabled())
            chosen->setFocus(Qt::OtherFocusReason);
    }
}

QString AiExtModelList::placeholderText() const
{
    auto *label = m_bodyView ? m_bodyView->findChild<KitText *>(u"aiExtListPlaceholderText"_s) : nullptr;
    return label ? label->text() : QString();
}

QString AiExtModelList::errorText() const
{
    // Reports the store's error only while the error body is what the user sees.
    if (m_body != AiExtListBody::error || !m_providers)
        return {};
    return m_providers->modelError(m_in.provider).value_or(QString());
}

QStringList AiExtModelList::rowTexts() const { return m_rowIds; }

// An index out of range gives an empty list.
QStringList AiExtModelList::rowPills(int row) const { return m_rowPills.value(row); }

void AiExtModelList::tapRow(int row)
{
    // An index out of range yields null, which the cast passes on, so the tap is ignored.
    if (auto *r = qobject_cast<AiHoverRow *>(m_rows.value(row)))
        r->activate();
}

// ---- AiKeyPanel

AiKeyPanel::AiKeyPanel(AiProvidersStore *providers, const Clock *clock, QWidget *parent)
    : QWidget(parent), m_providers(providers), m_clock(clock)
{
    // All parts are built once here and stay for the panel's life; refresh() only shows, hides and
    // relabels them. The typed key therefore survives store updates.
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *chip = new IconChip(lineIcon(Icon::lock), 36);
    chip->setGroupKey(u"ai"_s);
    top->addWidget(chip, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = aiText(QString(), TextRole::titleSmall, false, 600);
    texts->addWidget(m_title);
    m_status = aiText(QString(), TextRole::bodySmall, true);
    m_status->setObjectName(u"aiKeyStatus"_s);
    texts->addWidget(m_status);
    m_statusSkeleton = new Skeleton(180, 12);
    texts->addWidget(m_statusSkeleton);
    top->addLayout(texts, 1);
    m_retryLoad = outlinedButton(tr("重試"));
    m_retryLoad->setIcon(lineIcon(Icon::refresh));
    connect(m_retryLoad, &QPushButton::clicked, this, [this] {
        if (m_providers)
            startDetached(m_providers->load(), "AI providers");
    });
    top->addWidget(m_retryLoad);
    m_replace = outlinedButton(tr("更換"));
    connect(m_replace, &QPushButton::clicked, this, [this] { startReplacing(); });
    top->addWidget(m_replace);
    m_remove = textButton(tr("移除"));
    m_remove->setIcon(lineIcon(Icon::trash, [] { return currentScheme().error; }));
    connect(m_remove, &QPushButton::clicked, this, [this] { removeKey(); });
    top->addWidget(m_remove);
    m_lock = new StatusPill(tr("只有店主可以更換"), StatusTone::neutral);
    m_lock->setIcon(lineIcon(Icon::lock));
    top->addWidget(m_lock, 0, Qt::AlignVCenter);
    v->addLayout(top);

    m_inputBox = new QWidget;
    auto *iv = new QVBoxLayout(m_inputBox);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(4);
    m_inputLabel = aiText(QString(), TextRole::labelMedium, false, 600);
    iv->addWidget(m_inputLabel);
    // A plain QBoxLayout, because resizeEvent turns its direction on narrow panels to put the
    // buttons under the field.
    m_inputRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_inputRow->setSpacing(8);
    m_input = new QLineEdit;
    m_input->setObjectName(u"aiKeyInput"_s);
    m_input->setEchoMode(QLineEdit::Password);
    // Asks input methods and on-screen keyboards not to learn, predict or capitalise what is
    // typed, as the key is secret and case matters.
    m_input->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_input->setFont(monoFont());
    m_input->addAction(lineIcon(Icon::lock), QLineEdit::LeadingPosition);
    m_inputLabel->setBuddy(m_input);
    // textEdited fires for the user's edits only, not for clear(). The old error goes at the first
    // edit, and later keystrokes cost no refresh.
    connect(m_input, &QLineEdit::textEdited, this, [this] {
        if (m_error) {
            m_error.reset();
            refresh();
        }
    });
    // Return and the save button take the same path; saveKey() ignores the second call if both
    // arrive.
    connect(m_input, &QLineEdit::returnPressed, this, [this] { startDetached(saveKey(), "AI key save"); });
    m_inputRow->addWidget(m_input, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = textButton(tr("取消"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { reset(); });
    buttons->addWidget(m_cancel);
    m_save = filledButton(tr("儲存並驗證"));
    m_save->setIcon(lineIcon(Icon::verified));
    connect(m_save, &QPushButton::clicked, this, [this] { startDetached(saveKey(), "AI key save"); });
    buttons->addWidget(m_save);
    m_inputRow->addLayout(buttons);
    iv->addLayout(m_inputRow);
    m_errorLine = aiText(QString(), TextRole::bodySmall);
    m_errorLine->setObjectName(u"aiKeyError"_s);
    m_errorLine->setMaxLines(3);
    m_errorLine->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    iv->addWidget(m_errorLine);
    v->addWidget(m_inputBox);

    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(4);
    linkRow->addWidget(aiText(tr("到"), TextRole::bodySmall, true));
    // The vendor's fixed key page, shown without its scheme; a press opens the whole address.
    m_link = textButton(QString());
    m_link->setObjectName(u"aiKeyLink"_s);
    // The address is worked out at the press, so it follows the provider set last.
    connect(m_link, &QPushButton::clicked, this, [this] { openUrl(this, linkAddress()); });
    linkRow->addWidget(m_link);
    m_linkNote = aiText(QString(), TextRole::bodySmall, true);
    linkRow->addWidget(m_linkNote, 1);
    QToolButton *copy = iconButton(lineIcon(Icon::copy), tr("複製網址"), 16);
    copy->setToolTip(tr("複製網址"));
    connect(copy, &QToolButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(linkAddress());
        showAiSnack(this, tr("已複製網址"));
    });
    linkRow->addWidget(copy);
    v->addLayout(linkRow);

    auto *card = new AppCard(inner, QMargins(16, 14, 16, 14));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    if (m_providers)
        connect(m_providers, &AiStore::changed, this, &AiKeyPanel::refresh);
    // Gives every part its proper visibility before the first setInputs call.
    refresh();
}

AiKeyPanel::~AiKeyPanel()
{
    m_input->clear(); // the typed key goes with the form
}

// Keeps typed text, error and replace mode even when the provider changes; reset() is what clears
// them.
void AiKeyPanel::setInputs(const Inputs &inputs)
{
    m_in = inputs;
    refresh();
}

QString AiKeyPanel::linkAddress() const { return aiKeyPageUrl(m_in.provider); }

// Returns the form to its resting state, typed key included. It does not stop a save under way:
// m_busy is left alone, and the cancel button is disabled meanwhile.
void AiKeyPanel::reset()
{
    m_input->clear();
    m_replacing = false;
    m_error.reset();
    refresh();
}

void AiKeyPanel::startReplacing()
{
    if (m_busy || m_in.saving || !m_in.owner)
        return;
    m_replacing = true;
    refresh();
    // Comes after refresh(), which makes the field visible; a hidden field could not take the
    // focus at once.
    m_input->setFocus();
}

QString AiKeyPanel::statusText() const { return m_status->isHidden() ? QString() : m_status->text(); }
QString AiKeyPanel::errorText() const { return m_error.value_or(QString()); }
bool AiKeyPanel::inputShown() const { return !m_inputBox->isHidden(); }

void AiKeyPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_inputRow->setDirection(width() < kStackedBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Derives the whole display from the store, the inputs and the local m_busy, m_replacing and
// m_error. Code that changes one of these has to call it afterwards.
void AiKeyPanel::refresh()
{
    AiProvidersStore *store = m_providers.data();
    const QString vendor = AiProvider::label(m_in.provider);
    const AiProviderKey key = store ? store->keyOf(m_in.provider) : AiProviderKey();
    const bool loaded = store && store->loaded();
    const std::optional<QString> loadError = store ? store->error() : std::nullopt;
    // Only the first load shows a skeleton; a later reload leaves the known status in place.
    const bool skeleton = store && store->loading() && !loaded;
    // An error counts as a failed load only while nothing has been loaded, so a failed reload does
    // not take away the buttons for a known key.
    const bool failed = loadError && !loaded;
    m_title->setText(vendor + tr(" API key"));
    m_statusSkeleton->setVisible(skeleton);
    m_status->setVisible(!skeleton);
    // A missing or zero time counts as undated, and the status text then gets an empty age, as it
    // does without a clock.
    const bool dated = key.updatedAt && *key.updatedAt > 0;
    const QString ago = dated && m_clock ? fmtAgo(key.updatedAt, *m_clock) : QString();
    m_status->setText(aiKeyStatusText(m_in.provider, key, loadError, loaded, m_in.owner, ago));
    if (failed)
        m_status->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    else if (key.configured)
        m_status->setColorFn([](const AppTheme &t) { return t.scheme.onSurface; });
    else
        m_status->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_status->setTextStyle(key.configured && !failed ? textStyle(TextRole::bodySmall).withWeight(700)
                                                     : textStyle(TextRole::bodySmall));

    m_retryLoad->setVisible(failed);
    // With a key in place the owner sees replace and remove, and everyone else sees the lock pill.
    // All three go while a new key is being typed or after a failed load.
    const bool keyActions = !failed && key.configured && !m_replacing;
    m_replace->setVisible(keyActions && m_in.owner);
    m_remove->setVisible(keyActions && m_in.owner);
    m_lock->setVisible(keyActions && !m_in.owner);
    m_replace->setEnabled(!m_busy && !m_in.saving);
    // The busy state is switched only when it differs, so repeated refreshes do not apply it
    // again.
    if (isButtonBusy(m_remove) != m_busy)
        setButtonBusy(m_remove, m_busy, {}, true);
    m_remove->setEnabled(!m_busy && !m_in.saving);

    // The form needs an owner, a service that supports outside providers and a loaded key state.
    // It then shows if there is no key yet or the owner pressed replace; a configured key alone
    // keeps it hidden.
    const bool input = m_in.owner && m_in.extSupported && loaded && (!key.configured || m_replacing);
    m_inputBox->setVisible(input);
    m_inputLabel->setText(vendor + tr(" API key"));
    m_input->setAccessibleName(vendor + tr(" API key"));
    m_input->setPlaceholderText(aiKeyHint(m_in.provider));
    m_input->setEnabled(!m_busy);
    m_cancel->setVisible(m_replacing);
    m_cancel->setEnabled(!m_busy);
    m_save->setText(m_busy ? tr("驗證中…") : tr("儲存並驗證"));
    if (isButtonBusy(m_save) != m_busy)
        setButtonBusy(m_save, m_busy, {}, true);
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));

    const QString url = linkAddress();
    QString shown = url;
    shown.remove(u"https://"_s);
    m_link->setText(shown);
    m_link->setToolTip(plainToolTip(url));
    m_linkNote->setText(aiKeyPageNote(m_in.provider));
}

// Sends the typed key to the store and waits for the verdict. An empty field is answered at once
// with an error line and no request.
QCoro::Task<void> AiKeyPanel::saveKey()
{
    QPointer self(this);
    if (m_busy || !m_providers)
        co_return;
    // Pasted keys often bring spaces or a line break along, which are not part of the key.
    QString key = m_input->text().trimmed();
    if (key.isEmpty()) {
        m_error = tr("請貼上 API key");
        refresh();
        co_return;
    }
    // Copied before the wait, since setInputs may switch the provider meanwhile; the message must
    // name the one the key was saved for.
    const QString provider = m_in.provider;
    // Set before the first suspension, so a second press or a removal started during the wait
    // returns at once.
    m_busy = true;
    m_error.reset();
    refresh();
    bool ok = false;
    std::optional<QString> failure;
    try {
        // The task is created first so that the local copy of the key can be emptied before the
        // wait instead of lying in the coroutine frame throughout. This relies on setKey holding
        // its own copy by then.
        auto setting = m_providers->setKey(provider, key);
        key.clear();
        co_await setting;
        ok = true;
    } catch (const ApiException &e) {
        failure = e.code == "forbidden"_L1 ? tr("只有店主可以設定 API key") : e.message;
    } catch (...) {
        failure = aiErrText(std::current_exception());
    }
    // The panel may have been destroyed during the wait. Up to here only locals are written, and
    // members may be touched only after this check.
    if (!self)
        co_return;
    if (ok) {
        // The field is emptied only on success; after a failure the typed key stays so that it can
        // be corrected.
        m_input->clear();
        m_replacing = false;
        showAiSnack(this, AiProvider::label(provider) + tr(" API key 已驗證並儲存"));
    } else {
        m_error = failure;
    }
    m_busy = false;
    refresh();
}

void AiKeyPanel::removeKey()
{
    if (m_busy || m_in.saving || !m_providers)
        return;
    // The provider is fixed when the question is asked, so switching providers while the dialog is
    // open cannot change which key is removed. The dialog may also outlast the panel, hence the
    // guarded pointer in its callback.
    const QString provider = m_in.provider;
    const QString vendor = AiProvider::label(provider);
    QPointer self(this);
    showAiConfirm(this, aiRemoveKeyMessage(provider, m_in.savedModel, m_in.chainSupported), tr("移除"),
                  lineIcon(Icon::lock), tr("移除 ") + vendor + tr(" API key？"), [self, provider](bool confirmed) {
                      if (confirmed && self)
                          startDetached(self->removeConfirmed(provider), "AI key removal");
                  }, true);
}

// Takes the provider by value, so the name lives in the coroutine frame across the wait.
QCoro::Task<void> AiKeyPanel::removeConfirmed(QString provider)
{
    QPointer self(this);
    // Checked again because a save may have begun while the confirmation was open.
    if (m_busy || !m_providers)
        co_return;
    m_busy = true;
    refresh();
    bool ok = false;
    std::optional<QString> failure;
    try {
        auto removing = m_providers->removeKey(provider);
        co_await removing;
        ok = true;
    } catch (const ApiException &e) {
        failure = e.code == "forbidden"_L1 ? tr("只有店主可以移除 API key") : aiErrText(e);
    } catch (...) {
        failure = aiErrText(std::current_exception());
    }
    if (!self)
        co_return;
    // Both outcomes appear as a snack: the error line sits inside the input box, which is hidden
    // while a key is configured and not being replaced.
    if (ok)
        showAiSnack(this, tr("已移除 ") + AiProvider::label(provider) + tr(" API key"));
    else
        showAiSnack(this, tr("移除失敗：") + failure.value_or(QString()), std::nullopt, true);
    m_busy = false;
    refresh();
}

} // namespace tovalia

#include "moc_ai_provider_picker.cpp"
