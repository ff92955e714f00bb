// The AI routes of a shop's cloud service, in memory, on a FakeCloudService: the knowledge
// base ("/v1/kb"), the unanswered questions ("/v1/ai/misses"), the outside-provider keys with
// their model lists and model test ("/v1/ai/providers") and the AI usage ("/v1/usage").
#pragma once

#include "fake_cloud_service.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace tovalia::test {

class FakeAiService : public QObject {
    Q_OBJECT
public:
    // The title of the document that answered questions are added to.
    static inline const QString kFaqTitle = QStringLiteral("常見問題補充");

    // Registers the routes on `cloud`, which owns the service.
    explicit FakeAiService(FakeCloudService &cloud);

    // One provider's stored key. A key is accepted when it has at least 8 characters and does not
    // begin with "bad"; `expired` makes its model list answer "invalid_key".
    struct Provider {
        bool configured = false;
        QString last4;
        qint64 updatedAt = 0;
        bool expired = false;
        Json models = Json::array(); // [{"id","label"}], served while configured
    };

    // Adds a document (members as the service sends them; "id" and times filled in when
    // missing) and returns its id.
    qint64 addDoc(Json doc);
    // Adds an unanswered question ("status" "open" and times filled in when missing).
    qint64 addMiss(Json miss);
    const Json &docs() const { return m_docs; }
    const Json &misses() const { return m_misses; }
    // The document with the id, or null.
    Json doc(qint64 id) const;
    Json miss(qint64 id) const;

    QHash<QString, Provider> providers; // "openai" and "gemini"
    // Answers every "/v1/ai/providers" route 404, as a service from before outside providers.
    bool providersMissing = false;
    // Answers the model test 404 "not_found", as a service from before the model test.
    bool modelTestMissing = false;

    // Today's usage: the reply members besides "history" and "external".
    double usedNeurons = 0;
    double neuronLimit = 10000;
    // Neurons and calls of the thirteen days before today, oldest first (missing days are 0).
    QList<std::pair<double, qint64>> pastDays;
    qint64 callsToday = 0;
    // The "external" member; null leaves it out.
    Json external;

private:
    void serveKnowledge();
    void serveMisses();
    void serveProviders();
    void serveUsage();
    void routeDoc(qint64 id);
    void routeMiss(qint64 id);
    Json listedDoc(const Json &doc) const;
    Json &faqDoc();
    qint64 now() const { return m_cloud.nowSecs(); }

    FakeCloudService &m_cloud;
    Json m_docs = Json::array();
    Json m_misses = Json::array();
    qint64 m_lastDocId = 0;
    qint64 m_lastMissId = 0;
};

} // namespace tovalia::test
