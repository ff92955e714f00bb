/*
 * Stands in for the host end of a method channel by recording each call and answering from a
 * table.
 */
#include "fake_method_channel.h"

namespace tovalia::test {

FakeMethodChannel::FakeMethodChannel(QString name, QObject *parent) : MethodChannel(parent), m_name(std::move(name)) {}

QCoro::Task<QVariant> FakeMethodChannel::invoke(QString method, QVariantMap args)
{
    // `method` is copied, not moved, because the lookup below still needs it; `args` isn't used
    // again.
    calls.append(Call{method, std::move(args)});
    co_return answers.value(method);
}

QList<FakeMethodChannel::Call> FakeMethodChannel::callsOf(const QString &method) const
{
    QList<Call> out;
    for (const auto &c : calls)
        if (c.method == method)
            out.append(c);
    return out;
}

QList<QVariantMap> FakeMethodChannel::argsOf(const QString &method) const
{
    QList<QVariantMap> out;
    for (const auto &c : calls)
        if (c.method == method)
            out.append(c.args);
    return out;
}

} // namespace tovalia::test
