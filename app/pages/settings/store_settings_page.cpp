#include "pages/settings/store_settings_page.h"

#include "core/api_exception.h"
#include "models/staff/staff_api.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/settings_document.h"
#include "models/workspace_scope.h"
#include "pages/settings/line_connect_page.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/toast_host.h"
#include "widgets/shell/settings_block.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A shimmering card beside placeholder title lines, as a block looks while it loads.
QWidget *skeletonBlock(int cardHeight)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, SettingsBlock::kSpace, 0, 0);
    line->setSpacing(24);
    auto *titles = new QWidget;
    auto *column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Skeleton(120, 18));
    column->addWidget(new Skeleton(200, 12));
    column->addStretch(1);
    titles->setFixedWidth(240);
    line->addWidget(titles);
    line->addWidget(new Skeleton(std::nullopt, cardHeight, 16), 1);
    return row;
}

} // namespace

StoreSettingsSection::StoreSettingsSection(WorkspaceController *ws, StoreCards cards, bool hasBefore, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_cards(std::move(cards)), m_hasBefore(hasBefore)
{
    setObjectName(u"storeSettingsSection"_s);
    m_content = this;
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_bar = new BookingUnsavedBar(tr("店家設定有尚未儲存的變更"), tr("儲存變更"), this);
    m_bar->setRevertLabel(tr("捨棄"));
    m_bar->setOnRevert([this] { discard(); });
    m_bar->setOnSave([this] { startDetached(save(), "store settings save"); });
    m_barHost = this;
    m_bar->hide();
    connect(m_bar->slide(), &QVariantAnimation::finished, this, [this] {
        if (!m_bar->isDirty())
            m_bar->hide();
    });
    m_bar->raise();
    bindBookingSaveShortcut(this, [this] { startDetached(save(), "store settings save"); });

    if (ws)
        connect(ws, &WorkspaceController::changed, this, [this] {
            maybeLoad();
            rebuild();
        });
    rebuild();
    QTimer::singleShot(0, this, [this] { maybeLoad(); });
}

StoreSettingsSection::~StoreSettingsSection()
{
    // The bar may live on a host of the page's; it ends with the editor.
    if (m_barHost && m_barHost != this)
        m_barHost->removeEventFilter(this);
    delete m_bar;
}

WorkerApi *StoreSettingsSection::api() const
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    return scope ? scope->api() : nullptr;
}

bool StoreSettingsSection::deployed() const { return m_ws && m_ws->workspace() && m_ws->workspace()->deployed(); }

bool StoreSettingsSection::hoursSupported() const
{
    return m_edit.settings() && m_edit.settings()->supportsShopHours() && !m_hoursUnsupported;
}

void StoreSettingsSection::setCards(StoreCards cards)
{
    if (cards == m_cards)
        return;
    const bool shopArrives = cards.contains(StoreCard::shop) && !m_cards.contains(StoreCard::shop);
    const bool notifyArrives = cards.contains(StoreCard::notify) && !m_cards.contains(StoreCard::notify);
    m_cards = std::move(cards);
    m_display = -1;
    rebuild();
    if (shopArrives && m_edit.settings())
        startDetached(loadHours(), "hours preview load");
    if (notifyArrives && m_edit.settings())
        startDetached(loadStaff(), "staff load");
}

void StoreSettingsSection::setHasBefore(bool hasBefore)
{
    if (hasBefore == m_hasBefore)
        return;
    m_hasBefore = hasBefore;
    m_display = -1;
    rebuild();
}

void StoreSettingsSection::maybeLoad()
{
    if (!deployed() || m_edit.settings() || m_loading || m_loadError)
        return;
    startDetached(load(), "store settings load");
    startDetached(loadLine(), "LINE status load");
}

QCoro::Task<void> StoreSettingsSection::load()
{
    QPointer<StoreSettingsSection> self(this);
    if (m_loading)
        co_return;
    m_loading = true;
    m_loadError.reset();
    rebuild();
    try {
        WorkerApi *client = api();
        if (!client)
            throw ApiException(u"not_deployed"_s, tr("尚未完成雲端部署"), 409);
        Json document = co_await SettingsDocument::load(client);
        if (!self)
            co_return;
        m_edit.apply(StoreSettings::fromJson(document));
        m_showErrors = false;
        m_barMessage.reset();
        m_loading = false;
        m_display = -1;
        if (m_shopCard)
            m_shopCard->takeValues();
        rebuild();
        startDetached(loadHours(), "hours preview load");
        startDetached(loadStaff(), "staff load");
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_loading = false;
        m_loadError = errorText(e);
        rebuild();
    }
}

QCoro::Task<void> StoreSettingsSection::loadLine()
{
    QPointer<StoreSettingsSection> self(this);
    m_line.loading = true;
    m_line.error.reset();
    syncCards();
    try {
        WorkerApi *client = api();
        if (!client)
            throw ApiException(u"not_deployed"_s, tr("尚未完成雲端部署"), 409);
        LineStatus status = co_await fetchLineStatus(client);
        if (!self)
            co_return;
        m_line.status = std::move(status);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_line.error = lineLoadErrorText(e);
    }
    m_line.loading = false;
    syncCards();
}

QCoro::Task<void> StoreSettingsSection::loadStaff()
{
    QPointer<StoreSettingsSection> self(this);
    if (!m_cards.contains(StoreCard::notify) || !m_ws || !staffSupported(*m_ws) || m_staffLoading)
        co_return;
    m_staffLoading = true;
    m_staffError.reset();
    try {
        WorkerApi *client = api();
        if (!client)
            throw ApiException(u"not_deployed"_s, tr("尚未完成雲端部署"), 409);
        QList<StaffMember> staff = co_await StaffApi(client).list();
        if (!self)
            co_return;
        Q_UNUSED(staff);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_staffError = errorText(e);
    }
    m_staffLoading = false;
    Q_EMIT stateChanged();
}

QCoro::Task<void> StoreSettingsSection::loadHours()
{
    QPointer<StoreSettingsSection> self(this);
    if (!m_edit.settings() || !m_edit.settings()->supportsShopHours() || m_hoursUnsupported || m_hours.loading)
        co_return;
    m_hours.loading = true;
    m_hours.error.reset();
    syncCards();
    try {
        WorkerApi *client = api();
        if (!client)
            throw ApiException(u"not_deployed"_s, tr("尚未完成雲端部署"), 409);
        std::optional<HoursPreview> preview = co_await HoursPreview::load(client);
        if (!self)
            co_return;
        if (preview)
            m_hours.preview = std::move(preview);
        else
            m_hoursUnsupported = true;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_hours.error = errorText(e);
    }
    m_hours.loading = false;
    syncCards();
}

QCoro::Task<void> StoreSettingsSection::save()
{
    QPointer<StoreSettingsSection> self(this);
    if (m_saving || !m_edit.dirty())
        co_return;
    if (!m_edit.valid()) {
        m_showErrors = true;
        m_barMessage = tr("請先修正標示為紅色的欄位");
        syncCards();
        co_return;
    }
    const Json body = m_edit.diff();
    const StoreEditValues sent = m_edit.values();
    m_saving = true;
    m_barMessage.reset();
    syncBar();
    try {
        WorkerApi *client = api();
        if (!client)
            throw ApiException(u"not_deployed"_s, tr("尚未完成雲端部署"), 409);
        const Json reply = co_await client->put(u"/v1/settings"_s, body);
        if (!self)
            co_return;
        m_edit.applySaved(member(reply, "settings"), body, sent);
        m_showErrors = false;
        m_saving = false;
        if (m_shopCard)
            m_shopCard->takeValues();
        syncCards();
        snack(tr("已儲存店家設定"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_saving = false;
        m_barMessage = tr("儲存失敗：") + errorText(e);
        syncBar();
    }
}

void StoreSettingsSection::discard()
{
    if (!m_edit.settings() || m_saving)
        return;
    m_edit.apply(*m_edit.settings());
    m_showErrors = false;
    m_barMessage.reset();
    if (m_shopCard)
        m_shopCard->takeValues();
    syncCards();
}

void StoreSettingsSection::openLine()
{
    if (m_linePage)
        return;
    auto *page = new LineConnectPage(m_ws.data(), false);
    m_linePage = page;
    QPointer<StoreSettingsSection> self(this);
    connect(page, &LineConnectPage::finished, page, &QObject::deleteLater);
    connect(page, &QObject::destroyed, this, [this] {
        startDetached(loadLine(), "LINE status load");
        if (m_ws)
            startDetached(m_ws->refreshCloud(), "cloud status refresh");
    });
    ShellPageStack::push(this, page);
}

void StoreSettingsSection::edited()
{
    m_barMessage.reset();
    syncBar();
    Q_EMIT stateChanged();
}

void StoreSettingsSection::snack(const QString &text)
{
    ToastHost::showFor(this, text);
}

void StoreSettingsSection::rebuild()
{
    int display;
    if (!m_ws || !m_ws->loaded() || (deployed() && !m_edit.settings() && !m_loadError))
        display = 0;
    else if (!deployed())
        display = 1;
    else if (!m_edit.settings())
        display = 2;
    else
        display = 3;
    if (display == m_display) {
        syncCards();
        return;
    }
    m_display = display;
    // The cards live as long as the editor; every display places them again.
    for (QWidget *keep : {static_cast<QWidget *>(m_shopCard.data()), static_cast<QWidget *>(m_lineCard.data())})
        if (keep) {
            keep->setParent(this);
            keep->hide();
        }
    clearLayout(m_column);
    m_skeleton = nullptr;
    m_callout = nullptr;
    if (display == 0) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QWidget *first = skeletonBlock(180);
        first->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(first);
        column->addWidget(skeletonBlock(140));
        m_skeleton = box;
        m_column->addWidget(box);
    } else if (display == 1) {
        auto *c = new Callout(tr("完成工作台的「開始設定」部署雲端客服後，就能在這裡設定店家資訊、自動回覆與 LINE 官方帳號。"),
                              StatusTone::info);
        c->setIcon(lineIcon(Icon::cloudOff));
        m_callout = c;
        m_column->addWidget(c);
    } else if (display == 2) {
        auto *c = new Callout(*m_loadError, StatusTone::danger);
        c->setIcon(lineIcon(Icon::error));
        c->setTitle(tr("無法載入店家設定"));
        QPushButton *retry = outlinedButton(tr("重試"));
        retry->setIcon(lineIcon(Icon::refresh));
        connect(retry, &QPushButton::clicked, this, [this] { startDetached(load(), "store settings load"); });
        c->setTrailing(retry);
        m_callout = c;
        m_column->addWidget(c);
    } else {
        bool first = !m_hasBefore;
        if (m_cards.contains(StoreCard::shop)) {
            if (!m_shopCard) {
                m_shopCard = new StoreShopCard(&m_edit, first);
                m_shopCard->setOnEdited([this] { edited(); });
                m_shopCard->setOnRefreshHours([this] { startDetached(loadHours(), "hours preview load"); });
            }
            m_shopCard->setFirst(first);
            m_column->addWidget(m_shopCard);
            m_shopCard->show();
            first = false;
        }
        if (m_cards.contains(StoreCard::line)) {
            if (!m_lineCard) {
                m_lineCard = new StoreLineCard(first, m_ws ? m_ws->nam() : nullptr);
                m_lineCard->setOnRefresh([this] { startDetached(loadLine(), "LINE status load"); });
                m_lineCard->setOnOpen([this] { openLine(); });
            }
            m_lineCard->setFirst(first);
            m_column->addWidget(m_lineCard);
            m_lineCard->show();
        }
        m_column->addSpacing(kBottomRoom);
    }
    m_column->addStretch(1);
    syncCards();
}

void StoreSettingsSection::syncCards()
{
    m_hours.supported = hoursSupported();
    if (m_shopCard)
        m_shopCard->sync(m_hours, m_showErrors);
    if (m_lineCard)
        m_lineCard->sync(m_line);
    syncBar();
    Q_EMIT stateChanged();
}

void StoreSettingsSection::syncBar()
{
    const bool dirty = m_edit.dirty();
    m_bar->setMessage(m_barMessage.value_or(tr("店家設定有尚未儲存的變更")), m_barMessage.has_value());
    if (dirty)
        m_bar->show();
    m_bar->setState(dirty, m_saving);
    // Clean, the bar retracts and is hidden once retracted, so nothing of it lies below the edge.
    if (!dirty && m_bar->slide()->state() != QAbstractAnimation::Running)
        m_bar->hide();
    placeBar();
}

void StoreSettingsSection::setBarHost(QWidget *host)
{
    if (!host)
        host = this;
    if (m_barHost && m_barHost != this)
        m_barHost->removeEventFilter(this);
    m_barHost = host;
    m_bar->setParent(host);
    if (host != this)
        host->installEventFilter(this);
    m_bar->setVisible(m_bar->isDirty());
    placeBar();
}

bool StoreSettingsSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_barHost && event->type() == QEvent::Resize)
        placeBar();
    return QWidget::eventFilter(watched, event);
}

void StoreSettingsSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_barHost == this)
        placeBar();
}

void StoreSettingsSection::placeBar()
{
    // The bar draws its own side and bottom room; it lies over the bottom of its host.
    QWidget *host = m_barHost ? m_barHost.data() : this;
    const int h = m_bar->sizeHint().height();
    m_bar->setGeometry(0, host->height() - h - (kBarBottom - 16), host->width(), h);
    m_bar->raise();
}

} // namespace tovalia
