// The two failures of both service clients.
#pragma once

#include "core/json.h"

#include <QString>
#include <exception>

namespace tovalia {

// A call that reached a service and was refused, or a coded failure of the console's own.
class ApiException : public std::exception {
public:
    ApiException(QString code, QString message, int status, Json body = Json::object());

    QString code;
    QString message;
    int status = 0;
    Json body; // the whole reply object for account-server refusals; empty otherwise

    bool isRetired() const;
    bool isForbidden() const;
    bool isSessionInvalid() const;
    bool isWorkerOutdated() const;

    // The text every screen shows for this failure.
    QString toString() const;
    const char *what() const noexcept override;

private:
    QByteArray m_what;
};

// The service could not be reached, timed out, failed TLS, or answered unreadably with 5xx.
class NetworkException : public std::exception {
public:
    explicit NetworkException(QString message);

    QString message;

    QString toString() const { return message; }
    const char *what() const noexcept override;

private:
    QByteArray m_what;
};

// The text to show for any failure caught at a screen's edge.
QString errorText(const std::exception &e);

} // namespace tovalia
