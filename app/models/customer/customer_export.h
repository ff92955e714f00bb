// The customers' CSV file in the Downloads folder: the service's text as it came, with one UTF-8
// byte-order mark in front so that spreadsheet programs read it as UTF-8, in a file of its own.
#pragma once

#include "core/paths.h"
#include "models/csv_text.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tovalia {

// "customers-20250314.csv" for the local date of `localNow`.
QString customerCsvName(const QDateTime &localNow);
// Writes the CSV into `dir` as a new file named after customerCsvName ("-2" … "-99" before the
// extension when the name is taken, never over another file). Fails when the folder or the file
// cannot be written.
NewFileResult writeCustomerCsv(const QString &dir, const QString &text, const QDateTime &localNow);

} // namespace tovalia
