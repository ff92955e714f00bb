// The text the inbox shows for a failed request: the server's message or the connection failure's
// text, else 「發生錯誤」.
#pragma once

#include <QString>
#include <exception>

namespace tovalia {

QString inboxFailureText(std::exception_ptr failure);

} // namespace tovalia
