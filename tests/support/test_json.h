// JSON written in tests: parsed from text, one-member objects, and the text form to compare.
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tovalia::test {

// Test JSON; a backtick stands for an escaped double quote, for JSON texts inside JSON texts.
inline Json parse(QByteArray text)
{
    text.replace("`", "\\\"");
    auto v = parseJson(text);
    if (!v)
        qFatal("bad test JSON: %s", text.constData());
    return *v;
}

// {"<key>": <value>} with the value given as JSON text; an empty text leaves the key out.
inline Json with(const char *key, const QByteArray &value)
{
    Json obj = Json::object();
    if (!value.isEmpty())
        obj[key] = parse(value);
    return obj;
}

inline QString dumped(const Json &v) { return QString::fromUtf8(dumpJson(v)); }

} // namespace tovalia::test
