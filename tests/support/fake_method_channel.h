// A method channel whose host end is the test: it records every call, answers from a table and
// lets the test call into the library as the host would.
#pragma once

#include "core/platform_services.h"

#include <QHash>
#include <QList>

namespace tovalia::test {

class FakeMethodChannel final : public MethodChannel {
    Q_OBJECT
public:
    struct Call {
        QString method;
        QVariantMap args;
    };

    explicit FakeMethodChannel(QString name = QStringLiteral("brisel/notifications"), QObject *parent = nullptr);

    QString name() const override { return m_name; }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap args = {}) override;

    // The answer of a method; a method without one answers null (no host end).
    QHash<QString, QVariant> answers;
    QList<Call> calls;

    QList<Call> callsOf(const QString &method) const;
    // The arguments of each call of `method`, in order.
    QList<QVariantMap> argsOf(const QString &method) const;
    int count(const QString &method) const { return int(callsOf(method).size()); }
    // A call from the host into the library.
    void fromHost(const QString &method, const QVariantMap &args) { Q_EMIT hostCall(method, args); }

private:
    QString m_name;
};

} // namespace tovalia::test
