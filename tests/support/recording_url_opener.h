// A URL opener that records what it was asked to open instead of starting a browser.
#pragma once

#include "core/platform_services.h"

#include <QList>
#include <QUrl>

namespace tovalia::test {

class RecordingOpener final : public UrlOpener {
public:
    QList<QUrl> opened;
    // What open() answers: false plays a system that refused.
    bool accepts = true;

    bool open(const QUrl &url) override
    {
        opened << url;
        return accepts;
    }
};

} // namespace tovalia::test
