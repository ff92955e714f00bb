/*
 * Builds vendor page addresses, preferring the account page address the server sent.
 */
#include "core/vendor_pages.h"

#include "core/account_models.h"

namespace tovalia {

QUrl vendorPageUrl(const QUrl &accountServer, const QString &page)
{
    // Query, fragment and final slash go before the page is appended: "/app/?x=1" gives
    // "/app/account.php".
    const QUrl base = accountServer.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    return QUrl(base.toString(QUrl::FullyEncoded) + QLatin1Char('/') + page, QUrl::StrictMode);
}

QString accountPageAddress(const AccountStatus &status, const QUrl &accountServer)
{
    const QString sent = status.accountUrl.trimmed();
    if (!sent.isEmpty())
        return sent;
    return vendorPageUrl(accountServer, QStringLiteral("account.php")).toString();
}

} // namespace tovalia
