// Lists of LINE user ids kept as one text: the rules for the ids, the separators between them, the
// stored form (joined with ",", no repeats) and the messages that refuse a list.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

struct LineUserIds {
    LineUserIds() = delete;

    // "U" and 32 lower-case hexadecimal characters, the whole text.
    static const QRegularExpression &pattern();
    // Every character that separates two ids: ",", "，", "、", ";", "；" and any Unicode white space.
    static bool isSeparator(QChar c);
    // The ids in order, repeats kept.
    static QStringList split(const QString &text);
    // The ids once each, in the order they first appear, joined with ",".
    static QString normalize(const QString &text);
    // The number of distinct ids.
    static int count(const QString &text);
    // The ids that are not valid LINE user ids, in order, repeats kept.
    static QStringList invalid(const QString &text);
    // Why the list cannot be saved with at most `maximum` distinct ids; none when it can.
    static std::optional<QString> validate(const QString &text, int maximum);
    // "最多 10 個，目前 12 個".
    static QString tooManyMessage(int maximum, int count);
};

// A LINE user id as one percent-encoded path segment ("/" becomes "%2F"); none for an empty id
// and for "." and "..", which would name another path.
std::optional<QString> lineUserPathSegment(const QString &lineUserId);

// A stored list as it is edited: one id per line, repeats kept.
QString lineIdsForEditing(const QString &stored);

// The message the list field shows while it is edited: while it has the focus (and the caller does
// not ask for every error) and the text does not end with a separator, the last id may still be
// being typed and is left out of the check.
std::optional<QString> lineIdsFieldError(const QString &text, int maximum, bool focused, bool showAllErrors);

} // namespace tovalia
