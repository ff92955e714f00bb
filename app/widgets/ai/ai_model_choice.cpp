/*
 * Offers three ways to pick an AI model id: a grid of cards, a popup menu and a dialog for typing
 * one, each reporting the choice through a callback. The menu is made in two steps:
 * aiModelMenuEntries() works out a plain list of entries from the options and provider state, and
 * aiModelMenu() turns that list into actions. Its last entry leads to askModelId(), which
 * validates the typed text before handing it on. The menu and dialog delete themselves when
 * closed, and their answers arrive after the creating function has returned.
 */
#include "widgets/ai/ai_model_choice.h"

#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "theme/theme_manager.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSet>
#include <memory>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Free functions have no QObject::tr to call, so their strings are looked up under this fixed
// context name.
QString tr(const char *text) { return QCoreApplication::translate("AiModelChoice", text); }

} // namespace

// ---- AiModelGrid

AiModelGrid::AiModelGrid(std::function<void(const QString &)> onPick, QWidget *parent) : QWidget(parent)
{
    // The cards are children of the grid but sit in no layout; place() sets their geometry. Each
    // card's callback owns a copy of onPick and its id.
    for (const AiModelOption &option : AiModelOption::all()) {
        const QString id = option.id;
        auto *card = new ModelCard(option, false, true, [onPick, id] {
            if (onPick)
                onPick(id);
        }, this);
        card->setToolTip(plainToolTip(option.note));
        m_cards << card;
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would ignore heightForWidth(), and wrapped rows would not
    // get the height they need.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// An id that matches no card, such as a typed one, leaves every card unselected.
void AiModelGrid::setCurrent(const QString &modelId)
{
    const QString id = modelId.trimmed();
    for (ModelCard *card : std::as_const(m_cards))
        card->setSelected(card->option().id == id);
}

void AiModelGrid::setPickable(bool pickable)
{
    for (ModelCard *card : std::as_const(m_cards))
        card->setEnabledChoice(pickable);
}

// Height of the tallest card in the row. The upper bound stops at the last card: with 7 cards in 3
// columns, row 2 covers index 6 alone.
int AiModelGrid::rowHeight(int row, int width) const
{
    const int columns = columnsFor(width);
    const int w = cardWidth(width);
    int height = 0;
    for (int i = row * columns; i < std::min<int>((row + 1) * columns, static_cast<int>(m_cards.size())); ++i)
        height = std::max(height, m_cards[i]->heightForWidth(w));
    return height;
}

// Rows are rounded up, so 7 cards in 3 columns give (7 + 2) / 3 = 3 rows and two gaps. With no
// cards the max() keeps the gap count from going negative.
int AiModelGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    const int rows = (static_cast<int>(m_cards.size()) + columns - 1) / columns;
    int height = 0;
    for (int row = 0; row < rows; ++row)
        height += rowHeight(row, width);
    return height + std::max(0, rows - 1) * kGap;
}

QSize AiModelGrid::sizeHint() const { return {900, heightForWidth(900)}; }

void AiModelGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width());
}

// Uses the same column, width and row arithmetic as heightForWidth(). The two must stay in step,
// or the cards would not fit the height the layout reserved.
void AiModelGrid::place(int width)
{
    const int columns = columnsFor(width);
    const int w = cardWidth(width);
    const int rows = (static_cast<int>(m_cards.size()) + columns - 1) / columns;
    int y = 0;
    for (int row = 0; row < rows; ++row) {
        const int h = rowHeight(row, width);
        // All cards of a row get the row's common height, so their bottom edges line up. The
        // second test ends a partly filled last row.
        for (int col = 0; col < columns && row * columns + col < m_cards.size(); ++col)
            m_cards[row * columns + col]->setGeometry(col * (w + kGap), y, w, h);
        y += h + kGap;
    }
}

// ---- askModelId

AppDialog *askModelId(QWidget *context, const QString &initial, std::function<void(std::optional<QString>)> done)
{
    // Opens the dialog and returns at once. done runs later, with the trimmed id after a valid
    // submit, or with nullopt if the dialog is cancelled or closed.
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *label = new KitText(tr("模型 ID"), textStyle(TextRole::labelMedium).withWeight(600));
    auto *field = new QLineEdit(initial);
    field->setObjectName(u"aiModelIdField"_s);
    field->setPlaceholderText(u"openai:gpt-4.1-mini"_s);
    field->setAccessibleName(tr("模型 ID"));
    field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setBuddy(field);
    auto *error = new KitText(QString(), textStyle(TextRole::bodySmall));
    error->setObjectName(u"aiModelIdError"_s);
    // Plain text stops characters such as < in a message from being read as markup.
    error->setTextFormat(Qt::PlainText);
    error->setMaxLines(2);
    error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    error->hide();
    auto *hint = new KitText(tr("Cloudflare 模型以 @cf/ 開頭（例如 @cf/meta/llama-3.3-70b-instruct-fp8-fast）；OpenAI 用 "
                                "openai:模型 ID、Gemini 用 gemini:模型 ID。"),
                             textStyle(TextRole::bodySmall));
    hint->setWordWrap(true);
    hint->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(error);
    layout->addWidget(hint);

    // A null context is allowed and gives a dialog without a parent.
    auto *dialog = new AppDialog(tr("輸入模型 ID"), lineIcon(Icon::settings), body,
                                 context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGroupKey(u"ai"_s);
    dialog->setMaxWidth(480);
    QPushButton *cancel = textButton(tr("取消"), dialog);
    QPushButton *ok = filledButton(tr("確定"), dialog);
    ok->setObjectName(u"aiModelIdOk"_s);
    dialog->setActions({cancel, ok});
    // Shared between the submit and finished handlers, which both outlive this function. It stays
    // nullopt unless a valid id is submitted.
    auto answer = std::make_shared<std::optional<QString>>();
    const auto submit = [dialog, field, error, answer] {
        const QString id = field->text().trimmed();
        // A rejected id keeps the dialog open with the reason shown, so the user can correct it;
        // done is not called yet.
        if (const auto problem = AiSettings::chainEntryError(id)) {
            error->setText(*problem);
            error->show();
            return;
        }
        *answer = id;
        // The answer has to be stored before this call, because accept() emits finished and that
        // handler reads it.
        dialog->accept();
    };
    QObject::connect(ok, &QPushButton::clicked, dialog, submit);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // finished follows both accept() and reject(), so this one handler reports every outcome.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int) {
        if (done)
            done(*answer);
    });
    dialog->open();
    field->setFocus();
    return dialog;
}

// ---- The model menu

namespace {

AiModelMenuEntry menuEntry(AiModelMenuEntry::Kind kind, const QString &provider = {}, const QString &name = {})
{
    AiModelMenuEntry e;
    e.kind = kind;
    e.provider = provider;
    e.name = name;
    return e;
}

} // namespace

// Produces data without creating widgets. A null providers pointer is accepted and makes both
// external providers appear as not configured.
QList<AiModelMenuEntry> aiModelMenuEntries(const QString &current, const QStringList &taken,
                                           const AiProvidersStore *providers)
{
    using Kind = AiModelMenuEntry::Kind;
    const QString here = current.trimmed();
    QSet<QString> takenSet;
    for (const QString &id : taken)
        takenSet.insert(id.trimmed());
    // The row's own model must stay selectable. If the current id is A and A and B are taken, only
    // B ends up marked as taken.
    takenSet.remove(here);
    QList<AiModelMenuEntry> entries;
    const auto model = [&](const QString &id, const QString &name, const QString &second) {
        AiModelMenuEntry e;
        e.kind = Kind::model;
        e.id = id;
        e.name = name;
        // Drops the second text when it would repeat the name.
        e.second = second == name ? QString() : second;
        e.checked = id == here;
        e.taken = takenSet.contains(id);
        entries << e;
    };
    entries << menuEntry(Kind::header, AiProvider::workersAi, tr("Cloudflare（免費額度）"));
    for (const AiModelOption &option : AiModelOption::all())
        model(option.id, option.displayName(), option.tagline);
    // Each provider yields a header followed by one of four results: a note about the missing key,
    // a note about a failed list, its models, or a loading mark on the header.
    for (const QString &provider : {AiProvider::openai, AiProvider::gemini}) {
        entries << menuEntry(Kind::divider);
        AiModelMenuEntry header =
            menuEntry(Kind::header, provider, provider == AiProvider::openai ? tr("OpenAI（GPT）") : tr("Google Gemini"));
        // The null test comes first, and the branches that use providers below are reached only
        // when this is true.
        const bool configured = providers && providers->keyOf(provider).configured;
        const auto note = [&](const QString &text) {
            entries << header;
            entries << menuEntry(Kind::note, provider, text);
        };
        if (!configured) {
            note(tr("尚未設定 API key：在上方「AI 模型」選 ") + AiProvider::label(provider) + tr(" 設定後就能選"));
        } else if (providers->modelError(provider)) {
            note(tr("無法取得模型清單，可用「輸入模型 ID」"));
        } else if (const auto list = providers->models(provider)) {
            entries << header;
            for (const AiExtModel &m : *list) {
                const QString raw = m.id.trimmed();
                // Listed ids may lack a provider prefix and would then be classed as Workers AI.
                // Such an id gets the prefix, in the form openai:gpt-4.1-mini, so that it is
                // stored and compared under the right provider.
                const QString id = AiProvider::of(raw) == AiProvider::workersAi ? provider + u':' + raw : raw;
                model(id, m.label, m.id);
            }
        } else {
            // Set before appending, because the list stores a copy of the header.
            header.loading = true;
            entries << header;
        }
    }
    entries << menuEntry(Kind::divider);
    entries << menuEntry(Kind::typeId, {}, tr("輸入模型 ID…"));
    return entries;
}

// Builds the menu but does not show it; the caller does that.
QMenu *aiModelMenu(QWidget *context, const QList<AiModelMenuEntry> &entries, const QString &current,
                   std::function<void(const QString &)> onPick)
{
    using Kind = AiModelMenuEntry::Kind;
    auto *menu = new QMenu(context);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QFontMetrics fm(menu->font());
    // Becomes null if the context widget is destroyed, which can happen while the menu or the
    // dialog is still open.
    QPointer<QWidget> ctx(context);
    for (const AiModelMenuEntry &e : entries) {
        switch (e.kind) {
        case Kind::divider:
            menu->addSeparator();
            break;
        case Kind::header:
            menu->addSection(plainActionText(e.loading ? e.name + tr("　載入中…") : e.name));
            break;
        case Kind::note: {
            QAction *note = menu->addAction(plainActionText(e.name));
            // Disabled, so the note can be read but not picked.
            note->setEnabled(false);
            break;
        }
        case Kind::model: {
            QString label = e.second.isEmpty() ? e.name : e.name + u"　"_s + e.second;
            if (e.taken)
                label += tr("　已在順序中");
            // Long labels are cut to 360 pixels for display. The action's data and the callback
            // keep the full id.
            QAction *action = menu->addAction(plainActionText(fm.elidedText(label, Qt::ElideRight, 360)));
            action->setData(e.id);
            action->setCheckable(true);
            action->setChecked(e.checked);
            action->setEnabled(!e.taken);
            // Copied because the entry belongs to the caller's list, which may be gone when the
            // action is triggered.
            const QString id = e.id;
            QObject::connect(action, &QAction::triggered, menu, [onPick, id] {
                if (onPick)
                    onPick(id);
            });
            break;
        }
        case Kind::typeId: {
            QAction *action = menu->addAction(lineIcon(Icon::settings), plainActionText(e.name));
            QObject::connect(action, &QAction::triggered, menu, [ctx, current, onPick] {
                if (!ctx)
                    return;
                // The context is tested again here, since it may have disappeared while the dialog
                // was open. A cancelled dialog gives nullopt and leaves the choice unchanged.
                askModelId(ctx, current, [ctx, onPick](std::optional<QString> id) {
                    if (id && ctx && onPick)
                        onPick(*id);
                });
            });
            break;
        }
        }
    }
    return menu;
}

} // namespace tovalia

#include "moc_ai_model_choice.cpp"
