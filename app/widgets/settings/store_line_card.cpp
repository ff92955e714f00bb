/*
 * Draws the LINE connection as one row and a footer with two buttons, all built anew by each
 * sync(). The state picks one of four rows: placeholder, failure, not connected or connected. The
 * constructor makes the lasting block and card and keeps m_body, the layout that sync() empties
 * and fills. The buttons do no work of their own; they call the callbacks set through
 * setOnRefresh() and setOnOpen().
 */
#include "widgets/settings/store_line_card.h"

#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"
#include "widgets/shell/settings_block.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace tovalia {

using namespace Qt::StringLiterals;

StoreLineCard::StoreLineCard(bool first, QNetworkAccessManager *nam, QWidget *parent) : QWidget(parent), m_nam(nam)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new AppCard(content, QMargins(16, 16, 16, 16)));
    // The stretch takes up spare height, so the card keeps its own height at the top of the
    // holder.
    column->addStretch(1);
    m_block = new SettingsBlock(tr("LINE 官方帳號"), holder, first);
    m_block->setSubtitle(tr("透過 Messaging API 連接你的 LINE 官方帳號。"));
    root->addWidget(m_block);
    // An empty state fills the card at once, so openButton() and refreshButton() are not null
    // before the owner's first sync().
    sync({});
}

void StoreLineCard::setFirst(bool first) { m_block->setFirst(first); }

void StoreLineCard::sync(const StoreLineState &state)
{
    clearLayout(m_body);
    // The old buttons leave with the cleared layout, so their pointers are dropped here and set
    // again when the footer is built.
    m_open = nullptr;
    m_refresh = nullptr;
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Appends a text box at the current end of the line, so a branch adds its icon before this
    // call and its button or pill after it. It also records both strings for rowTitle() and
    // rowSubtitle(), even if the subtitle is empty and gets no label.
    auto texts = [&](const QString &title, const QString &subtitle) {
        m_rowTitle = title;
        m_rowSubtitle = subtitle;
        auto *box = new QWidget;
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        auto *t = new KitText(title, textStyle(TextRole::titleSmall).withWeight(600));
        t->setWordWrap(true);
        col->addWidget(t);
        if (!subtitle.isEmpty()) {
            auto *s = new KitText(subtitle, textStyle(TextRole::bodySmall));
            s->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
            s->setWordWrap(true);
            col->addWidget(s);
        }
        line->addWidget(box, 1);
    };
    const bool configured = state.status && state.status->configured;
    // The order of the tests matters. Loading and failure take over the row just while no status
    // is known; with a status in hand, a refresh or a failed refresh leaves the known connection
    // on screen. If loading and error are both set without a status, the placeholder wins.
    if (state.loading && !state.status) {
        m_rowTitle.clear();
        m_rowSubtitle.clear();
        row->setFixedHeight(64);
        line->addWidget(new Skeleton(40, 40, 20));
        line->addWidget(new Skeleton(std::nullopt, 14), 1);
    } else if (state.error && !state.status) {
        line->addWidget(new KitIconView(lineIcon(Icon::error), 22, [] { return currentScheme().error; }));
        texts(tr("無法取得 LINE 連接狀態"), *state.error);
        QPushButton *retry = textButton(tr("重試"));
        // The callback is read at the time of the click, so it can be set or replaced after this
        // row was built.
        connect(retry, &QPushButton::clicked, this, [this] { if (m_onRefresh) m_onRefresh(); });
        line->addWidget(retry);
    } else if (!configured) {
        line->addWidget(new KitIconView(lineIcon(Icon::brokenLink), 22,
                                        [] { return currentTokens().groupColor(u"line"_s).solid; }));
        texts(tr("尚未連接"), tr("連接後，顧客傳給官方帳號的訊息會進入收件匣，並由 AI 自動回覆。"));
    } else {
        row->setFixedHeight(72);
        // A missing bot becomes an empty LineBot, whose empty display name falls back to the
        // general title.
        const LineBot bot = state.status->bot.value_or(LineBot{});
        const QString name = bot.displayName.isEmpty() ? tr("LINE 官方帳號") : bot.displayName;
        line->addWidget(new ContactAvatar(name, bot.pictureUrl, 20, m_nam));
        texts(name, bot.basicId);
        // A status without webhook data counts as inactive and gets the danger pill with the
        // warning icon.
        const bool active = state.status->webhook && state.status->webhook->active;
        auto *pill = new StatusPill(active ? tr("Webhook 已啟用") : tr("Webhook 未啟用"),
                                    active ? StatusTone::success : StatusTone::danger);
        if (active)
            pill->setDot(true);
        else
            pill->setIcon(lineIcon(Icon::warning));
        line->addWidget(pill);
    }
    m_body->addWidget(row);

    auto *footer = new QWidget;
    auto *foot = new QHBoxLayout(footer);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(8);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理狀態"), 20);
    m_refresh->setEnabled(!state.loading);
    connect(m_refresh, &QToolButton::clicked, this, [this] { if (m_onRefresh) m_onRefresh(); });
    foot->addWidget(m_refresh);
    foot->addStretch(1);
    // Anything but a configured connection gets the filled connect button, including the loading
    // and failure rows.
    m_open = configured ? outlinedButton(tr("管理 LINE 連接")) : filledButton(tr("連接 LINE 官方帳號"));
    m_open->setIcon(lineIcon(configured ? Icon::settings : Icon::link));
    connect(m_open, &QPushButton::clicked, this, [this] { if (m_onOpen) m_onOpen(); });
    foot->addWidget(m_open);
    m_body->addWidget(footer);
}

} // namespace tovalia

#include "moc_store_line_card.cpp"
