// The vendor website's pages, which lie under the account server's base address.
#pragma once

#include <QString>
#include <QUrl>

namespace tovalia {

struct AccountStatus;

// `page` ("forgot.php", "register.php", "account.php") under the account server's base.
QUrl vendorPageUrl(const QUrl &accountServer, const QString &page);

// The member's account page: the address the account server sent for it, else the website's
// "account.php". Opening it is left to the URL opener, which takes only http and https.
QString accountPageAddress(const AccountStatus &status, const QUrl &accountServer);

} // namespace tovalia
