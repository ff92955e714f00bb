// How the cloud service's replies fail, in its own words, for every reader of it: the transport
// failures, the unreadable body, the addresses a worker token may go to, and the one-off read of a
// full address that the workspace's status check makes.
#pragma once

#include "core/api_exception.h"
#include "core/http_client.h"
#include "core/json.h"

#include <QByteArray>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>

class QNetworkAccessManager;
class QObject;

namespace tovalia {

struct WorkerReply {
    int status = 0;
    Json object;
};

NetworkException workerTimeoutFailure();
NetworkException workerConnectionFailure();
// Throws the failure in the cloud service's words; nothing for Failure::None.
void throwWorkerTransportFailure(HttpOutcome::Failure failure);
// The reply body as a JSON object, or the failure for an unreadable body at that status.
Json workerObjectOrFailure(int status, const QByteArray &body);
// The failure of a reply body that is no JSON object, at that status.
[[noreturn]] void throwWorkerUnreadable(int status);

// Throws NetworkException when `url` may not carry the worker token: https only, plain http
// only on a loopback host.
void requireWorkerBearerTarget(const QUrl &url);

// One GET of a full cloud-service address with the bearer token, asking for JSON, for the
// workspace controller's status read: the reply object whatever its status, or the transport
// and unreadable-body failures of the envelope.
QCoro::Task<WorkerReply> getWorkerObjectOnce(QNetworkAccessManager *nam, QUrl url, QString token,
                                             std::chrono::milliseconds timeout, QObject *owner);

} // namespace tovalia
