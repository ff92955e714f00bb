/*
 * Lays out an ordered fallback list of AI models, a primary row followed by backup rows, and turns
 * clicks into changes of a draft owned elsewhere. A click runs edit() or restoreDefaultOrder(),
 * which change the draft and call the owner's callback; neither redraws anything. The display
 * catches up when the owner calls refresh(), which stores the context, hints and saving flag and
 * then lets rebuildRows() replace the rows if something they show has changed. Because edits use
 * the context kept from the last refresh(), that call has to come first. The draft is held by raw
 * pointer and must outlive the card.
 */
#include "widgets/ai/ai_model_chain.h"

#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/menu_popup.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The label starts without a parent; the layout it is added to gives it one. The pixmap is
// rendered once, at this moment, so the label shows the icon as it was when built.
QLabel *iconLabel(const QIcon &icon, int size = 18)
{
    auto *label = new QLabel;
    label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Passed to lineIcon inside a lambda, so the colour is looked up from the current theme when the
// icon asks for it instead of being captured beforehand.
QColor aiSolid() { return currentTokens().groupColor(u"ai"_s).solid; }

} // namespace

// ---- AiOrderBadge

AiOrderBadge::AiOrderBadge(int position, bool primary, QWidget *parent)
    : QWidget(parent), m_position(position), m_primary(primary)
{
    // Equal to sizeHint(), so a layout can neither stretch the circle nor squeeze it.
    setFixedSize(28, 28);
}

// Theme colours are read on each paint and not cached, so a repaint is enough to follow a theme
// change.
void AiOrderBadge::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    const GroupTint ai = theme.tokens.groupColor(u"ai"_s);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel centres the 1 px ring on whole pixels and keeps it inside the
    // widget: 28 x 28 becomes 27 x 27, starting at 0.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor ring = ai.solid;
    ring.setAlphaF(0.35);
    p.setPen(m_primary ? QPen(Qt::NoPen) : QPen(ring, 1));
    p.setBrush(m_primary ? ai.solid : ai.tint);
    p.drawEllipse(box);
    QFont font = appFont(textStyle(TextRole::labelMedium).withWeight(700));
    p.setFont(font);
    // The number has to contrast with its fill. On the solid primary badge that means the surface
    // colour in a dark theme and white in a light one; on the tinted backup badge the solid group
    // colour is used.
    p.setPen(m_primary ? (theme.isDark() ? theme.scheme.surface : QColor(Qt::white)) : ai.solid);
    p.drawText(box, Qt::AlignCenter, QString::number(m_position));
}

// ---- AiChainRowBox

AiChainRowBox::AiChainRowBox(QWidget *child, bool error, bool tinted, QWidget *parent)
    : QWidget(parent), m_error(error), m_tinted(tinted)
{
    // Adding the child to this layout makes the box its parent, so deleting the box deletes the
    // row content too.
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 10);
    v->addWidget(child);
}

void AiChainRowBox::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An error changes both colour and width, 1.5 instead of 1, so the row stands out by more than
    // hue.
    p.setPen(QPen(m_error ? theme.scheme.error : theme.tokens.border, m_error ? 1.5 : 1));
    p.setBrush(m_tinted ? theme.tokens.subtleFill : theme.scheme.surface);
    p.drawRoundedRect(box, 12, 12);
}

// ---- AiModelChainCard

AiModelChainCard::AiModelChainCard(AiSettingsDraft *draft, std::function<void()> onEdited, MenuFn menu,
                                   std::function<void()> scrollToModel, QWidget *parent)
    : QWidget(parent), m_draft(draft), m_onEdited(std::move(onEdited)), m_menu(std::move(menu)),
      m_scrollToModel(std::move(scrollToModel))
{
    // Everything built here lives as long as the card. The exception is the content of m_rows,
    // which rebuildRows() throws away and recreates.
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    m_note = aiText(tr("預設順序：主要模型 → Cloudflare → GPT → Gemini（用各家最後選的模型；沒選過模型的略過，沒設定 API key 的會自動跳過）。調整任何一列就會改成自訂順序。"),
                     TextRole::bodySmall, true);
    v->addWidget(m_note);
    // The rows get a container and layout of their own so that clearing them leaves the note, the
    // add button and the fixed last step in place.
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    v->addWidget(m_rows);
    m_empty = aiText(tr("沒有備援模型：主要模型無法使用時直接轉真人客服。"), TextRole::bodySmall, true);
    v->addWidget(m_empty);
    // Created without text; refresh() supplies the label, the icon and the enabled state from the
    // number of backups.
    m_add = outlinedButton(QString());
    m_add->setObjectName(u"aiChainAdd"_s);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // An empty current id is passed because a new entry has no model yet that the menu could
        // mark.
        openMenu(m_add, QString(), [this](const QString &id) { edit({AiChainEdit::Kind::add, 0, id}); });
    });
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(m_add);
    addRow->addStretch(1);
    v->addLayout(addRow);

    // The fixed last step.
    auto *last = new QWidget;
    auto *lh = new QHBoxLayout(last);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->setSpacing(10);
    lh->addWidget(iconLabel(lineIcon(Icon::person)), 0, Qt::AlignTop);
    auto *lastTexts = new QVBoxLayout;
    lastTexts->setSpacing(2);
    lastTexts->addWidget(aiText(tr("都無法使用時：轉真人客服"), TextRole::bodyMedium, false, 600));
    lastTexts->addWidget(aiText(tr("顧客會收到「無法回答時的訊息」，對話留在收件匣等你回覆。"), TextRole::bodySmall, true));
    lh->addLayout(lastTexts, 1);
    QLabel *lock = iconLabel(lineIcon(Icon::lock));
    lock->setToolTip(tr("固定，不需設定"));
    lh->addWidget(lock, 0, Qt::AlignVCenter);
    v->addWidget(new AiChainRowBox(last, false, true));

    auto *tip = new QHBoxLayout;
    tip->setSpacing(8);
    tip->addWidget(iconLabel(lineIcon(Icon::lightbulb), 16), 0, Qt::AlignTop);
    tip->addWidget(aiText(tr("例如主要用 GPT，第 2 順位放 Cloudflare 免費模型；或主要用 Cloudflare，免費額度用完時改用 Gemini。"),
                           TextRole::bodySmall, true), 1);
    v->addLayout(tip);

    m_card = new SectionCard(tr("AI 使用順序"), lineIcon(Icon::route), content);
    m_card->setGroupKey(u"ai"_s);
    m_card->setSubtitle(tr("前一個無法使用（額度用完、沒有 API key、逾時或錯誤）時，依序改用下一個模型"));
    auto *trailing = new QWidget;
    auto *th = new QHBoxLayout(trailing);
    th->setContentsMargins(0, 0, 0, 0);
    // The pill and the restore button share the trailing slot. refresh() shows exactly one of
    // them, depending on whether the draft still uses the default order.
    m_defaultPill = new StatusPill(tr("預設"), StatusTone::brand);
    m_defaultPill->setIcon(lineIcon(Icon::bolt));
    m_defaultPill->setTip(tr("還沒調整過，使用預設順序"));
    th->addWidget(m_defaultPill);
    m_restore = textButton(tr("恢復預設順序"));
    m_restore->setIcon(lineIcon(Icon::undo));
    connect(m_restore, &QPushButton::clicked, this, [this] { restoreDefaultOrder(); });
    th->addWidget(m_restore);
    m_card->setTrailing(trailing);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
}

// Applies one step to the draft using the context from the last refresh(). onEdited runs only if
// aiEditChain reports a change, so a step without effect does not notify the form. The callback is
// called without a check and must not be empty.
void AiModelChainCard::edit(const AiChainEdit &step)
{
    // Checked here as well as in openMenu(), because a save may start while a menu is already open
    // and its pick arrives later.
    if (m_saving)
        return;
    if (aiEditChain(*m_draft, m_context, step))
        m_onEdited();
}

// Unlike edit(), this notifies the owner on every call that is not blocked by a save, even if the
// order was the default already.
void AiModelChainCard::restoreDefaultOrder()
{
    if (m_saving)
        return;
    aiRestoreDefaultOrder(*m_draft);
    m_onEdited();
}

// Asks the menu factory for a new menu on each click. Nothing opens while saving, without a
// factory, or when the factory returns null, and onPick is then never called.
void AiModelChainCard::openMenu(QWidget *anchor, const QString &current, std::function<void(const QString &)> onPick)
{
    if (m_saving || !m_menu)
        return;
    QMenu *menu = m_menu(anchor, current, std::move(onPick));
    if (!menu)
        return;
    // Since each click builds a new menu, a closed one has to delete itself or they would pile up
    // under their parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMaximumSize(520, 400);
    popupBelow(menu, anchor);
}

// The three inputs are stored before rebuildRows(), which reads them from the members. The
// controls around the rows are updated on every call; the rows themselves may be left as they are.
void AiModelChainCard::refresh(const AiSettingsDraft::Context &context, bool saving, const AiChainHintInputs &hints)
{
    m_context = context;
    m_hints = hints;
    m_saving = saving;
    const bool isDefault = m_draft->chainDefault;
    m_defaultPill->setVisible(isDefault);
    m_restore->setVisible(!isDefault);
    m_restore->setEnabled(!saving);
    m_note->setVisible(isDefault);
    // Counts the chain as displayed for this context, the same list rebuildRows() draws, so label,
    // limit and empty text agree with the visible rows.
    const int shown = static_cast<int>(m_draft->shownChain(context).size());
    m_add->setText(aiChainAddLabel(shown));
    // At the limit the plus icon disappears and the button is disabled, leaving its text as a
    // plain statement.
    m_add->setIcon(shown < AiSettings::kMaxBackups ? lineIcon(Icon::add) : QIcon());
    m_add->setEnabled(!saving && shown < AiSettings::kMaxBackups);
    m_empty->setVisible(shown == 0);
    rebuildRows();
}

// Builds the icon and one-line name shared by the primary and backup rows. The returned widget
// takes over trailing. An id of neither OpenAI nor Gemini, a blank one included, gets the cloud
// icon.
QWidget *AiModelChainCard::modelTitle(const QString &modelId, QWidget *trailing)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    const QString provider = AiProvider::of(modelId);
    const Icon icon = provider == AiProvider::openai ? Icon::sparkle
                      : provider == AiProvider::gemini ? Icon::category
                                                       : Icon::cloud;
    h->addWidget(iconLabel(lineIcon(icon, [] { return aiSolid(); })));
    const QString label = modelId.trimmed().isEmpty() ? tr("尚未選擇模型") : AiProvider::chainLabel(modelId);
    auto *text = aiText(label, TextRole::bodyMedium, false, 600);
    text->setMaxLines(1);
    h->addWidget(text, 1);
    if (trailing)
        h->addWidget(trailing);
    return w;
}

// An error replaces the hint entirely. With neither present the result is null, so callers must
// test it before adding it to a layout.
QWidget *AiModelChainCard::hintText(const std::optional<AiChainHint> &hint, const std::optional<QString> &error)
{
    if (error) {
        auto *line = aiText(*error, TextRole::bodySmall, false, 600);
        line->setColorFn([](const AppTheme &t) { return t.scheme.error; });
        return line;
    }
    if (!hint)
        return nullptr;
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    // Danger gets weight 600, the error colour and an icon; success gets an icon but keeps the
    // text colour aiText gave it; other tones have no icon.
    auto *line = aiText(hint->text, TextRole::bodySmall, hint->tone != StatusTone::danger && hint->tone != StatusTone::success,
                         hint->tone == StatusTone::danger ? 600 : 0);
    line->setMaxLines(1);
    if (hint->tone == StatusTone::danger) {
        h->addWidget(iconLabel(lineIcon(Icon::error, [] { return currentScheme().error; }), 14));
        line->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    } else if (hint->tone == StatusTone::success) {
        h->addWidget(iconLabel(lineIcon(Icon::checkCircle, [] { return currentTokens().success; }), 14));
    }
    h->addWidget(line, 1);
    return w;
}

// Gathers all that the rows display, compares it with what was drawn last, and rebuilds every row
// if there is a difference.
void AiModelChainCard::rebuildRows()
{
    const QString primary = m_draft->composedModel();
    const QStringList chain = m_draft->shownChain(m_context);
    QList<std::optional<QString>> errors;
    // Errors are looked up for a customised, supported chain. A default order is therefore never
    // framed in red.
    if (m_draft->chainSupported(m_context) && !m_draft->chainDefault)
        errors = AiSettings::chainErrors(primary, chain);
    // Pads the list so that errors[i] is valid for every row: with three backups and one returned
    // entry, two empty ones are appended.
    while (errors.size() < chain.size())
        errors.append(std::nullopt);
    const std::optional<AiChainHint> primaryHint = aiChainHint(primary, m_hints);
    QList<std::optional<AiChainHint>> hints;
    for (const QString &entry : chain)
        hints.append(aiChainHint(entry, m_hints));

    // Fingerprint of the drawn state. Any further input that the rows come to display must be
    // added here, or refresh() would keep the old rows.
    QStringList keyParts{primary, QString::number(m_saving), primaryHint ? primaryHint->text : QString()};
    for (int i = 0; i < chain.size(); ++i)
        keyParts << chain[i] << errors[i].value_or(QString()) << (hints[i] ? hints[i]->text : QString());
    // The unit separator keeps neighbouring parts apart, so "ab","c" and "a","bc" give different
    // keys. The key always contains separators, so it never equals the initial empty m_rowsKey and
    // the first refresh() builds the rows.
    const QString key = keyParts.join(QChar(0x1f));
    // Leaving early keeps the existing buttons alive, including one that anchors an open menu, and
    // preserves keyboard focus.
    if (key == m_rowsKey)
        return;
    m_rowsKey = key;
    clearLayout(m_rowsLayout);
    // m_rowInfo points at buttons inside the rows being cleared, so both have to be emptied
    // together.
    m_rowInfo.clear();

    // The primary row.
    {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new AiOrderBadge(1, true), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(modelTitle(primary, new StatusPill(tr("主要模型"), StatusTone::brand)));
        if (QWidget *hint = hintText(primaryHint, std::nullopt))
            texts->addWidget(hint);
        h->addLayout(texts, 1);
        QPushButton *swap = textButton(tr("更換"));
        swap->setIcon(lineIcon(Icon::swap));
        // Stays usable while saving, since it scrolls to another card and does not touch the
        // draft.
        connect(swap, &QPushButton::clicked, this, [this] {
            if (m_scrollToModel)
                m_scrollToModel();
        });
        h->addWidget(swap, 0, Qt::AlignVCenter);
        m_rowsLayout->addWidget(new AiChainRowBox(row, false));
        // Keeps the displayed text for the accessors, which read these copies and not the widgets.
        m_primaryTitle = primary.trimmed().isEmpty() ? tr("尚未選擇模型") : AiProvider::chainLabel(primary);
        m_primaryHint = primaryHint ? primaryHint->text : QString();
    }

    for (int i = 0; i < chain.size(); ++i) {
        auto *arrow = iconLabel(lineIcon(Icon::arrowDown), 16);
        auto *arrowRow = new QWidget;
        auto *ah = new QHBoxLayout(arrowRow);
        // Centres the arrow under the badges: the row's 12 px margin plus half of a 28 px badge is
        // 26, and so is 18 plus half of the 16 px arrow.
        ah->setContentsMargins(18, 0, 0, 0);
        ah->addWidget(arrow);
        ah->addStretch(1);
        m_rowsLayout->addWidget(arrowRow);

        Row info;
        info.title = chain[i].trimmed().isEmpty() ? tr("尚未選擇模型") : AiProvider::chainLabel(chain[i]);
        info.error = errors[i].has_value();
        // Same precedence as hintText(), so rowHint() returns the line the user sees.
        info.hint = errors[i] ? *errors[i] : (hints[i] ? hints[i]->text : QString());

        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        // Chain index 0 is the second position, because the primary holds number 1.
        h->addWidget(new AiOrderBadge(i + 2, false), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A flat button serves as the clickable frame around the title. It has no text of its own,
        // hence the accessible name set below.
        auto *field = new QPushButton;
        field->setObjectName(u"aiChainField"_s);
        field->setFlat(true);
        field->setEnabled(!m_saving);
        auto *fieldLayout = new QHBoxLayout(field);
        fieldLayout->setContentsMargins(0, 0, 0, 0);
        fieldLayout->addWidget(modelTitle(chain[i], iconLabel(lineIcon(Icon::unfold), 16)));
        field->setMinimumHeight(28);
        field->setAccessibleName(info.title);
        // The handlers run after this function has returned, so they hold copies of the entry and
        // the index, not references to the local list.
        const QString entry = chain[i];
        connect(field, &QPushButton::clicked, this, [this, field, entry, i] {
            openMenu(field, entry.trimmed(), [this, i](const QString &id) { edit({AiChainEdit::Kind::replace, i, id}); });
        });
        texts->addWidget(field);
        if (QWidget *hint = hintText(hints[i], errors[i]))
            texts->addWidget(hint);
        h->addLayout(texts, 1);
        // The ends of the list decide what can move. With three backups, index 0 cannot go up and
        // index 2 cannot go down; a single backup can do neither but can still be removed.
        const struct {
            Icon icon;
            QString name;
            AiChainEdit::Kind kind;
            bool enabled;
        } actions[] = {
            {Icon::arrowDown, tr("往上移"), AiChainEdit::Kind::moveUp, i > 0},
            {Icon::arrowDown, tr("往下移"), AiChainEdit::Kind::moveDown, i + 1 < chain.size()},
            {Icon::trash, tr("刪除這個順位"), AiChainEdit::Kind::remove, true},
        };
        for (const auto &a : actions) {
            QIcon icon = a.kind == AiChainEdit::Kind::remove ? lineIcon(a.icon, [] { return currentScheme().error; })
                                                             : lineIcon(a.icon);
            QToolButton *b = iconButton(icon, a.name, 18);
            // The tooltip is also the key by which rowButton() finds a button.
            b->setToolTip(a.name);
            b->setEnabled(!m_saving && a.enabled);
            // The up arrow is the down arrow turned by 180 degrees. It is rendered at 36 px, twice
            // the button's icon size, to stay sharp on dense screens.
            if (a.kind == AiChainEdit::Kind::moveUp)
                b->setIcon(QIcon(lineIcon(Icon::arrowDown).pixmap(36, 36).transformed(QTransform().rotate(180))));
            const AiChainEdit::Kind kind = a.kind;
            connect(b, &QToolButton::clicked, this, [this, kind, i] { edit({kind, i, QString()}); });
            h->addWidget(b, 0, Qt::AlignVCenter);
            info.buttons << b;
        }
        m_rowsLayout->addWidget(new AiChainRowBox(row, info.error));
        m_rowInfo << info;
    }
}

// isHidden() reports the flag set by refresh(), so the answer is right even while the card or its
// window is not on screen; isVisible() would be false then.
bool AiModelChainCard::showsDefault() const { return !m_defaultPill->isHidden(); }
QString AiModelChainCard::primaryTitle() const { return m_primaryTitle; }
QString AiModelChainCard::primaryHint() const { return m_primaryHint; }

QStringList AiModelChainCard::rowTitles() const
{
    QStringList out;
    for (const Row &r : m_rowInfo)
        out << r.title;
    return out;
}

// value() returns a default Row for an index out of range, so this gives an empty string and
// rowHasError() gives false.
QString AiModelChainCard::rowHint(int row) const { return m_rowInfo.value(row).hint; }
bool AiModelChainCard::rowHasError(int row) const { return m_rowInfo.value(row).error; }

// The name must equal the translated tooltip. An unknown row has no buttons and ends in null, as
// does an unknown name. Iterating over a member of the temporary Row keeps that Row alive for the
// whole loop.
QToolButton *AiModelChainCard::rowButton(int row, const QString &name) const
{
    for (QToolButton *b : m_rowInfo.value(row).buttons)
        if (b->toolTip() == name)
            return b;
    return nullptr;
}

// Returns the text only while refresh() has it showing; defaultNote() follows the same rule.
QString AiModelChainCard::emptyText() const { return m_empty->isHidden() ? QString() : m_empty->text(); }
QString AiModelChainCard::defaultNote() const { return m_note->isHidden() ? QString() : m_note->text(); }

} // namespace tovalia

#include "moc_ai_model_chain.cpp"
