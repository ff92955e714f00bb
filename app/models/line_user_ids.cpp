/*
 * Cuts, normalizes and checks a text of LINE user ids. The list functions rest on split: normalize
 * drops its repeats, count measures the normalized text, and validate reports malformed ids before
 * it looks at the number. lineIdsFieldError applies the same checks to a text still being typed.
 */
#include "models/line_user_ids.h"

#include <QCoreApplication>
#include <QSet>
#include <QUrl>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("LineUserIds", text); }

// At most 14 characters whole; longer, the first 12 characters and "…", counted in code points.
QString shortened(const QString &id)
{
    // Counting code points keeps a surrogate pair from being cut in half.
    const QList<uint> points = id.toUcs4();
    if (points.size() <= 14)
        return id;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 12) + u"…"_s;
}

} // namespace

const QRegularExpression &LineUserIds::pattern()
{
    // Anchored, so a longer text that merely contains an id does not match.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(u"U[0-9a-f]{32}"_s));
    return re;
}

bool LineUserIds::isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u',':
    case u'，':
    case u'、':
    case u';':
    case u'；':
        return true;
    default:
        return c.isSpace();
    }
}

QStringList LineUserIds::split(const QString &text)
{
    // Keep this set in step with isSeparator, which decides whether the last id is finished. The
    // Unicode option lets \s match spaces beyond ASCII, such as the full-width one.
    static const QRegularExpression separators(u"[,，、;；\\s]+"_s, QRegularExpression::UseUnicodePropertiesOption);
    QStringList ids;
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        const QString id = piece.trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QString LineUserIds::normalize(const QString &text)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &id : split(text)) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        unique << id;
    }
    return unique.join(u',');
}

int LineUserIds::count(const QString &text)
{
    const QString normal = normalize(text);
    // No id can hold a comma, since split cuts there, so the commas plus one are the ids: "a,b,a"
    // becomes "a,b" and counts 2.
    return normal.isEmpty() ? 0 : int(normal.count(u',')) + 1;
}

QStringList LineUserIds::invalid(const QString &text)
{
    QStringList bad;
    for (const QString &id : split(text))
        if (!pattern().match(id).hasMatch())
            bad << id;
    return bad;
}

QString LineUserIds::tooManyMessage(int maximum, int count)
{
    return tr("最多 %1 個，目前 %2 個").arg(maximum).arg(count);
}

std::optional<QString> LineUserIds::validate(const QString &text, int maximum)
{
    const QStringList bad = invalid(text);
    if (!bad.isEmpty()) {
        // Names at most two bad ids; from three on the total follows, repeats included.
        QStringList shown;
        for (int i = 0; i < bad.size() && i < 2; ++i)
            shown << shortened(bad[i]);
        QString message = tr("格式不正確：") + shown.join(u"、"_s);
        if (bad.size() >= 3)
            message += tr(" 等 %1 個").arg(bad.size());
        return message + tr("（應為 U 開頭＋32 個小寫英數字）");
    }
    const int n = count(text);
    if (n > maximum)
        return tooManyMessage(maximum, n);
    return std::nullopt;
}

QString lineIdsForEditing(const QString &stored) { return LineUserIds::split(stored).join(u'\n'); }

std::optional<QString> lineIdsFieldError(const QString &text, int maximum, bool focused, bool showAllErrors)
{
    // The empty test must precede back(), which needs at least one character.
    const bool typing = focused && !showAllErrors && !text.isEmpty() && !LineUserIds::isSeparator(text.back());
    if (!typing)
        return LineUserIds::validate(text, maximum);
    QStringList ids = LineUserIds::split(text);
    if (ids.isEmpty())
        return std::nullopt;
    ids.removeLast();
    if (std::optional<QString> message = LineUserIds::validate(ids.join(u','), maximum))
        return message;
    // The unfinished id skips the format check but still counts: with a maximum of 2, typing a
    // third distinct id is refused at once.
    const int n = LineUserIds::count(text);
    if (n > maximum)
        return LineUserIds::tooManyMessage(maximum, n);
    return std::nullopt;
}

std::optional<QString> lineUserPathSegment(const QString &lineUserId)
{
    // Percent-encoding leaves dots as they are, so these two must be caught beforehand.
    if (lineUserId.isEmpty() || lineUserId == u"."_s || lineUserId == u".."_s)
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(lineUserId));
}

} // namespace tovalia
