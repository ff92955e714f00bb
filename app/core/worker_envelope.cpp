/*
 * Turns the outcome of one exchange with the cloud service into a parsed JSON object or an
 * exception with translated text. Transport failures become NetworkException, while an unreadable
 * body becomes ApiException or NetworkException by its status. The one-off read chains these steps
 * in order: address check, send, transport failure, then body.
 */
#include "core/worker_envelope.h"

#include "core/ui_text.h"

#include <QNetworkRequest>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"WorkerApi"};

} // namespace

NetworkException workerTimeoutFailure() { return NetworkException(uiText("連線雲端客服逾時，請稍後再試")); }
NetworkException workerConnectionFailure() { return NetworkException(uiText("無法連線到雲端客服，請檢查網路")); }


void throwWorkerTransportFailure(HttpOutcome::Failure failure)
{
    switch (failure) {
    case HttpOutcome::Failure::Timeout:
        throw workerTimeoutFailure();
    case HttpOutcome::Failure::Connection:
    case HttpOutcome::Failure::Refused: // the caller of a streamed body says why it refused
        throw workerConnectionFailure();
    case HttpOutcome::Failure::Tls:
        throw NetworkException(uiText("安全連線失敗，請確認電腦時間是否正確"));
    case HttpOutcome::Failure::TooLarge:
        throw NetworkException(uiText("伺服器回應過大"));
    case HttpOutcome::Failure::None:
        break;
    }
}

Json workerObjectOrFailure(int status, const QByteArray &body)
{
    std::optional<Json> obj = parseJsonObject(body);
    if (obj)
        return std::move(*obj);
    throwWorkerUnreadable(status);
}

void throwWorkerUnreadable(int status)
{
    // The status picks the exception type: an HTML page at 404 gives ApiException "bad_response"
    // with status 404, while the same page at 502 counts as an outage and gives NetworkException.
    if (status < 500)
        throw ApiException(u"bad_response"_s, uiText("雲端客服回應格式錯誤（%1）").arg(status), status);
    throw NetworkException(uiText("雲端客服暫時無法使用（%1）").arg(status));
}

void requireWorkerBearerTarget(const QUrl &url)
{
    if (!mayCarryBearer(url))
        throw NetworkException(uiText("雲端客服的位址必須使用 https，已停止連線"));
}


QCoro::Task<WorkerReply> getWorkerObjectOnce(QNetworkAccessManager *nam, QUrl url, QString token,
                                             std::chrono::milliseconds timeout, QObject *owner)
{
    // Runs before the token is put in a header, so a refused address gets no request at all.
    requireWorkerBearerTarget(url);
    HttpCall http;
    http.verb = "GET"_ba;
    http.request = QNetworkRequest(url);
    http.request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    http.request.setRawHeader("Accept", "application/json");
    http.deadline = timeout;
    http.owner = owner;
    const HttpOutcome out = co_await sendHttp(nam, std::move(http));
    // Has to come before the body is parsed, or a time-out would be reported as a badly formed
    // reply.
    throwWorkerTransportFailure(out.failure);
    co_return WorkerReply{out.status, workerObjectOrFailure(out.status, out.body)};
}

} // namespace tovalia
