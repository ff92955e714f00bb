// The rich-menu page's dialogs for tests of its state: answered from queues, with every question
// and notice kept.
#pragma once

#include "models/richmenu/rich_menu_state.h"

#include <QCoroSignal>
#include <QObject>
#include <deque>
#include <tuple>

namespace tovalia::test {

// The page's dialogs, answered from queues; every question and notice is kept.
class ScriptedPrompts : public QObject, public RichMenuPrompts {
    Q_OBJECT
public:
    // Answers are taken from the front, one per question. With none left the question is declined,
    // so a test queues entries just for what it wants accepted.
    std::deque<bool> confirms;
    // A queued nullopt and an empty queue give the same reply; queue a nullopt when a later
    // question should still get a name.
    std::deque<std::optional<QString>> names;
    std::deque<std::optional<RichMenuGroupStart>> starts;
    QList<RmConfirmRequest> asked;
    QList<RmRenameRequest> renames;
    QStringList lineErrors;
    QList<RmNotice> notices;
    // True while showLineError() is suspended, which happens just with `holdLineError` set.
    bool lineErrorOpen = false;
    // Read when the message is shown: clearing it later does not release one already held, which
    // takes lineErrorClosed().
    bool holdLineError = false;
    // Publishing, test sending and pictures.
    std::deque<bool> publishAnswers;
    QList<std::pair<RichMenuGroup, bool>> publishAsked; // the group and whether a live one exists
    std::deque<std::optional<QString>> testUsers;
    int testUserAsked = 0;
    QList<RmTestUserRequest> testUserRequests;
    // The add-page dialog: its answers, and what it was opened with (current page, map, count).
    std::deque<std::optional<RichMenu>> newPages;
    // Kept in the order of addPage()'s parameters, so std::get<2> is the count.
    QList<std::tuple<std::optional<RichMenu>, QString, int>> addPageAsked;
    int testSentShown = 0;
    std::deque<std::optional<PickedRichMenuImage>> pictures;
    QList<std::pair<QList<RichMenuArea>, QString>> pictureAsked;

    // The request is kept before the queue is looked at, so a question nobody scripted still shows
    // up in `asked`. Nothing here suspends, so the answer is ready when the call returns.
    QCoro::Task<bool> confirm(RmConfirmRequest request) override
    {
        asked.append(request);
        if (confirms.empty())
            co_return false;
        // Copied out first, since pop_front() destroys the element that front() refers to.
        const bool answer = confirms.front();
        confirms.pop_front();
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> rename(RmRenameRequest request) override
    {
        renames.append(request);
        if (names.empty())
            co_return std::nullopt;
        std::optional<QString> answer = names.front();
        names.pop_front();
        co_return answer;
    }
    // Unlike the other questions this one leaves no record; a test can tell it was asked by
    // `starts` getting shorter.
    QCoro::Task<std::optional<RichMenuGroupStart>> pickTemplate(QString) override
    {
        if (starts.empty())
            co_return std::nullopt;
        std::optional<RichMenuGroupStart> answer = starts.front();
        starts.pop_front();
        co_return answer;
    }
    QCoro::Task<void> showLineError(QString message) override
    {
        lineErrors.append(message);
        if (holdLineError) {
            lineErrorOpen = true;
            // Waits for the next emission; an earlier one is not remembered, so a test should see
            // `lineErrorOpen` true before it emits.
            co_await qCoro(this, &ScriptedPrompts::lineErrorClosed);
            lineErrorOpen = false;
        }
    }
    void notify(const RmNotice &notice) override { notices.append(notice); }
    QCoro::Task<bool> confirmPublish(RichMenuGroup group, bool hasLiveGroup) override
    {
        // `hasLiveGroup` is kept beside the group, so a test can check which of the two cases the
        // page asked about.
        publishAsked.append({group, hasLiveGroup});
        if (publishAnswers.empty())
            co_return false;
        const bool answer = publishAnswers.front();
        publishAnswers.pop_front();
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> askTestUser(RmTestUserRequest request) override
    {
        ++testUserAsked;
        testUserRequests.append(request);
        if (testUsers.empty())
            co_return std::nullopt;
        std::optional<QString> answer = testUsers.front();
        testUsers.pop_front();
        co_return answer;
    }
    QCoro::Task<std::optional<RichMenu>> addPage(std::optional<RichMenu> current, QString mapUrl, int count) override
    {
        addPageAsked.append({current, mapUrl, count});
        if (newPages.empty())
            co_return std::nullopt;
        std::optional<RichMenu> answer = newPages.front();
        newPages.pop_front();
        co_return answer;
    }
    QCoro::Task<void> showTestSent() override
    {
        ++testSentShown;
        // Makes the function a coroutine; without it the body would have to build and return a
        // Task itself.
        co_return;
    }
    QCoro::Task<std::optional<PickedRichMenuImage>> pickImage(QList<RichMenuArea> areas, QString size) override
    {
        // Both arguments are kept even when no picture is queued and the caller gets nullopt.
        pictureAsked.append({areas, size});
        if (pictures.empty())
            co_return std::nullopt;
        std::optional<PickedRichMenuImage> answer = pictures.front();
        pictures.pop_front();
        co_return answer;
    }

    // Also empty when the last notice has an empty message; check `notices` to tell the two apart.
    QString lastNotice() const { return notices.isEmpty() ? QString() : notices.constLast().message; }

Q_SIGNALS:
    // Nothing in this class emits it: the test does, to close a held line error.
    void lineErrorClosed();
};

} // namespace tovalia::test
