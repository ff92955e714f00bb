// Profile pictures for a few demo conversations, drawn in code and served by the shop's own
// demo cloud service on loopback, so that the inbox rows show pictures as well as letters.
#pragma once

#include "fake_cloud_service.h"
#include "fake_inbox_store.h"

#include <QByteArray>
#include <QList>

namespace tovalia::demo {

// A small PNG portrait: a silhouette on a gradient of the `hue` (0..359).
QByteArray demoPortraitPng(int hue, int side = 96);

// Serves "GET /demo/pictures/<id>.png" for each conversation of `ids` on `cloud` and, once the
// service listens (its address is known only then), points the conversations' and their
// customers' "picture_url" at it.
void serveDemoInboxPictures(test::FakeCloudService &cloud, test::FakeInboxStore &store, const QList<qint64> &ids);

} // namespace tovalia::demo
