/*
 * Works out the keyword list and the texts of the reply-rule cards as plain functions of their
 * arguments. addKeywords is the core: it splits the input, checks the pieces in order and returns
 * a new list with an error and flags, which the caller has to apply. Lengths go through UTF-32, so
 * an emoji made of one surrogate pair counts as 1, not 2.
 */
#include "models/settings/reply_rules.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ReplyRules", text); }

} // namespace

int keywordLength(const QString &keyword) { return int(keyword.toUcs4().size()); }

QString keywordShown(const QString &keyword)
{
    const QList<uint> points = keyword.toUcs4();
    if (points.size() <= kKeywordShownLength)
        return keyword;
    // Cuts between code points: a keyword of 13 shows its first 12 and "…", while one of 12 was
    // returned whole above.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), kKeywordShownLength) + u"…"_s;
}

bool keywordListFull(const QStringList &keywords) { return keywords.size() >= kMaxSkipKeywords; }

QString keywordCountText(int count)
{
    return tr("共 %1 個（上限 %2）").arg(count).arg(kMaxSkipKeywords);
}

KeywordAddition addKeywords(const QStringList &existing, const QString &input)
{
    static const QRegularExpression breaks(u"[\\r\\n]+"_s);
    QStringList pieces;
    for (const QString &piece : input.split(breaks)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    KeywordAddition out;
    // ran is still false and keywords is empty here, so a caller must test ran before taking the
    // list, or it would lose its keywords.
    if (pieces.isEmpty())
        return out;
    out.ran = true;
    QSet<QString> seen;
    for (const QString &k : existing)
        seen.insert(k.trimmed().toLower());
    QStringList added;
    QStringList repeated;
    // With "a" in the list and "A", "b", "b" typed, "A" and the second "b" are repeats and the
    // first "b" is added, which gives "a", "b" and no error.
    for (const QString &piece : std::as_const(pieces)) {
        if (keywordLength(piece) > kMaxKeywordLength) {
            // One arg() call: a keyword holding "%2" stays as typed.
            out.error = tr("「%1」太長（上限 %2 字）").arg(keywordShown(piece), QString::number(kMaxKeywordLength));
            break;
        }
        // Tested before the repeat check, so with 200 keywords even a repeat reports the limit.
        if (existing.size() + added.size() >= kMaxSkipKeywords) {
            out.error = tr("最多 %1 個關鍵字").arg(kMaxSkipKeywords);
            break;
        }
        const QString folded = piece.toLower();
        if (seen.contains(folded)) {
            repeated.append(piece);
            continue;
        }
        seen.insert(folded);
        added.append(piece);
    }
    out.keywords = existing + added;
    // Set before the repeat message, so an input of nothing but repeats is emptied although it
    // gets an error.
    out.clearInput = !out.error;
    if (!out.error && !repeated.isEmpty() && added.isEmpty())
        out.error = tr("「%1」已經在清單裡").arg(repeated.first());
    return out;
}

QStringList removeKeyword(const QStringList &keywords, const QString &keyword)
{
    QStringList out = keywords;
    // Matches exactly, unlike the comparison in addKeywords that ignores case: removing "Hi"
    // leaves "hi".
    out.removeOne(keyword);
    return out;
}

QString keywordUpdateTitle() { return tr("需要先把雲端客服更新到 0.13.1"); }

QString keywordUpdateNotice(const QString &workerVersion, bool canUpdate)
{
    const QString v = workerVersion.trimmed().isEmpty() ? tr("舊版") : workerVersion.trimmed();
    return canUpdate ? tr("目前 %1。可以在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。").arg(v)
                     : tr("目前 %1。請通知店主在「設定 › 雲端客服」更新。").arg(v);
}

const QList<int> &autoCloseChoices()
{
    // Static, so the returned reference stays valid after the call.
    static const QList<int> choices{0, 2, 4, 8, 12, 24, 48, 72};
    return choices;
}

QString autoCloseLabel(int hours) { return hours == 0 ? tr("關閉") : tr("%1 小時").arg(hours); }

QString autoCloseSubtitle(int hours)
{
    return hours > 0 ? tr("顧客最後一則訊息超過 %1 小時沒有新進度，自動結案並交回 AI 回覆").arg(hours)
                     : tr("關閉：轉為「待人工」的對話會一直等你處理");
}

} // namespace tovalia
