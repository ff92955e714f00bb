/*
 * Checks and summarises backup documents and builds the file names they are saved under. Parsing
 * goes from raw bytes to JSON, then through the format, version and section checks, and ends in a
 * BackupFile holding only sections that can be restored. The static tables supply labels, icons
 * and counting units, and restorable() sets both which sections are accepted and their order.
 * Count reading is shared by the file's own counts and the reply to a restore.
 */
#include "models/setup/backup_file.h"

#include "core/record_readers.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace tovalia {

namespace {

// The context must match the one in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation and returns the source text.
QString tr(const char *text) { return QCoreApplication::translate("BackupFile", text); }

// Dates the console accepts: 100,000,000 days after the epoch at most.
constexpr qint64 kMaxCreatedSecs = 8'640'000'000'000;

// True when a "version" is above the highest one read, whatever its size: a number of 2 or more
// (1.9 reads as 1), or a text of a whole number above 1 however many digits it has.
bool versionTooNew(const Json &value)
{
    // Tested first because is_number_integer() is also true for unsigned values.
    // 18446744073709551615 read as a signed 64-bit number would become -1 and pass.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() > std::uint64_t(kBackupMaxVersion);
    if (value.is_number_integer())
        return value.get<std::int64_t>() > kBackupMaxVersion;
    if (value.is_number_float())
        return value.get<double>() >= double(kBackupMaxVersion + 1);
    // A missing version, or one of another type, does not count as too new.
    if (!value.is_string())
        return false;
    // The text is judged by its digits and never converted, so a long number cannot overflow. "
    // +007 " is trimmed and stripped to "7" and is too new, "0001" becomes "1" and is accepted,
    // and "1.9" is not a whole number, so it is not refused either.
    QString text = jsonString(value).trimmed();
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    else if (text.startsWith(u'-'))
        return false;
    if (text.isEmpty())
        return false;
    for (QChar c : std::as_const(text))
        if (c < u'0' || c > u'9')
            return false;
    qsizetype first = 0;
    // Stops before the last character, so "000" leaves "0" and digits[0] below exists.
    while (first < text.size() - 1 && text[first] == u'0')
        ++first;
    const QString digits = text.mid(first);
    // With leading zeros gone, two digits mean at least 10. The one-character comparison holds
    // only while kBackupMaxVersion is a single digit.
    return digits.size() > 1 || digits[0] > QChar(u'0' + kBackupMaxVersion);
}

struct SectionWords {
    const char *key;
    const char *label;
    const char *detail;
    BackupSectionIcon icon;
};

// The words here are marked for translation but stored untranslated; the accessors translate them
// at each call. "history" has words although restorable() leaves it out, so it can be labelled but
// not restored.
const SectionWords kSections[] = {
    {"settings", QT_TRANSLATE_NOOP("BackupFile", "設定"),
     QT_TRANSLATE_NOOP("BackupFile", "自動回覆、AI、預約規則、通知、店家資料"), BackupSectionIcon::tune},
    {"knowledge", QT_TRANSLATE_NOOP("BackupFile", "知識庫與待補充問題"),
     QT_TRANSLATE_NOOP("BackupFile", "知識庫文件、常見問答、AI 答不出來的問題"), BackupSectionIcon::book},
    {"replies", QT_TRANSLATE_NOOP("BackupFile", "罐頭回覆"), QT_TRANSLATE_NOOP("BackupFile", "收件匣的常用回覆"),
     BackupSectionIcon::bolt},
    {"richmenu", QT_TRANSLATE_NOOP("BackupFile", "圖文選單"),
     QT_TRANSLATE_NOOP("BackupFile", "還原後是草稿，需要重新發布到 LINE"), BackupSectionIcon::grid},
    {"booking", QT_TRANSLATE_NOOP("BackupFile", "預約"),
     QT_TRANSLATE_NOOP("BackupFile", "服務、資源、營業時間、店休、預約紀錄"), BackupSectionIcon::eventNote},
    {"customers", QT_TRANSLATE_NOOP("BackupFile", "顧客名冊"),
     QT_TRANSLATE_NOOP("BackupFile", "顧客資料、標籤、LINE 好友資料"), BackupSectionIcon::contacts},
    {"history", QT_TRANSLATE_NOOP("BackupFile", "對話與群發紀錄"),
     QT_TRANSLATE_NOOP("BackupFile", "只有換帳號搬移時才會包含"), BackupSectionIcon::forum},
};

const SectionWords *sectionWords(const QString &key)
{
    for (const SectionWords &s : kSections)
        if (key == QLatin1String(s.key))
            return &s;
    return nullptr;
}

struct TableUnit {
    const char *table;
    const char *unit;
};

// Keyed by table name, not section name. A table without an entry is left out of the summary.
const TableUnit kUnits[] = {
    {"kb_docs", QT_TRANSLATE_NOOP("BackupFile", "份文件")},
    {"faqs", QT_TRANSLATE_NOOP("BackupFile", "則常見問答")},
    {"ai_misses", QT_TRANSLATE_NOOP("BackupFile", "題待補充")},
    {"canned_replies", QT_TRANSLATE_NOOP("BackupFile", "則罐頭回覆")},
    {"rich_menu_groups", QT_TRANSLATE_NOOP("BackupFile", "組選單")},
    {"rich_menus", QT_TRANSLATE_NOOP("BackupFile", "個頁面")},
    {"services", QT_TRANSLATE_NOOP("BackupFile", "項服務")},
    {"resources", QT_TRANSLATE_NOOP("BackupFile", "個人員與資源")},
    {"schedules", QT_TRANSLATE_NOOP("BackupFile", "筆營業時間")},
    {"closures", QT_TRANSLATE_NOOP("BackupFile", "筆店休")},
    {"bookings", QT_TRANSLATE_NOOP("BackupFile", "筆預約")},
    {"customers", QT_TRANSLATE_NOOP("BackupFile", "位顧客")},
    {"contacts", QT_TRANSLATE_NOOP("BackupFile", "位 LINE 好友")},
    {"conversations", QT_TRANSLATE_NOOP("BackupFile", "段對話")},
    {"messages", QT_TRANSLATE_NOOP("BackupFile", "則訊息")},
    {"broadcasts", QT_TRANSLATE_NOOP("BackupFile", "次群發")},
};

const char *unitOf(const QString &table)
{
    for (const TableUnit &u : kUnits)
        if (table == QLatin1String(u.table))
            return u.unit;
    return nullptr;
}

// Local time to the minute, so two names made for the same shop within one minute carry the same
// stamp.
QString stampOf(const QDateTime &now) { return now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmm")); }

} // namespace

// A table that is not listed gives 0, the same as one counted as empty.
qint64 TableCounts::value(const QString &table) const
{
    for (const auto &[name, count] : tables)
        if (name == table)
            return count;
    return 0;
}

qint64 backupInteger(const Json &value) { return readInt(value).value_or(0); }

// Input that is not an object gives an empty list, and a section whose value is not an object is
// skipped. A count that cannot be read as an integer becomes 0 but keeps its table.
SectionCounts readSectionCounts(const Json &counts)
{
    SectionCounts out;
    if (!counts.is_object())
        return out;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (!it.value().is_object())
            continue;
        TableCounts tables;
        for (auto t = it.value().begin(); t != it.value().end(); ++t)
            tables.tables.append({QString::fromStdString(t.key()), backupInteger(t.value())});
        out.append({QString::fromStdString(it.key()), std::move(tables)});
    }
    return out;
}

// The pointer leads into `counts`, so it is valid only while that list lives unchanged; nullptr
// means the section is not there.
const TableCounts *findSection(const SectionCounts &counts, const QString &key)
{
    for (const auto &entry : counts)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

const QStringList &BackupSections::restorable()
{
    static const QStringList keys = {QStringLiteral("settings"), QStringLiteral("knowledge"),
                                     QStringLiteral("replies"),  QStringLiteral("richmenu"),
                                     QStringLiteral("booking"),  QStringLiteral("customers")};
    return keys;
}

// An unknown key is shown as itself, while detail() gives an empty text and icon() a folder.
QString BackupSections::label(const QString &key)
{
    const SectionWords *s = sectionWords(key);
    return s ? tr(s->label) : key;
}

QString BackupSections::detail(const QString &key)
{
    const SectionWords *s = sectionWords(key);
    return s ? tr(s->detail) : QString();
}

BackupSectionIcon BackupSections::icon(const QString &key)
{
    const SectionWords *s = sectionWords(key);
    return s ? s->icon : BackupSectionIcon::folder;
}

QString BackupSections::summary(const QString &key, const TableCounts &counts)
{
    if (key == QLatin1String("settings"))
        return counts.value(QStringLiteral("config")) >= 1 ? tr("全部設定") : QString();
    const QLocale locale(QLocale::Chinese, QLocale::Taiwan);
    QStringList parts;
    // Parts follow the order of the counts, and zero or negative counts are dropped. Given kb_docs
    // 3, faqs 0 and ai_misses 1234, the untranslated result is "3 份文件、1,234 題待補充".
    for (const auto &[table, count] : counts.tables) {
        const char *unit = unitOf(table);
        if (unit && count > 0)
            parts.append(locale.toString(count) + u' ' + tr(unit));
    }
    return parts.join(tr("、"));
}

// `text` has been moved from by the time m_what is set, so m_what reads `message`, which must stay
// declared ahead of it. Keeping the UTF-8 bytes as a member lets what() return a pointer that
// lasts as long as the exception.
BackupFormatError::BackupFormatError(QString text) : message(std::move(text)), m_what(message.toUtf8()) {}

const char *BackupFormatError::what() const noexcept { return m_what.constData(); }

bool isBackupDocument(const Json &doc)
{
    const Json &format = member(doc, "format");
    return doc.is_object() && format.is_string() && jsonString(format) == QLatin1String(kBackupFormat);
}

Json backupMemberOf(const Json &reply) { return member(reply, "backup"); }

// Without a given size, the file's size is the UTF-8 length of the text, not its number of
// characters.
BackupFile BackupFile::parse(const QString &text, std::optional<qint64> size, const QString &fileName)
{
    return parseBytes(text.toUtf8(), size, fileName);
}

// The order of the checks decides which message the owner sees: the version comes before the
// sections, so a newer file asks for an update even if none of its sections is known here.
BackupFile BackupFile::parseBytes(const QByteArray &bytes, std::optional<qint64> size, const QString &fileName)
{
    std::optional<Json> doc = parseJson(bytes);
    if (!doc)
        throw BackupFormatError(tr("這不是備份檔：檔案內容不是 JSON 格式。"));
    if (!isBackupDocument(*doc))
        throw BackupFormatError(tr("這不是Tovalia的備份檔，請選擇「下載備份檔」存下的 .json 檔。"));
    if (versionTooNew(member(*doc, "version")))
        throw BackupFormatError(tr("這個備份檔來自較新版本的 App 或雲端客服，請先更新後再還原。"));

    QStringList listed;
    const Json &sections = member(*doc, "sections");
    // Unknown names are dropped silently. A file listing only "history", or whose "sections" is
    // not an array, ends up empty and is refused.
    if (sections.is_array())
        for (const Json &s : sections) {
            const QString key = lenientText(s);
            if (BackupSections::restorable().contains(key))
                listed.append(key);
        }
    if (listed.isEmpty())
        throw BackupFormatError(tr("備份檔裡沒有可以還原的項目。"));

    BackupFile file;
    file.counts = readSectionCounts(member(*doc, "counts"));
    const qint64 created = backupInteger(member(*doc, "created_at"));
    // A missing or unreadable time was read as 0 and fails the lower bound, so createdAt is left
    // unset.
    if (created >= 1 && created <= kMaxCreatedSecs)
        file.createdAt = QDateTime::fromSecsSinceEpoch(created).toLocalTime();
    file.size = size.value_or(bytes.size());
    file.fileName = fileName;
    // Walking the fixed list instead of `listed` sets the order and removes duplicates: booking,
    // settings, booking becomes settings, booking.
    for (const QString &key : BackupSections::restorable())
        if (listed.contains(key))
            file.sections.append(key);
    file.shopName = lenientText(member(*doc, "shop_name"));
    file.workerVersion = lenientText(member(*doc, "worker_version"));
    return file;
}

// Counts a surrogate pair as one character, so the cut never splits one. For "a", an emoji and "b"
// with n = 2, units goes 1, then 3, and the emoji is kept whole. An unpaired surrogate counts as
// one.
QString firstCodePoints(const QString &text, int n)
{
    qsizetype units = 0;
    for (int points = 0; points < n && units < text.size(); ++points)
        units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate() ? 2 : 1;
    return text.left(units);
}

QString cleanBackupShopName(const QString &name)
{
    static const QString removed = QStringLiteral("\\/:*?\"<>|\n\r\t");
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (!removed.contains(c))
            out.append(c);
    // Trimmed after the removal, because that can expose spaces: "* Shop *" becomes " Shop " and
    // then "Shop".
    return out.trimmed();
}

QString backupFileShopPart(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QString cleaned = cleanBackupShopName(candidate);
        if (!cleaned.isEmpty())
            return firstCodePoints(cleaned, 40);
    }
    return tr("店家");
}

QString preMoveBackupFileName(const Json &backup, const QString &workspaceShopName, const QDateTime &now)
{
    const QString shop = backupFileShopPart({lenientText(member(backup, "shop_name")), workspaceShopName});
    return QStringLiteral("Tovalia-") + tr("搬移前備份") + u'_' + shop + u'_' + stampOf(now) + QStringLiteral(".json");
}

QString backupFileName(const Json &backup, const QString &workspaceShopName, const QString &workspaceId,
                       const QDateTime &now)
{
    const Json &named = member(backup, "workspace");
    // The workspace id stands in only when the backup's own member is null. One that is present
    // but blank stays blank, and if both shop names are blank too, the general word for a shop is
    // used.
    const QString workspace = named.is_null() ? workspaceId : lenientText(named);
    const QString shop =
        backupFileShopPart({lenientText(member(backup, "shop_name")), workspaceShopName, workspace});
    return QStringLiteral("Tovalia-") + tr("備份") + u'_' + shop + u'_' + stampOf(now) + QStringLiteral(".json");
}

} // namespace tovalia
