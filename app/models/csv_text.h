// CSV text as the console writes it to a file: UTF-8 with one byte-order mark in front, so that
// spreadsheet programs read it as UTF-8; line ends stay as they came.
#pragma once

#include <QByteArray>
#include <QString>

namespace tovalia {

// The text as UTF-8 with exactly one byte-order mark in front.
QByteArray csvFileBytes(const QString &text);
// The text without the byte-order marks it starts with (a service may send more than one): what
// goes on the clipboard.
QString withoutByteOrderMark(const QString &text);

} // namespace tovalia
