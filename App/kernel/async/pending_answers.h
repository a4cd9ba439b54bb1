#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <map>
#include <utility>

namespace ql {

/// The requests a screen answers later, by id: a host hands each request with its id to the screen and
/// gives the screen's answer back to whoever asked. While no screen can answer, and for requests still
/// waiting when the screen goes, the answer is the fallback.
template<typename Answer>
class PendingAnswers {
public:
    using Done = std::function<void(Answer)>;

    explicit PendingAnswers(Answer fallback) : m_fallback(std::move(fallback)) {}

    /// Keeps `done` and gives the request's id (from 1). Without a screen (`canAnswer` false) `done` gets
    /// the fallback from `context`'s event loop, as an awaiting caller expects, and the id is 0.
    int add(QObject* context, bool canAnswer, Done done)
    {
        if (!canAnswer) {
            QMetaObject::invokeMethod(
                context, [done = std::move(done), answer = m_fallback] { done(answer); }, Qt::QueuedConnection);
            return 0;
        }
        const int id = m_nextId++;
        m_waiting.emplace(id, std::move(done));
        return id;
    }

    /// Gives `answer` to request `id`, once; an unknown id is ignored.
    void answer(int id, Answer answer)
    {
        const auto found = m_waiting.find(id);
        if (found == m_waiting.end())
            return;
        Done done = std::move(found->second);
        m_waiting.erase(found);
        done(std::move(answer));
    }

    /// Gives the fallback to every waiting request (the screen went away).
    void answerAllWithFallback()
    {
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto& [id, done] : waiting)
            done(m_fallback);
    }

private:
    Answer m_fallback;
    int m_nextId = 1;
    std::map<int, Done> m_waiting;
};

} // namespace ql
