// Precompiled header of the non-GUI library and of what builds on it alone: the heavy, stable
// headers only.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroNetworkReply>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>
