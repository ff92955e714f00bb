#include "widgets/common/shared_quota.h"

#include "core/auth_controller.h"
#include "core/worker_token_cache.h"

#include <QVariant>
#include <QWidget>

namespace tovalia {

SharedQuotaController::SharedQuotaController(AuthController *auth, AccountIdFn cfAccountId, WorkerTokenCache *tokens,
                                             QObject *parent)
    : QObject(parent), m_auth(auth), m_cfAccountId(std::move(cfAccountId)), m_tokens(tokens)
{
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

} // namespace tovalia
