/*
 * Turns a captured exception into display text by rethrowing it and catching it by type.
 */
#include "models/inbox/inbox_failure_text.h"

#include "core/api_exception.h"

#include <QCoreApplication>

namespace tovalia {

QString inboxFailureText(std::exception_ptr failure)
{
    try {
        // Rethrowing a null pointer is undefined behaviour, so null falls through to the general
        // text.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
    }
    return QCoreApplication::translate("Inbox", "發生錯誤");
}

} // namespace tovalia
