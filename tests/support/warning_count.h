#pragma once

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

// Counts the warnings whose text matches a pattern while it lives, and passes every message on
// to the handler in force before it (the test library's, so ignoreMessage still applies).
class WarningCount {
public:
    explicit WarningCount(QRegularExpression pattern) : pattern_(std::move(pattern))
    {
        active() = this;
        previous_ = qInstallMessageHandler(&WarningCount::handle);
    }
    ~WarningCount()
    {
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    WarningCount(const WarningCount &) = delete;
    WarningCount &operator=(const WarningCount &) = delete;

    int count() const { return count_; }

private:
    static WarningCount *&active()
    {
        static WarningCount *instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        WarningCount *self = active();
        if (!self)
            return;
        if (type == QtWarningMsg && self->pattern_.match(text).hasMatch())
            ++self->count_;
        if (self->previous_)
            self->previous_(type, context, text);
    }

    QRegularExpression pattern_;
    QtMessageHandler previous_ = nullptr;
    int count_ = 0;
};
