/*
 * Keeps an in-memory list of canned replies in step with the cloud service. load() fetches, sorts
 * and swaps in the whole list; create() and update() send their change and then go through
 * reloadAfterChange(), while remove() edits the list locally. categories() and match() work on the
 * held list without a request, and render() sends one text to the service for filling. The
 * coroutines guard themselves with a QPointer, since the controller may be destroyed while a
 * request is pending.
 */
#include "models/inbox/inbox_canned_replies.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "models/inbox/inbox_models.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks below, or the lookup falls back to
// the source text.
QString trc(const char *text) { return QCoreApplication::translate("CannedReply", text); }

struct VariableInfo {
    const char *name;
    const char *hint;
};

// QT_TRANSLATE_NOOP only marks a hint for extraction; variableHint() translates at each call, so
// the table can be built before a translator is installed. The row order is the order variables()
// returns.
const VariableInfo kVariables[] = {
    {"{顧客名}", QT_TRANSLATE_NOOP("CannedReply", "顧客姓名（沒有時用 LINE 名稱）")},
    {"{店名}", QT_TRANSLATE_NOOP("CannedReply", "店家名稱")},
    {"{電話}", QT_TRANSLATE_NOOP("CannedReply", "店家電話")},
    {"{地址}", QT_TRANSLATE_NOOP("CannedReply", "店家地址")},
    {"{地圖}", QT_TRANSLATE_NOOP("CannedReply", "店家地圖連結")},
    {"{下次預約}", QT_TRANSLATE_NOOP("CannedReply", "顧客下一筆預約的日期時間")},
    {"{下次預約服務}", QT_TRANSLATE_NOOP("CannedReply", "下一筆預約的服務")},
    {"{下次預約人員}", QT_TRANSLATE_NOOP("CannedReply", "下一筆預約的人員／資源")},
    {"{預約代碼}", QT_TRANSLATE_NOOP("CannedReply", "下一筆預約的代碼")},
    {"{今天}", QT_TRANSLATE_NOOP("CannedReply", "今天日期")},
};

const QString kPath = u"/v1/canned-replies"_s;

// For id 7 this gives "/v1/canned-replies/7".
QString itemPath(qint64 id) { return kPath + u'/' + QString::number(id); }

} // namespace

// ---- CannedReply ----

CannedReply CannedReply::fromJson(const Json &obj)
{
    CannedReply r;
    r.id = lenientInt(member(obj, "id"));
    r.title = lenientText(member(obj, "title"));
    r.text = lenientText(member(obj, "text"));
    r.sort = lenientInt(member(obj, "sort"));
    r.shortcut = lenientText(member(obj, "shortcut"));
    r.category = lenientText(member(obj, "category"));
    return r;
}

// The id is left out because update() carries it in the path; create() adds "request_key" to this
// object.
Json CannedReply::toJson() const
{
    Json out = Json::object();
    out["title"] = title.toStdString();
    out["text"] = text.toStdString();
    out["shortcut"] = shortcut.toStdString();
    out["category"] = category.toStdString();
    return out;
}

const QRegularExpression &CannedReply::shortcutPattern()
{
    // The anchoring makes the whole text match: "/hello-1" passes, while "/" alone, "/Hello" and
    // "/a b" fail.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(u"/[a-z0-9_-]{1,20}"_s));
    return re;
}

bool CannedReply::shortcutValid(const QString &shortcut)
{
    return shortcut.isEmpty() || shortcutPattern().match(shortcut).hasMatch();
}

const QStringList &CannedReply::variables()
{
    static const QStringList names = [] {
        QStringList out;
        for (const VariableInfo &v : kVariables)
            out.append(QString::fromUtf8(v.name));
        return out;
    }();
    return names;
}

QString CannedReply::variableHint(const QString &variable)
{
    for (const VariableInfo &v : kVariables)
        if (variable == QString::fromUtf8(v.name))
            return trc(v.hint);
    return {};
}

// ---- CannedRepliesController ----

CannedRepliesController::CannedRepliesController(WorkerApi *api, QObject *parent) : QObject(parent), m_api(api) {}

QCoro::Task<void> CannedRepliesController::load(bool force)
{
    QPointer self(this);
    // The running-load test comes first and ignores force, so two loads cannot overlap.
    if (m_loading || (m_loaded && !force))
        co_return;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    // Results wait in locals until the controller is known to be alive; the old list stays in
    // place meanwhile.
    std::optional<QList<CannedReply>> list;
    std::optional<QString> failure;
    try {
        // Thrown inside the try, so a client that is gone ends up in error() like a failed
        // request.
        if (!m_api)
            throw NetworkException(trc("雲端客服已不可用"));
        const Json reply = co_await m_api->get(kPath);
        if (!self)
            co_return;
        QList<CannedReply> items;
        const Json &raw = member(reply, "items");
        if (raw.is_array())
            for (const Json &item : raw)
                items.append(CannedReply::fromJson(item));
        // The id breaks ties: (sort 1, id 9) comes before (sort 2, id 3), and (sort 2, id 3)
        // before (sort 2, id 5).
        std::stable_sort(items.begin(), items.end(), [](const CannedReply &a, const CannedReply &b) {
            return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
        });
        list = std::move(items);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (list) {
        m_items = std::move(*list);
        m_loaded = true;
    } else {
        // m_items and m_loaded keep their values: a failed reload still shows the previous list,
        // and after a failed first load an unforced call tries again.
        m_error = failure;
    }
    // Cleared before the signals, so that a listener can start another load and the loop in
    // reloadAfterChange() sees the end of this one.
    m_loading = false;
    Q_EMIT changed();
    Q_EMIT loadFinished();
}

QCoro::Task<void> CannedRepliesController::reloadAfterChange()
{
    QPointer self(this);
    // A load that started before the change would leave the store without it.
    while (m_loading) {
        if (!co_await signalOrDestroyed(this, &CannedRepliesController::loadFinished) || !self)
            co_return;
    }
    co_await load(true);
}

QString CannedRepliesController::newRequestKey() const
{
    return m_api ? m_api->newRequestKey() : tovalia::newRequestKey(*SystemClock::instance());
}

QCoro::Task<void> CannedRepliesController::create(CannedReply reply, QString requestKey)
{
    QPointer self(this);
    if (!m_api)
        throw NetworkException(trc("雲端客服已不可用"));
    Json body = reply.toJson();
    // A key handed in by the caller is sent unchanged, which lets a repeated create be recognised
    // as the same one.
    body["request_key"] = (requestKey.isEmpty() ? m_api->newRequestKey() : requestKey).toStdString();
    co_await m_api->post(kPath, std::move(body));
    if (!self)
        co_return;
    co_await reloadAfterChange();
}

QCoro::Task<void> CannedRepliesController::update(qint64 id, CannedReply reply)
{
    QPointer self(this);
    if (!m_api)
        throw NetworkException(trc("雲端客服已不可用"));
    co_await m_api->put(itemPath(id), reply.toJson());
    if (!self)
        co_return;
    co_await reloadAfterChange();
}

QCoro::Task<void> CannedRepliesController::remove(qint64 id)
{
    QPointer self(this);
    if (!m_api)
        throw NetworkException(trc("雲端客服已不可用"));
    co_await m_api->deleteResource(itemPath(id));
    if (!self)
        co_return;
    // Built as a new list after the service has confirmed; if the request throws, the item stays.
    QList<CannedReply> kept;
    kept.reserve(m_items.size());
    for (const CannedReply &r : std::as_const(m_items))
        if (r.id != id)
            kept.append(r);
    m_items = std::move(kept);
    Q_EMIT changed();
}

QStringList CannedRepliesController::categories() const
{
    QStringList out;
    QSet<QString> seen;
    for (const CannedReply &r : m_items) {
        // Compared after trimming, so "Hours" and " Hours " yield one entry; case still
        // distinguishes.
        const QString c = cannedCategory(r);
        if (c.isEmpty() || seen.contains(c))
            continue;
        seen.insert(c);
        out.append(c);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<CannedReply> CannedRepliesController::match(const QString &query) const
{
    // "/Hi" and "hi" both become "hi", which then looks for shortcuts starting with "/hi" and for
    // "hi" inside titles and texts.
    QString q = query.trimmed().toLower();
    if (q.startsWith(u'/'))
        q.remove(0, 1);
    if (q.isEmpty())
        return m_items;
    const QString prefix = u'/' + q;
    QList<CannedReply> first, second, third;
    for (const CannedReply &r : m_items) {
        // The else-if chain puts a reply into its best group only, so one that matches by shortcut
        // and by title appears once.
        if (r.shortcut.toLower().startsWith(prefix))
            first.append(r);
        else if (r.title.toLower().contains(q))
            second.append(r);
        else if (r.text.toLower().contains(q))
            third.append(r);
    }
    return first + second + third;
}

QCoro::Task<RenderedText> CannedRepliesController::render(QString text, qint64 conversationId)
{
    QPointer self(this);
    // Tested before the client, so plain text still renders when the client is gone.
    if (!text.contains(u'{'))
        co_return RenderedText{text, {}};
    if (!m_api)
        throw NetworkException(trc("雲端客服已不可用"));
    Json body = Json::object();
    body["text"] = text.toStdString();
    body["conversation_id"] = conversationId;
    const Json reply = co_await m_api->post(u"/v1/templates/render"_s, std::move(body));
    if (!self)
        co_return RenderedText{text, {}}; // nobody is left to show it
    RenderedText out;
    const Json &missing = member(reply, "missing");
    if (missing.is_array())
        for (const Json &m : missing) {
            const QString name = lenientText(m);
            if (!name.isEmpty())
                out.missing.append(name);
        }
    const Json &filled = member(reply, "text");
    // Without a string in the answer the caller gets the unfilled text back, not an empty one.
    out.text = filled.is_string() ? jsonString(filled) : text;
    co_return out;
}

} // namespace tovalia

#include "moc_inbox_canned_replies.cpp"
