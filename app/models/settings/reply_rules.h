// The decisions of the auto-reply and reply-rule cards of the store settings editor: the skip
// keywords' limits, adding and removing them, the texts of their counter and of the update notice
// of a service that keeps none, and the auto-close choices of conversations waiting for a person.
// Lengths are counted in code points; nothing here cuts a surrogate pair.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

inline constexpr int kMaxSkipKeywords = 200;
inline constexpr int kMaxKeywordLength = 100;
// A keyword longer than this shows in a message as its start and "…".
inline constexpr int kKeywordShownLength = 12;

// The length of a keyword in code points.
int keywordLength(const QString &keyword);
// `keyword` as a message names it: its first 12 code points and "…" when longer.
QString keywordShown(const QString &keyword);
// The list holds 200 keywords or more.
bool keywordListFull(const QStringList &keywords);
// "共 N 個（上限 200）".
QString keywordCountText(int count);

// What adding the input's text to the keywords comes to.
struct KeywordAddition {
    // Some piece of the input had text: the list, error and input are to take what follows.
    bool ran = false;
    // The existing keywords followed by the added ones.
    QStringList keywords;
    // The length or count failure, else the first repeat when nothing was added.
    std::optional<QString> error;
    // Every piece was dealt with: the input is emptied (after a failure it keeps its text).
    bool clearInput = false;
};

// Splits `input` at every run of line breaks ("\r", "\n", "\r\n"), trims the pieces and drops the
// empty ones; then takes the pieces in order, stopping at one longer than 100 code points or once
// the list holds 200 keywords, and adds each that is not yet in the list (trimmed, in any letter
// case). Pieces accepted before a failure stay.
KeywordAddition addKeywords(const QStringList &existing, const QString &input);
// `keywords` without the first entry equal to `keyword`.
QStringList removeKeyword(const QStringList &keywords, const QString &keyword);

// The notice of a service that keeps no skip keywords, naming its version ("舊版" when empty):
// for a member who may update the service, how; for anyone else, whom to ask.
QString keywordUpdateTitle();
QString keywordUpdateNotice(const QString &workerVersion, bool canUpdate);

// The auto-close delays in hours, in order: 0 (off), 2, 4, 8, 12, 24, 48, 72.
const QList<int> &autoCloseChoices();
// "關閉" for 0, else "N 小時".
QString autoCloseLabel(int hours);
// The row's subtitle for the delay.
QString autoCloseSubtitle(int hours);

} // namespace tovalia
