// Ready-made outside-provider states for the fake AI routes: model lists of a given length, a
// stored key, and a service that has forgotten a key its key list still shows.
#pragma once

#include "fake_ai_service.h"

#include <QString>

namespace tovalia::test {

// `count` models of the provider in the service's reply form ({"id","label"}), starting with the
// light model ("gpt-4.1-mini" or "gemini-2.5-flash", its label the same as its id), then models
// whose labels differ from their ids.
Json fakeProviderModels(const QString &provider, int count);

// Stores a key for `provider` ending in `last4`, updated `updatedAt`, with `models` models.
void giveProviderKey(FakeAiService &ai, const QString &provider, const QString &last4, int models = 8,
                     qint64 updatedAt = 0);

// The next model-list load of `provider` answers "not_configured", as when the key was removed
// on the service behind the console's back.
void answerNotConfiguredOnce(FakeCloudService &cloud, const QString &provider);

} // namespace tovalia::test
