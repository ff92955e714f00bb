#include "widgets/common/shared_quota.h"

#include "core/auth_controller.h"
#include "core/worker_token_cache.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("SharedQuota", text); }

} // namespace

// ---- SharedQuota

SharedQuotaPart::SharedQuotaPart(QString id, const QString &name, std::optional<double> usedNeurons)
    : workspaceId(std::move(id)), shopName(name.isEmpty() ? tr("（未命名店家）") : name), used(usedNeurons)
{
}

SharedQuota::SharedQuota(double ownUsed, double limit, QList<SharedQuotaPart> parts)
    : m_ownUsed(ownUsed), m_limit(limit), m_parts(std::move(parts))
{
}

double SharedQuota::othersUsed() const
{
    double sum = 0;
    for (const SharedQuotaPart &p : m_parts)
        sum += p.used.value_or(0);
    return sum;
}

double SharedQuota::remaining() const { return std::max(0.0, m_limit - total()); }

double SharedQuota::percent() const
{
    if (!(m_limit > 0))
        return 0;
    return std::clamp(total() / m_limit * 100.0, 0.0, 100.0);
}

bool SharedQuota::partial() const
{
    return std::any_of(m_parts.cbegin(), m_parts.cend(), [](const SharedQuotaPart &p) { return !p.used; });
}

QString SharedQuota::fmt(double value)
{
    if (!std::isfinite(value))
        return u"0"_s;
    const double r = std::round(value);
    if (std::fabs(r) >= 9e15)
        return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(r, 'f', 0);
    return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(static_cast<qlonglong>(r));
}

QString SharedQuota::summary() const
{
    return tr("此 Cloudflare 帳號今天共用 ") + fmt(total()) + u"／"_s + fmt(m_limit) + tr(" Neurons（本官方帳號 ") +
           fmt(m_ownUsed) + tr("、其他 ") + QString::number(m_parts.size()) + tr(" 個官方帳號 ") + fmt(othersUsed()) +
           u"）"_s;
}

QString SharedQuota::othersText() const
{
    QStringList items;
    for (const SharedQuotaPart &p : m_parts)
        items << (p.used ? p.shopName + u' ' + fmt(*p.used) : p.shopName + tr("（無法取得）"));
    return tr("其他官方帳號：") + items.join(u"、"_s);
}

SharedQuotaController::SharedQuotaController(AuthController *auth, AccountIdFn cfAccountId, WorkerTokenCache *tokens,
                                             QObject *parent)
    : QObject(parent), m_auth(auth), m_cfAccountId(std::move(cfAccountId)), m_tokens(tokens)
{
}

std::optional<SharedQuota> SharedQuotaController::combine(double, double)
{
    // No sibling figures are fetched yet: the gauges show the workspace's own.
    return std::nullopt;
}

void SharedQuotaController::dispose()
{
    m_disposed = true;
    disconnect(this, &SharedQuotaController::changed, nullptr, nullptr);
}

AuthController *SharedQuotaController::auth() const { return m_auth.data(); }
WorkerTokenCache *SharedQuotaController::tokens() const { return m_tokens.data(); }

namespace {
constexpr char kQuotaProperty[] = "tovaliaSharedQuota";
} // namespace

void SharedQuotaScope::install(QWidget *area, SharedQuotaController *controller)
{
    area->setProperty(kQuotaProperty, QVariant::fromValue<QObject *>(controller));
}

SharedQuotaController *SharedQuotaScope::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant v = w->property(kQuotaProperty);
        if (v.isValid())
            return qobject_cast<SharedQuotaController *>(v.value<QObject *>());
    }
    return nullptr;
}

// ---- SharedQuotaNote

SharedQuotaNote::SharedQuotaNote(const SharedQuota &quota, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"sharedQuotaNote"_s);
    const auto ai = [] { return currentTokens().groupColor(u"ai"_s).solid; };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new KitIconView(lineIcon(Icon::people), 18, ai), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    m_summary = new KitText(quota.summary(), textStyle(TextRole::bodySmall).withWeight(600));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setToolTip(plainToolTip(quota.othersText()));
    col->addWidget(m_summary);
    auto *note = new KitText(tr("同一個 Cloudflare 帳號的官方帳號共用每天 10,000 Neurons 免費額度；用完時 AI 會依『AI 使用順序』改用下一個模型。"),
                             textStyle(TextRole::bodySmall));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    col->addWidget(note);
    if (quota.partial()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new KitIconView(lineIcon(Icon::info), 14, [] { return currentTokens().warning; }));
        m_partial = new KitText(tr("部分官方帳號的用量無法取得"), textStyle(TextRole::bodySmall));
        m_partial->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
        line->addWidget(m_partial, 1);
        col->addLayout(line);
    }
    row->addLayout(col, 1);
}

void SharedQuotaNote::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTokens().groupColor(u"ai"_s).tint);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace tovalia
