/*
 * Gives the two failure types their texts and sorts refusals by code and status. Both types keep a
 * UTF-8 copy of their text made at construction, because what() returns a raw pointer that must
 * stay valid as long as the exception does. errorText picks the wording for either type, or for
 * another std::exception.
 */
#include "core/api_exception.h"

#include <QCoreApplication>

namespace tovalia {

ApiException::ApiException(QString code_, QString message_, int status_, Json body_)
    : code(std::move(code_)), message(std::move(message_)), status(status_), body(std::move(body_))
{
    // Runs once the fields are set, since toString reads code, status and message; later changes
    // to them do not reach what().
    m_what = toString().toUtf8();
}

bool ApiException::isRetired() const { return code == QLatin1String("retired") && status == 410; }
bool ApiException::isForbidden() const { return code == QLatin1String("forbidden"); }
// A 401 with code "auth" is left out, so it does not end the session in AuthController::check.
bool ApiException::isSessionInvalid() const { return status == 401 && code != QLatin1String("auth"); }
bool ApiException::isWorkerOutdated() const { return code == QLatin1String("worker_outdated"); }

QString ApiException::toString() const
{
    if (isForbidden())
        return QCoreApplication::translate("ApiException", "你的帳號沒有這個權限");
    if (isWorkerOutdated())
        return QCoreApplication::translate("ApiException", "店家的雲端客服需要更新到 0.5.0，請通知老闆更新");
    if (isRetired())
        return QCoreApplication::translate(
            "ApiException", "雲端客服已經搬到新的 Cloudflare 帳號，正在改用新的網址，請稍等幾秒再試一次。");
    return message;
}

const char *ApiException::what() const noexcept { return m_what.constData(); }

NetworkException::NetworkException(QString message_) : message(std::move(message_))
{
    m_what = message.toUtf8();
}

const char *NetworkException::what() const noexcept { return m_what.constData(); }

QString errorText(const std::exception &e)
{
    if (auto *api = dynamic_cast<const ApiException *>(&e))
        return api->toString();
    if (auto *net = dynamic_cast<const NetworkException *>(&e))
        return net->message;
    return QString::fromUtf8(e.what());
}

} // namespace tovalia
