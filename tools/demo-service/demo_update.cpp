/*
 * Builds the demo's update feed. The key pair is made with the object; start() then opens the
 * server, serves a text file signed with that key and publishes a feed naming it. The feed's
 * address and the public key are what a console needs to check the download.
 */
#include "demo_update.h"

#include "demo_data.h"

namespace tovalia::demo {

DemoUpdates::DemoUpdates() : m_key(test::Ed25519TestKey::generate()) {}

bool DemoUpdates::start()
{
    if (!m_server.start())
        return false;
    const QString version = DemoService::requiredAppVersion();
    // A small text, not a program: the console only saves what it downloaded.
    const QByteArray file = QStringLiteral("Tovalia %1 示範更新檔\n\n"
                                           "這個檔案只用來示範下載、簽章驗證與儲存到「下載」資料夾，不是可以安裝的程式。\n")
                                .arg(version)
                                .toUtf8();
    test::AppcastEntry linux = m_server.serveFile(QStringLiteral("tovalia-%1-demo.txt").arg(version), file, m_key, version);
    linux.title = QStringLiteral("Tovalia %1").arg(version);
    linux.notes = QStringLiteral("・示範用的更新\n・預約提醒可以設定兩次\n・報表新增平均回覆時間");
    linux.pubDate = QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date);
    // Copied after title, notes and date are set, so both entries share them and differ in system
    // and address.
    test::AppcastEntry mac = linux;
    mac.os = QStringLiteral("macos");
    mac.url = m_server.urlOf(QStringLiteral("/files/tovalia-%1.dmg").arg(version)).toString();
    m_server.setAppcast(test::appcastXml({mac, linux}));
    return true;
}

QUrl DemoUpdates::feedUrl() const { return m_server.urlOf(QStringLiteral("/appcast.xml")); }

} // namespace tovalia::demo
