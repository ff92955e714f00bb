// HTML form encoding of query strings: UTF-8 percent-encoding, a blank as "+", a literal "+" as
// "%2B". QUrlQuery leaves "+" alone, which servers read as a blank, so every query goes through here.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace tovalia {

using QueryPairs = QList<std::pair<QString, QString>>;

QByteArray formEncodeComponent(const QString &text);
// "a=1&b=x+y" in the given order; empty for no pairs.
QByteArray formEncode(const QueryPairs &pairs);

} // namespace tovalia
