#pragma once

#include <QString>
#include <QtGlobal>

namespace ql::test {

/// Counts the Qt messages (warnings and the like) that contain `text` while it lives; each message still goes
/// on to the handler installed before it. One at a time.
class CountedMessages {
public:
    explicit CountedMessages(QString text)
    {
        state().text = std::move(text);
        state().count = 0;
        state().previous = qInstallMessageHandler(&handle);
    }
    ~CountedMessages() { qInstallMessageHandler(state().previous); }
    CountedMessages(const CountedMessages&) = delete;
    CountedMessages& operator=(const CountedMessages&) = delete;

    int count() const { return state().count; }

private:
    struct State {
        QString text;
        int count = 0;
        QtMessageHandler previous = nullptr;
    };
    static State& state()
    {
        static State current;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(state().text))
            ++state().count;
        if (state().previous)
            state().previous(type, context, message);
    }
};

} // namespace ql::test
